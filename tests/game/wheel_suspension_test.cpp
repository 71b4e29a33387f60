// One wheel's suspension and the contact of the four wheels.
#include <gtest/gtest.h>

#include "car_bench_fixture.h"
#include "game/car_record.h"
#include "game/course_data.h"
#include "game/guest_vector.h"
#include "game/half_step.h"
#include "game/port/page_06007000.h"

namespace kelvarn::game {
namespace {

using test::GameData;

constexpr uint32_t kCar = kPlayerCar1;
// With these the stiffness is 100.0 and the damping 1/256, so the expected forces can be worked
// out by hand.
constexpr int32_t kSpring = 0x10000, kDamper = 0x10000, kForceScale = 0x1000000;
constexpr int32_t kNormalY = 0x1000000;  // the ground normal's y (1.0 in 8.24)

uint32_t contact(uint32_t i) { return kCar + CarRecord::kWheelContacts + WheelContact::kSize * i; }

// Calls the suspension of wheel 0 on its own, or the contact of all four wheels, on a car record
// in guest memory. A call leaves its compression in the record for the next one to compare with,
// so tests that expect a given damper force set the old compression first.
class WheelSuspensionTest : public CarBenchTest {
 protected:
  void SetUp() override {
    CarBenchTest::SetUp();
    put(CarRecord::kForceScale, kForceScale);
    m.write32(0x060AA16C, 0x10000);
    // All four wheels start on kind 1 with an upward normal of 1.0, which makes the vertical force
    // equal to the spring and damper force itself.
    for (uint32_t i = 0; i < 4; ++i) {
      m.write32(contact(i) + 4, uint32_t(kNormalY));
      m.write16(contact(i) + WheelContact::kKind, 1);
    }
  }
  void put(uint32_t at, int32_t v) { m.write32(kCar + at, uint32_t(v)); }
  int32_t get(uint32_t at) { return int32_t(m.read32(kCar + at)); }
  // Wheel 0 with its partner wheel 1's compression copy.
  uint32_t wheel(int32_t depth, int32_t partner = 0) {
    // Written before every call, so each one starts from its own depth.
    m.write32(contact(0) + WheelContact::kDepth, uint32_t(depth));
    put(CarRecord::kCompressionCopy + 4, partner);
    // Each array pointer is the start of its array, which is wheel 0's entry. The partner's
    // compression alone is 4 bytes on, at wheel 1.
    return f_060073c8(kCar, kSpring, kDamper, kCar + CarRecord::kWheelSideSlips, kCar + CarRecord::kCompressionCopy + 4,
                      kCar + CarRecord::kWheelForces, kCar + CarRecord::kFrontHeading, kCar + CarRecord::kWheelPositions,
                      kCar + CarRecord::kPredictedWheels, kCar + CarRecord::kCompression, contact(0));
  }
  int32_t force_y() { return get(CarRecord::kWheelForces + 4); }
};

TEST_F(WheelSuspensionTest, OneWheelOnTheGroundDeepAndInTheAir) {
  // Spring stiffness (spring x 100 x force scale) >> 24 = 100.0; force = normal y x E >> 24 = E.
  struct Case {
    const char* name;
    int32_t depth, partner, old_compression;
    uint32_t on_ground;
    int32_t compression, force_y, stored_depth;
  };
  // Beyond the most a wheel can compress: compression stops at 0x33333, about 3.2, and the 0x4CCD
  // left over is pushed back at 250 per unit on top of the spring.
  const int32_t deep = 0x38000;  // 3.5
  const Case cases[] = {
      {"exactly on the ground", 0, 0, 0, 1, 0, 0, 0},
      {"1/16 deep", 0x1000, 0, 0x1000, 1, 0x1000, 100 * 0x1000 / 256, 0x1000},
      {"3.5 deep", deep, 0, 0x33333, 1, 0x33333, 100 * deep / 256 + (deep - 0x33333) * 250, 0x33333},
      {"in the air beside a loaded partner", -0x10000, 0x100, 0x1000, 0, 0, (3 * 0x1000000 >> 6) * -1, -0x10000},
      {"in the air beside an unloaded partner", -0x10000, 0, 0x1000, 0, 0, 0, -0x10000},
  };
  for (const Case& c : cases) {
    // The three ground cases start from the compression they end with, so the damper adds nothing.
    // The two air cases start from 0x1000 to show that it drops to 0, and a negative force appears
    // only when the partner is loaded.
    put(CarRecord::kCompression, c.old_compression);
    EXPECT_EQ(wheel(c.depth, c.partner), c.on_ground) << c.name;
    EXPECT_EQ(get(CarRecord::kCompression), c.compression) << c.name;
    EXPECT_EQ(force_y(), c.force_y) << c.name;
    EXPECT_EQ(int32_t(m.read32(contact(0) + WheelContact::kDepth)), c.stored_depth) << c.name;
  }
}

TEST_F(WheelSuspensionTest, TheDamperResistsCompressingAndSmallChangesCountAsGrowing) {
  put(CarRecord::kCompression, 0x1000);
  wheel(0x2000);  // compressing by 0x1000 against a damping of 1/256
  // The spring part is 0x2000 * 100 / 256; the damper adds the change of 0x1000 over 256, which is
  // 0x10.
  EXPECT_EQ(force_y(), 100 * 0x2000 / 256 + 0x10);
  // The change is -0x10, small enough to be taken as +0x10, and over 256 that adds nothing. Kept
  // negative, it could round down to -1.
  put(CarRecord::kCompression, 0x2010);
  wheel(0x2000);  // a change below 128 counts as |D|
  EXPECT_EQ(force_y(), 100 * 0x2000 / 256);
  m.one_field = true;  // at 60 Hz the change counts double
  // Needed again because the call before left the compression at 0x2000, which would make the
  // change 0.
  put(CarRecord::kCompression, 0x1000);
  wheel(0x2000);
  EXPECT_EQ(force_y(), 100 * 0x2000 / 256 + 0x20);
}

TEST_F(WheelSuspensionTest, SideSlipAndGroundSpeedFromTheDisplacement) {
  // A heading of length 1.0, so moving at right angles to it gives a sine of exactly 1.0, negative
  // towards -x. The ground speed is the length of the motion, here also 1.0.
  put(CarRecord::kFrontHeading + 8, 0x10000);  // heading along +z
  put(CarRecord::kWheelPositions, 0x10000);    // moving along +x
  wheel(0x1000);
  EXPECT_EQ(get(CarRecord::kWheelGroundSpeeds), 0x10000);
  EXPECT_EQ(get(CarRecord::kWheelSideSlips), 0x10000);
  put(CarRecord::kWheelPositions, -0x10000);
  wheel(0x1000);
  EXPECT_EQ(get(CarRecord::kWheelSideSlips), -0x10000);
  put(CarRecord::kWheelPositions, 0);
  put(CarRecord::kWheelPositions + 8, 0x10000);  // straight ahead
  wheel(0x1000);
  EXPECT_EQ(get(CarRecord::kWheelSideSlips), 0);
  // With no motion there is no length to divide by, and both slip and speed must come out as 0.
  put(CarRecord::kWheelPositions + 8, 0);  // standing still
  wheel(0x1000);
  EXPECT_EQ(get(CarRecord::kWheelSideSlips), 0);
  EXPECT_EQ(get(CarRecord::kWheelGroundSpeeds), 0);
}

TEST_F(WheelSuspensionTest, SideSlipSineAloneMatchesTheWheels) {
  // The same sine as a wheel's for the same heading and motion; only a motion of no length writes,
  // clearing the ground speed word 16 bytes into the record.
  constexpr uint32_t kHeading = 0x06080000, kMotion = 0x06080010, kRecord = 0x06080020;
  struct Case {
    Vec3 heading, motion;
  };
  // The third heading is a unit vector turned by 30 degrees (0.5 and about 0.866). The last motion
  // is purely vertical: it has a length, so it must not clear the speed word.
  const Case cases[] = {{{0, 0, 0x10000}, {0x10000, 0, 0x10000}}, {{0, 0, 0x10000}, {-0x8000, 0, 0x4000}},
                        {{0x8000, 0, 0xDDB3}, {0, 0x4000, 0x30000}}, {{0, 0, 0x10000}, {0, 0, 0x20000}},
                        {{0, 0, 0x10000}, {0, 0x30000, 0}}};
  for (const Case& c : cases) {
    write_vec3(kCar + CarRecord::kFrontHeading, c.heading);
    write_vec3(kCar + CarRecord::kWheelPositions, c.motion);
    // Run first, because it stores the wheel's sine that the separate routine is compared with.
    wheel(0x1000);
    write_vec3(kHeading, c.heading);
    write_vec3(kMotion, c.motion);
    // Known values in the first word and in the speed word at +16. Both must survive a motion with
    // a length; one without clears only the second.
    m.write32(kRecord, 0x1234);
    m.write32(kRecord + 16, 0x5678);
    EXPECT_EQ(int32_t(f_060074ec(kHeading, kMotion, kRecord)), get(CarRecord::kWheelSideSlips)) << c.motion.x;
    EXPECT_EQ(m.read32(kRecord), 0x1234u);
    EXPECT_EQ(m.read32(kRecord + 16), 0x5678u);
  }
  write_vec3(kMotion, {});
  EXPECT_EQ(f_060074ec(kHeading, kMotion, kRecord), 0u);
  EXPECT_EQ(m.read32(kRecord), 0x1234u);
  EXPECT_EQ(m.read32(kRecord + 16), 0u);
}

TEST_F(WheelSuspensionTest, ContactPacksKindsAndKeepsCompressions) {
  // The contact routine is given just the car, so the handling data has to be reachable through
  // the record.
  m.write32(kCar + CarRecord::kHandling, GameData::kCarHandling);
  // Differs from the new contact bits, 3, so the move into kPrevContact can be seen.
  m.write8(kCar + CarRecord::kContact, 9);
  const uint16_t kinds[] = {1, 2, 0, 3};
  const int32_t depths[] = {0x1000, 0x2000, 0x1000, -0x100};
  for (uint32_t i = 0; i < 4; ++i) {
    m.write16(contact(i) + WheelContact::kKind, kinds[i]);
    m.write32(contact(i) + WheelContact::kDepth, uint32_t(depths[i]));
  }
  f_06007304(kCar);
  // Four bits a wheel with wheel 0 lowest: kinds 1, 2, 0, 3 read from the top as 0x3021. The
  // surface bits below combine all four kinds, including those of the two wheels that are off.
  EXPECT_EQ(m.read16(kCar + CarRecord::kWheelKinds), 0x3021u);
  EXPECT_EQ(m.read16(kCar + CarRecord::kSurfaceBits),
            uint32_t(GameData::surface_bits(0) | GameData::surface_bits(1) | GameData::surface_bits(2) | GameData::surface_bits(3)));
  EXPECT_EQ(m.read8(kCar + CarRecord::kPrevContact), 9u);
  EXPECT_EQ(m.read8(kCar + CarRecord::kContact), 3u);  // a wall wheel and a wheel in the air are off
  EXPECT_EQ(get(CarRecord::kCompressionCopy + 4), 0x2000);
  // Wheel 3 is above the ground at depth -0x100, so its copy is 0 and not negative.
  EXPECT_EQ(get(CarRecord::kCompressionCopy + 12), 0);
}

}  // namespace
}  // namespace kelvarn::game
