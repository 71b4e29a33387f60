/*
 * Sets up a playable session and runs the game inside it. play() merges the settings with the
 * command line, opens the saves, makes window, renderer and sound, and ties them together in a
 * Presenter. The game then runs within boot_and_run, and the per-field hook is the way back into
 * this code: it presents the field and, with a script, sets the pads. Window and renderer are
 * required, while sound and the frame log may be absent. The Machine is a shared instance, so what
 * play() hooks into it has to be taken out again at the end.
 */
#include "app/play_command.h"

#include <cstdio>
#include <filesystem>

#include "app/crash_report.h"
#include "app/dispatch.h"
#include "app/frame_log.h"
#include "app/host_process.h"
#include "app/input_script.h"
#include "app/trace_guest.h"
#include "app/menu_font.h"
#include "app/play_options.h"
#include "app/presenter.h"
#include "app/settings_menu.h"
#include "cd/chd_disc.h"
#include "game/render_hooks.h"
#include "game/save_play.h"
#include "gfx/capture_hooks.h"
#include "machine/machine.h"

namespace kelvarn::app {

namespace {

// Leaves the Machine without play's hook and limit however play returns.
struct PlayScope {
  // The hook refers to the presenter and the script, both locals of play(), while the Machine
  // outlives them. Clearing it in a destructor covers the early error returns as well as the
  // normal end.
  orv::Machine& m;
  ~PlayScope() {
    m.per_field_hook = nullptr;
    m.field_limit = 0;
  }
};

gfx::DisplayParams display_params(const Settings& s) {
  gfx::DisplayParams params;
  params.display = s.display;
  params.crt_mask = s.crt_mask;
  // Settings hold percentages and the renderer takes fractions: a strength of 70 becomes 0.7.
  params.strength = float(s.crt_strength) / 100.0f;
  params.refreshes_per_field = 0;
  params.beam_decay = 0.3f;
  params.beam_brightness = float(s.crt_beam_brightness) / 100.0f;
  return params;
}

// The settings shot as PPM, its folder made first (the default one, local/run, may not exist yet).
bool write_settings_shot(const std::string& path, const gfx::RgbPicture& picture) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;  // a folder that cannot be made fails the write below
  // A bare name such as shot.ppm has an empty parent path, and there is no folder to make.
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  return gfx::write_ppm(path, picture);
}

}  // namespace

std::unique_ptr<gfx::Renderer> PlayHost::make_play_renderer(std::string& error) {
  if (std::unique_ptr<gfx::Renderer> renderer = gfx::make_hardware_renderer(error)) return renderer;
  // Without a GPU driver play still runs, on the software device that run, compose and kex1 draw on.
  std::unique_ptr<gfx::Renderer> renderer = gfx::make_renderer(true, error);
  // Printed only when the software renderer exists. If that fails too, the null result goes back
  // and play() reports the error.
  if (renderer) std::fprintf(stderr, "play: no GPU found: drawing in software\n");
  return renderer;
}

void play_field_hook(Presenter& presenter, const InputScript* script, orv::Machine& m) {
  // Has to come before the script's part: the script's pads must be the last ones written, or the
  // window's would replace them.
  presenter.present_field(m);
  if (!script) return;
  // The subtraction is signed, so a shift larger than the field gives a negative index instead of
  // a huge one. Field 100 with a shift of 30 reads the script at 70.
  const int64_t field = int64_t(m.field) - race_shift(*script, m.read32(TracedWords::kModePointer));
  const uint32_t pads = script->pads_at_index(field);
  // One script word holds both pads, the first in the low half: 0x00020001 gives pads[0] = 1 and
  // pads[1] = 2.
  m.pads[0] = uint16_t(pads);
  m.pads[1] = uint16_t(pads >> 16);
}

void print_depth_stats(const std::string& prefix, const gfx::DepthStats& s) {
  using ull = unsigned long long;
  // Only mode 2 has figures to print; any other mode gets the short line. The casts make each
  // argument match its %llu.
  if (s.mode == 2)
    std::printf(
        "%s: depth: fallback; pictures %llu, fragments %llu (most in a picture %llu, buffer %llu), most in one pixel "
        "%llu, pixels sorted the slow way %llu, pictures over the buffer %llu\n",
        prefix.c_str(), ull(s.pictures), ull(s.fragments), ull(s.most_in_picture), ull(s.buffer_capacity),
        ull(s.most_in_pixel), ull(s.slow_sorted_pixels), ull(s.pictures_over_buffer));
  else
    std::printf("%s: depth: rov\n", prefix.c_str());
}

std::string play_crash_context(const orv::Machine& m) {
  return "field: " + std::to_string(m.field) + "\nrecent calls:" + m.recent_calls() + "\n";
}

