// The effect parameter animators (an LFO or an envelope per entry, each writing one 16-bit word of
// the parameter area), the parameter block and the coefficient presets.
#include "sound/animator_cosine.h"
#include "sound/sound_system.h"

namespace kelvarn::sound {

namespace {

// Values of bits 2-3 of an entry's byte 1; with the other two values, 0 and 4, step_animators
// leaves the animator idle.
constexpr uint8_t kLfo = 8, kEnvelope = 12;

}  // namespace

void SoundSystem::animators_note_on(uint8_t channel) {
  for (uint32_t i = 0; i < effect_loader.animator_count; ++i) {
    AnimatorState& a = animators[i];
    if (rd8(a.entry) != channel) continue;
    a.mode = rd8(a.entry + 1) & 12;
    a.shift = rd8(a.entry + 17);
    a.value = 0;
    // The LFO's phase step: rate 1 adds 48 a step, about 1,365 steps a cycle. The largest, 255 *
    // 48 = 12,240, still fits 16 bits.
    a.step = int16_t(uint16_t(rd8(a.entry + 16) * 48));
    a.segment = 0;
  }
}

void SoundSystem::animators_note_off(uint8_t channel) {
  for (uint32_t i = 0; i < effect_loader.animator_count; ++i) {
    AnimatorState& a = animators[i];
    if (rd8(a.entry) != channel) continue;
    if (a.mode == kLfo) {
      // Freezes the phase, so the LFO's word holds its present level.
      a.step = 0;
    } else if (a.mode == kEnvelope) {
      // Segment 6 runs the release towards the level in byte 15. The sign of the step comes from
      // where the value stands now, so bit 7 of the rate is ignored here.
      a.segment = 6;
      a.target = uint16_t((rd8(a.entry + 15) + 128) * 256);
      const int32_t rate = rd8(a.entry + 14) & 127;
      a.step = int16_t(a.target < a.value ? -rate * rate : rate * rate);
    }
  }
}

// Ends a segment at the value reached and loads the next rate and level pair: segment 1 takes
// bytes 8 and 9, segment 2 bytes 10 and 11. The rate's low seven bits are squared and bit 7 makes
// the step negative.
void SoundSystem::animator_next_segment(AnimatorState& a, uint32_t word_at) {
  wr16(word_at, uint16_t(a.value - 0x8000));
  const uint8_t rate = rd8(a.entry + 2 * a.segment + 6);
  const int32_t size = (rate & 127) * (rate & 127);
  a.step = int16_t(rate & 0x80 ? -size : size);
  a.target = uint16_t(rd8(a.entry + 2 * a.segment + 7) * 256 + 0x8000);
  ++a.segment;
}

void SoundSystem::step_animators() {
  for (uint32_t c = 0; c < effect_loader.animator_count; ++c) {
    AnimatorState& a = animators[c];
    const uint32_t word_at = effect_loader.parameter_area + 2 * c;
    if (a.mode == kLfo) {
      // The value is a 16-bit phase that wraps; its top byte picks the cosine entry.
      a.value = uint16_t(a.value + uint16_t(a.step));
      const uint16_t s = uint16_t(kAnimatorCosine[a.value >> 8]);
      // The shift is a whole byte from the entry, so large counts must be caught before the shift.
      wr16(word_at, a.shift >= 15 ? 0 : uint16_t(s >> a.shift));
    } else if (a.mode == kEnvelope) {
      switch (a.segment) {
        case 0:
          wr16(word_at, uint16_t(rd8(a.entry + 7) * 256));
          // Envelope values are kept offset by 0x8000 so that signed levels compare as unsigned:
          // level byte 0x40 writes 0x4000 and keeps 0xC000.
          a.value = uint16_t(rd8(a.entry + 7) * 256 - 0x8000);
          a.segment = 1;
          // The hold time grows with the square of byte 6: 16 gives 64, which is eight steps of 8
          // before the next segment starts.
          a.counter = uint16_t(rd8(a.entry + 6) * rd8(a.entry + 6) / 4);
          break;
        case 1:
          if (a.counter < 8) animator_next_segment(a, word_at);
          else a.counter = uint16_t(a.counter - 8);
          break;
        case 2: case 3: case 4: case 6: {
          // Summed in 32 bits so that leaving the 16-bit range shows instead of wrapping. A step
          // that would reach or pass the target is not taken. A zero step moves on at once if the
          // value is at or above the target, and otherwise holds.
          const int32_t next = int32_t(a.value) + a.step;
          const bool blocked = a.step >= 0 ? next >= a.target : next <= a.target;
          if (blocked || next < 0 || next > 0xFFFF) {
            animator_next_segment(a, word_at);
          } else {
            a.value = uint16_t(next);
            wr16(word_at, uint16_t(a.value - 0x8000));
          }
          break;
        }
        default: break;  // 5 and 7 hold
      }
    }
  }
}

void SoundSystem::reset_parameter_block() {
  for (uint32_t a : {0x488u, 0x489u, 0x48Bu, 0x48Cu, 0x48Du, 0x48Eu, 0x490u, 0x491u}) wr8(a, 0);
  for (uint32_t a = 0x4A8; a <= 0x4D5; ++a) wr8(a, 0);
  // Must come last: 0x4AC and 0x4B8 lie in the range cleared above.
  for (uint32_t a : {0x48Au, 0x492u, 0x4ACu, 0x4B8u}) wr8(a, 32);
}

void SoundSystem::set_effect_parameter(uint8_t controller, uint8_t value) {
  (controller == 81 ? effect_a : controller == 82 ? effect_b : effect_c) = value;
  // The value is kept even when the loaded kind does not take it; a later call under a kind of 64
  // or more writes all three.
  if (rd8(kEffectKind) < 64) return;
  wr8(0x488, effect_a);
  wr8(0x489, effect_b);
  wr8(0x48A, effect_c);
  wr8(0x48B, 128);
  for (uint32_t a = 0x48C; a <= 0x48E; ++a) wr8(a, 127);
}

void SoundSystem::coefficient_preset(uint8_t target, uint8_t preset) {
  const uint8_t kind = rd8(kEffectKind);
  if ((kind & 0x30) == 0) return;
  static constexpr uint32_t kPresetBase[3] = {0x4210, 0x4B9A, 0x4D32};
  const uint32_t from = kPresetBase[variant > 2 ? 0 : variant] + 8 * (preset & 31u);
  // Bit 4 of the kind allows four targets, otherwise eight, each a group of four coefficients.
  // With 0x20 in 0x485 and four targets, target 5 becomes 1 and the group starts at register
  // 0x728.
  const uint32_t m = kind & 0x10 ? 3 : 7;
  const uint32_t to = 0x700 + rd8(0x485) + 8 * (target & m);
  for (uint32_t i = 0; i < 4; ++i) chip.write_reg16(to + 2 * i, rd16(from + 2 * i));
}

}  // namespace kelvarn::sound
