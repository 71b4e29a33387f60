// page_06016000.cpp: routines at 0x06016000-0x06016fff.
#include "game/port/page_06016000.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/port_stop.h"
#include "game/port/page_06005000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_06017000.h"
#include "game/race_sound.h"
#include "game/sound_requests.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {

void f_06016044() {
  f_06015fec();
  blend_backdrop_scroll(0x060B909C, BackdropState::kPlayer2);
}

// ----- race sound effects -----

namespace {

constexpr uint32_t kSpeedBandTable = 0x060164C8, kSpeedBandBase = 0x060164C6;
constexpr uint32_t kSurfaceTables = 0x060165E4, kSurfaceBase = 0x060165E0;
constexpr uint32_t kSurfaceEffects = 0x06016794;  // by the compared value's low two bits
constexpr uint32_t kTyreEffects = 0x06016844;     // effect base and delay by speed band
constexpr uint32_t kSurfaceEndTable = 0x06016878, kSurfaceEndBase = 0x06016872;
constexpr uint32_t kCourseEffects = 0x06016A1C;
constexpr uint32_t kScriptTable = 0x06016AE4, kScriptBase = 0x06016AE2;
constexpr uint32_t kScriptTimes = 0x06016B04;
constexpr uint32_t kScriptPosition = 0x060AFE00, kScriptTimer = 0x060AFE02;
constexpr uint32_t kScriptTimeIndex = 0x060AA880;  // u16
constexpr uint32_t kSurfaceSoundStarted = 0x060AA019, kRaceSoundStarted = 0x060AA02D;
constexpr uint32_t kPlayer1SurfaceClass = kPlayerCar1 + CarRecord::kSurfaceClass;
constexpr uint32_t kSecondSurfaceClass = kSecondCar + CarRecord::kSurfaceClass;
constexpr uint32_t kSkidEndSum = 0x66554;
constexpr uint8_t kSkidRunning = 0x01, kLandingWanted = 0x02, kStreamWanted = 0x04;

int32_t read_s32(uint32_t address) { return int32_t(orv::Machine::instance().read32(address)); }
int32_t read_s16(uint32_t address) { return int16_t(orv::Machine::instance().read16(address)); }

bool is_player1_block(uint32_t block) { return block == RaceSoundBlock::kPlayer1; }

// A skid starts when a wheel has come down this frame and ends (effect 2) once the four
// suspension values add up above 0x66554.
void skid_start_and_end(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t flags = car + CarRecord::kSoundFlags;
  if (m.read8(car + CarRecord::kContact) != 0 && m.read8(car + CarRecord::kPrevContact) == 0)
    m.write8(flags, m.read8(flags) | kSkidRunning);
  if ((m.read8(flags) & kSkidRunning) == 0) return;
  uint32_t sum = 0;
  for (uint32_t wheel = 0; wheel < 4; ++wheel) sum += m.read32(car + CarRecord::kCompression + 4 * wheel);
  if (int32_t(sum) > int32_t(kSkidEndSum)) {
    m.write8(flags, m.read8(flags) & ~kSkidRunning);
    f_06016fbc(2);
  }
}

// The surface sound off: its state back to the start of the table, templates 5 and 8 silent.
void surface_sound_reset(uint32_t block) {
  orv::Machine::instance().write16(block + RaceSoundBlock::kState, 0);
  f_06016f24(6);
  f_06016f30(5);
}

// The request word 256-287 from the car's +0xD4.
uint32_t slip_request_word(uint32_t car) {
  const int32_t step = std::clamp(read_s32(car + CarRecord::kSlipAngle) >> 12, -15, 16);
  return uint32_t(271 + step);
}

uint32_t compared_difference(uint32_t block, int32_t value) {
  const int32_t last = read_s16(block + RaceSoundBlock::kCompared);
  const uint32_t d = uint32_t(last) - uint32_t(value);
  return int32_t(d) < 0 ? 0u - d : d;
}

void keep_compared(uint32_t block, int32_t value) {
  orv::Machine::instance().write16(block + RaceSoundBlock::kCompared, uint32_t(value));
}

void surface_state(uint32_t block, uint32_t state) {
  orv::Machine::instance().write16(block + RaceSoundBlock::kState, state);
}

// Template 7 with the surface level: the compared value / 512, at most 125.
void surface_level(int32_t value) { f_06016f50(192, uint32_t(std::min(value >> 9, 125))); }

}  // namespace

