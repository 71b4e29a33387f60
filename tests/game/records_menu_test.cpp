// The records menu run from its start to its end by a scripted player: the rows walked per path
// with the table view each path gives, the replay of a stored run, and the fades.
#include <string>
#include <vector>

#include "game/menu_work.h"
#include "game/port/page_0602c000.h"
#include "game/port/page_0602d000.h"
#include "game/port/page_0602f000.h"
#include "game/records_menu.h"
#include "game/save_image.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kList = 0x06050000, kBlock = 0x060F0000;
constexpr uint32_t kRace = 0x06015408, kMainMenu = 0x06022894;
constexpr uint16_t kUp = 0x1000, kDown = 0x2000, kLeft = 0x4000, kRight = 0x8000, kA = 0x0400, kB = 0x0100;

class RecordsMenu : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    f_0602d4d4();
    m.write32(kModePointer, 0);
    // Every list slot points at one list of 16 entries, 0x100 apart.
    for (uint32_t slot = 0x06040FE0; slot < 0x06041220; slot += 4) m.write32(slot, kList);
    for (uint32_t i = 0; i < 16; ++i) write_longs(kList + 8 * i, {0x00010000 + 0x100 * i, 0x00010203});
    // The guest's pointer pairs of the merge views.
    write_longs(0x0602EB24, {0x060A8CF0, 0x060A8D50, 0x060A8DB0, 0x060A8E10});
  }

  // The pictures of the full set-up after a replay, from disc files: an empty load list and the
  // menu scene's five placement lists of one 1 x 1 block each.
  void replay_set_up_pictures() {
    m.write8(kSceneFlags, kSceneDiscFiles);
    m.write16(0x0602D3D0, 0xFFFF);
    cell_block(kBlock, 1, 1, 1, 4);
    uint32_t list = 0x06023AB8;
    for (uint32_t base : {0xFDA44000u, 0xFDA44000u, 0xFDA44000u, 0xFDA23200u, 0xFDA23200u}) {
      placement_list(list, {{kBlock - base, 0x25E70000, 1}});
      list += 16;
    }
  }

  uint32_t k(uint32_t row) const { return m.read8(RecordsRows::kChoices + row); }
  uint32_t s(uint32_t row) const { return m.read8(RecordsRows::kStates + row); }
  std::vector<uint32_t> choices() const {
    std::vector<uint32_t> out;
    for (uint32_t r = 0; r < 8; ++r) out.push_back(k(r));
    return out;
  }

  // Ready for the next press: the loop runs with its first table in, no fade, no view being
  // built, no row taking its choice or sliding.
  bool idle() const {
    if (m.read32(RecordsWork::kPanelOffset) != uint32_t(-192)) return false;
    if (m.read8(RecordsWork::kFade) != 0 || m.read8(RecordsWork::kViewRequest) != 0) return false;
    for (uint32_t r = 0; r < 8; ++r)
      if (s(r) == 1 || s(r) >= 8) return false;
    return true;
  }

  // A player who presses each word for one field once the menu is idle, with a field of nothing
  // in between, then B to leave.
  void play(std::vector<uint16_t> presses, bool leave = true) {
    if (leave) presses.push_back(kB);
    m.per_field_hook = [this, presses, next = size_t(0), release = false](orv::Machine& mm) mutable {
      uint16_t pad = 0;
      if (release) {
        release = false;
      } else if (next < presses.size() && idle()) {
        pad = presses[next++];
        release = true;
      }
      mm.write16(kPadPressed1, pad & ~mm.read16(kPadHeld1));
      mm.write16(kPadHeld1, pad);
    };
  }

  // Runs the menu from its start; true when it ended by itself within the fields.
  bool run(uint32_t fields = 1500) { return run_screen(fields, f_0602cc74); }
  void expect_view(uint32_t kind, uint32_t offset) {
    EXPECT_EQ(m.read32(RecordsWork::kKind), kind);
    EXPECT_EQ(m.read32(RecordsWork::kOffset), offset);
  }
};

struct Path {
  std::string name;
  uint8_t progress;
  std::vector<uint16_t> presses;
  std::vector<uint32_t> choices;
  std::vector<uint32_t> active;  // the rows left in an active state (4-7)
  uint32_t kind, offset;
};

