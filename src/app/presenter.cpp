/*
 * Runs the host's work for each field in present_field: window events, sound, picture, settings
 * menu, pads, then the wait for the next field. Without the beam, a paced picture is drawn at once
 * but held by the renderer until deferred_present shows it a fixed offset after the previous
 * deadline, and field_clock then sleeps to the next one. With the beam, CrtBeam times the presents
 * and beam_clock only records. Times are relative to origin_, and KEX1 pictures and polygons are
 * reused while the frame number stays the same.
 */
#include "app/presenter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/host_process.h"
#include "app/presenter_report.h"
#include "app/settings_menu.h"
#include "app/settings_menu_loop.h"
#include "machine/devices.h"
#include "machine/kex1_device.h"
#include "machine/machine.h"

namespace kelvarn::app {

namespace {

constexpr int64_t kFieldNumerator = 50'050'000;  // ns of three fields
// About six fields; a smaller delay is caught up, a larger one restarts the clock.
constexpr int64_t kRebaseLateNs = 100'000'000;
constexpr int64_t kMaxTuneNs = 16'683'000;       // offsets and spins stay within one field
// The exit report spells out this 100, the 5 ms and the 64 below as fixed text, so they have to
// change together.
constexpr uint64_t kGpuFromField = 100;
constexpr double kSlowGpuMs = 5.0;
constexpr size_t kSlowFieldsKept = 64;

// The leading decimal digits of a variable, 0 when unset or without a leading digit.
uint64_t env_number(const char* name) {
  const char* text = std::getenv(name);
  uint64_t value = 0;
  for (; text && *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + uint64_t(*text - '0');
    // Stopping past 2^40 keeps the next multiplication by ten far from overflow.
    if (value > uint64_t(1) << 40) break;
  }
  return value;
}

bool env_is(const char* name, const char* text) {
  const char* value = std::getenv(name);
  return value && std::strcmp(value, text) == 0;
}

// A variable that is set but has no leading digit gives 0, not the fallback. Anything above 16683
// is held to 16683, so 16,683,000 ns.
int64_t env_microseconds(const char* name, int64_t fallback) {
  if (!std::getenv(name)) return fallback;
  const uint64_t us = env_number(name);
  return int64_t(us > uint64_t(kMaxTuneNs / 1000) ? kMaxTuneNs / 1000 : us) * 1000;
}

orv::Kex1Device* find_kex1(orv::Machine& machine) {
  return dynamic_cast<orv::Kex1Device*>(machine.device_at(orv::Kex1Device::kBase));
}

// The variable is read once, on the first call; 0 means no field was named.
uint64_t sliver_scan_field() {
  static const uint64_t field = env_number("KELVARN_SLIVER_SCAN");
  return field;
}

}  // namespace

// The picture holds pointers into the machine's and the cache's buffers, so it must be used before
// either changes. Registers, VRAM and CRAM come from the same side, captured or live, to keep them
// from different moments apart. Without a renderer kex1_picture is not filled in.
gfx::OrvanePicture make_orvane_picture(orv::Machine& machine, Kex1PictureCache& cache, gfx::Renderer* renderer) {
  gfx::OrvanePicture picture;
  if (!machine.kex2_vram_disp.empty()) {
    picture.kex2_regs = machine.kex2_regs_disp.data();
    picture.kex2_vram = machine.kex2_vram_disp.data();
    picture.kex2_cram = machine.kex2_cram_disp.data();
  } else {
    orv::Device* regs = machine.device_at(orv::kKex2RegsBase);
    picture.kex2_regs = regs ? regs->regs.data() : nullptr;
    picture.kex2_vram = machine.kex2_vram.data();
    picture.kex2_cram = machine.kex2_cram.data();
  }
  if (!renderer) return picture;
  gfx::Kex1Frame frame;
  uint64_t number = 0;
  if (!kex1_command_list(machine, frame, number)) return picture;
  // A failed draw is remembered too, so it is not tried again until the number changes. The cache
  // starts at the largest number, which makes frame 0 count as new.
  if (number != cache.frame) {
    std::string discarded;
    cache.valid = renderer->draw_kex1_frame(frame, cache.bytes, discarded, nullptr);
    cache.frame = number;
  }
  if (cache.valid) picture.kex1_picture = reinterpret_cast<const uint16_t*>(cache.bytes.data());
  return picture;
}

// On false, frame and number keep what the caller put in them.
bool kex1_command_list(orv::Machine& machine, gfx::Kex1Frame& frame, uint64_t& number) {
  orv::Kex1Device* device = find_kex1(machine);
  if (!device || device->displayed.vram.empty()) return false;
  frame = {device->displayed.vram, device->displayed.erase_colour};
  number = device->frame_changes;
  return true;
}

// The window and renderer must not be null; audio and frame_log may be. beam_ is declared last in
// the class, so the clock, origin_ and display it receives are already constructed.
Presenter::Presenter(HostWindow* window, gfx::Renderer* renderer, HostAudio* audio, double aspect,
                     FrameLog* frame_log, int32_t resolution, int32_t hud, int32_t renderer_kind,
                     const gfx::DisplayParams& display_params, bool crt_beam, PresenterClock& clock,
                     ModernHooks hooks)
    : aspect(aspect),
      resolution(resolution),
      hud(hud),
      renderer_kind(renderer_kind),
      window_(window),
      renderer_(renderer),
      audio_(audio),
      clock_(clock),
      hooks_(std::move(hooks)),
      origin_(clock.now_ns()),
      frame_log_(frame_log),
      beam_(*renderer, audio, clock, origin_, display, [this] { rebase_after_beam(); }) {
  display = display_params;
  display.refreshes_per_field = 0;
  // The beam needs the CRT display and a scaled picture; resolution 0 is the exact one.
  beam_requested = crt_beam && display.display == 1 && resolution != 0;
  if (crt_beam && !beam_requested) std::fprintf(stderr, "play: crt_beam needs display = crt: off\n");
  pacing = !env_is("KELVARN_PRESENT", "asap");
  offset_ns = env_microseconds("KELVARN_PRESENT_OFFSET_US", offset_ns);
  spin_ns = env_microseconds("KELVARN_PRESENT_SPIN_US", spin_ns);
  gpu_from = env_number("KELVARN_GPU_FROM");
  if (pacing && !env_is("KELVARN_PRESENT_PRIORITY", "0")) raise_thread_priority();
  if (beam_requested) beam_.start(window_->refresh_rate());
  renderer_->set_display(display);
  // Follows beam_.start because the choice depends on whether the beam became active. A beam
  // presents by its own timing, so its pictures are not held back.
  renderer_->set_present_deferred(pacing && !beam_.active);
  hooks_.set_capture(resolution != 0);
  renderer_->set_widescreen(renderer_kind == 1 && resolution != 0);
}

// Reads the counters at this moment, so the renderer and the sound output must outlive the
// presenter.
Presenter::~Presenter() {
  const AudioCounters audio = audio_ ? audio_->counters() : AudioCounters{};
  std::fputs(exit_report(*this, audio_ ? &audio : nullptr, renderer_->counters()).c_str(), stdout);
}

// Prints the first error only; a lasting failure would otherwise print a line for every field.
void Presenter::report_present_error(const std::string& error) {
  if (error_reported) return;
  std::fprintf(stderr, "play: %s\n", error.c_str());
  error_reported = true;
}

void Presenter::present_field(orv::Machine& machine) {
  FrameTiming timing;
  timing.field = machine.field;
  timing.start_ns = now();
  // The first field has no earlier step to measure from and reports 0.
  timing.game_ns = last_step_end_ < 0 ? 0 : timing.start_ns - last_step_end_;
  if (!window_->pump()) throw orv::Machine::StopRun{};
  if (audio_) audio_->push_field(machine);
  // Kept for the whole step: the beam can go off during it, and field_end still has to close what
  // field_start opened.
  const bool with_beam = beam_.active;
  // When the beam declines the field nothing is drawn, and that is not reported as an error.
  const bool drawn = !with_beam || beam_.field_start(timing, machine.field);

  const int64_t drawing_start = now();
  window_->size(output_width, output_height);
  std::string error;
  const bool presented = drawn && present(machine, error);
  if (drawn && !presented) report_present_error(error);
  timing.present_ns = now() - drawing_start;
  if (with_beam) {
    beam_.field_end(timing, drawn, presented);
  } else {
    deferred_present(timing, drawing_start + timing.present_ns);
  }
  settings_menu_step(machine);

  const int64_t pads_start = now();
  const std::array<PadWord, 2> pads = window_->read_pads();
  for (size_t i = 0; i < 2; ++i) {
    // A held bit stays hidden from the machine until it is read as clear once. With held 0110 and
    // pads 0010, held becomes 0010 and the machine gets 0000; after a release, the next press gets
    // through.
    held_pads[i] &= pads[i];
    machine.pads[i] = uint16_t(pads[i] & ~held_pads[i]);
  }
  // Adds the pumping, sound and beam start from before the drawing. Time spent in the settings
  // menu falls in neither this nor present_ns.
  timing.events_ns = (now() - pads_start) + (drawing_start - timing.start_ns);

  // Asks again instead of using with_beam, so a field in which the beam went off is already paced
  // by field_clock.
  if (beam_.active) {
    beam_clock(timing);
  } else {
    field_clock(timing);
  }
  if (frame_log_) frame_log_->write_frame_log_row(timing);
  // Taken after the log row, so writing it does not count as game time in the next field.
  last_step_end_ = now();
}

void Presenter::attach_settings_menu(SettingsMenu* settings_menu, const Settings& running,
                                     std::function<bool()> restart, uint64_t shot_at, std::string shot_to,
                                     int32_t shot_cursor, PictureFileWriter write_shot) {
  menu = settings_menu;
  applied = running;
  // started keeps the launch settings for the whole run, while applied follows each change.
  started = applied;
  restart_query = std::move(restart);
  shot_field = shot_at;
  shot_file = std::move(shot_to);
  shot_row = shot_cursor;
  write_shot_ = std::move(write_shot);
}

// Opens the menu on the settings key, once by itself until the player has seen it, or for the
// shot; without a menu whose font loaded the settings key is left as it is.
void Presenter::settings_menu_step(orv::Machine& machine) {
  if (!menu || !menu->font.loaded) return;
  const bool key = window_->take_settings_key();
  const bool first = !menu_seen && menu->interactive && !menu->file_settings.settings_shown;
  menu_seen = true;
  // At or after, not exactly at, so a shot field that passed before the first menu step is still
  // taken.
  const bool shot = shot_field != 0 && machine.field >= shot_field;
  if (key || first || shot) settings_menu_loop(*this, machine, first);
}

bool Presenter::present(orv::Machine& machine, std::string& error) {
  if (resolution != 0) return present_scaled(machine, error);
  // The exact picture needs the KEX1 layer drawn to pixels, hence the renderer. present_scaled
  // passes none and hands over the command list itself.
  const gfx::OrvanePicture picture = make_orvane_picture(machine, kex1_cache_, renderer_);
  return renderer_->present_picture(window_->native_handle(), picture, {output_width, output_height, 4.0 / 3.0},
                                    error);
}

bool Presenter::present_scaled(orv::Machine& machine, std::string& error) {
  gfx::Kex1Frame kex1;
  uint64_t number = 0;
  const bool has_kex1 = kex1_command_list(machine, kex1, number);
  const gfx::OrvanePicture picture = make_orvane_picture(machine, kex1_cache_, nullptr);
  double c = aspect;
  // An aspect of 0 or less follows the window; a height below 1 falls back to 4:3 and avoids
  // dividing by zero.
  if (c <= 0) c = output_height < 1 ? 4.0 / 3.0 : double(output_width) / double(output_height);
  const auto [w, h] = gfx::display_size(picture.kex2_regs);
  const int32_t e = hooks_.wide_columns(w, c);
  const bool modern = renderer_kind == 1;
  bool result = false;
  double present_aspect = 4.0 / 3.0;
  if ((e > 0 || modern) && has_kex1) {
    if (hud == 0) {
      const int32_t mask = hooks_.planes_over_sprites(picture.kex2_regs);
      hooks_.plane_covers(picture.kex2_regs, picture.kex2_vram, mask, w, h, covers_scratch_);
    } else {
      // Emptied so that covers left from another HUD setting do not disturb the comparison below.
      covers_scratch_.clear();
    }
    // frame3d still holds the polygons of the last conversion, so equal inputs can reuse it, a
    // false result included. hud and the renderer kind are not compared; apply_settings clears
    // valid when hud may have changed.
    const PolygonCache& p = polygons_;
    if (p.valid && p.frame == number && p.extra == e && p.width == w && p.height == h &&
        p.covers == covers_scratch_) {
      result = p.result;
    } else {
      result = hooks_.modern_polys(kex1.vram, picture, w, h, e, hud, frame3d, nullptr, modern);
      polygons_ = {true, result, number, e, w, h, covers_scratch_};
    }
    // e columns are added on both sides: w 320 and e 53 give 426 / 320 * 4 / 3 = 1.775.
    if (result) present_aspect = double(w + 2 * e) / double(w) * 4.0 / 3.0;
  }
  if (modern && !result && has_kex1) {
    hooks_.menu_polys(kex1.vram, menu_scratch_);
    renderer_->set_modern_polygons(menu_scratch_);
  }
  const bool ok = renderer_->present_scaled_picture(
      window_->native_handle(), picture, has_kex1 ? &kex1 : nullptr, number, resolution,
      {output_width, output_height, present_aspect}, error, result ? &frame3d : nullptr);

  // GPU times are gathered only while a frame log is kept; a negative time is skipped.
  if (frame_log_ && machine.field >= kGpuFromField) {
    const double gpu = renderer_->gpu_time();
    if (gpu >= 0) {
      gpu_times.push_back(gpu);
      if (gpu_from != 0 && machine.field >= gpu_from) gpu_times_from.push_back(gpu);
      if (gpu > kSlowGpuMs && slow_fields.size() < kSlowFieldsKept) slow_fields.push_back(machine.field);
    }
  }
  // Counting restarts after this field's picture, so the exit report covers what follows it.
  if (sliver_scan_field() != 0 && sliver_scan_field() == machine.field) renderer_->reset_counters();
  return ok;
}

void Presenter::deferred_present(FrameTiming& timing, int64_t drawn_at) {
  // last_deadline is negative on the first field and after a rebase, when there is nothing to wait
  // for.
  if (pacing && last_deadline >= 0) {
    const int64_t target = last_deadline + offset_ns;
    const int64_t before = now();
    if (before > target) {
      timing.missed = 1;
    } else {
      // With the default values the sleep ends about 5.5 ms after the deadline and the spin covers
      // the last 0.5 ms.
      if (target - before > spin_ns) clock_.sleep_ns(target - before - spin_ns);
      const int64_t spin_start = now();
      // spin_until compares with the raw clock, so origin_ is added back.
      clock_.spin_until(target + origin_);
      timing.spin_ns = now() - spin_start;
    }
  }
  // Without pacing, present has already shown the picture and only its time is noted.
  if (pacing) {
    timing.shown_ns = now();
    std::string error;
    if (!renderer_->present_pending(error)) report_present_error(error);
  } else {
    timing.shown_ns = drawn_at;
  }
  timing.presents = 1;
}

void Presenter::field_clock(FrameTiming& timing) {
  clock_count += 1;
  // Multiplying before dividing keeps the fraction from adding up: counts 1, 2 and 3 give
  // 16,683,333, 33,366,666 and exactly 50,050,000 ns.
  int64_t deadline = clock_base + int64_t(clock_count * uint64_t(kFieldNumerator) / 3);
  // Without this restart a long stop would be followed by a burst of fields with no wait.
  if (deadline < now() - kRebaseLateNs) {
    clock_base = now();
    clock_count = 0;
    deadline = clock_base;
    timing.resync = true;
  }
  // The unpaced wait rounds up to whole milliseconds, 1.2 ms to 2 ms, and so can end up to a
  // millisecond late; the deadlines still keep the same rate.
  if (pacing) {
    clock_.sleep_ns(deadline - now());
  } else {
    while (now() < deadline) clock_.sleep_ns((deadline - now() + 999'999) / 1'000'000 * 1'000'000);
  }
  last_deadline = deadline;
  const int64_t wake = now();
  timing.deadline_ns = deadline;
  timing.wake_ns = wake;
  timing.late_ns = wake - deadline;
  timing.interval_ns = last_wake_ < 0 ? 0 : wake - last_wake_;
  last_wake_ = wake;
}

// Does not wait. It keeps last_wake_ current so that the interval is right once field_clock takes
// over.
void Presenter::beam_clock(FrameTiming& timing) {
  const int64_t wake = now();
  timing.deadline_ns = beam_.first_flip >= 0 ? beam_.first_flip : timing.start_ns;
  timing.wake_ns = wake;
  timing.late_ns = 0;
  timing.interval_ns = last_wake_ < 0 ? 0 : wake - last_wake_;
  last_wake_ = wake;
}

// The beam calls this through the constructor's callback. The field clock starts afresh, since its
// old base lies as far back as the beam ran, and deferral returns if pacing is on.
void Presenter::rebase_after_beam() {
  renderer_->set_present_deferred(pacing);
  clock_base = now();
  clock_count = 0;
  last_deadline = -1;
}

void Presenter::apply_settings(const Settings& s) {
  const int32_t r = effective_resolution(s);
  // A change between exact (0) and scaled is not taken up here: 1 to 2 applies, 0 to 2 leaves 0.
  if ((resolution == 0) == (r == 0)) resolution = r;
  if (resolution != 0) {
    display.display = s.display;
    display.crt_mask = s.crt_mask;
    display.strength = float(s.crt_strength) / 100.0f;
    display.beam_brightness = float(s.crt_beam_brightness) / 100.0f;
    // Choosing CRT again later does not restart the beam here.
    if (beam_.active && display.display != 1) beam_.beam_off("the settings menu chose the HD version");
    renderer_->set_display(display);
  }
  renderer_->set_texture_filter(s.texture_filter, s.anisotropy);
  aspect = s.aspect;
  hud = s.hud;
  polygons_.valid = false;
  // Renderer and draw distance come from the launch settings, so only the aspect follows the menu;
  // an aspect of 0 or less passes 2.4.
  hooks_.set_host_drawing(started.renderer == 1 && effective_resolution(started) != 0, started.draw_distance == 1,
                          s.aspect > 0 ? s.aspect : 2.4);
  if (s.fullscreen != applied.fullscreen) window_->set_fullscreen(s.fullscreen);
  // The size is set only for a new scale or on leaving fullscreen, so other changes keep a window
  // the player resized.
  if (!s.fullscreen && (s.scale != applied.scale || applied.fullscreen)) {
    int32_t w = 0, h = 0;
    window_size(s, w, h);
    window_->set_size(w, h);
  }
  // Last, because the window tests above compare with the previous settings.
  applied = s;
}

}  // namespace kelvarn::app
