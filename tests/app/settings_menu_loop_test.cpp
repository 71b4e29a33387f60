// The settings menu's loop under the presenter, with the fake window, renderer and sound output on
// the virtual clock.
#include "app/settings_menu_loop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "menu_fixture.h"
#include "presenter_fixture.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

constexpr PadWord kRight = 0x8000, kA = 0x0400, kB = 0x0100, kL = 0x0008;
using Pads = std::array<PadWord, 2>;

// A missing file reads as an empty string, so a later search for text in it simply finds nothing.
std::string contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SettingsMenuLoopTest : public PresenterTest {
 protected:
  // A presenter with the menu attached; the file says the menu was shown unless told otherwise.
  SettingsMenu& attach(int32_t resolution = 2, bool shown = true, bool interactive = true) {
    // A presenter the test has already made, such as one with a beam, is kept, and the resolution
    // is then ignored. Reset the presenter first to get a new one.
    if (!presenter) make(resolution);
    Settings s = init_settings();
    s.settings_shown = shown;
    menu.emplace(fixture_menu(s, {}, ini(), interactive));
    // The restart query and the shot's values are handed over in this call, so a test sets them
    // before attach(). The presenter keeps a pointer to the menu.
    presenter->attach_settings_menu(&*menu, s, restart_query, shot_field, (dir / "shot.ppm").string(), shot_row,
                                    write_shot);
    return *menu;
  }

  std::string ini() const { return (dir / "kelvarn.ini").string(); }

  // The pads of each menu frame in turn from the next opening on, then nothing held; at_frame runs
  // at each menu frame. A menu that never closes ends the run.
  void script(std::vector<Pads> frames) {
    // Each script counts its menu frames from 0 again. The frames are captured by value because
    // the caller's list is gone by the time the window is pumped.
    menu_frames = 0;
    window.on_pump = [this, frames](int32_t) {
      // The window is pumped during ordinary fields too. Those pumps must not use up scripted
      // frames.
      if (!window.menu_open) return;
      // Closing the window is what breaks the menu's loop here. Without this limit a menu that
      // ignores its script would hang the test.
      if (menu_frames > 1000) {
        ADD_FAILURE() << "the menu did not close";
        window.open = false;
      }
      window.pads = menu_frames < frames.size() ? frames[menu_frames] : Pads{};
      // The hook runs after the pads are set and before the count goes up, so it sees the index of
      // the current frame, starting at 0.
      if (at_frame) at_frame(menu_frames);
      ++menu_frames;
    };
  }

  test::TempDir dir;
  std::optional<SettingsMenu> menu;
  std::function<bool()> restart_query;
  // At 0 no shot is taken. Any other value is the field at which the menu is drawn to a file and
  // the run stops.
  uint64_t shot_field = 0;
  int32_t shot_row = 0;
  PictureFileWriter write_shot;
  // This stays in place across scripts until a test replaces it.
  std::function<void(size_t)> at_frame;
  size_t menu_frames = 0;
};

// Attaching stores the running settings as the state that later changes are compared with.
// Applying the same settings again therefore makes no window call, and changing the scale from 5
// to 6 makes exactly one.
TEST_F(SettingsMenuLoopTest, AttachingTakesTheRunningSettings) {
  make(2);
  Settings running = init_settings();
  running.scale = 5;
  running.fullscreen = false;
  running.renderer = 0;
  SettingsMenu attached = fixture_menu();
  presenter->attach_settings_menu(&attached, running, [] { return true; }, 7, "out.ppm", 3);
  EXPECT_EQ(presenter->menu, &attached);
  EXPECT_EQ(presenter->applied.scale, 5);
  EXPECT_EQ(presenter->started.renderer, 0);
  EXPECT_TRUE(presenter->restart_query && presenter->restart_query());
  EXPECT_EQ(presenter->shot_field, 7u);
  EXPECT_EQ(presenter->shot_file, "out.ppm");
  EXPECT_EQ(presenter->shot_row, 3);
  // Changes are measured against the running settings: the same window sets nothing.
  presenter->apply_settings(running);
  EXPECT_TRUE(window.calls.empty());
  running.scale = 6;
  presenter->apply_settings(running);
  EXPECT_EQ(window.calls.size(), 1u);
}

