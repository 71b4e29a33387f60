// The first course's helicopter: set-up, waiting and take-off, flying, the path step, the rotor
// wash and the sound request.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/geometry_fixture.h"
#include "game/geometry_records.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_0601e000.h"
#include "game/render_hooks.h"
#include "game/sound_requests.h"
#include "support/guest_image.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t R = ChopperRecord::kBase;
constexpr uint32_t kParams = 0x06082000, kPath = 0x06083000;
constexpr uint32_t kLapCount = 0x060AA006, kWashGrounds = 0x0601E1B0, kSoundOn = 0x06008C9C;
// Signed 16.16 fixed point, rounded to the nearest unit: fx(0.25) is 16384 and fx(-0.5) is -32768.
// Values must stay within about ±32768 to fit the 32-bit result.
constexpr int32_t fx(double v) { return int32_t(std::lround(v * 65536)); }

// Plants a straight path and its parameters in guest memory, then lets each test call one routine
// on the record at R. The parameters are linked into the record by hand, so only the set-up test
// needs f_0601dc14.
class ChopperTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    test::plant_sine_table();
    test::plant_atan_table();
    // Ten path points 10.0 apart along z, at height 20.0, heading pi/2.
    for (uint32_t k = 0; k < 10; ++k) {
      // Each point takes 16 bytes: x, y, z and the heading, with 102943 being pi/2 in 16.16.
      const int32_t p[4] = {fx(5), fx(20), fx(10.0 * k), 102943};
      for (uint32_t i = 0; i < 4; ++i) m.write32(kPath + 16 * k + 4 * i, uint32_t(p[i]));
    }
    m.write16(kParams + ChopperParams::kStartMarker, 7);
    // The path is flown out when the progress reaches 6.0, so the ten points planted above reach
    // beyond the last segment.
    m.write16(kParams + ChopperParams::kSegments, 6);
    m.write32(kParams + ChopperParams::kSpeed, uint32_t(fx(0.25)));
    m.write32(kParams + ChopperParams::kPath, kPath);
    m.write32(R + ChopperRecord::kParams, kParams);
    // The view sees nothing: everything lies behind it.
    test::write_matrix(kMasterMatrixStack, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, fx(-1000)}}});
  }
  int32_t word(uint32_t at) { return int32_t(m.read32(at)); }
  // The queue is a 16-bit count followed directly by its 16-bit entries, returned here in the
  // order they were queued.
  std::vector<uint32_t> requests() {
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < m.read16(SoundQueues::kRequestCount); ++k)
      out.push_back(m.read16(SoundQueues::kRequestCount + 2 + 2 * k));
    return out;
  }
  // Puts the record in the flying state without a take-off. The progress and the position are left
  // to the test, which must set those it depends on.
  void fly_ready() {
    m.write32(R + ChopperRecord::kHandler, kChopperFlying);
    m.write32(R + ChopperRecord::kPath, kPath);
    m.write32(R + ChopperRecord::kBank, 0xA0000);
  }
};

TEST_F(ChopperTest, OnlyTheFirstCourseOfAChampionshipOrBestTimesRaceHasOne) {
  struct Case {
    uint16_t course, mode;
    uint32_t handler, params;
  };
  const Case cases[] = {{0, 0, kChopperWaiting, 0x0601E2F4},
                        {0, 2, kChopperWaiting, 0x0601E308},
                        {0, 10, 0, 0},  // the two-view race
                        {0, 1, 0, 0},
                        {1, 0, 0, 0}};
  for (const Case& c : cases) {
    // Junk in all 512 bytes of the record, so that the zero expected at offset 508 proves that the
    // clearing reaches the last word.
    for (uint32_t a = 0; a < 512; a += 4) m.write32(R + a, 0xA5A5A5A5);
    // Every wash slot gets a life of 5 and a next word of 9; the last slot is then checked for
    // both, to show where the clearing ends and what it skips.
    for (uint32_t k = 0; k < 256; ++k) m.write32(RotorWash::kBase + 16 * k, 5), m.write32(RotorWash::kBase + 16 * k + 4, 9);
    m.write16(kCourseNumber, c.course);
    m.write16(kGameMode, c.mode);
    f_0601dc14();
    EXPECT_EQ(m.read32(R + ChopperRecord::kHandler), c.handler) << c.course << " " << c.mode;
    EXPECT_EQ(m.read32(R + ChopperRecord::kParams), c.params);
    EXPECT_EQ(m.read32(R + 508), 0u);
    EXPECT_EQ(m.read32(RotorWash::kBase + 16 * 255), 0u);
    EXPECT_EQ(m.read32(RotorWash::kBase + 16 * 255 + 4), 9u);  // only the lives are cleared
  }
}

