// The two-player menu's graphics and texts: the set-up's layouts, the fixed texts, both players'
// entry and transmission texts and the course stage's texts, by the cells they write. Every
// list of the fixture marks its own scratch cell, so a test sees which lists ran, in which cell
// format, and where from (memory or the disc files' displacements).
#include <gmock/gmock.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_0602a000.h"
#include "game/port/page_0602b000.h"
#include "game/two_player_menu.h"
#include "screen_fixture.h"
#include "support/bpe_test_packer.h"

namespace kelvarn::game {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kLists = 0xFD9D5C20, kTransmissionTexts = 0xFDA35000;

class TwoPlayerTexts : public ScreenTest {
 protected:
  static constexpr uint32_t kBlock = 0x06078000, kMarkSources = 0x06078100, kScratch = 0x25E40000;
  enum class Kind { tiles16, tiles32, copy };
  struct Mark {
    uint32_t at;
    uint32_t value;
    Kind kind;
    bool operator<(const Mark& o) const { return at < o.at; }
    bool operator==(const Mark&) const = default;
    friend void PrintTo(const Mark& mk, std::ostream* os) {
      *os << std::hex << "{" << mk.at << ": " << mk.value << " kind " << int(mk.kind) << "}";
    }
  };

  void SetUp() override {
    ScreenTest::SetUp();
    cell_block(kBlock, 1, 1, 0, 4);  // one cell 0: a 16-bit writer reads it as 0 too
  }
  void from_disc(bool disc) { m.write8(kSceneFlags, disc ? kSceneDiscFiles : 0); }

