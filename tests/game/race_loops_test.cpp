// The race loops: the 60 Hz decision, the frame waits and the frame point, the race state
// dispatch, the racing state, the race end's successors, and resuming at the frame point.
#include "frame_point_resume.h"
#include "game/camera_records.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06011000.h"
#include "game/race_pause.h"
#include "race_loop_fixture.h"

namespace kelvarn::game {
namespace {

// The base fixture also registers a stub at this address, so the probe has to be added after the
// base SetUp or its frames would go uncounted.
constexpr uint32_t kLeft = 0x060114D4;  // the state the probe stands in for

// What the probe state saw in each frame of a loop, and the frame points of each field.
struct FrameSeen {
  // Both flags are copied while the state runs, because the loop clears them again before it
  // returns.
  bool one_field, sub;
  uint32_t frame_point;
  uint64_t field;
};
// Handlers and the field hook are plain functions without captures, so what they share with the
// tests sits in one static object that SetUp resets.
struct Probe {
  // Counted down before the comparison with zero: 1 ends the loop in its first frame, while 0 goes
  // to -1 and does not end it.
  int frames_left = 0;
  std::vector<FrameSeen> frames;
  // One entry for each run of the per-field hook, so the size also tells how many fields the loop
  // waited for.
  std::vector<uint32_t> field_points;
};
Probe& probe() {
  static Probe p;
  return p;
}
// Counts frames into work RAM (so that a snapshot carries them) and ends the loop after a number.
uint32_t probe_state(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  probe().frames.push_back({m.one_field, m.sub, m.frame_point, m.field});
  // The mix depends on order as well as number. From 0, a whole step and then a second half give 1
  // and then 5, while the other order gives 2 and then 7, so a frame lost, repeated or swapped by
  // a resume shows in the RAM comparison.
  m.write32(0x060A7000, m.read32(0x060A7000) * 3 + 1 + m.sub);
  // The bit is ORed in so that the other scene flags survive. The loop sees it after the state
  // returns, so the current frame still finishes its waits.
  if (--probe().frames_left == 0) m.write8(kSceneFlags, uint8_t(m.read8(kSceneFlags) | kSceneEnd));
  return 0;
}

class RaceLoopsTest : public RaceLoopTest {
 protected:
  // Tests call this again for each case, so the probe must be emptied here or the frames of one
  // case would be counted in the next.
  void SetUp() override {
    RaceLoopTest::SetUp();
    probe() = {};
    m.add_handler(kLeft, probe_state, "probe");
    m.per_field_hook = [](orv::Machine& mm) { probe().field_points.push_back(mm.frame_point); };
    // State 0 is the race state of a fresh set-up. Both tables hold 16-bit offsets from different
    // bases, so the same routine is stored as 0x346 for the one-player loop and as 0x3B4 for the
    // two-player loop.
    one_player_state(0, kLeft);
    two_player_state(0, kLeft);
  }
  // The loop returns only once the probe has set the end flag, so the frame count must be at least
  // 1. A failed assertion here leaves this helper, not the calling test.
  void run_frames(void (*loop)(), int frames) {
    probe().frames_left = frames;
    ASSERT_EQ(fatal_text(loop), "<no fatal error>");
  }
};

TEST_F(RaceLoopsTest, TheSixtyHertzDecisionAndTheWaitsOfBothLoops) {
  struct Case {
    uint8_t tick;
    bool full_step;
    uint16_t entry;
    bool one_field;
  };
  // A frame takes one field when the tick is 60 or full_step is set, and the table entry is 12,
  // 172 or 308. Entries 14 and 0 keep two fields a frame whatever the rate.
  const Case cases[] = {
      {60, false, 12, true},  {60, false, 172, true}, {60, false, 308, true}, {60, false, 14, false},
      {30, false, 12, false}, {30, true, 12, true},   {30, true, 308, true},  {30, true, 0, false},
  };
  for (bool two_players : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "two players " << two_players << ", tick " << int(c.tick) << ", full step "
                                      << c.full_step << ", entry " << c.entry);
      SetUp();
      m.tick = c.tick;
      m.full_step = c.full_step;
      // The game mode is a byte offset into a table of halfwords, so mode 4 reads the third entry,
      // at 0x06005B88.
      m.write16(kGameMode, 4);
      mode_kind(4, c.entry);
      run_frames(two_players ? f_06011108 : f_06011170, 3);
      ASSERT_EQ(probe().frames.size(), 3u);
      // One-field frames come in two kinds: at 60 Hz they alternate whole step and second half,
      // but with full_step each one is a whole step and sub stays clear.
      const bool halving = c.one_field && !c.full_step;
      for (size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(probe().frames[f].one_field, c.one_field) << f;
        EXPECT_EQ(probe().frames[f].sub, halving && f % 2 == 1) << f;
        EXPECT_EQ(probe().frames[f].frame_point, 0u) << f;
        // The state runs before the frame's waits, so frame f starts after f earlier frames:
        // fields 0, 1, 2 with one wait, or 0, 2, 4 with two.
        EXPECT_EQ(probe().frames[f].field, (c.one_field ? 1u : 2u) * f) << f;  // one wait a frame, or two
      }
      // The frame point is set only in the one-player loop's wait, and at 30 Hz only in its second.
      ASSERT_EQ(probe().field_points.size(), c.one_field ? 3u : 6u);
      for (size_t i = 0; i < probe().field_points.size(); ++i) {
        const bool in_point = !two_players && (c.one_field || i % 2 == 1);
        EXPECT_EQ(probe().field_points[i], in_point ? 0x06011170u : 0u) << i;
      }
      // Three halved frames run as whole, half, whole, so the fade is called twice; without
      // halving it is called in all three.
      EXPECT_EQ(calls_to(0x06017374).size(), c.one_field && !c.full_step ? 2u : 3u);  // volume fade once a step
      EXPECT_FALSE(m.one_field);
      EXPECT_FALSE(m.sub);
      EXPECT_EQ(m.frame_point, 0u);
      EXPECT_FALSE(m.read8(kSceneFlags) & kSceneEnd);
      EXPECT_EQ(calls_to(0x06017080).size(), 1u);  // the race end ran
    }
}

TEST_F(RaceLoopsTest, TheOnePlayerLoopFlushesSoundBeforeTheStateAndTheTwoPlayerLoopAfterIt) {
  for (bool two_players : {false, true}) {
    SCOPED_TRACE(two_players);
    SetUp();
    // The probe does not write to the call log, so this wrapper logs the state first; otherwise
    // its place among the stubbed calls could not be compared.
    m.add_handler(kLeft, [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
      loop_log().push_back(call(kLeft));
      return probe_state(a, b, c, d);
    }, "probe");
    run_frames(two_players ? f_06011108 : f_06011170, 1);
    const std::vector<uint32_t> all = addresses();
    ASSERT_GE(all.size(), 4u);
    // Only the first four calls belong to the frame; the race end's calls follow them in the log.
    const std::vector<uint32_t> frame(all.begin(), all.begin() + 4);
    const std::vector<uint32_t> order = two_players ? std::vector<uint32_t>{kLeft, 0x06017580, 0x060225DC, 0x06017374}
                                                    : std::vector<uint32_t>{0x06017580, kLeft, 0x060225DC, 0x06017374};
    EXPECT_EQ(frame, order);
  }
}

TEST_F(RaceLoopsTest, RaceStepRunsTheStateOfTheTableAndStopsAtAnUnknownOne) {
  const uint32_t targets[] = {0x0601132C, 0x060113DC, 0x0601149C, 0x060114B4};
  // The state byte is itself the offset into the halfword table, so states go up in twos: 0, 2, 4,
  // 6.
  for (uint8_t state = 0; state < 4; ++state) one_player_state(uint8_t(2 * state), targets[state]);
  for (uint8_t state = 0; state < 4; ++state) {
    loop_log().clear();
    m.write8(kRaceState, uint8_t(2 * state));
    race_step(0x060112A8, 0x0601118E);
    EXPECT_EQ(addresses(), std::vector<uint32_t>{targets[state]}) << int(state);
  }
  // The state byte is signed: -2 reads the entry before the table.
  m.write16(0x060112A6, uint16_t(0x0601149C - 0x0601118E));
  // 0xFE sign-extends to -2, and 0x060112A8 - 2 is the entry at 0x060112A6. Read as unsigned it
  // would reach 254 bytes past the table's start.
  m.write8(kRaceState, 0xFE);
  loop_log().clear();
  race_step(0x060112A8, 0x0601118E);
  EXPECT_EQ(addresses(), std::vector<uint32_t>{0x0601149C});
  m.write8(kRaceState, 8);
  // State 8 reads the halfword at 0x060112B0. Its offset 2 added to the base 0x0601118E gives
  // 0x06011190, where no routine is registered, so the dispatch must stop with that address.
  m.write16(0x060112B0, 0x0002);
  EXPECT_EQ(fatal_text([] { race_step(0x060112A8, 0x0601118E); }), "reached unported function f_06011190 (field 0)");
}

// The racing state with the one-player race frame, every record empty but car 1's.
class RacingStateTest : public RaceLoopTest {
 protected:
  void SetUp() override {
    RaceLoopTest::SetUp();
    // Entry 12 selects the one-player path. Camera 1 and backdrop 1 get handlers as well, so that
    // their calls show up in the log.
    mode_kind(0, 12);
    m.write32(0x060B0000, kCar1Controller);
    m.write32(0x060B0004, kCar1Draw);
    m.write32(kCamera1, kCamera1Controller);
    m.write32(kBackdrop1, kBackdropHandler);
  }
};

TEST_F(RacingStateTest, HudOnWholeStepsAndTheSpeedDisplayOnSecondHalves) {
  // Both counters start at their highest value, so one whole step must carry the 32-bit and the
  // 16-bit one to 0 without touching anything else checked here.
  m.write32(0x060AA168, 0xFFFFFFFF);
  m.write16(0x060AA004, 0xFFFF);
  f_060112b4();
  EXPECT_EQ(calls_to(0x060123F8).size(), 1u);
  EXPECT_EQ(m.read32(0x060AA168), 0u);  // both counters wrap
  EXPECT_EQ(m.read16(0x060AA004), 0u);
  m.one_field = true;
  m.sub = true;
  m.write16(0x06012408, 202);  // game mode 0's HUD shows the speed
  // The cell is filled with a marker, so any drawing by the speed display shows as a change. The
  // log is not cleared between the two calls, so a HUD count still at 1 means the second half made
  // no HUD call.
  m.write32(0x25E3AC98, 0xFFFFFFFF);
  f_060112b4();  // the second half: the speed display alone, the counters kept
  EXPECT_EQ(calls_to(0x060123F8).size(), 1u);
  EXPECT_NE(m.read32(0x25E3AC98), 0xFFFFFFFFu);
  EXPECT_EQ(m.read32(0x060AA168), 0u);
  EXPECT_EQ(m.read16(0x060AA004), 0u);
}

TEST_F(RacingStateTest, StartPausesFromPadOneAndFromPadTwoOnlyInTheTwoPlayerGame) {
  struct Case {
    bool started;
    uint16_t game_mode, pad1, pad2;
    uint8_t state, player;
  };
  // Bit 0x0800 is Start and state 2 the pause. Player 9 is a marker for "not written". When both
  // pads press Start in game mode 10, pad two gets the menu, and before the race has started
  // (scene flag 0x40 clear) neither pad can pause.
  const Case cases[] = {
      {true, 0, 0x0800, 0, 2, 0},      {true, 0, 0, 0x0800, 0, 9},   {true, 10, 0, 0x0800, 2, 1},
      {true, 10, 0x0800, 0x0800, 2, 1}, {false, 10, 0x0800, 0x0800, 0, 9}, {true, 0, 0x0400, 0, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.game_mode << " " << c.pad1 << " " << c.pad2);
    SetUp();
    mode_kind(10, 12);
    m.write16(kGameMode, c.game_mode);
    m.write8(kSceneFlags, c.started ? 0x40 : 0);
    m.write8(kRaceState, 0);
    m.write8(PauseMenu::kPlayer, 9);
    m.write16(0x060AA994, c.pad1);
    m.write16(0x060AA99A, c.pad2);
    f_060112b4();
    EXPECT_EQ(m.read8(kRaceState), c.state);
    EXPECT_EQ(m.read8(PauseMenu::kPlayer), c.player);
    // Before the start the masks are zero, so the cars get no input. The pressed words are cleared
    // either way, so one press is not handled twice.
    EXPECT_EQ(m.read16(0x060AA00A), c.started ? c.pad1 : 0u);  // the pad masks of the car code
    EXPECT_EQ(m.read16(0x060AA00C), c.started ? c.pad2 : 0u);
    EXPECT_EQ(m.read16(0x060AA994), 0u);
    EXPECT_EQ(m.read16(0x060AA99A), 0u);
  }
}

TEST_F(RacingStateTest, TheOnePlayerFrameCallsCarOneTheCamerasTheCpuCarsAndTheTail) {
  m.write32(0x060B0600, kCpuController | 1);  // the CPU controller with bit 0: still every field
  m.write32(0x060B0604, kOtherDraw);
  m.write32(0x060B0A00, kOtherController);   // steps only on whole steps
  m.write32(0x060B0A04, kOtherDraw);
  m.write32(0x060B0E04, kOtherDraw);         // no controller: not drawn
  m.write32(0x060B1200, 1);                  // a word of 1 names nothing, but its draw runs
  m.write32(0x060B1204, kOtherDraw);
  // The count is passed on sign-extended, so 0xFFFE must arrive as 0xFFFFFFFE in the expected
  // scenery call.
  m.write16(0x060AA002, 0xFFFE);             // scenery count, signed
  m.write16(0x060AA000, 3);                  // view 1's course models
  m.write8(0x060B00F5, 7);
  const auto one_frame = [&] {
    loop_log().clear();
    f_06005b78();
    return loop_log();
  };
  // Comparison covers address and three arguments, including the r4 that car 1's controller
  // receives. The whole_step and second_cpu flags are left out of operator==, so they are checked
  // separately below.
  const std::vector<LoopCall> head = {
      call(0x0601864A), call(0x06018634), call(kCar1Controller, 0x0601864A, 0x060B0000), call(0x0600FC94),
      call(kCamera1Controller, 0, kCamera1), call(kCar1Draw, 0x060D1000, 0x060B0000),
      call(kCpuController, 0x060D1000, 0x060B0600), call(kOtherDraw, 0x060D1000, 0x060B0600)};
  const std::vector<LoopCall> tail = {
      call(kOtherDraw, 0x060D1000, 0x060B0A00), call(kOtherDraw, 0x060D1000, 0x060B1200), call(0x060067D0),
      call(0x0600CAD0), call(0x0601BCB8, 0x060AA140, 0xFFFFFFFE), call(0x0601D410),
      call(0x060187C0, 0x060D1000, 0x060AA104, 3), call(kBackdropHandler, 0, kBackdrop1), call(0x06017BAC),
      call(0x0601D756), call(0x0601B284)};
  std::vector<LoopCall> whole = head;
  // The whole and half frames differ by this one call: the plain controller steps between the CPU
  // car's draw and its own draw, and on a second half its car is drawn without stepping.
  whole.push_back(call(kOtherController, 0x060D1000, 0x060B0A00));
  whole.insert(whole.end(), tail.begin(), tail.end());
  std::vector<LoopCall> half = head;
  half.insert(half.end(), tail.begin(), tail.end());

  EXPECT_EQ(one_frame(), whole);
  // The flag is raised just around this controller; the CPU controller, which runs every field,
  // sees it clear, and it is clear again after the frame.
  EXPECT_TRUE(calls_to(kOtherController)[0].whole_step);  // run as a whole step
  EXPECT_FALSE(calls_to(kCpuController)[0].whole_step);
  EXPECT_FALSE(m.whole_step);
  EXPECT_TRUE(calls_to(0x0601864A)[0].second_cpu);
  m.one_field = true;
  m.sub = true;
  EXPECT_EQ(one_frame(), half);
  // Finished (race state 8): no dust; no course models to draw.
  m.write8(0x060B00F5, 8);
  // The settings are still those of a second half, whose expected list above contains both calls,
  // so their absence comes from the state and the zero count.
  m.write16(0x060AA000, 0);
  one_frame();
  EXPECT_TRUE(calls_to(0x0601D410).empty());
  EXPECT_TRUE(calls_to(0x060187C0).empty());
}

TEST_F(RacingStateTest, AControllerThatStopsTheRunLeavesWholeStepAsItWas) {
  // The fatal error leaves the frame in the middle of a controller call, while whole_step is
  // raised. The flag must be restored on that way out too, or later code would run as a whole
  // step.
  m.add_handler(kOtherController, [](uint32_t, uint32_t, uint32_t, uint32_t) -> uint32_t {
    orv::raise_fatal("controller failed");
  }, "failing");
  m.write32(0x060B0A00, kOtherController);
  EXPECT_EQ(fatal_text([] { f_06005b78(); }), "controller failed");
  EXPECT_FALSE(m.whole_step);
}

TEST_F(RacingStateTest, AnUnknownFramePathStopsTheRun) {
  // Path entries are offsets from the table's own address: 0x06005B84 + 14 is 0x06005B92, the
  // address named in the error.
  mode_kind(0, 14);
  EXPECT_EQ(fatal_text([] { f_06005b78(); }), "reached unported function f_06005b92 (field 0)");
}

TEST_F(RacingStateTest, TheSecondCarPathRunsBothCarsOnBothCpus) {
  mode_kind(0, 172);
  // Bit 0 sends the routine to the second CPU with the view at 0x060D1800. The bit is stripped
  // before the call, so the log shows the plain address.
  m.write32(0x060B0600, kOtherController | 1);
  m.write32(0x060B0604, kOtherDraw | 1);
  f_06005b78();
  const std::vector<LoopCall> expected = {
      call(kOtherController, 0x060D1800, 0x060B0600), call(kCar1Controller, 0x060D1000, 0x060B0000),
      call(0x0600FC94), call(kCamera1Controller, 0, kCamera1), call(0x0601864A), call(0x06018634),
      call(kOtherDraw, 0x060D1800, 0x060B0600), call(kCar1Draw, 0x060D1000, 0x060B0000), call(0x060067A4),
      call(0x0601BCB8, 0x060AA140, 0), call(0x0601D410), call(kBackdropHandler, 0, kBackdrop1), call(0x06017BAC),
      call(0x0601D756), call(0x0601B284)};
  EXPECT_EQ(loop_log(), expected);
  EXPECT_TRUE(calls_to(kOtherController)[0].second_cpu);
  EXPECT_FALSE(calls_to(kCar1Controller)[0].second_cpu);
  EXPECT_EQ(m.read16(kBcr1) & kBcr1Slave, 0u);
}

// Car 2's controller moves its head; camera 2 must see the head of the frame's start.
uint32_t moving_controller(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7) {
  // The write comes before the logging and hits the fourth word of car 2's record, one of the four
  // that the camera probe reads.
  orv::Machine::instance().write32(0x060B060C, 0x12345678);
  return loop_stub<kOtherController>(r4, r5, r6, r7);
}
std::vector<uint32_t>& head_seen() {
  static std::vector<uint32_t> seen;
  return seen;
}
uint32_t camera2_probe(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7) {
  for (uint32_t i = 0; i < 16; i += 4) head_seen().push_back(orv::Machine::instance().read32(0x060B0600 + i));
  return loop_stub<kCamera2Controller>(r4, r5, r6, r7);
}

TEST_F(RacingStateTest, TheTwoPlayerPathShowsCameraTwoTheStartHeadOfCarTwo) {
  mode_kind(10, 308);
  m.write16(kGameMode, 10);
  m.add_handler(kOtherController, moving_controller, "moving");
  m.add_handler(kCamera2Controller, camera2_probe, "camera 2");
  m.write32(0x060B0600, kOtherController);
  m.write32(0x060B0604, kOtherDraw);
  m.write32(0x060B0608, 0xA);
  m.write32(0x060B060C, 0xB);
  m.write32(kCamera2, kCamera2Controller);
  m.write32(kBackdrop2, kBackdropHandler);
  m.write16(0x060AA020, 2);  // view 2's course models, on the second CPU
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole);
    head_seen().clear();
    loop_log().clear();
    // The controller left 0x12345678 here in the previous pass, so the starting value has to be
    // put back before each frame.
    m.write32(0x060B060C, 0xB);
    m.one_field = !whole;
    m.sub = !whole;
    f_06005b78();
    // The camera must read the old 0xB although the controller has moved the word, and the next
    // check shows the new value in place afterwards. Losing either half would give the camera a
    // wrong head or undo the car's move.
    EXPECT_EQ(head_seen(), (std::vector<uint32_t>{kOtherController, kOtherDraw, 0xA, 0xB}));
    EXPECT_EQ(m.read32(0x060B060C), 0x12345678u);
    EXPECT_EQ(calls_to(kCamera2Controller), std::vector<LoopCall>{call(kCamera2Controller, 0x060D1800, kCamera2, 0x060B0600)});
    EXPECT_EQ(calls_to(0x060084D0).size(), whole ? 1u : 0u);  // places and catch-up on whole steps
    EXPECT_EQ(calls_to(0x060079E8).size(), whole ? 1u : 0u);
    EXPECT_EQ(calls_to(0x06015224).size(), 1u);
    const std::vector<LoopCall> models = calls_to(0x06018750);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0], call(0x06018750, 0x060D1800, 0x060AA198, 2));
    EXPECT_TRUE(models[0].second_cpu);
    EXPECT_EQ(calls_to(kBackdropHandler), (std::vector<LoopCall>{call(kBackdropHandler, 0, kBackdrop1),
                                                                 call(kBackdropHandler, 0, kBackdrop2)}));
    EXPECT_EQ(addresses().back(), 0x0601B370u);
  }
}

