/*
 * Assembles the image in one byte vector and writes it out at the end. A 124-byte header comes
 * first, then one 4-byte map entry per hunk, the track metadata and the hunks. Numbers are
 * big-endian, and offsets are patched in once the place they point to is known.
 */
#include "support/raw_chd_writer.h"

#include <cstring>

#include "support/disc_builder.h"

namespace kelvarn::test {
namespace {

void put_be(std::vector<uint8_t>& out, size_t at, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) out[at + size_t(i)] = uint8_t(v);
}

}  // namespace

// The pointer holds only until `frames` grows again.
uint8_t* add_frames(std::vector<uint8_t>& frames, uint32_t n) {
  size_t at = frames.size();
  frames.resize(at + size_t(n) * 2448);
  return frames.data() + at;
}

bool write_raw_chd(const std::filesystem::path& path, const RawChd& chd) {
  const uint64_t logical = chd.frames.size();
  const uint64_t hunks = (logical + chd.hunk_bytes - 1) / chd.hunk_bytes;
  std::vector<uint8_t> file(124 + 4 * hunks);
  std::memcpy(file.data(), "MComprHD", 8);
  put_be(file, 8, 124, 4);
  put_be(file, 12, 5, 4);
  put_be(file, 32, logical, 8);
  put_be(file, 40, 124, 8);
  put_be(file, 56, chd.hunk_bytes, 4);
  put_be(file, 60, chd.unit_bytes, 4);
  // Starts at the header's field and then moves to each entry's own; the last entry's stays 0 and
  // ends the chain.
  size_t previous_next = 48;  // where the offset of the next metadata entry goes
  for (const std::string& text : chd.track_texts) {
    const size_t at = file.size();
    put_be(file, previous_next, at, 8);
    file.resize(at + 16 + text.size() + 1);
    std::memcpy(file.data() + at, "CHT2", 4);
    file[at + 4] = 1;
    put_be(file, at + 5, text.size() + 1, 3);
    std::memcpy(file.data() + at + 16, text.data(), text.size());
    previous_next = at + 8;
  }
  for (uint64_t h = 0; h < hunks; ++h) {
    // The map stores at / hunk_bytes, so each hunk must start on a multiple of hunk_bytes.
    size_t at = (file.size() + chd.hunk_bytes - 1) / chd.hunk_bytes * chd.hunk_bytes;
    file.resize(at + chd.hunk_bytes);
    size_t from = size_t(h * chd.hunk_bytes);
    // A short last hunk keeps zeros after its data.
    std::memcpy(file.data() + at, chd.frames.data() + from, std::min<size_t>(chd.hunk_bytes, chd.frames.size() - from));
    put_be(file, 124 + 4 * h, at / chd.hunk_bytes, 4);
  }
  return write_bytes(path, file);
}

}  // namespace kelvarn::test
