/*
 * Builds the parameter sets for re-drawing guest models and makes two tests with them. One set is
 * read from guest memory for a geometry area; the other comes from a view captured earlier and
 * reads no guest memory. init_draw_context leaves the matrix zero, so a caller has to fill it
 * before vertex_light or camera_inside_model can give a useful answer.
 */
#include "gfx/host_draw_context.h"

#include <algorithm>
#include <cmath>

#include "game/sh2_onchip.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_readers.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kTemplateNear = 0x06018440;  // the master template's near distance
constexpr uint32_t kMasterArea = 0x060D1400, kSlaveArea = 0x060D1C00;

using Matrix3 = double[3][3];

double determinant(const Matrix3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

uint32_t running_geometry_area() {
  return game::running_slave() ? kSlaveArea : kMasterArea;
}

// The slave flag follows from the area passed in, not from the CPU running now.
HostDrawContext init_draw_context(uint32_t area) {
  HostDrawContext c;
  c.area = area;
  c.near_limit = int32_t(read_work32(kTemplateNear));
  c.depth_limit = int32_t(read_work32(area + 4));
  c.focal = int16_t(read_work16(area + 0x8C));
  c.slave = area == kSlaveArea;
  c.list_byte = uint8_t(read_work32(area + 0x24));
  c.full_distance = host_draw_state().full_distance;
  return c;
}

HostDrawContext view_list_context(const HostView& view) {
  HostDrawContext c;
  c.matrix = view.matrix;
  c.shift = 11;
  c.depth_mode = 0;
  c.scale = 1;
  c.area = view.area;
  c.near_limit = view.near_distance;
  c.depth_limit = view.depth_limit;
  c.focal = view.focal;
  return c;
}

// Each matrix row turns the normal into one camera-space component, which is weighted by the light
// vector's word for that row. With an unturned matrix, a normal of 0x10000 along z and a light z
// of 0x80000 give 2^35, and the shift by 32 leaves index 8.
int32_t vertex_light(const HostDrawContext& context, const std::array<int32_t, 3>& normal, uint32_t area) {
  int64_t s = 0;
  for (uint32_t row = 0; row < 3; ++row) {
    const HostMatrix& m = context.matrix;
    const int64_t sum = int64_t(m[4 * row]) * normal[0] + int64_t(m[4 * row + 1]) * normal[1] +
                        int64_t(m[4 * row + 2]) * normal[2];
    const int32_t turned = int32_t(uint32_t(uint64_t(sum >> 16)));
    s += int64_t(int32_t(read_work32(area + 0x50 + 4 * row))) * turned;
  }
  return std::clamp(int32_t(uint32_t(uint64_t(s >> 32))), -16, 15);
}

// Solves rotation * eye = -translation, since the eye is the origin of camera space, and compares
// each model-space coordinate with the range of the vertices on that axis.
bool camera_inside_model(const HostDrawContext& context, const CachedModel& model, double margin) {
  Matrix3 r;
  const double unit = std::ldexp(1.0, int(context.shift)) / 65536;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) r[row][column] = context.matrix[size_t(4 * row + column)] * unit;
  const double det = determinant(r);
  if (std::fabs(det) < 1e-12) return false;
  const double t[3] = {-double(context.matrix[3]), -double(context.matrix[7]), -double(context.matrix[11])};
  const size_t n = model.vertices.size() / 3;
  for (int a = 0; a < 3; ++a) {
    // Cramer's rule: the eye's coordinate a in the model's space.
    Matrix3 swapped;
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column) swapped[row][column] = column == a ? t[row] : r[row][column];
    const double eye = determinant(swapped) / det;
    const double length = std::sqrt(r[0][a] * r[0][a] + r[1][a] * r[1][a] + r[2][a] * r[2][a]) / 65536;
    // The margin becomes model steps by the column's length: with a rotation of 1.0 and shift 6 a
    // step is 1/1024 unit, so one unit of margin is 1024 steps.
    const double e = length > 0 ? margin / length : 0;
    double low = 0, high = 0;
    for (size_t v = 0; v < n; ++v) {
      const double value = model.vertices[3 * v + size_t(a)];
      low = v == 0 ? value : std::min(low, value);
      high = v == 0 ? value : std::max(high, value);
    }
    // The comparisons are strict, so an eye on a face is outside, as it is for a model without
    // vertices unless the margin is negative.
    if (!(low + e < eye && eye < high - e)) return false;
  }
  return true;
}

}  // namespace kelvarn::gfx
