#include "support/kex2_cases.h"

#include "support/kex2_reference.h"

namespace kelvarn::test {

// The scene every case starts from: a back screen of (8, 8, 8) at 0x3F000; colour RAM entries with
// colours of their own; NBG0 and RBG0 as 16-colour planes of one-word names 0x1200 (palette 1,
// character 0x200) in maps 0 and 1, every dot of the character 3: colour number 19. Nothing switched on.
Kex2State kex2_scene() {
  Kex2State s;
  s.set("back.address_high", 1);
  s.set("back.address", 0xF800);
  s.vram16(0x3F000, 0x0421);
  s.cram15(19, 0x001F);        // (248, 0, 0): NBG0
  s.cram15(19 + 256, 0x03E0);  // (0, 248, 0): RBG0 at colour RAM offset 1
  s.cram15(19 + 512, 0x7FFF);  // (248, 248, 248): NBG1 at offset 2
  s.cram15(5, 0x7C00);         // (0, 0, 248): sprite dot 5
  s.cram15(16, 0x0C63);        // (24, 24, 24): palette 1, dot 0
  for (uint32_t map = 0; map < 2; ++map) {
    for (uint32_t row = 0; row < 64; ++row) {
      for (uint32_t col = 0; col < 64; ++col) s.one_word_name(map, false, row, col, 0x1200);
    }
  }
  s.fill_character(0, 0x200, 8, 3);
  for (const char* p : {"nbg0.pattern", "nbg1.pattern", "rbg0.pattern"}) s.set(p, 0x8000);
  s.set("rbg0.cram_offset", 1);
  s.set("nbg1.cram_offset", 2);
  s.rotation_identity(0x40000);
  return s;
}

namespace {

void nbg0(Kex2State& s, uint32_t priority) {
  s.set("nbg0.on", 1);
  s.set("nbg0.priority", priority);
}

void rbg0(Kex2State& s, uint32_t priority) {
  s.set("rbg0.on", 1);
  s.set("rbg0.priority", priority);
}

// Sprite type 0 word 0x0005 (priority field 0, dot 5) at (x, y), priority register 0.
void sprite5(Kex2State& s, int32_t x, int32_t y, uint32_t priority) {
  s.sprite(x, y, 0x0005);
  s.set("sprite.priority0", priority);
}

// NBG0 behind window 0 from X 10 to 20 in register units: display columns 5 to 10 at low resolution.
void windowed(Kex2State& s, uint32_t control) {
  nbg0(s, 3);
  s.window(0, 10, 0, 20, 300);
  s.set("nbg0.window", control);
}

// Name 0x0C05 with supplementary bits 0b10110 in a 16-dot plane: both flips, character
// 5 x 4096 + 5 x 4 + 2 = 0x5016, whose dot (cx, cy) alone is set.
void flipped_name(Kex2State& s, uint32_t cx, uint32_t cy) {
  nbg0(s, 3);
  s.set("nbg0.big", 1);
  s.set("nbg0.pattern", 0x8000 | 0x16);
  s.one_word_name(0, true, 0, 0, 0x0C05);
  s.character_dot(0, 0x5016, cx, cy, 5);
}

// NBG0 (248, 0, 0) with colour calculation over NBG1 (248, 248, 248).
void calculated(Kex2State& s) {
  nbg0(s, 4);
  s.set("nbg1.on", 1);
  s.set("nbg1.priority", 2);
  s.set("nbg0.calc", 1);
}

// Line scroll at interval 1: table line 2 (display lines 4 and 5) moves NBG0 by 8 dots, onto an
// empty character column.
void line_scrolled(Kex2State& s) {
  nbg0(s, 3);
  s.set("nbg0.line_control", 0x12);
  s.line_scroll_table(0, 0x30000, {0, 0, 8u << 16});
  s.one_word_name(0, false, 0, 1, 0x1201);
}

const Kex2Case kCases[] = {
    {"display off is black", [](Kex2State& s) { nbg0(s, 3); s.set("display_on", 0); }, 3, 3, 0, 0, 0, kBackScreen},
    {"back screen alone", [](Kex2State&) {}, 3, 3, 8, 8, 8, kBackScreen},
    {"NBG0 over the back screen", [](Kex2State& s) { nbg0(s, 3); }, 3, 3, 248, 0, 0, kNbg0},
    {"equal priorities: sprite before NBG0", [](Kex2State& s) { nbg0(s, 4); sprite5(s, 3, 3, 4); },
     3, 3, 0, 0, 248, kSprite},
    {"equal priorities: RBG0 before NBG0", [](Kex2State& s) { nbg0(s, 4); rbg0(s, 4); }, 3, 3, 0, 248, 0, kRbg0},
    {"equal priorities: NBG0 before NBG1",
     [](Kex2State& s) { nbg0(s, 2); s.set("nbg1.on", 1); s.set("nbg1.priority", 2); }, 3, 3, 248, 0, 0, kNbg0},
    {"higher priority wins: NBG1 over NBG0",
     [](Kex2State& s) { nbg0(s, 2); s.set("nbg1.on", 1); s.set("nbg1.priority", 3); }, 3, 3, 248, 248, 248, kNbg1},
    {"a plane of 7 stays behind a sprite of 7", [](Kex2State& s) { nbg0(s, 7); sprite5(s, 3, 3, 7); },
     3, 3, 0, 0, 248, kSprite},
    {"sprite priority 0 yields nothing", [](Kex2State& s) { nbg0(s, 1); sprite5(s, 3, 3, 0); }, 3, 3, 248, 0, 0, kNbg0},
    {"16-colour dot 0 is transparent", [](Kex2State& s) { nbg0(s, 3); s.fill_character(0, 0x200, 8, 0); },
     3, 3, 8, 8, 8, kBackScreen},
    {"transparency off shows palette x 16 + offset x 256",
     [](Kex2State& s) {
       nbg0(s, 3);
       s.fill_character(0, 0x200, 8, 0);
       s.set("nbg0.opaque", 1);
       s.set("nbg0.cram_offset", 3);
       s.cram15(16 + 768, 0x0C63);
     },
     3, 3, 24, 24, 24, kNbg0},
    {"window covers column 5", [](Kex2State& s) { windowed(s, 2); },
     5, 3, 8, 8, 8, kBackScreen},
    {"window covers column 10", [](Kex2State& s) { windowed(s, 2); },
     10, 3, 8, 8, 8, kBackScreen},
    {"window leaves column 4", [](Kex2State& s) { windowed(s, 2); },
     4, 3, 248, 0, 0, kNbg0},
    {"window leaves column 11", [](Kex2State& s) { windowed(s, 2); },
     11, 3, 248, 0, 0, kNbg0},
    {"high-resolution window covers column 20",
     [](Kex2State& s) { windowed(s, 2); s.set("hi_res_windows", 1); },
     20, 3, 8, 8, 8, kBackScreen},
    {"high-resolution window leaves column 9",
     [](Kex2State& s) { windowed(s, 2); s.set("hi_res_windows", 1); },
     9, 3, 248, 0, 0, kNbg0},
    {"inverted window shows only inside",
     [](Kex2State& s) { windowed(s, 3); }, 7, 3, 248, 0, 0, kNbg0},
    // The flipped dot (15, 15) is the plane's dot (0, 0).
    {"one-word name flips both ways", [](Kex2State& s) { flipped_name(s, 15, 15); }, 0, 0, 0, 0, 248, kNbg0},
    {"one-word name: an unflipped dot is elsewhere", [](Kex2State& s) { flipped_name(s, 0, 0); },
     0, 0, 8, 8, 8, kBackScreen},
    {"two-word name: palette and character from the words",
     [](Kex2State& s) {
       nbg0(s, 3);
       s.set("nbg0.pattern", 0);
       s.two_word_name(0, false, 0, 1, 0x0002, 0x1234);
       s.character_dot(0, 0x1234, 1, 0, 9);
       s.cram15(2 * 16 + 9, 0x2108);  // (64, 64, 64)
     },
     9, 0, 64, 64, 64, kNbg0},
    {"ratio 31 shows the second alone",
     [](Kex2State& s) { calculated(s); s.set("nbg0.ratio", 31); },
     3, 3, 248, 248, 248, kNbg0},
    {"ratio 0 gives (31 top + second) / 32",
     [](Kex2State& s) { calculated(s); s.set("nbg0.ratio", 0); },
     3, 3, 248, 7, 7, kNbg0},
    {"ratio of the second layer",
     [](Kex2State& s) { calculated(s); s.set("nbg1.ratio", 15); s.set("calc.second_ratio", 1); },
     3, 3, 248, 124, 124, kNbg0},
    {"add mode stops at 255",
     [](Kex2State& s) { calculated(s); s.set("calc.add", 1); },
     3, 3, 255, 248, 248, kNbg0},
    {"offset 0x1F0 takes 16 and stops at 0",
     [](Kex2State& s) {
       nbg0(s, 3); s.set("nbg0.offset", 1);
       s.set("offset_a.r", 0x1F0); s.set("offset_a.g", 0x1F0); s.set("offset_a.b", 0x005);
     },
     3, 3, 232, 0, 5, kNbg0},
    {"offset set B on the back screen",
     [](Kex2State& s) { s.set("back.offset", 1); s.set("back.offset_b", 1); s.set("offset_b.g", 0xFF); },
     3, 3, 8, 255, 8, kBackScreen},
    // RBG0 at 640 dots wide, plane 1024 wide: over mode 3 leaves x 600 to NBG0 behind.
    {"RBG0 over mode 0 reaches x 600",
     [](Kex2State& s) { s.set("tv_mode", 2); nbg0(s, 2); rbg0(s, 5); s.set("rbg0.plane_size_a", 1); },
     600, 3, 0, 248, 0, kRbg0},
    {"RBG0 over mode 3 stops beyond 511",
     [](Kex2State& s) {
       s.set("tv_mode", 2); nbg0(s, 2); rbg0(s, 5); s.set("rbg0.plane_size_a", 1); s.set("rbg0.over_a", 3);
     },
     600, 3, 248, 0, 0, kNbg0},
    {"RBG0 over mode 3 keeps 511",
     [](Kex2State& s) {
       s.set("tv_mode", 2); nbg0(s, 2); rbg0(s, 5); s.set("rbg0.plane_size_a", 1); s.set("rbg0.over_a", 3);
     },
     511, 3, 0, 248, 0, kRbg0},
    // Colour RAM modes, with a 2048-colour NBG0 cell whose dots are 2047 or 1024.
    {"colour RAM mode 1 reaches entry 2047",
     [](Kex2State& s) {
       nbg0(s, 3); s.set("nbg0.colours", 2); s.set("cram_mode", 1);
       s.fill_character(2, 0x200, 8, 2047); s.cram15(2047, 0x3DEF);  // (120, 120, 120)
     },
     3, 3, 120, 120, 120, kNbg0},
    {"colour RAM mode 0 folds 1024 onto 0",
     [](Kex2State& s) {
       nbg0(s, 3); s.set("nbg0.colours", 2); s.fill_character(2, 0x200, 8, 1024);
       s.cram15(1024, 0x7FFF); s.cram15(0, 0x0400);  // entry 0: (0, 0, 8)
     },
     3, 3, 0, 0, 8, kNbg0},
    {"colour RAM mode 2 has 32-bit entries",
     [](Kex2State& s) { nbg0(s, 3); s.set("cram_mode", 2); s.cram24(19, 1, 2, 3, false); }, 3, 3, 1, 2, 3, kNbg0},
    // Sprite types: type 0 priority field bits 14-15, type 7 bits 12-14 and a dot of 9 bits.
    {"sprite type 0 priority field 3",
     [](Kex2State& s) { nbg0(s, 5); s.sprite(3, 3, 0xC005); s.set("sprite.priority3", 6); }, 3, 3, 0, 0, 248, kSprite},
    {"sprite type 7 priority field 5 and a 9-bit dot",
     [](Kex2State& s) {
       nbg0(s, 5); s.set("sprite.type", 7); s.sprite(3, 3, 0x5205); s.set("sprite.priority5", 6);
     },
     3, 3, 0, 0, 248, kSprite},
    {"sprite type 7 dot 0 above 9 bits is nothing",
     [](Kex2State& s) { nbg0(s, 5); s.set("sprite.type", 7); s.sprite(3, 3, 0x5200); s.set("sprite.priority5", 6); },
     3, 3, 248, 0, 0, kNbg0},
    {"an RGB sprite dot",
     [](Kex2State& s) { s.set("sprite.rgb", 1); s.sprite(3, 3, 0x8000 | 0x0421 * 2); s.set("sprite.priority0", 1); },
     3, 3, 16, 16, 16, kSprite},
    {"sprite colour calculation by priority",
     [](Kex2State& s) {
       nbg0(s, 2); sprite5(s, 3, 3, 4); s.set("sprite.calc", 1); s.set("sprite.calc_number", 4);
       s.set("sprite.ratio0", 31);
     },
     3, 3, 248, 0, 0, kSprite},
    {"special priority giving 0 hides the plane",
     [](Kex2State& s) { nbg0(s, 1); s.set("nbg0.sp_mode", 1); }, 3, 3, 8, 8, 8, kBackScreen},
    {"special priority bit from the name raises it",
     [](Kex2State& s) { nbg0(s, 2); s.set("nbg0.sp_mode", 1); s.set("nbg0.pattern", 0x8200); sprite5(s, 3, 3, 2); },
     3, 3, 248, 0, 0, kNbg0},
    {"a per-line back screen",
     [](Kex2State& s) { s.set("back.per_line", 1); s.vram16(0x3F000 + 2 * 7, 0x001F); }, 100, 7, 248, 0, 0, kBackScreen},
    {"line scroll at interval 1",
     line_scrolled,
     0, 5, 8, 8, 8, kBackScreen},
    {"line scroll at interval 1 leaves line 3",
     line_scrolled,
     0, 3, 248, 0, 0, kNbg0},
};

}  // namespace

std::span<const Kex2Case> kex2_cases() { return kCases; }

}  // namespace kelvarn::test
