// The name entry run after a course race by a scripted player turning the ring: the name that
// reaches the new entry's info word in the view and the list, the blanks, take-back, the
// countdown running out, the replacement table and the state stop.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/ket_device.h"
#include "game/ket_library.h"
#include "game/menu_work.h"
#include "game/name_entry.h"
#include "game/port/page_0602f000.h"
#include "game/port/page_06030000.h"
#include "game/port/page_06031000.h"
#include "game/save_file.h"
#include "game/save_image.h"
#include "game/save_odd_pads.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kList = 0x06050000, kSplits = 0x06050800;
constexpr uint32_t kInfoTop = 0x11;  // car 1, gearbox 1, no saved setup
constexpr uint16_t kA = 0x0400, kLeft = 0x4000, kRight = 0x8000;

uint32_t no_call(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
uint32_t visible(uint32_t, uint32_t, uint32_t, uint32_t) { return 1; }

// A move: a pad word for one field. A direction nudges the ring, which then turns on by itself
// to the next letter.
struct Move {
  uint16_t pad;
};
Move turn(uint16_t direction) { return {direction}; }

class NameEntry : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    for (uint32_t a : {0x06017EBCu, 0x06018012u, 0x0601DB20u, 0x0601AD84u, 0x06018408u}) stub(a, no_call);
    stub(0x0601D8D4, visible);
    // A course race on course 0 whose time enters its eight-entry list in third place.
    m.write16(kGameMode, 2);
    m.write16(kCourseNumber, 0);
    m.write32(0x06041010, kList);
    m.write32(0x06041010 + 272, kSplits);
    for (uint32_t i = 0; i < 8; ++i) write_longs(kList + 8 * i, {0x00010000 + 0x100 * i, 0x00020202});
    m.write32(0x060B058C, 0x00010150);
    m.write8(0x060B00F5, 1);
    m.write8(0x060AA80A, 1);
    m.write8(0x060AA809, 1);
    m.write32(0x06030CE0, 0xFFFFFFFF);  // no replacements
    m.write32(0x06031B68, 0xFFFFFFFF);  // no forbidden names
    for (uint32_t k = 0; k < 29; ++k) m.write16(0x060316D8 + 2 * k, 100 + k);
    // The pictures come from disc files: an empty load list and one-cell maps.
    m.write8(kSceneFlags, kSceneDiscFiles);
    m.write16(0x06030184, 0xFFFF);
    for (uint32_t offset : {0x0283EA3Cu, 0x0283E65Cu, 0x0283E760u, 0x0283E634u, 0x0283EA24u, 0x0283E620u})
      cell_block(0x038A7D00 + offset, 1, 1, 1, 2);
  }

  int32_t flight() const { return orv::sext8(m.read8(NameEntryWork::kFlight)); }
  // The ring rests on a letter and takes a press: no letter in flight, no automatic turn due.
  bool at_rest() const {
    if (m.read8(NameEntryWork::kCount) == 3 && m.read8(NameEntryWork::kTurned) == 0) return false;
    return m.read8(NameEntryWork::kState) == 1 && flight() == 0 && m.read32(NameEntryWork::kOffset) == 0;
  }

  void play(std::vector<Move> moves) {
    m.per_field_hook = [this, moves, next = size_t(0), release = false](orv::Machine& mm) mutable {
      uint16_t pad = 0;
      if (release) {
        release = false;
      } else if (next < moves.size() && at_rest()) {
        pad = moves[next++].pad;
        release = true;
      }
      if (on_field) on_field(mm);
      mm.write16(kPadPressed1, pad & ~mm.read16(kPadHeld1));
      mm.write16(kPadHeld1, pad);
    };
  }

  // Runs the after-race dispatch; true when the name entry ended by itself within the fields.
  bool run(uint32_t fields = 4000) { return run_screen(fields, f_0602ff84); }

  uint32_t list_info() const { return m.read32(m.read32(0x060A8C74)); }
  uint32_t view_info() const { return m.read32(m.read32(0x060A8C70)); }

  std::function<void(orv::Machine&)> on_field;
};

