// Race rules: the countdown and its bonus seconds, the stop of a car whose time is over, the
// end-of-race sequence, the lap rule and its checks, the sub-frame correction, the best lap, and
// the two-player split comparison and gap timer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "car_bench_fixture.h"
#include "car_routine_stubs.h"
#include "game/car_record.h"
#include "game/course_data.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06014000.h"
#include "game/port/page_06015000.h"
#include "game/port_registry.h"
#include "game/sound_requests.h"
#include "support/car_image.h"

namespace kelvarn::game {
namespace {

using test::CarImage;
using test::GameData;

constexpr uint32_t kCar = kPlayerCar1;
// The race times are part of the car record, so one set of RaceTimes offsets reaches either
// player's block from that player's base.
constexpr uint32_t kBlock = kCar + CarRecord::kRaceTimes;
constexpr uint32_t kBlock2 = kSecondCar + CarRecord::kRaceTimes;

// The queue is a count byte followed by one byte per effect. Reading does not empty it, so a test
// that wants only the effects of its next call sets the count to zero first.
std::vector<uint32_t> queued_effects() {
  orv::Machine& m = orv::Machine::instance();
  std::vector<uint32_t> effects;
  for (uint32_t i = 0; i < m.read8(SoundQueues::kEffectCount); ++i) effects.push_back(m.read8(SoundQueues::kEffectCount + 1 + i));
  return effects;
}

// Car fields go through the two CarImage views and race times through m, but both work on the same
// guest memory. A value put through a view is what the routine under test reads, and its result
// can be read back through the view at once.
class RaceRulesTest : public CarBenchTest {
 protected:
  CarImage car{kCar};
  CarImage car2{kSecondCar};

  void lap_check_case(int16_t mode, uint16_t case_word) {
    m.write16(kGameMode, uint16_t(mode));
    // The mode serves as a byte offset, not an index: modes are even and each entry is a halfword,
    // so mode 10 reads the word at + 10. That word selects the form of lap check that f_0601465c
    // runs.
    m.write16(0x06014668 + uint32_t(mode), case_word);
  }
  // Moves the car from one track polygon to the next, as the section search leaves them.
  void move(CarImage& c, uint16_t from, uint16_t to) {
    // The lap rule works on the difference between these two markers, so a test can jump anywhere
    // on the course by naming a pair, such as 450 to 3 for a forward crossing.
    c.put16(CarRecord::kPrevLapMarker, from);
    c.put16(CarRecord::kLapMarker, to);
  }
};

TEST_F(RaceRulesTest, CountdownStepsFramesThenSecondsAndEndsAtOrBelow28) {
  m.write16(kGameMode, 0);
  struct Case {
    uint32_t before, after;
    uint16_t moving;
  };
  // The low byte counts frames from 29 down to 0 and the bytes above it hold seconds, so 0x0200
  // steps to 0x011D, one second and 29 frames. The step from 29 to 28 still leaves the car moving
  // (1); it is the next call, which finds 28, that sets 2. The comparison is signed: 29 - 5 * 256
  // = -1251 counts as over, where an unsigned reading would see a huge time left.
  const Case cases[] = {
      {0x0201, 0x0200, 1}, {0x0200, 0x011D, 1}, {0x0100, 0x001D, 1}, {29, 28, 1},
      {28, 28, 2},                                   // time over; the word stays
      {uint32_t(29 - 5 * 256), uint32_t(29 - 5 * 256), 2},  // a negative bonus ends it too
  };
  for (const Case& c : cases) {
    m.write32(kBlock + RaceTimes::kCountdown, c.before);
    car.put16(CarRecord::kMoving, 0);
    f_0601459c(kCar);
    EXPECT_EQ(m.read32(kBlock + RaceTimes::kCountdown), c.after) << std::hex << c.before;
    EXPECT_EQ(car.u16(CarRecord::kMoving), c.moving) << std::hex << c.before;
  }
  // These modes run no countdown. The 2 expected in kMoving is already there from the table's last
  // row, since nothing resets it before this loop.
  for (uint16_t mode : {4, 6, 10}) {
    m.write16(kGameMode, mode);
    m.write32(kBlock + RaceTimes::kCountdown, 0x0201);
    f_0601459c(kCar);
    EXPECT_EQ(m.read32(kBlock + RaceTimes::kCountdown), 0x0201u) << mode;
    EXPECT_EQ(car.u16(CarRecord::kMoving), 2u) << mode;
  }
}

TEST_F(RaceRulesTest, BonusSecondsComeFromTheCheckpointsByte) {
  m.write16(kGameMode, 2);
  m.write16(kCourseOffset4, 4);  // course 1
  m.write32(kBlock + RaceTimes::kCountdown, 29);
  f_06014bb0(kCar, 0x82);  // checkpoint 2: 20 + 10 - 1 seconds
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kCountdown), 29u + 29 * 256);
  // A negative byte takes seconds off.
  const uint32_t bytes = m.read32(m.read32(m.read32(0x06014BE4 + 4) + 0) + 0);
  m.write8(bytes + 4 + 3, 0xFB);
  f_06014bb0(kCar, 3);
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kCountdown), 29u + 24 * 256);
}