TEST_F(RecordsMenu, EachPathGivesItsRowsChoicesAndTableView) {
  const std::vector<Path> paths = {
      {"start", 0, {}, {4, 4, 4, 4, 4, 5, 5, 4}, {0}, 0, 0},
      {"row 1", 0, {kRight}, {4, 4, 4, 4, 4, 5, 5, 4}, {1}, 0, 0},
      {"laps", 0, {kRight, kDown}, {4, 5, 4, 4, 4, 5, 5, 4}, {1}, 1, 0},
      {"laps, course 2", 0, {kRight, kDown, kRight, kDown}, {4, 5, 4, 5, 4, 5, 5, 4}, {3}, 1, 4},
      {"three laps", 0, {kRight, kRight, kDown}, {4, 4, 5, 4, 4, 5, 5, 4}, {2}, 0, 8},
      {"no way right without the columns", 0, {kRight, kRight, kRight}, {4, 4, 4, 4, 4, 5, 5, 4}, {2}, 0, 0},
      {"all lists", 0x10, {kRight, kRight, kRight, kUp}, {4, 4, 4, 4, 4, 4, 5, 4}, {5}, 3, 0x06040FE0 + 32},
      {"long list", 0x10, {kRight, kRight, kRight, kDown}, {4, 4, 4, 4, 4, 6, 5, 4}, {5}, 0, 4},
      {"back to row 1", 0x10, {kRight, kRight, kLeft}, {4, 4, 4, 4, 4, 5, 5, 4}, {1}, 0, 0},
      {"time attack", 0, {kDown}, {5, 4, 4, 4, 4, 5, 5, 4}, {0}, 5, 0x06041020},
      {"one car", 0, {kDown, kRight, kRight, kDown}, {5, 4, 4, 4, 5, 5, 5, 4}, {4}, 5, 0x06041020},
      {"one list", 0, {kDown, kRight, kRight, kDown, kRight, kDown, kRight, kDown},
       {5, 4, 4, 4, 5, 5, 6, 5}, {7}, 2, 0x08},
      {"courses wrap downwards", 0, {kDown, kRight, kDown, kDown, kDown}, {5, 4, 4, 4, 4, 5, 5, 4}, {3}, 5,
       0x06041020},
      {"course 3 needs its flag", 0, {kDown, kRight, kUp}, {5, 4, 4, 6, 4, 5, 5, 4}, {3}, 5, 0x06041020 + 128},
      {"course 3", 0x02, {kDown, kRight, kUp}, {5, 4, 4, 7, 4, 5, 5, 4}, {3}, 5, 0x06041020 + 192},
      {"the extra car forces one setup", 0x04,
       {kDown, kRight, kRight, kRight, kUp, kLeft, kUp},
       {5, 4, 4, 4, 7, 5, 5, 4}, {4}, 5, 0x06041020 + 32},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    f_0602d4d4();
    m.write8(kProgressFlags, p.progress);
    play(p.presses);
    ASSERT_TRUE(run()) << "the menu did not end";
    EXPECT_EQ(choices(), p.choices);
    std::vector<uint32_t> active;
    for (uint32_t r = 0; r < 8; ++r)
      if (s(r) >= 4 && s(r) <= 7) active.push_back(r);
    EXPECT_EQ(active, p.active);
    expect_view(p.kind, p.offset);
    EXPECT_EQ(m.read32(kModePointer), kMainMenu);
  }
}

// The category grid: two groups (rows 0 and 1) of four entries, each entry's first cell at its
// own place, every entry shown in the plain palette unless its row's state picks it.
constexpr uint32_t kGridCells16 = 0x25E3C000, kGridCells32 = 0x25E30000;
void write_grid(orv::Machine& m) {
  for (uint32_t list : {0x06032EA0u, 0x06032ED8u, 0x06032F08u}) {
    m.write32(list, 2);
    uint32_t at = list + 4;
    for (uint32_t g = 0; g < 2; ++g) {
      m.write32(at, 4u << 24 | g << 16 | 0xFF);  // count 4, category g, kind 0, any progress
      at += 4;
      for (uint32_t i = 0; i < 4; ++i, at += 4) m.write32(at, 0x0800 * i);  // cell 0, offset
    }
  }
}
// The rows whose grid entries show a picked palette (0x4000 or 0x7000), as a bit set.
uint32_t picked_grid_rows(orv::Machine& m) {
  uint32_t rows = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t cell16 = m.read16(kGridCells16 + 0x0800 * i), cell32 = m.read32(kGridCells32 + 0x0800 * i);
    if (cell16 == 0x4000 || cell16 == 0x7000) rows |= 1;
    if (cell32 == 0x400000 || cell32 == 0x700000) rows |= 2;
  }
  return rows;
}

