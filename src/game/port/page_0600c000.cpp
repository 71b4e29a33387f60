// page_0600c000.cpp: routines at 0x0600c000-0x0600cfff.
#include "game/port/page_0600c000.h"

#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/port/page_0600b000.h"
#include "game/port_stack.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The point (x, y, z) on a 12-byte port-stack frame for the length of a scope.
class StackPoint {
 public:
  StackPoint(uint32_t x, uint32_t y, uint32_t z) : frame_(Vector3::kSize) {
    write_vec3(frame_.address(), {int32_t(x), int32_t(y), int32_t(z)});
  }
  uint32_t address() const { return frame_.address(); }

 private:
  PortStackFrame frame_;
};

void write_pair(uint32_t output, FramePair p) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(output, uint32_t(p.across));
  m.write32(output + 8, uint32_t(p.along));
}

}  // namespace

int32_t plane_dot(uint32_t row, uint32_t vector) {
  return wrap_add(mac_shift(dot3_wide(row, vector), 16), int32_t(orv::Machine::instance().read32(row + 12)));
}

// Transforms the point (x, y, z) by a matrix.
Vec3 f_0600c038(uint32_t x, uint32_t y, uint32_t z, uint32_t matrix) {
  const StackPoint point(x, y, z);
  return f_0600c04c(matrix, point.address());
}

// Transforms a vector by a matrix, translation included.
Vec3 f_0600c04c(uint32_t matrix, uint32_t vector) {
  return {plane_dot(matrix, vector), plane_dot(matrix + 16, vector), plane_dot(matrix + 32, vector)};
}

// The across and along coordinates of the point (x, y, z) in a frame.
FramePair f_0600c08c(uint32_t x, uint32_t y, uint32_t z, uint32_t matrix) {
  const StackPoint point(x, y, z);
  return f_0600c0a0(matrix, point.address());
}

// The across and along coordinates of a vector in a frame (rows 0 and 2; row 1 is skipped).
FramePair f_0600c0a0(uint32_t matrix, uint32_t vector) {
  return {plane_dot(matrix, vector), plane_dot(matrix + 32, vector)};
}

// f_0600c08c into output +0 (across) and +8 (along).
void f_0600c0ce(uint32_t x, uint32_t y, uint32_t z, uint32_t matrix, uint32_t output) {
  write_pair(output, f_0600c08c(x, y, z, matrix));
}

// f_0600c0a0 into output +0 (across) and +8 (along).
void f_0600c0e4(uint32_t matrix, uint32_t vector, uint32_t output) {
  write_pair(output, f_0600c0a0(matrix, vector));
}

// The unit vector of a vector, each component 65536 c / length saturated; the zero vector gives
// (0, 0, 1.0).
void f_0600c118(uint32_t vector, uint32_t output) {
  const Vec3 v = read_vec3(vector);
  const int32_t length = int32_t(f_0600bcbc(vector));
  if (length == 0) {
    write_vec3(output, {0, 0, 0x10000});
    return;
  }
  write_vec3(output, {fx_div(v.x, length), fx_div(v.y, length), fx_div(v.z, length)});
}

Vec3 normalise_on_stack(uint32_t vector) {
  const PortStackFrame unit(Vector3::kSize);
  f_0600c118(vector, unit.address());
  return read_vec3(unit.address());
}

}  // namespace kelvarn::game