TEST_F(RaceRulesTest, CarWhoseTimeIsOverStopsAtSpeed3444) {
  // Two conditions must hold together: kMoving is 2 and the speed is at most 3444. At 3445 the
  // race state and the controller are untouched; at 3444 the state becomes 10, the controller is
  // replaced and the place is copied to kStartPlace.
  car.put16(CarRecord::kMoving, 2);
  car.put8(CarRecord::kPlace, 5);
  car.put32(CarRecord::kController, 0x060062F5);
  car.put32(CarRecord::kSpeed, 3445);
  f_06015380(kCar);
  EXPECT_EQ(car.u8(CarRecord::kRaceState), 0u);
  EXPECT_EQ(car.u32(CarRecord::kController), 0x060062F5u);
  car.put32(CarRecord::kSpeed, 3444);
  f_06015380(kCar);
  EXPECT_EQ(car.u8(CarRecord::kRaceState), 10u);
  // The low bit of the old controller is carried over to the new one: 0x060062F5 becomes
  // 0x060063F1, and 0x060062F4 becomes 0x060063F0 below.
  EXPECT_EQ(car.u32(CarRecord::kController), 0x060063F1u);
  EXPECT_EQ(m.read8(kStartPlace), 5u);
  car.put32(CarRecord::kController, 0x060062F4);
  // The speed is compared as a signed number, so a car rolling backwards counts as slow enough
  // however large its speed is.
  car.put32(CarRecord::kSpeed, uint32_t(-100000));
  f_06015380(kCar);
  EXPECT_EQ(car.u32(CarRecord::kController), 0x060063F0u);
  // With kMoving at 1 the same speed changes nothing, which shows that a slow car still in the
  // race keeps its controller.
  car.put16(CarRecord::kMoving, 1);
  car.put32(CarRecord::kController, 0x060062F4);
  f_06015380(kCar);
  EXPECT_EQ(car.u32(CarRecord::kController), 0x060062F4u);
}

TEST_F(RaceRulesTest, EndSequenceRunsItsFourStatesAndWaitsForTheFade) {
  m.write16(kGameMode, 0);
  m.write16(kCourseNumber, 1);
  m.write32(kRaceSequence, 0);
  m.write8(kSceneFlags, 0x40);
  // The first call does the work of state 0 and moves on in the same step, leaving state 2 with a
  // timer of 90. The states advance by two: 0, 2, 4, 6.
  f_06014138();
  EXPECT_EQ(queued_effects(), (std::vector<uint32_t>{85, 87}));
  EXPECT_EQ(m.read8(kSceneFlags), 0u);
  EXPECT_EQ(m.read32(kRaceSequence), 2u);
  EXPECT_EQ(m.read32(kRaceSequenceTimer), 90u);
  EXPECT_EQ(m.read16(kKex2PlaneEnable), 0x1Du);
  EXPECT_EQ(m.read16(kPlaneEnableShadow), 0x1Du);
  EXPECT_EQ(m.read16(0x060AA864), 0x0400u);
  m.write16(kGameMode, 2);  // the music fades in the modes after the championship
  // After 89 calls the timer has one step left, so neither the state nor the volume fade has
  // changed. The 90th call moves to state 4, loads 120 and starts the volume fade.
  for (int i = 0; i < 89; ++i) f_06014138();
  EXPECT_EQ(m.read32(kRaceSequence), 2u);
  EXPECT_EQ(m.read8(kVolumeFadeOn), 0u);
  f_06014138();
  EXPECT_EQ(m.read32(kRaceSequence), 4u);
  EXPECT_EQ(m.read32(kRaceSequenceTimer), 120u);
  EXPECT_NE(m.read8(kVolumeFadeOn), 0u);
  for (int i = 0; i < 120; ++i) f_06014138();
  EXPECT_EQ(m.read32(kRaceSequence), 6u);
  EXPECT_TRUE(m.read8(kSceneFlags) & kSceneFade);  // the screen fade runs
  // State 6 waits as long as the fade flag is set. Clearing the flags by hand stands for the fade
  // finishing, and the next call then sets kSceneEnd.
  f_06014138();
  EXPECT_FALSE(m.read8(kSceneFlags) & kSceneEnd);
  m.write8(kSceneFlags, 0);
  f_06014138();
  EXPECT_TRUE(m.read8(kSceneFlags) & kSceneEnd);
  // The state is a byte offset into the halfwords at 0x06014148, so state 8 reads the entry after
  // the one for state 6. The planted word 40 belongs to no case and has to stop the run.
  m.write32(kRaceSequence, 8);
  m.write16(0x06014148 + 8, 40);
  EXPECT_EQ(fatal_text([] { f_06014138(); }), "reached unported function f_0601416e (field 0)");
}