void f_0601633c(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read16(car + CarRecord::kState) == 2) {
    f_06016ad4();
    return;
  }
  const uint32_t moving = m.read16(car + CarRecord::kMoving);
  if (moving == 2) {
    idle_engine_words(kEngineWords1);
    return;
  }
  if (moving != 0) {
    skid_start_and_end(car);
    f_0601646c(car);
    f_06016588(car);
    f_060165a4(car, RaceSoundBlock::kPlayer1);
    if (m.read8(car + CarRecord::kContact) != 0) {
      f_060167c0(car, RaceSoundBlock::kPlayer1);
      f_06016858(car, RaceSoundBlock::kPlayer1);
    } else {
      f_06016f60(64, 0);
    }
  }
  engine_sound_params(car);
}

void f_060163ec(uint32_t car, uint32_t block) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read16(car + CarRecord::kMoving) != 0) {
    skid_start_and_end(car);
    f_0601646c(car);
    f_060165a4(car, block);
    f_06016998(car, block);
  }
  write_engine_words(car, car == kPlayerCar1 ? kEngineWords1 : kEngineWords2);
}

// The landing and wall-scrape flags, then the speed band's effect from the game's table.
void f_0601646c(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t flags = car + CarRecord::kSoundFlags;
  if (m.read8(flags) & kStreamWanted) {
    m.write8(flags, m.read8(flags) & ~kStreamWanted);
    if (m.read8(kStreamRunning) == 0) m.write8(kStreamRequest, 25);
  }
  if (m.read8(flags) & kLandingWanted) {
    m.write8(flags, m.read8(flags) & ~kLandingWanted);
    if (effect_status_is(3, 0)) f_06016fbc(3);
  }
  uint32_t band = m.read32(car + CarRecord::kWallDepth);
  if (half_stepping()) band *= 2;
  if (int32_t(band) < 0x1800) return;
  if (int32_t(band) > 0xAFFF) m.write8(flags, m.read8(flags) | kStreamWanted);
  const uint32_t kind = m.read8(car + CarRecord::kWallWheels);
  const uint32_t target = known_jump_target(kSpeedBandTable, 2 * kind, kSpeedBandBase,
                                            {kSpeedBandBase + 34, kSpeedBandBase + 38, kSpeedBandBase + 70,
                                             kSpeedBandBase + 102, kSpeedBandBase + 108, kSpeedBandBase + 166});
  switch (target - kSpeedBandBase) {
    case 38:
    case 70:
      if (effect_status_is(4, 0)) {
        f_06016fbc(4);
        f_0601704c(target - kSpeedBandBase == 38 ? 0 : 30);
      }
      break;
    case 102: speed_band_request(car, 7, 0); break;
    case 108: speed_band_request(car, 23, 30); break;
    case 166:
      if (effect_status_is(2, 0)) f_06016fbc(2);
      break;
    default: break;
  }
}

void f_06016588(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  if (read_s32(car + CarRecord::kWallDepth) < 0x4000) return;
  const uint32_t count = kCourseCounts + m.read16(kCourseNumber);
  m.write8(count, m.read8(count) + 1);
}

