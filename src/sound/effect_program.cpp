// Loading an effect program into the DSP registers: the request checks the program and its work
// area, then the effect returns fade out in eight steps before the program, its work area and its
// parameter area are written and the sends come back at full level.
#include <algorithm>

#include "sound/sound_system.h"

namespace kelvarn::sound {

namespace {

// These bytes fill registers 0x700-0xBFF (coefficients, addresses, program); the parameter table
// follows directly, at 64 + 1,280 = 1,344.
constexpr uint32_t kProgramRegisters = 64;  // offset of the 1,280 register bytes in a program
constexpr uint32_t kParameterTable = 1344;
// First size refused: the longest delay memory, 0x20000 bytes, plus the 64-byte header still
// passes.
constexpr uint32_t kMaxWorkSize = 0x20041;
constexpr uint32_t kParameterHeader = 64;

}  // namespace

void SoundSystem::request_effect_program(uint8_t number) {
  if (number >= 16) return set_bits(kError1, 0x40);
  const std::optional<uint32_t> program = find_area(uint8_t(kEffectProgram << 4 | number));
  if (!program) return set_bits(kError2, 0x02);
  if (!area_loaded(*program)) return set_bits(kError2, 0x04);
  const std::optional<uint32_t> work = find_area_class(kEffectWork);
  if (!work) return set_bits(kError2, 0x08);
  // The work area must start on a 0x2000 boundary, because register 0x402 takes its address in
  // those units.
  if ((rd8(*work + 2) & 0x1F) != 0 || rd8(*work + 3) != 0) return set_bits(kError2, 0x10);
  const uint32_t size = rd32(*work + 4) & 0xFFFFFF;
  if (size >= kMaxWorkSize) return set_bits(kError1, 0x08);
  EffectLoader& e = effect_loader;
  e.program = area_address(*program);
  // Bytes 0x03 and 0x40 give 0x30000 + 2 * 0x2000 = 0x34000.
  e.work_area = uint32_t(rd8(*work + 1) & 15) * 0x10000 + uint32_t(rd8(*work + 2) >> 5) * 0x2000;
  e.work_size = size;
  // The limit keeps the loops over animator_count inside the animators array.
  e.animator_count = std::min<uint8_t>(rd8(e.program + 34), uint8_t(animators.size()));
  const uint32_t delay_bytes = 0x4000u << (rd8(e.program + 32) & 3);
  if (size < uint32_t(rd8(e.program + 33)) * 2560 + delay_bytes + kParameterHeader) return set_bits(kError2, 0x20);
  // While this is not zero, write_effect_sends does nothing, so it cannot undo the fade.
  e.load_countdown = 8;
}

void SoundSystem::effect_program_step() {
  if (seq_parity % 4 != 0) return;
  if (effect_loader.animator_count != 0) step_animators();
  if (effect_loader.load_countdown == 0) return;
  for (uint32_t k = 0; k < 16; ++k) {
    const uint32_t reg = 32 * k + 0x17;
    // Lowers the level in bits 5-7 by one and leaves the pan; the test stops a zero level from
    // wrapping to full. Seven steps silence the loudest return. Only the chip's register changes,
    // so effect_sends still holds the levels to restore.
    if (chip.regs[reg] & 0xE0) chip.write_reg8(reg, uint8_t(chip.regs[reg] - 0x20));
  }
  if (--effect_loader.load_countdown == 0) load_effect_program();
}

void SoundSystem::load_effect_program() {
  EffectLoader& e = effect_loader;
  const uint32_t d = e.program;
  const uint32_t r = rd8(d + 32) & 3;
  clear_regs(0x800, 0xE00);
  if (e.work_size > 31) {
    // Fills whole 16-byte blocks only. The range also covers the parameter area, so that has to be
    // written afterwards.
    for (uint32_t i = 0; i < e.work_size / 16 * 16; i += 2) wr16(e.work_area + i, 0x6000);
  }
  const uint8_t kind = rd8(d + 35);
  wr8(kEffectKind, kind);
  if (kind < 64) {
    wr8(0x485, rd8(d + 36));
  } else {
    wr8(0x486, rd8(d + 36));
    wr8(0x487, rd8(d + 37));
  }
  clear_regs(YoltChip::kEffectOutputs, YoltChip::kEffectOutputs + 0x20);
  // Area 0x34000 with r = 2 gives 0x1A | 0x100 = 0x11A; yolt_dsp_lanes reads r back from bits 7-8.
  chip.write_reg16(0x402, uint16_t(((e.work_area >> 13) & 127) | r << 7));
  for (uint32_t i = 0; i < 1280; ++i) chip.write_reg8(0x700 + i, rd8(d + kProgramRegisters + i));
  const uint32_t table_size = rd8(d + 33) & 0xFC;
  // The parameter area begins where the delay memory of 0x2000 << r two-byte entries ends.
  e.parameter_area = e.work_area + (0x4000u << r);
  for (uint32_t i = 0; i < kParameterHeader; ++i) wr8(e.parameter_area + i, 0);
  for (uint32_t i = 0; i < table_size; ++i) wr8(e.parameter_area + kParameterHeader + i, rd8(d + kParameterTable + i));
  e.animator_table = d + kParameterTable + table_size;
  for (uint32_t i = 0; i < animators.size(); ++i) animators[i] = AnimatorState{.entry = e.animator_table + 24 * i};
  // Takes effect because effect_program_step has already brought the countdown to zero.
  write_effect_sends();
}

}  // namespace kelvarn::sound