TEST_F(RaceRulesTest, EndSequenceStartSoundsByModeAndCourse) {
  struct Case {
    uint16_t mode, course;
    std::vector<uint32_t> effects;
    uint32_t templates;  // queued templates
    uint8_t sequence;
  };
  // Courses 0 and 2 queue effect 84 where course 1 queued 85 in the test above. Course 3 queues no
  // effects but sets sequence 42, and mode 4 queues one template and nothing more.
  const Case cases[] = {{0, 0, {84, 87}, 2, 0}, {0, 2, {84, 87}, 2, 0}, {0, 3, {}, 1, 42}, {4, 1, {}, 1, 0}};
  for (const Case& c : cases) {
    // Both queues and the sequence byte keep what the previous case left, so they are cleared to
    // make the counts belong to one call. Setting kRaceSequence to 0 makes the routine start again
    // from its first state.
    m.write8(SoundQueues::kEffectCount, 0);
    m.write8(SoundQueues::kTemplateCount, 0);
    m.write8(kSoundSequence, 0);
    m.write16(kGameMode, c.mode);
    m.write16(kCourseNumber, c.course);
    m.write32(kRaceSequence, 0);
    f_06014138();
    EXPECT_EQ(queued_effects(), c.effects) << c.mode << " " << c.course;
    EXPECT_EQ(m.read8(SoundQueues::kTemplateCount), c.templates) << c.mode << " " << c.course;
    EXPECT_EQ(m.read8(kSoundSequence), c.sequence);
  }
}

TEST_F(RaceRulesTest, LapRuleCountsForwardCrossingsOnlyWhenTheMarksAgree) {
  // Nine laps keep the finish out of reach, so the table shows the counting alone.
  m.write16(kLapCount, 9);
  struct Case {
    uint16_t from, to;
    int16_t marks_before, lap_before;
    int16_t marks, lap, furthest;
  };
  // A difference of up to 100 either way is ordinary driving, and anything beyond is a crossing: a
  // large drop is forward, a large rise is backward. Each crossing moves the marks by one, but the
  // lap index rises only if the marks were level with it. From marks -1 a forward crossing just
  // restores 0. In the last row the marks are ahead of the index, so reaching 20 leaves the
  // furthest marker at 0.
  const Case cases[] = {
      {3, 450, 0, 0, -1, 0, 0},      // diff 447: back over the line
      {450, 3, 0, 0, 1, 1, 0},       // diff -447: a lap
      {450, 3, -1, 0, 0, 0, 0},      // undoing a backward crossing counts no lap
      {10, 111, 0, 0, -1, 0, 0},     // diff 101
      {10, 110, 0, 0, 0, 0, 110},    // diff 100: progress
      {200, 100, 0, 0, 0, 0, 100},   // diff -100: progress
      {201, 100, 0, 0, 1, 1, 0},     // diff -101: a lap
      {10, 20, 1, 0, 1, 0, 0},       // progress with the marks ahead of the lap: not new ground
  };
  for (const Case& c : cases) {
    car.put16(CarRecord::kLapMarks, uint16_t(c.marks_before));
    car.put16(CarRecord::kLapIndex, uint16_t(c.lap_before));
    car.put16(CarRecord::kFurthestMarker, 0);
    move(car, c.from, c.to);
    f_06014b4c(kCar);
    EXPECT_EQ(car.s16(CarRecord::kLapMarks), c.marks) << c.from << "->" << c.to;
    EXPECT_EQ(car.s16(CarRecord::kLapIndex), c.lap) << c.from << "->" << c.to;
    EXPECT_EQ(car.s16(CarRecord::kFurthestMarker), c.furthest) << c.from << "->" << c.to;
  }
}

TEST_F(RaceRulesTest, ReversingOverTheLineAndForwardAgainCountsNoLapUntilTheNextCrossing) {
  m.write16(kLapCount, 9);
  // The marks go 0, -1, 0 over the first two moves while the index stays at 0. Only the third
  // move, starting with marks and index level, brings both to 1; without the marks, a driver could
  // collect laps by rocking over the line.
  move(car, 3, 450);
  f_06014b4c(kCar);
  move(car, 450, 3);
  f_06014b4c(kCar);
  EXPECT_EQ(car.s16(CarRecord::kLapIndex), 0);
  EXPECT_EQ(car.s16(CarRecord::kLapMarks), 0);
  move(car, 450, 3);
  f_06014b4c(kCar);
  EXPECT_EQ(car.s16(CarRecord::kLapIndex), 1);
}

TEST_F(RaceRulesTest, GhostLeavesOnTheCrossingWhoseNewIndexIsTheLapCount) {
  for (int16_t laps : {2, 0}) {
    m.write16(kLapCount, uint16_t(laps));
    car.put32(CarRecord::kController, 0x06006254);
    car.put32(CarRecord::kDrawRoutine, 0x06006784);
    car.put16(CarRecord::kLapIndex, 0);
    car.put16(CarRecord::kLapMarks, 0);
    // With two laps the first crossing gives index 1. The second would give 2, the lap count, so
    // the controller and the draw routine are cleared and the index is not stored; the third
    // crossing leaves it at 1 as well. A lap count of 0 never matches, and the index runs on to 3.
    for (int i = 0; i < 3; ++i) {
      move(car, 450, 3);
      f_06014b4c(kCar);
    }
    if (laps == 2) {
      EXPECT_EQ(car.u32(CarRecord::kController), 0u);
      EXPECT_EQ(car.u32(CarRecord::kDrawRoutine), 0u);
      EXPECT_EQ(car.s16(CarRecord::kLapIndex), 1);  // stays one short
    } else {
      EXPECT_EQ(car.u32(CarRecord::kController), 0x06006254u);
      EXPECT_EQ(car.s16(CarRecord::kLapIndex), 3);
    }
  }
}

