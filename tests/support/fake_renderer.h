#pragma once
// A renderer for the presenter tests: every call recorded with its arguments, scripted results,
// and a simulated display on the virtual clock. A present is shown at the display's next refresh
// (at once with vsync off), later by the refreshes scripted as missed and the stall scripted for
// that present; wait_frame waits on the virtual clock until the latest present was shown.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gfx/renderer.h"
#include "virtual_clock.h"

namespace kelvarn::test {

class FakeRenderer : public gfx::Renderer {
 public:
  explicit FakeRenderer(VirtualClock& clock) : clock_(&clock) {}

  bool read_picture(const gfx::OrvanePicture&, gfx::RgbPicture&, std::string& error) override;
  bool draw_kex1_frame(const gfx::Kex1Frame& frame, std::vector<uint8_t>& out, std::string& error,
                       int32_t* primitives) override;
  bool present_picture(void* window, const gfx::OrvanePicture& picture, const gfx::WindowArea& area,
                       std::string& error) override;
  bool read_scaled_picture(const gfx::OrvanePicture&, const gfx::Kex1Frame*, uint64_t, int32_t, int32_t,
                           gfx::RgbPicture&, std::string& error, const gfx::Captured3DFrame*) override;
  bool present_scaled_picture(void* window, const gfx::OrvanePicture& picture, const gfx::Kex1Frame* kex1,
                              uint64_t kex1_key, int32_t scale, const gfx::WindowArea& area, std::string& error,
                              const gfx::Captured3DFrame* frame3d) override;
  double gpu_time() override { return gpu_ms; }
  gfx::SliverCounters counters() override { return sliver; }
  void reset_counters() override;
  void set_widescreen(bool on) override;
  void set_modern_polygons(const std::vector<gfx::ModernPolygon>& polygons) override;
  int32_t set_depth_mode(int32_t mode) override;
  void set_texture_filter(int32_t filter, int32_t anisotropy) override;
  gfx::DepthStats depth_stats() override { return {}; }
  void set_display(const gfx::DisplayParams& params) override;
  void set_present_deferred(bool deferred) override;
  bool present_pending(std::string& error) override;
  bool wait_frame(uint64_t& time, bool& waited) override;
  void set_beam_timing(const gfx::BeamTiming& timing) override;
  bool redraw_beam(const gfx::BeamTiming& timing, std::string& error) override;
  int32_t output_hdr_state() override { return 0; }
  bool read_crt_picture(const gfx::RgbPicture&, const gfx::RgbPicture*, int32_t, int32_t, int32_t, int32_t,
                        const gfx::ViewRect&, const gfx::DisplayParams&, const gfx::BeamTiming&,
                        gfx::RgbPicture&, std::string& error) override;
  bool box_test(const gfx::RgbPicture&, int32_t, int32_t, const gfx::ViewRect&, gfx::RgbPicture&,
                std::string& error) override;
  bool draw_settings_menu(void* window, const gfx::WindowArea& area, const gfx::MenuPicture& menu,
                          std::string& error, gfx::RgbPicture* out) override;

  // Calls in order, each its name and arguments.
  std::vector<std::string> calls;
  int32_t count(const std::string& prefix) const;

  // Scripted results.
  bool present_ok = true;            // present_picture, present_scaled_picture, present_pending
  std::string present_error = "device removed";
  bool kex1_ok = true;
  double gpu_ms = -1;
  gfx::SliverCounters sliver;

  // The settings menu: whether drawing it works, what a shot reads back, and what was drawn.
  bool menu_ok = false;                  // false: "no picture drawn yet"
  gfx::RgbPicture menu_shot{2, 1, {1, 2, 3, 4, 5, 6}};
  std::vector<gfx::WindowArea> menu_areas;
  std::vector<gfx::MenuPicture> menu_pictures;  // the bytes are valid only during the call
  std::vector<bool> menu_shots_asked;

  // The simulated display.
  int64_t refresh_ns = 4'166'667;    // 0: the display never shows a present (no flips)
  bool vsync = true;
  std::map<int32_t, int32_t> missed_at;   // present index -> refreshes missed before it shows
  std::map<int32_t, int64_t> stall_at;    // present index -> ns the display stalls before it shows
  std::vector<int64_t> shown;             // when each present reached the display

  // What the code under test stored.
  gfx::DisplayParams display;
  bool deferred = false;
  bool widescreen = false;
  std::vector<gfx::BeamTiming> beam_timings;
  std::vector<gfx::WindowArea> areas;
  std::vector<const gfx::Captured3DFrame*> frames3d;
  std::vector<gfx::ModernPolygon> modern_polygons;

 private:
  bool present_now(std::string& error);
  VirtualClock* clock_;
  bool pending_ = false;
  int64_t flip_due_ = -1;   // when the latest present shows; -1 when none waits
  int64_t last_shown_ = -1;
  int32_t presents_ = 0;
};

}  // namespace kelvarn::test
