/*
 * Draws a car part by part from its guest record and the model tables, each part through
 * draw_car_model, which enters the model in car_models.all before drawing it. draw_whole_car
 * leads: it picks a level from the car's depth, then the model set, then draws body, extra part,
 * wheels and shadow, the extra part and shadow with the near set only. Each part is drawn with its
 * own copy of the matrix, so the caller's stays as it was. Bodies, extra parts and wheels are also
 * passed to enter_car_body first; shadows are not.
 */
#include "gfx/car_drawing.h"

#include <algorithm>
#include <cmath>

#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/matrix_rotation.h"
#include "game/port/page_06010000.h"
#include "game/sh2_onchip.h"
#include "gfx/car_models.h"
#include "gfx/draw_model.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_readers.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

using game::CarModelSet;
using game::CarRecord;

constexpr uint32_t kNearSets = 0x06010874, kMiddleSets = 0x0601087C;  // 16-byte rows; +4 the second variant
constexpr uint32_t kMasterArea = 0x060D1400, kSlaveArea = 0x060D1C00;
constexpr uint32_t kSlaveJob = 0x002A4000;  // the slave mailbox's job: 0 while the slave is idle
constexpr uint32_t kTemplateNear = 0x06018440;
constexpr uint32_t kMasterFocal = 0x060D148C, kMasterWindow = 0x060D1418;
constexpr uint32_t kWheelRadius = 0x4000, kShadowRadius = 0x30000;
constexpr int32_t kShadowLift = 1310;  // 0.02 above the mean ground height
constexpr int32_t kPitchFactor = 1022202216, kRollFactor = 1430224110;
constexpr double kInsideMargin = 0.4;

int32_t s32(uint32_t address) { return int32_t(read_work32(address)); }
int32_t wrap_add(int32_t a, int32_t b) { return game::wrap_add(a, b); }
int32_t wrap_sub(int32_t a, int32_t b) { return game::wrap_sub(a, b); }

// Turns columns i and j by a 16.16 radian angle, as the game's table rotations take it.
void rotate_radians(HostMatrix& m, int i, int j, uint32_t radians) {
  rotate_matrix_columns(m, i, j, game::table_turns(radians));
}

// The car's model set: the near or the middle-far table, its second variant for a car counted
// only or with a wheel on a ground kind outside 1 to 8.
uint32_t model_set(uint32_t car, uint32_t draw_kind, bool near) {
  // Tests all four nibbles at once: less 1, a kind from 1 to 8 becomes 0 to 7 with bit 3 clear,
  // while 9 to 15 keep the bit set and 0 borrows and sets it. So 0x1234 gives 0x0123 and the first
  // variant; 0x1294 gives 0x0183, whose 0x0080 survives the mask, and the second.
  const bool second = draw_kind == 2 || ((read_work16(car + CarRecord::kWheelKinds) - 0x1111u) & 0x8888u) != 0;
  const uint32_t row = (near ? kNearSets : kMiddleSets) + 16 * read_work8(car + CarRecord::kCarModel);
  return read_work32(row + (second ? 4 : 0));
}

enum class Form { near, middle, far };

}  // namespace

HostDrawContext car_draw_context(uint32_t routine) {
  // A draw meant for the second CPU counts as the slave's only while its mailbox is idle; with a
  // job in it the master's area is used.
  const bool slave = game::running_slave() ||
                     (routine == game::kDrawOnSecondCpu && read_work32(kSlaveJob) == 0);
  HostDrawContext c = init_draw_context(slave ? kSlaveArea : kMasterArea);
  if (float_geometry_active()) {
    c.depth_mode = 0;
    c.car_test = 1;
    c.car_set_flag = 1;
    c.full_distance = 1;
  } else {
    c.depth_mode = 1;
  }
  return c;
}

bool car_on_screen(const HostMatrix& m, uint32_t radius, bool& past) {
  past = false;
  if (m[11] > 0) return on_screen(m, radius, past);
  const double x = m[3] / 65536.0, y = m[7] / 65536.0, z = m[11] / 65536.0, r = radius / 65536.0;
  const double near = std::max(1.0 / 64, int32_t(read_work32(kTemplateNear)) / 65536.0);
  if (z + r <= near) return false;
  const double f = int16_t(read_work16(kMasterFocal));
  const uint32_t window = read_work32(kMasterWindow);
  const double hw = int16_t(window >> 16) * std::max(1.0, host_draw_state().aspect / (4.0 / 3.0));
  const double hh = int16_t(window);
  const double b = std::sqrt(hw * hw + f * f), e = std::sqrt(hh * hh + f * f);
  // Each term is the centre's distance outside one side plane, and the sphere is kept while none
  // exceeds its radius. With f equal to hw, a centre on the axis one unit behind the eye is 0.71
  // outside the left and right planes, which a radius of 3 still covers.
  return r >= (f * x - hw * z) / b && r >= (-f * x - hw * z) / b && r >= (f * y - hh * z) / e &&
         r >= (-f * y - hh * z) / e;
}

void turn_by_car_angles(HostMatrix& m, uint32_t car) {
  rotate_radians(m, 2, 0, read_work32(car + CarRecord::kYaw));
  rotate_radians(m, 1, 2, read_work32(car + CarRecord::kPitch));
  rotate_radians(m, 0, 1, read_work32(car + CarRecord::kRoll));
}

void draw_car_model(const HostDrawContext& context, const HostMatrix& matrix, uint32_t model) {
  if (model == 0) return;
  host_draw_state().car_models.all.insert(model);
  HostDrawContext c = context;
  c.matrix = matrix;
  draw_model(c, model, false);
}

