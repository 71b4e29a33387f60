#pragma once
// A slow reference of the game's fixed-point maths on host values, written from the formulas
// with 128-bit intermediates: every 64-bit sum is formed exactly, then cut to 64 bits as the
// SH-2's accumulator keeps it. The square roots are the guest's literal iterations.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelvarn::test {

struct RefVec {
  int32_t x = 0, y = 0, z = 0;
  bool operator==(const RefVec&) const = default;
};
// Three rows of (m0, m1, m2, t).
using RefMatrix = std::array<std::array<int32_t, 4>, 3>;

struct RefTables {
  std::vector<int16_t> sine, cosine;  // 4096 each
  std::vector<int16_t> atan;          // 513
  std::array<int32_t, 5> coefficients{};
  // The tables the guest image builder plants.
  static RefTables stand_ins();
};

// (sum of products) >> shift, the products summed exactly and the sum cut to 64 bits.
int32_t ref_mac(std::initializer_list<std::pair<int32_t, int32_t>> products, int shift);

RefMatrix ref_identity();
RefMatrix ref_translate(RefMatrix m, int32_t x, int32_t y, int32_t z);
RefMatrix ref_scale(RefMatrix m, int32_t sx, int32_t sy, int32_t sz);
RefMatrix ref_mirror(RefMatrix m);
// axis 0 x, 1 y, 2 z; sine and cosine in 16.16.
RefMatrix ref_rotate(RefMatrix m, int32_t sine, int32_t cosine, int axis);
// Sine and cosine (16.16) of the table entry for a turn-unit or a 16.16 radian angle.
std::pair<int32_t, int32_t> ref_table_turns(const RefTables& t, uint32_t turns);
std::pair<int32_t, int32_t> ref_table_radians(const RefTables& t, int32_t radians);

int32_t ref_poly_sine(const RefTables& t, int32_t radians);
int32_t ref_poly_cosine(const RefTables& t, int32_t radians);
int32_t ref_table_sine_radians(const RefTables& t, int32_t radians);  // the 0x0A2F9837 form
int32_t ref_table_sine_turns(const RefTables& t, uint32_t turns);
// |0x80000000| is taken as 2^31.
int32_t ref_angle(const RefTables& t, int32_t x, int32_t y);
int32_t ref_angle_radians(const RefTables& t, int32_t x, int32_t y);
int32_t ref_sqrt(int32_t value);           // the literal unsigned iteration
int32_t ref_distance(RefVec p, RefVec q);  // the literal signed iteration
int32_t ref_dot(RefVec u, RefVec v);
// replace[i], when set, stands for the negated factor of component i.
RefVec ref_cross(RefVec u, RefVec v, std::array<std::optional<int32_t>, 3> replace = {});
RefVec ref_apply(const RefMatrix& m, RefVec v, bool translate);
std::array<int32_t, 4> ref_bspline(int32_t t);
// (the output's heading word, the returned value).
std::pair<int32_t, int32_t> ref_heading_pitch(const RefTables& t, RefVec p, RefVec q);
// The light vector (0, 0, 16.0) turned about z, y, x by table angles, and the slot-0 matrix.
std::pair<RefVec, RefMatrix> ref_light_from_angles(const RefTables& t, uint32_t ax, uint32_t ay, uint32_t az);

}  // namespace kelvarn::test
