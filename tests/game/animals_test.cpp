// The animals: the frame player and its end rules, paced animation, the grazing animal's states
// and fly-off, the flying, timed and bobbing animals, the movement step, the interpolated part
// animation, and the order of their random numbers across both CPUs.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/geometry_fixture.h"
#include "game/geometry_records.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601c000.h"
#include "game/port/page_0601d000.h"
#include "game/render_hooks.h"
#include "support/guest_image.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t E = 0x06074000;  // the entry
// Matrices are 48 bytes (3 x 4 words), so these are three neighbouring slots of the stack: the
// view, the working copy above it, and the slot in which a part's matrix is built.
constexpr uint32_t kView = kMasterMatrixStack, kCopy = kView + 48, kPartSlot = kView + 96;
constexpr uint32_t kTransforms = 0x06090000, kPartModel = 0x06091000;
constexpr uint32_t kStates = 0x0601CB08, kVariants = 0x0601CC1C;
constexpr uint32_t kStandingA = 0x0601CE64, kStandingB = 0x0601CE78, kWalk = 0x0601CDA8, kGraze = 0x0601CDB4;
constexpr uint32_t kFlyOff = 0x0601CDC0, kFlying = 0x0601CDDC, kTimed = 0x0601CDF8;
// Converts to 16.16, truncating toward zero: fx(24.0001) is 1572870, six units above 24.0, which
// is enough to fall outside an exact limit.
constexpr int32_t fx(double v) { return int32_t(v * 65536); }

// Sets up one entry in view, a distant car, and animation tables whose drawn frame can be read
// back from a matrix. Tests then call the ported routines directly and compare the entry's fields,
// the hook calls and the random seed.
class AnimalsTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    test::plant_sine_table();
    // With identity matrices a part's x offset passes unchanged into its slot, which frames_drawn
    // depends on.
    for (uint32_t slot : {kView, kCopy})
      test::write_matrix(slot, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}});
    m.write32(E + SceneryEntry::kZ, uint32_t(fx(100)));  // straight ahead: in view
    m.write32(kPlayerCar1 + CarRecord::kX, uint32_t(fx(1000)));
    // One part whose x offset in frame f is f (frames 0 to 39, enough for every table).
    for (int32_t f = 0; f < 40; ++f) m.write32(kTransforms + PartTransform::kSize * uint32_t(f), uint32_t(fx(f)));
    // A last frame of 4 means that frames 0 to 3 are shown. The standing animation needs its
    // longer table set after this loop, which would otherwise overwrite it.
    for (uint32_t t : {kStandingA, kStandingB, kWalk, kGraze, kFlyOff, kFlying, kTimed}) table(t, 4);
    table(kStandingA, 30);
    // An animal's kSecond is a byte offset into this table: 0 walks, 4 grazes, 8 flies off. The
    // word at 12 is filled too, for the test of a state that must be refused.
    m.write32(kStates, 0x0601C9E4), m.write32(kStates + 4, 0x0601CA58), m.write32(kStates + 8, 0x0601CA84);
    m.write32(kStates + 12, 0x0601C000);
  }
  void table(uint32_t at, int16_t last) {
    m.write16(at + AnimationTable::kLastFrame, uint16_t(last));
    m.write16(at + AnimationTable::kParts, 1);
    m.write32(at + AnimationTable::kTransforms, kTransforms);
    m.write32(at + AnimationTable::kModels, kPartModel);
  }
  // Switches between the second half of a 60 Hz pair and a full step; the step flags are set
  // together so that no mixed state is left from an earlier call.
  void set_second_half(bool on) { m.one_field = on, m.full_step = !on, m.whole_step = false, m.sub = on; }
  // The random number that the k-th next draw gives, the generator left as it was.
  uint32_t next_random(int k = 0) {
    // A draw changes the seed, so it is saved and put back. Callers must ask before they run the
    // routine under test, because afterwards the same seed gives a later number.
    const uint32_t seed = m.read32(kRandomSeed);
    uint32_t r = 0;
    for (int i = 0; i <= k; ++i) r = f_0601d6cc();
    m.write32(kRandomSeed, seed);
    return r;
  }
  int32_t word(uint32_t at) { return int32_t(m.read32(at)); }
  int32_t half(uint32_t at) { return int16_t(m.read16(at)); }
  // The frame byte is signed: a negative value is a frame shown on the way back.
  int32_t frame() { return int8_t(m.read8(E + SceneryEntry::kFrame)); }
  // The frames the part was drawn at while f ran (its x offset in the part slot).
  std::vector<int32_t> frames_drawn(const std::function<void()>& f) {
    test::RecordingHooks hooks;
    std::vector<int32_t> out;
    // The slot is read inside the hook, while it still holds this part's matrix. Since the x
    // offset of frame f is f, the whole part of the translation is the frame number.
    hooks.on_call = [&](const test::HookCall& c) {
      if (c.name == "capture_model_begin" && c.args[1] == kPartModel)
        out.push_back(word(kPartSlot + Matrix34::translation(0)) >> 16);
    };
    const RenderHooksScope scope(hooks);
    f();
    return out;
  }
};

