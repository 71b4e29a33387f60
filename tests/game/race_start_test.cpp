// The pre-race scene and the race start sequence: the retry path, the course and fixed pictures,
// the scene's states and loop, the start kinds and the race loop each game mode is handed to.
#include <vector>

#include "game/camera_records.h"
#include "game/port/page_06010000.h"
#include "game/port/page_06015000.h"
#include "race_loop_fixture.h"
#include "support/bpe_test_packer.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kKindCpuCars = 0x06011000, kKindSecondCar = 0x06011034, kKindTwoPlayers = 0x06011050;
constexpr uint32_t kPreRaceState = 0x060AA178;
// Car 2 lies 0x600 bytes after car 1, and the records after it are 0x400 apart. The eighth record
// counted from kCar2 is therefore at 0x060B0600 + 7 * 0x400 = 0x060B2200.
constexpr uint32_t kCar1 = 0x060B0000, kCar2 = 0x060B0600;

// Gives each test a start kind for every game mode it uses and a controller address in the first
// word of car 1 and of both cameras. The two extra stubs put the display and picture calls in the
// log, so a test can also prove that they were not made. A test that needs another kind or more
// cars overrides these values after SetUp.
class RaceStartTest : public RaceLoopTest {
 protected:
  void SetUp() override {
    RaceLoopTest::SetUp();
    for (uint16_t mode : {0, 2, 4, 6}) start_kind(mode, kKindCpuCars);
    start_kind(10, kKindTwoPlayers);
    m.add_handler(0x0600460C, loop_stub<0x0600460C>, "stub");
    m.add_handler(0x0600F550, loop_stub<0x0600F550>, "stub");
    m.write32(kCar1, kCar1Controller);
    m.write32(kCamera1, kCamera1Controller);
    m.write32(kCamera2, kCamera2Controller);
  }
};

// The bytes and words start at values other than the expected ones, so a store that does not
// happen fails the test. kRaceState must go from 4 to 0, and kFrameByte from 0xFF to 0xFE, which
// means that bit 0 alone is cleared.
TEST_F(RaceStartTest, TheRetryBitStartsTheRaceAtOnceWithoutAPicture) {
  m.write8(0x060AA825, 1);
  m.write8(kSceneFlags, 0x40 | kSceneDiscFiles);
  m.write8(kRaceState, 4);
  m.write16(0x060AA00A, 0xFFFF);
  m.write8(kFrameByte, 0xFF);
  f_06015408();
  const std::vector<uint32_t> head = {0x06005560, 0x06005560, 0x06005310, 0x06004844, 0x060049B8,
                                      0x060043C0, 0x060059B0, 0x06017418, 0x06016A20};
  const std::vector<uint32_t> all = addresses();
  // This has to be an ASSERT: on a log shorter than nine calls the iterators begin() + 9 and end()
  // - 4 below would leave the vector.
  ASSERT_GE(all.size(), head.size());
  EXPECT_EQ(std::vector<uint32_t>(all.begin(), all.begin() + head.size()), head);
  // The calls between the first nine and the last four are left open. 0x06018DB4 and 0x06010FB0
  // are also the last two calls of the CPU-car start sequence, so their place here shows that the
  // race start ran before the closing pair.
  EXPECT_EQ(std::vector<uint32_t>(all.end() - 4, all.end()), (std::vector<uint32_t>{0x06018DB4, 0x06010FB0, 0x0601151C, 0x0600553C}));
  EXPECT_TRUE(calls_to(0x0600460C).empty());  // no display initialisation, no picture
  EXPECT_TRUE(calls_to(0x0600F550).empty());
  EXPECT_EQ(m.read32(kModePointer), 0x06011170u);
  EXPECT_EQ(m.read8(kSceneFlags), kSceneDiscFiles);  // the cars' start bit cleared
  EXPECT_EQ(m.read8(kRaceState), 0u);
  EXPECT_EQ(m.read16(0x060AA00A), 0u);
  EXPECT_EQ(m.read16(0x25D00004), 2u);
  EXPECT_EQ(m.read8(kFrameByte), 0xFEu);
  EXPECT_EQ(m.read8(kMainLoopBlankOut), 2u);
  EXPECT_EQ(m.read8(kMainLoopFields), 2u);
}

