// The modern renderer's own functions as the presenter and run's pictures reach them.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "app/modern_hooks.h"
#include "gfx/capture_state.h"
#include "support/kex2_state.h"
#include "support/wide_race_frame.h"

namespace kelvarn::app {
namespace {

TEST(RealModernHooks, AKex1ImageShorterThanVideoRamShowsNoCapture) {
  gfx::reset_capture_for_tests();
  const test::WideRaceFrame race = test::wide_race_frame();
  gfx::capture_state().ring = {race.frame};
  const ModernHooks hooks = real_modern_hooks();
  const test::Kex2State kex2;
  const std::span<const uint8_t> whole(race.kex1_vram);
  gfx::Captured3DFrame frame;
  gfx::ModernPolysCounters counters;
  EXPECT_TRUE(hooks.modern_polys(whole, kex2.picture(), 320, 224, 54, 0, frame, &counters, false));
  // Every command of the frame lies in the first 4 KB, but the build reads the whole video RAM.
  EXPECT_FALSE(hooks.modern_polys(whole.first(0x1000), kex2.picture(), 320, 224, 54, 0, frame, &counters, false));
  EXPECT_EQ(counters.calls, 2u);
  EXPECT_EQ(counters.failures, 1u);
  gfx::reset_capture_for_tests();
}

}  // namespace
}  // namespace kelvarn::app
