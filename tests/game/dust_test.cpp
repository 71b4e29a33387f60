// The wheels' dust: both CPUs' lists, the spray and puff starts, drawing and moving.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/car_record.h"
#include "game/geometry_fixture.h"
#include "game/geometry_records.h"
#include "game/port/page_06017000.h"
#include "game/port/page_0601d000.h"
#include "game/render_hooks.h"
#include "support/guest_image.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

// Plants a small dust world in guest memory (kinds by ground, four wheel points, one car), lets
// f_0601d0e6 start particles from it and reads them back through the list records. Each CPU has
// its own list, whose 28 particles move between a free stack and an active table. f_0601d42a draws
// and moves one list, f_0601d526 moves a single particle, and f_0601d410 handles both lists.
// Starting needs a prior f_0601d074, which empties both lists and sets the word that enables the
// wheels. The expected numbers repeat the 16.16 arithmetic with its truncation.
constexpr uint32_t kCar = 0x06080000, kPoints = 0x06081000;
constexpr uint32_t kDustKinds = 0x0601D328, kDustPoints = 0x0601D340;
constexpr uint32_t kView = kMasterMatrixStack;
constexpr int32_t fx(double v) { return int32_t(v * 65536); }
// Truncated as the product is: 131072 * 39321 >> 16 = 78642, not the rounded 78643.
constexpr int32_t kScaledSpeed = int32_t(fx(2) * 0x9999LL >> 16);  // 0.6 of the car's x speed

// Ground values: 1 to 4 raise a spray, 5 a puff, 6 an unknown dust kind; 0 none.
class DustTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    test::plant_sine_table();
    for (uint32_t g = 1; g <= 4; ++g) m.write16(kDustKinds + 2 * g, 20);
    m.write16(kDustKinds + 2 * 5, 192);
    // Planted for the test of the fatal stop; the default car has no wheel on ground 6.
    m.write16(kDustKinds + 2 * 6, 5);
    m.write32(kDustPoints, kPoints);
    // Even wheels lie at x -1 and odd ones at +1, wheels 0 and 1 at z +2 and the others at z -2.
    // With the car at (10, 2, 30), wheel 0 comes to (9, 2, 32) and wheel 3 to (11, 2.5, 28).
    const int32_t points[4][3] = {{fx(-1), 0, fx(2)}, {fx(1), 0, fx(2)}, {fx(-1), fx(0.5), fx(-2)},
                                  {fx(1), fx(0.5), fx(-2)}};
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t k = 0; k < 3; ++k) m.write32(kPoints + 12 * i + 4 * k, uint32_t(points[i][k]));
    // An identity view leaves the car's and wheels' frames in plain world coordinates, which the
    // frame test relies on.
    test::write_matrix(kView, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}});
    f_0601d074(0x01010101);
    car(0x4321, 0x10);  // wheels 0 to 3 on grounds 1, 2, 3 and 4
  }

  // The grounds hold one hex digit a wheel, wheel 0 lowest: 0x5000 puts wheel 3 on ground 5 and
  // the rest on 0. The height is in sixteenths of a position unit, so 0x320 lifts a wheel's dust
  // by 0x32.
  void car(uint32_t grounds, int32_t height) {
    m.write32(kCar + CarRecord::kX, uint32_t(fx(10)));
    m.write32(kCar + CarRecord::kY, uint32_t(fx(2)));
    m.write32(kCar + CarRecord::kZ, uint32_t(fx(30)));
    m.write32(kCar + CarRecord::kVx, uint32_t(fx(2)));
    m.write32(kCar + CarRecord::kVz, uint32_t(fx(3)));
    m.write32(kCar + CarRecord::kSpeedCopy, uint32_t(fx(0.5)));
    m.write16(kCar + CarRecord::kWheelKinds, grounds);
    for (uint32_t i = 0; i < 4; ++i) m.write32(kCar + CarRecord::kCompression + 4 * i, uint32_t(height));
  }

  uint32_t active(uint32_t list = DustList::kMaster) { return m.read32(list + DustList::kActiveCount); }
  // The active table holds particle addresses, not the particles, so an index stays good only
  // until a death reorders the table.
  uint32_t particle(uint32_t k, uint32_t list = DustList::kMaster) {
    return m.read32(m.read32(list + DustList::kActive) + 4 * k);
  }
  int32_t word(uint32_t at) { return int32_t(m.read32(at)); }
  // The one particle that a car with height 0x320 on the given wheel grounds makes; r is the
  // random number its start draws.
  uint32_t single_particle(uint32_t dust_on, uint32_t grounds, uint32_t& r) {
    // Empties the list first, so that the new particle is sure to be entry 0.
    f_0601d074(dust_on);
    car(grounds, 0x320);
    // Must come before the start, which draws from the same generator and moves its seed on.
    r = next_random();
    f_0601d0e6(kView, kCar);
    EXPECT_EQ(active(), 1u);
    return particle(0);
  }
  // The random number that the next draw gives, the generator left as it was.
  uint32_t next_random() {
    const uint32_t seed = m.read32(kRandomSeed);
    const uint32_t r = f_0601d6cc();
    // Without putting the seed back, the start would draw the following number and the expected
    // scale would not match.
    m.write32(kRandomSeed, seed);
    return r;
  }
};