TEST_F(ChopperTest, ItWaitsForTheLastLapAtTheStartMarker) {
  m.write32(R + ChopperRecord::kHandler, kChopperWaiting);
  struct Case {
    uint16_t laps, marks, marker;
    bool takes_off;
  };
  // Of three laps, one mark is too early and two marks mean the last lap; even then marker 6 is
  // not the planted start marker 7. Only the third case meets both conditions.
  for (const Case& c : {Case{3, 1, 7, false}, Case{3, 2, 6, false}, Case{3, 2, 7, true}}) {
    m.write16(kLapCount, c.laps);
    m.write16(kPlayerCar1 + CarRecord::kLapMarks, c.marks);
    m.write16(kPlayerCar1 + CarRecord::kLapMarker, c.marker);
    f_0601dc6c(kMasterMatrixStack, R);
    EXPECT_EQ(m.read32(R + ChopperRecord::kHandler), c.takes_off ? kChopperFlying : kChopperWaiting) << c.marks;
  }
}

TEST_F(ChopperTest, TakeOffStartsAtThePathsFirstPointAndFliesAtOnce) {
  m.write16(kLapCount, 3);
  m.write16(kPlayerCar1 + CarRecord::kLapMarks, 2);
  m.write16(kPlayerCar1 + CarRecord::kLapMarker, 7);
  m.write8(kRaceKind, 4);
  m.write8(kSoundOn + 2, 1);
  // Seven words of the record start with a stale value, so that the results below do not rest on
  // memory that happened to be zero.
  for (uint32_t at : {56u, 60u, 64u, 68u, 36u, 40u, 44u}) m.write32(R + at, 0x12345);
  m.write32(kPlayerCar1 + CarRecord::kX, uint32_t(fx(5)));  // the car right under it: d = 0
  test::RecordingHooks hooks;
  const RenderHooksScope scope(hooks);
  f_0601dc6c(kMasterMatrixStack, R);
  EXPECT_EQ(m.read32(R + ChopperRecord::kHandler), kChopperFlying);
  EXPECT_EQ(m.read32(R + ChopperRecord::kPath), kPath);
  EXPECT_EQ(word(R + ChopperRecord::kBank), 0xA0000);
  // At u = 0 the path passes through its first point with its heading.
  EXPECT_EQ(word(R + ChopperRecord::kX), fx(5));
  // The path point lies at 20.0, and the helicopter is expected 2.5 above it.
  EXPECT_EQ(word(R + ChopperRecord::kY), fx(22.5));
  EXPECT_EQ(word(R + ChopperRecord::kZ), 0);
  // Headings on the path count from pi/2, so a planted heading of pi/2 comes out as yaw 0.
  EXPECT_EQ(word(R + ChopperRecord::kYaw), 0);
  EXPECT_EQ(word(R + ChopperRecord::kStepX), 0);
  EXPECT_EQ(word(R + ChopperRecord::kStepZ), 0);
  EXPECT_EQ(word(R + ChopperRecord::kPitch), 0);
  EXPECT_EQ(word(R + ChopperRecord::kRoll), 0);
  EXPECT_EQ(word(R + ChopperRecord::kMainRotor), 81920);
  EXPECT_EQ(word(R + ChopperRecord::kTailRotor), 0x0601DFC8);
  EXPECT_EQ(word(R + ChopperRecord::kDistance), 0);
  // The position above still belongs to progress 0: at 0.25 of a segment z would already be about
  // 2.5. The progress therefore moves on only after the position has been worked out.
  EXPECT_EQ(word(R + ChopperRecord::kProgress), fx(0.25));  // the full cruising speed
  EXPECT_EQ(m.read8(SoundQueues::kEffectCount), 1u);
  EXPECT_EQ(m.read8(SoundQueues::kEffectCount + 1), 29u);
  const std::vector<test::HookCall> edges = hooks.named("host_draw_chopper_edge");
  ASSERT_EQ(edges.size(), 1u);  // no ground under it: no shadow; the body out of view
  // The matrix passed is one level up the stack: 48 bytes, the twelve words of a 3 by 4 matrix.
  EXPECT_EQ(edges[0].args, (std::vector<int64_t>{kMasterMatrixStack + 48, R, 1}));
  EXPECT_EQ(word(R + ChopperRecord::kViewZ), fx(-1000));
  EXPECT_EQ(requests(), std::vector<uint32_t>{542});  // behind the view, on the right
}