  // A one-entry list writing `value` into its scratch cell (a tile list) or copying it there (a
  // long-copy list), its source moved back by the displacement it will be run with.
  void mark_list(uint32_t list, uint32_t cell, uint32_t value, bool copy, uint32_t displacement) {
    if (copy) {
      const uint32_t source = kMarkSources + 4 * (value & 0x3F);
      m.write32(source, value);
      placement_list(list, {{source - displacement, cell, 1}});
    } else {
      placement_list(list, {{kBlock - displacement, cell, value}});
    }
  }
  // Runs a routine over sentinels; the scratch cells it changed, each read in the format the
  // expectation names.
  std::vector<Mark> marks_of(void (*routine)(), const std::vector<Mark>& expected) {
    sentinel(kScratch, 0x400);
    routine();
    std::vector<Mark> out;
    for (uint32_t a : changed_cells(kScratch, 0x400, 4)) {
      auto e = std::find_if(expected.begin(), expected.end(), [&](const Mark& x) { return x.at == a; });
      const Kind kind = e == expected.end() ? Kind::copy : e->kind;
      // A 16-bit cell leaves the sentinel in the other half of the long.
      const uint32_t value = kind == Kind::tiles16 ? (m.read16(a + 2) == 0xA5A5 ? m.read16(a) : 0xDEAD0000 | m.read16(a))
                                                   : m.read32(a);
      out.push_back({a, value, kind});
    }
    return out;
  }
  static std::vector<Mark> sorted(std::vector<Mark> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
};

// Entry texts: the stage picks a list from the pointer tables (stage 0 with the extra car entry
// 2, the shared stages one lower), the cursor the offset (from the setup offsets on stage 1);
// the previous entry first, so the current one wins a shared cell. Player 1's lists are 32-bit
// below the course stage and 16-bit from it; player 2's 16-bit and none while ready.
TEST_F(TwoPlayerTexts, EntryTextsByStageAndCursor) {
  struct Player {
    void (*routine)();
    uint32_t stage, cursor, prev, current_table, previous_table, offsets, setup_offsets, entries, cells;
  };
  const Player p1 = {f_0602ab9c, TwoPlayerWork::kStage, MenuWork::kCursor, MenuWork::kPrevCursor, 0x0602ACB0, 0x0602ACCC,
                     0x0602ACE8, 0x0602ACF0, 7, kScratch};
  const Player p2 = {f_0602acf8, TwoPlayerWork::kStage2, MenuWork::kCursor2, TwoPlayerWork::kPrevCursor2, 0x0602AD94,
                     0x0602ADA0, 0x0602ADAC, 0x0602ADB4, 3, kScratch + 0x200};
  auto cell = [](const Player& p, uint32_t i, uint32_t j) { return p.cells + 4 * (8 * i + j); };
  auto build = [&](const Player& p, uint32_t lists_at, uint32_t displacement) {
    write_words(p.offsets, {0, 16, 32, 48});
    write_words(p.setup_offsets, {64, 80, 96, 112});
    for (uint32_t i = 0; i < p.entries; ++i) {
      for (uint32_t t = 0; t < 2; ++t) {
        const uint32_t base = lists_at + 0x1000 * t + 0x100 * i;
        m.write32((t == 0 ? p.current_table : p.previous_table) + 4 * i, base);
        for (uint32_t j = 0; j < 8; ++j) mark_list(base + 16 * j, cell(p, i, j), (t == 0 ? 0x200 : 0x100) + 8 * i + j, false, displacement);
      }
    }
  };
  struct Case {
    const char* name;
    const Player* p;
    uint16_t stage;
    bool extra_car;
    uint16_t prev, cursor;
    uint32_t index, setup_offsets;  // expected: the tables' entry, 4 for the setup offsets
    Kind kind;
    bool none;
  };
  const std::vector<Case> cases = {
      {"player 1 car", &p1, 0, false, 1, 2, 0, 0, Kind::tiles32, false},
      {"player 1 car, extra car", &p1, 0, true, 3, 0, 2, 0, Kind::tiles32, false},
      {"player 1 setups", &p1, 1, true, 0, 1, 1, 4, Kind::tiles32, false},
      {"player 1 course", &p1, 4, false, 2, 3, 3, 0, Kind::tiles16, false},
      {"player 1 last choice, same entry", &p1, 7, false, 1, 1, 6, 0, Kind::tiles16, false},
      {"player 2 car, extra car", &p2, 0, true, 0, 3, 2, 0, Kind::tiles16, false},
      {"player 2 setups", &p2, 1, false, 1, 0, 1, 4, Kind::tiles16, false},
      {"player 2 ready", &p2, 3, false, 0, 1, 0, 0, Kind::tiles16, true},
  };
  for (bool disc : {false, true}) {
    from_disc(disc);
    build(p1, 0x06070000, disc ? kLists : 0);
    build(p2, 0x06072000, disc ? kLists : 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (disc ? " from disc" : ""));
      m.write8(kProgressFlags, c.extra_car ? kExtraCarFlag : 0);
      m.write16(c.p->stage, c.stage);
      m.write16(c.p->prev, c.prev);
      m.write16(c.p->cursor, c.cursor);
      std::vector<Mark> expected;
      if (!c.none) {
        const uint32_t i = c.index, jp = c.setup_offsets + c.prev, jc = c.setup_offsets + c.cursor;
        if (jp != jc) expected.push_back({cell(*c.p, i, jp), 0x100 + 8 * i + jp, c.kind});
        expected.push_back({cell(*c.p, i, jc), 0x200 + 8 * i + jc, c.kind});
      }
      EXPECT_EQ(marks_of(c.p->routine, expected), sorted(expected));
    }
  }
}

// The transmission texts: the player's entries plus the 16-bit offsets of the transmission and
// of the car entry, one entry in 16-bit cells, from the transmission texts' file when from disc.
TEST_F(TwoPlayerTexts, TransmissionTextByTransmissionAndCar) {
  write_words(0x0602AE2C, {0, 24, 48, 72});
  write_words(0x0602AE34, {0, 12});
  struct Case {
    void (*routine)();
    uint32_t transmission_cursor, car_cursor;
    uint16_t transmission, car;
    uint32_t entry;  // 12-byte entries from 0x0602BE44: player 1's six, then player 2's
  };
  const std::vector<Case> cases = {
      {f_0602adbc, MenuWork::kSecondCursor, MenuWork::kCursor, 0, 0, 0},
      {f_0602adbc, MenuWork::kSecondCursor, MenuWork::kCursor, 1, 2, 5},
      {f_0602add4, MenuWork::kSecondCursor2, MenuWork::kCursor2, 1, 0, 7},
      {f_0602add4, MenuWork::kSecondCursor2, MenuWork::kCursor2, 0, 2, 10},
  };
  for (bool disc : {false, true}) {
    from_disc(disc);
    for (uint32_t n = 0; n < 12; ++n)
      write_longs(0x0602BE44 + 12 * n, {kBlock - (disc ? kTransmissionTexts : 0), kScratch + 4 * n, n + 1});
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.entry << (disc ? " from disc" : ""));
      m.write16(c.transmission_cursor, c.transmission);
      m.write16(c.car_cursor, c.car);
      const std::vector<Mark> expected = {{kScratch + 4 * c.entry, c.entry + 1, Kind::tiles16}};
      EXPECT_EQ(marks_of(c.routine, expected), expected);
    }
  }
}