TEST_F(DustTest, ResetPutsEveryParticleOnTheFreeStack) {
  f_0601d074(0x00000101);
  struct List {
    uint32_t list, active, free_stack, area;
  };
  // The areas adjoin: 28 particles of 64 bytes are 0x700, and 0x060D3200 + 0x700 = 0x060D3900.
  for (const List& l : {List{DustList::kMaster, 0x060D3000, 0x060D3100, 0x060D3200},
                        List{DustList::kSlave, 0x060D3080, 0x060D3180, 0x060D3900}}) {
    EXPECT_EQ(m.read32(l.list + DustList::kActiveCount), 0u);
    EXPECT_EQ(m.read32(l.list + DustList::kFreeCount), 28u);
    EXPECT_EQ(m.read32(l.list + DustList::kDustOn), 0x101u);
    EXPECT_EQ(m.read32(l.list + DustList::kActive), l.active);
    EXPECT_EQ(m.read32(l.list + DustList::kFree), l.free_stack);
    EXPECT_EQ(m.read32(l.list + DustList::kArea), l.area);
    // The stack is filled in rising address order, so the first particle taken from the top is
    // number 27.
    for (uint32_t k = 0; k < 28; ++k) EXPECT_EQ(m.read32(l.free_stack + 4 * k), l.area + 64 * k) << k;
  }
  f_0601d0dc(0x01010101);
  EXPECT_EQ(m.read32(DustList::kMaster + DustList::kDustOn), 0x01010101u);
  EXPECT_EQ(m.read32(DustList::kSlave + DustList::kDustOn), 0x01010101u);
}

TEST_F(DustTest, TheDustOnWordChoosesTheWheels) {
  struct Case {
    uint32_t dust_on;
    std::vector<uint32_t> grounds;  // of the particles made, in order
  };
  // The word has one byte a wheel, wheel 0 in the highest: 0x00000101 enables wheels 2 and 3,
  // which stand on grounds 3 and 4.
  for (const Case& c : {Case{0x00000101, {3, 4}}, Case{0x01010101, {1, 2, 3, 4}}, Case{0, {}}}) {
    f_0601d074(c.dust_on);
    f_0601d0e6(kView, kCar);
    std::vector<uint32_t> grounds;
    for (uint32_t k = 0; k < active(); ++k) grounds.push_back(m.read8(particle(k) + DustParticle::kGround));
    EXPECT_EQ(grounds, c.grounds) << std::hex << c.dust_on;
    EXPECT_EQ(m.read32(DustList::kMaster + DustList::kFreeCount), 28 - c.grounds.size());
  }
}

TEST_F(DustTest, AWheelMakesDustWhileItsHeightIsPositive) {
  struct Case {
    int32_t height;
    uint32_t made;
  };
  // The sign is tested before the shift by 4: a height of 1 still makes dust, though 1 >> 4 lifts
  // it by nothing.
  for (const Case& c : {Case{15, 4}, Case{1, 4}, Case{16, 4}, Case{0, 0}, Case{-16, 0}}) {
    f_0601d074(0x01010101);
    car(0x4321, c.height);
    f_0601d0e6(kView, kCar);
    EXPECT_EQ(active(), c.made) << c.height;
  }
}