TEST_F(NameEntry, TheNamePlacedOnTheRingReachesTheNewEntry) {
  struct Case {
    std::string name;
    std::vector<Move> moves;
    uint32_t letters;
  };
  const std::vector<Case> cases = {
      {"three letters, then the automatic turn to the end", {{kA}, {kA}, {kA}, {kA}}, 0x010101},
      {"no letter: three blanks", {turn(kLeft), {kA}}, 0x1B1B1B},
      {"one letter: two zero letters", {{kA}, turn(kLeft), {kA}}, 0x010000},
      {"other letters", {turn(kRight), {kA}, turn(kRight), {kA}, turn(kLeft), turn(kLeft), turn(kLeft), {kA}},
       0x020300},
      {"slot 27 takes back the letter before it",
       {turn(kRight), {kA}, turn(kRight), {kA}, turn(kLeft), turn(kLeft), turn(kLeft), turn(kLeft), {kA},
        turn(kRight), {kA}},
       0x020000},
      {"slot 27 first only clears the count", {turn(kLeft), turn(kLeft), {kA}, turn(kRight), {kA}}, 0x1B1B1B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    play(c.moves);
    ASSERT_TRUE(run()) << "the name entry did not end";
    EXPECT_EQ(m.read8(0x060A8C62), 2u);  // third place
    EXPECT_EQ(list_info(), kInfoTop << 24 | c.letters);
    EXPECT_EQ(view_info(), kInfoTop << 24 | c.letters);
    EXPECT_EQ(m.read32(kModePointer), 0x06031BC4u);
    EXPECT_EQ(m.read8(NameEntryWork::kNoScreen), 0u);
    EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0u);
    TearDown();
  }
}

TEST_F(NameEntry, ANameListedInThePairTableIsStoredReplaced) {
  write_longs(0x06030CE0, {0x00010101, 0x00050607, 0xFFFFFFFF});
  play({{kA}, {kA}, {kA}, {kA}});
  ASSERT_TRUE(run());
  EXPECT_EQ(list_info(), kInfoTop << 24 | 0x050607);
}

// When the countdown passes 00 the entry ends as if the end slot were chosen; the ring then
// waits 40 fields before it flies off.
TEST_F(NameEntry, TheCountdownRunningOutEndsTheEntry) {
  uint32_t fields_at_time_up = 0, fields_ring_gone = 0;
  on_field = [&, set = false](orv::Machine& mm) mutable {
    if (!set && mm.read8(NameEntryWork::kState) == 1) {
      mm.write32(kCountdown + 56, 0x00);
      mm.write32(kCountdown + 8, 1);
      set = true;
    }
    if (fields_at_time_up == 0 && orv::sext8(mm.read8(NameEntryWork::kFlight)) == kFlightEnd) fields_at_time_up = uint32_t(mm.field);
    if (fields_ring_gone == 0 && orv::sext8(mm.read8(NameEntryWork::kFlight)) == kFlightRingGone)
      fields_ring_gone = uint32_t(mm.field);
  };
  play({});
  ASSERT_TRUE(run());
  EXPECT_EQ(list_info(), kInfoTop << 24 | 0x1B1B1B);
  EXPECT_EQ(int32_t(m.read32(kCountdown + 56)), -1);
  const auto s = sounds();
  EXPECT_NE(std::find(s.begin(), s.end(), 6u), s.end());
  EXPECT_EQ(fields_ring_gone - fields_at_time_up, 40u + 160u + 1u);
}

