// The car bench itself: every GameData table reads back whole after the full write (no table
// overlaps another), and CarImage reads what it writes.
#include <gtest/gtest.h>

#include "game/car_bench_fixture.h"
#include "game/course_data.h"
#include "game/matrix_rotation.h"
#include "support/car_image.h"
#include "support/mini_course.h"

namespace kelvarn::game {
namespace {

using test::fx;
using test::GameData;

using CarBenchSelfTest = CarBenchTest;

// Checks the test data itself, so that a failure in a car test can be laid to the car code. The
// first test reads chosen entries of the tables after all of them have been written, mostly near
// their ends, where a neighbouring table would overwrite them; nested tables are followed through
// the pointers stored in guest memory. The second writes fields through CarImage and reads them
// back both as signed values and as raw bytes.
TEST_F(CarBenchSelfTest, GameDataTablesReadBackAfterTheWholeWrite) {
  // First and last entries of each table.
  EXPECT_EQ(m.read16(kSurfaceBitsTable + 30), GameData::surface_bits(15));
  EXPECT_EQ(int32_t(m.read32(GameData::kGravity)), GameData::kGravityValue);
  EXPECT_EQ(int32_t(m.read32(GameData::kWheelOffsets + 44)), fx(-1.25));
  EXPECT_EQ(int32_t(m.read32(GameData::kWheelOffsets16)), fx(-12));
  EXPECT_EQ(int32_t(m.read32(GameData::kCpuBodyCorners + 44)), fx(-1.9));
  EXPECT_EQ(int32_t(m.read32(GameData::kLeverArms + 8)), fx(0.75));
  EXPECT_EQ(m.read32(GameData::kForwardVector + 8), 0x10000u);
  EXPECT_EQ(m.read16(GameData::kButtonMaps + 0x40 + 48 + 12), GameData::kButtonMap[6]);
  EXPECT_EQ(m.read16(GameData::kControlCases + 8), 98u);
  // The pedal records: kinds 4, 0, 4, 0 eight bytes apart; the linear ones' b overlapping.
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.read16(GameData::kPedalRecords + 8 * i), i % 2 == 0 ? 4u : 0u) << i;
    EXPECT_EQ(int32_t(m.read32(GameData::kPedalRecords + 8 * i + 4)), GameData::kPedalValues[i][0]) << i;
  }
  // Records are 8 bytes apart but a linear one is longer, so this word is shared: its upper half
  // is the next record's kind, 0, and the whole word is the b value 0x0800.
  EXPECT_EQ(m.read32(GameData::kPedalRecords + 8), 0x0800u);
  EXPECT_EQ(m.read32(GameData::kPedalRecords + 24), 0x0400u);
  EXPECT_EQ(m.read32(GameData::kPedalKinds + 4), 0x060098E0u);
  EXPECT_EQ(int32_t(m.read32(GameData::kVariantGearRatios + 20)), fx(1.05));
  EXPECT_EQ(int32_t(m.read32(GameData::kGearRatios + 8)), fx(3.2));
  // Entries are words, so byte 400 is entry 100.
  EXPECT_EQ(int32_t(m.read32(GameData::kAutoTorque + 400)), fx(GameData::torque(100, false)));
  EXPECT_EQ(int32_t(m.read32(GameData::kManualTorque + 400)), fx(GameData::torque(100, true)));
  EXPECT_EQ(int32_t(m.read32(GameData::kSteeringFactors)), GameData::choice_word(0, 0, 4));
  // Choices are rows of four words: 4 * 16 + 3 * 4 = 76 is row 4, word 3. Offset 396 below is row
  // 24, word 3 in the same way.
  EXPECT_EQ(int32_t(m.read32(GameData::kDamperChoices + 76)), GameData::choice_word(3, 4, 3));
  EXPECT_EQ(int32_t(m.read32(GameData::kSuspensionPairs + 396)), GameData::choice_word(4, 24, 3));
  EXPECT_EQ(m.read32(GameData::kHandlingBySurface + 40), kPlayer1Handling + 52 * 2);
  // A handling record has 13 words, 52 bytes, so 3 * 52 + 12 * 4 = 204 is the last word of record
  // 3.
  EXPECT_EQ(int32_t(m.read32(GameData::kVariantHandling + 204)), GameData::handling_word(1, 3, 12));
  EXPECT_EQ(int32_t(m.read32(GameData::kCarHandling + 204)), GameData::handling_word(0, 3, 12));
  EXPECT_EQ(m.read32(kSineTable), 0x00004000u);  // the car handling block ends where it starts
  EXPECT_EQ(m.read16(GameData::kCpuSteps + 6), 474u);
  EXPECT_EQ(m.read16(GameData::kCpuStateActions + 6), 136u);
  EXPECT_EQ(int32_t(m.read32(GameData::kLateralRanges + 28)), fx(8));
  EXPECT_EQ(int32_t(m.read32(GameData::kDriftGrip)), fx(0.8));
  EXPECT_EQ(m.read16(GameData::kPlacesCases + 10), 340u);
  EXPECT_EQ(m.read8(GameData::kNearStates + 9), 2u);
  EXPECT_EQ(m.read8(GameData::kBcdNumbers + 59), 0x59u);
  EXPECT_EQ(m.read8(GameData::kBcdHundredths + 29), 0x96u);
  EXPECT_EQ(m.read16(GameData::kResetCases + 10), 262u);
  EXPECT_EQ(m.read16(GameData::kEndCases + 6), 206u);
  EXPECT_EQ(m.read16(GameData::kLapChecks + 10), 232u);
  // The offset adds 48 for the variant, 2 * 16 for the row and 3 * 4 for the course.
  EXPECT_EQ(int32_t(m.read32(GameData::kGridSpacing + 48 + 32 + 12)), fx(GameData::grid_spacing(3, 2, true)));
  // Grid lists: row 2, variant, course 3, the list behind: its last entry ends it.
  const uint32_t pairs = m.read32(GameData::kGridLists + 8 * 2 + 4);
  const uint32_t behind = m.read32(pairs + 8 * 3 + 4);
  EXPECT_EQ(m.read16(behind + 4), 0xAD00u);
  EXPECT_EQ(int16_t(m.read16(behind + 6)), -8);
  const uint32_t start = m.read32(GameData::kStartLists + 12);
  EXPECT_EQ(int32_t(m.read32(start + 32 + 12)), fx(30));
  // Byte 46 is halfword 23 of the speed list that entry 2 points to.
  EXPECT_EQ(m.read16(m.read32(start + 32) + 46), GameData::start_speed(2, 23));
  // Three 16-byte entries come first, and a zero word at byte 48 follows them.
  EXPECT_EQ(m.read32(start + 48), 0u);
  const uint32_t factors = m.read32(GameData::kSplitCorrections + 12);
  EXPECT_EQ(int32_t(m.read32(factors + 12)), fx(GameData::split_correction(3, 3)));
  // Three pointers are followed, through entries 5, 3 and 7, before the byte at 3 * 4 + 3 = 15 is
  // read.
  const uint32_t bonus = m.read32(m.read32(m.read32(GameData::kBonusTables + 20) + 12) + 28);
  EXPECT_EQ(int8_t(m.read8(bonus + 15)), GameData::bonus(3, 3));
  EXPECT_EQ(m.read8(kNearSectionOffsets + 9), 7u);
  EXPECT_EQ(m.read8(m.read32(kSectionPatterns + 60) + 5), 0xFCu);  // sector 15's last offset, -4
}

// The values have their top bit set, so a read that failed to extend the sign would show: 0xFE
// must come back as -2 and 0x8001 as -32767.
TEST_F(CarBenchSelfTest, CarImageWritesAndReadsNamedFields) {
  const test::CarImage car(cpu_car(7));
  car.put_position(1.5, -2, 300);
  car.put8(CarRecord::kSplitPoint, 0xFE);
  car.put16(CarRecord::kPrevLapMarker, 0x8001);
  EXPECT_EQ(car.vec(CarRecord::kX), (Vec3{fx(1.5), fx(-2), fx(300)}));
  EXPECT_EQ(car.s8(CarRecord::kSplitPoint), -2);
  EXPECT_EQ(car.s16(CarRecord::kPrevLapMarker), -32767);
  const std::vector<uint8_t> bytes = test::CarImage::car_bytes();
  ASSERT_EQ(bytes.size(), 0x2600u);
  // The byte image starts at player car 1, so a field's index is its guest address less that
  // car's.
  EXPECT_EQ(bytes[cpu_car(7) - kPlayerCar1 + CarRecord::kSplitPoint], 0xFE);
  EXPECT_EQ(bytes.back(), 0u);
}

}  // namespace
}  // namespace kelvarn::game