TEST_F(DustTest, NoDustWithoutStrengthOrOnTheSecondHalf) {
  for (int32_t strength : {0, -1}) {
    m.write32(kCar + CarRecord::kSpeedCopy, uint32_t(strength));
    f_0601d0e6(kView, kCar);
    EXPECT_EQ(active(), 0u) << strength;
  }
  // Restores the strength that the loop left at -1; otherwise the next check would find no dust
  // for the wrong reason.
  car(0x4321, 0x10);
  m.one_field = true, m.full_step = false, m.whole_step = false, m.sub = true;
  f_0601d0e6(kView, kCar);
  EXPECT_EQ(active(), 0u);
  // The same car on the first half makes all four, so it was the half that held them back.
  m.sub = false;
  f_0601d0e6(kView, kCar);
  EXPECT_EQ(active(), 4u);
}

TEST_F(DustTest, TheSecondCpuMakesDustIntoItsOwnList) {
  {
    const SlaveScope slave;
    f_0601d0e6(kSlaveMatrixStack, kCar);
  }
  EXPECT_EQ(active(DustList::kSlave), 4u);
  EXPECT_EQ(active(DustList::kMaster), 0u);
  // The first particle comes from the top of the slave's own free stack, entry 27.
  EXPECT_EQ(particle(0, DustList::kSlave), 0x060D3900u + 27 * 64);
}

TEST_F(DustTest, ASprayHeadsForTheSideAndTheCarsSpeed) {
  uint32_t r;
  const uint32_t p = single_particle(0x01000000, 0x1, r);  // wheel 0 only, on ground 1
  const int32_t h = kScaledSpeed;
  EXPECT_EQ(word(kCar + CarDust::kVelocity), h);
  EXPECT_EQ(word(kCar + CarDust::kForward), h);
  // Only x is scaled by 0.6 here; z keeps the car's full 3.
  EXPECT_EQ(word(kCar + CarDust::kVelocity + 8), fx(3));
  EXPECT_EQ(word(kCar + CarDust::kSide), -0x19);  // an even wheel: minus half the height
  // Wheel 0's point (-1, 0, 2) raised by the height 0x320 >> 4.
  EXPECT_EQ(word(p + DustParticle::kX), fx(9));
  EXPECT_EQ(word(p + DustParticle::kY), fx(2) + 0x32);
  EXPECT_EQ(word(p + DustParticle::kZ), fx(32));
  // The lift times the strength: 50 * 0.5 = 25. The rate is then 25 >> 1 = 12, and the scale is 25
  // to 100 by the low two random bits.
  const int32_t dy = 0x32 * fx(0.5) >> 16;
  // The scaled speed plus the side share: 78642 - 25 = 78617.
  EXPECT_EQ(word(p + DustParticle::kSpeedX), h - 0x19);
  EXPECT_EQ(word(p + DustParticle::kSpeedZ), 0);
  EXPECT_EQ(word(p + DustParticle::kSpeedY), 0);
  EXPECT_EQ(word(p + DustParticle::kRate), dy >> 1);
  EXPECT_EQ(word(p + DustParticle::kScale), dy * int32_t((r & 3) + 1));
  EXPECT_EQ(m.read8(p + DustParticle::kKind), 0u);
  EXPECT_EQ(m.read8(p + DustParticle::kGround), 1u);
  EXPECT_EQ(m.read32(p + DustParticle::kModel), 0x060F9210u);
  // The target is the start position moved by one step of the x speed.
  EXPECT_EQ(word(kCar + CarDust::kTarget), fx(9) + h - 0x19);
}