// The surface sound on phase 0: the surface's table of the game's states, walked by the block's
// state offset, with the compared value +0x98 against the one last kept.
void f_060165a4(uint32_t car, uint32_t block) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read8(car + CarRecord::kContact) == 0) {
    surface_sound_reset(block);
    return;
  }
  if (race_phase() != 0) return;
  const uint32_t surface = m.read16(car + CarRecord::kSurfaceClass);
  if (surface != m.read16(block + RaceSoundBlock::kSurface)) {
    m.write16(block + RaceSoundBlock::kSurface, surface);
    surface_state(block, 0);
    f_06016f24(6);
  }
  const uint32_t table = m.read32(kSurfaceTables + 4 * uint32_t(orv::sext16(surface)));
  const uint32_t target =
      known_jump_target(table, m.read16(block + RaceSoundBlock::kState), kSurfaceBase,
                        {kSurfaceBase + 160, kSurfaceBase + 190, kSurfaceBase + 252, kSurfaceBase + 278,
                         kSurfaceBase + 338, kSurfaceBase + 440, kSurfaceBase + 452});
  const uint32_t entry = target - kSurfaceBase;
  const int32_t value = read_s32(car + CarRecord::kDriveSlip);
  const bool reset_at_zero = entry == 160 || entry == 190 || entry == 252 || entry == 338;
  if (value == 0 && reset_at_zero) {
    surface_sound_reset(block);
    return;
  }
  switch (entry) {
    case 160:
      surface_state(block, 2);
      keep_compared(block, value);
      f_06016f50(192, 64);
      f_06016fbc(25);
      break;
    case 190:
      if (compared_difference(block, value) > 0x1333) {
        surface_state(block, 4);
        keep_compared(block, value);
        f_06016fbc(26);
      } else {
        surface_level(value);
      }
      break;
    case 252: surface_level(value); break;
    case 278:
      f_0601704c(slip_request_word(car));
      surface_state(block, 2);
      keep_compared(block, value);
      f_06016fbc(7);
      break;
    case 338:
      if (effect_status_is(7, 1)) f_0601704c(slip_request_word(car));
      if (compared_difference(block, value) > 0x1333) {
        keep_compared(block, value);
        f_06016fbc(m.read8(kSurfaceEffects + (uint32_t(value) & 3)));
      }
      break;
    case 452:
      if (effect_status_is(30, 1) || read_s32(car + CarRecord::kSpeed) <= 0x5ED0) break;
      [[fallthrough]];
    default:  // 440
      surface_state(block, 2);
      f_06016fbc(30);
      break;
  }
}

// The tyre effect on phase 2 while a tyre bit of 0xCC is set: its effect and delay by the speed
// band, both varied by the speed's low two bits.
void f_060167c0(uint32_t car, uint32_t block) {
  orv::Machine& m = orv::Machine::instance();
  if (race_phase() != 2 || (m.read16(car + CarRecord::kSurfaceBits) & 0xCC) == 0) return;
  const uint32_t timer = block + RaceSoundBlock::kTyreTimer;
  if (m.read8(timer) != 0) {
    m.write8(timer, m.read8(timer) - 1);
    return;
  }
  const uint32_t speed = m.read32(car + CarRecord::kSpeed);
  if (int32_t(speed) <= 0x17B4) return;
  const uint32_t band = (speed >> 14) & 0xFF;
  const uint32_t r = speed & 3;
  m.write8(timer, m.read8(kTyreEffects + 2 * band + 1) + r);
  f_06016fbc(m.read8(kTyreEffects + 2 * band) + (r == 3 ? 0 : r));
}

// The surface end effect on phase 3, from the game's table by surface kind.
void f_06016858(uint32_t car, uint32_t block) {
  orv::Machine& m = orv::Machine::instance();
  if (race_phase() != 3) return;
  const uint32_t target = known_jump_target(
      kSurfaceEndTable, 2 * uint32_t(read_s16(car + CarRecord::kSurfaceClass)), kSurfaceEndBase,
      {kSurfaceEndBase, kSurfaceEndBase + 26, kSurfaceEndBase + 30, kSurfaceEndBase + 34, kSurfaceEndBase + 42});
  const uint32_t flag = m.read8(block + RaceSoundBlock::kLongEngine);
  switch (target - kSurfaceEndBase) {
    case 26: f_060168c4(car, flag, 72, block); break;
    case 30: f_060168c4(car, flag, 92, block); break;
    case 34: f_06016f60(64, 0); break;
    case 42:
      if (flag == 0) f_060168a4(block);
      break;
    default: break;
  }
}