int play(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args, PlaySettings settings,
         std::vector<std::string> launch, const PlayHost& host) {
  orv::Machine& m = orv::Machine::instance();
  const Settings file_settings = settings.settings;
  // The command line changes only this copy. The settings menu later gets both, so it can tell the
  // file's values from those of this run.
  Settings running = file_settings;
  PlayOptions o;
  std::string error;
  switch (parse_play_options(args, settings.path, running, o, error)) {
    case PlayParse::ok: break;
    case PlayParse::usage: return usage();
    case PlayParse::refused: return report_error(error);
  }
  // Must follow the parsing, whose list of keys it takes, and come before the size, display and
  // tick are worked out from running.
  apply_crt_rule(running, o.command_line_keys);

  if (!game::open_play_saves(o.save_path, o.baseline_path, error)) return report_error(error);
  install_crash_handler("local/logs", [&m] { return play_crash_context(m); });
  PlayScope scope{m};
  const int32_t resolution = effective_resolution(running);

  int32_t width = 0, height = 0;
  window_size(running, width, height);
  // Each side is overridden on its own, and 0 means not given: with only a width of 1920 the
  // height stays the one from window_size.
  if (o.window_width != 0) width = o.window_width;
  if (o.window_height != 0) height = o.window_height;
  std::unique_ptr<HostWindow> window = host.make_window("Kelvarn", width, height, running.fullscreen, error);
  if (!window) return report_error(error);
  std::unique_ptr<gfx::Renderer> renderer = host.make_renderer(error);
  if (!renderer) return report_error(error);
  renderer->set_depth_mode(running.depth);
  renderer->set_texture_filter(running.texture_filter, running.anisotropy);
  const gfx::DisplayParams params = display_params(running);
  renderer->set_display(params);
  m.tick = uint8_t(effective_tick(running));

  std::unique_ptr<HostAudio> audio = host.make_audio(&disc, error);
  // Missing sound does not end the run; the presenter is then given a null audio pointer. A frame
  // log that cannot be opened is treated the same way below.
  if (!audio) std::fprintf(stderr, "play: no sound: %s\n", error.c_str());
  std::unique_ptr<FrameLog> frame_log;
  if (!running.frame_log.empty()) {
    // The beam columns are asked for only when the beam is on, the display is the CRT one and the
    // resolution is not 0.
    const bool beam_columns = running.crt_beam && running.display == 1 && resolution != 0;
    frame_log = open_frame_log(running.frame_log, error, beam_columns);
    if (!frame_log) std::fprintf(stderr, "play: %s (no frame log)\n", error.c_str());
  }

  // The presenter gets plain pointers to window, renderer, audio and frame log. These are declared
  // before it, so they are destroyed after it; keep that order.
  Presenter presenter(window.get(), renderer.get(), audio.get(), running.aspect, frame_log.get(), resolution,
                      running.hud, running.renderer, params, running.crt_beam, *host.clock, host.hooks);
  // Resolution 0 turns the modern drawing off even when the modern renderer is chosen, and float
  // geometry with it.
  const bool modern = running.renderer == 1 && resolution != 0;
  // Without an aspect in the settings, 2.4 is passed instead of 0.
  host.hooks.set_host_drawing(modern, running.draw_distance == 1, running.aspect > 0 ? running.aspect : 2.4);
  host.hooks.set_float_geometry(modern && running.geometry == 1);

  SettingsMenu menu(settings.path, file_settings, running, o.command_line_keys, o.menu_may_open);
  load_settings_menu(menu, files);
  presenter.attach_settings_menu(&menu, running, [launch] { return relaunch(launch); }, o.shot_field, o.shot_file,
                                 o.shot_row, write_settings_shot);
  // Points into o, which lives until play() returns. Null tells the hook to leave the pads alone.
  const InputScript* script = o.script_loaded ? &o.script : nullptr;
  m.field_limit = o.fields;
  // Set before the boot, because boot_and_run returns only when the run is over.
  m.per_field_hook = [&presenter, script](orv::Machine& machine) { play_field_hook(presenter, script, machine); };

  // The game's 3D routines report to the capture, which records only while the presenter has it on.
  game::RenderHooksScope capture_scope(gfx::capture_hooks());
  if (!game::boot_and_run(m, disc.tracks(), disc, files, error, host.entry)) return report_error(error);
  // The renderer is still alive here, so its figures cover the whole run.
  if (running.renderer == 1) print_depth_stats("play", renderer->depth_stats());
  std::printf("play: stopped at field %llu\n", static_cast<unsigned long long>(m.field));
  std::fflush(stdout);
  return 0;
}

}  // namespace kelvarn::app
