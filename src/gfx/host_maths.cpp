/*
 * Does the fixed-point matrix work of host drawing and the measurements of where a point or model
 * lies in a view. The matrix functions change a 3x4 matrix in place in 16.16, cutting their 64-bit
 * sums back to 32 bits. The elevation functions work in double on a captured view's matrix, so
 * that view must have been captured first; on_screen reads the master area's focal length and
 * window from guest memory instead.
 */
#include "gfx/host_maths.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gfx/cached_model.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_readers.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kSineTable = 0x060A15A0;  // 4096 (sine, cosine) pairs, 0x4000 is 1.0
constexpr uint32_t kMasterFocal = 0x060D148C;
constexpr uint32_t kMasterWindow = 0x060D1418;  // half width << 16 | half height
constexpr int32_t kFarLimit = 0xFA0000;          // 250 units
constexpr uint32_t kBobHandler = 0x0601CCCC;
constexpr int64_t kBobScale = 0x19999999;  // just under 0.1 in 0.32

// Brings a product of two 16.16 values back to 16.16. It rounds towards minus infinity, so -1
// stays -1, and wraps beyond 32 bits.
int32_t cut(int64_t product) { return int32_t(uint32_t(uint64_t(product >> 16))); }

// The low 4 bits of the angle and those above 16 are ignored: 0x4000 picks entry 1024, a quarter
// of the way through the table. The factor 4 turns the table's 0x4000 into 16.16's 0x10000.
int32_t table_value(uint32_t angle, uint32_t which) {
  const uint32_t entry = (angle >> 4) & 0xFFF;
  return int32_t(int16_t(read_work16(kSineTable + 4 * entry + 2 * which))) * 4;
}

// d is the focal length times 2^32 over z, so the result is in pixels: x of 2 units at z of 10
// units with focal length 200 gives d = 1310720 and 40 pixels.
int64_t project(int64_t value, int64_t d) { return (value * d) >> 32; }

}  // namespace

void rotate_matrix_columns(HostMatrix& m, int i, int j, uint32_t angle) {
  const int64_t s = table_value(angle, 0), c = table_value(angle, 1);
  for (int row = 0; row < 3; ++row) {
    // Both columns are read before either is written, as each new value needs both old ones.
    const int64_t a = m[4 * row + i], b = m[4 * row + j];
    m[4 * row + i] = cut(a * c - b * s);
    m[4 * row + j] = cut(b * c + a * s);
  }
}

void scale_matrix_columns(HostMatrix& m, int32_t sx, int32_t sy, int32_t sz) {
  const int64_t factors[3] = {sx, sy, sz};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) m[4 * row + column] = cut(m[4 * row + column] * factors[column]);
}

// The offset is along the model's own axes, so it goes through the rotation first. The unsigned
// addition wraps where a signed one would be undefined.
void translate_matrix(HostMatrix& m, int32_t dx, int32_t dy, int32_t dz) {
  for (int row = 0; row < 3; ++row) {
    const int64_t sum = int64_t(m[4 * row]) * dx + int64_t(m[4 * row + 1]) * dy + int64_t(m[4 * row + 2]) * dz;
    m[4 * row + 3] = int32_t(uint32_t(m[4 * row + 3]) + uint32_t(cut(sum)));
  }
}

void translate_matrix_by_guest(HostMatrix& m, uint32_t address) {
  translate_matrix(m, int32_t(read_work32(address)), int32_t(read_work32(address + 4)),
                   int32_t(read_work32(address + 8)));
}

// past_limit is left unwritten when z is not positive, so the caller must give it a value
// beforehand.
bool on_screen(const HostMatrix& m, uint32_t radius, bool& past_limit) {
  const HostDrawState& host = host_draw_state();
  const int64_t z = m[11];
  if (z <= 0) return false;
  past_limit = z >= kFarLimit;
  if (past_limit && !host.full_distance) return false;
  const int64_t focal = int16_t(read_work16(kMasterFocal));
  // A z below about twice the focal length would push the quotient past 32 bits; the clamp keeps
  // the later products within 64.
  const int64_t d = std::clamp<int64_t>((focal * (int64_t(1) << 32) + 1) / z, std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max());
  const uint32_t window = read_work32(kMasterWindow);
  const int64_t half_width = int16_t(window >> 16), half_height = int16_t(window);
  // A picture wider than 4:3 widens the test: half width 176 at 16:9 becomes 235, plus 2 pixels of
  // slack. A narrower one keeps the game's width.
  const int64_t w = int64_t(std::ceil(double(half_width) * std::max(1.0, host.aspect / (4.0 / 3.0)))) + 2;
  // The radius counts double across and half in height, so the tested box is four times as wide as
  // high.
  const int64_t sx = project(m[3], d), sr = project(int32_t(2 * radius), d);
  const int64_t sy = project(m[7], d), sv = project(radius >> 1, d);
  return sx - sr <= w && sx + sr >= -w && sy - sv <= half_height && sy + sv >= -half_height;
}

