// The course fly-through: the key-frame camera's blend and its two command kinds, the camera
// entries over the cumulative frame counter, the scene loop's end into the name entry, and the
// text pages that run over it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/camera_records.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_0600d000.h"
#include "game/port/page_0600e000.h"
#include "game/port/page_0601f000.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kData = 0x00248000;
// Each list gets 0x100 bytes of the block, enough for 16 key frames or 64 commands or entries.
constexpr uint32_t kKeys = kData + 0x100, kCommands = kData + 0x200, kEntries = kData + 0x300;
constexpr uint32_t kKindTable = 0x0600ED26;
// The scene table holds 16-bit offsets from kSceneBase, not addresses.
constexpr uint32_t kSceneTable = 0x0600E950, kSceneBase = 0x0600E90C;
constexpr uint32_t kBlend = 0x060B2818, kCounter = 0x060B2800, kIndex = 0x060B2804;
constexpr uint32_t kEntry = 0x060B2808, kCommand = 0x060B280C;
constexpr uint32_t kState = kPlayer1Camera, kMatrix = 0x060D1000;
constexpr uint32_t kFadePresets = 0x0600588C;
constexpr uint32_t kPageLists = 0x002BE000, kGlyphs = 0x002BE3D0, kNameTable = 0x25E3C000;
constexpr int32_t kOne = 0x10000;

constexpr std::array<uint32_t, 22> kSceneForeign = {
    0x06013C64, 0x06005EF8, 0x06005F50, 0x06005E54, 0x06005F18, 0x06005F70, 0x060067A4, 0x0601BCB8,
    0x0601D410, 0x060187C0, 0x0601D756, 0x06005E20, 0x06015FBC, 0x06007EAC, 0x06007D2C, 0x060081B8,
    0x06017080, 0x0601BC94, 0x06005E44, 0x06005E74, 0x06016F24, 0x0600F550,
};
// The guest address is a template argument of the stub, so each stub is a separate function and
// must be named at compile time. The index pack expands to one instance per address, which a
// run-time loop could not do.
template <size_t... I>
constexpr std::array<orv::GuestFunction, sizeof...(I)> scene_stubs(std::index_sequence<I...>) {
  return {&keeping_stub<kSceneForeign[I]>...};
}

// Builds a small fly-through in guest memory, made of key frames, commands that refer to them and
// entries that say how long each command runs. Routines outside the ones under test are replaced
// by stubs whose calls can be looked up afterwards.
class FlyThroughTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    static constexpr auto stubs = scene_stubs(std::make_index_sequence<kSceneForeign.size()>{});
    for (size_t i = 0; i < stubs.size(); ++i) m.add_handler(kSceneForeign[i], stubs[i], "stub");
    // Kind 0 interpolates, kind 2 holds, kind 4 names something else.
    m.write16(kKindTable + 0, 4);
    // A kind is a byte offset into this table of halfwords, and the halfword is a distance from
    // the table's own address. Kind 4 therefore leads to 0x0600ED26 + 0x50 = 0x0600ED76, the
    // address the unknown-kind test expects.
    m.write16(kKindTable + 2, 130);
    m.write16(kKindTable + 4, 0x50);
    // The scene's states as the game's table has them.
    const std::pair<uint32_t, uint32_t> states[] = {
        {0, 0x0600E974}, {2, 0x0600E9C8}, {4, 0x0600E9E0}, {6, 0x0600EA08}, {8, 0x0600EA20}, {10, 0x0600EA40}};
    // The state is likewise a byte offset, which is why states are even. State 0 stores 0x0600E974
    // - 0x0600E90C = 0x68.
    for (const auto& [state, routine] : states) m.write16(kSceneTable + state, uint16_t(routine - kSceneBase));
    for (uint32_t p = 0; p < 4; ++p) m.write16(kFadePresets + 20 * p, 1);
    // Course 1's lists; the key frames.
    m.write16(kCourseOffset4, 4);
    // Lists are stored as offsets from the start of the data block, so the block's address is
    // subtracted.
    m.write32(kData + 8, kCommands - kData);
    m.write32(kData + 12, kEntries - kData);
    m.write32(kData + 0x20, kKeys - kData);
    key(0, {0, 0, 0}, 0, 0);
    key(1, {0x20000, -0x40000, kOne}, 0x1000, -0x2000);
    key(2, {-kOne, 3 * kOne, 5 * kOne}, -0x7000, 0x4000);
    // Text pages of no items.
    for (uint32_t p = 0; p < 16; ++p) m.write32(kPageLists + 4 * p, kPageLists + 0x100);
    m.write16(kPageLists + 0x100, 0xFFFF);
  }

  // A key frame takes 16 bytes: three position words followed by two 16-bit angles.
  void key(uint32_t n, std::array<int32_t, 3> p, int16_t ax, int16_t ay) {
    const uint32_t k = kKeys + 16 * n;
    for (uint32_t i = 0; i < 3; ++i) m.write32(k + 4 * i, uint32_t(p[i]));
    m.write16(k + 12, uint16_t(ax));
    m.write16(k + 14, uint16_t(ay));
  }
  // Commands are four bytes apart and the fourth byte is not written. The second byte is the
  // number of the first key frame; the third is the number of the second, which a holding command
  // does not use.
  void command(uint32_t n, int8_t kind, int8_t l, int8_t k) {
    m.write8(kCommands + 4 * n, uint8_t(kind));
    m.write8(kCommands + 4 * n + 1, uint8_t(l));
    m.write8(kCommands + 4 * n + 2, uint8_t(k));
  }
  // An entry is a pair of halfwords, the frame at which it ends, counted from the start of the
  // scene, and the number of its command.
  void entries(std::vector<std::pair<int16_t, int16_t>> list) {
    for (uint32_t i = 0; i < list.size(); ++i) {
      m.write16(kEntries + 4 * i, uint16_t(list[i].first));
      m.write16(kEntries + 4 * i + 2, uint16_t(list[i].second));
    }
  }
  int32_t word(uint32_t a) { return int32_t(m.read32(a)); }
};

