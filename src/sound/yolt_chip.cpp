/*
 * Keeps the register image and the slot fields decoded from it in step. A slot write stores the
 * byte, decodes that slot again and, if it carries the execute bit, starts or releases slots by
 * their decoded fields. Wider writes split into bytes, so they get the same handling.
 */
#include "sound/yolt_chip.h"

#include <algorithm>

namespace kelvarn::sound {

YoltChip::YoltChip(const uint8_t* ram) : ram(ram) { yolt_reset(); }

void YoltChip::yolt_reset() {
  regs.fill(0);
  slots.fill(SlotState{});
  std::fill(&stack[0][0], &stack[0][0] + 2 * kSlots, int16_t(0));
  noise = 1;
  sample_count = 0;
  dsp.reset_dsp();
  program_changed = false;
  // The registers were cleared without write_reg8, so the decoded fields must be rebuilt here.
  decode_all();
}

void YoltChip::decode_all() {
  for (uint32_t s = 0; s < kSlots; ++s) params[s] = decode_slot(&regs[32 * s]);
}

void YoltChip::write_reg8(uint32_t offset, uint8_t value) {
  if (offset >= kRegSize) return;
  if (offset < kSlotRegs) {
    const bool execute = offset % 32 == 0 && (value & 0x10) != 0;
    // The execute bit is a trigger and is not kept: 0x18 is stored as 0x08.
    regs[offset] = offset % 32 == 0 ? uint8_t(value & ~0x10) : value;
    // Must come before the execute, which reads the decoded fields of all slots, this one
    // included.
    params[offset / 32] = decode_slot(&regs[offset & ~31u]);
    if (execute) key_on_execute();
    return;
  }
  if (offset >= DspState::kProgram && offset < DspState::kProgram + DspState::kProgramSize &&
      regs[offset] != value)
    program_changed = true;
  regs[offset] = value;
}

// An offset past the image is ignored whole, so offset + 1 or + 2 cannot wrap around to 0.
void YoltChip::write_reg16(uint32_t offset, uint16_t value) {
  if (offset >= kRegSize) return;
  // The high byte goes first, so an execute bit in it acts before the low byte is stored.
  write_reg8(offset, uint8_t(value >> 8));
  write_reg8(offset + 1, uint8_t(value));
}

void YoltChip::write_reg32(uint32_t offset, uint32_t value) {
  if (offset >= kRegSize) return;
  write_reg16(offset, uint16_t(value >> 16));
  write_reg16(offset + 2, uint16_t(value));
}

void YoltChip::key_on_execute() {
  for (uint32_t s = 0; s < kSlots; ++s) {
    SlotState& slot = slots[s];
    const SlotParams& p = params[s];
    if (!p.key_on) {
      slot.state = kRelease;
      continue;
    }
    if (slot.state != kRelease) continue;  // a sounding slot is not restarted
    slot.pos = slot.frac = slot.rate_acc = 0;
    slot.attack_alt = slot.stopped = slot.reverse = false;
    // A scaled attack rate of 32 or more skips the attack: the slot starts at its loudest, in the
    // first decay.
    const bool instant = p.rate[kAttack] + p.key_scale >= 32;
    slot.level = instant ? 0 : 640;
    slot.state = instant ? kDecay1 : kAttack;
  }
}

}  // namespace kelvarn::sound
