// The KEX2 planes over the sprites and the cells of them that hold something, on fields built by hand.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gfx/plane_covers.h"
#include "gfx/planes_over_sprites.h"
#include "support/kex2_state.h"

namespace kelvarn::gfx {
namespace {

using test::Kex2State;

// Bit n of the mask stands for NBGn. A plane must be on and have a priority strictly greater than
// all eight sprite priorities, so a single sprite register at 7 is enough to rule out a plane at
// 7.
TEST(PlanesOverSpritesTest, APlaneCountsOnlyWhenOnAndAboveEverySprite) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, uint32_t>> fields;
    int32_t mask;
  };
  const std::vector<Case> cases = {
      {"NBG0 at 7 over sprites at 6", {{"nbg0.on", 1}, {"nbg0.priority", 7}}, 1},
      {"the first sprite at 7", {{"nbg0.on", 1}, {"nbg0.priority", 7}, {"sprite.priority0", 7}}, 0},
      {"the last sprite at 7", {{"nbg0.on", 1}, {"nbg0.priority", 7}, {"sprite.priority7", 7}}, 0},
      {"NBG0 off", {{"nbg0.priority", 7}}, 0},
      {"equal to the sprites is not above", {{"nbg1.on", 1}, {"nbg1.priority", 6}}, 0},
      {"NBG1, NBG2 and NBG3 each by its own priority",
       {{"nbg1.on", 1}, {"nbg1.priority", 7}, {"nbg2.on", 1}, {"nbg2.priority", 7}, {"nbg3.on", 1},
        {"nbg3.priority", 5}, {"nbg0.priority", 7}},
       0b0110},
      {"NBG3 alone", {{"nbg3.on", 1}, {"nbg3.priority", 7}}, 0b1000},
  };
  for (const Case& c : cases) {
    Kex2State k;
    // All eight start at 6 and the case's own fields are set afterwards, so a case can raise one
    // sprite priority.
    for (int p = 0; p < 8; ++p) k.set("sprite.priority" + std::to_string(p), 6);
    for (const auto& [field, value] : c.fields) k.set(field, value);
    EXPECT_EQ(planes_over_sprites(k.regs.data()), c.mask) << c.what;
  }
}

// NBG0 with one-word names, its map's four planes all plane number 4 (page 4, away from the
// characters at the start of video RAM).
Kex2State cell_plane() {
  Kex2State k;
  k.set("nbg0.on", 1);
  k.set("nbg0.pattern", 0x8000);
  k.set("nbg0.map01", 0x0404);
  k.set("nbg0.map23", 0x0404);
  return k;
}

// Starts from an empty list because append_plane_covers only adds to what it is given; the result
// is then exactly what this one plane contributed.
std::vector<PlaneCover> covers_of(const Kex2State& k, int32_t plane, int32_t width, int32_t height) {
  std::vector<PlaneCover> covers;
  append_plane_covers(k.regs.data(), k.vram.data(), plane, width, height, covers);
  return covers;
}

// A cell with a filled character is set up as well, which would give an 8 x 8 cover if the plane
// were read as cells. The bitmap setting has to win and give one cover of the whole screen. NBG1
// is then asked for without being turned on: the caller chooses the plane, and its on bit is not
// consulted here.
TEST(PlaneCoversTest, ABitmapPlaneCoversTheWholeScreenOnce) {
  Kex2State k = cell_plane();
  k.set("nbg0.bitmap", 1);
  k.one_word_name(4, false, 0, 0, 1);
  k.vram8(32, 0xFF);
  EXPECT_EQ(covers_of(k, 0, 352, 224), (std::vector<PlaneCover>{{0, 0, 351, 223}}));
  k.set("nbg0.bitmap", 0);
  k.set("nbg1.bitmap", 1);
  EXPECT_EQ(covers_of(k, 1, 320, 240), (std::vector<PlaneCover>{{0, 0, 319, 239}}));
}

// A cell's place on screen is its map position times 8 less the scroll, and the covers come row by
// row, left to right. Column 44 starts at 352 - 3 = 349 and is cut at 351; row 29 starts at 232 -
// 13 = 219 and is cut at 223.
TEST(PlaneCoversTest, ScrolledCellsStartLeftOfTheScreenAndAreClippedToIt) {
  Kex2State k = cell_plane();
  k.set("nbg0.scroll_x", 3);
  k.set("nbg0.scroll_y", 8 + 5);
  // The cell at map row 1, column 0 starts at x -3, y -5; column 44 reaches past x 351.
  k.one_word_name(4, false, 1, 0, 1);
  k.one_word_name(4, false, 1, 44, 1);
  k.one_word_name(4, false, 29, 20, 1);
  // One nonzero byte anywhere in a character makes its cell count, so setting only the last one
  // shows that the scan reaches the end.
  k.vram8(32 + 31, 0x01);  // the last byte of character 1
  EXPECT_EQ(covers_of(k, 0, 352, 224),
            (std::vector<PlaneCover>{{0, 0, 4, 2}, {349, 0, 351, 2}, {157, 219, 164, 223}}));
}