void draw_car_wheel(const HostDrawContext& context, const HostMatrix& matrix, uint32_t car, uint32_t set,
                    uint32_t wheel) {
  HostMatrix m = matrix;
  // Steering goes on before the spin so that the wheel spins about its steered axle; in the other
  // order the axle itself would swing round.
  if (wheel < 2) rotate_radians(m, 2, 0, read_work32(car + CarRecord::kWheelAngle));
  rotate_radians(m, 1, 2, 0u - read_work32(car + CarRecord::kWheelSpin));
  const uint32_t model = read_work32(read_work32(set + CarModelSet::kWheels) + 4 * wheel);
  if (model == 0) return;
  enter_car_body(model, true);
  draw_car_model(context, m, model);
}

HostMatrix shadow_matrix(const HostMatrix& parent, uint32_t car) {
  int32_t g[4];
  for (uint32_t i = 0; i < 4; ++i) g[i] = s32(car + CarRecord::kGroundHeight + 4 * i);
  const int32_t sum = wrap_add(wrap_add(g[0], g[1]), wrap_add(g[2], g[3]));
  HostMatrix m = parent;
  translate_matrix(m, s32(car + CarRecord::kX), wrap_sub(sum >> 2, kShadowLift), s32(car + CarRecord::kZ));
  rotate_radians(m, 2, 0, read_work32(car + CarRecord::kYaw));
  // Pitch compares heights 0 and 1 with 2 and 3, roll 0 and 2 with 1 and 3. The factors are
  // fractions of 2^32, about 0.238 and 0.333 radian per unit: a pitch difference of 65536 gives
  // 15597, or 0.238 in 16.16. Level ground gives 0 for both.
  const int32_t pitch = wrap_sub(wrap_add(g[0], g[1]), wrap_add(g[3], g[2]));
  const int32_t roll = wrap_sub(wrap_add(g[0], g[2]), wrap_add(g[3], g[1]));
  rotate_radians(m, 1, 2, uint32_t(orv::dmuls_hi(pitch, kPitchFactor)));
  rotate_radians(m, 0, 1, uint32_t(orv::dmuls_hi(roll, kRollFactor)));
  return m;
}

void draw_whole_car(const HostDrawContext& context, const HostMatrix& parent, const HostMatrix& car_matrix,
                    uint32_t car, uint32_t draw_kind, bool skip_tests, bool host_detail) {
  Form form = Form::near;
  if (!host_detail) {
    // A depth equal to the first limit is already middle, equal to the second still middle, equal
    // to the third still far; only beyond the third is the car dropped.
    const int32_t z = car_matrix[11];
    if (z > s32(game::kCarDistanceLimits + 8)) return;
    if (z > s32(game::kCarDistanceLimits + 4)) form = Form::far;
    else if (z >= s32(game::kCarDistanceLimits)) form = Form::middle;
  }
  const bool near = form == Form::near;
  const uint32_t set = model_set(car, draw_kind, near);
  if (set == 0) return;
  const uint32_t body = read_work32(set + CarModelSet::kBody);
  HostDrawContext placed = context;
  placed.matrix = car_matrix;
  if (camera_inside_model(placed, cached_model(body, false), kInsideMargin)) return;
  if (body != 0) enter_car_body(body, false);
  draw_car_model(context, car_matrix, body);
  if (near) {
    const bool second = read_work8(car + CarRecord::kBrakeLight) != 0;
    const uint32_t extra = read_work32(set + (second ? CarModelSet::kSecondExtra : CarModelSet::kExtra));
    if (extra != 0) enter_car_body(extra, false);
    draw_car_model(context, car_matrix, extra);
  }
  int32_t heights = 0;
  for (uint32_t i = 0; i < 4; ++i) heights = wrap_add(heights, s32(car + CarRecord::kCompression + 4 * i));
  const uint32_t offsets = read_work32(set + CarModelSet::kWheelPositions);
  const uint32_t wheels = read_work32(set + CarModelSet::kWheels);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t at = offsets + 12 * i;
    // Far cars lift all four wheels alike: the sum shifted by 6 is the mean of four shifted by 4.
    // Compressions of 160, 0, 0 and 0 lift each far wheel by 2, where nearer levels lift the first
    // by 10 and the others by 0.
    const int32_t lift = form == Form::far ? heights >> 6 : s32(car + CarRecord::kCompression + 4 * i) >> 4;
    HostMatrix m = car_matrix;
    translate_matrix(m, s32(at), wrap_add(s32(at + 4), lift), s32(at + 8));
    bool past = false;
    if (near) {
      if (skip_tests || car_on_screen(m, kWheelRadius, past)) draw_car_wheel(context, m, car, set, i);
      continue;
    }
    // Wheels of the middle and far levels are neither spun nor tested against the screen, and far
    // ones are not steered either.
    if (i < 2 && form != Form::far) rotate_radians(m, 2, 0, read_work32(car + CarRecord::kWheelAngle));
    const uint32_t model = read_work32(wheels + 4 * i);
    if (model == 0) continue;
    enter_car_body(model, true);
    draw_car_model(context, m, model);
  }
  if (!near) return;
  // Built from the parent, because shadow_matrix adds the car's position itself; from car_matrix
  // it would be added twice.
  const HostMatrix shadow = shadow_matrix(parent, car);
  bool past = false;
  if (!skip_tests && !car_on_screen(shadow, kShadowRadius, past)) return;
  draw_car_model(context, shadow, read_work32(set + CarModelSet::kShadow));
}

}  // namespace kelvarn::gfx
