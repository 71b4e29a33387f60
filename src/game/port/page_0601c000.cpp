// page_0601c000.cpp: routines at 0x0601c000-0x0601cfff.
#include "game/port/page_0601c000.h"

#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/half_step.h"
#include "game/port/page_06016000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_0601a000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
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

// The matrix pushed and the copy moved to the entry's position, turned by its heading if asked.
uint32_t place(uint32_t matrix, uint32_t entry, bool turned) {
  f_06017d4c(matrix);
  const uint32_t copy = matrix + 48;
  f_06017dbc(copy, u32(entry + SceneryEntry::kX), u32(entry + SceneryEntry::kY), u32(entry + SceneryEntry::kZ));
  if (turned) f_06017fc2(copy, u32(entry + SceneryEntry::kHeading));
  return copy;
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

}  // namespace kelvarn::game