TEST_F(RaceRulesTest, FinishOfALapRaceAndNoFinishWithoutALapCount) {
  lap_check_case(2, 232);
  for (int16_t laps : {2, 0}) {
    m.write16(kLapCount, uint16_t(laps));
    car.put32(CarRecord::kController, 0x060062F5);
    // Index 1 of 2 makes this crossing the last. The finish returns 8, sets race state 8 and keeps
    // the index at 1, and the controller's low bit is carried over from 0x060062F5 to 0x0600640D.
    // With no lap count the same crossing is an ordinary lap and the index becomes 2.
    car.put16(CarRecord::kLapIndex, 1);
    car.put16(CarRecord::kLapMarks, 1);
    car.put8(CarRecord::kRaceState, 6);
    car.put16(CarRecord::kState, 2);  // replaying: no times are kept
    move(car, 450, 3);
    const uint32_t result = f_0601465c(kCar);
    EXPECT_EQ(result, laps == 2 ? 8u : 0u);
    EXPECT_EQ(car.u32(CarRecord::kController), laps == 2 ? 0x0600640Du : 0x060062F5u);
    EXPECT_EQ(car.u8(CarRecord::kRaceState), laps == 2 ? 8u : 6u);
    EXPECT_EQ(car.s16(CarRecord::kLapIndex), laps == 2 ? 1 : 2);
  }
}