TEST_F(AnimalsTest, TheFramePlayerLoopsRunsThereAndBackOrHoldsByItsEndRule) {
  // For each call: the frame drawn, the value returned, and the frame byte left in the entry.
  struct Case {
    uint32_t rule;
    std::vector<int32_t> shown, results, stored;
  };
  // Rule 1 turns back at the end: after drawing 3 it stores and returns -3, then draws 3 again and
  // stores -2 but returns plain 2. Only the turn itself returns a negative number, which lets a
  // caller tell it from an arrival at frame 3. Rule 0 wraps from 3 to 0, and rule 2 stays at 3.
  const Case cases[] = {
      {0, {0, 1, 2, 3, 0, 1, 2, 3, 0}, {1, 2, 3, 0, 1, 2, 3, 0, 1}, {1, 2, 3, 0, 1, 2, 3, 0, 1}},
      {1, {0, 1, 2, 3, 3, 2, 1, 0, 1, 2, 3}, {1, 2, 3, -3, 2, 1, 0, 1, 2, 3, -3},
       {1, 2, 3, -3, -2, -1, 0, 1, 2, 3, -3}},
      {2, {0, 1, 2, 3, 3, 3}, {1, 2, 3, 3, 3, 3}, {1, 2, 3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    // The player keeps its position in the entry, so it has to be rewound before the next rule.
    m.write8(E + SceneryEntry::kFrame, 0), m.write8(E + SceneryEntry::kFrameStep, 1);
    std::vector<int32_t> results, stored;
    const std::vector<int32_t> shown = frames_drawn([&] {
      for (size_t k = 0; k < c.shown.size(); ++k) {
        results.push_back(int32_t(f_0601ce8c(kCopy, E, kWalk, c.rule)));
        stored.push_back(frame());
      }
    });
    EXPECT_EQ(shown, c.shown) << c.rule;
    EXPECT_EQ(results, c.results) << c.rule;
    EXPECT_EQ(stored, c.stored) << c.rule;
  }
}

TEST_F(AnimalsTest, TheSecondHalfOfA60HzStepDrawsTheSameFrameAndHoldsIt) {
  // Frame -2 is frame 2 on the way back: it is drawn and returned as 2, while the stored byte must
  // stay -2 for the next full step.
  m.write8(E + SceneryEntry::kFrame, uint8_t(-2)), m.write8(E + SceneryEntry::kFrameStep, 1);
  set_second_half(true);
  uint32_t result = 0;
  EXPECT_EQ(frames_drawn([&] { result = f_0601ce8c(kCopy, E, kWalk, 1); }), std::vector<int32_t>{2});
  EXPECT_EQ(result, 2u);
  EXPECT_EQ(frame(), -2);
  // Walk and graze keep their state and speed; only the frame is drawn.
  for (uint32_t routine : {0u, 1u}) {
    m.write16(E + SceneryEntry::kSecond, uint16_t(4 * routine));
    // 77 is a marker: a full walking step would replace it with 14417 or 0.
    m.write32(E + SceneryEntry::kSpeedZ, 77);
    // An unchanged seed shows that no number was drawn; an extra draw here would shift the numbers
    // of the animals that follow.
    const uint32_t seed = m.read32(kRandomSeed);
    (routine == 0 ? f_0601c9e4 : f_0601ca58)(kCopy, E);
    EXPECT_EQ(half(E + SceneryEntry::kSecond), int32_t(4 * routine));
    EXPECT_EQ(word(E + SceneryEntry::kSpeedZ), 77);
    EXPECT_EQ(m.read32(kRandomSeed), seed);
  }
}

TEST_F(AnimalsTest, TheStandingAnimalPausesOnceOnArrivalAtItsTriggerFrame) {
  f_0601c814(kView, E);
  // The start routine installs the per-frame handler in the entry's first word.
  EXPECT_EQ(m.read32(E), 0x0601C83Cu);
  // One step before the trigger: the table's last frame is 30, so 28 advances to 29 and starts the
  // pause.
  m.write8(E + SceneryEntry::kFrame, 28), m.write16(E + SceneryEntry::kSecond, 0);
  m.write16(E + SceneryEntry::kFirst, 0x0201);  // animation B at frame 2, step 1
  m.write16(E + SceneryEntry::kPhase, 5);        // B pausing
  const uint32_t r = next_random();
  // Both animations are drawn in one call, A at frame 28 and then B at frame 2.
  EXPECT_EQ(frames_drawn([&] { f_0601c83c(kView, E); }), (std::vector<int32_t>{28, 2}));
  EXPECT_EQ(frame(), 29);
  // The pause lasts 64 to 191 steps, depending on the low seven bits of the number.
  EXPECT_EQ(half(E + SceneryEntry::kSecond), 64 + int32_t(r & 127));
  EXPECT_EQ(m.read16(E + SceneryEntry::kFirst), 0x0200u);  // B held with its step byte cleared
  EXPECT_EQ(half(E + SceneryEntry::kPhase), 4);
  // With one step of pause left, the frame is still held at 29 during that step.
  m.write16(E + SceneryEntry::kSecond, 1);
  EXPECT_EQ(frames_drawn([&] { f_0601c83c(kView, E); }), (std::vector<int32_t>{29, 2}));
  EXPECT_EQ(frame(), 29);
  // The pause over, the frame turns back at the end: the reset's result is -29, no second pause.
  const uint32_t seed = m.read32(kRandomSeed);
  EXPECT_EQ(frames_drawn([&] { f_0601c83c(kView, E); }), (std::vector<int32_t>{29, 2}));
  EXPECT_EQ(frame(), -29);
  EXPECT_EQ(half(E + SceneryEntry::kSecond), 0);
  EXPECT_EQ(m.read32(kRandomSeed), seed);
}

TEST_F(AnimalsTest, AGrazingAnimalFliesOffWithinExactly64) {
  m.write32(kPlayerCar1 + CarRecord::kYaw, uint32_t(fx(1.0)));
  struct Case {
    double dx, dz;
    bool off;
  };
  // The distance is the sum of the absolute x and z differences, not the straight line: 40 + 24 =
  // 64 is still inside, while 40 + 24.0001 is outside although the straight distance is only about
  // 47.
  for (const Case& c : {Case{40, 24, true}, Case{-40, -24, true}, Case{40, 24.0001, false}, Case{0, -64, true},
                        Case{64, 0.0001, false}}) {
    m.write16(E + SceneryEntry::kSecond, 4);
    // A heading of 5 is a marker that survives when the animal stays.
    m.write32(E + SceneryEntry::kHeading, 5);
    m.write32(E + SceneryEntry::kX, uint32_t(fx(1000 + c.dx)));
    m.write32(E + SceneryEntry::kZ, uint32_t(fx(c.dz)));
    // Taken before the call, since f_0601cabe draws from the same seed. Masked values of 0 and
    // 0x3FFF give headings of 18622 and 2239.
    const uint32_t r = next_random();
    f_0601cabe(E);
    EXPECT_EQ(half(E + SceneryEntry::kSecond), c.off ? 8 : 4) << c.dx << " " << c.dz;
    // 1.0 radian is 10430 turn units; the car's direction within 45 degrees either side.
    EXPECT_EQ(word(E + SceneryEntry::kHeading), c.off ? 10430 - int32_t(r & 0x3FFF) + 8192 : 5) << c.dx;
  }
}

TEST_F(AnimalsTest, WalkingStepsAndTurnsOrStartsGrazingByItsRandomNumber) {
  m.write32(kPlayerCar1 + CarRecord::kX, uint32_t(fx(1000)));  // far: no fly-off
  // Eight rounds visit frames 0 to 3 twice with changing random numbers.
  for (int k = 0; k < 8; ++k) {
    m.write8(E + SceneryEntry::kFrame, uint8_t(k % 4)), m.write8(E + SceneryEntry::kFrameStep, 1);
    m.write16(E + SceneryEntry::kSecond, 0);
    m.write32(E + SceneryEntry::kHeading, 0);
    // From frame 3 the walk returns to 0, and on that step the animal has no speed, does not turn
    // and keeps its state. On other steps a number with its low two bits clear starts grazing, and
    // the rest turn it by 7281 units, about 40 degrees.
    const bool wraps = k % 4 == 3;
    const uint32_t r = next_random();
    f_0601c9e4(kCopy, E);
    EXPECT_EQ(word(E + SceneryEntry::kSpeedZ), wraps ? 0 : 14417) << k;
    EXPECT_EQ(word(E + SceneryEntry::kHeading), !wraps && (r & 3) != 0 ? 7281 : 0) << k;
    EXPECT_EQ(half(E + SceneryEntry::kSecond), !wraps && (r & 3) == 0 ? 4 : 0) << k;
  }
  // Grazing goes back to walking only as its frame reaches 20.
  table(kGraze, 30);
  // The longer table makes frame 20 reachable. Only the step from 19 to 20 draws a number; 18 and
  // 20 check the steps on either side, where the seed must not move.
  for (int32_t from : {18, 19, 20}) {
    for (int k = 0; k < 8; ++k) {
      m.write8(E + SceneryEntry::kFrame, uint8_t(from));
      m.write16(E + SceneryEntry::kSecond, 4);
      const uint32_t seed = m.read32(kRandomSeed), r = next_random();
      f_0601ca58(kCopy, E);
      EXPECT_EQ(half(E + SceneryEntry::kSecond), from == 19 && (r & 3) == 0 ? 0 : 4) << from;
      EXPECT_EQ(m.read32(kRandomSeed) != seed, from == 19) << from;
    }
  }
}

TEST_F(AnimalsTest, FlyingOffRisesAndSpeedsUpFor91StepsThenIsNoLongerDrawn) {
  std::vector<int32_t> drawn = frames_drawn([&] {
    // Nine more calls than are needed show that the count stops at 91 and that nothing is drawn
    // afterwards.
    for (int k = 0; k < 100; ++k) f_0601ca84(kCopy, E);
  });
  EXPECT_EQ(drawn.size(), 91u);
  EXPECT_EQ(half(E + SceneryEntry::kPhase), 91);
  // 546 x 32 = 17472 is still below 17476, so one more addition is made and the speed settles at
  // 18018.
  EXPECT_EQ(word(E + SceneryEntry::kSpeedY), 546 * 33);   // until at least 17476
  // In the same way 3058 x 22 = 67276 falls short of 69905, and the 23rd addition ends at 70334.
  EXPECT_EQ(word(E + SceneryEntry::kSpeedZ), 3058 * 23);  // until at least 69905
}

TEST_F(AnimalsTest, TheGrazingAnimalsStateMustBeInItsTable) {
  // Offset 12 is just past the three states. SetUp put an address there, so the refusal does not
  // depend on finding an empty word.
  m.write16(E + SceneryEntry::kSecond, 12);
  EXPECT_EQ(fatal_text([&] { f_0601c9a2(kView, E); }), "0x0601c9a2: animal state outside its table");
}

TEST_F(AnimalsTest, GrazingAndFlyingAnimalsAreHeldWhilePlayerCar1sWordIsSetAndAbsentInMode6) {
  m.write16(kPlayerCar1 + CarRecord::kLapMarks, 1);
  // The byte at kVariants plus the animal's kSecond must be set, or the start routine removes the
  // animal at once.
  m.write8(kVariants + 2, 1);
  m.write16(E + SceneryEntry::kSecond, 2);
  f_0601cb14(kView, E);
  // Position is noted after the start, so the comparison covers only the held frames.
  const int32_t x = word(E + SceneryEntry::kX), z = word(E + SceneryEntry::kZ);
  EXPECT_TRUE(frames_drawn([&] {
                for (int k = 0; k < 4; ++k) f_0601cb52(kView, E), f_0601c9a2(kView, E);
              }).empty());
  EXPECT_EQ(half(E + SceneryEntry::kFirst), 5);  // the flying animal's timer still counts
  EXPECT_EQ(word(E + SceneryEntry::kX), x);
  EXPECT_EQ(word(E + SceneryEntry::kZ), z);
  m.write16(kGameMode, 6);
  for (auto start : {f_0601c96c, f_0601cb14}) {
    // A non-zero handler is planted first, so that the zero read back must come from the start
    // routine removing the entry.
    m.write32(E, 0x12345678);
    start(kView, E);
    EXPECT_EQ(m.read32(E), 0u);
  }
}

TEST_F(AnimalsTest, FlyingAndTimedAnimalsLiveTheirStepsOfThirtyHertz) {
  // One animal kind: its start routine, its per-frame routine, the handler word it holds while
  // alive, and its life in steps.
  struct Case {
    void (*start)(uint32_t, uint32_t);
    void (*frame)(uint32_t, uint32_t);
    uint32_t handler;
    int steps;
  };
  m.write8(kVariants + 1, 1);
  m.write16(E + SceneryEntry::kSecond, 1);
  m.write32(E + SceneryEntry::kZ, uint32_t(fx(-100)));  // out of view: quicker
  for (const Case& c :
       {Case{f_0601cb14, f_0601cb52, 0x0601CB52, 600}, Case{f_0601cc2c, f_0601cc46, 0x0601CC46, 1800}}) {
    c.start(kView, E);
    // The start call counts as the first step. The limit of 5000 ends the loop if an animal is not
    // removed, so the test fails instead of hanging.
    int steps = 1;
    for (; m.read32(E) == c.handler && steps < 5000; ++steps) c.frame(kView, E);
    // The flying animal is removed on the step after its 600th; the timed one on its 1800th.
    EXPECT_EQ(steps, c.steps + (c.handler == 0x0601CB52 ? 1 : 0)) << std::hex << c.handler;
    EXPECT_EQ(m.read32(E), 0u);
  }
  m.write8(kVariants + 1, 0);  // a variant not allowed: removed at once
  f_0601cb14(kView, E);
  EXPECT_EQ(m.read32(E), 0u);
}

TEST_F(AnimalsTest, TheMovementStepCarriesTheSpeedsAlongTheHeadingInHalves) {
  m.write32(E + SceneryEntry::kHeading, 0x4000);  // a quarter turn: forward is along minus x
  m.write32(E + SceneryEntry::kSpeedY, uint32_t(fx(1)));
  m.write32(E + SceneryEntry::kSpeedZ, uint32_t(fx(3)));
  m.write32(E + SceneryEntry::kX, 0), m.write32(E + SceneryEntry::kY, 0), m.write32(E + SceneryEntry::kZ, 0);
  // In a full step the whole speed is added at once: 1 upwards and 3 forward.
  f_0601cd40(kCopy, E);
  EXPECT_EQ(word(E + SceneryEntry::kX), -fx(3));
  EXPECT_EQ(word(E + SceneryEntry::kY), fx(1));
  EXPECT_EQ(word(E + SceneryEntry::kZ), 0);
  m.write32(E + SceneryEntry::kX, 0), m.write32(E + SceneryEntry::kY, 0);
  // Three raw units cannot be halved evenly: the first half step moves 2 and the second 1, so the
  // pair covers exactly what one full step would.
  m.write32(E + SceneryEntry::kSpeedZ, 3);
  // First half of a pair: sub is clear here and is set for the second call below.
  m.one_field = true, m.full_step = false, m.whole_step = false, m.sub = false;
  f_0601cd40(kCopy, E);
  EXPECT_EQ(word(E + SceneryEntry::kX), -2);
  m.sub = true;
  f_0601cd40(kCopy, E);
  EXPECT_EQ(word(E + SceneryEntry::kX), -3);
}

TEST_F(AnimalsTest, TheBobbingSpriteRisesByATenthOfItsPhasesSine) {
  m.write32(E + SceneryEntry::kY, uint32_t(fx(2)));
  test::write_model(0x060FCC24, {.vertices = {{-2, -3, 0}, {2, -3, 0}, {2, 3, 0}, {-2, 3, 0}},
                                 .polygons = {{0x0000, 0x4444, {0, 16, 32, 48}}}});
  m.write16(0x060FCC24, 4);
  f_0601ccac(kView, E);
  // Must follow the start routine, which puts a random phase into this same word.
  m.write32(E + SceneryEntry::kModel, 0x4000);  // the phase: a quarter turn, sine 1.0
  m.write32(E + SceneryEntry::kSpeedZ, 0);
  test::RecordingHooks hooks;
  int32_t y = 0;
  // The height is taken from the matrix handed to the hook, at the moment of the call.
  hooks.on_call = [&](const test::HookCall& c) {
    if (c.name == "substitute_anim_node") y = word(uint32_t(c.args[0]) + Matrix34::translation(1));
  };
  {
    const RenderHooksScope scope(hooks);
    f_0601cccc(kView, E);
  }
  // A tenth of 1.0 is 65536 / 10, truncated to 6553.
  EXPECT_EQ(y, fx(2) + 6553);
  EXPECT_EQ(hooks.named("capture_vertex").at(0).args[1], 128);  // mirrored: x -2 drawn at +2 x 64
  // At 91 units a step, a full turn of 65536 takes about 720 steps.
  EXPECT_EQ(word(E + SceneryEntry::kModel), 0x4000 + 91);
  EXPECT_EQ(hooks.named("substitute_anim_node")[0].args[2], 0x0601CCCC);
  EXPECT_EQ(hooks.calls.back().name, "clear_anim_flags");
}

TEST_F(AnimalsTest, ThePartAnimationBlendsNeighbouringFramesAndTurnsTheShorterWay) {
  constexpr uint32_t T = 0x06092000, R = 0x06093000;
  table(T, 2);
  // The angles are -22.5 and +22.5 degrees. A plain average of 0xF000 and 0x1000 would be 0x8000,
  // half a turn, and would give -0x10000 in element (0, 0) instead of +0x10000.
  m.write16(kTransforms + PartTransform::kAngleZ, 0xF000);
  m.write16(kTransforms + PartTransform::kSize + PartTransform::kAngleZ, 0x1000);
  m.write32(R + 12, 0x8000);  // halfway from frame 0 to frame 1
  test::RecordingHooks hooks;
  int32_t x = 0, xx = 0;
  hooks.on_call = [&](const test::HookCall& c) {
    if (c.name != "capture_model_begin") return;
    // This routine is handed the view itself, so the part's matrix is built one slot above it, in
    // kCopy rather than kPartSlot.
    x = word(kCopy + Matrix34::translation(0));
    xx = word(kCopy + Matrix34::element(0, 0));
  };
  {
    const RenderHooksScope scope(hooks);
    f_0601cf44(kView, T, R);
  }
  EXPECT_EQ(x, fx(0.5));
  EXPECT_EQ(xx, 0x10000);  // -22.5 and +22.5 degrees meet at 0, not at half a turn
  std::vector<uint32_t> times;
  // The hooked call already moved the time from 0x8000 to 0x10000. Further calls add half a frame
  // and wrap to 0 on reaching the last frame, 2.0.
  for (int k = 0; k < 4; ++k) f_0601cf44(kView, T, R), times.push_back(m.read32(R + 12));
  EXPECT_EQ(times, (std::vector<uint32_t>{0x18000, 0, 0x8000, 0x10000}));
}

TEST_F(AnimalsTest, BothCpusDrawTheirRandomNumbersInOrderTheSecondCpusShareFirst) {
  // Four animals in one section, out of view; entries 0 and 2 are the second CPU's.
  const uint32_t starts[4] = {0x0601C814, 0x0601C96C, 0x0601CB14, 0x0601CCAC};
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t e = kSceneryView1.area + 64 * k;
    m.write32(e + SceneryEntry::kHandler, starts[k]);
    // Gives 1, 0, 1, 0: the odd mark puts entries 0 and 2 in the second CPU's share.
    m.write16(e + SceneryEntry::kParity, (k + 1) & 1);
    m.write32(e + SceneryEntry::kZ, uint32_t(fx(-100)));
  }
  // Entry 2 is a flying animal of variant 0, which has to be allowed or it would be removed before
  // drawing its numbers.
  m.write8(kVariants, 1);
  m.write16(kSceneryView1.heads, 0), m.write16(kSceneryView1.heads + 2, 4);
  m.write8(0x06078000, 0);
  std::vector<uint32_t> r;
  // The expected sequence is worked out before the run; next_random restores the seed, so r[k] is
  // the draw at position k.
  for (int k = 0; k < 7; ++k) r.push_back(next_random(k));
  f_0601bcb8(0x06078000, 1);
  const uint32_t e0 = kSceneryView1.area, e1 = e0 + 64, e2 = e0 + 128, e3 = e0 + 192;
  // Entry 0 takes two numbers and entry 2 the next two; only then come entries 1 and 3 with one
  // each. Drawing in plain entry order would give r[2] to entry 1 instead of r[4].
  EXPECT_EQ(m.read16(e0 + SceneryEntry::kSecond), r[0] & 0xFF);
  EXPECT_EQ(m.read16(e0 + SceneryEntry::kPhase), r[1] & 0xFF);
  // The masked number is laid over 0x8000, giving speeds from 0x8000 to 0x81FF.
  EXPECT_EQ(word(e2 + SceneryEntry::kSpeedZ), int32_t((r[2] & 0x1FF) | 0x8000));
  EXPECT_EQ(m.read8(e2 + SceneryEntry::kFrame), r[3] & 0x1F);
  EXPECT_EQ(m.read32(e1 + SceneryEntry::kHeading), r[4] & 0xFFFF);
  EXPECT_EQ(m.read32(e3 + SceneryEntry::kModel), (r[5] & 0x7FFF) + 91);  // its phase, stepped once
  EXPECT_EQ(next_random(), r[6]);  // six numbers drawn in all
}

}  // namespace
}  // namespace kelvarn::game
