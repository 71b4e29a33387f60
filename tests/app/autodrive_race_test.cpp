/*
 * Boots the synthetic race with an `AutoDrive` choosing the pad in a per-field hook, and measures
 * how far the car strays from a circle of radius 250 around the origin. The hook ends the run
 * itself by throwing `StopRun` at race state 8, and the checks then read what it left in the
 * captured locals.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/autodrive.h"
#include "app/input_script.h"
#include "cd/chd_disc.h"
#include "game/boot_and_run.h"
#include "machine/machine.h"
#include "run_fixture.h"
#include "support/synthetic_race.h"

namespace kelvarn::app {
namespace {

using test::SyntheticRaceWords;

// The driver alone at the wheel of the synthetic race, field by field.
TEST(AutoDriveRaceTest, DrivesThreeLapsCloseToTheRoute) {
  orv::Machine::reset_for_tests();
  orv::Machine& m = orv::Machine::instance();
  const SyntheticDisc& d = synthetic_disc();
  ASSERT_TRUE(d.files);
  AutoDrive driver = *make_autodrive({});
  double farthest = 0;
  double progress_at_finish = -1;
  uint64_t finish_field = 0;
  m.per_field_hook = [&](orv::Machine& machine) {
    machine.pads[0] = driver.pad_for_field(machine);
    // The pad is set before this return, so the driver also acts in the scenes before the race,
    // while positions count only inside the race loop.
    if (machine.read32(AutoDriveWords::kModePointer) != kRaceLoop) return;
    const double x = int32_t(machine.read32(0x060B0018)) / 65536.0, z = int32_t(machine.read32(0x060B0020)) / 65536.0;
    farthest = std::max(farthest, std::fabs(std::hypot(x, z) - 250));
    if (progress_at_finish < 0 && machine.read8(0x060B0000 + SyntheticRaceWords::kRaceStateByte) == 8) {
      progress_at_finish = driver.progress;
      finish_field = machine.field;
      throw orv::Machine::StopRun{};
    }
  };
  m.field_limit = 10000;
  std::string error;
  ASSERT_TRUE(game::boot_and_run(m, d.disc->tracks(), *d.disc, *d.files, error, test::synthetic_race())) << error;
  m.per_field_hook = nullptr;
  EXPECT_GT(finish_field, 0u) << "the car never finished";
  EXPECT_LT(farthest, 40.0);
  EXPECT_NEAR(progress_at_finish, 900.0, 9.0);
  orv::Machine::reset_for_tests();
}

}  // namespace
}  // namespace kelvarn::app