// One field() call contains the whole visit to the menu: it opens, runs three frames, closes and
// then finishes the field. The sound is already paused at the first menu frame and runs again
// afterwards, with just the one push of the field itself.
TEST_F(SettingsMenuLoopTest, TheKeyOpensAFrozenMenuThatPausesTheSound) {
  attach();
  window.width = 1600, window.height = 900;
  renderer.menu_ok = true;
  std::vector<bool> paused;
  std::vector<int64_t> frame_times;
  at_frame = [&](size_t) {
    paused.push_back(audio.paused);
    frame_times.push_back(clock.now_ns());
  };
  // The closing B comes from pad 2, so either pad can work the menu.
  script({{0, 0}, {0, 0}, {0, kB}});
  window.settings_key = true;
  field();
  EXPECT_FALSE(window.settings_key);
  EXPECT_EQ(paused, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(audio.paused);
  EXPECT_EQ(audio.pushes, 1);
  EXPECT_EQ(window.menu_open_calls, (std::vector<bool>{true, false}));
  ASSERT_EQ(frame_times.size(), 3u);
  // Menu frames are 8 ms apart on the virtual clock, independent of the field rate.
  EXPECT_EQ(frame_times[1] - frame_times[0], 8'000'000);
  // Two frames drawn; the closing frame draws nothing.
  ASSERT_EQ(renderer.menu_pictures.size(), 2u);
  EXPECT_EQ(renderer.menu_areas[0], (gfx::WindowArea{1600, 900, 4.0 / 3.0}));
  EXPECT_EQ(renderer.menu_pictures[0].width, 320);
  EXPECT_EQ(renderer.menu_pictures[0].height, 240);
  EXPECT_FLOAT_EQ(renderer.menu_pictures[0].shade, 0.55f);
  EXPECT_EQ(renderer.menu_shots_asked, (std::vector<bool>{false, false}));
  EXPECT_FALSE(menu->open);
  EXPECT_FALSE(std::filesystem::exists(ini()));  // nothing changed, the file had seen the menu

  // The next field runs without the menu.
  field();
  EXPECT_EQ(renderer.menu_pictures.size(), 2u);
}

// The renderer refuses every menu draw here. The first opening has three frames before B, yet
// prints a single line, and the second opening prints its own.
TEST_F(SettingsMenuLoopTest, AFailedMenuDrawIsPrintedOnceAnOpening) {
  attach();
  script({{0, 0}, {0, 0}, {0, 0}, {kB, 0}});
  window.settings_key = true;
  CaptureStderr();
  field();
  script({{0, 0}, {kB, 0}});
  window.settings_key = true;
  field();
  EXPECT_EQ(GetCapturedStderr(), "play: settings menu: no picture drawn yet\nplay: settings menu: no picture drawn yet\n");
}

// The menu opens without the key when the file says it was never shown, and writes that it has
// been shown when it closes.
TEST_F(SettingsMenuLoopTest, ItOpensByItselfOnceOnAFirstStart) {
  attach(2, false);
  at_frame = [&](size_t f) {
    if (f == 0) EXPECT_TRUE(menu->intro);
  };
  script({{0, 0}, {kB, 0}});
  field();
  EXPECT_EQ(menu_frames, 2u);
  EXPECT_NE(contents(ini()).find("settings_shown = true"), std::string::npos);
  // Even with the flag cleared again, the same presenter does not open the menu a second time by
  // itself.
  menu->file_settings.settings_shown = false;
  field();
  EXPECT_EQ(menu_frames, 2u);

  // Not from an input script, and not without its font (the settings key then stays set too).
  presenter.reset();
  attach(2, false, false);
  field();
  EXPECT_EQ(menu_frames, 2u);
  presenter.reset();
  attach(2, false);
  menu->font.loaded = false;
  window.settings_key = true;
  field();
  EXPECT_EQ(menu_frames, 2u);
  EXPECT_TRUE(window.settings_key);
}

// The window closes at menu frame 2, after Right has changed a setting at frame 1. The change must
// reach the file and the window must be told that the menu is closed before StopRun leaves the
// field.
TEST_F(SettingsMenuLoopTest, AWindowCloseWritesAndStops) {
  attach(2, false);
  at_frame = [&](size_t f) {
    if (f == 2) window.open = false;
  };
  script({{0, 0}, {kRight, 0}});  // the version: CRT
  EXPECT_THROW(field(), orv::Machine::StopRun);
  EXPECT_EQ(window.menu_open_calls, (std::vector<bool>{true, false}));
  const std::string text = contents(ini());
  EXPECT_NE(text.find("display = crt"), std::string::npos);
  EXPECT_NE(text.find("settings_shown = true"), std::string::npos);
}

// Fields 1 and 2 run normally and the third takes the shot. The scripted B presses must not close
// the menu before its picture is written.
TEST_F(SettingsMenuLoopTest, TheShotWritesThePictureAndStops) {
  gfx::RgbPicture written;
  std::string written_to;
  write_shot = [&](const std::string& file, const gfx::RgbPicture& picture) {
    written_to = file;
    written = picture;
    return true;
  };
  shot_field = 3;
  shot_row = 18;
  attach();
  renderer.menu_ok = true;
  script({{kB, 0}, {kB, 0}});  // a shot takes no input
  field();
  field();
  EXPECT_EQ(menu_frames, 0u);
  CaptureStdout();
  EXPECT_THROW(field(), orv::Machine::StopRun);
  EXPECT_EQ(GetCapturedStdout(), "play: settings menu shot at field 3: " + (dir / "shot.ppm").string() + "\n");
  EXPECT_EQ(written_to, (dir / "shot.ppm").string());
  // The written picture is the one the renderer returned for the shot, with the cursor on the row
  // that was asked for.
  EXPECT_EQ(written.rgb, renderer.menu_shot.rgb);
  EXPECT_EQ(menu->cursor, 18);
  EXPECT_EQ(renderer.menu_shots_asked, (std::vector<bool>{true}));
  EXPECT_EQ(window.menu_open_calls, (std::vector<bool>{true, false}));
}

// A writer that returns false and a missing writer give the same message. In each case the run
// still ends with StopRun, so a failed shot cannot leave the game running.
TEST_F(SettingsMenuLoopTest, AShotThatCannotBeWrittenIsPrinted) {
  shot_field = 1;
  for (bool with_writer : {true, false}) {
    presenter.reset();
    write_shot = with_writer ? PictureFileWriter([](const std::string&, const gfx::RgbPicture&) { return false; })
                             : PictureFileWriter();
    attach();
    renderer.menu_ok = true;
    CaptureStderr();
    EXPECT_THROW(field(), orv::Machine::StopRun);
    EXPECT_EQ(GetCapturedStderr(), "play: cannot write " + (dir / "shot.ppm").string() + "\n");
  }
  // A failed draw leaves nothing to write: the run still stops.
  presenter.reset();
  attach();
  renderer.menu_ok = false;
  CaptureStderr();
  EXPECT_THROW(field(), orv::Machine::StopRun);
  EXPECT_EQ(GetCapturedStderr(), "play: settings menu: no picture drawn yet\n");
}

// Each pass opens the menu and presses Right once on the logic rate row. At resolution 2 the rate
// goes to 30 and then to 60, while at resolution 0 it stays at 30 both times.
TEST_F(SettingsMenuLoopTest, TheGameLogicRateFollowsTheMenu) {
  struct Case {
    int32_t resolution;
    uint8_t after_30, after_60;
  };
  for (const Case c : {Case{2, 30, 60}, Case{0, 30, 30}}) {
    presenter.reset();
    attach(c.resolution);
    at_frame = [&](size_t f) {
      // The cursor is placed at frame 0 so that the Right press at frame 1 lands on this row.
      if (f == 0) menu->set_menu_cursor(14);
    };
    for (const uint8_t expected : {c.after_30, c.after_60}) {
      script({{0, 0}, {kRight, 0}, {0, 0}, {kB, 0}});
      window.settings_key = true;
      field();
      EXPECT_EQ(m.tick, expected) << c.resolution;
    }
  }
}

// Time spent in the menu must not count as late fields or odd flip intervals, and the buttons that
// closed it must not reach the game.
TEST_F(SettingsMenuLoopTest, ClosingRebasesTheClocksAndMasksHeldButtons) {
  window.refresh_hz = 240;
  make_beam();
  ASSERT_TRUE(presenter->beam().active);
  attach();
  for (int i = 0; i < 5; ++i) field();
  CrtBeam& beam = presenter->beam();
  // These stale values are planted so that the checks below prove closing the menu resets them,
  // not merely that they were never set.
  beam.first_field = false;
  beam.extra_refreshes = 2;
  beam.restart = true;
  beam.last_flip = beam.rate_start_flip = beam.measure_start_flip = 77;
  presenter->last_deadline = 12345;
  presenter->held_pads = {};
  // B closes the menu with L held on pad 1 and A on pad 2.
  script({{0, 0}, {kB | kL, kA}});
  window.settings_key = true;
  field();
  ASSERT_TRUE(beam.active);
  // Whatever is held at the closing frame is remembered for each pad and kept from the game until
  // it is let go.
  EXPECT_EQ(presenter->held_pads, (Pads{kB | kL, kA}));
  EXPECT_EQ(m.pads, (Pads{0, 0}));
  EXPECT_TRUE(beam.first_field);
  EXPECT_EQ(beam.last_flip, -1);
  EXPECT_EQ(beam.extra_refreshes, 0);
  EXPECT_FALSE(beam.restart);
  EXPECT_EQ(beam.rate_start_flip, -1);
  EXPECT_EQ(beam.measure_start_flip, -1);
  window.pads = {kL, kA};
  field();
  EXPECT_EQ(m.pads, (Pads{0, 0}));
  // Releasing L lifts its mask, so the next press on pad 1 gets through. Pad 2 never lets go of A,
  // so its mask holds to the end.
  window.pads = {0, kA};  // pad 1 lets go of L
  field();
  window.pads = {kL, kA};
  field();
  EXPECT_EQ(m.pads, (Pads{kL, 0}));
}

// Closing the menu starts a new clock base, and the field that contained the menu counts as the
// first one after it. The next field keeps that base, so its deadline is two periods on: 2 x
// 16,683,333 = 33,366,666 ns.
TEST_F(SettingsMenuLoopTest, ClosingRebasesTheFieldClock) {
  make(2);
  attach();
  for (int i = 0; i < 3; ++i) field();
  script({{0, 0}, {kB, 0}});
  window.settings_key = true;
  field();
  EXPECT_EQ(presenter->clock_count, 1u);
  EXPECT_EQ(presenter->last_deadline, presenter->clock_base + 16'683'333);
  const int64_t base = presenter->clock_base;
  field();
  EXPECT_EQ(presenter->clock_base, base);
  EXPECT_EQ(presenter->last_deadline, base + 33'366'666);
}

TEST_F(SettingsMenuLoopTest, ARestartAskedForQueriesPlay) {
  int32_t queries = 0;
  bool relaunched = false;
  // The query reads relaunched by reference, so the test can change its answer after the menu has
  // been attached.
  restart_query = [&] {
    ++queries;
    return relaunched;
  };
  attach();
  renderer.menu_ok = true;
  // This only prepares a visit to the menu: Right on the renderer row, then A on RESTART. The
  // following field() call plays it.
  auto choose_restart = [&] {
    at_frame = [&](size_t f) {
      if (f == 0) menu->set_menu_cursor(9);  // the renderer
      if (f == 2) menu->set_menu_cursor(17);  // RESTART
    };
    script({{0, 0}, {kRight, 0}, {0, 0}, {kA, 0}});
    window.settings_key = true;
  };
  choose_restart();
  CaptureStderr();
  field();
  EXPECT_EQ(GetCapturedStderr(), "play: Kelvarn could not be started again\n");
  EXPECT_EQ(queries, 1);
  // A refused restart clears the request and the game goes on. Otherwise the request would still
  // stand at the next visit.
  EXPECT_FALSE(menu->restart_requested);
  relaunched = true;
  choose_restart();  // back to modern: nothing waits for a restart, A does nothing, B closes
  // Replaces the script just set by choose_restart(). A has no effect this time, so without the
  // added B the menu would stay open.
  script({{0, 0}, {kRight, 0}, {0, 0}, {kA, 0}, {kB, 0}});
  field();
  EXPECT_EQ(queries, 1);
  // The third visit changes the renderer away from the started one again, so RESTART works, and
  // this time the query succeeds and the run stops.
  choose_restart();
  EXPECT_THROW(field(), orv::Machine::StopRun);
  EXPECT_EQ(queries, 2);
}

}  // namespace
}  // namespace kelvarn::app
