#pragma once
// Turning a captured game polygon or a host-drawn polygon into the modern picture's record: the
// KEX1 drawing state of its command, its gouraud colours and its camera-space corners. What the
// record's other fields get (anchor, centre, car class, ...) is up to the builder.
#include <array>
#include <cstddef>
#include <cstdint>

#include "gfx/capture_records.h"
#include "gfx/host_polygon.h"
#include "gfx/modern_polygon.h"

namespace kelvarn::gfx {

// Corner k (0 to 3, A to D) of a captured polygon in the game's units: the vertex that its pattern
// names, or for a piece of a near-plane cut the uncut vertex, so that the pieces share one shape.
std::array<float, 3> captured_corner(const CapturePolygon& polygon, size_t k);

// Point k (XA, YA to XD, YD) of the polygon's first command as it stands in the table, signed.
std::array<int32_t, 2> command_point(const CapturePolygon& polygon, size_t k);

// The polygon's command is of a kind the modern picture draws: a distorted sprite (kind 2) or a
// polygon (kind 4); the conversions below fail for any other.
bool drawn_kind(const CapturePolygon& polygon);
bool drawn_kind(const HostPolygon& polygon);

// Fills `out` from zero with the command words of the polygon's command as prepared before the
// screen clip, its gouraud colours, its corners, the point-object bias and particle flag, the focal
// length and the near distance. False, leaving `out` undefined, when the command is neither a
// distorted sprite (kind 2) nor a polygon (kind 4).
bool convert_captured_polygon(const CapturePolygon& polygon, ModernPolygon& out);

// Fills `out` from zero with a host polygon's command words, gouraud colours, corners, focal length
// and near distance; false for kinds other than 2 and 4.
bool convert_host_polygon_shape(const HostPolygon& polygon, ModernPolygon& out);

// The record's `solid` value for a polygon of `model`: 0 when the model is no car body, extra part
// or wheel; 2.0 for a wheel or an untextured part of colour 0 (the black parts); else 1.0.
float car_class(uint32_t model, const ModernPolygon& polygon);

// car_class for the many polygons of one build: each model's place in the car model sets is looked
// up once and kept in a small table by model, so the sets must not change while the object lives.
class CarClasses {
 public:
  // For a polygon of record kind `kind` (1 untextured) and colour word `colr`.
  float of(uint32_t model, uint32_t kind, uint32_t colr);

 private:
  struct Slot {
    uint32_t model = 0;
    uint8_t known = 0, car = 0, wheel = 0;
  };
  std::array<Slot, 256> slots_{};
};

using PolygonCorners = std::array<std::array<float, 3>, 4>;

// What the chain pass's record of a captured polygon is made from, gathered from the 428-byte
// capture record in one pass in frame order: the record's fields lie on five of its cache lines,
// and the records are made later in the list's order, when the capture has left the caches.
struct CapturedListInput {
  PolygonCorners corners;  // captured_corner 0 to 3
  uint32_t model = 0;
  uint32_t near = 0;
  std::array<uint16_t, 5> words{};  // the template's control, draw mode, colour, source and size
  int16_t focal = 0;
  uint16_t half_height = 0;
  std::array<uint16_t, 4> gouraud_colours{};
  uint8_t gouraud = 0;
  uint8_t point_list = 0;
  uint8_t point_drawn = 0;
};
// Gathered into `out` in place: the pass writes thousands a field.
void gather_list_input(const CapturePolygon& polygon, CapturedListInput& out);

// The record the chain pass lists for a captured polygon drawn before the command at `anchor`: the
// captured conversion above with the half-height word and, unless a point object, its model's car
// class; false for kinds other than 2 and 4.
bool convert_captured_in_list(const CapturedListInput& polygon, uint32_t anchor, CarClasses& classes,
                              ModernPolygon& out);

// The shape and, as the race picture draws it before the command at `anchor`, the half-height
// word, the car class of its model (point objects none), the fade, and for a point object the bias
// and particle flag; a scenery polygon (`not_car`) gets the bias -2. False for kinds other than 2
// and 4.
bool convert_host_polygon(const HostPolygon& polygon, uint32_t anchor, CarClasses& classes, ModernPolygon& out);

// The host polygon re-draws the captured one: every corner agrees coordinate by coordinate within
// 1/256 of a unit.
bool is_twin(const HostPolygon& host, const CapturePolygon& captured);
// The same against the captured polygon's corners.
bool is_twin(const HostPolygon& host, const PolygonCorners& captured);

}  // namespace kelvarn::gfx
