#include "app/menu_font.h"

#include <algorithm>
#include <cstdio>

#include "app/settings_menu.h"
#include "cd/iso9660.h"

namespace kelvarn::app {
namespace {

// OPTION.DAT's data is loaded to this guest address, from file offset 2048 on.
constexpr uint32_t kLoadAddress = 0x060E4000;
constexpr std::size_t kDataOffset = 2048;
constexpr std::size_t kGlyphBlockOffset = 22064;  // upper halves of glyphs 0 to 36, then their lower halves
constexpr std::size_t kColonBlockOffset = 2048;   // holds the ":" glyph's halves
constexpr std::size_t kGlyphBlockBytes = 4736;
constexpr std::size_t kColonBlockBytes = 2368;
constexpr std::size_t kLowerHalves = 2368;
constexpr std::size_t kColonUpper = 1728;
constexpr std::size_t kColonLower = 2304;
constexpr uint32_t kPaletteAddresses[4] = {0x060E8950, 0x060E8990, 0x060E89D0, 0x060E8A30};
constexpr std::size_t kPaletteBytes = 128;
constexpr std::size_t kStackLimit = 512;

constexpr char kNotOptionFile[] = "settings menu: OPTION.DAT is not the Options screen's packed file";
constexpr char kDoesNotUnpack[] = "settings menu: OPTION.DAT's font does not unpack";
constexpr char kNoColours[] = "settings menu: OPTION.DAT's colours are missing";

// Reads the packed stream byte by byte, failing once the file ends.
class PackedReader {
 public:
  PackedReader(std::span<const uint8_t> file, std::size_t at) : file_(file), at_(at) {}
  bool byte(uint8_t& out) {
    if (at_ >= file_.size()) return false;
    out = file_[at_++];
    return true;
  }
  std::size_t at() const { return at_; }

 private:
  std::span<const uint8_t> file_;
  std::size_t at_;
};

struct PairTable {
  std::array<uint8_t, 256> left{};
  std::array<uint8_t, 256> right{};
};

// Count byte k > 127 skips k - 127 literal codes and gives one pair; k <= 127 gives k + 1 pairs. A
// pair is its left byte and, unless that equals its own code, a right byte; the table ends at 256.
bool read_pair_table(PackedReader& in, PairTable& t) {
  for (uint32_t c = 0; c < 256; ++c) t.left[c] = uint8_t(c);
  uint32_t code = 0;
  while (code < 256) {
    uint8_t k = 0;
    if (!in.byte(k)) return false;
    uint32_t pairs = k + 1u;
    if (k > 127) {
      code += k - 127u;
      pairs = 1;
    }
    for (; pairs > 0 && code < 256; --pairs, ++code) {
      if (!in.byte(t.left[code])) return false;
      if (t.left[code] != code && !in.byte(t.right[code])) return false;
    }
  }
  return true;
}

// What one code unpacks to: its bytes and the deepest the decoder's pair stack grows on the way
// (a literal byte pushes nothing, a pair pushes its two halves), each capped one past its limit.
struct CodeSize {
  std::size_t bytes;
  std::size_t depth;
};

constexpr CodeSize kRunaway = {kMaxMenuUnpackedBytes + 1, kStackLimit + 1};

// Sizes each code of a table once, when first met, so a code that would unpack past the cap or
// nest past the stack is refused before any of its bytes is written rather than after a megabyte
// of them. A code that leads back to itself never ends: it is a runaway.
class CodeSizes {
 public:
  explicit CodeSizes(const PairTable& t) : t_(t) {}
  CodeSize of(uint8_t c) {
    if (t_.left[c] == c) return {1, 0};
    if (state_[c] == kDone) return size_[c];
    if (state_[c] == kOpen) return kRunaway;
    state_[c] = kOpen;
    const CodeSize left = of(t_.left[c]);
    const CodeSize right = of(t_.right[c]);
    size_[c] = {std::min(left.bytes + right.bytes, kRunaway.bytes),
                std::min(std::max({std::size_t(2), left.depth + 1, right.depth}), kRunaway.depth)};
    state_[c] = kDone;
    return size_[c];
  }

 private:
  enum State : uint8_t { kUnseen, kOpen, kDone };
  const PairTable& t_;
  std::array<State, 256> state_{};
  std::array<CodeSize, 256> size_{};
};

// Appends a code's bytes, left half before right; a pair unpacked before in this block is copied
// from where it was written.
class CodeWriter {
 public:
  CodeWriter(const PairTable& t, std::vector<uint8_t>& out) : t_(t), out_(out) { written_at_.fill(kNotWritten); }
  void write(uint8_t c, std::size_t bytes) {
    if (t_.left[c] == c) {
      out_.push_back(c);
    } else if (written_at_[c] != kNotWritten) {
      const std::size_t end = out_.size();
      out_.resize(end + bytes);
      std::copy_n(out_.begin() + std::ptrdiff_t(written_at_[c]), bytes, out_.begin() + std::ptrdiff_t(end));
    } else {
      const std::size_t start = out_.size();
      write(t_.left[c], sizes_.of(t_.left[c]).bytes);
      write(t_.right[c], sizes_.of(t_.right[c]).bytes);
      written_at_[c] = start;
    }
  }
  CodeSizes& sizes() { return sizes_; }