TEST_F(DustTest, APuffRisesByTheStrengthAndTheSpeed) {
  uint32_t r;
  const uint32_t p = single_particle(0x00000001, 0x5000, r);  // wheel 3 only, on ground 5
  const int32_t h = kScaledSpeed;
  // A tenth of the strength plus the scaled speed: 3276 + 78642 = 81918, so half is 40959. Unlike
  // a spray's, a puff's growth does not depend on the wheel's height.
  const int32_t rise = int32_t(int64_t(fx(0.5)) * 0x19999999 >> 32) + h;
  const int32_t half = rise >> 1;
  EXPECT_EQ(word(p + DustParticle::kX), fx(11));
  EXPECT_EQ(word(p + DustParticle::kY), fx(2.5) + 0x32);
  EXPECT_EQ(word(p + DustParticle::kZ), fx(28));
  // The multiplier is 0.3 as a 32-bit fraction: 40959 gives a rate of 12287.
  EXPECT_EQ(word(p + DustParticle::kRate), int32_t(int64_t(half) * 0x4CCCCCCD >> 32));
  EXPECT_EQ(word(p + DustParticle::kScale), half * int32_t((r & 3) + 1));
  EXPECT_EQ(word(p + DustParticle::kSpeedX), 0);
  EXPECT_EQ(word(p + DustParticle::kSpeedZ), 0);
  EXPECT_EQ(m.read8(p + DustParticle::kKind), 1u);
  EXPECT_EQ(m.read8(p + DustParticle::kLife), 15u);
  EXPECT_EQ(m.read8(p + DustParticle::kGround), 5u);
  EXPECT_EQ(m.read32(p + DustParticle::kModel), 0x060F91D8u);
}

// The car's matrix and the last started particle's wheel frame stay in the two slots above the
// view, as the matrix routines build them.
TEST_F(DustTest, TheCarAndWheelFramesStayInTheSlotsAboveTheView) {
  const int32_t yaw = fx(0.7), pitch = fx(-0.1), roll = fx(0.05), steering = fx(0.3);
  m.write32(kCar + CarRecord::kYaw, uint32_t(yaw));
  m.write32(kCar + CarRecord::kPitch, uint32_t(pitch));
  m.write32(kCar + CarRecord::kRoll, uint32_t(roll));
  m.write32(kCar + CarRecord::kWheelAngle, uint32_t(steering));
  uint32_t r;
  single_particle(0x01000000, 0x1, r);  // wheel 0: a steered spray
  constexpr uint32_t kExpected = 0x06082000;
  f_06017d24(kExpected);
  // Rebuilds both frames with the same matrix routines. The order counts, since rotations do not
  // commute: position, yaw, pitch, roll, then the wheel's point and its steering in the next slot.
  f_06017dd0(kExpected, kCar + CarRecord::kX);
  f_06017fbc(kExpected, uint32_t(yaw));
  f_06017f70(kExpected, uint32_t(pitch));
  f_0601800c(kExpected, uint32_t(roll));
  f_06017d4c(kExpected);
  f_06017dbc(kExpected + 48, uint32_t(fx(-1)), 0x32, uint32_t(fx(2)));  // wheel 0's point raised by the height
  f_06017fbc(kExpected + 48, uint32_t(steering));
  // Two matrices of 12 words, the car's and then the wheel's, are compared exactly, with no
  // tolerance for rounding.
  for (uint32_t i = 0; i < 96; i += 4) EXPECT_EQ(m.read32(kView + 48 + i), m.read32(kExpected + i)) << i;
}

TEST_F(DustTest, TwentyEightParticlesFillAList) {
  // Eight calls ask for 32 particles; the seventh fills the list and the eighth must add nothing.
  for (int i = 0; i < 8; ++i) f_0601d0e6(kView, kCar);
  EXPECT_EQ(active(), 28u);
  EXPECT_EQ(m.read32(DustList::kMaster + DustList::kFreeCount), 0u);
  std::vector<uint32_t> seen;
  for (uint32_t k = 0; k < 28; ++k) seen.push_back(particle(k));
  // Particles come off the stack from the top, so they are sorted before the check that none was
  // handed out twice.
  std::sort(seen.begin(), seen.end());
  for (uint32_t k = 0; k < 28; ++k) EXPECT_EQ(seen[k], 0x060D3200u + 64 * k);
}

TEST_F(DustTest, AnUnknownDustKindIsFatal) {
  // Wheel 0 alone stands on ground 6, whose planted kind 5 has no start routine.
  car(0x6, 0x10);
  EXPECT_EQ(fatal_text([&] { f_0601d0e6(kView, kCar); }), "0x0601d0e6: dust kind outside its table");
}

