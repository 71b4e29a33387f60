// The sound start, the sound data set switch, the song and race sound starts with their archive
// loads and the commands read back from the driver's log, the replay pieces, and the continue.
#include <gtest/gtest.h>

#include <array>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06016000.h"
#include "game/port/page_06017000.h"
#include "sound_fixture_game.h"

namespace kelvarn::game {
namespace {

using Bytes = std::vector<uint8_t>;
using Indexes = std::vector<uint32_t>;

// Where the tests write the list of archive names that a song start loads.
constexpr uint32_t kList = 0x06091000;
// Command codes as they stand in the first byte of a logged command.
constexpr uint8_t kT1 = 0x63, kT2 = 0x69, kT4 = 0x64, kT23 = 0x77, kT1Song = 0x61, kT24 = 0x78, kT6 = 0x66,
                  kT12 = 0x6C, kT15 = 0x6F;

// Whether the driver ran at each V-Blank-OUT, from its per-field stream step.
std::vector<bool>& running_at_blank_out() {
  static std::vector<bool> seen;
  return seen;
}

class SongStartTest : public SoundFrameTest {
 protected:
  // The record outlives a single test, so it is cleared here. The probe returns 0 and only notes
  // the running flag.
  void SetUp() override {
    SoundFrameTest::SetUp();
    running_at_blank_out().clear();
    m.add_handler(0x060170C4, [](uint32_t, uint32_t, uint32_t, uint32_t) {
      running_at_blank_out().push_back(orv::Machine::instance().sound.running);
      return 0u;
    }, "running probe");
  }
  // The marks sit inside the cleared area, on its last long (0xAFFC) and on the first long after
  // it (0xB000), so a clear that is too short or too long is caught.
  void mark_sound_ram() {
    m.write32(kSoundRam + 0x100, 0xDEADBEEF);
    m.write32(kSoundRam + 0xAFFC, 0x01020304);
    m.write32(kSoundRam + 0xB000, 0x55667788);
  }
  void expect_sound_ram_cleared() {
    EXPECT_EQ(m.read32(kSoundRam + 0x100), 0u);
    EXPECT_EQ(m.read32(kSoundRam + 0xAFFC), 0u);
    EXPECT_EQ(m.read32(kSoundRam + 0xB000), 0x55667788u) << "past the cleared area";
  }
  // The driver's start bytes: present only when it started after the clear.
  Bytes start_bytes() const { return bytes(kSoundRam + 0x7D8, 8); }
  static Bytes started() { return {0, 7, 0xF0, 0, 0, 0, 8, 0}; }
};

// The restart must end on set 0 whatever set was loaded before, with the driver stopped while its
// memory is cleared and filled.
TEST_F(SongStartTest, SoundStartRestartsTheDriverOverSet0) {
  for (const uint8_t option : {0x20, 0x00}) {
    SCOPED_TRACE(option);
    insert_archives(3);
    name_of(0, 0x06016CCC);
    start_driver(false);
    mark_sound_ram();
    m.write8(kProgressFlags, option);
    m.write8(kSoundDataSet, 2);
    m.write8(kVolumeFadeOn, 1);
    m.write8(kMarkers, 0);
    // Drops what the probe recorded during the driver's own start, so that only the blanks of the
    // call under test are counted.
    running_at_blank_out().clear();
    f_06016b74();
    EXPECT_EQ(running_at_blank_out(), (std::vector<bool>{true, false, false, true})) << "stopped, then started";
    EXPECT_TRUE(m.sound.running);
    EXPECT_EQ(start_bytes(), started());
    expect_sound_ram_cleared();
    EXPECT_EQ(loaded(3), Indexes{0});
    EXPECT_EQ(m.read8(kHandshakeMode), 0x80u);
    // Progress bit 0x20 moves up two places to become 0x80 of the driver option.
    EXPECT_EQ(m.read8(kDriverOption), option << 2);
    EXPECT_EQ(m.read8(0x060AA82C), 1u);
    EXPECT_EQ(m.read8(kSoundDataSet), 0u);
    EXPECT_EQ(m.read8(kMusicFlags), 1u);
    EXPECT_EQ(m.read8(kVolumeFadeOn), 0u);
  }
}

// Asking for the loaded set sends one command and leaves sound memory as it is. Another set stops
// the driver, clears, loads that set's archive and starts again.
TEST_F(SongStartTest, SetSwitchRestartsOnlyForAnotherSet) {
  insert_archives(3);
  // The three archive names stand 12 bytes apart, indexed by set number.
  for (uint32_t set = 0; set < 3; ++set) name_of(set, 0x06016CCC + 12 * set);
  start_driver(true);
  f_060176e8(3);
  mark_sound_ram();
  // The low bits 0x05 must survive the refresh: with progress bit 0x20 set, the result is 0x05 |
  // 0x80 = 0x85.
  m.write8(kDriverOption, 0x05);
  m.write8(kProgressFlags, 0x20);
  EXPECT_EQ(f_06016c3c(0), 0x85u) << "the loaded set only refreshes the option bit";
  EXPECT_EQ(logged_codes(), Bytes{kT1});
  EXPECT_EQ(m.read32(kSoundRam + 0x100), 0xDEADBEEFu);
  EXPECT_EQ(loaded(3), Indexes{});

  m.write8(kProgressFlags, 0);
  m.write8(kSceneFlags, kSceneDiscFiles);
  m.write8(kHandshakeMode, 0);
  // Nothing was recorded up to here, so the refresh did not wait for a field.
  EXPECT_EQ(running_at_blank_out(), std::vector<bool>{});
  // After the restart the option byte is built anew: with the progress flag clear the result is 0,
  // and the old 0x05 is gone.
  EXPECT_EQ(f_06016c3c(2), 0u);
  EXPECT_EQ(running_at_blank_out(), (std::vector<bool>{true, false})) << "stopped, then started";
  EXPECT_EQ(m.read8(kSoundDataSet), 2u);
  EXPECT_TRUE(m.sound.running);
  EXPECT_EQ(logged_codes(), Bytes{});
  EXPECT_EQ(start_bytes(), started());
  expect_sound_ram_cleared();
  EXPECT_EQ(loaded(3), Indexes{2});
  EXPECT_EQ(m.read8(kSceneFlags), kSceneDiscFiles | kScenePads);
  EXPECT_EQ(m.read8(kHandshakeMode), 0x80u);
  EXPECT_EQ(fatal_text([] { f_06016c3c(3); }), "0x06016c3c: sound data set outside 0-2");
}

// 23, 1, 4 with the bank, the song's archives, t1, t2 (none for 0), 24, then 12 and 15 with 192;
// what was queued before is dropped.
TEST_F(SongStartTest, SongStartSequence) {
  for (const uint32_t t2 : {9u, 0u}) {
    SCOPED_TRACE(t2);
    insert_archives(4);
    name_list(kList, {1, 3});
    m.write8(kSoundDataSet, 0);
    start_driver(true);
    // These two requests are queued only to be dropped; neither may turn up in the log.
    f_06016f10(2);
    f_06016fbc(5);
    f_06016cf4(0x35, 3, t2, kCommandTemplates, kList);
    // One more run of the driver takes in the commands still waiting, so that the log is complete.
    m.sound.sound_driver_service();
    Bytes expected = {kT23, kT1Song, kT4, kT1, kT2, kT24, kT12, kT15};
    // Index 4 is kT2, after kT23, kT1Song, kT4 and kT1.
    if (t2 == 0) expected.erase(expected.begin() + 4);
    EXPECT_EQ(logged_codes(), expected);
    EXPECT_EQ(logged(2, 3), (Bytes{kT4, 0x14, 0x35}));
    // Counted from the end, because the position moves by one when t2 is missing.
    EXPECT_EQ(logged(expected.size() - 2, 4), (Bytes{kT12, 0x1C, 192, 192}));
    EXPECT_EQ(loaded(4), (Indexes{1, 3}));
    if (m.read8(kAreaMap) != 0xFF) {
      EXPECT_EQ(m.read8(kAreaMap + 4), 0x80u);
    }
  }
}

struct SampleCase {
  const char* name;
  int16_t mode;
  // option goes to the progress flags. The saved setup and the current setup are two separate
  // bytes, so a row can show which of them matters.
  uint32_t course, option, car1, car2, saved_setup, setup;
  uint32_t entry;  // where the engine sample archive's name is
  bool sends_23;
  uint8_t set;
};

class RaceSongTest : public SongStartTest, public ::testing::WithParamInterface<SampleCase> {};

// Archive 0 comes from the song's list and archive 1 from the engine sample entry, so both must be
// loaded. Compared with the plain song start there is a second kT4, and kT12 and kT15 are not
// sent.
TEST_P(RaceSongTest, LoadsTheEngineSamplesAndSends) {
  const SampleCase& c = GetParam();
  insert_archives(3);
  name_list(kList, {0});
  // The name is reachable only from the entry the row expects; a lookup anywhere else would not
  // find archive 1.
  m.write32(c.entry, name_of(1));
  // The rows with one car reach their samples through this pointer, four bytes per car: for car 3
  // it is at 0x0029920C. The rows for two players use a table of their own.
  m.write32(0x00299200 + 4 * c.car1, 0x00299500);
  m.write16(kGameMode, uint16_t(c.mode));
  m.write16(kCourseNumber, c.course);
  m.write8(kProgressFlags, c.option);
  m.write8(0x060AA80A, c.car1);
  m.write8(0x060AA813, c.car2);
  m.write8(0x060AA811, c.saved_setup);
  m.write8(0x060AA81B, c.setup);
  start_driver(true);
  f_06016da4(0x44, 3, 9, kCommandTemplates, kList);
  m.sound.sound_driver_service();
  Bytes expected = {kT23, kT1Song, kT4, kT4, kT1, kT2, kT24};
  if (!c.sends_23) expected.erase(expected.begin());
  EXPECT_EQ(logged_codes(), expected);
  EXPECT_EQ(loaded(3), (Indexes{0, 1}));
  EXPECT_EQ(m.read8(kSoundDataSet), c.set);
}

// For two players the entry is at 12 * car1 + 4 * car2 in the table at 0x002992D0, so cars 1 and 2
// give 12 + 8. With option 0x20 and both cars 2 it is 0x00299360 instead. With one player a saved
// setup of 1 takes the second long of the car's table and 0 the third; a current setup of 1 does
// not change that. The last row, a later championship course, goes without the leading kT23.
INSTANTIATE_TEST_SUITE_P(
    Samples, RaceSongTest,
    ::testing::Values(SampleCase{"two_players_option_pair", 10, 1, 0x20, 2, 2, 0, 0, 0x00299360, true, 2},
                      SampleCase{"two_players_option", 10, 1, 0x20, 1, 2, 0, 0, 0x002992D0 + 12 + 8, true, 2},
                      SampleCase{"two_players", 10, 0, 0, 2, 2, 0, 0, 0x002992D0 + 24 + 8, true, 2},
                      SampleCase{"saved_setup", 4, 2, 0, 3, 0, 1, 1, 0x00299500 + 4, true, 1},
                      SampleCase{"default_setup", 0, 0, 0, 1, 0, 0, 1, 0x00299500 + 8, true, 1},
                      SampleCase{"championship_later_course", 0, 2, 0, 0, 0, 0, 0, 0x00299500 + 8, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SongStartTest, MusicStartByItsFlags) {
  insert_archives(3);
  // Song 3 takes its bank from byte 3 of one table and its archive list from long 3 of another.
  // The 0x21 comes back in the logged kT4 command.
  m.write8(0x06017410 + 3, 0x21);
  m.write32(0x060173F8 + 12, kList);
  name_list(kList, {2});
  // Both flags clear: the fade stops and nothing else happens.
  m.write8(kVolumeFadeOn, 1);
  // With no flag set the effect number is ignored as well: the first queue slot stays empty.
  f_060173ac(3, 70);
  EXPECT_EQ(m.read8(kVolumeFadeOn), 0u);
  EXPECT_FALSE(sound_busy());
  EXPECT_EQ(slot(0, 1), Bytes{0});
  // Bit 0: the song's archives and its start; effect 0 is not queued.
  m.write8(kMusicFlags, 1);
  start_driver(true);
  f_060173ac(3, 0);
  m.sound.sound_driver_service();
  EXPECT_EQ(logged_codes(), (Bytes{kT23, kT1Song, kT4, kT1, kT2, kT24, kT12, kT15, kT6}));
  EXPECT_EQ(logged(2, 3), (Bytes{kT4, 0x14, 0x21}));
  EXPECT_EQ(loaded(3), Indexes{2});
  EXPECT_EQ(m.read8(kMusicFlags), 0u);
  // Bit 1: the data is loaded already; the effect and the level are still sent.
  m.write8(kMarkers + 8, 0);
  m.write8(kMusicFlags, 2);
  // The driver is not run after this call, so the commands are read from the queue slots and not
  // from the log. The 70 passed in is the last byte of the second slot.
  f_060173ac(3, 70);
  EXPECT_EQ(m.read8(kMusicFlags), 0u);
  // Archive 2 was reported above and not again here, so the list covers only loads since it was
  // last asked for.
  EXPECT_EQ(loaded(3), Indexes{});
  EXPECT_EQ(slot(0, 5), (Bytes{kT6, 0x16, 0, 127, 0}));
  EXPECT_EQ(slot(1, 4), (Bytes{1, 0, 0x07, 70}));
}

// The start takes no arguments and finds mode, course, car and option in memory. It must also end
// whatever was queued or streaming.
TEST_F(SongStartTest, RaceSoundStartWithTheCourseSong) {
  insert_archives(2);
  m.write16(kGameMode, 4);
  m.write16(kCourseNumber, 2);
  m.write8(kProgressFlags, 0x20);
  // The bank is indexed by the course number, 2, and returns as 0x52 in the third logged command.
  m.write8(0x06017450 + 2, 0x52);
  m.write32(0x00298F78 + 8 + 16, kList);
  name_list(kList, {0});
  m.write32(0x00299200, 0x00299500);
  m.write32(0x00299500 + 8, name_of(1));
  // A stream in progress and two further requests are set up so that the cleared state checked at
  // the end is the work of the call.
  m.write32(kStreamRunning, 0x01020304);
  m.write32(kStreamStep, 0x06017164);
  f_06016fbc(3);
  f_0601704c(0x1234);
  m.write8(kVolumeFadeOn, 1);
  start_driver(true);
  f_06017418();
  m.sound.sound_driver_service();
  EXPECT_EQ(logged_codes(), (Bytes{kT23, kT1Song, kT4, kT4, kT1, kT2, kT24}));
  EXPECT_EQ(logged(2, 3), (Bytes{kT4, 0x14, 0x52}));
  EXPECT_EQ(loaded(2), (Indexes{0, 1}));
  EXPECT_EQ(m.read32(SoundQueues::kRequestCount), 0u);
  EXPECT_EQ(m.read32(kStreamRunning), 0u);
  EXPECT_EQ(m.read32(kStreamStep), kStreamIdle);
  EXPECT_EQ(m.read8(kVolumeFadeOn), 0u);
}

struct ReplayCase {
  const char* name;
  int16_t mode;
  uint32_t course;
  // An empty list of codes means that no song is started; archives may be loaded even then.
  Bytes codes;
  Indexes archives;
};

class ReplaySoundTest : public SongStartTest, public ::testing::WithParamInterface<ReplayCase> {};

// Archives: 0 the first course's, 1 the common one, 2-5 the courses', 6 and 7 the pieces.
TEST_P(ReplaySoundTest, LoadsTheReplayArchivesAndPieces) {
  const ReplayCase& c = GetParam();
  insert_archives(8);
  name_of(0, 0x00299080);
  name_of(1, 0x0029908C);
  for (uint32_t course = 0; course < 4; ++course) m.write32(0x0029909C + 4 * course, name_of(2 + course));
  // Every score leads to piece 0: the pieces become 0, 2, 0, 2.
  m.write32(0x002990D8, name_of(6));
  // Piece 2 is the third entry of the second table, hence the offset 8.
  m.write32(0x00299164 + 8, name_of(7));
  // The third championship course loads its piece through this stored pointer, which leads to
  // archive 6.
  m.write32(0x060AFE74, 0x002990D8);  // as chosen on the first course
  m.write8(kRaceKind, 2);
  m.write16(kGameMode, uint16_t(c.mode));
  m.write16(kCourseNumber, c.course);
  m.write8(kMusicFlags, 1);
  start_driver(true);
  f_06017418();
  m.sound.sound_driver_service();
  EXPECT_EQ(logged_codes(), c.codes);
  EXPECT_EQ(loaded(8), c.archives);
  EXPECT_EQ(m.read8(0x060AA82C), 1u);
  // The music flag is used up only by a song start; otherwise it stays set for later.
  EXPECT_EQ(m.read8(kMusicFlags), c.codes.empty() ? 1u : 0u);
  if (!c.codes.empty()) {
    EXPECT_EQ(logged(2, 3), (Bytes{kT4, 0x14, 8}));
  }
  // Only the row of another mode on a later course has eight codes; the last of them sets the
  // level to 84.
  if (c.codes.size() == 8) {
    EXPECT_EQ(logged(7, 4), (Bytes{1, 0, 0x07, 84}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Courses, ReplaySoundTest,
    ::testing::Values(ReplayCase{"championship_first", 0, 0, {kT23, kT1Song, kT4, kT1, kT2, kT24, kT6}, {0, 2, 6, 7}},
                      ReplayCase{"championship_second", 0, 1, {}, {3}},
                      ReplayCase{"championship_third", 0, 2, {}, {4, 6}},
                      ReplayCase{"other_mode", 4, 2, {kT23, kT1Song, kT4, kT1, kT2, kT24, kT6, 1}, {1, 4}},
                      ReplayCase{"other_mode_first", 4, 0, {kT23, kT1Song, kT4, kT1, kT2, kT24, kT6}, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SongStartTest, ScoreBaseAndTimeBonus) {
  struct Base {
    uint8_t count;
    uint32_t base;
  };
  // The count is read as a signed byte: 0 gives 7, 1 to 3 give 5, 4 to 7 give 3 and 8 or more give
  // 1. The negative counts 0xFF and 0x80 fall in with 1 to 3.
  for (const Base c : {Base{0, 7}, Base{1, 5}, Base{3, 5}, Base{0xFF, 5}, Base{0x80, 5}, Base{4, 3}, Base{7, 3},
                       Base{8, 1}, Base{0x7F, 1}}) {
    m.write8(0x060AFE6A, c.count);
    // 0x6A is the low byte of the address the count was written to.
    EXPECT_EQ(f_0601783c(0x6A), c.base) << int(c.count);
  }
  struct Bonus {
    uint32_t lap_count, time, bonus;
  };
  // Two threshold tables, 16 bytes per course with three longs in use: 1000, 2000, 3000 for a lap
  // count of 1 and 100, 200, 300 for the other lap counts tried here.
  for (uint32_t i = 0; i < 3; ++i) {
    m.write32(0x060178F4 + 16 * 2 + 4 * i, 1000 * (i + 1));
    m.write32(0x06017934 + 16 * 2 + 4 * i, 100 * (i + 1));
  }
  // A time equal to a threshold still earns its bonus, so 100 gives 10 and 101 gives 6. The
  // comparison is signed, which makes 0xFFFFFF00 the fastest time. At one lap 301 is under 1000
  // and gives 10.
  for (const Bonus c : {Bonus{2, 100, 10}, Bonus{2, 101, 6}, Bonus{2, 300, 2}, Bonus{2, 301, 0},
                        Bonus{2, 0xFFFFFF00, 10}, Bonus{1, 301, 10}, Bonus{1, 2500, 2}, Bonus{0, 150, 6}}) {
    m.write16(0x060AA006, c.lap_count);
    m.write32(0x060B05B8 + 8, c.time);
    EXPECT_EQ(f_0601785a(2, 5), 5 + c.bonus) << c.lap_count << " " << c.time;
  }
}

struct PieceCase {
  const char* name;
  std::array<uint8_t, 4> counts;
  std::array<uint32_t, 4> times;
  uint32_t lap_count;
  // Pairs of a score and the signed piece number that the lookup table holds for it.
  std::vector<std::pair<uint32_t, int8_t>> pieces_by_score;
  bool no_fourth;
  std::array<int32_t, 4> expected;
};

class ReplayPiecesTest : public SongStartTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(ReplayPiecesTest, ChoosesFourPieces) {
  const PieceCase& c = GetParam();
  for (uint32_t course = 0; course < 4; ++course) {
    m.write8(0x060AFE68 + course, c.counts[course]);
    m.write32(0x060B05B8 + 4 * course, c.times[course]);
    for (uint32_t i = 0; i < 3; ++i) m.write32(0x06017934 + 16 * course + 4 * i, 100 * (i + 1));
  }
  m.write16(0x060AA006, c.lap_count);
  // The piece table is indexed directly by the score, one signed byte each.
  for (auto [score, piece] : c.pieces_by_score) m.write8(0x06017974 + score, uint8_t(piece));
  m.write8(0x060AA82A, c.no_fourth ? 0x01 : 0x02);
  f_0601779c();
  // The first and third pieces point into one table and the second and fourth into the other. A
  // negative piece counts back from the start: -3 gives 0x002990D8 - 12 = 0x002990CC.
  EXPECT_EQ(m.read32(0x060AFE6C), 0x002990D8 + 4 * uint32_t(c.expected[0]));
  EXPECT_EQ(m.read32(0x060AFE70), 0x00299164 + 4 * uint32_t(c.expected[1]));
  EXPECT_EQ(m.read32(0x060AFE74), 0x002990D8 + 4 * uint32_t(c.expected[2]));
  EXPECT_EQ(m.read32(0x060AFE78), c.no_fourth ? 0u : 0x00299164 + 4 * uint32_t(c.expected[3]));
}

// When the second piece of a pair equals the first it goes up by 2, but not above 7. In the first
// row 3 and 3 become 3 and 5, and 6 and 6 become 6 and 7. The pairs are handled separately, so the
// second and third pieces may be equal.
INSTANTIATE_TEST_SUITE_P(
    Scores, ReplayPiecesTest,
    ::testing::Values(
        // Scores 17, 11, 5, 1 (the negative count counts as 1 to 3, the negative time is the fastest).
        PieceCase{"bases_and_bonuses", {0, 0xFE, 5, 9}, {0xFFFFFF00, 150, 300, 301}, 2,
                  {{17, 3}, {11, 3}, {5, 6}, {1, 6}}, false, {3, 5, 6, 7}},
        // Every score 7 (no bonus on the one-lap thresholds, all 0): 5 and 5 become 5 and 7.
        PieceCase{"equal_pairs", {0, 0, 0, 0}, {1, 1, 1, 1}, 1, {{7, 5}}, true, {5, 7, 5, 7}},
        // 6, 6, 7, 7: the second becomes 8 and is cut to 7, equal to the third without a change.
        PieceCase{"clamped", {0, 1, 4, 8}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, 2,
                  {{7, 6}, {5, 6}, {3, 7}, {1, 7}}, false, {6, 7, 7, 7}},
        PieceCase{"negative_piece", {0, 0, 0, 0}, {1, 1, 1, 1}, 1, {{7, -3}}, false, {-3, -1, -3, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The 4 in these logs is a command code of its own, not kT4, which is 0x64.
TEST_F(SongStartTest, ContinueRestartsThePlayersAndTheRaceSounds) {
  start_driver(true);
  m.write16(kPlayerCar1 + CarRecord::kSurfaceClass, 3);
  f_060174ec();
  m.sound.sound_driver_service();
  EXPECT_EQ(logged_codes(), (Bytes{1, 4, 4, 4, 4, 4, 4, 4, 0x71, 0x72, 1}));
  // Command 10 is the last one and carries the level 23.
  EXPECT_EQ(logged(10, 4), (Bytes{1, 0, 0x07, 23}));

  start_driver(true);
  // With race kind 2 an eighth 4 takes the place of the opening 1, and kT24 replaces the three
  // commands at the end.
  m.write8(kRaceKind, 2);
  f_060174ec();
  m.sound.sound_driver_service();
  EXPECT_EQ(logged_codes(), (Bytes{4, 4, 4, 4, 4, 4, 4, 4, kT24}));
}

}  // namespace
}  // namespace kelvarn::game