TEST_F(RaceStartTest, OnlyTheTwoPlayerGameGoesToTheTwoPlayerLoop) {
  for (uint16_t mode : {0, 2, 4, 6, 10}) {
    // SetUp runs again for each mode so that one pass does not start from the mode pointer the
    // previous pass left.
    SetUp();
    m.write16(kGameMode, mode);
    f_06010f0c();
    EXPECT_EQ(m.read32(kModePointer), mode == 10 ? 0x06011108u : 0x06011170u) << mode;
  }
}

TEST_F(RaceStartTest, TheThreeStartKindsCallTheirSequences) {
  m.write32(kCar2, kCpuController);
  m.write32(kCar2 + 0x400 * 7, kOtherController);
  const uint32_t car1 = kCar1Controller, last = kCar2 + 0x400 * 7;
  // One entry per record given a controller, in address order, with the record itself as the last
  // argument. The records between car 2 and the eighth get no controller here, and no call is
  // expected for them.
  const std::vector<LoopCall> controllers = {call(car1, 0x060D1000, kCar1), call(kCpuController, 0x060D1000, kCar2),
                                             call(kOtherController, 0x060D1000, last)};
  std::vector<LoopCall> cpu_cars = controllers;
  cpu_cars.push_back(call(0x06006214));
  cpu_cars.push_back(call(kCamera1Controller, 0, kCamera1));
  cpu_cars.insert(cpu_cars.end(), controllers.begin(), controllers.end());
  for (const LoopCall& c : {call(kCamera1Controller, 0, kCamera1), call(0x06006668), call(0x0600CAD0),
                            call(0x0600585C, 0), call(0x060183D4), call(0x06018DB4, 1), call(0x06010FB0)})
    cpu_cars.push_back(c);
  // The flag reaches 0x06018DB4 as its argument: 1 is expected in this sequence, and 0 in the two
  // below, which run with the flag cleared.
  m.write8(0x060AA82E, 1);  // mirrored course
  f_06010fe0();             // game mode 0
  EXPECT_EQ(loop_log(), cpu_cars);

  // Kinds 0x06011034 and 0x06011050 run the first two records, car 2 here on the second CPU.
  m.write32(kCar2, kOtherController | 1);
  // Bit 0 of the controller word selects the second CPU and is not part of the address.
  // kOtherController | 1 is therefore logged as kOtherController, with 0x060D1800 in place of
  // 0x060D1000, and ahead of car 1's call.
  const std::vector<LoopCall> pair = {call(kOtherController, 0x060D1800, kCar2), call(car1, 0x060D1000, kCar1)};
  std::vector<LoopCall> second_car = pair;
  second_car.insert(second_car.end(), pair.begin(), pair.end());
  // The copy has to be taken before the tail is added to second_car, because the two kinds share
  // only the two rounds of car controllers.
  std::vector<LoopCall> two_players = second_car;
  for (const LoopCall& c : {call(kCamera1Controller, 0, kCamera1), call(0x0600585C, 0), call(0x060183D4),
                            call(0x06018DB4, 0), call(0x06010FB0)})
    second_car.push_back(c);
  // With two players each camera controller also receives its car, and camera 2 runs with the
  // second CPU's value 0x060D1800. The sequence ends in 0x06010FD4 rather than 0x06010FB0.
  for (const LoopCall& c : {call(kCamera1Controller, 0x060D1000, kCamera1, kCar1),
                            call(kCamera2Controller, 0x060D1800, kCamera2, kCar2), call(0x0600585C, 0),
                            call(0x060185C0), call(0x06018DB4, 0), call(0x06010FD4)})
    two_players.push_back(c);
  m.write8(0x060AA82E, 0);
  // SetUp gave mode 2 the CPU-car kind, so it is pointed at the second-car kind before the loop
  // runs it.
  start_kind(2, kKindSecondCar);
  for (const auto& [mode, expected] : {std::pair{uint16_t(2), second_car}, std::pair{uint16_t(10), two_players}}) {
    SCOPED_TRACE(mode);
    loop_log().clear();
    m.write16(kGameMode, mode);
    f_06010fe0();
    EXPECT_EQ(loop_log(), expected);
  }
  // The kind is found through a table of 16-bit offsets indexed by the game mode. Offset 0x40 for
  // mode 4 leads to 0x06010FF2 + 0x40 = 0x06011032, which is none of the three kinds, so the run
  // must stop with that address.
  m.write16(0x06010FF4 + 4, 0x0040);
  m.write16(kGameMode, 4);
  EXPECT_EQ(fatal_text([] { f_06010fe0(); }), "reached unported function f_06011032 (field 0)");
}