TEST_F(RaceRulesTest, SplitAndCheckpointAreTakenOnceAtNewGround) {
  lap_check_case(0, 12);
  m.write16(kCourseNumber, 0);
  m.write16(kCourseOffset4, 0);
  m.write16(kLapCount, 3);
  // This call has to come before the crossings because it sets the countdown and the split list
  // pointers that they move on. The countdown is saved afterwards so that the bonus can be
  // measured against it.
  f_06014270(kCar);  // case 14: countdown 29 + 20 s, lists at set 1
  const uint32_t countdown = m.read32(kBlock + RaceTimes::kCountdown);
  car.put16(CarRecord::kState, 0);
  car.put8(CarRecord::kSplitPoint, 1);
  car.put8(CarRecord::kCheckpoint, 0x81);  // checkpoint 1: 25 s
  car.put32(CarRecord::kSpeed, 0);         // no correction
  m.write32(kBlock + RaceTimes::kRaceTime, 0x00001234);
  // Only the first move to 41 reaches new ground. Going back to 40 and on to 41 again does not
  // pass the furthest marker, so the three passes leave one stored split, one bonus of 25 seconds
  // and one queued effect.
  for (int pass = 0; pass < 3; ++pass) {
    move(car, 40, 41);
    f_0601465c(kCar);
    move(car, 41, 40);
    f_0601465c(kCar);
  }
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kSplitNext), kSplitList1 + 4);
  EXPECT_EQ(m.read32(kSplitList1), 0x00001234u);
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kCountdown), countdown + 25 * 256);
  EXPECT_EQ(queued_effects(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(m.read8(kSoundSequence), 29u);
  // A positive checkpoint byte is a message number.
  car.put8(CarRecord::kSplitPoint, 0);
  car.put8(CarRecord::kCheckpoint, 0x05);
  // Marker 42 is one beyond the furthest reached so far, which is what lets the checkpoint byte be
  // acted on again.
  move(car, 41, 42);
  f_0601465c(kCar);
  EXPECT_EQ(car.u8(CarRecord::kMessage), 5u);
}

TEST_F(RaceRulesTest, UnknownLapCheckCaseWordStopsTheRun) {
  lap_check_case(12, 100);
  EXPECT_EQ(fatal_text([] { f_0601465c(kCar); }), "reached unported function f_060146cc (field 0)");
}

class CorrectionTest : public RaceRulesTest {
 protected:
  // Track polygon 5 with corner A at (0, 0) and corner B at (0, 16.0); factor 1.0 for split 1.
  void SetUp() override {
    RaceRulesTest::SetUp();
    const uint32_t polygon = kTrackPolygons + 44 * 5;
    for (uint32_t i = 0; i < 44; i += 4) m.write32(polygon + i, 0);
    m.write32(polygon + 0x20, 0x100000);
    m.write16(kCourseOffset4, 0);
    // The factor table is reached through the pointer stored at 0x0601513C. Marker 5 and split
    // point 1, set below, are what lead the correction to this polygon and this factor.
    m.write32(m.read32(0x0601513C), 0x10000);
    car.put16(CarRecord::kLapMarker, 5);
    car.put8(CarRecord::kSplitPoint, 1);
  }
};

TEST_F(CorrectionTest, HundredthsBeyondTheLineAreAtMostThree) {
  struct Case {
    int32_t speed, x;
    uint32_t hundredths;
  };
  // The result is the distance beyond the line divided by the distance covered in a hundredth,
  // rounded and without its sign. For x = 0.5 that is 0.5 x 16 / 4.8 = 1.67, giving 2 on either
  // side of the line. For 0x400 it is about 0.05, giving 0, and for 0x20000 it is 6.67, which the
  // upper limit cuts to 3. A standing car gives 0.
  const Case cases[] = {
      {0, 0x8000, 0},
      // v = 16 x 0.3 = 314576 (16.16); cross = -0.5 x 16 x 2^32 = -2^35; t = -109226 = -1.67: 2
      {0x100000, 0x8000, 2},
      {0x100000, -0x8000, 2},
      {0x100000, 0x400, 0},
      {0x100000, 0x20000, 3},
      {4, 0x7FFFFFFF, 3},  // v = 1: t clamps to the 32-bit range, |-2^31| taken in 64 bits
      {4, -0x7FFFFFFF, 3},
  };
  for (const Case& c : cases) {
    car.put32(CarRecord::kSpeed, uint32_t(c.speed));
    car.put32(CarRecord::kX, uint32_t(c.x));
    car.put32(CarRecord::kZ, 0);
    EXPECT_EQ(f_060150b4(kCar), c.hundredths) << c.speed << " " << c.x;
  }
}

TEST_F(CorrectionTest, MirroredCourseTakesNoBestLapExceptInTheTwoPlayerForm) {
  car.put32(CarRecord::kSpeed, 0);
  car.put32(CarRecord::kTimeLimit, 0x00095999);
  car.put8(CarRecord::kSplitPoint, 0);
  m.write16(kGameMode, 2);
  m.write16(kLapCount, 1);
  struct Form {
    uint32_t (*run)(uint32_t);
    bool mirror_stops;
  };
  // The first routine returns nothing, so it is wrapped to fit the common function type.
  const Form forms[] = {{[](uint32_t c) { f_06014f58(c); return 0u; }, true}, {f_06015014, true}, {f_060151a4, false}};
  for (const Form& f : forms) {
    for (uint8_t mirror : {0, 1}) {
      m.write8(kMirrorFlag, mirror);
      // f_06014f58 closes the lap at the current index, while the other two look at the lap before
      // it. Index 0 for the one and 1 for the others makes each form read the same first entry.
      car.put16(CarRecord::kLapIndex, f.run == forms[0].run ? 0 : 1);
      m.write32(kBlock + RaceTimes::kLapTimes, 0x00013000);
      m.write32(kBlock + RaceTimes::kBestLap, 0x00014000);
      f.run(kCar);
      const bool taken = !(mirror && f.mirror_stops);
      // Times are written as decimal digits in hex, so 0x00013000 is 1'30"00 and beats the 1'40"00
      // already there. The top bit marks the value as a newly taken best lap.
      EXPECT_EQ(m.read32(kBlock + RaceTimes::kBestLap), taken ? 0x80013000u : 0x00014000u) << int(mirror);
    }
  }
}

TEST_F(CorrectionTest, CloseLapCorrectsTheLapAndRaceTimeAndSumsTheCourseTotal) {
  car.put32(CarRecord::kSpeed, 0x100000);
  car.put32(CarRecord::kX, 0x8000);  // 2 hundredths
  car.put32(CarRecord::kTimeLimit, 0x00095999);
  m.write16(kGameMode, 2);
  car.put16(CarRecord::kLapIndex, 2);
  // The entries are 1'00"00 to 1'04"00, one second apart. Index 2 makes the third entry the lap
  // being closed, and it is rewritten for each lap count because every close takes 2 hundredths
  // off it.
  for (uint32_t lap = 0; lap < 5; ++lap) m.write32(kBlock + RaceTimes::kLapTimes + 4 * lap, 0x00010000 + 0x100 * lap);
  m.write32(kBlock + RaceTimes::kRaceTime, 0x00030300);
  m.write32(kBlock + RaceTimes::kBestLap, 0x00CCCCCC);
  for (int16_t laps : {3, 9, 0}) {
    m.write16(kLapCount, uint16_t(laps));
    m.write32(kBlock + RaceTimes::kLapTimes + 8, 0x00010200);
    f_06014f58(kCar);
    EXPECT_EQ(m.read32(kBlock + RaceTimes::kLapTimes + 8), 0x00010198u);
    const uint32_t total = m.read32(kBlock + RaceTimes::kCourseTotals);
    // The total covers as many laps as the race has, but no more than five. Three laps give
    // 1'00"00 + 1'01"00 + 1'01"98 = 3'02"98; nine laps stop after the fifth entry at 5'09"98; a
    // lap count of 0 gives no total.
    EXPECT_EQ(total, laps == 3 ? 0x00030298u : laps == 9 ? 0x00050998u : 0u) << laps;
  }
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kRaceTime), 0x00030294u);  // three closes, 2 each
  // The starting value 0x00CCCCCC is larger than any time used here, so the first close replaces
  // it.
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kBestLap), 0x80010198u);
  // At or over the limit nothing is corrected.
  m.write32(kBlock + RaceTimes::kLapTimes + 8, 0x00095999);
  f_06014f58(kCar);
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kLapTimes + 8), 0x00095999u);
}