TEST_F(FlyThroughTest, BlendGrowsBy131AStepInHalvesAt60HzAndStopsAtOne) {
  command(0, 0, 0, 1);
  entries({{100, 0}});
  f_0600ecf0();
  struct Case {
    uint8_t tick;
    bool sub;
    int32_t from, to;
  } cases[] = {
      {30, false, 0, 131},
      {60, false, 0, 65},
      {60, true, 65, 131},
      {30, false, kOne - 100, kOne},
      {60, true, kOne, kOne},
  };
  for (const Case& c : cases) {
    m.tick = c.tick;
    m.one_field = c.tick == 60;
    m.sub = c.sub;
    m.write32(kBlend, uint32_t(c.from));
    f_0600ed08(kMatrix, kState);
    EXPECT_EQ(word(kBlend), c.to) << int(c.tick) << " " << c.sub << " " << c.from;
  }
}

TEST_F(FlyThroughTest, InterpolatesHalfwayAndHoldsAKeyFrame) {
  command(0, 0, 0, 1);
  command(1, 2, 2, 0);
  entries({{100, 0}, {200, 1}});
  f_0600ecf0();
  // The blend is advanced before it is used, so starting 131 short of 0x8000 makes the frame come
  // out exactly halfway.
  m.write32(kBlend, 0x8000 - 131);
  f_0600ebc8(0, kState);
  EXPECT_EQ(m.read32(0x060B2810), kKeys);
  EXPECT_EQ(m.read32(0x060B2814), kKeys + 16);
  EXPECT_EQ(word(0x060B281C), kOne);
  EXPECT_EQ(word(0x060B2820), -0x20000);
  EXPECT_EQ(word(0x060B2824), 0x8000);
  EXPECT_EQ(word(0x060B2828), 0x800);
  EXPECT_EQ(word(0x060B282C), -0x1000);
  EXPECT_EQ(word(kState + CameraState::kX), kOne);
  EXPECT_EQ(word(kState + CameraState::kZ), 0x8000);
  // The yaw is the negated second angle: -0x1000 is stored as 0x1000 here, and the held 0x4000
  // below becomes 0xC000.
  EXPECT_EQ(m.read16(kState + CameraState::kYaw), 0x1000u);
  // The ground probe at the camera's x and z (the view's turns need the game's sine table).
  EXPECT_EQ(word(0x060B2618), kOne);
  EXPECT_EQ(word(0x060B2620), 0x8000);
  EXPECT_EQ(calls_to(0x06007EAC).at(0)[0], 0x060B2600u);

  // Holding key frame 2: its values as they are, the second key frame -1, the blend untouched.
  m.write16(kIndex, 1);
  // Writing the index alone does not change the camera; this call loads the entry's command, so it
  // has to come before the next blend step.
  f_0600ee30();
  m.write32(kBlend, 77);
  f_0600ed08(kMatrix, kState);
  EXPECT_EQ(m.read32(0x060B2810), kKeys + 32);
  EXPECT_EQ(m.read32(0x060B2814), 0xFFFFFFFFu);
  EXPECT_EQ(word(0x060B281C), -kOne);
  EXPECT_EQ(word(0x060B2824), 5 * kOne);
  EXPECT_EQ(word(0x060B2828), -0x7000);
  EXPECT_EQ(word(kBlend), 77);
  EXPECT_EQ(m.read16(kState + CameraState::kYaw), 0xC000u);
}

