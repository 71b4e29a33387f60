// page_0601c000.cpp: routines at 0x0601c000-0x0601cfff.
#include "game/port/page_0601c000.h"

#include <cstdlib>

#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/host_matrix.h"
#include "game/port/page_06016000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_0601a000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "game/render_hooks.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kBannerRecords = 0x0601C190;  // 16 bytes: x scale, x offset, y offset, kind
constexpr uint32_t kBannerKinds = 0x0601C0C4;    // u32 by banner kind: its routine
constexpr uint32_t kBannerModels = 0x0601C290, kLastLapBannerModels = 0x0601C298;
constexpr uint32_t kPlainModels = 0x0601C2DC, kScaledModels = 0x0601C4D4, kBillboardModels = 0x0601C614;
constexpr uint32_t kFlagFrames = 0x060F5EE0, kFlagFramesOther = 0x060F5F60, kGateModel = 0x060F5FE0;
constexpr uint32_t kLapCount = 0x060AA006;         // s16
constexpr uint32_t kSoundOn = 0x06008C9C;          // bytes by race kind / 2
constexpr uint32_t kRaceKindByte = 0x060AA810;
constexpr int32_t kGateX = 0x1710000, kGateZ = 0x1280000;  // minus the gate's place: 369.0, 296.0

uint32_t u32(uint32_t at) { return orv::Machine::instance().read32(at); }
int32_t s16(uint32_t at) { return orv::sext16(orv::Machine::instance().read16(at)); }
uint32_t table_entry(uint32_t table, int32_t index) { return u32(table + 4 * uint32_t(index)); }
int32_t abs32(int32_t v) { return v < 0 ? wrap_neg(v) : v; }
bool plain_banner_drawn() { return orv::Machine::instance().read8(kPlainBannerDrawn) != 0; }
bool game_mode_zero() { return orv::Machine::instance().read16(kGameMode) == 0; }

// The matrix copied into the next slot, moved to the entry's position and turned by its heading
// if asked: built in host variables and stored once. Returns the copy's slot.
uint32_t place(uint32_t matrix, uint32_t entry, bool turned) {
  const GuestRecord e = near_record(entry, SceneryEntry::kSize);
  HostMatrix copy = HostMatrix::load(matrix);
  copy.translate(int32_t(e.read32(SceneryEntry::kX)), int32_t(e.read32(SceneryEntry::kY)),
                 int32_t(e.read32(SceneryEntry::kZ)));
  if (turned) copy.rotate_turns(e.read32(SceneryEntry::kHeading), Axis::y);
  copy.store(matrix + Matrix34::kSize);
  return matrix + Matrix34::kSize;
}

// Draws with the given routine when the copy is visible within the radius, else hands the
// object to the host; true when it was drawn.
bool visible_or_hook(uint32_t copy, uint32_t entry, uint32_t handler, int32_t radius) {
  if (f_0601d8d4(copy, uint32_t(radius))) return true;
  render_hooks().host_draw_anim_node(copy, entry, handler, radius);
  return false;
}

void set_handler(uint32_t entry, uint32_t handler) {
  orv::Machine::instance().write32(entry + SceneryEntry::kHandler, handler);
}

// Player car 1 kept out of the gate's band but for the passage in its middle.
void push_from_gate() {
  orv::Machine& m = orv::Machine::instance();
  const int32_t d = wrap_add(int32_t(u32(kPlayerCar1 + CarRecord::kX)), kGateX);
  const int32_t f = wrap_add(int32_t(u32(kPlayerCar1 + CarRecord::kZ)), kGateZ);
  if (abs32(d) <= 0x30000 || abs32(f) >= 0x208000) return;
  const int32_t dx = wrap_sub(d > 0 ? 0x30000 : -0x30000, d);
  const int32_t dz = wrap_sub(f > 0 ? 0x210000 : -0x210000, f);
  const uint32_t at = kPlayerCar1 + CarRecord::kPush + (abs32(dx) <= abs32(dz) ? 0 : 8);
  m.write32(at, uint32_t(wrap_add(int32_t(m.read32(at)), abs32(dx) <= abs32(dz) ? dx : dz)));
}

}  // namespace

