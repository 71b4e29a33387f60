#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "app/autodrive.h"
#include "app/autodrive_script.h"
#include "app/autodrive_tuning.h"
#include "app/input_script_reader.h"
#include "machine/machine.h"
#include "support/temp_dir.h"
#include "app/input_script.h"

namespace kelvarn::app {
namespace {

constexpr uint32_t kRoute = 0x06080000;
constexpr uint32_t kCar = 0x060B0000;
constexpr uint32_t kMenu = 0x06004000;

uint32_t to_fixed(double v) { return uint32_t(int32_t(std::lround(v * 65536))); }

// A straight route along +x, one point every 10 units, found through the course's route table;
// the car drives on the x axis, so its target always lies straight ahead at angle 0.
class AutoDriveTest : public testing::Test {
 protected:
  void SetUp() override {
    orv::Machine::reset_for_tests();
    for (uint32_t i = 0; i < 300; ++i) {
      m.write32(kRoute + 16 * i, to_fixed(10.0 * i));
      m.write32(kRoute + 16 * i + 8, 0);
    }
    m.write32(AutoDriveWords::kRouteTable, kRoute);
  }
  void TearDown() override { orv::Machine::reset_for_tests(); }

  // The car at (x, 0) turned so that its heading error toward the target is `error`.
  void place(double x, double error) {
    m.write32(kCar + AutoDriveWords::kX, to_fixed(x));
    m.write32(kCar + AutoDriveWords::kZ, 0);
    m.write32(kCar + AutoDriveWords::kYaw, to_fixed(-std::numbers::pi / 2 - error));
  }
  void scene(uint32_t mode, uint32_t frame, uint8_t race_state = 0) {
    m.write32(AutoDriveWords::kModePointer, mode);
    m.write32(AutoDriveWords::kFrameCounter, frame);
    m.write8(AutoDriveWords::kRaceState, race_state);
  }

