/*
 * Runs the menu as a nested loop inside the game's frame: sound is paused, then each pass pumps
 * the window, feeds input to the menu, applies changes and draws. On a normal close it resets the
 * timing state and resumes the sound; the other ways out throw StopRun.
 */
#include "app/settings_menu_loop.h"

#include <cstdio>

#include "app/menu_input.h"
#include "app/menu_picture.h"
#include "app/presenter.h"
#include "app/settings_menu.h"
#include "machine/machine.h"

namespace kelvarn::app {
namespace {

constexpr int64_t kMenuFrameNs = 8'000'000;  // about 125 menu frames a second
constexpr float kShadeUnderMenu = 0.55f;

}  // namespace

void settings_menu_loop(Presenter& p, orv::Machine& machine, bool intro) {
  HostWindow& window = *p.window_;
  SettingsMenu& menu = *p.menu;
  if (p.audio_) p.audio_->set_paused(true);
  window.set_menu_open(true);
  // Drops a pending settings key press, so the one that opened the menu is not read again as input
  // in the first frame.
  window.take_settings_key();
  menu.open_menu(intro);
  const bool shot = p.shot_field != 0;
  if (shot) menu.set_menu_cursor(p.shot_row);

  MenuPicture picture;
  bool draw_error_printed = false;
  while (menu.open) {
    const int64_t t0 = p.clock_.now_ns();
    if (!window.pump()) {
      // A closing window is passed to the menu as an escape press before the run is stopped.
      menu_pad_input(menu, {0, 0, false, true});
      window.set_menu_open(false);
      throw orv::Machine::StopRun{};
    }
    const std::array<PadWord, 2> pads = window.read_pads();
    const MenuInput input{pads[0], pads[1], window.take_settings_key(), window.take_escape()};
    if (!shot) menu_pad_input(menu, input);
    Settings changed;
    if (menu.take_menu_changes(changed)) {
      p.apply_settings(changed);
      // Read after apply_settings so that the tick follows the presenter's resolution; at original
      // it is 30 whatever the setting says.
      machine.tick = p.resolution != 0 && changed.tick == 60 ? 60 : 30;
    }
    if (menu.open) {
      draw_menu_picture(menu, picture);
      int32_t width = 0, height = 0;
      window.size(width, height);
      gfx::RgbPicture shown;
      std::string error;
      const bool drawn = p.renderer_->draw_settings_menu(
          window.native_handle(), {width, height, p.aspect},
          {picture.width, picture.height, picture.rgba.data(), kShadeUnderMenu}, error, shot ? &shown : nullptr);
      if (!drawn && !draw_error_printed) {
        std::fprintf(stderr, "play: settings menu: %s\n", error.c_str());
        draw_error_printed = true;
      }
      if (shot) {
        if (!shown.rgb.empty()) {
          if (p.write_shot_ && p.write_shot_(p.shot_file, shown)) {
            std::printf("play: settings menu shot at field %llu: %s\n", static_cast<unsigned long long>(machine.field),
                        p.shot_file.c_str());
            std::fflush(stdout);
          } else {
            std::fprintf(stderr, "play: cannot write %s\n", p.shot_file.c_str());
          }
        }
        window.set_menu_open(false);
        throw orv::Machine::StopRun{};
      }
    }
    // Sleeps for what is left of the frame: after 3 ms of work, 5 ms.
    p.clock_.sleep_ns(t0 + kMenuFrameNs - p.clock_.now_ns());
  }
  window.set_menu_open(false);
  if (p.audio_) p.audio_->set_paused(false);

  // No field ran while the menu was open: the game goes on from a fresh field clock.
  p.clock_base = p.now();
  p.clock_count = 0;
  p.last_deadline = -1;
  CrtBeam& beam = p.beam_;
  if (beam.active) {
    // The beam's flip times date from before the pause and would spoil its measurements, so it
    // starts again as on a first field.
    beam.first_field = true;
    beam.extra_refreshes = 0;
    beam.restart = false;
    beam.last_flip = -1;
    beam.rate_start_flip = -1;
    beam.measure_start_flip = -1;
  }
  // Buttons still down from the menu are recorded as held.
  p.held_pads = window.read_pads();

  if (!menu.restart_requested) return;
  // Cleared before the query, so a failed restart is not tried again at the next close.
  menu.restart_requested = false;
  if (!p.restart_query) return;
  if (p.restart_query()) throw orv::Machine::StopRun{};
  std::fprintf(stderr, "play: Kelvarn could not be started again\n");
}

}  // namespace kelvarn::app