// Banner start: the banner flags cleared, then its frame at once.
void f_0601c06c(uint32_t matrix, uint32_t entry) {
  orv::Machine& m = orv::Machine::instance();
  m.write8(kLapBannerPresent, 0);
  m.write8(kLeaderOnLastLap, 0);
  set_handler(entry, 0x0601C078);
  f_0601c078(matrix, entry);
}

// Banner frame: placed and sized by its banner record, drawn by the record's kind.
void f_0601c078(uint32_t matrix, uint32_t entry) {
  const uint32_t copy = place(matrix, entry, true);
  const uint32_t record = kBannerRecords + 16 * uint32_t(s16(entry + SceneryEntry::kSecond));
  f_06017dbc(copy, u32(record + 4), u32(record + 8), 0);
  f_06017ebc(copy, u32(record), 0x10000, 0x10000);
  switch (u32(kBannerKinds + 4 * u32(record + 12))) {
    case 0x0601C0D0: return f_0601c0d0(copy, entry);
    case 0x0601C0F0: return f_0601c0f0(copy, entry);
    case 0x0601C116: return f_0601c116(copy, entry);
    default: raise_port_fatal(0x0601c078, "banner kind outside its table");
  }
}

// The lap banner: marks the banners present and the leader's last lap, drawn as a plain banner.
void f_0601c0d0(uint32_t copy, uint32_t entry) {
  orv::Machine& m = orv::Machine::instance();
  m.write8(kLapBannerPresent, 1);
  const uint32_t leader = f_0601c7d8();
  if (m.read16(kLapCount) == ((m.read16(leader + CarRecord::kLapIndex) + 1) & 0xFFFF)) m.write8(kLeaderOnLastLap, 1);
  f_0601c0f0(copy, entry);
}

void f_0601c0f0(uint32_t copy, uint32_t entry) {
  if (visible_or_hook(copy, entry, 0x0601C0F0, 0x40000))
    f_06018a10(copy, table_entry(kBannerModels, s16(entry + SceneryEntry::kFirst)));
  orv::Machine::instance().write8(kPlainBannerDrawn, 1);
}

// The last-lap banner: its last-lap picture once the leader is on the last lap, its normal one
// once a lap banner has run, else nothing.
void f_0601c116(uint32_t copy, uint32_t entry) {
  orv::Machine& m = orv::Machine::instance();
  if (!visible_or_hook(copy, entry, 0x0601C116, 0x40000)) return;
  const int32_t index = s16(entry + SceneryEntry::kFirst);
  if (m.read8(kLeaderOnLastLap) != 0) f_06018a10(copy, table_entry(kLastLapBannerModels, index));
  else if (m.read8(kLapBannerPresent) != 0) f_06018a10(copy, table_entry(kBannerModels, index));
}

void f_0601c2a0(uint32_t matrix, uint32_t entry) {
  orv::Machine::instance().write32(entry + SceneryEntry::kModel,
                                   table_entry(kPlainModels, s16(entry + SceneryEntry::kFirst)));
  set_handler(entry, 0x0601C2AE);
  f_0601c2ae(matrix, entry);
}

void f_0601c2ae(uint32_t matrix, uint32_t entry) {
  const uint32_t copy = place(matrix, entry, true);
  if (visible_or_hook(copy, entry, 0x0601C2AE, 0x40000)) f_06018a10(copy, u32(entry + SceneryEntry::kModel));
}

// Flag start (championship only): a random first frame of its 32, lifted by 1.0.
void f_0601c2f4(uint32_t matrix, uint32_t entry) {
  orv::Machine& m = orv::Machine::instance();
  if (!game_mode_zero()) return set_handler(entry, 0);
  m.write16(entry + SceneryEntry::kPhase, f_0601d6cc() & 0x7C);
  m.write16(entry + SceneryEntry::kY, m.read16(entry + SceneryEntry::kY) + 1);
  m.write32(entry + SceneryEntry::kModel, s16(entry + SceneryEntry::kFirst) != 0 ? kFlagFramesOther : kFlagFrames);
  set_handler(entry, 0x0601C326);
  f_0601c326(matrix, entry);
}