  orv::Machine& m = orv::Machine::instance();
};

TEST_F(AutoDriveTest, StartIsTappedFourFieldsOfSixtyOutsideTheRace) {
  AutoDrive driver = *make_autodrive({});
  place(100, 0);
  std::vector<int> taps;
  const auto calls = [&](int from, int to) {
    for (int call = from; call <= to; ++call)
      if (driver.pad_for_field(m) == kPadStart) taps.push_back(call);
  };
  scene(kMenu, 0);
  calls(1, 125);
  EXPECT_EQ(taps, (std::vector<int>{1, 2, 3, 60, 61, 62, 63, 120, 121, 122, 123}));
  // A race field starts the count again.
  scene(kRaceLoop, 1);
  driver.pad_for_field(m);
  scene(kMenu, 1);
  taps.clear();
  calls(1, 4);
  EXPECT_EQ(taps, (std::vector<int>{1, 2, 3}));
  // The second player's driver only drives the two-player race.
  AutoDrive second = *make_autodrive({});
  second.car = AutoDriveWords::kSecondPlayerCar;
  for (uint32_t mode : {kMenu, kRaceLoop}) {
    scene(mode, 1);
    EXPECT_EQ(second.pad_for_field(m), 0) << std::hex << mode;
  }
  scene(kTwoPlayerRaceLoop, 1);
  EXPECT_EQ(second.pad_for_field(m), kPadB);
}

// One steering scenario: the fields' game frames, car positions and heading errors, with the
// pads and accumulator expected after each call.
struct Step {
  uint32_t frame;
  double x;
  double error;
  PadWord pad;
  double accumulator;
  uint8_t race_state = 0;
};
struct Scenario {
  const char* name;
  const char* tuning;
  std::vector<Step> steps;
};

TEST_F(AutoDriveTest, SteeringEdgeCases) {
  const Scenario scenarios[] = {
      // Standing still and the very first step give B alone.
      {"first step and standing still", "", {{1, 100, 0.5, kPadB, 0}, {2, 100, 0.5, kPadB, 0}, {3, 100, 0.5, kPadB, 0}}},
      // Two calls in one game frame: one steering step, the same pad.
      {"one step per frame", "",
       {{1, 100, 0.2, kPadB, 0}, {2, 102, 0.2, kPadB, 0.3}, {2, 104, 0.9, kPadB, 0.3}, {3, 106, 0.2, kPadB | kPadLeft, -0.4}}},
      // The counter going back starts the steering again from the first step.
      {"frame counter back", "",
       {{5, 100, 0.2, kPadB, 0}, {6, 102, 0.2, kPadB, 0.3}, {4, 104, 0.2, kPadB, 0}, {5, 106, 0.2, kPadB, 0.3}}},
      // Below the dead band nothing is added; above lift B is let go.
      {"dead band", "", {{1, 100, 0.02, kPadB, 0}, {2, 102, 0.02, kPadB, 0}, {3, 104, -0.02, kPadB, 0}}},
      {"above lift", "", {{1, 100, 1.2, kPadB, 0}, {2, 102, 1.2, kPadLeft, 0}, {3, 104, -1.2, kPadRight, 0}}},
      // Too fast a move (5 units or more) is no steering step.
      {"jump", "", {{1, 100, 0.2, kPadB, 0}, {2, 106, 0.2, kPadB, 0}, {3, 108, 0.2, kPadB, 0.3}}},
      // While the race is held the driver gives nothing.
      {"race held", "", {{1, 100, 0.2, 0, 0, 2}, {2, 102, 0.2, kPadB, 0}}},
      // Offset 0 aims at the route itself; an offset moves the target to the left of it. The
      // target is 4 points past point 10 (84 units at a spacing of 19.9): (140, 12) from x 102.
      {"offset 0", "offset=0", {{1, 100, 0, kPadB, 0}, {2, 102, 0, kPadB, 0}}},
      {"offset 12", "offset=12,kd=0", {{1, 100, 0, kPadB, 0}, {2, 102, 0, kPadB, 1.5 * std::atan2(12.0, 38.0)}}},
  };
  for (const Scenario& s : scenarios) {
    AutoDriveTuning tuning;
    std::string error;
    ASSERT_TRUE(parse_autodrive_tuning(s.tuning, tuning, error)) << error;
    AutoDrive driver = *make_autodrive(tuning);
    for (size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      scene(kRaceLoop, step.frame, step.race_state);
      place(step.x, step.error);
      EXPECT_EQ(driver.pad_for_field(m), step.pad) << s.name << ", call " << i + 1;
      EXPECT_NEAR(driver.accumulator, step.accumulator, 1e-3) << s.name << ", call " << i + 1;
    }
  }
}

TEST_F(AutoDriveTest, ProgressCountsRoutePointsAndRestartsWithTheRace) {
  AutoDrive driver = *make_autodrive({});
  for (uint32_t frame = 1; frame <= 6; ++frame) {
    scene(kRaceLoop, frame);
    place(100 + 2.5 * frame, 0);
    driver.pad_for_field(m);
  }
  EXPECT_NEAR(driver.progress, 5 * 0.25, 1e-6);
  EXPECT_EQ(driver.route_index, 11);  // x 115 is nearest to point 11
  EXPECT_EQ(driver.route_address, kRoute);
  EXPECT_NEAR(driver.spacing, (2990.0 + 2990.0) / 300, 1e-9);  // the closing leg back to point 0 counts
  scene(kRaceLoop, 3);
  driver.pad_for_field(m);
  EXPECT_EQ(driver.progress, 0);
  // The car's own route word is preferred over the course's.
  m.write32(kCar + AutoDriveWords::kRoute, kRoute + 16);
  scene(kRaceLoop, 4);
  driver.pad_for_field(m);
  EXPECT_EQ(driver.route_address, kRoute + 16);
}

TEST_F(AutoDriveTest, CopiesCarryTheWholeDriver) {
  AutoDrive driver = *make_autodrive({});
  scene(kRaceLoop, 1);
  place(100, 0.2);
  driver.pad_for_field(m);
  driver.log_pads(7, kPadB, 0);
  const AutoDrive copy = driver;
  EXPECT_EQ(copy.pad_log, driver.pad_log);
  EXPECT_EQ(copy.route_x, driver.route_x);
  EXPECT_EQ(copy.previous_x, 100);
  EXPECT_TRUE(copy.active);
}

TEST(AutoDriveTuningTest, TextChangesTheNamedValues) {
  struct Case {
    const char* text;
    bool ok;
    const char* error;
    double ahead, kp;
  };
  const Case cases[] = {
      {"ahead=90,kp=2", true, "", 90, 2},
      {"ahead=90,,kp=2", false, "autodrive tuning: bad item ", 90, 1.5},
      {"ahead=90,kp", false, "autodrive tuning: bad item kp", 90, 1.5},
      {"speed=3", false, "autodrive tuning: unknown key speed", 84, 1.5},
      {"kp=fast", true, "", 84, 0},
      {"kp=2.5x", true, "", 84, 2.5},
      {"", true, "", 84, 1.5},
  };
  for (const Case& c : cases) {
    AutoDriveTuning tuning;
    std::string error;
    EXPECT_EQ(parse_autodrive_tuning(c.text, tuning, error), c.ok) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(tuning.ahead, c.ahead) << c.text;
    EXPECT_EQ(tuning.kp, c.kp) << c.text;
  }
  AutoDriveTuning all;
  std::string error;
  ASSERT_TRUE(parse_autodrive_tuning("ahead=1,aheadv=2,kp=3,kd=4,dead=5,lift=6,curve=7,turn=8,vmax=9,offset=10,"
                                     "hairpin=11,brake=12", all, error));
  EXPECT_EQ(all, (AutoDriveTuning{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(AutoDriveScriptTest, PadNamesFollowTheBitsOfBothPorts) {
  EXPECT_EQ(pad_names(0x0100), "P1_B");
  EXPECT_EQ(pad_names(0x4100), "P1_B,P1_Left");
  EXPECT_EQ(pad_names(0x0008 | 0x80000000u), "P1_L,P2_Right");
  EXPECT_EQ(pad_names(0x0007), "");
}

TEST(AutoDriveScriptTest, TheLogIsWrittenAsRunsOfFieldsAndReadsBack) {
  const test::TempDir temp;
  AutoDrive driver = *make_autodrive({});
  for (uint64_t field = 10; field <= 12; ++field) driver.log_pads(field, 0x0100, 0);
  driver.log_pads(13, 0x4100, 0);
  driver.log_pads(14, 0, 0);       // nothing held: no entry
  driver.log_pads(15, 0x0003, 0);  // no named button: no line
  driver.log_pads(16, 0x0100, 0x0800);
  driver.log_pads(18, 0x0100, 0x0800);  // a gap breaks the run
  EXPECT_EQ(driver.last_logged_field, 18u);
  EXPECT_EQ(driver.pad_log.count(14), 0u);
  const std::string path = (temp / "sub" / "out.inp").string();
  std::string error;
  ASSERT_TRUE(write_recorded_script(driver.pad_log, path, error)) << error;
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string header =
      "# Recorded by kelvarn run --autodrive (src/app/autodrive), in port fields: one line per run of\n"
      "# fields with the same pads. Oracle: ";
  ASSERT_TRUE(text.starts_with(header)) << text;
  EXPECT_TRUE(text.ends_with(" -InputFile <this> -AlignPort <the port run's --out>.\n"
                             "10-12 P1_B\n13 P1_B,P1_Left\n16 P1_B,P2_Start\n18 P1_B,P2_Start\n")) << text;

  InputScript script;
  ASSERT_TRUE(read_input_script(path, script, error)) << error;
  EXPECT_TRUE(script.recorded);
  EXPECT_EQ(script.pads_at(11), 0x0100u);
  EXPECT_EQ(script.pads_at(13), 0x4100u);
  EXPECT_EQ(script.pads_at(15), 0u);

  EXPECT_FALSE(write_recorded_script(driver.pad_log, (temp / "sub" / "out.inp" / "x").string(), error));
  EXPECT_EQ(error, "cannot write " + (temp / "sub" / "out.inp" / "x").string());
}

}  // namespace
}  // namespace kelvarn::app
