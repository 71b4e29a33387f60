/*
 * Turns car and camera records into view angles and the driving view matrix, and runs the course
 * look-ups for a ground point. Its functions take guest addresses and leave their results in guest
 * memory instead of returning them. The steps of build_driving_view must keep their order, since
 * each matrix routine works on what the one before it left.
 */
#include "game/camera_view.h"

#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

int32_t s16_at(uint32_t address) { return int16_t(orv::Machine::instance().read16(address)); }
int32_t s32_at(uint32_t address) { return int32_t(orv::Machine::instance().read32(address)); }

}  // namespace

void car_angles_to_view(uint32_t state, uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  // One radian, 0x10000, becomes 0x28BE turn units, and its negative is stored as 0xD742.
  m.write16(state + CameraState::kPitch, 0u - view_turns(s32_at(car + CarView::kPitch)));
  m.write16(state + CameraState::kYaw, 0u - view_turns(s32_at(car + CarView::kYaw)));
  m.write16(state + CameraState::kRoll, 0u - view_turns(s32_at(car + CarView::kRoll)));
}

void scale_view(uint32_t matrix, uint32_t scale_words) {
  orv::Machine& m = orv::Machine::instance();
  f_06017ebc(matrix, m.read32(scale_words), m.read32(scale_words + 4), m.read32(scale_words + 8));
}

void build_driving_view(uint32_t matrix, uint32_t state, uint32_t car, uint32_t scale_words) {
  orv::Machine& m = orv::Machine::instance();
  scale_view(matrix, scale_words);
  // The negated arm is written straight into the translation words, replacing what they held,
  // before the rotations are applied.
  for (uint32_t row = 0; row < 3; ++row)
    m.write32(matrix + Matrix34::translation(row), 0u - m.read32(state + CameraState::kArm + 4 * row));
  const auto angle = [&](uint32_t base, uint32_t offset) {
    // The sum is taken in 32 bits and not cut back to 16: 0x7000 plus 0x2000 is passed as 0x9000.
    return uint32_t(s16_at(state + base) + s16_at(state + offset));
  };
  f_06018012(matrix, angle(CameraState::kRoll, CameraState::kRollOffset));
  f_06017f76(matrix, angle(CameraState::kPitch, CameraState::kPitchOffset));
  f_06017fc2(matrix, angle(CameraState::kYaw, CameraState::kYawOffset));
  // The pivot's third word enters the vertical term and the depth term takes none, as the game
  // does: the view agrees with the camera position only while that word is 0.
  const int32_t x = wrap_sub(wrap_neg(s32_at(car + CarView::kX)), s32_at(state + CameraState::kPivot));
  // With pivot words 1, 2, 0 and the car at (10, 5, 20), x is -11, y is 0 - 2 - 5 = -7 and z is
  // -20.
  const int32_t y = wrap_sub(wrap_sub(s32_at(state + CameraState::kPivot + 8), s32_at(state + CameraState::kPivot + 4)),
                             s32_at(car + CarView::kY));
  const int32_t z = wrap_neg(s32_at(car + CarView::kZ));
  f_06017dbc(matrix, uint32_t(x), uint32_t(y), uint32_t(z));
}

// Sets only x and z, so the record's other fields, y among them, enter the look-ups as they were.
// There is one probe record, and each call overwrites the position of the last.
void probe_ground(uint32_t x, uint32_t z) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kGroundProbe + CarView::kX, x);
  m.write32(kGroundProbe + CarView::kZ, z);
  call_guest(kCourseSection, kGroundProbe);
  call_guest(kFacingSector, kGroundProbe);
  call_guest(kVisibleSections, kGroundProbe);
}

// Copies upward one word at a time, so a destination 4 bytes above the source would repeat the
// first word.
void copy_vector(uint32_t source, uint32_t destination) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 12; i += 4) m.write32(destination + i, m.read32(source + i));
}

void write_vector(uint32_t destination, uint32_t x, uint32_t y, uint32_t z) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(destination, x);
  m.write32(destination + 4, y);
  m.write32(destination + 8, z);
}

}  // namespace kelvarn::game