// Flag frame: one frame of its loop a 30 Hz step; a flag with +18 at 0 is not drawn once a plain
// banner has been.
void f_0601c326(uint32_t matrix, uint32_t entry) {
  orv::Machine& m = orv::Machine::instance();
  if (s16(entry + SceneryEntry::kSecond) == 0 && plain_banner_drawn()) return;
  const uint32_t copy = place(matrix, entry, true);
  if (visible_or_hook(copy, entry, 0x0601C326, 0x20000)) {
    render_hooks().substitute_anim_node(copy, entry, 0x0601C326);
    f_06018908(copy, u32(u32(entry + SceneryEntry::kModel) + uint32_t(s16(entry + SceneryEntry::kPhase))));
    render_hooks().clear_anim_flags();
  }
  if (is_whole_step()) m.write16(entry + SceneryEntry::kPhase, (m.read16(entry + SceneryEntry::kPhase) + 4) & 0x7C);
}

// Gate start (championship only): moved 8.0 along z, the plain-banner flag cleared.
void f_0601c370(uint32_t matrix, uint32_t entry) {
  orv::Machine& m = orv::Machine::instance();
  if (!game_mode_zero()) return set_handler(entry, 0);
  m.write32(entry + SceneryEntry::kPhase, 0);
  m.write8(kPlainBannerDrawn, 0);
  m.write32(entry + SceneryEntry::kZ, m.read32(entry + SceneryEntry::kZ) + 0x80000);
  set_handler(entry, 0x0601C39A);
  f_0601c39a(matrix, entry);
}

// Gate frame: drawn, player car 1 pushed out of its band, and its sound every 15 steps.
void f_0601c39a(uint32_t matrix, uint32_t entry) {
  orv::Machine& m = orv::Machine::instance();
  if (plain_banner_drawn()) return;
  const uint32_t copy = place(matrix, entry, true);
  f_06017ebc(copy, 58982, 58982, 0x10000);
  f_06018a10(copy, kGateModel);
  if (!is_whole_step()) return;
  const uint32_t counter = m.read32(entry + SceneryEntry::kPhase) + 1;
  m.write32(entry + SceneryEntry::kPhase, counter);
  push_from_gate();
  if (counter != 15) return;
  m.write32(entry + SceneryEntry::kPhase, 0);
  if (m.read16(kPlayerCar1 + CarRecord::kMoving) != 0 && m.read8(kSoundOn + (m.read8(kRaceKindByte) >> 1)) != 0)
    f_06016fbc(2);
}

void f_0601c470(uint32_t matrix, uint32_t entry) {
  const uint32_t model = table_entry(kScaledModels, s16(entry + SceneryEntry::kFirst) & 3);
  orv::Machine::instance().write32(entry + SceneryEntry::kModel, model);
  if (model == 0) return set_handler(entry, 0);
  set_handler(entry, 0x0601C488);
  f_0601c488(matrix, entry);
}

// Scaled object: 1.0 + 0.1 x +18 in every direction.
void f_0601c488(uint32_t matrix, uint32_t entry) {
  const uint32_t copy = place(matrix, entry, true);
  const uint32_t scale = uint32_t(s16(entry + SceneryEntry::kSecond)) * 6554 + 0x10000;
  f_06017ebc(copy, scale, scale, scale);
  if (visible_or_hook(copy, entry, 0x0601C488, 0x30000)) f_06018908(copy, u32(entry + SceneryEntry::kModel));
}

void f_0601c4e4(uint32_t, uint32_t entry) {
  f_0601c5fc(entry);
  set_handler(entry, 0x0601C4F8);
}