TEST_F(RaceLoopTest, TheRaceEndChoosesTheNextScreen) {
  constexpr uint32_t k2p = 0x0601120C, kChamp = 0x0601121C, kOther = 0x06011234, kTime = 0x0601124C;
  struct Case {
    uint32_t end_case;
    uint8_t choice, kind;
    uint16_t course;
    uint32_t mode_pointer;
    uint16_t course_after;
    uint8_t kept, bits82a;
  };
  // Choice 2 keeps the retry bit except in the kTime case, which drops it and sets bit 0 of
  // 0x060AA82A instead. There, course 2 returns to course 0 unless choice 0 meets kind 2, and
  // course 3 stays as it is.
  const Case cases[] = {
      {k2p, 2, 0, 1, 0x06010F0C, 1, 1, 0},   {k2p, 0, 0, 1, 0x0602B7E4, 1, 0, 0},
      {kChamp, 2, 0, 1, 0x06010F0C, 1, 1, 0}, {kChamp, 1, 0, 1, 0x0601F978, 1, 0, 0},
      {kChamp, 2, 2, 1, 0x0602FF84, 1, 1, 0}, {kOther, 2, 2, 1, 0x06010F0C, 1, 1, 0},
      {kOther, 2, 0, 1, 0x0602FF84, 1, 1, 0}, {kTime, 2, 2, 2, 0x06015408, 0, 0, 1},
      {kTime, 0, 2, 2, 0x0602FF84, 2, 0, 1}, {kTime, 1, 0, 2, 0x0601F978, 0, 0, 1},
      {kTime, 0, 0, 2, 0x06015408, 0, 0, 1}, {kTime, 1, 0, 3, 0x0602FF84, 3, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.end_case << " choice " << int(c.choice) << " kind " << int(c.kind)
                                    << " course " << c.course);
    SetUp();
    m.write16(kGameMode, 6);
    race_end_case(6, c.end_case);
    m.write8(kRaceState, kRaceLeaving);
    m.write8(PauseMenu::kCursor, c.choice);
    m.write8(kRaceKind, c.kind);
    m.write16(kCourseNumber, c.course);
    m.write8(kSceneFlags, kSceneEnd);
    // Bit 0 starts set, so a result of 0xF0 proves it was cleared, and the high four bits prove
    // that the rest of the byte was left alone.
    m.write8(0x060AA825, 0xF1);
    race_end();
    EXPECT_EQ(m.read32(kModePointer), c.mode_pointer);
    EXPECT_EQ(m.read16(kCourseNumber), c.course_after);
    EXPECT_EQ(m.read8(0x060AA825), 0xF0u | c.kept);
    EXPECT_EQ(m.read8(0x060AA82A) & 1, c.bits82a);
    EXPECT_EQ(m.read8(0x060AA80D) & 1, 1u);
    EXPECT_EQ(m.read8(kSceneFlags), 0u);
    EXPECT_EQ(addresses(), (std::vector<uint32_t>{0x06017080, 0x0601753C, 0x06017514, 0x06006BA8}));
  }
  // A race that ended by itself goes to the end of race.
  SetUp();
  // The race state is not kRaceLeaving here, so the pointer must come back unchanged: this way out
  // leaves the choice of the next screen to the end-of-race routine.
  m.write32(kModePointer, 0x06011170);
  race_end();
  EXPECT_EQ(addresses(), (std::vector<uint32_t>{0x06017080, 0x06017548, 0x06006A18}));
  EXPECT_EQ(m.read32(kModePointer), 0x06011170u);
  // An unknown case stops the run with its address.
  m.write8(kRaceState, kRaceLeaving);
  // SetUp has put the game mode back to 0, so the first table entry is read, and offset 2 from
  // 0x06011200 gives the address in the error.
  m.write16(0x06011200, 2);
  EXPECT_EQ(fatal_text([] { race_end(); }), "reached unported function f_06011202 (field 0)");
}