 private:
  static constexpr std::size_t kNotWritten = std::size_t(-1);
  const PairTable& t_;
  std::vector<uint8_t>& out_;
  CodeSizes sizes_{t_};
  std::array<std::size_t, 256> written_at_;
};

// Each packed byte starts on an empty stack, so it unpacks whole exactly when its code fits both
// the stack and the room left under the cap.
bool expand_block(PackedReader& in, const PairTable& t, std::vector<uint8_t>& out) {
  uint8_t high = 0, low = 0;
  if (!in.byte(high) || !in.byte(low)) return false;
  CodeWriter writer(t, out);
  for (uint32_t packed_left = uint32_t(high) << 8 | low; packed_left > 0; --packed_left) {
    uint8_t c = 0;
    if (!in.byte(c)) return false;
    const CodeSize size = writer.sizes().of(c);
    if (size.depth > kStackLimit || size.bytes > kMaxMenuUnpackedBytes - out.size()) return false;
    writer.write(c, size.bytes);
  }
  return true;
}

uint16_t be16(std::span<const uint8_t> bytes, std::size_t at) { return uint16_t(bytes[at] << 8 | bytes[at + 1]); }

uint32_t be32(std::span<const uint8_t> bytes, std::size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Five bits of colour widened to eight, the top bits repeated below.
uint8_t widen(uint32_t five) { return uint8_t(five << 3 | five >> 2); }

}  // namespace

bool unpack_byte_pairs(std::span<const uint8_t> file, std::size_t offset, std::vector<uint8_t>& out) {
  out.clear();
  if (offset > file.size() || file.size() - offset < 4) return false;
  const uint64_t stream_bytes = be32(file, offset);
  const std::size_t start = offset + 4;
  PackedReader in(file, start);
  PairTable table;
  // The end test comes before each block, as the game's decoder makes it.
  while (in.at() - start < stream_bytes) {
    if (!read_pair_table(in, table) || !expand_block(in, table, out)) return false;
  }
  return true;
}

bool load_option_font(MenuFont& font, const cd::Iso9660& disc, std::string& error) {
  const cd::IsoEntry* entry = disc.find_file("OPTION.DAT");
  if (!entry) {
    error = "settings menu: no OPTION.DAT on the disc";
    return false;
  }
  std::vector<uint8_t> file;
  if (!disc.read_file(*entry, file, error)) return false;
  if (file.size() < kDataOffset || be32(file, 0) != kLoadAddress || file[8] != 0 || file[9] != 0) {
    error = kNotOptionFile;
    return false;
  }
  std::vector<uint8_t> glyph_block, colon_block;
  if (!unpack_byte_pairs(file, kGlyphBlockOffset, glyph_block) || glyph_block.size() < kGlyphBlockBytes ||
      !unpack_byte_pairs(file, kColonBlockOffset, colon_block) || colon_block.size() < kColonBlockBytes) {
    error = kDoesNotUnpack;
    return false;
  }
  MenuFont loaded;
  for (std::size_t i = 0; i < 37; ++i) {
    std::copy_n(glyph_block.begin() + std::ptrdiff_t(64 * i), 64, loaded.glyphs[i].begin());
    std::copy_n(glyph_block.begin() + std::ptrdiff_t(kLowerHalves + 64 * i), 64, loaded.glyphs[i].begin() + 64);
  }
  std::copy_n(colon_block.begin() + std::ptrdiff_t(kColonUpper), 64, loaded.glyphs[37].begin());
  std::copy_n(colon_block.begin() + std::ptrdiff_t(kColonLower), 64, loaded.glyphs[37].begin() + 64);
  for (std::size_t p = 0; p < 4; ++p) {
    const std::size_t at = kPaletteAddresses[p] - kLoadAddress + kDataOffset;
    if (file.size() < at + kPaletteBytes) {
      error = kNoColours;
      return false;
    }
    for (std::size_t c = 0; c < 64; ++c) {
      const uint16_t word = be16(file, at + 2 * c);
      loaded.palettes[p][c] = {widen(word & 31u), widen(word >> 5 & 31u), widen(word >> 10 & 31u), 255};
    }
  }
  loaded.loaded = true;
  font = loaded;
  return true;
}

bool load_settings_menu(SettingsMenu& menu, const cd::Iso9660& disc) {
  std::string error;
  if (load_option_font(menu.font, disc, error)) return true;
  std::fprintf(stderr, "play: %s (no settings menu)\n", error.c_str());
  return false;
}

}  // namespace kelvarn::app