void f_060168a4(uint32_t block) {
  orv::Machine::instance().write8(block + RaceSoundBlock::kLongEngine, 1);
  if (!sound_option()) f_06016fbc(24);
  f_06016f10(19);
  f_06016f10(20);
}

// The long engine effect kept alive: effect 23 when it begins and every 7200 frames after,
// template 11 with the level from the speed.
void f_060168c4(uint32_t car, uint32_t flag, uint32_t base, uint32_t block) {
  orv::Machine& m = orv::Machine::instance();
  if (flag != 0) {
    m.write16(kLongEngineTimer, kLongEngineFrames);
    m.write8(block + RaceSoundBlock::kLongEngine, 0);
    f_06016fbc(23);
    f_06016918();
  }
  const uint32_t timer = m.read16(kLongEngineTimer);
  m.write16(kLongEngineTimer, timer - 1);
  if (timer == 1) {
    m.write16(kLongEngineTimer, kLongEngineFrames);
    f_06016fbc(23);
  }
  f_06016f60(64, uint32_t(std::min(int32_t(base) + (read_s32(car + CarRecord::kSpeed) >> 12), 125)));
}

void f_06016918() {
  f_06016f10(17);
  f_06016f10(18);
}

// The race sounds again after a pause: the long engine effect on surface kinds 8 and 9, else
// the engine effect 23.
void f_06016928() {
  orv::Machine& m = orv::Machine::instance();
  const int32_t surface = read_s16(kPlayer1SurfaceClass);
  const bool long_engine = surface == 8 || surface == 9;
  if (orv::sext16(m.read16(kGameMode)) == 10) {
    if (sound_option()) return;
    const int32_t second = read_s16(kSecondSurfaceClass);
    if (long_engine || second == 9) {
      f_06016fbc(24);
      return;
    }
    if (second != 8) return;
    f_060168a4(RaceSoundBlock::kPlayer2);
  } else if (long_engine) {
    f_060168a4(RaceSoundBlock::kPlayer2);
  } else {
    m.write16(kLongEngineTimer, kLongEngineFrames);
    f_06016fbc(23);
    f_06016918();
  }
  f_060175a4();
}

// The two-player long engine effect on phase 7: on above surface kind 7, off at 7 or below.
void f_06016998(uint32_t car, uint32_t block) {
  orv::Machine& m = orv::Machine::instance();
  if (sound_option() || race_phase(7) != 7) return;
  const uint32_t flag = block + RaceSoundBlock::kLongEngine;
  const bool above = read_s16(car + CarRecord::kSurfaceClass) > 7;
  if (above && m.read8(flag) == 0) {
    m.write8(flag, 1);
    f_06016fbc(is_player1_block(block) ? 24 : 32);
  } else if (!above && m.read8(flag) != 0) {
    m.write8(flag, 0);
    f_06016f24(is_player1_block(block) ? 2 : 1);
  }
}

void f_06016a10() {
  orv::Machine& m = orv::Machine::instance();
  f_06016fbc(m.read8(kCourseEffects + m.read16(kCourseNumber)));
}

void f_06016a20() {
  orv::Machine& m = orv::Machine::instance();
  f_06016f3c(0, 127, 0);
  if (m.read8(kRaceKind) != 2) {
    m.write16(kLongEngineTimer, kLongEngineFrames);
    f_06016fbc(23);
    idle_engine_words(kEngineWords1);
    if (orv::sext16(m.read16(kGameMode)) == 10) idle_engine_words(kEngineWords2);
  }
  f_060175a4();
  m.write8(kSurfaceSoundStarted, 1);
  m.write8(kRaceSoundStarted, 1);
  f_06016f60(64, 0);
  f_060175a4();
}