TEST_F(FlyThroughTest, AnUnknownCommandKindStopsWithItsAddress) {
  command(0, 4, 0, 1);
  entries({{100, 0}});
  f_0600ecf0();
  // A result of 0 from rfind with position 0 means that the text starts with this message;
  // anything after it is ignored.
  EXPECT_EQ(fatal_text([] { f_0600ed08(kMatrix, kState); }).rfind("reached unported function f_0600ed76", 0), 0u);
}

TEST_F(FlyThroughTest, EntryEndFramesAreCumulative) {
  // The commands are assigned to the entries in reverse, so a routine that used the entry index as
  // the command number would pick the wrong one.
  for (uint32_t n = 0; n < 5; ++n) command(n, 0, 0, 1);
  entries({{3, 4}, {5, 3}, {6, 2}, {8, 1}, {9, 0}});
  f_0600ecf0();
  EXPECT_EQ(m.read32(kEntry), kEntries);
  EXPECT_EQ(m.read32(kCommand), kCommands + 16);
  std::vector<uint32_t> index;
  m.write8(kRaceState, 0);
  for (int step = 1; step <= 9; ++step) {
    // A recognisable value is put back before each step, so that after the last step it shows
    // whether the blend was reset.
    m.write32(kBlend, 500);
    f_0600ee00();
    index.push_back(m.read16(kIndex));
    if (index.back() > 0) {
      EXPECT_EQ(m.read32(kCommand), kCommands + 4 * (4 - index.back()));
    }
  }
  // An entry ends on the step at which the counter reaches its end frame. End frame 3 moves to
  // index 1 on step 3, and 5, 6 and 8 follow; at 9 there is no next entry, so the index stays at
  // 4.
  EXPECT_EQ(index, (std::vector<uint32_t>{0, 0, 1, 1, 2, 3, 3, 4, 4}));
  EXPECT_EQ(word(kCounter), 9);
  EXPECT_EQ(m.read16(0x060B2806), 9u);
  EXPECT_EQ(m.read8(kRaceState), 8u);  // the last entry's end
  EXPECT_EQ(word(kBlend), 500);        // not reset when the scene leaves
  EXPECT_EQ(calls_to(0x06015FBC).size(), 5u);
}

