/*
 * Arms a colour-offset fade in one call. The start colour goes to the current-offset words and to
 * the registers alike, so both agree before the first step. The fade bit set here is also what
 * keeps run_select_loop going.
 */
#include "game/start_fade.h"

#include "game/frame_words.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

void write_colour(orv::Machine& m, uint32_t at, FadeColour c) {
  m.write16(at, c.r);
  m.write16(at + 2, c.g);
  m.write16(at + 4, c.b);
}

}  // namespace

void start_fade(uint16_t period, FadeColour start, FadeColour target, FadeColour step) {
  orv::Machine& m = orv::Machine::instance();
  m.write16(kOffsetEnable, 127);
  m.write16(kOffsetSelect, 0);
  m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneFade);
  m.write16(FadeState::kTimer, period);
  m.write16(FadeState::kPeriod, period);
  write_colour(m, FadeState::kCurrent, start);
  write_colour(m, kOffsetRgb, start);
  write_colour(m, FadeState::kTarget, target);
  write_colour(m, FadeState::kStep, step);
}

}  // namespace kelvarn::game