// Billboard: a point object facing the view, mirrored when its bit 0 differs from the mirror flag.
void f_0601c4f8(uint32_t matrix, uint32_t entry) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t copy = place(matrix, entry, false);
  if (!visible_or_hook(copy, entry, 0x0601C4F8, 0x10000)) return;
  const bool mirrored = ((m.read16(entry + SceneryEntry::kSecond) ^ m.read8(kMirrorBillboards)) & 1) != 0;
  f_06019870(copy, u32(entry + SceneryEntry::kModel), mirrored ? 0xFFFFFFFF : 1);
}

// Championship billboard start: drawn as a billboard, or removed outside championships.
void f_0601c530(uint32_t matrix, uint32_t entry) {
  if (game_mode_zero()) {
    f_0601c5fc(entry);
    if (u32(entry + SceneryEntry::kModel) != 0) {
      set_handler(entry, 0x0601C554);
      return f_0601c554(matrix, entry);
    }
  }
  set_handler(entry, 0);
}

void f_0601c554(uint32_t matrix, uint32_t entry) {
  orv::Machine::instance().write16(entry + SceneryEntry::kFirst, 0);
  if (!plain_banner_drawn()) f_0601c4f8(matrix, entry);
}

bool f_0601c5fc(uint32_t entry) {
  orv::Machine::instance().write32(entry + SceneryEntry::kModel,
                                   table_entry(kBillboardModels, s16(entry + SceneryEntry::kFirst)));
  return true;
}

void f_0601c684(uint32_t, uint32_t entry) { set_handler(entry, 0); }

// The leading player car: player car 2 in the two-player game only when strictly ahead.
uint32_t f_0601c7d8() {
  orv::Machine& m = orv::Machine::instance();
  if (orv::sext16(m.read16(kGameMode)) == 10 &&
      orv::sext8(m.read8(kSecondCar + CarRecord::kPlace)) < orv::sext8(m.read8(kPlayerCar1 + CarRecord::kPlace)))
    return kSecondCar;
  return kPlayerCar1;
}

// ----- animals and part animations -----