TEST_F(ChopperTest, TakeOffIsSilentWhereTheRaceKindHasNoSound) {
  // With a single lap the first lap is also the last, so no lap mark is needed before take-off.
  m.write16(kLapCount, 1);
  m.write16(kPlayerCar1 + CarRecord::kLapMarker, 7);
  f_0601dc6c(kMasterMatrixStack, R);
  EXPECT_EQ(m.read32(R + ChopperRecord::kHandler), kChopperFlying);
  EXPECT_EQ(m.read8(SoundQueues::kEffectCount), 0u);
}

TEST_F(ChopperTest, ThePaceFallsWithTheDistanceToPlayerCar1) {
  struct Case {
    double dx;
    int32_t d;
  };
  // Past about 181.0 the sum of squares cut to 32 bits is negative and the root gives -1.0.
  for (const Case& c : {Case{100, fx(100)}, Case{60, fx(60)}, Case{200, -0x10000}}) {
    fly_ready();
    m.write32(R + ChopperRecord::kProgress, 0x10000);
    m.write32(R + ChopperRecord::kX, uint32_t(fx(5)));
    m.write32(R + ChopperRecord::kZ, 0);
    m.write32(kPlayerCar1 + CarRecord::kX, uint32_t(fx(5 + c.dx)));
    f_0601dce8(kMasterMatrixStack, R);
    EXPECT_EQ(word(R + ChopperRecord::kDistance), c.d) << c.dx;
    const int32_t h = fx(0.25);
    // 3067833 / 2^32 is 1/1400, so the pace loses d/1400 of itself. At d = 100.0 the factor is
    // 4681 and the loss 1170, which takes the progress from 65536 to 80750. The overflow value
    // -1.0 gives -12 instead, a pace slightly above cruising speed.
    const int32_t slow = int32_t(int64_t(h) * (int64_t(c.d) * 3067833 >> 32) >> 16);
    EXPECT_EQ(word(R + ChopperRecord::kProgress), 0x10000 + h - slow) << c.dx;
  }
}

TEST_F(ChopperTest, ItIsGoneAtTheEndOfItsPath) {
  fly_ready();
  // Exactly the planted segment count: the flight ends on reaching it, and that call neither draws
  // nor asks for a sound.
  m.write32(R + ChopperRecord::kProgress, 6 << 16);
  test::RecordingHooks hooks;
  const RenderHooksScope scope(hooks);
  f_0601dce8(kMasterMatrixStack, R);
  EXPECT_EQ(m.read32(R + ChopperRecord::kHandler), 0u);
  EXPECT_TRUE(hooks.calls.empty());
  EXPECT_TRUE(requests().empty());
}

// The cubic through four points at -1, 0, 1 and 2, transcribed in 64-bit host arithmetic.
std::array<int32_t, 4> path_weights(int64_t u) {
  // Each product is cut to 32 bits after its shift, and negative ones round down. The order of the
  // multiplications matters because the test compares the weights bit for bit.
  auto mul = [](int64_t a, int64_t b) { return int64_t(int32_t(uint32_t(uint64_t(a * b) >> 16))); };
  // 0x2AAAAAAA is 2^32 / 6, so this divides by six, the divisor of the two outer weights. At u =
  // 0.5 the four weights are -0.0625, 0.5625, 0.5625 and -0.0625.
  auto third = [](int64_t a) { return int32_t(uint64_t(a * 0x2AAAAAAA) >> 32); };
  const int64_t l = mul(u - 0x10000, u - 0x20000), q = mul(u, u + 0x10000);
  return {third(mul(-u, l)), int32_t(mul(l, u + 0x10000) >> 1), int32_t(mul(0x20000 - u, q) >> 1),
          third(mul(u - 0x10000, q))};
}

TEST_F(ChopperTest, PathWeightsFollowTheCubic) {
  fly_ready();
  for (int32_t u : {0, 0x8000, 0xFFFF}) {
    // The whole part of the progress picks the points and the fraction is u: 2.0 + u blends points
    // 1 to 4, and at u = 0 it gives point 2 alone.
    m.write32(R + ChopperRecord::kProgress, uint32_t(0x20000 + u));
    f_0601dfcc(R);
    const std::array<int32_t, 4> w = path_weights(u);
    const double t = u / 65536.0;
    const double lagrange[4] = {-t * (t - 1) * (t - 2) / 6, (t + 1) * (t - 1) * (t - 2) / 2,
                                -(t + 1) * t * (t - 2) / 2, (t + 1) * t * (t - 1) / 6};
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(word(R + ChopperRecord::kWeights + 4 * k), w[k]) << u << " " << k;
      // The exact check compares with the transcription; this one ties the transcription to the
      // true cubic, allowing four units for the cut-off fractions.
      EXPECT_NEAR(w[k] / 65536.0, lagrange[k], 4.0 / 65536) << u << " " << k;
    }
    // Points 1 to 4 of the path: z = 10, 20, 30, 40.
    const int64_t z = (int64_t(w[0]) * fx(10) + int64_t(w[1]) * fx(20) + int64_t(w[2]) * fx(30) +
                       int64_t(w[3]) * fx(40)) >> 16;
    EXPECT_EQ(word(R + ChopperRecord::kStepZ), int32_t(z)) << u;
    EXPECT_EQ(word(R + ChopperRecord::kHeadings), 0);  // every heading is pi/2
  }
}