// The music script of a replay of recorded pads: the game's table of steps by position, two
// bytes each.
void f_06016ad4() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t position = m.read8(kScriptPosition);
  const uint32_t target = known_jump_target(kScriptTable, position, kScriptBase,
                                            {kScriptBase + 14, kScriptBase + 18, kScriptBase + 42,
                                             kScriptBase + 78, kScriptBase + 86});
  switch (target - kScriptBase) {
    case 18:
      m.write8(kScriptPosition, position + 2);
      m.write16(kScriptTimer, m.read16(kScriptTimes + m.read16(kScriptTimeIndex)));
      break;
    case 42: {
      const uint32_t timer = m.read16(kScriptTimer);
      m.write16(kScriptTimer, timer - 1);
      if (timer == 1) {
        m.write8(kScriptPosition, position + 2);
        m.write8(kStreamRequest, m.read16(kCourseNumber) + 38);
        f_06016fa4(192);
      }
      break;
    }
    case 78: m.write8(kScriptPosition, position + 2); break;
    case 86:
      if (m.read8(kStreamRunning) == 0) {
        m.write8(kScriptPosition, 0);
        f_06016f24(0);
        f_06016fa4(224);
      }
      break;
    default: break;
  }
}

namespace {

// Patches bytes of template n and queues it.
uint32_t queue_patched_template(uint32_t n, std::initializer_list<std::pair<uint32_t, uint32_t>> bytes) {
  orv::Machine& m = orv::Machine::instance();
  for (const auto& [offset, value] : bytes) m.write8(kCommandTemplates + kTemplateSize * n + offset, value);
  return f_06016f10(n);
}

// Appends a byte to a queue of at most 15; returns the new count (15 when it was full).
uint32_t queue_byte(uint32_t count_address, uint32_t value) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = m.read8(count_address);
  if (count >= SoundQueues::kMaxEntries) return SoundQueues::kMaxEntries;
  m.write8(count_address + 1 + count, value);
  m.write8(count_address, count + 1);
  return count + 1;
}

}  // namespace

// ----- sound start, sound data sets and song starts -----

