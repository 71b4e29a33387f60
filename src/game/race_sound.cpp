/*
 * Turns the race's guest words into what the sound driver reads: a pitch word with a level word
 * after it, and the requests around effect 4. Nothing is kept on the host between calls, so a
 * result follows guest memory as it stands.
 */
#include "game/race_sound.h"

#include "game/car_record.h"
#include "game/menu_work.h"
#include "game/port/page_06016000.h"
#include "game/port/page_06017000.h"
#include "game/sound_requests.h"
#include "machine/machine.h"

namespace kelvarn::game {

uint32_t race_phase(uint32_t mask) { return orv::Machine::instance().read32(kRaceFrame) & mask; }

bool sound_option() { return (orv::Machine::instance().read8(kProgressFlags) & 0x20) != 0; }

// The load's bits 12-27 doubled, with its bits 0-10 above them: any of bits 0-9 makes 15, bit 10
// alone makes the value negative and leaves twice bits 12-14.
uint32_t engine_level(uint32_t car) {
  const uint32_t load = orv::Machine::instance().read32(car + CarRecord::kThrottle);
  // A load of 0x3000 folds to 6 and stays 6; 0x8000 folds to 16 and gives 15.
  const auto folded = int32_t(((load >> 11) & 0x1FFFE) | (load << 21));
  return folded >= 16 ? 15 : uint32_t(folded) & 15;
}

uint32_t engine_pitch(uint32_t car) { return (orv::Machine::instance().read32(car + CarRecord::kRpm) >> 16) + 69; }

void write_engine_words(uint32_t car, uint32_t words) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(words, engine_pitch(car));
  m.write32(words + 4, engine_level(car));
}

void engine_sound_params(uint32_t car) { write_engine_words(car, kEngineWords1); }

// The same words write_engine_words gives for a car whose speed and load are zero.
void idle_engine_words(uint32_t words) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(words, 69);
  m.write32(words + 4, 0);
}

bool effect_status_is(uint32_t n, uint32_t status) { return f_06016f04(kEffectCodes, n) == status; }

void speed_band_request(uint32_t car, uint32_t near, uint32_t far) {
  if (!effect_status_is(4, 0)) return;
  const uint32_t value = orv::Machine::instance().read32(car + CarRecord::kCourseAngle);
  // Negated as unsigned, 0xFFFFE9A8 becomes 0x1658, the lowest near value, and 0x80000000 stays
  // itself and takes far.
  const uint32_t magnitude = int32_t(value) < 0 ? 0u - value : value;
  f_06016fbc(4);
  f_0601704c(magnitude >= 0x1658 && magnitude <= 0x30DE8 ? near : far);
}

}  // namespace kelvarn::game