// The menu's graphics and fixed texts: the archive from disc or the preloaded copy, the layouts
// with the extra car's and the setups' lines only where they exist, the long copies (the last
// from the transmission texts' file); the fixed texts clear the shared panel and write player
// 1's car list in 32-bit cells.
TEST_F(TwoPlayerTexts, GraphicsAndFixedTextsByUnlocks) {
  struct List {
    uint32_t at;
    Kind kind;
    bool transmission_file;
  };
  const std::vector<List> lists = {
      {0x0602BB08, Kind::tiles16, false}, {0x0602BBB0, Kind::tiles16, false}, {0x0602BB94, Kind::tiles16, false},
      {0x0602BB78, Kind::tiles16, false}, {0x0602BBCC, Kind::copy, false},    {0x0602BC18, Kind::tiles16, false},
      {0x0602BC28, Kind::copy, true},     {0x0602BC38, Kind::tiles32, false}, {0x0602BC74, Kind::tiles32, false},
      {0x0602BC54, Kind::tiles32, false}, {0x0602BC64, Kind::tiles32, false},
  };
  auto mark_of = [&](uint32_t at) {
    const uint32_t k = uint32_t(std::find_if(lists.begin(), lists.end(), [&](const List& l) { return l.at == at; }) - lists.begin());
    return Mark{kScratch + 4 * k, k + 1, lists[k].kind};
  };
  struct Case {
    bool extra_car, setups;
    std::vector<uint32_t> graphics, fixed;
  };
  const std::vector<Case> cases = {
      {false, false, {0x0602BB08, 0x0602BBCC, 0x0602BC18, 0x0602BC28}, {0x0602BC38}},
      {true, false, {0x0602BB08, 0x0602BBB0, 0x0602BBCC, 0x0602BC18, 0x0602BC28}, {0x0602BC38, 0x0602BC74}},
      {false, true, {0x0602BB08, 0x0602BB78, 0x0602BBCC, 0x0602BC18, 0x0602BC28}, {0x0602BC38, 0x0602BC54}},
      {true, true, {0x0602BB08, 0x0602BBB0, 0x0602BB94, 0x0602BBCC, 0x0602BC18, 0x0602BC28},
       {0x0602BC38, 0x0602BC74, 0x0602BC64}},
  };
  // The preloaded copy: four lists of one packed block each, unpacked into their own places.
  constexpr uint32_t kPacked = 0x06079000, kUnpacked = 0x06079100;
  const uint8_t plain[] = {1, 2, 3, 4};
  const std::vector<uint8_t> packed = testing::pack_byte_pairs(plain);
  for (size_t i = 0; i < packed.size(); ++i) m.write8(kPacked + uint32_t(i), packed[i]);
  for (uint32_t n = 0; n < 4; ++n) placement_list(0x0602BAC8 + 16 * n, {{kPacked, kUnpacked + 0x10 * n, 0}});
  for (bool disc : {false, true}) {
    from_disc(disc);
    sentinel(kUnpacked, 0x40);
    for (uint32_t k = 0; k < lists.size(); ++k)
      mark_list(lists[k].at, kScratch + 4 * k, k + 1, lists[k].kind == Kind::copy,
                disc ? (lists[k].transmission_file ? kTransmissionTexts : kLists) : 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.extra_car << c.setups << (disc ? " from disc" : ""));
      m.write8(kProgressFlags, c.extra_car ? kExtraCarFlag : 0);
      m.write8(0x06040063, c.setups ? 0x01 : 0);
      screen_calls().clear();
      for (auto [routine, names] : {std::pair{&f_0602aa0c, &c.graphics}, std::pair{&f_0602ab06, &c.fixed}}) {
        std::vector<Mark> expected;
        for (uint32_t at : *names) expected.push_back(mark_of(at));
        EXPECT_EQ(marks_of(routine, expected), sorted(expected));
      }
      const auto loads = calls_to(0x0600F354);
      if (disc) {
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0][0], 0x0602AAFCu);
        EXPECT_EQ(m.read32(kUnpacked + 0x30), 0xA5A5A5A5u);
      } else {
        EXPECT_THAT(loads, IsEmpty());
        EXPECT_EQ(m.read32(kUnpacked + 0x30), 0x01020304u);  // the fourth list unpacked
      }
    }
  }
  // The fixed texts' clear: 19 x 15 16-bit cells of the shared panel.
  sentinel(0x25E38000, 0x1000);
  f_0602ab06();
  std::vector<uint32_t> cleared;
  for (uint32_t y = 0; y < 15; ++y)
    for (uint32_t x = 0; x < 19; ++x) cleared.push_back(0x25E38686 + 128 * y + 2 * x);
  EXPECT_EQ(changed_cells(0x25E38000, 0x1000, 2), cleared);
}