TEST_F(RaceRulesTest, TwoPlayerSplitIsShownOnTheCarBehind) {
  m.write16(kGameMode, 10);
  m.write8(kCompareSetting, 0);
  const auto split = [&](uint32_t own, uint32_t theirs, uint8_t request, uint8_t own_state) {
    m.write32(kSplitList1, own);
    m.write32(kSplitList2, theirs);
    // Both pointers stand one entry past the split just stored, because the comparison looks at
    // the entry before each pointer. The differences 0x11 and 0x22 are markers: finding one
    // afterwards means that the field was not written.
    m.write32(kBlock + RaceTimes::kSplitNext, kSplitList1 + 4);
    m.write32(kBlock + RaceTimes::kCompareSplitNext, kSplitList2 + 4);
    m.write8(kBlock + RaceTimes::kMessageState, own_state);
    m.write8(kBlock2 + RaceTimes::kMessageState, 0);
    m.write32(kBlock + RaceTimes::kSplitDifference, 0x11);
    m.write32(kBlock2 + RaceTimes::kSplitDifference, 0x22);
    m.write8(kSplitRequest, request);
    m.write8(SoundQueues::kEffectCount, 0);
    EXPECT_EQ(f_06015224(), 0u);
  };
  split(0x00012000, 0x00011000, 1, 0);  // car 1 behind by 10 s
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kSplitDifference), 0x00001000u);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kMessageState), 2u);
  EXPECT_EQ(m.read32(kBlock2 + RaceTimes::kSplitDifference), 0x22u);
  EXPECT_EQ(m.read8(kSplitRequest), 0u);
  EXPECT_EQ(queued_effects(), (std::vector<uint32_t>{1}));
  // The difference is own time minus the other's, with the top bit as its sign: 1'10"00 against
  // 1'20"00 leaves 0x80001000 with car 1. Car 2 receives the same ten seconds without the sign,
  // along with the message state that shows them.
  split(0x00011000, 0x00012000, 1, 0);  // car 1 ahead: car 2 shows it
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kSplitDifference), 0x80001000u);
  EXPECT_EQ(m.read32(kBlock2 + RaceTimes::kSplitDifference), 0x00001000u);
  EXPECT_EQ(m.read8(kBlock2 + RaceTimes::kMessageState), 2u);
  split(0x00011000, 0x00012000, 1, 2);  // ahead while car 1 still shows a split: both cleared
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kSplitDifference), 0u);
  EXPECT_EQ(m.read32(kBlock2 + RaceTimes::kSplitDifference), 0u);
  // A zero entry means that the other car has no split yet. While car 1 is still showing a message
  // the request stays set for a later call; with message state 0 the next call drops it without a
  // sound.
  split(0x00011000, 0, 1, 2);  // car 2 not there yet: the request waits
  EXPECT_EQ(m.read8(kSplitRequest), 1u);
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kSplitDifference), 0x11u);
  split(0x00011000, 0, 1, 0);
  EXPECT_EQ(m.read8(kSplitRequest), 0u);
  EXPECT_TRUE(queued_effects().empty());
}

TEST_F(RaceRulesTest, GapTimerCountsUpWarnsASecondBeforeTheLimitAndStopsTheCar) {
  m.write8(kGapLimit, 3);
  m.write8(kGapTimerRequest, 1);
  m.write32(kBlock + RaceTimes::kCountdown, 0);
  // The low byte counts 30 frames to a second, so a limit of 3 is reached at step 90. Effect 19 is
  // queued at step 60, one second earlier, and the car keeps moving through step 90 itself.
  for (int step = 1; step <= 90; ++step) {
    f_060145d4(kCar, 1);
    const std::vector<uint32_t> effects = queued_effects();
    if (step < 60) ASSERT_TRUE(effects.empty()) << step;
    if (step == 60) EXPECT_EQ(effects, (std::vector<uint32_t>{19}));
    ASSERT_EQ(car.u16(CarRecord::kMoving), 0u) << step;
  }
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kCountdown), 0x00000300u);
  EXPECT_EQ(m.read32(kBlock + 0x28), 0x00000300u);
  // The call after the limit has been reached is the one that stops the car, and it leaves the
  // measured gap at 0x28 unchanged.
  f_060145d4(kCar, 1);
  EXPECT_EQ(car.u16(CarRecord::kMoving), 2u);
  EXPECT_EQ(m.read32(kBlock + 0x28), 0x00000300u);
  m.write32(kBlock + RaceTimes::kCountdown, 0x00000203);
  // The second argument is the car's bit in kGapTimerRequest. The request holds 1, so asking with
  // 2 finds no timer running and resets the count to zero instead of adding a frame.
  f_060145d4(kCar, 2);  // not this car's bit
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kCountdown), 0u);
}