// Splits the point into its part along the matrix's second column and the rest, and returns focal
// length times their ratio: 1 up at 10 across with focal length 200 gives 20. The floor on q
// avoids a division by zero for a point right on that axis.
double elevation(int view, double x, double y, double z) {
  const HostView& v = host_draw_state().views[size_t(view & 1)];
  double ux = v.matrix[1], uy = v.matrix[5], uz = v.matrix[9];
  const double length = std::sqrt(ux * ux + uy * uy + uz * uz);
  if (length > 0) ux /= length, uy /= length, uz /= length;
  else ux = uy = uz = 0;
  const double up = ux * x + uy * y + uz * z;
  const double q = std::max(1e-6, x * x + y * y + z * z - up * up);
  return v.focal * up / std::sqrt(q);
}


std::array<double, 3> transform_cached_vertex(int view, const CachedModel& model, uint32_t shift, size_t i) {
  const HostView& v = host_draw_state().views[size_t(view & 1)];
  // The unit scales the rotated part but not the translation, which is already 16.16: with shift
  // 11 and a rotation of 1.0, a vertex value of 32 is one unit.
  const double unit = std::ldexp(1.0, int(shift)) / 65536;
  const size_t k = 3 * i;
  std::array<double, 3> p;
  for (size_t row = 0; row < 3; ++row)
    p[row] = (v.matrix[4 * row] * double(model.vertices[k]) + v.matrix[4 * row + 1] * double(model.vertices[k + 1]) +
              v.matrix[4 * row + 2] * double(model.vertices[k + 2])) *
                 unit +
             v.matrix[4 * row + 3];
  return p;
}

// A model without vertices gives 1e30 and 0 units up.
double lowest_elevation(int view, const CachedModel& model, uint32_t shift, double* units_up) {
  const HostView& v = host_draw_state().views[size_t(view & 1)];
  double lowest = 1e30, lowest_length = 0;
  for (size_t i = 0; 3 * i + 2 < model.vertices.size(); ++i) {
    const std::array<double, 3> p = transform_cached_vertex(view, model, shift, i);
    const double e = elevation(view, p[0], p[1], p[2]);
    if (e < lowest) lowest = e, lowest_length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  }
  // Undoes the focal length and scales by the vertex's distance: elevation 20 at 10 units with
  // focal length 200 is about 1 unit.
  if (units_up) *units_up = lowest_length * lowest / std::max(1.0, double(v.focal)) / 65536;
  return lowest;
}

HostMatrix read_node_matrix(uint32_t matrix_address, uint32_t node, uint32_t handler, const uint32_t* bob_angle) {
  HostMatrix m;
  for (uint32_t k = 0; k < 12; ++k) m[k] = int32_t(read_work32(matrix_address + 4 * k));
  if (!bob_angle || handler != kBobHandler) return m;
  const uint32_t game_angle = read_work32(node + 44);
  if (*bob_angle == game_angle) return m;
  // The offset is the difference of two sines scaled to a tenth, so the game's own bob is taken
  // out as the new one goes in. From sine 0 to sine 1.0, k is 6553, just under 0.1 unit, and it
  // moves the node along the matrix's second column.
  const int64_t k = ((table_value(*bob_angle, 0) * kBobScale) >> 32) - ((table_value(game_angle, 0) * kBobScale) >> 32);
  for (uint32_t row = 0; row < 3; ++row)
    m[4 * row + 3] = int32_t(uint32_t(m[4 * row + 3]) + uint32_t(cut(m[4 * row + 1] * k)));
  return m;
}

}  // namespace kelvarn::gfx
