// The simulated display the presenter tests run against: when presents are shown.
#include <gtest/gtest.h>

#include "support/fake_renderer.h"

namespace kelvarn::test {
namespace {

// Each present is asked for 100 ns after the last one was shown and waits for the next multiple of
// 1000. Present 2 misses one refresh, so 3000 becomes 4000; present 3 is due at 5000 and stalls
// 2500 more, giving 7500.
TEST(FakeDisplay, ShowsAtRefreshesWithMissesAndStalls) {
  VirtualClock clock;
  clock.set(0);
  FakeRenderer r(clock);
  r.refresh_ns = 1000;
  r.missed_at[2] = 1;
  r.stall_at[3] = 2500;
  std::string error;
  uint64_t t = 0;
  bool waited = false;
  for (int i = 0; i < 4; ++i) {
    clock.advance(100);
    ASSERT_TRUE(r.redraw_beam({}, error));
    ASSERT_TRUE(r.wait_frame(t, waited));
    EXPECT_TRUE(waited);
  }
  EXPECT_EQ(r.shown, (std::vector<int64_t>{1000, 2000, 4000, 7500}));
  EXPECT_EQ(int64_t(t), 7500);
}

TEST(FakeDisplay, VsyncOffAndNoDisplay) {
  VirtualClock clock;
  FakeRenderer r(clock);
  r.vsync = false;
  std::string error;
  ASSERT_TRUE(r.redraw_beam({}, error));
  EXPECT_EQ(r.shown.back(), clock.now_ns());
  r.refresh_ns = 0;
  uint64_t t = 0;
  // Starts true so that a wait_frame that left it alone would fail the check below.
  bool waited = true;
  EXPECT_FALSE(r.wait_frame(t, waited));
  EXPECT_FALSE(waited);
}

TEST(FakeDisplay, DeferredPresentWaitsForPresentPending) {
  VirtualClock clock;
  FakeRenderer r(clock);
  r.set_present_deferred(true);
  std::string error;
  ASSERT_TRUE(r.present_picture(nullptr, {}, {640, 480, 4.0 / 3}, error));
  EXPECT_TRUE(r.shown.empty());
  ASSERT_TRUE(r.present_pending(error));
  EXPECT_EQ(r.shown.size(), 1u);
  // Deferral is still on, yet the failure is reported by present_picture at once rather than by a
  // later present_pending.
  r.present_ok = false;
  EXPECT_FALSE(r.present_picture(nullptr, {}, {}, error));
  EXPECT_EQ(error, "device removed");
}

}  // namespace
}  // namespace kelvarn::test