TEST_F(RaceRulesTest, GapRaceSplitStepShowsTheMeasuredGap) {
  m.write16(kGameMode, 10);
  m.write8(kCompareSetting, 1);
  m.write8(kGapLimit, 3);
  car.put8(CarRecord::kPlace, 2);
  m.write8(kGapTimerRequest, 1);  // car 1's gap timer ran: it trails
  m.write32(kBlock + 0x28, 0x00000150);
  m.write32(kBlock + 0x2C, 0x00000020);
  m.write8(kSplitRequest, 1);
  // The earlier gap at 0x2C is taken from the new one at 0x28, 0x150 - 0x20 = 0x130, and the
  // result is stored back at 0x2C. The gap at 0x28 and the timer request are cleared, ready for
  // the next measurement.
  f_06015224();
  EXPECT_EQ(m.read8(kSplitRequest), 0u);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kMessageState), 2u);
  EXPECT_EQ(car.u16(CarRecord::kMoving), 1u);
  EXPECT_EQ(m.read8(kGapTimerRequest), 0u);
  EXPECT_EQ(m.read32(kBlock + 0x28), 0u);
  EXPECT_EQ(m.read32(kBlock + 0x2C), 0x00000130u);
  // The leader passing a checkpoint starts the other car's gap timer.
  car2.put8(CarRecord::kPlace, 1);
  // A request of 2 comes from car 2, which is now in first place. The timer bit set in return is
  // 1, the bit with which f_060145d4 is called for car 1.
  m.write8(kSplitRequest, 2);
  f_06015224();
  EXPECT_EQ(m.read8(kGapTimerRequest), 1u);
}

}  // namespace
}  // namespace kelvarn::game

namespace kelvarn::game {
namespace {

// The lap checks that call the HUD and the new-record blink, stubbed through the registry.
class LapCheckFormsTest : public RaceRulesTest {
 protected:
  void SetUp() override {
    RaceRulesTest::SetUp();
    register_port_handlers(m);
    install_car_routine_stubs(m);
    for (uint32_t c : {kCar, kSecondCar}) {
      // The limit of 59'59"99 lies far above the lap and race times used below, so it plays no
      // part until a test sets the race time equal to it.
      CarImage(c).put32(CarRecord::kTimeLimit, 0x00595999);
      CarImage(c).put32(CarRecord::kSpeed, 0);  // no correction
    }
  }
  void cross(CarImage& c) {
    // From 450 to 3 is a difference of -447, a forward crossing. Taking the base from the image
    // lets the same helper drive either car.
    move(c, 450, 3);
    f_0601465c(c.base());
  }
};

TEST_F(LapCheckFormsTest, EndlessLapsRestartAtLapZero) {
  lap_check_case(4, 424);
  m.write16(kLapCount, 1);  // never a finish in endless laps
  m.write8(kBlock + RaceTimes::kCompareMode, 0);
  m.write32(kBlock + RaceTimes::kRaceTime, 0x00012345);
  m.write32(kBlock + RaceTimes::kLapTimes, 0x00012345);
  m.write32(kBlock + RaceTimes::kBestLap, 0x00CCCCCC);
  // Both split pointers start 40 bytes into their lists, so finding them at the list starts
  // afterwards shows that the crossing reset them.
  m.write32(kBlock + RaceTimes::kSplitNext, kSplitList1 + 40);
  m.write32(kBlock + RaceTimes::kCompareSplitNext, kSplitList2 + 40);
  // The crossing counts as a lap and is then undone: index, marks, lap start and the first lap
  // entry all go back to 0, so each lap is driven as lap 0. The time 1'23"45 survives as the best
  // lap, since the old value 0x00CCCCCC is larger.
  cross(car);
  EXPECT_EQ(car.s16(CarRecord::kLapIndex), 0);
  EXPECT_EQ(car.s16(CarRecord::kLapMarks), 0);
  EXPECT_EQ(car.u32(CarRecord::kController), 0u);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kLapRow), 1u);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kLapRestarted), 1u);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kMessageState), 2u);
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kLapStart), 0u);
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kLapTimes), 0u);
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kBestLap), 0x00012345u);  // taken, its flag cleared
  EXPECT_EQ(m.read8(kSoundSequence), 37u);
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kSplitNext), kSplitList1);
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kCompareSplitNext), kSplitList2);
  EXPECT_EQ(stub_log(), (std::vector<StubCall>{{0x06011CDC, kBlock}, {0x06012304, 0x00012345}}));
  EXPECT_EQ(queued_effects(), (std::vector<uint32_t>{1}));
  // A split point of the endless form: its row, the split and the lap table.
  stub_log().clear();
  // Split point 2 is expected to select row 2, and the over-limit mark is set beforehand to show
  // that passing a split clears it.
  car.put8(CarRecord::kSplitPoint, 2);
  m.write8(kBlock + RaceTimes::kOverLimit, 1);
  move(car, 40, 41);
  f_0601465c(kCar);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kLapRow), 2u);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kOverLimit), 0u);
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kSplitNext), kSplitList1 + 4);
  EXPECT_EQ(stub_log(), (std::vector<StubCall>{{0x06012334, kCar}}));
}

