/*
 * Stands in for a GPU renderer by logging calls and working out when each present would reach a
 * simulated display. The present methods either go straight to present_now or, when deferred,
 * leave a mark that present_pending later turns into a present. present_now computes the flip time
 * and stores it in flip_due_, which wait_frame uses up by moving the shared clock to it. The
 * read-back methods fail with a reason, since no picture is ever drawn.
 */
#include "fake_renderer.h"

#include <algorithm>

namespace kelvarn::test {

namespace {
std::string flag(bool on) { return on ? "1" : "0"; }
}  // namespace

int32_t FakeRenderer::count(const std::string& prefix) const {
  // The prefix must match at the start of the entry, so "set_depth_mode" counts calls with any
  // argument and "set_depth_mode 2" just those whose argument starts with 2.
  return int32_t(std::count_if(calls.begin(), calls.end(),
                               [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

bool FakeRenderer::read_picture(const gfx::OrvanePicture&, gfx::RgbPicture&, std::string& error) {
  calls.push_back("read_picture");
  error = "no read-back here";
  return false;
}

bool FakeRenderer::draw_kex1_frame(const gfx::Kex1Frame& frame, std::vector<uint8_t>& out, std::string& error,
                                   int32_t*) {
  calls.push_back("draw_kex1_frame " + std::to_string(frame.erase_colour));
  if (!kex1_ok) {
    error = "kex1 drawing failed";
    return false;
  }
  // A successful draw hands back a zeroed buffer; the primitive count is not written.
  out.assign(0x40000, 0);
  return true;
}

bool FakeRenderer::present_now(std::string& error) {
  if (!present_ok) {
    error = present_error;
    return false;
  }
  // Failed presents take no index, so the keys of missed_at and stall_at count successful presents
  // only, including those of redraw_beam.
  const int32_t index = presents_++;
  int64_t flip = clock_->now_ns();
  if (refresh_ns <= 0) {
    flip = -1;
  } else {
    if (vsync) {
      // One past the last flip forces a later refresh, so two presents never share one. With a
      // refresh of 4166667 ns, a first present at 5000000 rounds up to 8333334, and a second one
      // made before that shows at 12500001.
      const int64_t after = std::max(flip, last_shown_ + 1);
      flip = (after + refresh_ns - 1) / refresh_ns * refresh_ns;
      if (auto m = missed_at.find(index); m != missed_at.end()) flip += m->second * refresh_ns;
    }
    // The stall is added after the rounding and also with vsync off, so a stalled flip can fall
    // between refreshes.
    if (auto s = stall_at.find(index); s != stall_at.end()) flip += s->second;
    shown.push_back(flip);
    last_shown_ = flip;
  }
  flip_due_ = flip;
  return true;
}

bool FakeRenderer::present_picture(void*, const gfx::OrvanePicture&, const gfx::WindowArea& area,
                                   std::string& error) {
  calls.push_back("present_picture");
  areas.push_back(area);
  // A scripted failure shows at once even when presents are deferred, and leaves no new present
  // pending.
  if (!present_ok) return present_now(error);
  if (deferred) return pending_ = true;
  return present_now(error);
}

bool FakeRenderer::read_scaled_picture(const gfx::OrvanePicture&, const gfx::Kex1Frame*, uint64_t, int32_t,
                                       int32_t, gfx::RgbPicture&, std::string& error,
                                       const gfx::Captured3DFrame*) {
  calls.push_back("read_scaled_picture");
  error = "no read-back here";
  return false;
}

bool FakeRenderer::present_scaled_picture(void*, const gfx::OrvanePicture&, const gfx::Kex1Frame* kex1,
                                          uint64_t kex1_key, int32_t scale, const gfx::WindowArea& area,
                                          std::string& error, const gfx::Captured3DFrame* frame3d) {
  calls.push_back("present_scaled_picture " + std::to_string(scale) + " " + flag(kex1 != nullptr) + " " +
                  std::to_string(kex1_key));
  areas.push_back(area);
  // The pointer is stored, not the frame, so it can be read later only while the caller keeps the
  // frame alive.
  frames3d.push_back(frame3d);
  if (!present_ok) return present_now(error);
  if (deferred) return pending_ = true;
  return present_now(error);
}

void FakeRenderer::reset_counters() {
  calls.push_back("reset_counters");
  // This also clears counter values a test has scripted.
  sliver = {};
}

void FakeRenderer::set_widescreen(bool on) { calls.push_back("set_widescreen " + flag(on)), widescreen = on; }

void FakeRenderer::set_modern_polygons(const std::vector<gfx::ModernPolygon>& polygons) {
  calls.push_back("set_modern_polygons " + std::to_string(polygons.size()));
  modern_polygons = polygons;
}

int32_t FakeRenderer::set_depth_mode(int32_t mode) {
  calls.push_back("set_depth_mode " + std::to_string(mode));
  // Any mode but 2 is answered with 1, so the result can differ from what was asked.
  return mode == 2 ? 2 : 1;
}

void FakeRenderer::set_texture_filter(int32_t filter, int32_t anisotropy) {
  calls.push_back("set_texture_filter " + std::to_string(filter) + " " + std::to_string(anisotropy));
}

void FakeRenderer::set_display(const gfx::DisplayParams& params) {
  calls.push_back("set_display " + std::to_string(params.display));
  display = params;
}

void FakeRenderer::set_present_deferred(bool on) {
  calls.push_back("set_present_deferred " + flag(on));
  // Switching this off does not drop a present that is already pending.
  deferred = on;
}

bool FakeRenderer::present_pending(std::string& error) {
  calls.push_back("present_pending");
  if (!pending_) return true;
  // Cleared before presenting, so a failed present is not tried again by the next call.
  pending_ = false;
  return present_now(error);
}

bool FakeRenderer::wait_frame(uint64_t& time, bool& waited) {
  waited = false;
  if (refresh_ns <= 0) {
    time = uint64_t(clock_->now_ns());
    return false;
  }
  // A flip still ahead moves the clock to it. One already past leaves the clock alone but still
  // counts as waited; with no present since the last wait, waited stays false.
  if (flip_due_ >= 0 && flip_due_ > clock_->now_ns()) {
    clock_->set(flip_due_);
    waited = true;
  } else if (flip_due_ >= 0) {
    waited = true;
  }
  flip_due_ = -1;
  time = uint64_t(clock_->now_ns());
  return true;
}

// Recorded in beam_timings only, not in calls, unlike redraw_beam.
void FakeRenderer::set_beam_timing(const gfx::BeamTiming& timing) { beam_timings.push_back(timing); }

bool FakeRenderer::redraw_beam(const gfx::BeamTiming& timing, std::string& error) {
  calls.push_back("redraw_beam");
  beam_timings.push_back(timing);
  // Presents at once, even while presents are deferred.
  return present_now(error);
}

bool FakeRenderer::read_crt_picture(const gfx::RgbPicture&, const gfx::RgbPicture*, int32_t, int32_t, int32_t,
                                    int32_t, const gfx::ViewRect&, const gfx::DisplayParams&,
                                    const gfx::BeamTiming&, gfx::RgbPicture&, std::string& error) {
  calls.push_back("read_crt_picture");
  error = "no read-back here";
  return false;
}

bool FakeRenderer::box_test(const gfx::RgbPicture&, int32_t, int32_t, const gfx::ViewRect&, gfx::RgbPicture&,
                            std::string& error) {
  calls.push_back("box_test");
  error = "no read-back here";
  return false;
}

bool FakeRenderer::draw_settings_menu(void*, const gfx::WindowArea& area, const gfx::MenuPicture& menu,
                                      std::string& error, gfx::RgbPicture* out) {
  calls.push_back("draw_settings_menu");
  // The arguments are recorded before the scripted failure, so failed attempts are listed too; out
  // is written only on success.
  menu_areas.push_back(area);
  menu_pictures.push_back(menu);
  menu_shots_asked.push_back(out != nullptr);
  if (!menu_ok) {
    error = "no picture drawn yet";
    return false;
  }
  if (out) *out = menu_shot;
  return true;
}

}  // namespace kelvarn::test