TEST_F(RecordsMenu, ChoicesPlayTheCursorSoundAndBLeavesWithItsOwn) {
  write_grid(m);
  play({kRight, kLeft});
  // The grid, real, is drawn again as the rows change: row 0 picked at the start, row 1 once the
  // choice reached it, and no row while Left moves the choice back (0 before the first draw).
  std::vector<uint32_t> picked;
  m.per_field_hook = [&, hook = m.per_field_hook](orv::Machine& mm) {
    hook(mm);
    const uint32_t rows = picked_grid_rows(mm);
    if (picked.empty() || picked.back() != rows) picked.push_back(rows);
  };
  ASSERT_TRUE(run());
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{72, 72, 77}));
  EXPECT_EQ(picked, (std::vector<uint32_t>{0, 1, 2, 0}));
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0u);
  EXPECT_EQ(m.read16(kKex2TvMode) & 0x8000, 0u);  // display off
}

// A stored run of course 1 (time 0x00010000, car 0, no saved setup, gearbox 0) matches the first
// row of the time-attack table; a confirm starts its replay with the run's choices.
TEST_F(RecordsMenu, ConfirmOnTheStoredRunStartsItsReplay) {
  const uint32_t block = kRunBlocks;
  write_longs(block, {0x1234, 0x00010000, 0x2000, 0x3000, 0x4000});
  for (uint32_t i = 0; i < 5; ++i) m.write8(block + 0x18 + i, 10 + i);
  play({kDown, kA}, false);
  ASSERT_TRUE(run());
  EXPECT_EQ(m.read8(RecordsWork::kMatchedRow), 1u);  // the first row
  EXPECT_EQ(m.read32(kModePointer), kRace);
  EXPECT_EQ(m.read8(kRaceKind), 2u);
  EXPECT_EQ(m.read8(RecordsWork::kReplay), 1u);
  EXPECT_EQ(m.read16(kGameMode), 4u);
  EXPECT_EQ(m.read16(kCourseNumber), 0u);
  EXPECT_EQ(m.read32(0x060AAA5C), block + 0x68);
  EXPECT_EQ(m.read32(0x060B0590), 0x2000u);
  EXPECT_EQ(m.read8(0x060AA817 + 4), 14u);
  EXPECT_EQ(m.read32(0x060B0524), 0x00010000u);  // the list's first three and its best lap
  EXPECT_EQ(m.read32(0x060B0530), 0x00010500u);
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{72, 78}));
}

// A block whose first word is 0 holds no run, though its time matches a row: the confirm sound
// plays and nothing else. Without any matching row not even the sound plays.
TEST_F(RecordsMenu, ConfirmWithoutAStoredRunOnlyPlaysTheSound) {
  m.write32(kRunBlocks + 4, 0x00010000);
  play({kDown, kA});
  ASSERT_TRUE(run());
  EXPECT_EQ(m.read8(RecordsWork::kMatchedRow), 1u);  // the first row
  EXPECT_EQ(m.read32(kModePointer), kMainMenu);
  EXPECT_EQ(m.read8(RecordsWork::kReplay), 0u);
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{72, 78, 77}));
  m.write32(kRunBlocks + 4, 0x00000001);
  screen_calls().clear();
  f_0602d4d4();
  play({kDown, kA});
  ASSERT_TRUE(run());
  EXPECT_EQ(m.read8(RecordsWork::kMatchedRow), 0xFFu);
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{72, 77}));
}

// Coming back from a replay the menu fades in from black; B pressed meanwhile is ignored.
TEST_F(RecordsMenu, BWhileFadingInIsIgnored) {
  replay_set_up_pictures();
  m.write8(RecordsWork::kReplay, 1);
  m.per_field_hook = [n = 0](orv::Machine& mm) mutable {
    ++n;
    const uint16_t pad = n == 3 ? kB : 0;
    mm.write16(kPadPressed1, pad);
    mm.write16(kPadHeld1, pad);
  };
  EXPECT_FALSE(run(60));
  EXPECT_EQ(m.read8(RecordsWork::kFade), 0u);  // faded in, not out
  EXPECT_EQ(m.read32(RecordsWork::kFadeValue), 0u);
  EXPECT_EQ(m.read8(RecordsWork::kReplay), 0u);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(RecordsMenu, AStateOutsideARowsCasesReachesTheGamesTable) {
  m.write8(RecordsRows::kStates, 6);
  m.write32(0x0602D5D0 + 4 * 6, 0x0602D9F0);
  EXPECT_EQ(fatal_text([] { f_0602d5a0(0); }).rfind("reached unported function f_0602d9f0", 0), 0u);
}

}  // namespace
}  // namespace kelvarn::game
