#pragma once
// CPU cars on the oval MiniCourse: records with their handling, mass, CPU data, route and lap
// targets, and the guest longs of their physics.
#include <cstdint>

#include "game/car_bench_fixture.h"
#include "game/car_record.h"
#include "game/guest_vector.h"
#include "support/mini_course.h"

namespace kelvarn::game {

class CpuCarTest : public CarBenchTest {
 protected:
  static constexpr uint32_t kCpuData = 0x06047F00;
  static constexpr uint32_t kGravity = 0x060AA100, kDampingScale = 0x060AA16C, kSteerLateral = 0x060AA02C;
  static constexpr int32_t kGravityLoss = 0x2CA;  // per 30 Hz step
  // Player car 1, standing in for the neighbours of every CPU car.
  static constexpr uint32_t kNeighbour = kPlayerCar1;

  void SetUp() override {
    CarBenchTest::SetUp();
    test::MiniCourse::oval().write();
    m.write32(kPlayerCar1 + CarRecord::kRoute, test::MiniCourse::kRoute);
    m.write16(kPlayerCar1 + CarRecord::kMoving, 1);
    write_vec3(kNeighbour + CarRecord::kX, {0, 0, test::fx(300)});
    m.write32(kGravity, uint32_t(kGravityLoss) << 16);
    m.write32(kDampingScale, 900u << 16);
    m.write16(kSteerLateral, 1);
    const int32_t data[4] = {0x3000, 0x5000, 0x2000, 0x4000};
    for (uint32_t i = 0; i < 4; ++i) m.write32(kCpuData + 4 * i, uint32_t(data[i]));
    const int32_t handling[13] = {0x10000, 0x8000, 0x8000, 0x400, 0x800, 0x140000, 0x140000,
                                  0x80000, 0x80000, 0, 0, 0xF800, 0x2000};
    for (uint32_t i = 0; i < 13; ++i) m.write32(kPlayer1Handling + 4 * i, uint32_t(handling[i]));
  }

  // CPU car n at (x, y, z) heading along +z with its route point, in state `state`, every lap's
  // target speed `target`.
  void place(uint32_t n, test::CoursePoint at, double y, uint16_t route_point, uint16_t state, int32_t target) {
    const uint32_t car = cpu_car(n);
    m.write32(car + CarRecord::kController, 0x06009E8C);
    write_vec3(car + CarRecord::kX, {test::fx(at.x), test::fx(y), test::fx(at.z)});
    m.write32(car + CarRecord::kHandling, kPlayer1Handling);
    m.write32(car + CarRecord::kMass, 1000u << 16);
    write_vec3(car + CarRecord::kPitchInertia, {test::fx(2292), test::fx(2292), test::fx(1200)});
    m.write32(car + CpuCarRecord::kRouteBase, test::MiniCourse::kRoute);
    m.write32(car + CpuCarRecord::kCpuData, kCpuData);
    m.write16(car + CpuCarRecord::kRoutePoint, route_point);
    m.write16(car + CpuCarRecord::kCurrentState, state);
    m.write16(car + CpuCarRecord::kRequestedState, state);
    m.write32(car + CpuCarRecord::kCarAhead, kNeighbour);
    m.write32(car + CpuCarRecord::kCarBehind, kNeighbour);
    for (uint32_t lap = 0; lap < 8; ++lap) m.write32(car + CpuCarRecord::kLapTargetSpeeds + 4 * lap, uint32_t(target));
  }
};

}  // namespace kelvarn::game
