#pragma once
// 44,100 Hz stereo 16-bit PCM WAV files.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvarn::sound {

constexpr uint32_t kWavHeaderBytes = 44;

// The 44-byte header of a file holding data_bytes of samples.
std::vector<uint8_t> wav_header(uint32_t data_bytes);

// Writes the header and the samples (left, right, ...) to path; false when the file could not be
// opened or written (a full disk shows only when the file is closed), and then no file is left.
bool write_wav(const std::string& path, const std::vector<int16_t>& samples);

}  // namespace kelvarn::sound
