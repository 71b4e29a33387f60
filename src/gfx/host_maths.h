#pragma once
// Host drawing's fixed-point matrix operations in the game's conventions, and its screen test of
// an object. A matrix is three rows of (three rotation-and-scale entries, translation), 16.16;
// products are taken in 64 bits and cut to 32 after the shift.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvarn::gfx {

struct CachedModel;

using HostMatrix = std::array<int32_t, 12>;

// Turns columns i and j of every row by an angle in turn units (0x10000 a full turn), with the
// game's sine table.
void rotate_matrix_columns(HostMatrix& m, int i, int j, uint32_t angle);
void scale_matrix_columns(HostMatrix& m, int32_t sx, int32_t sy, int32_t sz);
// Moves the origin by a vector in the matrix's own axes.
void translate_matrix(HostMatrix& m, int32_t dx, int32_t dy, int32_t dz);
void translate_matrix_by_guest(HostMatrix& m, uint32_t address);

// Whether an object of radius r (16.16) at the camera-space matrix lies on the picture widened to
// host drawing's aspect, by the master CPU's focal length and window. past_limit tells whether it
// lies 250 units away or more (left alone for an object at or behind the eye); so far off, it is
// on screen only at full draw distance.
bool on_screen(const HostMatrix& m, uint32_t radius, bool& past_limit);

// The height of a camera-space direction above the horizon plane of a view (0 or 1), in dots at
// the view's focal length: the tangent of its angle above the horizon times the focal length.
double elevation(int view, double x, double y, double z);
// Vertex i of a cached model placed by a view's matrix with the rotation shifted left by shift,
// in 16.16 units as doubles.
std::array<double, 3> transform_cached_vertex(int view, const CachedModel& model, uint32_t shift, size_t i);
// The smallest elevation of the model's vertices placed by the view's matrix with the rotation
// shifted left by shift; 1e30 for a model without vertices. units_up, when given, gets the lowest
// vertex's height above the horizon plane in units.
double lowest_elevation(int view, const CachedModel& model, uint32_t shift, double* units_up);

// The guest matrix at an address. With a node's smoothed bob angle (the host's animated-node state)
// for the bobbing handler, the host's bob replaces the game's in the translation.
HostMatrix read_node_matrix(uint32_t matrix_address, uint32_t node, uint32_t handler, const uint32_t* bob_angle);

}  // namespace kelvarn::gfx