TEST_F(RaceStartTest, TheFirstStateQueuesTemplateSixExceptForAReplayOnALaterCourse) {
  struct Case {
    uint16_t game_mode;
    uint8_t kind;
    uint16_t course;
    bool queued;
  };
  // The first row is the one that queues nothing: mode 0, kind 2 and a course above 0. Each other
  // row changes one of these three conditions, which is enough to have the template queued.
  for (const Case& c : {Case{0, 2, 1, false}, Case{0, 2, 0, true}, Case{0, 0, 1, true}, Case{2, 2, 1, true}}) {
    SCOPED_TRACE(::testing::Message() << c.game_mode << " " << int(c.kind) << " " << c.course);
    SetUp();
    m.write16(kGameMode, c.game_mode);
    m.write8(kRaceKind, c.kind);
    m.write16(kCourseNumber, c.course);
    m.write32(kPreRaceState, 0x0601554C);
    m.write8(kSceneFlags, kSceneFade);
    f_0601554c();
    EXPECT_EQ(m.read32(kPreRaceState), 0x0601554Cu);  // nothing while the fade runs
    m.write8(kSceneFlags, 0);
    f_0601554c();
    EXPECT_EQ(m.read32(kPreRaceState), 0x06015594u);
    EXPECT_EQ(m.read32(kModePointer), 0x060154ECu);
    EXPECT_EQ(m.read8(kSceneFlags), kSceneEnd);
    EXPECT_EQ(m.read8(0x060AAA14), c.queued ? 1u : 0u);
    if (c.queued) {
      EXPECT_EQ(m.read8(0x060AAA15), 6u);
      EXPECT_EQ(m.read8(0x060A1268 + 6 * 8 + 4), 96u);
    }
  }
}

// Stands in for a scene state. It logs the sub-step flag, the one-field flag and the field counter
// as the loop set them, and ends the scene on the third log entry. The log must therefore hold
// nothing but its own calls.
uint32_t ending_state(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  loop_log().push_back({kPreRaceState, m.sub, m.one_field, uint32_t(m.field)});
  if (loop_log().size() == 3) m.write8(kSceneFlags, kSceneEnd);
  return 0;
}

TEST_F(RaceStartTest, ThePreRaceLoopWaitsOneFieldAtSixtyHertzAndTwoAtThirty) {
  for (uint8_t tick : {30, 60}) {
    SCOPED_TRACE(int(tick));
    SetUp();
    m.tick = tick;
    m.add_handler(0x06090070, ending_state, "state");
    m.write32(kPreRaceState, 0x06090070);
    // These two handlers return 0 without logging, because an extra entry would make ending_state
    // stop the loop early.
    m.add_handler(0x06017580, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; }, "flush");
    m.add_handler(0x060225DC, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; }, "fade");
    f_06015510();
    const bool sixty = tick == 60;
    // At 60 the field counter reads 0, 1, 2 and the sub-step flag alternates 0, 1, 0. At 30 the
    // counter reads 0, 2, 4 and both flags stay 0.
    EXPECT_EQ(loop_log(), (std::vector<LoopCall>{call(kPreRaceState, 0, sixty, 0), call(kPreRaceState, sixty, sixty, sixty ? 1 : 2),
                                                 call(kPreRaceState, 0, sixty, sixty ? 2 : 4)}));
    EXPECT_FALSE(m.one_field);
    EXPECT_FALSE(m.sub);
    EXPECT_EQ(m.read8(kSceneFlags), 0u);
  }
}

