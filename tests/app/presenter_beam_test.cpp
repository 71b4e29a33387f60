// The CRT beam against simulated displays on the virtual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "presenter_fixture.h"

namespace kelvarn::app {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// The presenter is built inside the capture, so out also has what it prints on starting. It stays
// alive after run() so that a test can read its beam; what it prints when destroyed lands in
// neither string.
class BeamTest : public PresenterTest {
 protected:
  // Runs the fields with standard output and error captured.
  void run(int32_t fields) {
    CaptureStdout();
    CaptureStderr();
    make_beam();
    for (int32_t i = 0; i < fields; ++i) field();
    out = GetCapturedStdout();
    err = GetCapturedStderr();
  }
  std::string out, err;
};

TEST_F(BeamTest, SimulatedDisplays) {
  struct Case {
    const char* name;
    int64_t refresh_ns;
    double reported_hz;
    const char* out;  // expected in standard output
    const char* err;  // expected in standard error; empty: the beam stays on
    int32_t lock;
  };
  // A field lasts 16,683,333 ns. At 4,166,667 ns a refresh that is 4.004 refreshes, 0.1% from 4
  // and inside the 0.3% bound, so it locks. At 6,944,444 ns it is 2.4024, and 0.4024 / 2 is 20.1%
  // off, so the beam stays on without a lock.
  const Case cases[] = {
      {"240 Hz", 4'166'667, 240, ": locked at 4 a field", "", 4},
      {"144 Hz", 6'944'444, 144,
       ": not locked, 2.4024 refreshes a field is 20.1% from 2, over the 0.3% bound: the fractional clock", "", 0},
      {"60 Hz", 16'666'667, 60, "",
       "play: crt_beam off: the display flips at 60.000 Hz (mode 60.000 Hz): under 2 refreshes a field (120 Hz or "
       "more needed)\n",
       0},
      {"1 kHz flips on a 240 Hz mode", 1'000'000, 240, "",
       "play: crt_beam off: the display flips at 1000.000 Hz (mode 240.000 Hz): not the mode's rate (vsync off?)\n",
       0},
      {"no flips", 0, 240, "", "play: crt_beam off: the display does not pace the presents (no flip seen)\n", 0},
      {"119.88 Hz reported as 120", 8'341'675, 120, ": locked at 2 a field", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The renderer is built on the clock, so the clock is replaced first. The machine is not
    // reset: its field number runs on from case to case.
    clock = test::VirtualClock();
    renderer = test::FakeRenderer(clock);
    audio = test::FakeAudio();
    renderer.refresh_ns = c.refresh_ns;
    window.refresh_hz = c.reported_hz;
    run(1300);
    EXPECT_THAT(out, HasSubstr(c.out));
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(presenter->beam().active, std::string(c.err).empty());
    EXPECT_EQ(presenter->beam().lock_refreshes, c.lock);
    if (c.lock == 4) {
      ASSERT_EQ(audio.rates.size(), 1u);
      // Four refreshes last 16,666,668 ns, 0.1% less than a field, so the sound has to run 1.001
      // times as fast.
      EXPECT_NEAR(audio.rates[0], 1.001, 1e-6);
    }
    if (!std::string(c.err).empty()) {
      EXPECT_TRUE(renderer.deferred);
      EXPECT_EQ(renderer.display.refreshes_per_field, 0.0f);
    }
    // The presenter was given pointers to the fakes that the next case overwrites, so it goes
    // before them.
    presenter.reset();
  }
}

TEST_F(BeamTest, NoFlipsGoOffAtCheck600) {
  renderer.refresh_ns = 0;
  window.refresh_hz = 240;
  // One field short of the check: the beam must still be on, and the next field alone turns it
  // off.
  run(599);
  EXPECT_TRUE(presenter->beam().active);
  CaptureStderr();
  field();
  EXPECT_FALSE(presenter->beam().active);
  EXPECT_EQ(presenter->beam().beam_off_field, 600u);
  GetCapturedStderr();
}

TEST_F(BeamTest, ThreePercentMissedAfterCheck600GoesOff) {
  window.refresh_hz = 240;
  // One miss in 20 is well over the 2% bound. The first comes near field 625 at 4 refreshes a
  // field, so the check at 600 passes and the one at 1200 fails.
  for (int32_t i = 2500; i < 4700; i += 20) renderer.missed_at[i] = 1;
  run(1300);
  EXPECT_THAT(err, HasSubstr("play: crt_beam off: missed "));
  EXPECT_THAT(err, HasSubstr(" refreshes over 600 fields (over 2%)\n"));
  EXPECT_EQ(presenter->beam().beam_off_field, 1200u);
}

TEST_F(BeamTest, AStallIsAnEpisodeAndAMissWhileLockedRestarts) {
  window.refresh_hz = 240;
  // A stall of 120 ms, about seven fields, well ahead of the single miss, so the two stay separate
  // episodes in this order.
  renderer.stall_at[2000] = 120'000'000;
  renderer.missed_at[3000] = 1;
  run(1000);
  const CrtBeam& beam = presenter->beam();
  EXPECT_TRUE(beam.active);
  EXPECT_EQ(beam.stalls, 1u);
  ASSERT_EQ(beam.episodes.size(), 2u);
  EXPECT_TRUE(beam.episodes[0].stall);
  EXPECT_FALSE(beam.episodes[1].stall);
  EXPECT_EQ(beam.episodes[1].missed, 1);
  EXPECT_EQ(std::count_if(renderer.beam_timings.begin(), renderer.beam_timings.end(),
                          [](const gfx::BeamTiming& t) { return t.restart; }),
            1);
}

TEST_F(BeamTest, SoundRateIsClampedAndSetOnlyOnChange) {
  window.refresh_hz = 240;
  make_beam();
  CrtBeam& beam = presenter->beam();
  // The range is 0.997 to 1.003. The repeated 1.01 clamps to the rate already set and must not
  // reach the sound output again, hence two entries for three calls.
  beam.set_sound_rate(1.01);
  EXPECT_EQ(beam.sound_rate, 1.003);
  beam.set_sound_rate(1.01);
  beam.set_sound_rate(0.9);
  EXPECT_EQ(beam.sound_rate, 0.997);
  EXPECT_EQ(audio.rates, (std::vector<double>{1.003, 0.997}));
}

TEST_F(BeamTest, HdVersionFromTheMenuTurnsTheBeamOff) {
  window.refresh_hz = 240;
  make_beam();
  Settings s = init_settings();
  s.display = 0;
  CaptureStderr();
  presenter->apply_settings(s);
  EXPECT_EQ(GetCapturedStderr(), "play: crt_beam off: the settings menu chose the HD version\n");
  EXPECT_FALSE(presenter->beam().active);
  EXPECT_TRUE(renderer.deferred);
}

TEST(BeamTiming, FromTheHarnessValues) {
  // The flag is the last argument but the third member; a mix-up with the 7 would show here.
  EXPECT_EQ(to_beam_timing(1.5, 2, 7, true), (gfx::BeamTiming{1.5f, 2.0f, true, 7}));
}

}  // namespace
}  // namespace kelvarn::app