namespace {

constexpr uint32_t kSoundCommonRegister = 0x25B00400;
constexpr uint32_t kSoundRamCleared = 0xB000;  // the driver and its data; the rest is the game's
constexpr uint32_t kSetArchives = 0x06016CCC;  // names of sets 0, 1 and 2, 12 bytes apart
constexpr uint32_t kSetNameBytes = 12;
constexpr uint32_t kLoadArchiveOnce = 0x060AA82C;
constexpr uint32_t kCar1Choice = 0x060AA80A, kCar2Choice = 0x060AA813;
constexpr uint32_t kSavedSetup = 0x060AA811, kSetupChoice = 0x060AA81B;
constexpr uint32_t kEngineSampleTables = 0x00299200;  // per car: one archive name per set-up
constexpr uint32_t kTwoPlayerSamples = 0x002992D0, kTwoPlayerOptionSamples = 0x00299360;

// The sound chip reset and the driver's part of sound RAM cleared with 32-bit zeros, from the top.
void clear_driver_sound_ram() {
  orv::Machine& m = orv::Machine::instance();
  m.write16(kSoundCommonRegister, 2);
  for (uint32_t at = kSoundRam + kSoundRamCleared; at != kSoundRam;) {
    at -= 4;
    m.write32(at, 0);
  }
}

void set_handshake_mode() {
  orv::Machine& m = orv::Machine::instance();
  m.write8(kHandshakeMode, m.read8(kHandshakeMode) | 0x80);
}

// Bit 7 of the driver option byte follows the sound option.
void refresh_driver_option() {
  orv::Machine& m = orv::Machine::instance();
  m.write8(kDriverOption, (m.read8(kDriverOption) & 0x7F) | (sound_option() ? 0x80 : 0));
}

void set_scene_pads(bool on) {
  orv::Machine& m = orv::Machine::instance();
  m.write8(kSceneFlags, on ? m.read8(kSceneFlags) | kScenePads : m.read8(kSceneFlags) & ~kScenePads);
}

// Template 4 with the song's bank byte, sent at once.
void send_bank(uint32_t bank, uint32_t table) {
  orv::Machine::instance().write8(table + kTemplateSize * 4 + 2, bank);
  f_06016d70(4, table);
}

// The song's levels and template 24 after its data, then the template and effect queues emptied.
void send_song_tail(uint32_t t1, uint32_t t2, uint32_t table) {
  orv::Machine& m = orv::Machine::instance();
  f_06016d70(t1, table);
  f_06016d70(t2, table);
  f_06016d70(24, table);
  m.write8(SoundQueues::kTemplateCount, 0);
  m.write8(SoundQueues::kEffectCount, 0);
}

// The archive name that holds the race's engine samples.
uint32_t engine_sample_entry() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t car1 = m.read8(kCar1Choice);
  if (orv::sext16(m.read16(kGameMode)) == 10) {
    const uint32_t car2 = m.read8(kCar2Choice);
    if (sound_option() && car1 + 4 * car2 == 10) return kTwoPlayerOptionSamples;
    return kTwoPlayerSamples + 12 * car1 + 4 * car2;
  }
  const uint32_t setup = m.read8(kSavedSetup) != 0 ? m.read8(kSetupChoice) : 2;
  return m.read32(kEngineSampleTables + 4 * car1) + 4 * setup;
}

}  // namespace

void load_archive_list(uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t entry = list; m.read32(entry) != 0; entry += 4) f_0600f354(m.read32(entry));
}

// The sound start at the game's entry: the driver stopped, sound RAM cleared, sound data set 0
// loaded and the driver started again in handshake mode.
void f_06016b74() {
  orv::Machine& m = orv::Machine::instance();
  f_060051fc();
  f_06017a82();
  f_060051fc();
  clear_driver_sound_ram();
  f_0600f354(kSetArchives);
  m.write8(kLoadArchiveOnce, 1);
  f_060051fc();
  f_06017a5c();
  f_060051fc();
  set_handshake_mode();
  refresh_driver_option();
  m.write8(kSoundDataSet, 0);
  m.write8(kMusicFlags, 1);
  m.write8(kVolumeFadeOn, 0);
}

// A different sound data set restarts the driver over its archive; the pads are not read meanwhile.
uint8_t f_06016c3c(uint8_t set) {
  orv::Machine& m = orv::Machine::instance();
  if (set != m.read8(kSoundDataSet)) {
    // deviation: the game has archives for sets 0-2 only; another set stops instead of loading
    // whatever name lies beyond them.
    if (set > 2) raise_port_fatal(0x06016c3c, "sound data set outside 0-2");
    m.write8(kSoundDataSet, set);
    set_scene_pads(false);
    f_060051fc();
    f_06017a82();
    clear_driver_sound_ram();
    f_0600f354(kSetArchives + kSetNameBytes * set);
    f_060051fc();
    f_06017a5c();
    set_scene_pads(true);
    set_handshake_mode();
  }
  refresh_driver_option();
  return uint8_t(m.read8(kDriverOption));
}

void f_06016cf4(uint32_t bank, uint32_t t1, uint32_t t2, uint32_t table, uint32_t list) {
  f_06016c3c(0);
  f_06016d70(23, table);
  f_06016d70(1, table);
  send_bank(bank, table);
  load_archive_list(list);
  f_06016d90();
  send_song_tail(t1, t2, table);
  f_06016fa4(192);
  f_060175a4();
}

