#pragma once
// `kelvarn play` in the test process: the synthetic disc and game of the run fixture, the fake
// window, renderer and sound output on a virtual clock, each noting when play destroys it, and the
// backup library's state put back around every test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/play_command.h"
#include "game/ket_device.h"
#include "game/save_file.h"
#include "game/save_odd_pads.h"
#include "game/save_side_file.h"
#include "machine/machine.h"
#include "run_fixture.h"
#include "support/fake_host.h"
#include "support/fake_renderer.h"
#include "support/temp_dir.h"
#include "support/virtual_clock.h"

namespace kelvarn::app {

// What the fakes saw, kept after play has destroyed them.
struct PlayRecord {
  std::vector<std::string> events;  // "make window", "destroy renderer", ...
  std::string title;
  int32_t width = 0, height = 0;
  bool fullscreen = false;
  int32_t presents = 0;
  std::vector<std::string> renderer_calls;
  std::vector<std::string> host_drawing;  // "on full aspect" per call
  std::vector<bool> float_geometry;
  std::vector<bool> menu_open_calls;  // the window told that the settings menu opened or closed
};

struct RecordedWindow : test::FakeWindow {
  explicit RecordedWindow(PlayRecord& r) : record(r) {}
  ~RecordedWindow() override {
    record.menu_open_calls = menu_open_calls;
    record.events.push_back("destroy window");
  }
  PlayRecord& record;
};

struct RecordedRenderer : test::FakeRenderer {
  RecordedRenderer(test::VirtualClock& clock, PlayRecord& r) : FakeRenderer(clock), record(r) {}
  ~RecordedRenderer() override {
    record.presents = count("present_scaled_picture") + count("present_picture");
    record.renderer_calls = calls;
    record.events.push_back("destroy renderer");
  }
  PlayRecord& record;
};

struct RecordedAudio : test::FakeAudio {
  explicit RecordedAudio(PlayRecord& r) : record(r) {}
  ~RecordedAudio() override { record.events.push_back("destroy audio"); }
  app::AudioCounters counters() const override {
    record.events.push_back("audio counters");  // the presenter's end-of-play report
    return FakeAudio::counters();
  }
  PlayRecord& record;
};

class PlayFixture : public testing::Test {
 protected:
  void SetUp() override {
    orv::Machine::reset_for_tests();
    reset_saves();
    ::setenv("KELVARN_PRESENT_PRIORITY", "0", 1);
  }
  void TearDown() override {
    orv::Machine::reset_for_tests();
    reset_saves();
    ::unsetenv("KELVARN_PRESENT_PRIORITY");
  }
  static void reset_saves() {
    // The backup library's process-wide state as at start: devices empty, no side file, no hook.
    game::save_devices() = {game::empty_device(game::kInternalDevice), game::empty_device(game::kCartridgeDevice)};
    game::save_trailer().fill(0);
    game::odd_pads().clear();
    game::save_sides().clear();
    game::open_odd_pads_file("");
    game::set_backup_changed_hook({});
  }

  // The fakes in place of the real host objects; window_ready runs on the window play makes.
  PlayHost fake_host() {
    PlayHost host;
    host.make_window = [this](const std::string& title, int32_t w, int32_t h, bool fullscreen, std::string& error)
        -> std::unique_ptr<HostWindow> {
      if (!window_error.empty()) {
        error = window_error;
        return nullptr;
      }
      record.events.push_back("make window");
      record.title = title, record.width = w, record.height = h, record.fullscreen = fullscreen;
      auto window = std::make_unique<RecordedWindow>(record);
      if (window_ready) window_ready(*window);
      return window;
    };
    host.make_renderer = [this](std::string&) -> std::unique_ptr<gfx::Renderer> {
      record.events.push_back("make renderer");
      auto renderer = std::make_unique<RecordedRenderer>(clock, record);
      renderer->menu_ok = menu_drawn;
      return renderer;
    };
    host.make_audio = [this](cd::ChdDisc*, std::string& error) -> std::unique_ptr<HostAudio> {
      if (no_audio) {
        error = "no audio output device";
        return nullptr;
      }
      record.events.push_back("make audio");
      return std::make_unique<RecordedAudio>(record);
    };
    host.entry = entry;
    host.clock = &clock;
    host.hooks.set_host_drawing = [this](bool on, bool full, double aspect) {
      record.host_drawing.push_back(std::to_string(on) + " " + std::to_string(full) + " " + std::to_string(aspect));
    };
    host.hooks.set_float_geometry = [this](bool on) { record.float_geometry.push_back(on); };
    return host;
  }

  // Plays the synthetic disc (or another) with the words after "play", the settings file and a
  // missing baseline in the test's folder, capturing both streams.
  int play(std::vector<std::string> words, const SyntheticDisc& disc = synthetic_disc()) {
    if (!disc.disc || !disc.files) return -1;
    // Each play as a new process would meet it.
    orv::Machine::reset_for_tests();
    reset_saves();
    record = {};
    words.insert(words.begin(), {"play", "--settings", settings_file(), "--saveram", (temp / "none.bin").string()});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    PlaySettings settings = load_play_settings(words);
    const int code = app::play(*disc.disc, *disc.files, words, std::move(settings), {"kelvarn"}, fake_host());
    stderr_text = testing::internal::GetCapturedStderr();
    stdout_text = testing::internal::GetCapturedStdout();
    return code;
  }

  std::string settings_file() const { return (temp / "kelvarn.ini").string(); }
  std::string save_file() const { return (temp / "kelvarn.sav").string(); }

  test::TempDir temp;
  test::VirtualClock clock;
  PlayRecord record;
  game::GameEntry entry = synthetic_game();
  std::string window_error;
  bool no_audio = false;
  bool menu_drawn = false;  // the renderer draws the settings menu (and its shot)
  std::function<void(RecordedWindow&)> window_ready;
  std::string stdout_text;
  std::string stderr_text;
};

}  // namespace kelvarn::app