TEST_F(RaceLoopTest, CarRoutineWordsRunOnTheCpuTheirBitZeroNames) {
  struct Case {
    uint32_t word;
    bool master;
  };
  // Words 0 and 1 name no routine once bit 0 is taken off, so they must run on neither CPU.
  for (const Case& c : {Case{0, false}, Case{1, false}, Case{kOtherController, true}, Case{kOtherController | 1, false}}) {
    SCOPED_TRACE(c.word);
    m.write32(0x060B0600, c.word);
    m.write32(0x060B0604, c.word);
    const bool second = !c.master && c.word > 1;
    // The first two routines serve the master CPU's view and the last two the second CPU's. Both
    // words of the record hold the same value, so the expected call is the same whichever word a
    // routine reads.
    for (auto [routine, view] : {std::pair{&f_06005f04, 0x060D1000u}, std::pair{&f_06005f5c, 0x060D1000u},
                                 std::pair{&f_06005f2c, 0x060D1800u}, std::pair{&f_06005f82, 0x060D1800u}}) {
      loop_log().clear();
      routine(0x060B0600);
      const bool runs = view == 0x060D1000u ? c.master : second;
      EXPECT_EQ(loop_log(), runs ? std::vector<LoopCall>{call(kOtherController, view, 0x060B0600)} : std::vector<LoopCall>{});
    }
    // The second CPU's jobs run with the BCR1 bit set and leave it as it was.
    loop_log().clear();
    f_06005f18();
    f_06005f70();
    EXPECT_EQ(loop_log().size(), second ? 2u : 0u);
    for (const LoopCall& call : loop_log()) EXPECT_TRUE(call.second_cpu);
    EXPECT_EQ(m.read16(kBcr1) & kBcr1Slave, 0u);
  }
}

