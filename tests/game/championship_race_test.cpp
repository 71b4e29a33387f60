// A championship race on the oval: player car 1 driven along the centreline through its real
// controllers, eight CPU cars from the championship grid through theirs, and the places step
// every field; then the determinism of the whole car field.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "car_bench_fixture.h"
#include "game/car_record.h"
#include "game/port/page_0600c000.h"
#include "support/car_image.h"
#include "support/championship_field.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kCar = kPlayerCar1;

class ChampionshipRaceTest : public CarBenchTest {
 protected:
  void SetUp() override {
    CarBenchTest::SetUp();
    race.set_up();
  }
  void field(int n) { race.field(n); }
  // The player's place counted here: the grid base and every CPU car further on.
  uint32_t expected_place() {
    const int32_t e = int16_t(m.read16(kCar + CarRecord::kProgress));
    uint32_t place = m.read16(kCar + CarRecord::kGridBase);
    for (uint32_t k = 0; k < m.read16(kCar + CarRecord::kCpuCount); ++k) {
      const test::CarImage cpu{cpu_car(k)};
      const int32_t l = cpu.s8(CarRecord::kSection) + 128 * cpu.s16(CpuCarRecord::kLap);
      const double along = double(car.s32(CarRecord::kZ) - int64_t(cpu.s32(CarRecord::kZ))) * car.s32(CarRecord::kCourseDirZ) +
                           double(car.s32(CarRecord::kCourseDirX)) * (car.s32(CarRecord::kX) - int64_t(cpu.s32(CarRecord::kX)));
      if (l > e || (l == e && along < 0)) ++place;
    }
    return place;
  }
  std::vector<uint8_t> work_ram() {
    std::vector<uint8_t> bytes;
    for (uint32_t a = 0x06000000; a < 0x06100000; ++a) bytes.push_back(m.read8(a));
    return bytes;
  }
  test::ChampionshipField race;
  test::CarImage car{kCar};
};

TEST_F(ChampionshipRaceTest, SixHundredFieldsKeepThePlaceAndTheSectionOrder) {
  ASSERT_EQ(m.read16(kCar + CarRecord::kCpuCount), 8);
  ASSERT_EQ(m.read16(kCar + CarRecord::kGridBase), 1);
  for (int n = 0; n < 600; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(fatal_text([&] { field(n); }), "<no fatal error>");
    ASSERT_EQ(car.u8(CarRecord::kPlace), expected_place());
    const uint32_t count = m.read16(kCar + CarRecord::kCpuCount);
    for (uint32_t k = 0; k < count; ++k) {
      const int32_t here = test::CarImage{m.read32(kSectionOrder + 4 * k)}.s8(CarRecord::kSection);
      const int32_t next = test::CarImage{m.read32(kSectionOrder + 4 * k + 4)}.s8(CarRecord::kSection);
      ASSERT_GE(here, next) << k;
    }
  }
  // The player has passed the cars ahead of the grid.
  EXPECT_LT(car.u8(CarRecord::kPlace), 5);
}

TEST_F(ChampionshipRaceTest, TheCarFieldIsDeterministicAtThirtyAndSixtyHertz) {
  for (bool sixty : {false, true}) {
    SCOPED_TRACE(sixty ? "60 Hz" : "30 Hz");
    std::vector<uint8_t> runs[2];
    for (auto& ram : runs) {
      SetUp();
      m.one_field = sixty;
      for (int n = 0; n < 300; ++n) {
        m.sub = sixty && n % 2 == 1;
        ASSERT_EQ(fatal_text([&] { field(n); }), "<no fatal error>");
      }
      ram = work_ram();
    }
    EXPECT_TRUE(runs[0] == runs[1]);
  }
}

// The car-work benchmark's two loads: every CPU car in its state of the mix at every field of the
// window after the warm-up.
TEST_F(ChampionshipRaceTest, TheBenchmarkLoadsHoldTheirStatesOverTheWindow) {
  using Field = test::ChampionshipField;
  for (Field::Load load : {Field::Load::typical, Field::Load::worst}) {
    SCOPED_TRACE(load == Field::Load::typical ? "typical" : "worst");
    SetUp();
    Field::hold_states(load);
    for (int n = 0; n < Field::kWarmUp + Field::kWindow; ++n) {
      ASSERT_EQ(fatal_text([&] { field(n); }), "<no fatal error>");
      if (n < Field::kWarmUp) continue;
      for (uint32_t k = 0; k < kCpuCarCount; ++k)
        ASSERT_EQ(m.read16(cpu_car(k) + CpuCarRecord::kCurrentState), Field::states(load)[k]) << "field " << n << ", car " << k;
    }
  }
}

}  // namespace
}  // namespace kelvarn::game
