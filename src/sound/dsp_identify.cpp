/*
 * Turns the chip's 0x400 program bytes into the small kind number by which DspState picks its
 * native routine. Identifying a program first clears the delay memory and filter history, then
 * looks up the digest of the bytes in a fixed table. Coefficients and addresses are not hashed, so
 * programs that differ only there get the same kind.
 */
#include <algorithm>

#include "sound/dsp_state.h"

namespace kelvarn::sound {

namespace {

struct KnownProgram {
  uint64_t digest;
  uint8_t kind;
};

constexpr KnownProgram kKnownPrograms[] = {
    {0x28d193820b672689ull, 1},
    {0x52eb1a292d71456eull, 2},
    {0x6f2865d1e8a26bd6ull, 3},
    {0x537000ac74780188ull, 4},
};

constexpr uint8_t kUnknownKind = 5;

}  // namespace

uint64_t fnv1a64(const uint8_t* bytes, uint32_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint32_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
  return h;
}

void DspState::clear_state() {
  std::fill(work.begin(), work.end(), 0);
  position = 0;
  echo_a = echo_b = 0;
  std::fill(std::begin(lp), std::end(lp), 0);
  for (auto& stage : stages) stage[0] = stage[1] = 0;
}

void DspState::reset_dsp() {
  clear_state();
  kind = 0;
}

void DspState::identify_dsp_program(const uint8_t* regs) {
  clear_state();
  const uint8_t* program = regs + kProgram;
  kind = 0;
  // Blank program registers mean kind 0, not unknown, so they are settled before the hash.
  if (std::all_of(program, program + kProgramSize, [](uint8_t b) { return b == 0; })) return;
  const uint64_t digest = fnv1a64(program, kProgramSize);
  // Stays unless a digest matches; yolt_dsp_lanes answers this kind with zeroed outputs.
  kind = kUnknownKind;
  for (const KnownProgram& p : kKnownPrograms)
    if (p.digest == digest) kind = p.kind;
}

const char* dsp_program_name(uint8_t kind) {
  switch (kind) {
    case 0: return "none";
    case 1: return "echo+lowpass";
    case 2: return "race matrix+filters, echo, overdrive";
    case 3: return "race mix, echo, overdrive";
    case 4: return "echo, overdrive";
    default: return "unknown";
  }
}

}  // namespace kelvarn::sound