TEST_F(RaceStartTest, ThePictureListsAreRelocatedByTheCourseBaseAndTheFixedBase) {
  // The fixed base relies on 32-bit wraparound. Source 0x06063000 is stored as 0x06063000 -
  // 0xFDE13F68 = 0x0824F098, and adding the base back gives 0x06063000 again.
  constexpr uint32_t kCourseBase = 0x00000100, kFixedBase = 0xFDE13F68;
  const std::vector<uint8_t> plain = {1, 2, 3, 4, 5, 6};
  const std::vector<uint8_t> packed = testing::pack_byte_pairs(plain);
  const auto put = [&](uint32_t at, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) m.write8(at + uint32_t(i), bytes[i]);
  };
  // Each list: count 1 and one entry {source before relocation, destination, argument}.
  const auto list = [&](uint32_t at, uint32_t source, uint32_t base, uint32_t destination, uint32_t argument) {
    m.write32(at, 1);
    m.write32(at + 4, source - base);
    m.write32(at + 8, destination);
    m.write32(at + 12, argument);
    // Returns the address after the entry, because the three lists of a set follow each other
    // directly: packed data, cell blocks, then plain words.
    return at + 16;
  };
  m.write16(kCourseNumber, 1);
  m.write8(kSceneFlags, kSceneDiscFiles);
  // For course 1 these words give the address of its lists, the base added to their sources, and
  // the argument expected at 0x0600F550. The fixed lists further down start at a constant address
  // instead.
  m.write32(0x06015684, 0x06060000);
  m.write32(0x06015694, kCourseBase);
  m.write32(0x060156A4, 0x06061000);
  put(0x06062000, packed);
  m.write32(0x06062100, 0x00010001);  // a 1 x 1 block of 32-bit cells
  m.write32(0x06062104, 0x00000005);
  m.write32(0x06062200, 0xCAFEF00D);
  uint32_t at = list(0x06060000, 0x06062000, kCourseBase, 0x06070000, 0);
  at = list(at, 0x06062100, kCourseBase, 0x25E20000, 0x30);
  list(at, 0x06062200, kCourseBase, 0x06070100, 1);
  put(0x06063000, packed);
  m.write32(0x06063100, 0x00010001);  // a 1 x 1 block of 16-bit cells
  m.write16(0x06063104, 7);
  m.write32(0x06063200, 0x0BADCAFE);
  at = list(0x06015770, 0x06063000, kFixedBase, 0x06070200, 0);
  at = list(at, 0x06063100, kFixedBase, 0x25E21000, 0x40);
  list(at, 0x06063200, kFixedBase, 0x06070300, 1);
  m.write32(0x060B8000, 0x11223344);
  f_06015408();
  EXPECT_EQ(calls_to(0x0600F550), std::vector<LoopCall>{call(0x0600F550, 0x06061000)});
  const std::vector<uint8_t> words = testing::expected_words(plain, 0);
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(m.read8(0x06070000 + uint32_t(i)), words[i]) << i;
    EXPECT_EQ(m.read8(0x06070200 + uint32_t(i)), words[i]) << i;
  }
  // The entry's argument is added to each cell: 5 + 0x30 = 0x35 for the 32-bit cell and 7 + 0x40 =
  // 0x47 for the 16-bit one.
  EXPECT_EQ(m.read32(0x25E20000), 0x35u);
  EXPECT_EQ(m.read16(0x25E21000), 0x47u);
  EXPECT_EQ(m.read32(0x06070100), 0xCAFEF00Du);
  EXPECT_EQ(m.read32(0x06070300), 0x0BADCAFEu);
  EXPECT_EQ(m.read32(0x25F00000), 0x11223344u);  // the colour buffer in colour RAM
  // The set-up hands over to the pre-race loop at 0x06015510 with 0x0601554C as its first state,
  // the two functions tested separately above.
  EXPECT_EQ(m.read32(kModePointer), 0x06015510u);
  EXPECT_EQ(m.read32(kPreRaceState), 0x0601554Cu);
  EXPECT_TRUE(m.read8(kSceneFlags) & kSceneFade);  // the colour-offset fade runs
  EXPECT_EQ(m.read16(0x25F80020), 3u);
  EXPECT_EQ(m.read16(0x060AA8E6), 3u);
  EXPECT_EQ(addresses().front(), 0x06005560u);
  EXPECT_EQ(addresses().back(), 0x0600553Cu);
}

}  // namespace
}  // namespace kelvarn::game