// A puff out of view (at the view's own depth) is handed to the host hook at each draw.
TEST_F(DustTest, APuffIsDrawnFifteenTimes) {
  f_0601d074(0x00000001);
  car(0x5000, 0x320);
  m.write32(kCar + CarRecord::kZ, uint32_t(fx(2)));  // the wheel's point brings it to z = 0
  f_0601d0e6(kView, kCar);
  const uint32_t p = particle(0);
  // At a loss of 1311 a step, 15 steps take 19665 of the 65536, so the scale cannot turn negative
  // and the life count alone ends the puff.
  m.write32(p + DustParticle::kRate, uint32_t(fx(1)));  // grows for the whole of its life
  test::RecordingHooks hooks;
  const RenderHooksScope scope(hooks);
  int steps = 0;
  while (active() != 0 && steps < 100) f_0601d42a(kView, DustList::kMaster), ++steps;
  // The life starts at 15 and falls by one a step; the last step still draws the puff before it
  // leaves the list, hence 15 draws as well.
  EXPECT_EQ(steps, 15);
  const std::vector<test::HookCall> drawn = hooks.named("host_draw_side_particles");
  ASSERT_EQ(drawn.size(), 15u);
  EXPECT_EQ(drawn[0].args, (std::vector<int64_t>{kView + 48, p, 0}));
  EXPECT_EQ(m.read32(DustList::kMaster + DustList::kFreeCount), 28u);
}

TEST_F(DustTest, MovingAParticle) {
  constexpr uint32_t p = 0x06082000;
  struct Case {
    uint8_t kind, life;
    int32_t rate, scale;
    int32_t rate_after, scale_after;
    uint8_t life_after;
    bool lives;
  };
  // The rate falls first and the new rate is then added to the scale: 5000 - 1311 = 3689, and 100
  // + 3689 = 3789. A puff ends on a negative scale, with its life not counted down, or when its
  // life reaches 0, even at a scale of 789. A spray ignores its life and ends only on a negative
  // scale, as in 100 - 310 = -210.
  const Case cases[] = {
      {1, 15, 5000, 100, 5000 - 1311, 100 + 5000 - 1311, 14, true},
      {1, 15, 0, 100, -131, 100 - 131, 15, false},  // the height scale turns negative
      {1, 1, 2000, 100, 2000 - 1311, 100 + 2000 - 1311, 0, false},
      {0, 0, 2000, 100, 2000 - 1310, 100 + 2000 - 1310, 0, true},
      {0, 0, 1000, 100, 1000 - 1310, 100 + 1000 - 1310, 0, false},
      {0, 0, 1310, 0, 0, 0, 0, true},  // a height scale of 0 still lives
  };
  for (const Case& c : cases) {
    m.write8(p + DustParticle::kKind, c.kind);
    m.write8(p + DustParticle::kLife, c.life);
    m.write32(p + DustParticle::kRate, uint32_t(c.rate));
    m.write32(p + DustParticle::kScale, uint32_t(c.scale));
    m.write32(p + DustParticle::kX, 100), m.write32(p + DustParticle::kY, 200), m.write32(p + DustParticle::kZ, 300);
    m.write32(p + DustParticle::kSpeedX, 7), m.write32(p + DustParticle::kSpeedY, 8);
    m.write32(p + DustParticle::kSpeedZ, uint32_t(-9));
    EXPECT_EQ(f_0601d526(p), c.lives) << int(c.kind) << " " << c.rate;
    EXPECT_EQ(word(p + DustParticle::kRate), c.rate_after);
    EXPECT_EQ(word(p + DustParticle::kScale), c.scale_after);
    EXPECT_EQ(m.read8(p + DustParticle::kLife), c.life_after);
    const bool spray = c.kind == 0;
    // Only sprays travel, and they do so even in the step that ends them; a puff stays put
    // although speeds are set.
    EXPECT_EQ(word(p + DustParticle::kX), spray ? 107 : 100);
    EXPECT_EQ(word(p + DustParticle::kY), spray ? 208 : 200);
    EXPECT_EQ(word(p + DustParticle::kZ), spray ? 291 : 300);
  }
}

