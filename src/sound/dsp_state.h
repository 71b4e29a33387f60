#pragma once
// The Yolt effect processor (DSP). It does not run the program's microcode: it recognises which of
// the game's few effect programs is loaded by a digest of the program registers and runs a native
// equivalent that reads every gain, filter coefficient and delay length from the coefficient and
// address registers, so the game's run-time coefficient changes act as on the console.
//
// Registers read (chip register image, big-endian):
//   0x700 + 2k  coefficient k (0-63), a signed 13-bit value in bits 3-15
//   0x780 + 2k  address k (0-31), unsigned 16-bit, in delay memory entries
//   0x402 bit 0 and 0x403 bit 7  the delay memory length r: (0x2000 << r) entries
//   0x800-0xBFF the program (only its digest is used)
#include <cstdint>
#include <vector>

namespace kelvarn::sound {

class DspState {
 public:
  static constexpr uint32_t kCoefficients = 0x700;
  static constexpr uint32_t kAddresses = 0x780;
  static constexpr uint32_t kProgram = 0x800;
  static constexpr uint32_t kProgramSize = 0x400;
  static constexpr uint32_t kWorkEntries = 0x10000;  // 256 KB of delay memory
  static constexpr uint32_t kChannels = 16;          // effect inputs and outputs
  // The programs read inputs 0-5 only and write outputs 0-4 only; the others stay 0.
  static constexpr uint32_t kReadInputs = 6, kWrittenOutputs = 5;

  // A run of steps with each channel's values one after another: the inputs the programs read and
  // the outputs they write.
  struct EffectLanes {
    const int32_t* in[kReadInputs];
    int32_t* out[kWrittenOutputs];
  };

  DspState() : work(kWorkEntries) {}

  // Reads the program registers and recognises the program; resets the delay memory and filters.
  void identify_dsp_program(const uint8_t* regs);
  // Back to no program; resets the delay memory and filters.
  void reset_dsp();
  // count effect steps (the registers unchanged between them): each takes 16 inputs of 24-bit
  // range to 16 outputs of 16-bit range; in and out hold count x 16 values, step by step. With
  // avx2 (only on CPUs with AVX2) the stages take their AVX2 forms, which give the same outputs.
  void yolt_dsp(const uint8_t* regs, const int32_t* in, int32_t* out, uint32_t count = 1, bool avx2 = false);
  // The same over count steps of the lanes; the inputs are saturated to 24 bits first.
  void yolt_dsp_lanes(const uint8_t* regs, const EffectLanes& lanes, uint32_t count, bool avx2);

  uint8_t kind = 0;  // 0 none, 1-4 the recognised programs, 5 unknown
  std::vector<int32_t> work;
  uint32_t mask = 0x1FFF;
  uint32_t position = 0;  // delay memory base, decreased every step; wraps (mask + 1 divides 2^32)
  int32_t echo_a = 0, echo_b = 0;
  int32_t lp[4] = {};  // x1, x2, y1, y2 of kind 1's low-pass
  int32_t stages[6][2] = {};  // y1, y2 of kind 2's filter stages

 private:
  void clear_state();
};

// The name of a program kind: "echo+lowpass" and so on; "unknown" for 5 and any other value.
const char* dsp_program_name(uint8_t kind);

// 64-bit FNV-1a digest of bytes.
uint64_t fnv1a64(const uint8_t* bytes, uint32_t size);

}  // namespace kelvarn::sound
