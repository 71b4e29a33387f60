#pragma once
// Play's window and sound output as the presenter tests script them: pads, window size, the
// settings key, Escape and a close request, frame by frame, with every call the code under test
// made recorded.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/host_audio.h"
#include "app/host_window.h"

namespace kelvarn::test {

class FakeWindow : public app::HostWindow {
 public:
  void* native_handle() override { return this; }
  void size(int32_t& w, int32_t& h) override { w = width, h = height; }
  bool pump() override {
    pumps += 1;
    if (on_pump) on_pump(pumps);
    return open;
  }
  std::array<app::PadWord, 2> read_pads() override { return pads; }
  double refresh_rate() override { return refresh_hz; }
  bool take_settings_key() override {
    const bool key = settings_key;
    settings_key = false;
    return key;
  }
  void set_menu_open(bool on) override {
    menu_open = on;
    menu_open_calls.push_back(on);
  }
  bool take_escape() override {
    const bool taken = escape;
    escape = false;
    return taken;
  }
  void set_fullscreen(bool on) override { calls.push_back(std::string("set_fullscreen ") + (on ? "1" : "0")); }
  void set_size(int32_t w, int32_t h) override {
    calls.push_back("set_size " + std::to_string(w) + "x" + std::to_string(h));
  }

  int32_t width = 1280, height = 960;
  bool open = true;
  std::array<app::PadWord, 2> pads{};
  double refresh_hz = 60;
  bool settings_key = false;
  bool menu_open = false;
  std::vector<bool> menu_open_calls;
  bool escape = false;
  int32_t pumps = 0;
  // Runs at every pump with the count so far: scripts the pads and events of each frame.
  std::function<void(int32_t pumps)> on_pump;
  std::vector<std::string> calls;
};

class FakeAudio : public app::HostAudio {
 public:
  void push_field(orv::Machine&) override { pushes += 1; }
  void set_paused(bool paused) override { this->paused = paused; }
  void set_rate(double ratio) override { rates.push_back(ratio); }
  app::AudioCounters counters() const override { return audio_counters; }

  int32_t pushes = 0;
  bool paused = false;
  std::vector<double> rates;
  app::AudioCounters audio_counters;
};

}  // namespace kelvarn::test
