#pragma once
// The settings menu's font and colours, taken from the Options screen's packed file OPTION.DAT on
// the user's disc: 38 glyphs of 8 x 16 colour indices and four palettes of 64 colours.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvarn::cd {
class Iso9660;
}

namespace kelvarn::app {

class SettingsMenu;

struct MenuFont {
  // Glyphs 0 to 9 are the digits, 10 to 35 the letters A to Z, 36 "." and 37 ":"; one colour index
  // a pixel, rows top to bottom, index 0 transparent.
  std::array<std::array<uint8_t, 128>, 38> glyphs{};
  // Four palettes of 64 colours, R G B A each.
  std::array<std::array<std::array<uint8_t, 4>, 64>, 4> palettes{};
  bool loaded = false;
};

// No block of OPTION.DAT unpacks to more than this; a pair table that nests without end does.
inline constexpr std::size_t kMaxMenuUnpackedBytes = std::size_t(1) << 20;

// Unpacks the byte-pair data at offset of the file (a 4-byte count of stream bytes, then blocks of
// pair table, 16-bit count and packed bytes); false when it is cut short, nests past its 512-byte
// stack or expands past kMaxMenuUnpackedBytes.
bool unpack_byte_pairs(std::span<const uint8_t> file, std::size_t offset, std::vector<uint8_t>& out);

// Fills the font from the disc's OPTION.DAT; false with the reason in error.
bool load_option_font(MenuFont& font, const cd::Iso9660& disc, std::string& error);

// Loads the menu's font; on failure prints "play: <reason> (no settings menu)" and the menu stays
// disabled for the run.
bool load_settings_menu(SettingsMenu& menu, const cd::Iso9660& disc);

}  // namespace kelvarn::app
