#pragma once
// `kelvarn play`: the game in a window with sound and pads, the saves kept on disk after every
// change, the settings menu, until the player closes the window.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/host_audio.h"
#include "app/host_window.h"
#include "app/modern_hooks.h"
#include "app/play_settings.h"
#include "app/presenter_clock.h"
#include "game/boot_and_run.h"
#include "gfx/renderer.h"

namespace kelvarn::cd {
class ChdDisc;
class Iso9660;
}  // namespace kelvarn::cd

namespace kelvarn::app {

class InputScript;
class Presenter;

// The host objects play makes and the game it runs; the real ones by default, fakes in tests.
struct PlayHost {
  std::function<std::unique_ptr<HostWindow>(const std::string& title, int32_t width, int32_t height,
                                            bool fullscreen, std::string& error)>
      make_window = app::make_window;
  std::function<std::unique_ptr<gfx::Renderer>(std::string& error)> make_renderer = make_play_renderer;
  std::function<std::unique_ptr<HostAudio>(cd::ChdDisc* disc, std::string& error)> make_audio = app::make_audio;
  game::GameEntry entry = game::real_game_entry();
  PresenterClock* clock = &steady_presenter_clock();
  ModernHooks hooks = real_modern_hooks();

  // The renderer on the GPU, else on the software device with a line saying so; null with the reason
  // when neither can be made.
  static std::unique_ptr<gfx::Renderer> make_play_renderer(std::string& error);
};

// args[0] is "play"; launch is the list the settings menu's restart starts again. Exit code: 0 the
// run stopped, 1 an error was reported, 2 usage error; a fatal error in the game ends the process
// with 3.
int play(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args, PlaySettings settings,
         std::vector<std::string> launch, const PlayHost& host = PlayHost());

// Every field: the presenter's step, then the script's pads over the window's when there is a script.
void play_field_hook(Presenter& presenter, const InputScript* script, orv::Machine& machine);

// The renderer's depth line at the end of a modern run, on standard output.
void print_depth_stats(const std::string& prefix, const gfx::DepthStats& stats);

// "field: N\nrecent calls:..." for the crash report.
std::string play_crash_context(const orv::Machine& machine);

}  // namespace kelvarn::app
