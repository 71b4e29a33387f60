/*
 * Builds a fixed list of hand-worked drawing cases: an entry pairs an erase colour and a function
 * that writes a command table with the pixels that table must give. The input side goes through
 * Kex1Table by way of `commands` and `texels`, while `row`, `box` and `join` spell out the
 * expected words. Nothing is drawn here; `build` writes only the bytes its case needs, so it
 * expects a zeroed table. The list is a static made on the first call, so the span handed out
 * stays valid until the program ends.
 */
#include "support/kex1_cases.h"

namespace kelvarn::test {

namespace {

// In the 8-byte units of the command fields this is 0x2000, so gouraud table 0x2000 lies on the
// same bytes. A case that needs texels and a table together must put the table elsewhere, as the
// shaded sprite does with 0x3000 (byte 0x18000).
constexpr uint32_t kCharacter = 0x10000;  // where the cases' character data lies
// The colour mode sits in bits 3 to 5 of the draw mode, so mode 5 becomes 0x28 and can be ORed
// with the flags below.
constexpr uint16_t kColourMode(uint32_t cm) { return uint16_t(cm << 3); }
// kUserClipOutside only has an effect together with kUserClipOn; the user clip case draws one
// rectangle with it alone to pin that.
constexpr uint16_t kSpd = 0x40, kEcd = 0x80, kMesh = 0x100, kUserClipOn = 0x400, kUserClipOutside = 0x200;

// Pixels (x0 + i, y) with the given words.
std::vector<Kex1Pixel> row(int32_t x0, int32_t y, std::initializer_list<uint16_t> words) {
  std::vector<Kex1Pixel> out;
  for (uint16_t w : words) out.push_back({x0++, y, w});
  return out;
}

std::vector<Kex1Pixel> join(std::initializer_list<std::vector<Kex1Pixel>> parts) {
  std::vector<Kex1Pixel> out;
  // Parts are appended as they are: a pixel given in two parts appears twice, so cut overlaps out
  // beforehand, as the two-polygon case does with its first square.
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Every pixel of the rectangle, in one word.
std::vector<Kex1Pixel> box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t word) {
  std::vector<Kex1Pixel> out;
  // Both corners are included, so box(2, 0, 4, 1, w) gives 3 x 2 = 6 pixels.
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) out.push_back({x, y, word});
  return out;
}

Kex1Cmd rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colr) {
  // Code 4 is the polygon; the corners run A top left, B top right, C bottom right, D bottom left,
  // which is also the order of the four gouraud colours.
  return kex1_quad(4, {x0, y0, x1, y0, x1, y1, x0, y1}, colr);
}

// A table of commands at 0, 32, 64, ... and then the end command.
void commands(Kex1Table& t, std::initializer_list<Kex1Cmd> list) {
  uint32_t at = 0;
  for (const Kex1Cmd& c : list) {
    t.put(at, c);
    at += 32;
  }
  // With an empty list the end command lands at 0, which is what the first case relies on.
  t.put(at, kex1_end());
}

// Texels 0, 1, ... of the case character in a colour mode.
void texels(Kex1Table& t, uint32_t cm, uint32_t first, std::initializer_list<uint32_t> values) {
  // Texels are numbered through the whole character, so in an 8-wide sprite `first` = 8 starts the
  // second row.
  for (uint32_t v : values) t.texel(cm, kCharacter, first++, v);
}