namespace {

constexpr uint32_t kAnimalStates = 0x0601CB08;  // u32 by state byte offset: walk, graze, fly off
constexpr uint32_t kWalk = 0x0601C9E4, kGraze = 0x0601CA58, kFlyOff = 0x0601CA84;
constexpr uint32_t kStandingA = 0x0601CE64, kStandingB = 0x0601CE78;  // animation tables
constexpr uint32_t kWalking = 0x0601CDA8, kGrazing = 0x0601CDB4, kFlyingOff = 0x0601CDC0;
constexpr uint32_t kFlying = 0x0601CDDC, kTimed = 0x0601CDF8;
constexpr uint32_t kFlyingVariants = 0x0601CC1C;  // u8 by variant: 0 not allowed
constexpr uint32_t kSpriteModel = 0x060FCC24;
constexpr uint32_t kBobPhase = SceneryEntry::kModel;  // s32: the bobbing sprite's phase, turn units
constexpr uint32_t kAnimationB = SceneryEntry::kFirst;  // s16: animation B's frame and step bytes; a timer
constexpr uint32_t kPauseB = SceneryEntry::kPhase;  // s16: animation B's pause; the fly-off steps
constexpr int32_t kFlyOffReach = 0x400000;  // 64.0 by |dx| + |dz|
constexpr uint16_t kModeNoAnimals = 6;

int32_t s32(uint32_t at) { return int32_t(u32(at)); }
void put32(uint32_t at, int32_t v) { orv::Machine::instance().write32(at, uint32_t(v)); }
void put16(uint32_t at, int32_t v) { orv::Machine::instance().write16(at, uint16_t(v)); }
void add32(uint32_t at, int32_t v) { put32(at, wrap_add(s32(at), v)); }
int32_t frame_byte(uint32_t entry) { return orv::sext8(orv::Machine::instance().read8(entry + SceneryEntry::kFrame)); }
void set_frame(uint32_t entry, int32_t frame, int32_t step) {
  orv::Machine::instance().write8(entry + SceneryEntry::kFrame, uint8_t(frame));
  orv::Machine::instance().write8(entry + SceneryEntry::kFrameStep, uint8_t(step));
}
int32_t random_and(uint32_t mask) { return int32_t(f_0601d6cc() & mask); }
bool animals_held() { return s16(kPlayerCar1 + CarRecord::kLapMarks) != 0; }
bool no_animals_in_this_mode() { return orv::Machine::instance().read16(kGameMode) == kModeNoAnimals; }
void clear_side_and_rise_speeds(uint32_t entry) {
  put32(entry + SceneryEntry::kSpeedX, 0);
  put32(entry + SceneryEntry::kSpeedY, 0);
}

// Part k's transform in frame f.
uint32_t part_transform(uint32_t table, int32_t frame, int32_t part) {
  const auto first = uint16_t(s16(table + AnimationTable::kParts) * frame);
  return u32(table + AnimationTable::kTransforms) + PartTransform::kSize * (uint32_t(first) + uint32_t(part));
}

// The matrix pushed, its copy moved to the part's place and turned about Z, Y and X.
uint32_t place_part(uint32_t matrix, uint32_t offset, int32_t z, int32_t y, int32_t x) {
  f_06017d4c(matrix);
  const uint32_t copy = matrix + 48;
  f_06017dd0(copy, offset);
  f_06018012(copy, uint32_t(z));
  f_06017fc2(copy, uint32_t(y));
  f_06017f76(copy, uint32_t(x));
  return copy;
}

// The copy of a visible animal drawn by body between the animation hooks; true when visible.
template <typename Body>
bool draw_animal(uint32_t copy, uint32_t entry, uint32_t handler, int32_t radius, Body&& body) {
  if (!visible_or_hook(copy, entry, handler, radius)) return false;
  render_hooks().substitute_anim_node(copy, entry, handler);
  body();
  render_hooks().clear_anim_flags();
  return true;
}

// Animation with pauses: each time the frame comes back to 0 (or reaches the trigger e when not
// 0) a pause of base + (random AND mask) steps follows, the frame held.
void step_animal_animation(uint32_t matrix, uint32_t entry, uint32_t table, uint32_t pause_at, int32_t trigger,
                           uint32_t mask, int32_t base) {
  if (second_half() != 0) {
    f_0601ce8c(matrix, entry, table, 1);
    return;
  }
  orv::Machine& m = orv::Machine::instance();
  if (const int32_t pause = s16(entry + pause_at); pause != 0) {
    put16(entry + pause_at, pause - 1);
    m.write8(entry + SceneryEntry::kFrameStep, 0);
    f_0601ce8c(matrix, entry, table, 1);
    return;
  }
  m.write8(entry + SceneryEntry::kFrameStep, 1);
  const auto shown = int32_t(f_0601ce8c(matrix, entry, table, 1));
  if (shown == 0 || (trigger != 0 && shown == trigger)) put16(entry + pause_at, base + random_and(mask));
}

}  // namespace

// Standing animal start: random pauses for both animations.
void f_0601c814(uint32_t matrix, uint32_t entry) {
  put16(entry + kAnimationB, 0);
  put16(entry + SceneryEntry::kSecond, random_and(0xFF));
  put16(entry + kPauseB, random_and(0xFF));
  set_frame(entry, 0, 1);
  set_handler(entry, 0x0601C83C);
  f_0601c83c(matrix, entry);
}

// Standing animal: two animations paced on their own, B's frame bytes kept at +16 while A's run.
void f_0601c83c(uint32_t matrix, uint32_t entry) {
  const uint32_t copy = place(matrix, entry, false);
  draw_animal(copy, entry, 0x0601C83C, 0x20000, [&] {
    f_06017fc2(copy, u32(entry + SceneryEntry::kHeading));
    step_animal_animation(copy, entry, kStandingA, SceneryEntry::kSecond, 29, 127, 64);
    const int32_t saved = s16(entry + SceneryEntry::kFrame);
    put16(entry + SceneryEntry::kFrame, s16(entry + kAnimationB));
    step_animal_animation(copy, entry, kStandingB, kPauseB, 0, 127, 0);
    put16(entry + kAnimationB, s16(entry + SceneryEntry::kFrame));
    put16(entry + SceneryEntry::kFrame, saved);
  });
}

