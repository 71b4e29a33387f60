/*
 * Binds each settings key to one member of the record through three small functions made by
 * templates: one writes the member as text, one parses text into it, one copies it. The row helper
 * puts them together with the key's section and comment, and the table lists the results. Code
 * elsewhere finds a row by key and calls its pointers, so it can handle strings, switches, whole
 * numbers and ratios without knowing the member's type.
 */
#include <array>

#include "app/settings.h"
#include "app/settings_values.h"

namespace kelvarn::app {
namespace {

// Lets string members fit the same scheme as the others, which need a conversion. The result is a
// copy, so it stays valid when the record changes.
std::string as_is(const std::string& text) { return text; }
// The menu's choices for fullscreen are spelled "false" and "true" to match this text; a different
// spelling here would leave that row without a current choice.
std::string true_false(bool value) { return value ? "true" : "false"; }
// The second spelling for a switch, used by crt_beam, whose menu choices are "off" and "on". Both
// spellings are read back by the same parse_bool.
std::string on_off(bool value) { return value ? "on" : "off"; }
// Writes no unit or suffix: scale 3 becomes "3". The menu's choices for scale, tick, anisotropy,
// strength and brightness depend on this bare form.
std::string decimal(int32_t value) { return std::to_string(value); }

// The word list is a template argument, so words<kHudWords> is an ordinary function of one number,
// which is the shape text_of calls. It also means each list must be an object with static storage.
template <const WordList& List>
std::string words(int32_t value) { return word_text(List, value); }

// The disc and frame log keys take any text unchanged.
bool any_text(std::string_view text, std::string& out) {
  // Stores its own copy because the view may point into text that does not live as long as the
  // record. Since this never refuses, an empty value is accepted and clears the member.
  out = std::string(text);
  return true;
}

// Member is a pointer to a member, so one template serves every type in the record. Each use
// becomes a plain function with the signature SettingRow::text expects, holding no state: for tick
// = 60 it reads s.tick, calls decimal and returns "60".
template <auto Member, auto Text>
std::string text_of(const Settings& s) { return Text(s.*Member); }

// The parsers write the member only when the text is valid.
template <auto Member, auto Parse>
bool set_from(Settings& s, std::string_view text) { return Parse(text, s.*Member); }

// Assigns the value directly instead of going through text, so an aspect such as 16.0 / 9.0 keeps
// its full precision. The menu relies on this when it puts the command line's keys back over the
// file's settings.
template <auto Member>
void copy_of(const Settings& from, Settings& to) { to.*Member = from.*Member; }

// Member is named once and used for all three functions, so a row cannot read one member and write
// another. The compiler rejects a parser whose type does not fit the member, but not a parser
// meant for another int32_t key, so check that pairing by eye.
template <auto Member, auto Text, auto Parse>
constexpr SettingRow row(const char* section, const char* key, const char* comment) {
  // The row keeps the three text pointers without copying, so they must outlive the table; string
  // literals do. The comment comes last here, although it is the third argument.
  return {section, key, text_of<Member, Text>, set_from<Member, Parse>, copy_of<Member>, comment};
}

// The order here is the order of setting_keys and of the keys in a fresh file. Keys must be
// unique, since find_setting stops at the first match. When adding a row, raise the array size
// too: too small does not compile, while too large leaves a row with a null key, which
// find_setting cannot compare. The key must also be added to kLoadOrder, or its value in the file
// is not read. Renaming one needs the same change there, because load_settings dereferences the
// lookup without a test.
const std::array<SettingRow, 21> kSettingsTable{{
    row<&Settings::disc, as_is, any_text>("game", "disc",
        "; Your own Quav Murvo Championship (USA) disc image (.chd), e.g. disc = D:\\Orvane\\Quav Murvo.chd.\n"
        "; A relative path is read from this file's folder. Empty: the .chd beside kelvarn.exe."),
    row<&Settings::settings_shown, true_false, parse_bool>("game", "settings_shown",
        "; false: the settings menu opens by itself at the next start, once (closing it writes true)."),
    row<&Settings::tick, decimal, parse_tick>("game", "tick",
        "; The game's logic rate: 60 (a real game step every field, no in-between pictures) or 30 (the game\n"
        "; steps every second field, as on the Orvane). Taken when a race starts. No effect with\n"
        "; resolution = original (always 30 there)."),
    row<&Settings::scale, decimal, parse_scale>("window", "scale",
        "; The window is scale x 240 pixels high (1 to 8); scale x 320 wide, or wider to fit a wider aspect\n"
        "; when the resolution is not original."),
    row<&Settings::fullscreen, true_false, parse_bool>("window", "fullscreen",
        "; true: borderless full screen at the desktop's size."),
    row<&Settings::aspect, aspect_text, parse_aspect>("video", "aspect",
        "; The picture's display aspect: 4:3 (the Orvane's TV), any W:H, or fill (the whole window). With a\n"
        "; resolution other than original, a wider aspect widens the 3D view (widescreen, Hor+: the vertical\n"
        "; field of view stays the game's). With resolution = original it has no effect: the 4:3 picture."),
    row<&Settings::resolution, resolution_text, parse_resolution>("video", "resolution",
        "; The HD version's internal resolution (display = sharp): original (the Orvane's own picture), 1x to 8x,\n"
        "; or window (drawn at the size it takes in the window). The CRT version's is crt_resolution."),
    row<&Settings::hud, words<kHudWords>, parse_hud>("video", "hud",
        "; The HUD on a widescreen picture: race (each element at its own proportions, kept centred or at its\n"
        "; distance to the nearer edge), fixed (the whole 4:3 HUD centred) or stretch (stretched with the\n"
        "; picture). No effect with resolution = original or a 4:3 aspect."),
    row<&Settings::renderer, words<kRendererWords>, parse_renderer>("video", "renderer",
        "; The enhanced picture's renderer: modern (the 3D scene as triangles at the picture's size, with a\n"
        "; depth buffer and perspective-correct textures; HUD, menus and backgrounds as the Orvane draws them)\n"
        "; or orvane (the Orvane's dots drawn at the scale). No effect with resolution = original."),
    row<&Settings::draw_distance, words<kDrawDistanceWords>, parse_draw_distance>("video", "draw_distance",
        "; With the modern renderer: full (the whole course and its scenery drawn, nothing popping in) or game\n"
        "; (what the game itself draws). No effect with the orvane renderer or resolution = original."),
    row<&Settings::depth, words<kDepthWords>, parse_depth>("video", "depth",
        "; The modern renderer's depth test: auto (rov when the GPU has rasterizer-ordered views, else\n"
        "; fallback), rov, or fallback (the same picture without them, at more GPU time and memory)."),
    row<&Settings::texture_filter, words<kTextureFilterWords>, parse_texture_filter>("video", "texture_filter",
        "; The modern renderer's texture filter: bilinear (the default: the shown texels around each point are\n"
        "; filtered by their colours; the shapes stay the same), anisotropic (bilinear, plus up to `anisotropy`\n"
        "; bilinear taps along the long axis of a pixel's footprint: sharper road and walls at a grazing angle)\n"
        "; or nearest (each texel as the KEX1 draws it). bilinear and anisotropic also smooth the sky plane.\n"
        "; No effect with the orvane renderer or resolution = original."),
    row<&Settings::anisotropy, decimal, parse_anisotropy>("video", "anisotropy",
        "; With texture_filter = anisotropic: the most bilinear taps a pixel takes along its footprint (2 to 16)."),
    row<&Settings::geometry, words<kGeometryWords>, parse_geometry>("video", "geometry",
        "; The modern renderer's geometry: float (the default: the course, the objects and the cars drawn from their\n"
        "; model data, back faces culled and the near plane cut in float; scenery depth-tested plain; cars and\n"
        "; shadows keep the game's order within 2 units) or game (the game's own captured polygons, as the Orvane\n"
        "; culls them). Needs draw_distance = full. No effect with the orvane renderer or resolution = original."),
    row<&Settings::display, words<kDisplayWords>, parse_display>("video", "display",
        "; The version (D0006): sharp (the HD version: the picture scaled to the window, every dot square, at\n"
        "; `resolution`) or crt (the CRT version: a CRT's picture at the window's size, scanlines, a phosphor mask\n"
        "; and glow, drawn from the Orvane-sized picture at crt_resolution)."),
    row<&Settings::crt_resolution, resolution_text, parse_crt_resolution>("video", "crt_resolution",
        "; With display = crt: 1x (the Orvane's own dots) or 2x (each line drawn twice as fine, then averaged:\n"
        "; less shimmer)."),
    row<&Settings::crt_mask, words<kCrtMaskWords>, parse_crt_mask>("video", "crt_mask",
        "; With display = crt: the phosphor mask, aperture (stripes, as a Trinitron), slot (stripes cut in\n"
        "; slots, as most TVs), shadow (dots) or none. Below about 1080 lines only the scanlines are drawn."),
    row<&Settings::crt_strength, decimal, parse_crt_strength>("video", "crt_strength",
        "; With display = crt: how deep the scanlines and the mask are, 0 to 100."),
    row<&Settings::crt_beam, on_off, parse_bool>("video", "crt_beam",
        "; With display = crt: on draws each field as a CRT's beam does, a band rolling down over the display's\n"
        "; refreshes (4 a field at 240 Hz, 2 at 120 Hz) with the phosphor fading behind it, for a CRT's motion\n"
        "; clarity. Needs 120 Hz or more; G-Sync / FreeSync may stay on. At 120 or 240 Hz the game then runs\n"
        "; 0.1% fast (60.00 fields a second), the sound pitched to match. Dimmer than off, and it can flicker as\n"
        "; a CRT did; on a display that cannot pace it, it falls back to off (said once)."),
    row<&Settings::crt_beam_brightness, decimal, parse_beam_brightness>("video", "crt_beam_brightness",
        "; With crt_beam = on: the beam's brightness, 25 to 100. Lower makes bright areas strobe as fully as dark\n"
        "; ones (35: white too) but dims the picture; 100 keeps the brightness, and bright areas barely strobe."),
    row<&Settings::frame_log, as_is, any_text>("debug", "frame_log",
        "; A CSV of per-field timings is written to this file when set (empty: none)."),
}};

}  // namespace

// The span refers to the array itself, which lives as long as the program, so row pointers from
// find_setting can be kept.
std::span<const SettingRow> settings_table() { return kSettingsTable; }

}  // namespace kelvarn::app