TEST(PlaneCoversTest, TheMapPositionPicksThePlaneAndItsPage) {
  // Map planes 4, 5 / 6, 7 of one page each: scrolled to the last column of the first plane, the
  // second column on screen is the second plane's first.
  Kex2State k = cell_plane();
  // Each map word holds two plane numbers, the low byte for the left plane: 4 then 5 above, 6 then
  // 7 below.
  k.set("nbg0.map01", 0x0504);
  k.set("nbg0.map23", 0x0706);
  // Scroll 504 is the start of column 63, the last of a 64-cell page, and the same holds for rows.
  // The four cells in the screen's top left corner therefore come from four different planes, each
  // with its name at the page corner that meets the others.
  k.set("nbg0.scroll_x", 512 - 8);
  k.set("nbg0.scroll_y", 512 - 8);
  k.one_word_name(4, false, 63, 63, 1);
  k.one_word_name(5, false, 63, 0, 1);
  k.one_word_name(6, false, 0, 63, 1);
  k.one_word_name(7, false, 0, 0, 1);
  k.vram8(32, 0x10);
  EXPECT_EQ(covers_of(k, 0, 320, 224), (std::vector<PlaneCover>{{0, 0, 7, 7}, {8, 0, 15, 7}, {0, 8, 7, 15}, {8, 8, 15, 15}}));

  // Two pages wide: plane number 5 loses bit 0, so the second page of plane 4 follows page 4.
  Kex2State wide = cell_plane();
  // With the bit kept, plane 5 would begin at page 5 and dot 512 would fall in the page after it.
  // With the bit dropped the plane is pages 4 and 5, so dot 512 is the first cell of page 5, where
  // the name is put.
  wide.set("nbg0.plane_size", 1);
  wide.set("nbg0.map01", 0x0505);
  wide.set("nbg0.scroll_x", 512);
  wide.one_word_name(5, false, 0, 0, 1);
  wide.vram8(32, 0x10);
  EXPECT_EQ(covers_of(wide, 0, 320, 224), (std::vector<PlaneCover>{{0, 0, 7, 7}}));

  // The map of four one-page planes wraps at 1024 dots each way.
  Kex2State wrap = cell_plane();
  wrap.set("nbg0.map01", 0x0504);
  wrap.set("nbg0.map23", 0x0706);
  // 1024 dots are two planes of 512, so this scroll shows the same cell as a scroll of 0.
  wrap.set("nbg0.scroll_x", 1024);
  wrap.set("nbg0.scroll_y", 1024);
  wrap.one_word_name(4, false, 0, 0, 1);
  wrap.vram8(32, 0x10);
  EXPECT_EQ(covers_of(wrap, 0, 8, 8), (std::vector<PlaneCover>{{0, 0, 7, 7}}));
}