// Grazing animal start (none in game mode 6): walking, a random heading.
void f_0601c96c(uint32_t matrix, uint32_t entry) {
  if (no_animals_in_this_mode()) return set_handler(entry, 0);
  put16(entry + SceneryEntry::kSecond, 0);
  put16(entry + kPauseB, 0);
  clear_side_and_rise_speeds(entry);
  put32(entry + SceneryEntry::kSpeedZ, 0);
  set_frame(entry, 0, 1);
  put32(entry + SceneryEntry::kHeading, random_and(0xFFFF));
  set_handler(entry, 0x0601C9A2);
  f_0601c9a2(matrix, entry);
}

// Grazing animal: its state's step while visible, then the movement step; all held while player
// car 1's +0xCA word is set.
void f_0601c9a2(uint32_t matrix, uint32_t entry) {
  if (animals_held()) return;
  const uint32_t copy = place(matrix, entry, false);
  draw_animal(copy, entry, 0x0601C9A2, 0x10000, [&] {
    f_06017fc2(copy, uint32_t(wrap_add(s32(entry + SceneryEntry::kHeading), 0x8000)));
    switch (u32(kAnimalStates + uint32_t(s16(entry + SceneryEntry::kSecond)))) {
      case kWalk: return f_0601c9e4(copy, entry);
      case kGraze: return f_0601ca58(copy, entry);
      case kFlyOff: return f_0601ca84(copy, entry);
      default: raise_port_fatal(0x0601c9a2, "animal state outside its table");
    }
  });
  f_0601cd40(copy, entry);
}

// Walk: a step forward each frame but the loop's last, mostly turning 40 degrees, sometimes
// going over to grazing.
void f_0601c9e4(uint32_t matrix, uint32_t entry) {
  if (second_half() != 0) {
    f_0601ce8c(matrix, entry, kWalking, 0);
    return;
  }
  put32(entry + SceneryEntry::kSpeedZ, 0);
  if (f_0601ce8c(matrix, entry, kWalking, 0) != 0) {
    put32(entry + SceneryEntry::kSpeedZ, 14417);
    if (random_and(3) != 0) add32(entry + SceneryEntry::kHeading, 7281);
    else put16(entry + SceneryEntry::kSecond, s16(entry + SceneryEntry::kSecond) + 4);
  }
  f_0601cabe(entry);
}

// Graze: standing still, now and then back to walking at frame 20.
void f_0601ca58(uint32_t matrix, uint32_t entry) {
  if (second_half() != 0) {
    f_0601ce8c(matrix, entry, kGrazing, 0);
    return;
  }
  put32(entry + SceneryEntry::kSpeedZ, 0);
  if (f_0601ce8c(matrix, entry, kGrazing, 0) == 20 && random_and(3) == 0)
    put16(entry + SceneryEntry::kSecond, s16(entry + SceneryEntry::kSecond) - 4);
  f_0601cabe(entry);
}

// Fly off: rising and speeding up for 91 steps, then no longer drawn.
void f_0601ca84(uint32_t matrix, uint32_t entry) {
  if (s16(entry + kPauseB) > 90) return;
  f_0601ce8c(matrix, entry, kFlyingOff, 0);
  if (second_half() != 0) return;
  if (s32(entry + SceneryEntry::kSpeedY) < 17476) add32(entry + SceneryEntry::kSpeedY, 546);
  if (s32(entry + SceneryEntry::kSpeedZ) < 69905) add32(entry + SceneryEntry::kSpeedZ, 3058);
  put16(entry + kPauseB, s16(entry + kPauseB) + 1);
}

