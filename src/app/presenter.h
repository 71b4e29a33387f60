#pragma once
// The host side of one video field during play: pumps the window, feeds the sound output, has
// the renderer draw and present the console's picture (exact or scaled), hands the pads to the
// machine, paces the field to the console's 59.94 Hz clock and logs its timings.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/crt_beam.h"
#include "app/frame_log.h"
#include "app/host_audio.h"
#include "app/host_window.h"
#include "app/modern_hooks.h"
#include "app/presenter_clock.h"
#include "app/settings.h"
#include "gfx/renderer.h"

namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::app {

class SettingsMenu;

// Writes a picture to a file (the settings-menu shot, as PPM); false when it cannot.
using PictureFileWriter = std::function<bool(const std::string& path, const gfx::RgbPicture& picture)>;

struct Kex1PictureCache {
  std::vector<uint8_t> bytes;
  uint64_t frame = ~uint64_t(0);
  bool valid = false;
};

// The console picture of the field: the display capture of the KEX2 state when there is one,
// else the live images; with a renderer, the KEX1 layer drawn once per KEX1 frame.
gfx::OrvanePicture make_orvane_picture(orv::Machine& machine, Kex1PictureCache& cache, gfx::Renderer* renderer);
// The captured KEX1 frame and its number; false when there is none.
bool kex1_command_list(orv::Machine& machine, gfx::Kex1Frame& frame, uint64_t& number);

class Presenter {
 public:
  Presenter(HostWindow* window, gfx::Renderer* renderer, HostAudio* audio, double aspect, FrameLog* frame_log,
            int32_t resolution, int32_t hud, int32_t renderer_kind, const gfx::DisplayParams& display,
            bool crt_beam, PresenterClock& clock = steady_presenter_clock(), ModernHooks hooks = {});
  // Prints the exit report.
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // The settings menu opened by the settings key, by itself on a first start, or at shot_field for
  // a picture written by write_shot (without one the shot counts as not written); running is the
  // settings in effect.
  void attach_settings_menu(SettingsMenu* settings_menu, const Settings& running, std::function<bool()> restart,
                            uint64_t shot_at, std::string shot_to, int32_t shot_cursor,
                            PictureFileWriter write_shot = {});
  // The per-field step; throws Machine::StopRun once the window is to close.
  void present_field(orv::Machine& machine);
  // A setting the settings menu changed.
  void apply_settings(const Settings& s);
  const CrtBeam& beam() const { return beam_; }
  CrtBeam& beam() { return beam_; }

  SettingsMenu* menu = nullptr;
  Settings started = init_settings();
  Settings applied = init_settings();
  std::function<bool()> restart_query;
  uint64_t shot_field = 0;
  std::string shot_file;
  int32_t shot_row = 0;
  bool menu_seen = false;
  std::array<uint16_t, 2> held_pads{};
  bool pacing = true;
  int64_t spin_ns = 500'000;
  int64_t offset_ns = 6'000'000;
  int64_t last_deadline = -1;
  gfx::DisplayParams display;
  bool beam_requested = false;
  double aspect;
  int32_t resolution;
  int32_t hud;
  int32_t renderer_kind;
  std::vector<double> gpu_times;
  uint64_t gpu_from = 0;
  std::vector<double> gpu_times_from;
  std::vector<uint64_t> slow_fields;
  int32_t output_width = 0, output_height = 0;
  gfx::Captured3DFrame frame3d;
  bool error_reported = false;
  int64_t clock_base = 0;
  uint64_t clock_count = 0;

 private:
  friend void settings_menu_loop(Presenter& presenter, orv::Machine& machine, bool intro);

  struct PolygonCache {
    bool valid = false;
    bool result = false;
    uint64_t frame = 0;
    int32_t extra = 0, width = 0, height = 0;
    std::vector<gfx::PlaneCover> covers;
  };

  int64_t now() { return clock_.now_ns() - origin_; }
  bool present(orv::Machine& machine, std::string& error);
  bool present_scaled(orv::Machine& machine, std::string& error);
  void deferred_present(FrameTiming& timing, int64_t drawn_at);
  void field_clock(FrameTiming& timing);
  void beam_clock(FrameTiming& timing);
  void rebase_after_beam();
  void report_present_error(const std::string& error);
  void settings_menu_step(orv::Machine& machine);

  PictureFileWriter write_shot_;
  HostWindow* window_;
  gfx::Renderer* renderer_;
  HostAudio* audio_;
  PresenterClock& clock_;
  ModernHooks hooks_;
  PolygonCache polygons_;
  std::vector<gfx::PlaneCover> covers_scratch_;
  std::vector<gfx::ModernPolygon> menu_scratch_;
  Kex1PictureCache kex1_cache_;
  int64_t origin_;
  FrameLog* frame_log_;
  int64_t last_step_end_ = -1;
  int64_t last_wake_ = -1;
  CrtBeam beam_;
};

}  // namespace kelvarn::app