// Each case fills the last byte of the character it expects, so a wrongly decoded number finds
// nothing there. In the first case, name 0x7FF keeps its low ten bits, 0x3FF, and supplement 3
// goes above them: 0x3FF + 0xC00 = 0xFFF. In the second, 0x401 keeps 1, the supplement's upper
// bits make it 0x1C01, and times 4 plus the low two bits gives 0x7006.
TEST(PlaneCoversTest, TheCharacterNumberFollowsTheNameMode) {
  struct Case {
    const char* what;
    uint32_t control;
    bool big;
    uint32_t name;       // one-word name, or the second word of a two-word name
    uint32_t character;  // the character it selects
  };
  const std::vector<Case> cases = {
      {"one word, 1 x 1, supplement bits above the name", 0x8000 | 0x03, false, 0x7FF, 0x3FF + (3u << 10)},
      {"one word, 2 x 2, supplement bits and the low two", 0x8000 | 0x1E, true, 0x401, (0x1Cu << 8 | 1) << 2 | 2},
      {"one word, supplement mode 1, 1 x 1", 0xC000 | 0x1F, false, 0xF012, 0x012 + (0x1Cu << 10)},
      {"one word, supplement mode 1, 2 x 2", 0xC000 | 0x1D, true, 0x0801, (0x801u << 2) | 1},
      {"two words: the second is the character", 0x001F, false, 0x1234, 0x1234},
  };
  for (const Case& c : cases) {
    Kex2State k = cell_plane();
    k.set("nbg0.pattern", c.control);
    k.set("nbg0.big", c.big ? 1 : 0);
    if ((c.control & 0x8000) != 0) {
      k.one_word_name(4, c.big, 0, 0, c.name);
    } else {
      // The first word is all ones to show that none of its bits reach the character number, nor
      // do the supplement bits in the control word.
      k.two_word_name(4, c.big, 0, 0, 0xFFFF, c.name);
    }
    // A 2 x 2 character is four cells of 32 bytes, so its last byte is 127. It covers one 16 x 16
    // square, not four small ones.
    const uint32_t last = c.big ? 127 : 31;
    k.vram8(c.character * 32 + last, 0x80);
    const int32_t cell = c.big ? 16 : 8;
    EXPECT_EQ(covers_of(k, 0, 16, 16), (std::vector<PlaneCover>{{0, 0, cell - 1, cell - 1}})) << c.what;
    // Clearing that byte again must remove the cover, which shows that nothing else in video RAM
    // caused it.
    k.vram8(c.character * 32 + last, 0);
    EXPECT_TRUE(covers_of(k, 0, 16, 16).empty()) << c.what;
  }
}

// The 64 dots of a cell take 4, 8, 16 or 32 bits each, hence 32, 64, 128 or 256 bytes; setting 4
// is as large as setting 3. The character number counts steps of 32 bytes whatever the colour
// count, so character 8 starts at byte 256 in every case.
TEST(PlaneCoversTest, TheColourCountSetsHowManyBytesACharacterHas) {
  struct Case {
    const char* plane;
    int32_t n;
    uint32_t colours;
    uint32_t bytes;  // bytes of a 1 x 1 character
  };
  const std::vector<Case> cases = {
      {"nbg0", 0, 0, 32}, {"nbg0", 0, 1, 64}, {"nbg0", 0, 2, 128}, {"nbg0", 0, 3, 256}, {"nbg0", 0, 4, 256},
      {"nbg1", 1, 3, 256}, {"nbg2", 2, 1, 64}, {"nbg3", 3, 1, 64},  {"nbg3", 3, 0, 32},
  };
  for (const Case& c : cases) {
    Kex2State k;
    const std::string p = c.plane;
    k.set(p + ".pattern", 0x8000);
    k.set(p + ".map01", 0x0404);
    k.set(p + ".map23", 0x0404);
    k.set(p + ".colours", c.colours);
    k.one_word_name(4, false, 0, 0, 8);
    // The last byte inside the character must count, and the first byte after it, set below, must
    // not. Together they pin the size exactly.
    k.vram8(8 * 32 + c.bytes - 1, 1);
    EXPECT_EQ(covers_of(k, c.n, 8, 8).size(), 1u) << c.plane << " colours " << c.colours;
    k.vram8(8 * 32 + c.bytes - 1, 0);
    k.vram8(8 * 32 + c.bytes, 1);
    EXPECT_TRUE(covers_of(k, c.n, 8, 8).empty()) << c.plane << " colours " << c.colours;
  }
}

// Unlike append_plane_covers, plane_covers empties the list first, so the old entry goes and each
// later call shows only its own mask's planes. NBG0's cell comes before NBG1's whole screen
// because planes are taken from the lowest bit up. A mask of 0 still empties the list.
TEST(PlaneCoversTest, TheMaskedPlanesFollowInOrderIntoAnEmptiedList) {
  Kex2State k = cell_plane();
  k.set("nbg1.bitmap", 1);
  k.one_word_name(4, false, 0, 1, 1);
  k.vram8(32, 1);
  std::vector<PlaneCover> covers = {{9, 9, 9, 9}};
  plane_covers(k.regs.data(), k.vram.data(), 0b0011, 320, 224, covers);
  EXPECT_EQ(covers, (std::vector<PlaneCover>{{8, 0, 15, 7}, {0, 0, 319, 223}}));
  plane_covers(k.regs.data(), k.vram.data(), 0b0010, 320, 224, covers);
  EXPECT_EQ(covers, (std::vector<PlaneCover>{{0, 0, 319, 223}}));
  plane_covers(k.regs.data(), k.vram.data(), 0, 320, 224, covers);
  EXPECT_TRUE(covers.empty());
}

}  // namespace
}  // namespace kelvarn::gfx