TEST_F(ChopperTest, TheBankFollowsTheDisplacement) {
  fly_ready();
  m.write32(R + ChopperRecord::kX, uint32_t(fx(4)));  // one to the left of the path
  m.write32(R + ChopperRecord::kZ, uint32_t(fx(-0.5)));
  m.write32(R + ChopperRecord::kProgress, 0);
  struct Case {
    bool half_stepping;
    int32_t factor;
  };
  for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
    m.one_field = c.half_stepping, m.full_step = false, m.whole_step = false;
    // The position is not set again between the cases, yet both expect the same step: this routine
    // works out the displacement to the path without applying it.
    f_0601dfcc(R);
    // 0x2CAE0000 / 0xA0000 is 1143. A displacement of 1.0 in x gives roll 1143 and 0.5 in z gives
    // pitch -572, rounded down; half-stepping doubles the product before the shift, giving 2286
    // and -1143.
    const int32_t f = 0x2CAE0000 / 0xA0000;
    EXPECT_EQ(word(R + ChopperRecord::kStepX), fx(1));
    EXPECT_EQ(word(R + ChopperRecord::kStepZ), fx(0.5));
    EXPECT_EQ(word(R + ChopperRecord::kRoll), int32_t(int64_t(f) * fx(1) * c.factor >> 16));
    EXPECT_EQ(word(R + ChopperRecord::kPitch), int32_t(int64_t(f) * -fx(0.5) * c.factor >> 16));
  }
  m.write32(R + ChopperRecord::kBank, 0);  // no divisor: the largest factor
  m.one_field = false;
  f_0601dfcc(R);
  EXPECT_EQ(word(R + ChopperRecord::kRoll), int32_t(int64_t(0x7FFFFFFF) * fx(1) >> 16));
}

TEST_F(ChopperTest, RotorWashNeedsALowHelicopterOverTheRightGround) {
  m.write8(kWashGrounds + 3, 1);
  m.write32(R + ChopperRecord::kX, uint32_t(fx(100)));
  m.write32(R + ChopperRecord::kY, uint32_t(fx(30)));
  m.write32(R + ChopperRecord::kZ, uint32_t(fx(200)));
  struct Case {
    uint32_t kind;
    int32_t height;
    bool made;
  };
  // A height of exactly 15.0 still makes wash and one unit more does not. Kind 2 fails however low
  // the helicopter is, as only byte 3 of the ground table was set.
  for (const Case& c : {Case{3, fx(15), true}, Case{3, fx(15) + 1, false}, Case{2, fx(5), false}}) {
    m.write32(RotorWash::kBase, 0);
    m.write32(R + ChopperRecord::kGroundKind, c.kind);
    m.write32(R + ChopperRecord::kHeight, uint32_t(c.height));
    const uint32_t seed = m.read32(kRandomSeed);
    f_0601e146(R);
    // A changed seed is the sign that wash was made, since the routine draws random numbers only
    // then.
    EXPECT_EQ(m.read32(kRandomSeed) != seed, c.made) << c.kind << " " << c.height;
  }
  m.write32(R + ChopperRecord::kGroundKind, 3);
  m.write32(R + ChopperRecord::kHeight, uint32_t(fx(5)));
  const uint32_t seed = m.read32(kRandomSeed);
  // Draws the two numbers in advance; the seed is then put back so that the routine draws the same
  // pair. The first goes to x and the second to z, each from 0 to just under 4.0, which spreads
  // the wash from 2.0 below the helicopter's position to just under 2.0 above it.
  const int32_t r1 = int32_t(f_0601d6cc() & 0x3FFFF), r2 = int32_t(f_0601d6cc() & 0x3FFFF);
  m.write32(kRandomSeed, seed);
  f_0601e146(R);
  // 0x1851EB85 / 2^32 is 0.095, so the life here is 62259, about 0.95.
  EXPECT_EQ(word(RotorWash::kBase), int32_t(int64_t(fx(10)) * 0x1851EB85 >> 32));
  EXPECT_EQ(word(RotorWash::kBase + 4), fx(98) + r1);
  // The helicopter's y of 30.0 less its height of 5.0: the wash starts at ground level.
  EXPECT_EQ(word(RotorWash::kBase + 8), fx(25));
  EXPECT_EQ(word(RotorWash::kBase + 12), fx(198) + r2);
}