// A name stored by the pad script is saved to internal memory through the backup library; the
// save file built from the devices, read back into a fresh machine, gives the list with its new
// entry, the name and the options at power-on.
TEST_F(NameEntry, TheStoredNameSurvivesTheSaveFileIntoAFreshMachine) {
  const auto ket_set_up = [this] {
    save_devices() = {empty_device(kInternalDevice), empty_device(kCartridgeDevice)};
    odd_pads().clear();
    ket_init(0x06042A00, 0x06046A00, 0x07F3FFF0);
    for (const auto& [at, name] : {std::pair{0x0603D97Cu, std::string("SAVEDATA")}, {0x0603D988u, std::string("RUNDATA")}})
      for (size_t i = 0; i <= name.size(); ++i) m.write8(at + uint32_t(i), i < name.size() ? name[i] : 0);
    m.write32(0x0603DA9C, 0x06070000);
  };
  ket_set_up();
  constexpr uint32_t kSavedList = kBestTimeEntries + 8 * 100;
  m.write32(0x06041010, kSavedList);
  for (uint32_t i = 0; i < 8; ++i) write_longs(kSavedList + 8 * i, {0x00010000 + 0x100 * i, 0x00020202});
  // The race's splits go to its split record in the saved split words.
  constexpr uint32_t kSavedSplits = kSplitWords + 0x100;
  m.write32(0x06041010 + 272, kSavedSplits);
  write_longs(0x060AA400, {0x1000, 0x2400, 0x3900, 0});
  m.write32(0x060B050C, 0x00010150);
  m.write8(kSaveMode, 1);
  m.write8(kSaveDevice, 0);
  m.write8(kOptionBytes + 9, 4);
  m.write8(kSetupSlots + 3, 2);  // a saved setup's value
  play({turn(kRight), {kA}, turn(kRight), {kA}, turn(kRight), {kA}, {kA}});
  ASSERT_TRUE(run());
  ASSERT_EQ(save_devices()[kInternalDevice].saves.count("SAVEDATA"), 1u);
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(build_save_image(file, error)) << error;

  TearDown();
  SetUp();
  ket_set_up();
  std::vector<std::string> dropped;
  ASSERT_TRUE(parse_save_image(file, error, dropped)) << error;
  EXPECT_TRUE(dropped.empty());
  f_0602fbf8();
  EXPECT_EQ(m.read32(kSavedList + 16), 0x00010150u);
  EXPECT_EQ(m.read32(kSavedList + 20), kInfoTop << 24 | 0x020304);
  EXPECT_EQ(m.read32(kSavedList + 24), 0x00010200u);  // the old third entry moved down
  EXPECT_EQ(m.read8(kOptionBytes + 9), 4u);
  EXPECT_EQ(m.read8(kSetupSlots + 3), 2u);
  EXPECT_EQ(m.read32(kSavedSplits), 0x00010150u);
  EXPECT_EQ(m.read16(kSavedSplits + 4), 0x1000u);
  EXPECT_EQ(m.read16(kSavedSplits + 6), 0x1400u);
  EXPECT_EQ(m.read16(kSavedSplits + 8), 0x1500u);
}

// The countdown steps its BCD value every reload's count of fields: 10 to 09, 09 to 08.
TEST_F(NameEntry, CountdownStepsItsBcdValue) {
  m.write32(0x060A8CC8, 0x038A7D00);
  write_longs(kCountdown + 4, {104, 1});
  m.write32(kCountdown + 56, 0x10);
  f_06030ff4(0, kCountdown);
  EXPECT_EQ(m.read32(kCountdown + 56), 0x09u);
  EXPECT_EQ(m.read32(kCountdown + 8), 104u);
  for (int i = 0; i < 103; ++i) f_06030ff4(0, kCountdown);
  EXPECT_EQ(m.read32(kCountdown + 56), 0x09u);
  f_06030ff4(0, kCountdown);
  EXPECT_EQ(m.read32(kCountdown + 56), 0x08u);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(NameEntry, NoScreenWhenTheResultDidNotPlace) {
  m.write32(0x060B058C, 0x00020000);  // slower than the whole list
  m.per_field_hook = nullptr;
  ASSERT_TRUE(run(20));
  EXPECT_EQ(m.read8(0x060A8C62), 255u);
  EXPECT_EQ(m.read8(NameEntryWork::kNoScreen), 1u);
  EXPECT_EQ(m.read32(kModePointer), 0x06031BC4u);  // game_mode 2 has bit 2 clear
}

TEST_F(NameEntry, AStateOutOfRangeStops) {
  on_field = [](orv::Machine& mm) { mm.write8(NameEntryWork::kState, 7); };
  play({});
  m.field_limit = m.field + 10;
  EXPECT_EQ(fatal_text([] { f_0602ff84(); }), "0x0602ffda: name entry state out of range");
}

TEST_F(NameEntry, ObjectStatesOutsideTheirTablesStop) {
  m.write16(kLetterSlots + 68, 5);
  m.write32(NameEntryWork::kCursor, kLetterSlots);
  EXPECT_EQ(fatal_text([&] { f_06031438(0, kLetterSlots); }), "0x06031438: letter slot state outside its table");
  m.write16(kEnteredLetters + 68, 6);
  m.write32(kEnteredLetters, kEnteredLetterHandler);
  EXPECT_EQ(fatal_text([&] { f_0603177c(0, kEnteredLetters); }), "0x0603177c: entered-letter state outside its table");
}

}  // namespace
}  // namespace kelvarn::game