TEST_F(DustTest, OnTheSecondHalfOnlyTheHalfStepsMove) {
  constexpr uint32_t p = 0x06082000;
  m.one_field = true, m.full_step = false, m.whole_step = false, m.sub = true;
  m.write8(p + DustParticle::kKind, 1);
  m.write8(p + DustParticle::kLife, 3);
  m.write32(p + DustParticle::kRate, 1001);
  m.write32(p + DustParticle::kScale, 100);
  EXPECT_TRUE(f_0601d526(p));
  // Rate and life are left alone on this half; only the scale grows.
  EXPECT_EQ(word(p + DustParticle::kRate), 1001);
  // The odd unit falls to this half: 1001 - (1001 >> 1) = 501.
  EXPECT_EQ(word(p + DustParticle::kScale), 100 + 501);  // the second half's share
  EXPECT_EQ(m.read8(p + DustParticle::kLife), 3u);
  // A puff whose life has run out is reported dead on a second half too, though its scale is still
  // positive.
  m.write8(p + DustParticle::kLife, 0);
  EXPECT_FALSE(f_0601d526(p));
}

// A dying particle takes the last active entry's place and goes back onto the free stack.
TEST_F(DustTest, ADyingParticleLeavesTheList) {
  f_0601d074(0x01000100);  // wheels 0 and 2: two sprays
  f_0601d0e6(kView, kCar);
  ASSERT_EQ(active(), 2u);
  const uint32_t first = particle(0), second = particle(1);
  m.write32(first + DustParticle::kScale, 0);
  // The rate drops to -1310 and takes the scale of 0 below zero with it.
  m.write32(first + DustParticle::kRate, 0);  // dies at its next step
  // Large enough that the second spray outlives the step.
  m.write32(second + DustParticle::kScale, uint32_t(fx(8)));
  test::write_matrix(kView, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, fx(-100)}}});
  f_0601d42a(kView, DustList::kMaster);
  EXPECT_EQ(active(), 1u);
  EXPECT_EQ(particle(0), second);
  EXPECT_EQ(m.read32(DustList::kMaster + DustList::kFreeCount), 27u);
  // Two of 28 were taken, leaving entries 0 to 25, so the dead particle returns to entry 26 and
  // the count becomes 27.
  EXPECT_EQ(m.read32(0x060D3100 + 4 * 26), first);
}

TEST_F(DustTest, TheSecondCpusListIsDrawnFirst) {
  // Lift 4096 at strength 0.5 gives 2048: rate 1024, scale at least 2048. One step leaves at least
  // 2048 - 286 = 1762. With the default height the rate would be 0 and the sprays would die at
  // once.
  car(0x4321, fx(1));  // particles that live through a step
  f_0601d0e6(kView, kCar);
  {
    const SlaveScope slave;
    f_0601d0e6(kSlaveMatrixStack, kCar);
  }
  test::write_matrix(kSlaveMatrixStack, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, fx(-100)}}});
  test::write_matrix(kView, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, fx(-100)}}});
  // Read before the draw; the list is walked from its end, so this one must come first.
  const uint32_t slave_last = particle(3, DustList::kSlave);
  test::RecordingHooks hooks;
  std::vector<bool> slave_bits;
  // Notes which CPU is running at the moment of each hook call, since f_0601d410 does the
  // switching itself.
  hooks.on_call = [&](const test::HookCall&) { slave_bits.push_back(running_slave()); };
  const RenderHooksScope scope(hooks);
  f_0601d410();
  const std::vector<test::HookCall> drawn = hooks.named("host_draw_side_particles");
  ASSERT_EQ(drawn.size(), 8u);
  for (size_t k = 0; k < 8; ++k) {
    const bool slave = k < 4;
    EXPECT_EQ(drawn[k].args[0], slave ? kSlaveMatrixStack + 48 : kView + 48) << k;
    EXPECT_EQ(slave_bits[k], slave) << k;
  }
  EXPECT_EQ(drawn[0].args[1], slave_last);
  EXPECT_EQ(active(DustList::kSlave), 4u);
}

}  // namespace
}  // namespace kelvarn::game
