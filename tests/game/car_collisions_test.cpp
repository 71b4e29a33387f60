// Car collisions: the shape test between two cars, the push-apart of the section-order list and
// the two-player share, at 30 and 60 Hz.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/car_bench_fixture.h"
#include "game/car_record.h"
#include "game/guest_vector.h"
#include "game/port/page_0600c000.h"
#include "support/mini_course.h"

namespace kelvarn::game {
namespace {

using test::fx;

// Places cars in guest records, runs the collision routines on them and reads back the push vector
// each car has gathered. The shape test pushes just its first car; the section-order pass and the
// two-player share build on pushes in the same field. Pushes add up over calls, so a test clears
// them or starts a fresh machine before it measures again.
constexpr uint32_t kA = kPlayerCar1, kB = cpu_car(0), kC = cpu_car(1);

// Positions go in as plain numbers and are stored in 16.16; pushes come back as raw 16.16 words.
class CollisionTest : public CarBenchTest {
 protected:
  void put(uint32_t car, double x, double y, double z) { write_vec3(car + CarRecord::kX, {fx(x), fx(y), fx(z)}); }
  Vec3 push(uint32_t car) { return read_vec3(car + CarRecord::kPush); }
  bool marked(uint32_t car) { return (m.read8(car + CarRecord::kSoundFlags) & 2) != 0; }
  // Selects the first of two half steps; the caller flips sub to reach the second.
  void half_fields() {
    m.one_field = true;
    m.sub = false;
  }
};

TEST_F(CollisionTest, ShapesMeetAlongTheLineBetweenTheCars) {
  struct Case {
    const char* name;
    double x, y, z;  // b relative to a
    bool collide;
  };
  const Case cases[] = {
      {"3.0 apart across", 3.0, 0, 0, false},
      {"3.0 apart up", 0, 3.0, 0, false},
      {"3.0 apart along (the shapes reach 3.8)", 0, 0, 3.0, false},
      {"nose to tail just inside 3.0", 0, 0, 2.99, true},
      {"side by side closer than 1.8", 1.79, 0, 0, true},
      {"side by side just beyond 1.8", 1.81, 0, 0, false},
      {"above closer than 0.4", 0, 0.39, 0, true},
      {"above beyond 0.4", 0, 0.41, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    put(kA, 0, 0, 0);
    put(kB, c.x, c.y, c.z);
    // The port keeps its temporaries on a guest stack, so the pointer must be back where it was
    // whether or not the shapes met.
    const uint32_t stack = m.port_stack_pointer;
    f_0600c198(kA, kB);
    EXPECT_EQ(m.port_stack_pointer, stack);
    EXPECT_EQ(marked(kA), c.collide);
    EXPECT_EQ(push(kA) != Vec3{}, c.collide);
    EXPECT_EQ(push(kB), Vec3{});
    if (c.collide) {
      // a moves away from b by half the overlap.
      const Vec3 p = push(kA);
      // A negative dot product means the push points away from b. The products of two 16.16
      // numbers need 64 bits.
      EXPECT_LT(int64_t(p.x) * fx(c.x) + int64_t(p.y) * fx(c.y) + int64_t(p.z) * fx(c.z), 0);
    }
  }
}

TEST_F(CollisionTest, SideBySideOverlapPushesByHalfIt) {
  put(kA, 0, 0, 0);
  put(kB, 1.6, 0, 0);
  f_0600c368(kA, kB);
  // The cars touch at 1.8 across, so at 1.6 they overlap by 0.2, and a moves half of that, 0.1,
  // towards negative x.
  EXPECT_NEAR(push(kA).x / 65536.0, -0.1, 0.001);
  EXPECT_EQ(push(kA).y, 0);
  EXPECT_EQ(push(kA).z, 0);
  EXPECT_EQ(push(kB), Vec3{});
}

TEST_F(CollisionTest, TwoPlayersShareThePushWhateverCarTwoHeld) {
  put(kA, 0, 0, 0);
  put(kB, 1.0, 0.1, 1.5);
  f_0600c198(kA, kB);
  const Vec3 whole = push(kA);
  ASSERT_NE(whole, Vec3{});
  write_vec3(kA + CarRecord::kPush, {});
  // Leftover values in car 2's push, which the share must replace, not add to.
  write_vec3(kB + CarRecord::kPush, {123, -5, 77777});
  f_0600c628();
  EXPECT_EQ(push(kA), (Vec3{whole.x >> 1, whole.y >> 1, whole.z >> 1}));
  // Halved first and negated after: an odd push of -5 gives car 1 -3 and car 2 +3, so the two stay
  // exact opposites.
  EXPECT_EQ(push(kB), (Vec3{-(whole.x >> 1), -(whole.y >> 1), -(whole.z >> 1)}));
}

TEST_F(CollisionTest, AStateThreeCarIsNotPushedByItsSuccessorButPushesItsPredecessor) {
  m.write16(kA + CarRecord::kCpuCount, 2);
  for (uint32_t car : {kB, kC}) m.write8(car + CarRecord::kSection, 5);
  put(kB, 100, 0, 10);
  put(kC, 100, 0, 11);
  m.write16(kB + CpuCarRecord::kCurrentState, 3);
  const auto order = [&](uint32_t first, uint32_t second) {
    m.write32(kSectionOrder, first);
    m.write32(kSectionOrder + 4, second);
    m.write32(kSectionOrder + 8, kA);
    write_vec3(kB + CarRecord::kPush, {});
    write_vec3(kC + CarRecord::kPush, {});
  };
  order(kB, kC);
  f_0600c550(kA);
  EXPECT_EQ(push(kB), Vec3{});
  EXPECT_EQ(push(kC), Vec3{});
  order(kC, kB);
  f_0600c550(kA);
  EXPECT_EQ(push(kB), Vec3{});
  EXPECT_EQ(push(kC).x, 0);
  // The cars are 1.0 apart, which is 1.0 short of 2.0, so the car behind in the list gets 0.5
  // along z, away from its successor.
  EXPECT_NEAR(push(kC).z / 65536.0, 0.5, 0.001);  // half the shortfall from 2.0
  // Sections more than 2 apart never push.
  m.write8(kB + CarRecord::kSection, 8);
  order(kC, kB);
  f_0600c550(kA);
  EXPECT_EQ(push(kC), Vec3{});
}

TEST_F(CollisionTest, TwoHalfFieldsWithTheCarsHeldAddUpToTheWholeStep) {
  const auto run = [&](bool halves) {
    // Each run needs a new machine, or the second would add to the pushes of the first.
    SetUp();
    put(kA, 0, 0, 0);
    put(kB, 1.2, 0, 0.9);
    put(kC, 1.2, 0, 1.9);
    for (uint32_t car : {kB, kC}) m.write8(car + CarRecord::kSection, 5);
    m.write8(kA + CarRecord::kSection, 5);
    m.write16(kA + CarRecord::kCpuCount, 2);
    m.write32(kSectionOrder, kB);
    m.write32(kSectionOrder + 4, kC);
    m.write32(kSectionOrder + 8, kA);
    if (halves) half_fields();
    for (int field = 0; field < (halves ? 2 : 1); ++field) {
      f_0600c510(kA);
      f_0600c550(kA);
      f_0600c198(kC, kA);
      m.sub = !m.sub;
    }
    return std::array<Vec3, 3>{push(kA), push(kB), push(kC)};
  };
  const auto whole = run(false);
  // Without this, two runs that pushed nothing would also compare equal.
  for (const Vec3& p : whole) EXPECT_NE(p, Vec3{});
  EXPECT_EQ(run(true), whole);
}

TEST_F(CollisionTest, BoxAxesTransposeTheRotationAndKeepTheTranslation) {
  constexpr uint32_t kMatrix = 0x06050000;
  for (uint32_t i = 0; i < 12; ++i) m.write32(kMatrix + 4 * i, i + 1);
  car_box_axes(kMatrix);
  // Words 4, 8 and 12 end the rows and stay put, while the 3 by 3 part is mirrored in place: 2 and
  // 5 change places, as do 3 and 9, and 7 and 10.
  const uint32_t expected[12] = {1, 5, 9, 4, 2, 6, 10, 8, 3, 7, 11, 12};
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(m.read32(kMatrix + 4 * i), expected[i]) << i;
}

}  // namespace
}  // namespace kelvarn::game