TEST_F(ChopperTest, TwoHundredFiftySixRotorWashSlotsFillAndMoreIsDropped) {
  m.write8(kWashGrounds + 1, 1);
  m.write32(R + ChopperRecord::kGroundKind, 1);
  m.write32(R + ChopperRecord::kHeight, uint32_t(fx(1)));
  for (int k = 0; k < 256; ++k) f_0601e146(R);
  for (uint32_t k = 0; k < 256; ++k) ASSERT_NE(m.read32(RotorWash::kBase + 16 * k), 0u) << k;
  const uint32_t seed = m.read32(kRandomSeed);
  f_0601e146(R);
  EXPECT_EQ(m.read32(kRandomSeed), seed);  // no slot: no random numbers drawn
}

TEST_F(ChopperTest, RotorWashAgesUntilMinusOneAndAHalf) {
  struct Case {
    int32_t life;
    bool half_stepping;
    int32_t after;
  };
  // A full step takes 7864, about 0.12, and a half step 3932. The last two cases straddle the
  // limit: one unit above -1.5 the slot lives on, while exactly -1.5 frees it by storing 0.
  const Case cases[] = {{fx(1), false, fx(1) - 7864},
                        {fx(1), true, fx(1) - 3932},
                        {-0x18000 + 7865, false, -0x18000 + 1},
                        {-0x18000 + 7864, false, 0}};
  test::RecordingHooks hooks;
  const RenderHooksScope scope(hooks);
  for (const Case& c : cases) {
    m.one_field = c.half_stepping, m.full_step = false, m.whole_step = false;
    m.write32(RotorWash::kBase + 16 * 9, uint32_t(c.life));
    f_0601e1bc();
    EXPECT_EQ(word(RotorWash::kBase + 16 * 9), c.after) << c.life;
  }
  const std::vector<test::HookCall> drawn = hooks.named("host_draw_side_particles");
  // Four calls give four draws, so the slot is still drawn in the call that frees it.
  ASSERT_EQ(drawn.size(), 4u);  // only the used slot, out of view
  EXPECT_EQ(drawn[0].args, (std::vector<int64_t>{kMasterMatrixStack + 48, RotorWash::kBase + 16 * 9, 1}));
}

TEST_F(ChopperTest, TheSoundRequestFollowsTheDirection) {
  struct Case {
    int32_t x, z;
    uint32_t request;
  };
  // With z at or below zero only the sign of x counts: negative gives 512, zero or positive gives
  // 542.
  const Case cases[] = {{-1, 0, 512}, {0, 0, 542}, {5, -fx(3), 542}, {-fx(3), -fx(3), 512}};
  for (const Case& c : cases) {
    // Empties the queue, or the requests of earlier cases would be read back as well.
    m.write16(SoundQueues::kRequestCount, 0);
    m.write32(R + ChopperRecord::kViewX, uint32_t(c.x));
    m.write32(R + ChopperRecord::kViewZ, uint32_t(c.z));
    f_0601e228(R);
    // The request number is left in the kViewY word, so whatever stood there before does not
    // survive this call.
    EXPECT_EQ(m.read32(R + ChopperRecord::kViewY), c.request) << c.x << " " << c.z;
    EXPECT_EQ(requests(), std::vector<uint32_t>{c.request});
  }
  for (int32_t x : {-fx(100), -fx(1), 0, fx(1), fx(100)}) {
    m.write16(SoundQueues::kRequestCount, 0);
    m.write32(R + ChopperRecord::kViewX, uint32_t(x));
    m.write32(R + ChopperRecord::kViewZ, uint32_t(fx(1)));
    f_0601e228(R);
    const uint32_t step = f_0601b7c0(uint32_t(-x), uint32_t(fx(1))) >> 10 & 0x1F;
    // The mask leaves 0 to 31 and the cap folds 31 into 30, which keeps the requests within 512 to
    // 542.
    EXPECT_EQ(m.read32(R + ChopperRecord::kViewY), 512 + std::min<uint32_t>(step, 30)) << x;
  }
}

}  // namespace
}  // namespace kelvarn::game