void f_06016da4(uint32_t bank, uint32_t t1, uint32_t t2, uint32_t table, uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t mode = orv::sext16(m.read16(kGameMode));
  f_06016c3c(mode == 10 ? 2 : 1);
  if (mode != 0 || m.read16(kCourseNumber) == 0) f_06016d70(23, table);
  f_06016d70(1, table);
  send_bank(bank, table);
  load_archive_list(list);
  f_0600f354(m.read32(engine_sample_entry()));
  f_06016d70(4, table);
  send_song_tail(t1, t2, table);
  f_060175a4();
}

void f_06016d70(uint32_t n, uint32_t table) {
  if (n == 0) return;
  write_template_slot(kCommandSlots, table + kTemplateSize * n);
  raise_sound_busy();
  sound_driver_wait(0);
}

// Marks every area of the map loaded. A failed map change leaves the map without its 0xFF end, so
// the walk also stops at the map's 32nd entry.
void f_06016d90() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t entry = kAreaMap; entry < kAreaMapEnd && m.read8(entry) != 0xFF; entry += 8) m.write8(entry + 4, 0x80);
}

uint32_t f_06016f04(uint32_t table, uint32_t n) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t player = m.read8(table + 4 * n);
  return uint32_t(int32_t(int8_t(m.read8(kPlayerStates + 2 * player))));
}

uint32_t f_06016f10(uint32_t n) { return queue_byte(SoundQueues::kTemplateCount, n); }

uint32_t f_06016f24(uint32_t p) { return queue_patched_template(5, {{2, p}}); }

uint32_t f_06016f30(uint32_t p) { return queue_patched_template(8, {{2, p}}); }

uint32_t f_06016f3c(uint32_t a, uint32_t b, uint32_t c) { return queue_patched_template(6, {{2, a}, {3, b}, {4, c}}); }

uint32_t f_06016f50(uint32_t a, uint32_t b) { return queue_patched_template(7, {{3, a}, {5, b}}); }

uint32_t f_06016f60(uint32_t a, uint32_t b) { return queue_patched_template(11, {{3, a}, {5, b}}); }

void f_06016f70() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = m.read8(SoundQueues::kTemplateCount);
  for (uint32_t i = 0; i < count && i < kSoundSlots; ++i) {
    const uint32_t n = m.read8(SoundQueues::kTemplateCount + 1 + i);
    write_template_slot(kCommandSlots + kSlotSize * i, kCommandTemplates + kTemplateSize * n);
  }
}

uint32_t f_06016fa4(uint32_t p) {
  queue_patched_template(12, {{2, p}, {3, p}});
  return f_06016f10(15);
}

uint32_t f_06016fbc(uint32_t n) { return queue_byte(SoundQueues::kEffectCount, n); }

// Effects after the templates, then the requests when every effect found a slot; effects that
// did not fit are dropped, requests that did not all fit stay queued whole.
void f_06016fd0() {
  orv::Machine& m = orv::Machine::instance();
  uint32_t slot = kCommandSlots + kSlotSize * m.read8(SoundQueues::kTemplateCount);
  const uint32_t effects = m.read8(SoundQueues::kEffectCount);
  uint32_t placed = 0;
  for (; placed < effects && slot < kCommandSlotsEnd; ++placed, slot += kSlotSize)
    write_effect_slot(slot, m.read8(SoundQueues::kEffectCount + 1 + placed));
  if (placed == effects) {
    const uint32_t requests = m.read16(SoundQueues::kRequestCount);
    uint32_t sent = 0;
    for (; sent < requests && slot < kCommandSlotsEnd; ++sent, slot += kSlotSize) {
      m.write8(slot, 18);
      m.write16(slot + 2, m.read16(SoundQueues::kRequestCount + 2 + 2 * sent));
    }
    if (sent == requests) m.write16(SoundQueues::kRequestCount, 0);
  }
  m.write8(SoundQueues::kTemplateCount, 0);
  m.write8(SoundQueues::kEffectCount, 0);
}

}  // namespace kelvarn::game