TEST_F(RaceLoopTest, RecordStartsAndTheCarRecordClearKeepTheirBounds) {
  // The fill runs past both ends of the areas to be cleared, so a clear that goes one word too far
  // destroys a marker.
  for (uint32_t a = 0x060AFF00; a < 0x060B2C00; a += 4) m.write32(a, 0x5A5A5A5A);
  f_06005e44(0x06090000, 0x060AFF00);
  f_06005e74(0x06090010, 0x060AFF80);
  EXPECT_EQ(m.read32(0x060AFF00), 0x06090000u);
  EXPECT_EQ(m.read32(0x060AFF3C), 0u);
  EXPECT_EQ(m.read32(0x060AFF40), 0x5A5A5A5Au);
  EXPECT_EQ(m.read32(0x060AFF80), 0x06090010u);
  EXPECT_EQ(m.read32(0x060AFF9C), 0u);
  EXPECT_EQ(m.read32(0x060AFFA0), 0x5A5A5A5Au);
  // The clear has a hole: 0x060B0000 to 0x060B04FF and 0x060B0600 to 0x060B2AFF become zero, while
  // the 256 bytes from 0x060B0500 must survive. The checks sit on the words at either side of
  // these edges.
  f_06005ec4();
  for (auto [address, kept] : {std::pair{0x060AFFFCu, true}, std::pair{0x060B0000u, false}, std::pair{0x060B04FCu, false},
                               std::pair{0x060B0500u, true}, std::pair{0x060B05FCu, true}, std::pair{0x060B0600u, false},
                               std::pair{0x060B25FCu, false}, std::pair{0x060B2AFCu, false}, std::pair{0x060B2B00u, true}})
    EXPECT_EQ(m.read32(address), kept ? 0x5A5A5A5Au : 0u) << std::hex << address;
}

