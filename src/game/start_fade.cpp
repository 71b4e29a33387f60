#include "game/start_fade.h"

#include "game/frame_words.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// FadeState in work RAM (u16 words).
constexpr uint32_t kFadeTimer = 0x060AA88A;
constexpr uint32_t kFadePeriod = 0x060AA88C;
constexpr uint32_t kFadeCurrent = 0x060AA88E;  // R, G, B
constexpr uint32_t kFadeTarget = 0x060AA894;
constexpr uint32_t kFadeStep = 0x060AA89A;

// KEX2 colour offset registers.
constexpr uint32_t kOffsetEnable = 0x25F80110;
constexpr uint32_t kOffsetSelect = 0x25F80112;
constexpr uint32_t kOffsetRgb = 0x25F80114;  // R, G, B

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
  m.write16(kFadeTimer, period);
  m.write16(kFadePeriod, period);
  write_colour(m, kFadeCurrent, start);
  write_colour(m, kOffsetRgb, start);
  write_colour(m, kFadeTarget, target);
  write_colour(m, kFadeStep, step);
}

}  // namespace kelvarn::game
