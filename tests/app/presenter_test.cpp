/*
 * Runs the presenter field by field against a window, a renderer and an audio sink that record
 * what reaches them, and checks those records. A test sets the guest machine, the window and the
 * hooks, builds the presenter with make, then lets field carry a guest picture through to the
 * present call. The hooks build the 3D frame, so counting their calls shows when a finished build
 * is used again. A second fixture puts the modern renderer's own hooks in their place; these read
 * state shared by the whole process, which that fixture therefore resets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gfx/capture_state.h"
#include "gfx/host_draw_state.h"
#include "machine/guest_math.h"
#include "presenter_fixture.h"
#include "support/chain_race_frame.h"
#include "support/wide_race_frame.h"

namespace kelvarn::app {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

TEST_F(PresenterTest, ConstructionSetsTheRendererUp) {
  CaptureStderr();
  // The beam setting is reported and dropped, not fatal: the presenter is still built, and the
  // renderer gets its three calls in the order checked below.
  make(0, 1, true);
  EXPECT_EQ(GetCapturedStderr(), "play: crt_beam needs display = crt: off\n");
  EXPECT_EQ(renderer.calls, (std::vector<std::string>{"set_display 0", "set_present_deferred 1", "set_widescreen 0"}));

  struct Case { int32_t resolution, kind; bool capture, wide; };
  for (const Case c : {Case{0, 1, false, false}, Case{2, 0, true, false}, Case{2, 1, true, true}}) {
    // Starts as the opposite of the wanted value, so a hook that is not called fails the check.
    // Capture follows a scaled resolution, while the wide picture needs kind 1 as well: {2, 0}
    // captures but stays narrow.
    bool capture = !c.capture;
    hooks.set_capture = [&](bool on) { capture = on; };
    make(c.resolution, c.kind);
    EXPECT_EQ(capture, c.capture);
    EXPECT_EQ(renderer.widescreen, c.wide);
  }
  // The last set_capture hook refers to a loop variable that no longer exists, so it has to go
  // before make runs again.
  hooks = {};
  ::setenv("KELVARN_PRESENT", "asap", 1);
  make();
  EXPECT_FALSE(renderer.deferred);
}

TEST_F(PresenterTest, ClosedWindowStopsWithNothingDrawn) {
  make();
  window.open = false;
  // The stop leaves field as an exception, ahead of both the present call and the audio push.
  EXPECT_THROW(field(), orv::Machine::StopRun);
  EXPECT_EQ(renderer.count("present"), 0);
  EXPECT_EQ(audio.pushes, 0);
}

TEST_F(PresenterTest, ConsoleExactPictureAndErrorsPrintedOnce) {
  make();
  window.width = 800, window.height = 600;
  field();
  EXPECT_EQ(audio.pushes, 1);
  ASSERT_EQ(renderer.areas.size(), 1u);
  EXPECT_EQ(renderer.areas[0], (gfx::WindowArea{800, 600, 4.0 / 3.0}));
  EXPECT_EQ(renderer.count("present_pending"), 1);
  renderer.present_ok = false;
  CaptureStderr();
  // The present call fails in both of these fields with the same error, and the text is printed
  // for the first one alone.
  field();
  field();
  EXPECT_EQ(GetCapturedStderr(), "play: device removed\n");
}

TEST_F(PresenterTest, HeldButtonsStayMaskedPerPadUntilReleased) {
  make();
  // A held mask hides buttons that were already down: 0x0013 without 0x0011 leaves 0x0002. Once a
  // pad is seen without its held buttons its mask is dropped, so the next 0x0013 passes whole. The
  // other pad never lets go of 0x0100 and stays at 0.
  presenter->held_pads = {0x0011, 0x0100};
  window.pads = {0x0013, 0x0100};
  field();
  EXPECT_EQ(m.pads[0], 0x0002);
  EXPECT_EQ(m.pads[1], 0x0000);
  window.pads = {0x0002, 0x0100};  // pad 1 lets go of its held buttons
  field();
  window.pads = {0x0013, 0x0100};
  field();
  EXPECT_EQ(m.pads[0], 0x0013);
  EXPECT_EQ(m.pads[1], 0x0000);
}

TEST_F(PresenterTest, WithoutAMenuTheSettingsKeyStaysSet) {
  make();
  window.settings_key = true;
  field();
  // The flag is left for others to consume, since there is no menu here that would answer it.
  EXPECT_TRUE(window.settings_key);
}

TEST_F(PresenterTest, Kex1LayerDrawnOncePerFrameAndRetriedOnlyOnANewNumber) {
  Kex1PictureCache cache;
  kex1_frame(5);
  gfx::OrvanePicture p = make_orvane_picture(m, cache, &renderer);
  EXPECT_NE(p.kex1_picture, nullptr);
  // Same frame number, so the cached picture answers and the draw count stays at 1.
  make_orvane_picture(m, cache, &renderer);
  EXPECT_EQ(renderer.count("draw_kex1_frame 32768"), 1);

  renderer.kex1_ok = false;
  kex1_frame(6);
  EXPECT_EQ(make_orvane_picture(m, cache, &renderer).kex1_picture, nullptr);
  renderer.kex1_ok = true;
  // The failure is remembered under number 6: though the renderer would now succeed, the frame is
  // not drawn again. The count of 2 is one draw for frame 5 and one failed draw for frame 6.
  EXPECT_EQ(make_orvane_picture(m, cache, &renderer).kex1_picture, nullptr);
  EXPECT_EQ(renderer.count("draw_kex1_frame"), 2);
  kex1_frame(7);
  EXPECT_NE(make_orvane_picture(m, cache, &renderer).kex1_picture, nullptr);
  // Frame 7 is in the cache by now, but without a renderer no picture is handed out.
  EXPECT_EQ(make_orvane_picture(m, cache, nullptr).kex1_picture, nullptr);
}

TEST_F(PresenterTest, DisplayCaptureIsPreferredToLiveImages) {
  Kex1PictureCache cache;
  gfx::OrvanePicture live = make_orvane_picture(m, cache, nullptr);
  EXPECT_EQ(live.kex2_vram, m.kex2_vram.data());
  EXPECT_EQ(live.kex2_regs, m.device_at(orv::kKex2RegsBase)->regs.data());
  // Filling the three display copies is enough to switch over. The checks compare pointers, so
  // they prove which memory the picture refers to, not merely that the contents agree.
  m.kex2_regs_disp.assign(0x200, 0);
  m.kex2_vram_disp.assign(0x80000, 0);
  m.kex2_cram_disp.assign(0x1000, 0);
  gfx::OrvanePicture shot = make_orvane_picture(m, cache, nullptr);
  EXPECT_EQ(shot.kex2_regs, m.kex2_regs_disp.data());
  EXPECT_EQ(shot.kex2_vram, m.kex2_vram_disp.data());
  EXPECT_EQ(shot.kex2_cram, m.kex2_cram_disp.data());
}

TEST_F(PresenterTest, ScaledPathWidensAndCachesThePolygons) {
  struct Case { int32_t width, height; double wanted; };
  // The last argument of make is 0 below, so the wanted aspect comes from the window. A window of
  // height 0 has no ratio and falls back to 4:3.
  for (const Case c : {Case{1920, 1080, 16.0 / 9.0}, Case{1920, 0, 4.0 / 3.0}}) {
    double seen = 0;
    hooks.wide_columns = [&](int32_t, double aspect) { seen = aspect; return 32; };
    int32_t builds = 0;
    hooks.modern_polys = [&](std::span<const uint8_t>, const gfx::OrvanePicture&, int32_t, int32_t, int32_t, int32_t,
                             gfx::Captured3DFrame&, gfx::ModernPolysCounters*, bool) { return ++builds, true; };
    window.width = c.width, window.height = c.height;
    kex1_frame(3);
    make(2, 1, false, nullptr, 0);
    field();
    field();
    EXPECT_DOUBLE_EQ(seen, c.wanted);
    EXPECT_EQ(builds, 1);
    // The hook's 32 columns are added on both sides: 320 + 64 = 384 columns, and 384 / 320 * 4 / 3
    // = 1.6, whatever aspect the window asked for.
    EXPECT_DOUBLE_EQ(renderer.areas.back().aspect, (320.0 + 64) / 320 * 4.0 / 3.0);
    EXPECT_EQ(renderer.frames3d.back(), &presenter->frame3d);
    // Applying settings drops the cached build even when the frame number is unchanged, hence the
    // second build.
    presenter->apply_settings(init_settings());
    field();
    EXPECT_EQ(builds, 2);
    // The hooks write to seen and builds by reference, so the presenter goes before this pass of
    // the loop ends.
    presenter.reset();
  }
}

TEST_F(PresenterTest, NewCoverListRebuilds) {
  int32_t builds = 0;
  hooks.modern_polys = [&](std::span<const uint8_t>, const gfx::OrvanePicture&, int32_t, int32_t, int32_t, int32_t,
                           gfx::Captured3DFrame&, gfx::ModernPolysCounters*, bool) { return ++builds, true; };
  int32_t cover_x = 0;
  hooks.plane_covers = [&](const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t,
                           std::vector<gfx::PlaneCover>& covers) { covers = {{cover_x, 0, 7, 7}}; };
  kex1_frame(3);
  make(2, 1);
  field();
  field();
  // The frame number stays 3, so the moved cover is the sole reason for a second build: the covers
  // count as part of what a cached build was made from.
  cover_x = 8;
  field();
  EXPECT_EQ(builds, 2);
}

TEST_F(PresenterTest, ModernWithoutAResultDrawsTheMenuPolygons) {
  hooks.menu_polys = [](std::span<const uint8_t>, std::vector<gfx::ModernPolygon>& polygons) { polygons.resize(3); };
  kex1_frame(3);
  make(2, 1);
  field();
  EXPECT_EQ(renderer.count("set_modern_polygons 3"), 1);
  EXPECT_DOUBLE_EQ(renderer.areas.back().aspect, 4.0 / 3.0);
  // No modern_polys hook is set, so there is no 3D frame. The three menu polygons are uploaded
  // instead and the picture keeps 4:3.
  EXPECT_EQ(renderer.frames3d.back(), nullptr);
  EXPECT_EQ(renderer.count("present_scaled_picture 2 1 3"), 1);
}

TEST_F(PresenterTest, GpuTimesOnlyFromField100AndWithAFrameLog) {
  renderer.gpu_ms = 6.0;
  make(2, 0);
  // Well past field 100, but without a frame log nothing is collected.
  m.field = 200;
  field();
  EXPECT_TRUE(presenter->gpu_times.empty());

  std::string error;
  auto log = open_frame_log("/dev/null", error, false);
  ASSERT_TRUE(log);
  make(2, 0, false, log.get());
  // The two calls run fields 99 and 100. Just the second is late enough to be measured, which
  // leaves one time and one slow field.
  m.field = 98;
  field();
  field();
  EXPECT_EQ(presenter->gpu_times, (std::vector<double>{6.0}));
  EXPECT_EQ(presenter->slow_fields, (std::vector<uint64_t>{100}));
}

TEST_F(PresenterTest, ApplySettingsResolutionAndWindow) {
  make(3, 1);
  Settings s = init_settings();
  // The applied state is set to windowed by hand, so the first apply_settings sees no change of
  // mode and makes a single window call, the resize.
  presenter->applied.fullscreen = false;
  s.fullscreen = false;
  s.resolution = 2;
  s.scale = 2;
  presenter->apply_settings(s);
  EXPECT_EQ(presenter->resolution, effective_resolution(s));
  EXPECT_EQ(window.calls.size(), 1u);
  EXPECT_EQ(window.calls[0].rfind("set_size ", 0), 0u);
  s.fullscreen = true;
  presenter->apply_settings(s);
  EXPECT_EQ(window.calls.back(), "set_fullscreen 1");
  EXPECT_EQ(renderer.count("set_texture_filter"), 2);

  s.resolution = 0;
  presenter->apply_settings(s);
  EXPECT_EQ(presenter->resolution, 2);  // the console's own picture waits for a restart
}


// The presenter with the modern renderer's own builds, on race frames made by hand.
class PresenterBuildsTest : public PresenterTest {
 protected:
  void SetUp() override {
    PresenterTest::SetUp();
    gfx::reset_host_draw_state_for_tests();
    hooks = real_modern_hooks();
  }
  void TearDown() override {
    // The presenter goes first, while the capture and host draw state its hooks use is still
    // intact. The base fixture is torn down last.
    presenter.reset();
    gfx::reset_capture_for_tests();
    gfx::reset_host_draw_state_for_tests();
    PresenterTest::TearDown();
  }

  // The frame shown: its commands in the displayed KEX1 frame with the number, the frame in the ring.
  void show(const gfx::FrameCapture& capture, const std::vector<uint8_t>& vram, uint64_t number) {
    // The number has to differ from that of the frame shown before, or the presenter may keep its
    // cached build.
    kex1_frame(number);
    dynamic_cast<orv::Kex1Device*>(m.device_at(orv::Kex1Device::kBase))->displayed.vram = vram;
    gfx::capture_state().ring = {capture};
  }
};

TEST_F(PresenterBuildsTest, TheModernRendererGetsTheChainPassOfTheShownFrame) {
  const test::ChainRaceFrame race = test::chain_race_frame();
  make(2, 1, false, nullptr, 16.0 / 9.0);
  test::set_up_chain_race_state();  // after the presenter switched the capture on
  show(race.frame, race.kex1_vram, 3);
  field();
  const gfx::Captured3DFrame& f = presenter->frame3d;
  ASSERT_EQ(renderer.frames3d.back(), &f);
  EXPECT_TRUE(f.modern);
  // 16:9 needs 320 * 4 / 3 = 426.7 columns, or 53.3 more on each side. With 54 the picture is 428
  // columns wide, the number in the aspect check below.
  EXPECT_EQ(f.extra_columns, 54);
  ASSERT_EQ(f.polygons.size(), race.expected.size());
  // A byte comparison, so padding counts too. The sizes were asserted equal first, which keeps it
  // inside both arrays.
  EXPECT_EQ(std::memcmp(f.polygons.data(), race.expected.data(), f.polygons.size() * sizeof(gfx::ModernPolygon)), 0);
  EXPECT_DOUBLE_EQ(renderer.areas.back().aspect, 428.0 / 320 * 4.0 / 3.0);
  EXPECT_EQ(renderer.count("set_modern_polygons"), 0);

  // Video RAM that no longer shows it: the menu's car models (none here), at 4:3.
  std::vector<uint8_t> changed = race.kex1_vram;
  // One flipped bit in the command list is enough for the captured frame to stop matching what is
  // displayed.
  changed[0x20 + 12] ^= 1;
  show(race.frame, changed, 4);
  field();
  EXPECT_EQ(renderer.frames3d.back(), nullptr);
  EXPECT_EQ(renderer.count("set_modern_polygons 0"), 1);
  EXPECT_DOUBLE_EQ(renderer.areas.back().aspect, 4.0 / 3.0);
}

TEST_F(PresenterBuildsTest, TheHdPictureGetsTheWideningOfTheShownFrame) {
  const test::WideRaceFrame race = test::wide_race_frame();
  make(2, 0, false, nullptr, 16.0 / 9.0);
  show(race.frame, race.kex1_vram, 3);
  field();
  const gfx::Captured3DFrame& f = presenter->frame3d;
  ASSERT_EQ(renderer.frames3d.back(), &f);
  EXPECT_FALSE(f.modern);
  EXPECT_DOUBLE_EQ(renderer.areas.back().aspect, 428.0 / 320 * 4.0 / 3.0);
  // The polygon cut at the edge is hidden and drawn whole, re-clipped for the widened window.
  EXPECT_EQ(f.reclipped, std::vector<uint32_t>{test::kWidePolygonAddress});
  ASSERT_EQ(f.replacing.size(), 1u);
  EXPECT_EQ(f.replacing[0].address, test::kWidePolygonAddress);
  // Corner k has its X at byte 12 + 4k and its Y two bytes later, both big-endian and signed:
  // corner 3 is at 24 and 26.
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(int16_t(orv::load_be16(&f.replacing[0].command[12 + 4 * k])), test::kWidePolygonCorners[k][0]) << k;
    EXPECT_EQ(int16_t(orv::load_be16(&f.replacing[0].command[14 + 4 * k])), test::kWidePolygonCorners[k][1]) << k;
  }
  // The same frame again is not built again.
  const int64_t serial = f.serial;
  field();
  // An unchanged serial shows that the second field took the build from the cache.
  EXPECT_EQ(presenter->frame3d.serial, serial);
}

}  // namespace
}  // namespace kelvarn::app