const std::vector<Kex1Case>& cases() {
  // Entries follow the field order of Kex1Case; leaving out the last value keeps `chunks` at -1.
  // Many cases erase with 1, a word their commands never draw, so a 1 in an expected row marks a
  // pixel that must stay undrawn.
  static const std::vector<Kex1Case> list = {
      {"a first command that ends leaves the erase colour", 0x1234,
       [](Kex1Table& t) { commands(t, {}); }, {}, true, 0},
      {"an 8 x 1 sprite of 16-bit words is one chunk", 1,
       [](Kex1Table& t) {
         // Bit 15 is set in all eight words, so they are drawn without SPD, and their low bits
         // show which column each pixel came from.
         texels(t, 5, 0, {0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007});
         commands(t, {kex1_sprite(0, 0, 8, 1, kCharacter, 0).mode(kColourMode(5))});
       },
       row(0, 0, {0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007}), true, 1},
      {"a 3-pixel line leaves the rest of its chunk with erase 0x8000", 0x8000,
       [](Kex1Table& t) { commands(t, {kex1_quad(6, {0, 0, 2, 0, 0, 0, 0, 0}, 0x7C00)}); },
       row(0, 0, {0x7C00, 0x7C00, 0x7C00}), true, 1},
      {"the later of two polygons wins", 1,
       [](Kex1Table& t) { commands(t, {rectangle(0, 0, 3, 3, 0x001F), rectangle(2, 2, 5, 5, 0x03E0)}); },
       join({box(0, 0, 3, 1, 0x001F), row(0, 2, {0x001F, 0x001F}), row(0, 3, {0x001F, 0x001F}),
             box(2, 2, 5, 5, 0x03E0)}),
       true},
      {"a polygon edge (0, 0)-(3, 1) draws the gap pixel (2, 0)", 1,
       [](Kex1Table& t) { commands(t, {kex1_quad(4, {0, 0, 3, 1, 3, 1, 0, 0}, 0x1111)}); },
       join({row(0, 0, {0x1111, 0x1111, 0x1111}), row(2, 1, {0x1111, 0x1111})}), true},
      {"the same line drawn by a line command has no gap", 1,
       [](Kex1Table& t) { commands(t, {kex1_quad(6, {0, 0, 3, 1, 0, 0, 0, 0}, 0x1111)}); },
       join({row(0, 0, {0x1111, 0x1111}), row(2, 1, {0x1111, 0x1111})}), true},
      {"a falling edge puts its gap on the other side", 1,
       [](Kex1Table& t) { commands(t, {kex1_quad(4, {0, 1, 3, 0, 3, 0, 0, 1}, 0x2222)}); },
       join({row(0, 1, {0x2222, 0x2222}), row(1, 0, {0x2222, 0x2222, 0x2222})}), true},
      {"4-bit bank colours: nibble 0 only with SPD, 0xF only with ECD", 1,
       [](Kex1Table& t) {
         // The bank 0x1230 gives the upper 12 bits and the nibble the lower 4: nibble 5 becomes
         // 0x1235. The second and third texels are the two special values.
         texels(t, 0, 0, {5, 0, 0xF, 1, 2, 3, 4, 6});
         // The same character is drawn with neither flag, with SPD alone and with ECD alone, so a
         // mix-up of the two flags shows in rows 1 and 2.
         commands(t, {kex1_sprite(0, 0, 8, 1, kCharacter, 0x1230), kex1_sprite(0, 1, 8, 1, kCharacter, 0x1230).mode(kSpd),
                      kex1_sprite(0, 2, 8, 1, kCharacter, 0x1230).mode(kEcd)});
       },
       join({row(0, 0, {0x1235, 1, 1, 0x1231, 0x1232, 0x1233, 0x1234, 0x1236}),
             row(0, 1, {0x1235, 0x1230, 1, 0x1231, 0x1232, 0x1233, 0x1234, 0x1236}),
             row(0, 2, {0x1235, 1, 0x123F, 0x1231, 0x1232, 0x1233, 0x1234, 0x1236})}),
       true},
      {"4-bit look-up table colours", 1,
       [](Kex1Table& t) {
         texels(t, 1, 0, {1, 2, 0xF, 8, 0, 1, 1, 1});
         // Entry i repeats its index in three hex digits, so nibble 2 must read 0x8222. The table
         // starts at byte 0x3000 x 8 = 0x18000, clear of the character, and the sprite names it
         // through its colour field.
         for (uint32_t i = 0; i < 16; ++i) t.lut(0x3000, i, uint16_t(0x8000 | i * 0x111));
         // ECD lets nibble 0xF through to entry 15, 0x8FFF. Nibble 0 stays undrawn without SPD
         // although entry 0 holds a colour.
         commands(t, {kex1_sprite(0, 0, 8, 1, kCharacter, 0x3000).mode(kColourMode(1) | kEcd)});
       },
       row(0, 0, {0x8111, 0x8222, 0x8FFF, 0x8888, 1, 0x8111, 0x8111, 0x8111}), true},
      {"8-bit colours keep the bank's bits above masks 63, 127 and 255", 1,
       [](Kex1Table& t) {
         // 0xC1 has bits above both smaller masks: with the bank 0x1234 it gives 0x1200 | 0x01
         // under 63, 0x1200 | 0x41 under 127 and 0x1200 | 0xC1 under 255. Whether 0x00 and 0xFF
         // are drawn is decided on the whole byte, before masking.
         texels(t, 2, 0, {0xC1, 0x00, 0xFF, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1});
         commands(t, {kex1_sprite(0, 0, 8, 1, kCharacter, 0x1234).mode(kColourMode(2)),
                      kex1_sprite(0, 1, 8, 1, kCharacter, 0x1234).mode(kColourMode(3)),
                      kex1_sprite(0, 2, 8, 1, kCharacter, 0x1234).mode(kColourMode(4) | kSpd | kEcd)});
       },
       join({row(0, 0, {0x1201, 1, 1, 0x1201, 0x1201, 0x1201, 0x1201, 0x1201}),
             row(0, 1, {0x1241, 1, 1, 0x1241, 0x1241, 0x1241, 0x1241, 0x1241}),
             row(0, 2, {0x12C1, 0x1200, 0x12FF, 0x12C1, 0x12C1, 0x12C1, 0x12C1, 0x12C1})}),
       true},
      {"16-bit words: bit 15 clear only with SPD, 0x7FFF only with ECD", 1,
       [](Kex1Table& t) {
         // 0x7FFF also has bit 15 clear, so it needs both SPD and ECD and appears only in the last
         // row. 0xFFFF is an ordinary colour and appears in all three.
         texels(t, 5, 0, {0x8123, 0x0123, 0x7FFF, 0xFFFF, 0x8000, 0x8000, 0x8000, 0x8000});
         // Modes 5, 6 and 7 must all read 16-bit words, so one row uses each.
         commands(t, {kex1_sprite(0, 0, 8, 1, kCharacter, 0).mode(kColourMode(5)),
                      kex1_sprite(0, 1, 8, 1, kCharacter, 0).mode(kColourMode(6) | kSpd),
                      kex1_sprite(0, 2, 8, 1, kCharacter, 0).mode(kColourMode(7) | kSpd | kEcd)});
       },
       join({row(0, 0, {0x8123, 1, 1, 0xFFFF, 0x8000, 0x8000, 0x8000, 0x8000}),
             row(0, 1, {0x8123, 0x0123, 1, 0xFFFF, 0x8000, 0x8000, 0x8000, 0x8000}),
             row(0, 2, {0x8123, 0x0123, 0x7FFF, 0xFFFF, 0x8000, 0x8000, 0x8000, 0x8000})}),
       true},
      {"mesh keeps the pixels whose x + y is even", 1,
       [](Kex1Table& t) { commands(t, {rectangle(0, 0, 3, 1, 0x4444).mode(kMesh)}); },
       join({row(0, 0, {0x4444, 1, 0x4444, 1}), row(0, 1, {1, 0x4444, 1, 0x4444})}), true},
      {"gouraud: flat with bit 15 clear, 0x4210 ends unchanged, the channels clamped", 1,
       [](Kex1Table& t) {
         // The tables are 8 bytes long, so units 0x2000 to 0x2002 lie side by side. They share the
         // character's address, which is harmless as polygons read no texels.
         t.gouraud(0x2000, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF);
         t.gouraud(0x2001, 0x4210, 0x4210, 0x4210, 0x4210);
         t.gouraud(0x2002, 0, 0, 0, 0);
         // 0x1234 has bit 15 clear and must ignore its table of 31s. 0x9234 is shaded with 16 in
         // every channel, the neutral value, and so comes out the same.
         Kex1Cmd flat = rectangle(0, 0, 1, 0, 0x1234).mode(4), same = rectangle(0, 2, 1, 2, 0x9234).mode(4);
         // 0xC210 has 16 in every channel: the table of 31s gives 16 + 31 - 16 = 31, hence 0xFFFF,
         // and the table of zeros gives 16 + 0 - 16 = 0, hence 0x8000.
         Kex1Cmd bright = rectangle(0, 4, 1, 4, 0xC210).mode(4), dark = rectangle(0, 6, 1, 6, 0xC210).mode(4);
         flat.gouraud = 0x2000, same.gouraud = 0x2001, bright.gouraud = 0x2000, dark.gouraud = 0x2002;
         commands(t, {flat, same, bright, dark});
       },
       join({row(0, 0, {0x1234, 0x1234}), row(0, 2, {0x9234, 0x9234}), row(0, 4, {0xFFFF, 0xFFFF}),
             row(0, 6, {0x8000, 0x8000})}),
       true},
      {"gouraud shading along a sprite line and down its edges", 1,
       [](Kex1Table& t) {
         texels(t, 5, 0, {0xC210, 0xC210, 0xC210, 0xC210, 0xC210, 0xC210, 0xC210, 0xC210});
         // A and D are dark, B and C bright, so the shade rises from left to right. A channel
         // value of 4 packs to 0x1084, or 0x9084 with bit 15 kept.
         t.gouraud(0x3000, 0x0000, 0x7FFF, 0x7FFF, 0x0000);
         // The 8 texels are shrunk to 4 pixels; as they are all alike, the column choice cannot
         // disturb the shading result.
         Kex1Cmd c = kex1_scaled(0, 0, 0, 3, 0, 8, 1, kCharacter, 0).mode(kColourMode(5) | 4);
         c.gouraud = 0x3000;
         commands(t, {c});
       },
       // Channels of 16 take the interpolation from 0 to 31 over 4 pixels: 4, 12, 20, 28.
       row(0, 0, {0x9084, 0xB18C, 0xD294, 0xF39C}), true},
      {"user clip: drawn inside, or outside with bit 9", 1,
       [](Kex1Table& t) {
         // A user clip holds for the commands after it until the next one replaces it. Columns 2
         // to 4 are kept in the first pair and left out in the second, leaving 0 to 1 and 5 to 7.
         commands(t, {kex1_user_clip(2, 0, 4, 1), rectangle(0, 0, 7, 1, 0x0F0F).mode(kUserClipOn),
                      kex1_user_clip(2, 3, 4, 4), rectangle(0, 3, 7, 4, 0x0F0F).mode(kUserClipOn | kUserClipOutside),
                      rectangle(0, 6, 7, 6, 0x0F0F).mode(kUserClipOutside)});
       },
       join({box(2, 0, 4, 1, 0x0F0F), box(0, 3, 1, 4, 0x0F0F), box(5, 3, 7, 4, 0x0F0F), box(0, 6, 7, 6, 0x0F0F)}),
       true},
      {"horizontal and vertical flips", 1,
       [](Kex1Table& t) {
         texels(t, 5, 0, {0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007});
         texels(t, 5, 8, {0x8100, 0x8101, 0x8102, 0x8103, 0x8104, 0x8105, 0x8106, 0x8107});
         // The one-row sprite reads only texels 0 to 7; the two-row sprite reads all 16 and swaps
         // its rows, so 0x8100 comes out on top.
         commands(t, {kex1_sprite(0, 0, 8, 1, kCharacter, 0).mode(kColourMode(5)).flip(1),
                      kex1_sprite(0, 2, 8, 2, kCharacter, 0).mode(kColourMode(5)).flip(2)});
       },
       join({row(0, 0, {0x8007, 0x8006, 0x8005, 0x8004, 0x8003, 0x8002, 0x8001, 0x8000}),
             row(0, 2, {0x8100, 0x8101, 0x8102, 0x8103, 0x8104, 0x8105, 0x8106, 0x8107}),
             row(0, 3, {0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007})}),
       true},
      {"texture columns of a 16-wide sprite shrunk to 10, 3 and with draw-mode bit 12", 1,
       [](Kex1Table& t) {
         for (uint32_t u = 0; u < 16; ++u) t.texel(5, kCharacter, u, 0x8000 | u);
         const uint16_t cm = kColourMode(5);
         // Pixel 3 of 10 takes column 7 * 16 / 20 = 5 normally, but 2 * ((14 * 3 + 8) / 18) = 4
         // with bit 12, which yields even columns only. For 3 pixels, the last takes 5 * 16 / 6 =
         // 13 normally and 2 * (5 * 8 / 6) = 12 with the bit.
         commands(t, {kex1_scaled(0, 0, 0, 9, 0, 16, 1, kCharacter, 0).mode(cm),
                      kex1_scaled(0, 0, 1, 9, 1, 16, 1, kCharacter, 0).mode(cm | 0x1000),
                      kex1_scaled(0, 0, 2, 2, 2, 16, 1, kCharacter, 0).mode(cm | 0x1000),
                      kex1_scaled(0, 0, 3, 2, 3, 16, 1, kCharacter, 0).mode(cm)});
       },
       join({row(0, 0, {0x8000, 0x8002, 0x8004, 0x8005, 0x8007, 0x8008, 0x800A, 0x800C, 0x800D, 0x800F}),
             row(0, 1, {0x8000, 0x8002, 0x8004, 0x8004, 0x8006, 0x8008, 0x800A, 0x800A, 0x800C, 0x800E}),
             row(0, 2, {0x8002, 0x8008, 0x800C}), row(0, 3, {0x8002, 0x8008, 0x800D})}),
       true},
      {"the system clip and the frame buffer's right edge", 1,
       [](Kex1Table& t) {
         // The first rectangle comes before the clip command, so only the 512-pixel width cuts it,
         // after x = 511. The clip's corner is included: x = 3 is kept, and row 11 is lost because
         // it lies below 10.
         commands(t, {rectangle(508, 0, 515, 0, 0x5555), kex1_system_clip(3, 10),
                      rectangle(0, 2, 7, 2, 0x6666), rectangle(0, 11, 7, 11, 0x6666)});
       },
       join({row(508, 0, {0x5555, 0x5555, 0x5555, 0x5555}), box(0, 2, 3, 2, 0x6666)}), true},
  };
  return list;
}

}  // namespace

std::span<const Kex1Case> kex1_cases() { return cases(); }

}  // namespace kelvarn::test