// Fly-off check: player car 1 within 64.0 (|dx| + |dz|) sends the animal off its way, within 45
// degrees either side.
void f_0601cabe(uint32_t entry) {
  const int32_t dx = abs32(wrap_sub(s32(entry + SceneryEntry::kX), s32(kPlayerCar1 + CarRecord::kX)));
  const int32_t dz = abs32(wrap_sub(s32(entry + SceneryEntry::kZ), s32(kPlayerCar1 + CarRecord::kZ)));
  if (wrap_add(dx, dz) > kFlyOffReach) return;
  put16(entry + SceneryEntry::kSecond, 8);
  const auto heading = int32_t(int64_t(s32(kPlayerCar1 + CarRecord::kYaw)) * 0x28BE60DC >> 32);
  put32(entry + SceneryEntry::kHeading, wrap_add(wrap_sub(heading, random_and(0x3FFF)), 8192));
}

// Flying animal start (none in game mode 6): a random speed and frame.
void f_0601cb14(uint32_t matrix, uint32_t entry) {
  if (no_animals_in_this_mode()) return set_handler(entry, 0);
  set_handler(entry, 0x0601CB52);
  clear_side_and_rise_speeds(entry);
  put32(entry + SceneryEntry::kSpeedZ, random_and(0x1FF) | 0x8000);
  set_frame(entry, random_and(0x1F), 1);
  put16(entry + kAnimationB, 0);
  f_0601cb52(matrix, entry);
}

// Flying animal: 600 steps of 30 Hz for an allowed variant, drawn at 0.3 while not held.
void f_0601cb52(uint32_t matrix, uint32_t entry) {
  const int32_t w = second_half() != 0 ? 0 : 1;
  const int32_t timer = s16(entry + kAnimationB) + w;
  if (orv::Machine::instance().read8(kFlyingVariants + uint32_t(s16(entry + SceneryEntry::kSecond))) == 0 ||
      timer > 600)
    return set_handler(entry, 0);
  put16(entry + kAnimationB, timer);
  if (animals_held()) return;
  const uint32_t copy = place(matrix, entry, false);
  draw_animal(copy, entry, 0x0601CB52, 0x10000, [&] {
    f_06017fc2(copy, u32(entry + SceneryEntry::kHeading));
    f_06017ebc(copy, 19660, 19660, 19660);
    f_0601ce8c(copy, entry, kFlying, 0);
  });
  f_0601cd40(copy, entry);
}

void f_0601cc2c(uint32_t matrix, uint32_t entry) {
  set_frame(entry, 0, 1);
  set_handler(entry, 0x0601CC46);
  clear_side_and_rise_speeds(entry);
  put32(entry + SceneryEntry::kSpeedZ, 1440);
  put16(entry + kAnimationB, 1800);
  f_0601cc46(matrix, entry);
}

// Timed animal: walks its heading for 1800 steps of 30 Hz, then removes itself.
void f_0601cc46(uint32_t matrix, uint32_t entry) {
  const uint32_t copy = place(matrix, entry, false);
  draw_animal(copy, entry, 0x0601CC46, 0x20000, [&] {
    f_06017fc2(copy, u32(entry + SceneryEntry::kHeading));
    f_0601ce8c(copy, entry, kTimed, 0);
  });
  f_0601cd40(copy, entry);
  const int32_t timer = s16(entry + kAnimationB);
  const bool whole = second_half() == 0;
  if (whole) put16(entry + kAnimationB, timer - 1);
  if (timer <= (whole ? 1 : 0)) set_handler(entry, 0);
}

void f_0601ccac(uint32_t matrix, uint32_t entry) {
  set_handler(entry, 0x0601CCCC);
  clear_side_and_rise_speeds(entry);
  put32(entry + SceneryEntry::kSpeedZ, 153);
  put32(entry + kBobPhase, random_and(0x7FFF));
  f_0601cccc(matrix, entry);
}