// Resuming: a run that snapshots at a frame point, runs on, and restores it once must give the
// same work RAM as the run that went on.
TEST_F(RaceLoopsTest, ASnapshotAtTheFramePointResumesTheLoopExactly) {
  for (bool sixty : {false, true}) {
    SCOPED_TRACE(sixty ? "60 Hz" : "30 Hz");
    SetUp();
    m.tick = sixty ? 60 : 30;
    mode_kind(0, 12);
    // High enough that the probe does not end the race itself. This countdown lives outside work
    // RAM and is not restored with a snapshot, so an end that depended on it could differ between
    // the two runs.
    probe().frames_left = 1 << 30;
    const ResumeRuns runs = run_across_a_resume([] { f_06011170(); }, 21);
    ASSERT_TRUE(runs.both_ran);
    EXPECT_TRUE(runs.work_ram[0] == runs.work_ram[1]);
  }
}

TEST_F(RaceLoopsTest, AResumedSnapshotWithTheSceneEndedGoesStraightToTheRaceEnd) {
  m.write8(kSceneFlags, kSceneEnd);
  // Sets up by hand what a snapshot taken in a second half's wait would hold. The end flag must be
  // tested before another state runs, and the leftover one_field, sub and frame point must still
  // be cleared.
  m.frame_point = 0x06011170;
  m.one_field = true;
  m.sub = true;
  enter_race_loop();
  EXPECT_TRUE(probe().frames.empty());
  EXPECT_EQ(m.frame_point, 0u);
  EXPECT_FALSE(m.one_field);
  EXPECT_FALSE(m.sub);
  EXPECT_EQ(calls_to(0x06017080).size(), 1u);
}

}  // namespace
}  // namespace kelvarn::game
