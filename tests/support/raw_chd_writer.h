#pragma once
// Writes an uncompressed CHD image directly: header, hunk map, track metadata and the frames as
// given. Tests use it for disc layouts and damage that chdman would never write.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvarn::test {

struct RawChd {
  std::vector<uint8_t> frames;             // whole 2448-byte frames, the logical content
  std::vector<std::string> track_texts;    // one CHT2 entry each, written with its NUL
  uint32_t hunk_bytes = 8 * 2448;
  uint32_t unit_bytes = 2448;
};

bool write_raw_chd(const std::filesystem::path& path, const RawChd& chd);

// Appends n zero frames to `frames` and returns a pointer to the first of them.
uint8_t* add_frames(std::vector<uint8_t>& frames, uint32_t n);

}  // namespace kelvarn::test
