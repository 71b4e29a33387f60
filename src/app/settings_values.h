#pragma once
// The value kinds of the settings file: one parser per kind, and the text forms written back.
// Parsers compare bytes exactly (case matters), accept no blanks around a word, and write their
// output only when the text is valid.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvarn::app {

// A key whose values are words numbered from 0; a value outside the list is written as the fallback.
struct WordList {
  std::span<const char* const> words;
  int32_t fallback;
};

extern const WordList kHudWords;            // race, fixed, stretch
extern const WordList kRendererWords;       // orvane, modern
extern const WordList kDrawDistanceWords;   // game, full
extern const WordList kDepthWords;          // auto, rov, fallback
extern const WordList kTextureFilterWords;  // nearest, bilinear, anisotropic
extern const WordList kGeometryWords;       // game, float
extern const WordList kDisplayWords;        // sharp, crt
extern const WordList kCrtMaskWords;        // none, aperture, slot, shadow

bool parse_word(const WordList& list, std::string_view text, int32_t& out);
std::string word_text(const WordList& list, int32_t value);

// "true", "1", "yes", "on" and "false", "0", "no", "off".
bool parse_bool(std::string_view text, bool& out);
// "30" or "60".
bool parse_tick(std::string_view text, int32_t& out);
// "fill" (0) or "W:H" with both numbers above 0; ratios beyond 8:1 either way are refused.
bool parse_aspect(std::string_view text, double& out);
// "original" (0), "window" (-1), "1x" to "8x".
bool parse_resolution(std::string_view text, int32_t& out);
// "1x" or "2x".
bool parse_crt_resolution(std::string_view text, int32_t& out);

bool parse_hud(std::string_view text, int32_t& out);
bool parse_renderer(std::string_view text, int32_t& out);
bool parse_draw_distance(std::string_view text, int32_t& out);
bool parse_depth(std::string_view text, int32_t& out);
bool parse_texture_filter(std::string_view text, int32_t& out);
bool parse_geometry(std::string_view text, int32_t& out);
bool parse_display(std::string_view text, int32_t& out);
bool parse_crt_mask(std::string_view text, int32_t& out);

// The whole text as a decimal integer (leading blanks, an optional sign, digits) within [low, high].
bool parse_int_in(std::string_view text, int32_t low, int32_t high, int32_t& out);
// The text's leading decimal integer, whatever follows it (0 without one), within [low, high].
bool parse_leading_int_in(std::string_view text, int32_t low, int32_t high, int32_t& out);

bool parse_scale(std::string_view text, int32_t& out);             // 1 to 8
bool parse_anisotropy(std::string_view text, int32_t& out);        // 2 to 16
bool parse_crt_strength(std::string_view text, int32_t& out);      // 0 to 100
bool parse_beam_brightness(std::string_view text, int32_t& out);   // 25 to 100

// -1 "window", 1 to 8 "1x" to "8x", anything else "original".
std::string resolution_text(int32_t value);
// 0 or below "fill"; a common ratio as "W:H"; otherwise six significant digits and ":1".
std::string aspect_text(double value);

}  // namespace kelvarn::app