TEST_F(FlyThroughTest, TheLastEntryLeadsThroughStates8And10ToTheNameEntry) {
  command(0, 2, 0, 0);
  entries({{2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
  f_0600ecf0();
  // Starts in the last entry with the counter at 5, one whole step before its end frame of 6, so
  // the scene begins to leave almost at once.
  m.write16(kIndex, 4);
  m.write32(kCounter, 5);
  f_0600ee30();
  m.write8(kRaceState, 0);
  f_0601f3f0(1470);
  ASSERT_TRUE(run_screen(40, f_0600e8f4));
  EXPECT_EQ(m.read32(kModePointer), 0x0602FFD0u);
  EXPECT_EQ(m.read8(kRaceState), 10u);
  EXPECT_EQ(calls_to(0x06016F3C).at(0), (std::array<uint32_t, 4>{0, 0, 64, 0}));
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0);
  EXPECT_EQ(m.read8(0x060AA80D) & 1, 1);
  EXPECT_FALSE(m.one_field);
  // 1470 divided over 11 pages gives 133 fields a page, so a smaller value means the countdown has
  // run.
  EXPECT_LT(m.read32(0x060D01C4), 133u);  // the text pages stepped
}

TEST_F(FlyThroughTest, StartLeavesAndAnUnknownStateStops) {
  command(0, 2, 0, 0);
  // The end frame of 900 is far beyond the 60 fields allowed, so only the button press can end the
  // scene.
  entries({{900, 0}});
  f_0600ecf0();
  f_0601f3f0(1470);
  m.write8(kRaceState, 0);
  m.per_field_hook = [](orv::Machine& mm) {
    if (mm.field == 6) mm.write16(kPadPressed1, 0x0800);
  };
  ASSERT_TRUE(run_screen(60, f_0600e8f4));
  EXPECT_EQ(m.read32(kModePointer), 0x0602FFD0u);
  m.write8(kRaceState, 12);
  // The set-up writes no offset for state 12, and the expected address is the base itself, which
  // is what an offset of 0 gives.
  EXPECT_EQ(fatal_text([] { f_0600e8f4(); }).rfind("reached unported function f_0600e90c", 0), 0u);
}

TEST_F(FlyThroughTest, SixtyHertzLoopsWaitOneFieldAFrame) {
  command(0, 2, 0, 0);
  entries({{900, 0}});
  f_0600ecf0();
  f_0601f3f0(1470);
  m.write8(kRaceState, 0);
  struct Case {
    uint8_t tick;
    bool full_step;
    int32_t counter;  // whole steps in 8 fields
  } cases[] = {{30, false, 4}, {30, true, 8}, {60, false, 4}, {60, true, 8}};
  // Without full_step the counter gains 4 in 8 fields at either rate: at 60 Hz the loop runs every
  // field, but two half steps make one count. With full_step each field counts as a whole step.
  for (const Case& c : cases) {
    m.tick = c.tick;
    m.full_step = c.full_step;
    m.write32(kCounter, 0);
    EXPECT_FALSE(run_screen(8, f_0600e8f4));
    EXPECT_EQ(word(kCounter), c.counter) << int(c.tick) << " " << c.full_step;
  }
}

TEST_F(FlyThroughTest, TextPageTimes) {
  struct Case {
    uint32_t total, per_page;
  } cases[] = {{1470, 133}, {2700 + 90, 253}, {2503, 227}, {11, 0}, {12, 1}};  // 11 x (2^32 / 11) < 2^32
  // The time per page is the total times 2^32 / 11, rounded down, keeping the high word. For 11
  // the product is 4 short of 2^32, so the result is 0 and not 1, while 12 gives 1.
  for (const Case& c : cases) {
    f_0601f3f0(c.total);
    EXPECT_EQ(m.read32(0x060D01C8), c.per_page) << c.total;
    EXPECT_EQ(m.read32(0x060D01C4), c.per_page) << c.total;
    EXPECT_EQ(m.read32(0x060D01C0), 0u);
  }
  // Page times of 0 and 1 advance a page every field; the end shows once past page 10.
  for (uint32_t per : {0u, 1u}) {
    // Pages 0 to 10 make 11, so the end flag first shows on the eleventh call, when the page
    // number becomes 11 - or on the same call for a page time of 0.
    f_0601f3f0(per == 0 ? 0 : 12);
    for (uint32_t field = 1; field <= 12; ++field) {
      const uint8_t end = f_0601f404();
      EXPECT_EQ(m.read32(0x060D01C0), field) << per;
      EXPECT_EQ(end, field > 10 ? 1 : 0) << per << " " << field;
    }
  }
  // 34 gives 3 fields a page. Two calls only count down; the third moves to page 1 and reloads the
  // count with 3.
  f_0601f3f0(34);
  EXPECT_EQ(f_0601f404(), 0);
  EXPECT_EQ(f_0601f404(), 0);
  EXPECT_EQ(m.read32(0x060D01C0), 0u);
  f_0601f404();
  EXPECT_EQ(m.read32(0x060D01C0), 1u);
  EXPECT_EQ(m.read32(0x060D01C4), 3u);
}

TEST_F(FlyThroughTest, APageDrawsExactlyItsGlyphCells) {
  // Glyph 1: 2 x 2 cells; glyph -2 (0xFE): 1 x 3 cells.
  const uint32_t g1 = 0x002BF000, g2 = 0x002BF100;
  m.write32(kGlyphs + 4, g1);
  // Glyph codes are signed bytes, so the table is indexed on both sides of its address, and glyph
  // -2 has its pointer 8 bytes before it.
  m.write32(kGlyphs - 8, g2);
  // A glyph starts with its width and height in cells, followed by the cells row by row.
  m.write16(g1, 2), m.write16(g1 + 2, 2);
  for (uint32_t i = 0; i < 4; ++i) m.write16(g1 + 4 + 2 * i, 0x10 + i);
  m.write16(g2, 1), m.write16(g2 + 2, 3);
  for (uint32_t i = 0; i < 3; ++i) m.write16(g2 + 4 + 2 * i, 0x20 + i);
  // Page 3: an item at row 1, cell 2 with glyphs 1 and -2 and base 0x100 (its 0 byte at an even
  // address: the next item starts after a pad byte), then an item at row 26 with glyph 1, base 0.
  const uint32_t list = 0x002BE200;
  m.write32(kPageLists + 12, list);
  const uint8_t item[] = {0x00, 0x84, 0x01, 0x00, 0x01, 0xFE, 0x00, 0xEE,
                          0x0D, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF};
  for (uint32_t i = 0; i < sizeof item; ++i) m.write8(list + i, item[i]);
  // The routine returns the odd address just past the item's 0 byte. Stepping over the pad byte is
  // left to the page routine.
  EXPECT_EQ(f_0601f460(list, kNameTable + 0x84), list + 7);
  // This must follow the direct call above, which has already drawn into the name table; the fill
  // wipes that out before the whole page is drawn.
  sentinel(kNameTable, 0x1000);
  m.write32(0x060D01C0, 3);
  f_0601f42a();
  std::vector<uint32_t> changed;
  // Cells that were cleared also differ from the fill, so the ones holding 0 are left out and only
  // glyph cells remain.
  for (uint32_t a : changed_cells(kNameTable, 0x1000, 2))
    if (m.read16(a) != 0) changed.push_back(a - kNameTable);
  // Rows 1-2 (0x80): cells 2-3 glyph 1; rows 1-3 cell 4 glyph -2; rows 26-27 (0xD00) cells 0-1.
  EXPECT_EQ(changed, (std::vector<uint32_t>{0x84, 0x86, 0x88, 0x104, 0x106, 0x108, 0x188, 0xD00, 0xD02, 0xD80, 0xD82}));
  // A cell is the glyph's value plus the item's base, 0x10 + 0x100 here. The item with base 0
  // stores 0x13 unchanged.
  EXPECT_EQ(m.read16(kNameTable + 0x84), 0x110u);
  EXPECT_EQ(m.read16(kNameTable + 0x188), 0x122u);
  EXPECT_EQ(m.read16(kNameTable + 0x106), 0x113u);
  EXPECT_EQ(m.read16(kNameTable + 0xD82), 0x13u);
  // Everything else below 0x25E3CE00 is cleared, nothing above it touched.
  EXPECT_EQ(m.read16(kNameTable + 0x200), 0u);
  EXPECT_EQ(m.read16(kNameTable + 0xDFE), 0u);
  // The cleared area is 28 rows of 0x80 bytes, 0xE00 in all, so this is the first cell that must
  // still hold the fill.
  EXPECT_EQ(m.read16(kNameTable + 0xE00), 0xA5A5u);
  // The second glyph table's block: twice its width.
  m.write32(0x002BE450 + 4 * 5, g2);
  // The return value is the width in bytes, one cell of two bytes. The next row is 0x80 further on
  // and holds 0x21 plus the base 0x7000.
  EXPECT_EQ(f_0601f484(5, kNameTable + 0xE00, 0x7000), 2u);
  EXPECT_EQ(m.read16(kNameTable + 0xE80), 0x7021u);
}

}  // namespace
}  // namespace kelvarn::game