// The course stage's texts: the shared panel's rows and player 1's panel cleared; forward the
// course list (the locked course's row cleared); back each player's list again by its setup
// flag, with the rows it has nothing for cleared.
TEST_F(TwoPlayerTexts, CourseStageTextsByDirection) {
  struct Rect {
    uint32_t at, w, h, cell;
  };
  struct Case {
    const char* name;
    int16_t confirm;
    uint8_t extra_car, extra_course, on_setup, on_setup2, setups, count;
    std::vector<uint32_t> lists;
    std::vector<Rect> cleared;
  };
  const std::vector<uint32_t> all = {0x0602C054, 0x0602C0C4, 0x0602C1C8, 0x0602C164, 0x0602BED4, 0x0602BF60, 0x0602BF38};
  auto kind = [&](uint32_t list) { return list >= 0x0602C000 ? Kind::tiles16 : Kind::tiles32; };
  const std::vector<Rect> always = {{0x25E38416, 23, 2, 2}, {0x25E385B6, 14, 11, 2}, {0x25E2ED18, 14, 9, 4}};
  const std::vector<Case> cases = {
      {"forward, course locked", 1, 0, 0, 0, 0, 1, 2, {0x0602C054}, {{0x25E388B6, 14, 3, 2}}},
      {"forward, course open", 1, 0, 1, 0, 0, 1, 2, {0x0602C054}, {}},
      {"back to both setups lists", -1, 0, 0, 1, 1, 1, 2, {0x0602C0C4, 0x0602BED4},
       {{0x25E38400, 14, 2, 2}, {0x25E38600, 14, 2, 2}, {0x25E30800, 14, 2, 4}, {0x25E30C00, 14, 2, 4}}},
      {"back to player 2's setups list and player 1's car list", -1, 0, 0, 0, 1, 1, 3, {0x0602C0C4, 0x0602BF38},
       {{0x25E38600, 14, 2, 2}}},
      {"back to the car lists, extra car, no setups", -1, 1, 0, 0, 0, 0, 0, {0x0602C1C8, 0x0602BF60},
       {{0x25E388B6 + 256, 14, 2, 2}, {0x25E2F118 + 512, 14, 2, 4}}},
      {"back to the car lists with setups", 0, 0, 0, 0, 0, 1, 2, {0x0602C164, 0x0602BF38}, {}},
  };
  write_longs(0x0602B64C, {0x25E30000, 0x25E30400, 0x25E30800, 0x25E30C00});
  write_longs(0x0602B694, {0x25E38000, 0x25E38200, 0x25E38400, 0x25E38600});
  for (bool disc : {false, true}) {
    from_disc(disc);
    for (uint32_t k = 0; k < all.size(); ++k) mark_list(all[k], kScratch + 4 * k, k + 1, false, disc ? kLists : 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (disc ? " from disc" : ""));
      m.write16(MenuWork::kConfirm, uint16_t(c.confirm));
      m.write8(MenuWork::kExtraCar, c.extra_car);
      m.write8(MenuWork::kExtraCourse, c.extra_course);
      m.write8(MenuMemory::kOnSetup, c.on_setup);
      m.write8(MenuMemory::kOnSetup2, c.on_setup2);
      m.write8(MenuWork::kSetupsExist, c.setups);
      m.write8(MenuMemory::kSetupCount, c.count);
      std::vector<Mark> expected;
      for (uint32_t l : c.lists) {
        const uint32_t k = uint32_t(std::find(all.begin(), all.end(), l) - all.begin());
        expected.push_back({kScratch + 4 * k, k + 1, kind(l)});
      }
      sentinel(0x25E2E000, 0xC000);
      EXPECT_EQ(marks_of(f_0602b052, expected), sorted(expected));
      std::set<uint32_t> cells;
      std::vector<Rect> rects = always;
      rects.insert(rects.end(), c.cleared.begin(), c.cleared.end());
      for (const Rect& r : rects)
        for (uint32_t y = 0; y < r.h; ++y)
          for (uint32_t x = 0; x < r.w * r.cell; x += 2) cells.insert(r.at + y * (r.cell == 4 ? 256 : 128) + x);
      EXPECT_EQ(changed_cells(0x25E2E000, 0xC000, 2), std::vector<uint32_t>(cells.begin(), cells.end()));
    }
  }
}

}  // namespace
}  // namespace kelvarn::game