TEST_F(LapCheckFormsTest, TwoPlayerLapsCloseTheEntryAndFinishEachCarWithItsController) {
  lap_check_case(10, 760);
  m.write16(kLapCount, 2);
  for (CarImage* c : {&car, &car2}) {
    const uint32_t block = c->base() + CarRecord::kRaceTimes;
    m.write8(block + RaceTimes::kCompareMode, 0);
    m.write32(block + RaceTimes::kRaceTime, 0x00013000);
    m.write32(block + RaceTimes::kLapTimes, 0x00013000);
    m.write32(block + RaceTimes::kBestLap, 0x00CCCCCC);
    m.write32(block + RaceTimes::kLapSplitNext, kLapSplitList1);
    m.write32(block + RaceTimes::kSplitNext, kSplitList1);
    c->put32(CarRecord::kController, c->base() == kCar ? 0x06006360 : 0x060063A9);
    // The log is cleared before each car's first crossing, so the comparison below holds the two
    // calls of that crossing and nothing from the other car.
    stub_log().clear();
    cross(*c);
    EXPECT_EQ(c->s16(CarRecord::kLapIndex), 1);
    EXPECT_EQ(m.read32(block + RaceTimes::kLapClock), 0u);
    EXPECT_EQ(m.read8(block + RaceTimes::kLapRow), 1u);
    EXPECT_EQ(m.read8(block + RaceTimes::kLapRestarted), 1u);
    EXPECT_EQ(m.read8(block + RaceTimes::kMessageState), 2u);
    // The new lap starts at the race time of the crossing, while the lap clock goes back to zero.
    // The race time itself runs on, unlike the restart in endless laps.
    EXPECT_EQ(m.read32(block + RaceTimes::kLapStart), 0x00013000u);
    EXPECT_EQ(m.read32(block + RaceTimes::kBestLap), 0x00013000u);
    const uint32_t blink = c->base() == kCar ? 0x060AA301 : 0x060AA304;
    EXPECT_EQ(stub_log(), (std::vector<StubCall>{{0x06011CDE, block, blink}, {0x06012318, c->base(), 0x00013000}}));
    // The index would become 2, which is the lap count, so this crossing finishes the race for the
    // car and the index stays at 1.
    cross(*c);  // the last lap
    EXPECT_EQ(c->s16(CarRecord::kLapIndex), 1);
    EXPECT_EQ(c->u8(CarRecord::kRaceState), 8u);
  }
  EXPECT_EQ(car.u32(CarRecord::kController), 0x06006490u);
  EXPECT_EQ(car2.u32(CarRecord::kController), 0x060064E1u);  // player 2 stays on the second CPU
  // At or over the time limit the line marks the lap.
  car.put16(CarRecord::kLapIndex, 0);
  car.put16(CarRecord::kLapMarks, 0);
  m.write8(kBlock + RaceTimes::kOverLimit, 0);
  m.write32(kBlock + RaceTimes::kRaceTime, 0x00595999);
  cross(car);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kOverLimit), 1u);
}

TEST_F(LapCheckFormsTest, GapRaceLapsAreAllLapZero) {
  lap_check_case(10, 760);
  m.write16(kLapCount, 0);
  m.write8(kBlock + RaceTimes::kCompareMode, 1);
  m.write32(kBlock + 0x24, 0);
  m.write32(kBlock + RaceTimes::kBestLap, 0x00CCCCCC);
  m.write32(kBlock + RaceTimes::kLapSplitStart, kLapSplitList1);
  m.write32(kBlock + RaceTimes::kCompareLapSplitStart, kLapSplitList2);
  for (int lap = 1; lap <= 3; ++lap) {
    // The three laps take 1'32"00, 1'31"00 and 1'30"00, so each one beats the last and the best
    // lap ends as the third.
    m.write32(kBlock + RaceTimes::kLapTimes, 0x00013300 - 0x100 * uint32_t(lap));  // the lap clock's entry
    cross(car);
    // The word at 0x24 takes over the counting of laps: it rises to 3 along with the marks, while
    // the lap index stays at 0 and the first lap entry is cleared for the next lap.
    EXPECT_EQ(m.read32(kBlock + 0x24), uint32_t(lap));
    EXPECT_EQ(car.s16(CarRecord::kLapIndex), 0);
    EXPECT_EQ(car.s16(CarRecord::kLapMarks), lap);
    EXPECT_EQ(m.read32(kBlock + RaceTimes::kLapTimes), 0u);
    EXPECT_EQ(m.read32(kBlock + RaceTimes::kSplitNext), kLapSplitList1 - 24);
    EXPECT_EQ(m.read32(kBlock + RaceTimes::kCompareSplitNext), kLapSplitList2 - 24);
  }
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kBestLap), 0x00013000u);  // the best lap, flag cleared
  EXPECT_EQ(car.u32(CarRecord::kController), 0u);                  // never a finish
  // A checkpoint measures the split against the race time, with the lap sound.
  m.write8(SoundQueues::kEffectCount, 0);
  // The crossings left this pointer 24 bytes below kLapSplitList1, so it is set to the start of a
  // known list before a split is stored through it.
  m.write32(kBlock + RaceTimes::kSplitNext, kSplitList1);
  m.write32(kBlock + RaceTimes::kRaceTime, 0x00002000);
  // The top bit marks a checkpoint and the rest is its number, here 0. The split is stored as the
  // race time, and the request value 1 names car 1 for the split comparison in f_06015224.
  car.put8(CarRecord::kCheckpoint, 0x80);
  move(car, 40, 41);
  f_0601465c(kCar);
  EXPECT_EQ(m.read32(kSplitList1), 0x00002000u);
  EXPECT_EQ(m.read8(kSplitRequest), 1u);
  EXPECT_EQ(queued_effects(), (std::vector<uint32_t>{1}));
}

}  // namespace
}  // namespace kelvarn::game