// Bobbing sprite: a mirrored point object 0.1 up and down along its phase's sine.
void f_0601cccc(uint32_t matrix, uint32_t entry) {
  f_06017d4c(matrix);
  const uint32_t copy = matrix + 48;
  const auto bob = int32_t(int64_t(int32_t(f_0601b76c(u32(entry + kBobPhase)))) * 0x19999999 >> 32);
  f_06017dbc(copy, u32(entry + SceneryEntry::kX), uint32_t(wrap_add(s32(entry + SceneryEntry::kY), bob)),
             u32(entry + SceneryEntry::kZ));
  draw_animal(copy, entry, 0x0601CCCC, 0x10000, [&] { f_06019870(copy, kSpriteModel, 0xFFFFFFFF); });
  f_0601cd40(copy, entry);
  add32(entry + kBobPhase, half_step(91));
}

// The slot turned by the heading carries (0, y speed, z speed) into the world, this field's share.
void f_0601cd40(uint32_t slot, uint32_t entry) {
  f_06017d24(slot);
  f_06017fc2(slot, u32(entry + SceneryEntry::kHeading));
  const int64_t up = s32(entry + SceneryEntry::kSpeedY), forward = s32(entry + SceneryEntry::kSpeedZ);
  for (uint32_t i = 0; i < 3; ++i) {
    const auto d = int32_t(uint32_t(uint64_t(forward * s32(slot + 16 * i + 8) + up * s32(slot + 16 * i + 4)) >> 16));
    add32(entry + SceneryEntry::kX + 4 * i, half_step(d));
  }
}

uint32_t f_0601ce8c(uint32_t matrix, uint32_t entry, uint32_t table, uint32_t rule) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t h = frame_byte(entry);
  const int32_t shown = std::abs(h);
  for (int32_t k = 0; k < s16(table + AnimationTable::kParts); ++k) {
    const uint32_t t = part_transform(table, shown, k);
    const uint32_t copy = place_part(matrix, t, s16(t + PartTransform::kAngleZ), s16(t + PartTransform::kAngleY),
                                     s16(t + PartTransform::kAngleX));
    f_06018908(copy, u32(table + AnimationTable::kModels + 4 * uint32_t(k)));
  }
  if (second_half() != 0) return uint32_t(shown);
  const int32_t s = h + orv::sext8(m.read8(entry + SceneryEntry::kFrameStep));
  m.write8(entry + SceneryEntry::kFrame, uint8_t(s));
  const int32_t last = s16(table + AnimationTable::kLastFrame);
  if (std::abs(s) < last) return uint32_t(std::abs(s));
  const int32_t reset = rule == 0 ? 0 : rule == 1 ? 1 - last : last - 1;
  m.write8(entry + SceneryEntry::kFrame, uint8_t(reset));
  return uint32_t(reset);
}

// Each part placed between its transforms in frames i and i + 1 by the fraction u; the angles
// turn the shorter way.
void f_0601cf44(uint32_t matrix, uint32_t table, uint32_t record) {
  const int32_t frame = s16(record + 12);
  const int64_t u = orv::Machine::instance().read16(record + 14);
  const PortStackFrame position = port_stack_frame(3);
  for (int32_t k = 0; k < s16(table + AnimationTable::kParts); ++k) {
    const uint32_t a = part_transform(table, frame, k), b = part_transform(table, frame + 1, k);
    for (uint32_t i = 0; i < 12; i += 4)
      put32(position.address() + i, int32_t(uint32_t(uint64_t(u * s32(b + i) + (0x10000 - u) * s32(a + i)) >> 16)));
    const auto angle = [&](uint32_t at) {
      return wrap_add(s16(a + at), int32_t(u * int16_t(s16(b + at) - s16(a + at)) >> 16));
    };
    const uint32_t copy = place_part(matrix, position.address(), angle(PartTransform::kAngleZ),
                                     angle(PartTransform::kAngleY), angle(PartTransform::kAngleX));
    f_06018960(copy, u32(table + AnimationTable::kModels + 4 * uint32_t(k)));
  }
  orv::Machine& m = orv::Machine::instance();
  const uint32_t time = m.read32(record + 12) + uint32_t(half_step(0x8000));
  m.write32(record + 12, (time >> 16) >= uint32_t(uint16_t(s16(table + AnimationTable::kLastFrame))) ? 0 : time);
}

}  // namespace kelvarn::game
