// The race drivers' engine sound: 16 layers of tone bank 0's program 0, each described by a
// 128-byte descriptor in sound RAM with a level and a pitch for every rpm index 0 to 34 and a
// level adjust for each of 16 selectors. Voices 24 to 31 are kept for it; a layer takes one of
// their slots while its pitch at the current rpm index is not 0.
#include <algorithm>

#include "sound/sound_system.h"

namespace kelvarn::sound {

namespace {

constexpr uint32_t kEngineWord = 0x7C2, kEngineSelector = 0x7C7, kDescriptorTable = 0x7D8;
constexpr uint32_t kDescriptors = 16, kDescriptorBytes = 128;
constexpr uint8_t kTopRpm = 34;
constexpr uint32_t kFirstEngineVoice = 24;
constexpr uint16_t kSlotInUse = 0x8000;
constexpr uint8_t kAllocated = 0x80;
// Descriptor bytes.
constexpr uint32_t kSlotRegister = 4, kSlotFlags = 6, kLevels = 7, kAdjusts = 0x2A, kPitches = 0x3A;

// The game may overwrite the descriptors: the slot register offset stays on slots 0-31.
uint32_t slot_register(uint16_t word) { return word & 0x3E0; }

}  // namespace

uint32_t SoundSystem::engine_descriptor(uint32_t j) const { return (rd32(kDescriptorTable) & 0xFFFFFF) + kDescriptorBytes * j; }

void SoundSystem::engine_setup() {
  const std::optional<uint32_t> bank = find_area(kToneBank << 4);
  if (!bank || !area_loaded(*bank)) return;
  engine_base = area_address(*bank);
  rpm_index = 0xFF;
  const uint32_t layers = engine_base + 4 + uint32_t(int32_t(int16_t(rd16(engine_base + 8))));
  for (uint32_t j = 0; j < kDescriptors; ++j) {
    const uint32_t d = engine_descriptor(j);
    wr32(d, layers + 32 * j);
    for (uint32_t i = kSlotRegister; i <= kSlotFlags; ++i) wr8(d + i, 0);
  }
  for (uint32_t i = 0; i < engine_slots.size(); ++i) {
    voices[kFirstEngineVoice + i].flags |= kVoiceReserved;
    engine_slots[i] = uint16_t(32 * (kFirstEngineVoice + i));
  }
}

// Controllers 18 (rpm) and 19 (selector), once the engine sound is set up.
void SoundSystem::engine_control(uint8_t controller, uint8_t value) {
  if (engine_base == 0) return;
  if (controller == 18) return wr16(kEngineWord, uint16_t((value == 68 ? 69 : value) * 69));
  for (uint32_t a = kEngineSelector - 3; a < kEngineSelector; ++a) wr8(a, 0);
  wr8(kEngineSelector, (value >> 3) & 15);
}

void SoundSystem::engine_update() {
  if (engine_base == 0) return;
  if (rd16(kEngineWord) == 0) {
    rpm_index = 0xFF;
    for (uint32_t j = 0; j < kDescriptors; ++j)
      for (uint32_t i = kSlotRegister; i <= kSlotFlags; ++i) wr8(engine_descriptor(j) + i, 0);
    for (uint16_t& slot : engine_slots) {
      if (!(slot & kSlotInUse)) continue;
      slot &= uint16_t(~kSlotInUse);
      key_off_slot(slot_register(slot));
    }
    return;
  }
  const uint8_t r = rd8(kEngineWord);
  if (r == rpm_index && rd8(kEngineSelector) == engine_selector) return;
  engine_selector = rd8(kEngineSelector) & 15;
  rpm_index = std::min(r, kTopRpm);
  for (uint32_t j = 0; j < kDescriptors; ++j) update_engine_layer(engine_descriptor(j));
}

void SoundSystem::update_engine_layer(uint32_t d) {
  const int32_t adjust = int8_t(rd8(d + kAdjusts + engine_selector));
  const int32_t level = rd8(d + kLevels + rpm_index);
  const uint16_t pitch = rd16(d + kPitches + 2 * rpm_index);
  const bool allocated = (rd8(d + kSlotFlags) & kAllocated) != 0;
  if (pitch == 0) {
    if (!allocated) return;
    const uint32_t reg = slot_register(rd16(d + kSlotRegister));
    key_off_slot(reg);
    clear_bits(d + kSlotFlags, kAllocated);
    for (uint16_t& slot : engine_slots)
      if ((slot & kSlotInUse) && slot_register(slot) == reg) slot &= uint16_t(~kSlotInUse);
    return;
  }
  const uint8_t total_level = uint8_t(std::clamp(level - adjust - 1, 0, 255));
  const uint16_t pitch_register = uint16_t(((pitch - 0x2000) & 0x3C00) * 2 | (pitch & 0x3FF));
  if (allocated) {
    const uint32_t reg = slot_register(rd16(d + kSlotRegister));
    chip.write_reg16(reg + 0x10, pitch_register);
    return chip.write_reg8(reg + 13, total_level);
  }
  uint16_t* free_slot = nullptr;
  for (uint16_t& slot : engine_slots)
    if (!(slot & kSlotInUse)) {
      free_slot = &slot;
      break;
    }
  if (!free_slot) return;
  *free_slot |= kSlotInUse;
  const uint32_t reg = slot_register(*free_slot);
  wr16(d + kSlotRegister, uint16_t(reg));
  const uint32_t layer = rd32(d);
  chip.write_reg32(reg, ((uint32_t(rd8(layer + 2) & 7) << 24 | (rd32(layer + 2) & 0xFFFFFF)) + engine_base));
  chip.write_reg32(reg + 4, rd32(layer + 6));
  chip.write_reg32(reg + 8, rd32(layer + 10));
  chip.write_reg8(reg + 13, 255);
  chip.write_reg32(reg + 0x12, rd32(layer + 20));
  chip.write_reg16(reg + 0x16, rd16(layer + 24));
  chip.write_reg16(reg + 0x10, pitch_register);
  chip.write_reg8(reg + 13, total_level);
  set_bits(d + kSlotFlags, kAllocated);
  chip.write_reg8(reg, chip.regs[reg] | 0x18);
}

}  // namespace kelvarn::sound
