// Run's picture step on the synthetic game with a renderer that draws plain pictures and a fake
// modern renderer: the choice of picture, the widescreen check, the CRT pictures and their beam,
// the capture switches and the end report.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>

#include "app/crt_frames.h"
#include "gfx/capture_state.h"
#include "gfx/host_draw_state.h"
#include "machine/devices.h"
#include "machine/kex1_device.h"
#include "machine/machine.h"
#include "run_fixture.h"
#include "support/chain_race_frame.h"
#include "support/fake_renderer.h"
#include "support/kex1_table.h"
#include "support/kex2_cases.h"
#include "support/kex2_reference.h"
#include "support/kex2_state.h"
#include "support/virtual_clock.h"
#include "support/wide_race_frame.h"

namespace kelvarn::app {
namespace {

// Pictures of the asked size in one grey; picture B of the widescreen check (drawn with the HUD
// fixed) gets a dot changed where the test says.
struct PictureRenderer : test::FakeRenderer {
  struct Crt {
    bool previous;
    int32_t source_width, source_height, width, height;
    gfx::ViewRect view;
    gfx::DisplayParams params;
    gfx::BeamTiming timing;
  };
  // What the renderer was asked is left in the logs when the run lets it go.
  PictureRenderer(test::VirtualClock& clock, std::vector<std::string>& call_log, std::vector<Crt>& crt_log)
      : FakeRenderer(clock), call_log_(call_log), crt_log_(crt_log) {}
  ~PictureRenderer() override {
    call_log_ = calls;
    crt_log_ = crts;
  }

  static gfx::RgbPicture grey(int32_t width, int32_t height) {
    return {width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3, 0x40)};
  }
  bool read_picture(const gfx::OrvanePicture&, gfx::RgbPicture& out, std::string&) override {
    calls.push_back("read_picture");
    out = grey(320, 224);
    return true;
  }
  bool read_scaled_picture(const gfx::OrvanePicture&, const gfx::Kex1Frame* kex1, uint64_t, int32_t width,
                           int32_t height, gfx::RgbPicture& out, std::string&, const gfx::Captured3DFrame* frame) override {
    calls.push_back("read_scaled_picture " + std::to_string(width) + "x" + std::to_string(height) + " kex1 " +
                    std::to_string(kex1 != nullptr) + " frame " + (frame ? std::to_string(frame->hud) : "-"));
    if (frame && frame_log) frame_log->push_back(gfx::copy_captured_frame(*frame));
    out = grey(width, height);
    if (frame && frame->hud == 1 && b_dot) out.rgb[size_t(b_dot->second * width + b_dot->first) * 3 + 1] ^= 1;
    return true;
  }
  bool read_crt_picture(const gfx::RgbPicture&, const gfx::RgbPicture* previous, int32_t source_width,
                        int32_t source_height, int32_t width, int32_t height, const gfx::ViewRect& view,
                        const gfx::DisplayParams& params, const gfx::BeamTiming& timing, gfx::RgbPicture& out,
                        std::string& error) override {
    crts.push_back({previous != nullptr, source_width, source_height, width, height, view, params, timing});
    if (crt_fails_at == int32_t(crts.size())) {
      error = "crt pass lost";
      return false;
    }
    out = grey(2, 1);
    return true;
  }

  std::optional<std::pair<int32_t, int32_t>> b_dot;  // x, y in the wide picture
  std::vector<gfx::Captured3DFrame>* frame_log = nullptr;  // the captured frames it was given
  std::vector<Crt> crts;
  int32_t crt_fails_at = 0;  // the n-th CRT picture fails, 0 none

 private:
  std::vector<std::string>& call_log_;
  std::vector<Crt>& crt_log_;
};

// A game whose KEX1 copies its video RAM at every frame change, so that fields have a command list:
// four sprites of no size and the end.
game::GameEntry game_with_commands() {
  return synthetic_game(0, [](uint32_t frame) {
    if (frame != 0) return;
    orv::Machine& m = orv::Machine::instance();
    m.kex1_vram[0x80] = 0x80;
    m.write16(orv::Kex1Device::kBase + orv::Kex1Device::kPlotTrigger, 2);
  });
}

// A polygon command over a box, as the HD picture draws in place of a cut one.
gfx::WideCommand polygon_at(uint32_t address, const gfx::ScreenBox& b) {
  test::Kex1Table t;
  t.put(0, test::kex1_quad(4, {b.x0, b.y0, b.x1, b.y0, b.x1, b.y1, b.x0, b.y1}, 0x801F));
  gfx::WideCommand w;
  w.address = address;
  std::copy(t.vram.begin(), t.vram.begin() + 32, w.command.begin());
  return w;
}

// A game that shows a race frame from its first field on: KEX1 video RAM holds the frame's commands,
// the capture ring the frame, and the KEX2 state shows the sprite layer's RGB words over a black
// screen. set_up runs once, at the first frame, after run's switches.
game::GameEntry game_showing(const gfx::FrameCapture& capture, const std::vector<uint8_t>& vram,
                             std::function<void()> set_up = {}) {
  test::Kex2State scene;
  scene.set("sprite.rgb", 1);
  scene.set("sprite.priority0", 6);
  return synthetic_game(0, [=](uint32_t frame) {
    orv::Machine& m = orv::Machine::instance();
    if (frame == 0) {
      if (set_up) set_up();
      std::copy(vram.begin(), vram.end(), m.kex1_vram.begin());
      m.write16(orv::Kex1Device::kBase + orv::Kex1Device::kPlotTrigger, 2);
    }
    for (uint32_t at = 0; at < 0x120; at += 2) m.write16(orv::kKex2RegsBase + at, scene.reg(at));
    gfx::capture_state().ring = {capture};
  });
}

struct RunPictures : RunFixture {
  // The seam: the renderer above (made every time it is asked for unless make_fails), the fake
  // modern renderer's answers, and every switch recorded.
  PictureSeam seam() {
    PictureSeam s;
    s.make_renderer = [this](bool hardware, std::string& error) -> std::unique_ptr<gfx::Renderer> {
      made.push_back(hardware);
      if (make_fails) {
        error = "no GPU here";
        return nullptr;
      }
      auto r = std::make_unique<PictureRenderer>(clock, calls, crts);
      r->b_dot = b_dot;
      r->crt_fails_at = crt_fails_at;
      r->frame_log = &frames;
      return r;
    };
    s.hooks.wide_columns = [this](int32_t, double) { return columns; };
    s.hooks.modern_polys = [this](std::span<const uint8_t> kex1, const gfx::OrvanePicture&, int32_t w, int32_t h,
                                  int32_t extra, int32_t hud, gfx::Captured3DFrame& frame,
                                  gfx::ModernPolysCounters* counters, bool modern) {
      builds.push_back(std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(extra) + " " +
                       std::to_string(hud) + " " + std::to_string(modern) + " " + std::to_string(kex1.size()));
      ++counters->calls;
      if (!build_ok) return ++counters->failures, false;
      ++counters->builds;
      frame.width = w;
      frame.extra_columns = extra;
      frame.hud = hud;
      frame.modern = modern;
      // The walk of the field's commands draws the re-clipped commands after the first and places
      // the polygons at the second and fourth, with one 2D command between them.
      for (const gfx::ScreenBox& b : cut) frame.replacing.push_back(polygon_at(0, b));
      frame.replaced = {0x20, 0x60};
      frame.polygons.resize(3);
      frame.polygons[0].anchor = frame.polygons[1].anchor = 0x20;
      frame.polygons[2].anchor = 0x60;
      return true;
    };
    s.hooks.menu_polys = [](std::span<const uint8_t>, std::vector<gfx::ModernPolygon>& polygons) {
      polygons.resize(2);
    };
    if (real_builds) {
      const ModernHooks real = real_modern_hooks();
      s.hooks.wide_columns = real.wide_columns;
      s.hooks.modern_polys = real.modern_polys;
      s.hooks.menu_polys = real.menu_polys;
    }
    s.hooks.set_capture = [this](bool on) { switches.push_back("capture " + std::to_string(on)); };
    s.hooks.set_host_drawing = [this](bool on, bool full, double aspect) {
      switches.push_back("host " + std::to_string(on) + " " + std::to_string(full) + " " + std::to_string(aspect));
    };
    s.hooks.set_anim_check = [this](bool on) { switches.push_back("anim " + std::to_string(on)); };
    s.hooks.set_float_geometry = [this](bool on) { switches.push_back("float " + std::to_string(on)); };
    return s;
  }

  int pictures(std::vector<std::string> words, const game::GameEntry& entry = game_with_commands()) {
    orv::Machine::reset_for_tests();
    words.insert(words.begin(), {"--out", out.string()});
    return run(words, entry, seam());
  }

  // "P6 W H" of a picture file, empty when there is none.
  std::string size_of(const std::string& name) {
    std::ifstream in(out / name, std::ios::binary);
    std::string magic;
    int width = 0, height = 0;
    if (!(in >> magic >> width >> height)) return "";
    return std::to_string(width) + "x" + std::to_string(height);
  }
  std::set<std::string> files() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out))
      if (e.is_regular_file() && e.path().extension() == ".ppm") names.insert(e.path().filename().string());
    return names;
  }

  int32_t count(const std::string& call) const { return int32_t(std::count(calls.begin(), calls.end(), call)); }

  // The three bytes of dot (x, y) of a picture file, empty when it has no such dot.
  std::string dot(const std::string& name, int32_t x, int32_t y) const {
    const std::string bytes = file(out / name);
    int width = 0, height = 0, length = 0;
    if (std::sscanf(bytes.c_str(), "P6\n%d %d\n255\n%n", &width, &height, &length) != 2 || length == 0) return "";
    if (x < 0 || y < 0 || x >= width || y >= height) return "";
    return bytes.substr(size_t(length) + (size_t(y) * size_t(width) + size_t(x)) * 3, 3);
  }

  // The number after `words` in the run's standard output, -1 when the words are not there.
  long long number_after(const std::string& words) const {
    const size_t at = stdout_text.find(words);
    return at == std::string::npos ? -1 : std::atoll(stdout_text.c_str() + at + words.size());
  }

  void TearDown() override {
    gfx::reset_capture_for_tests();
    gfx::reset_host_draw_state_for_tests();
    RunFixture::TearDown();
  }

  test::VirtualClock clock;
  std::vector<std::string> calls;  // the last renderer's
  std::vector<PictureRenderer::Crt> crts;
  std::vector<bool> made;
  bool make_fails = false;
  int32_t columns = 0;
  bool build_ok = true;
  std::vector<gfx::ScreenBox> cut;
  std::optional<std::pair<int32_t, int32_t>> b_dot;
  int32_t crt_fails_at = 0;
  std::vector<std::string> builds, switches;
  bool real_builds = false;  // the modern renderer's own widening and builds
  std::vector<gfx::Captured3DFrame> frames;
};

TEST_F(RunPictures, WithoutAnAspectTheConsolePictureOrTheScaledOne) {
  ASSERT_EQ(pictures({"--fields", "5", "--shot-every", "2", "--height", "100"}), 0) << stderr_text;
  EXPECT_EQ(files(), (std::set<std::string>{"frame_2.ppm", "frame_4.ppm"}));
  EXPECT_EQ(size_of("frame_2.ppm"), "320x224");
  EXPECT_EQ(made, std::vector<bool>{false});  // one renderer, on the software adapter
  // The console-exact picture over the KEX1 layer drawn from the field's commands.
  EXPECT_EQ(calls, (std::vector<std::string>{"set_depth_mode 0", "set_texture_filter 0 8", "draw_kex1_frame 0",
                                             "read_picture", "draw_kex1_frame 0", "read_picture"}));
  EXPECT_EQ(switches, (std::vector<std::string>{"capture 0", "host 0 1 0.000000", "anim 0", "float 0", "capture 0",
                                                "host 0 1 0.000000", "anim 0", "float 0"}));
  EXPECT_EQ(stdout_text, "run: stopped at field 5\n");

  // Twice the size, "--height" not applying without an aspect; a dumped field is drawn too.
  std::filesystem::remove_all(out);
  ASSERT_EQ(pictures({"--fields", "4", "--shot-range", "3,3", "--resolution", "2x", "--height", "100", "--dump-at",
                      "1", "--hw"}),
            0)
      << stderr_text;
  EXPECT_EQ(files(), (std::set<std::string>{"frame_1.ppm", "frame_3.ppm"}));
  EXPECT_EQ(size_of("frame_3.ppm"), "640x448");
  EXPECT_EQ(made, (std::vector<bool>{false, true}));
}

TEST_F(RunPictures, TheRendererIsSetOnceAndAFailedMakeIsTriedAgain) {
  make_fails = true;
  ASSERT_EQ(pictures({"--fields", "3", "--shot-every", "1"}), 0) << stderr_text;
  EXPECT_EQ(stderr_text,
            "run: no frame at field 1: no GPU here\nrun: no frame at field 2: no GPU here\n"
            "run: no frame at field 3: no GPU here\n");
  EXPECT_EQ(stdout_text, "run: stopped at field 3\n");
  EXPECT_EQ(made.size(), 3u);
  EXPECT_TRUE(files().empty());

  make_fails = false;
  build_ok = false;
  ASSERT_EQ(pictures({"--fields", "3", "--shot-every", "1", "--aspect", "16:9", "--renderer", "modern", "--depth",
                      "fallback", "--texture-filter", "bilinear", "--anisotropy", "4"}),
            0)
      << stderr_text;
  EXPECT_EQ(made.size(), 4u);
  EXPECT_EQ(files().size(), 3u);
  for (const char* call : {"set_widescreen 1", "set_depth_mode 2", "set_texture_filter 1 4"})
    EXPECT_EQ(count(call), 1) << call;
  EXPECT_EQ(count("set_modern_polygons 2"), 2);  // no build: the menu's car models, from field 2's commands on
}

TEST_F(RunPictures, AnAspectOf4To3DrawsTheScaledPictureWithoutAComparison) {
  ASSERT_EQ(pictures({"--fields", "3", "--shot-range", "2,3", "--aspect", "4:3", "--height", "300"}), 0) << stderr_text;
  EXPECT_EQ(size_of("frame_2.ppm"), "400x300");
  EXPECT_TRUE(builds.empty());  // no widening: nothing to build
  EXPECT_NE(stdout_text.find("wide: pictures 0, widened 0 (2D or unmatched 0); side commands 0; 4:3 centre equal to "
                             "the scaled 4:3 picture: 0 of 0\n"),
            std::string::npos)
      << stdout_text;
  EXPECT_EQ(switches[0], "capture 1");
  EXPECT_EQ(stdout_text.find("wide: modern"), std::string::npos);
  EXPECT_EQ(stdout_text.find("depth"), std::string::npos);
}

TEST_F(RunPictures, WidescreenComparisonOfTheCentre) {
  columns = 54;
  const std::vector<std::string> words = {"--fields", "4", "--shot-range", "3,4", "--aspect", "16:9",
                                          "--resolution", "2x", "--height", "300"};
  ASSERT_EQ(pictures(words), 0) << stderr_text;
  EXPECT_EQ(size_of("frame_3.ppm"), "856x448");  // s x (w + 2 cols) by s x h, "--height" not applying
  EXPECT_EQ(files(), (std::set<std::string>{"frame_3.ppm", "frame_4.ppm"}));
  EXPECT_EQ(builds[0], "320x224 54 0 0 524288");
  EXPECT_NE(stdout_text.find("4:3 centre equal to the scaled 4:3 picture: 2 of 2\n"), std::string::npos) << stdout_text;
  EXPECT_NE(stdout_text.find("wide: pictures 2, widened 2 (2D or unmatched 0)"), std::string::npos);

  // A dot of the centre changed outside the cut boxes: both pictures written and the line.
  std::filesystem::remove_all(out);
  b_dot = {2 * 54 + 10, 7};
  cut = {{20, 20, 30, 30}};
  ASSERT_EQ(pictures(words), 0) << stderr_text;
  EXPECT_EQ(files(), (std::set<std::string>{"frame_3.ppm", "frame_4.ppm", "centre_wide_3.ppm", "centre_43_3.ppm",
                                            "centre_wide_4.ppm", "centre_43_4.ppm"}));
  EXPECT_EQ(size_of("centre_43_3.ppm"), "640x448");
  EXPECT_NE(stdout_text.find("wide: field 3: 1 centre dots differ from the 4:3 picture\n"), std::string::npos);
  EXPECT_NE(stdout_text.find("4:3 centre equal to the scaled 4:3 picture: 0 of 2\n"), std::string::npos);
  EXPECT_NE(stdout_text.find("wide: cut polygons redrawn whole 0; centre dots they changed 0\n"), std::string::npos);

  // The same dot inside a cut box counts only as changed under cut polygons.
  std::filesystem::remove_all(out);
  cut = {{4, 2, 6, 4}};
  ASSERT_EQ(pictures(words), 0) << stderr_text;
  EXPECT_EQ(files(), (std::set<std::string>{"frame_3.ppm", "frame_4.ppm"}));
  EXPECT_NE(stdout_text.find("4:3 centre equal to the scaled 4:3 picture: 2 of 2\n"), std::string::npos);
  EXPECT_NE(stdout_text.find("centre dots they changed 2\n"), std::string::npos);
  EXPECT_EQ(stdout_text.find("centre dots differ"), std::string::npos);
}

TEST_F(RunPictures, WithoutACommandListOrABuildTheScaledPicture) {
  columns = 54;
  ASSERT_EQ(pictures({"--fields", "2", "--shot-every", "2", "--aspect", "16:9"}, synthetic_game()), 0) << stderr_text;
  EXPECT_TRUE(builds.empty());
  EXPECT_EQ(size_of("frame_2.ppm"), "320x224");
  build_ok = false;
  ASSERT_EQ(pictures({"--fields", "2", "--shot-every", "2", "--aspect", "16:9"}), 0) << stderr_text;
  EXPECT_EQ(builds.size(), 1u);
  EXPECT_NE(stdout_text.find("wide: pictures 1, widened 0 (2D or unmatched 1)"), std::string::npos);
}

TEST_F(RunPictures, TheModernRendererDrawsItsWidePicture) {
  columns = 54;
  ASSERT_EQ(pictures({"--fields", "4", "--shot-range", "3,4", "--aspect", "16:9", "--renderer", "modern", "--height",
                      "300", "--hud", "fixed", "--draw-distance", "game", "--depth", "fallback", "--texture-filter",
                      "anisotropic", "--anisotropy", "4"}),
            0)
      << stderr_text;
  EXPECT_EQ(size_of("frame_3.ppm"), "535x300");  // 300 x 4/3 x (320 + 108) / 320
  EXPECT_EQ(builds[0], "320x224 54 1 1 524288");
  EXPECT_NE(stdout_text.find("wide: modern: 3D polygons drawn 6; 2D commands between 3D commands of one view 2\n"),
            std::string::npos)
      << stdout_text;
  EXPECT_NE(stdout_text.find("host draw (game): 0 frames"), std::string::npos);
  EXPECT_NE(stdout_text.find("run: depth: rov\nrun: stopped at field 4\n"), std::string::npos);
  EXPECT_EQ(switches[0], "capture 1");
  EXPECT_EQ(switches[1], "host 1 0 " + std::to_string(16.0 / 9.0));
  EXPECT_EQ(switches[2], "anim 1");
  EXPECT_EQ(switches[3], "float 1");
  ASSERT_EQ(made.size(), 1u);

  // A screen without a build shows the menu's car models.
  build_ok = false;
  ASSERT_EQ(pictures({"--fields", "2", "--shot-every", "2", "--aspect", "16:9", "--renderer", "modern", "--geometry",
                      "game"}),
            0)
      << stderr_text;
  EXPECT_EQ(size_of("frame_2.ppm"), "320x224");
  EXPECT_EQ(switches[11], "float 0");
}

TEST_F(RunPictures, PictureFilesThatCannotBeWrittenEndTheRunWithAnError) {
  std::filesystem::create_directories(out / "frame_2.ppm");
  EXPECT_EQ(pictures({"--fields", "3", "--shot-every", "1"}), 1);
  EXPECT_EQ(stderr_text, "run: cannot write " + (out / "frame_2.ppm").string() +
                             "\nkelvarn: run: output was lost (see the lines above)\n");
  EXPECT_EQ(files(), (std::set<std::string>{"frame_1.ppm", "frame_3.ppm"}));
}

TEST_F(RunPictures, PicturesWiderThanTheLargestAreSkipped) {
  ASSERT_EQ(pictures({"--fields", "2", "--shot-every", "2", "--aspect", "4:3", "--height", "16384"}), 0);
  EXPECT_EQ(stderr_text, "run: no frame at field 2: picture wider than 16384\n");
  EXPECT_TRUE(files().empty());
}

// The CRT pictures of consecutive fields, four beam phases a field.
TEST_F(RunPictures, CrtPicturesOfEveryBeamPhase) {
  ASSERT_EQ(pictures({"--fields", "4", "--shot-range", "2,4", "--aspect", "16:9", "--display", "crt", "--crt-output",
                      "65", "--crt-phases", "4", "--crt-mask", "slot", "--crt-strength", "40",
                      "--crt-beam-brightness", "50"}),
            0)
      << stderr_text;
  std::set<std::string> expected;
  for (int field = 2; field <= 4; ++field) {
    expected.insert("frame_" + std::to_string(field) + ".ppm");
    for (int k = 0; k < 4; ++k) expected.insert("frame_" + std::to_string(field) + "_s" + std::to_string(k) + ".ppm");
  }
  EXPECT_EQ(files(), expected);
  ASSERT_EQ(crts.size(), 12u);
  for (size_t i = 0; i < crts.size(); ++i) {
    const PictureRenderer::Crt& c = crts[i];
    EXPECT_EQ(c.previous, i >= 4) << i;  // the first field has no picture before it
    EXPECT_EQ(c.timing, (gfx::BeamTiming{float(i % 4), 1, false, int32_t(i)})) << i;
    EXPECT_EQ(c.params, (gfx::DisplayParams{1, 2, 0.4f, 4.0f, 0.3f, 0.5f})) << i;
  }
  // 65 lines by round(65 x 16 / 9) = 116, the 4:3 picture placed with each value rounded.
  EXPECT_EQ(std::tie(crts[0].source_width, crts[0].source_height, crts[0].width, crts[0].height),
            std::make_tuple(320, 224, 116, 65));
  EXPECT_EQ(crts[0].view, (gfx::ViewRect{15, 0, 87, 65}));
}

TEST_F(RunPictures, CrtPictureWithoutBeamAndAfterAGap) {
  ASSERT_EQ(pictures({"--fields", "4", "--shot-every", "2", "--aspect", "4:3", "--display", "crt", "--crt-output",
                      "64"}),
            0)
      << stderr_text;
  EXPECT_EQ(files(), (std::set<std::string>{"frame_2.ppm", "frame_2_crt.ppm", "frame_4.ppm", "frame_4_crt.ppm"}));
  ASSERT_EQ(crts.size(), 2u);
  for (const PictureRenderer::Crt& c : crts) {
    EXPECT_FALSE(c.previous);  // two fields apart: no picture before it
    EXPECT_EQ(c.timing, (gfx::BeamTiming{0, 1, false, 0}));
    EXPECT_EQ(c.params, (gfx::DisplayParams{1, 1, 0.7f, 0.0f, 0.3f, 1.0f}));
    EXPECT_EQ(c.view, (gfx::ViewRect{0, 0, 85, 64}));
  }

  // With the beam, a gap starts it again: every field from phase 0 and sequence 0.
  ASSERT_EQ(pictures({"--fields", "4", "--shot-every", "2", "--aspect", "4:3", "--display", "crt", "--crt-output",
                      "64", "--crt-phases", "2"}),
            0)
      << stderr_text;
  ASSERT_EQ(crts.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(crts[i].timing, (gfx::BeamTiming{float(i % 2), 1, false, int32_t(i % 2)})) << i;
}

TEST_F(RunPictures, AFailedCrtPictureEndsItsField) {
  crt_fails_at = 2;
  ASSERT_EQ(pictures({"--fields", "3", "--shot-range", "2,3", "--aspect", "4:3", "--display", "crt", "--crt-output",
                      "64", "--crt-phases", "3"}),
            0)
      << stderr_text;
  EXPECT_EQ(stderr_text, "run: no CRT frame at field 2: crt pass lost\n");
  // The beam stopped at the failed refresh, so the next field begins with the one it missed.
  EXPECT_EQ(files(), (std::set<std::string>{"frame_2.ppm", "frame_2_s0.ppm", "frame_3.ppm", "frame_3_s0.ppm",
                                            "frame_3_s1.ppm", "frame_3_s2.ppm", "frame_3_s3.ppm"}));
  ASSERT_EQ(crts.size(), 6u);
  EXPECT_TRUE(crts[2].previous);
  EXPECT_EQ(crts[2].timing, (gfx::BeamTiming{-1, 1, false, 2}));
}

// On lavapipe with the modern renderer's own builds: the race frame being shown is widened, its polygon
// cut at the screen's edge drawn whole into the right side column, and the widescreen check finds
// the 4:3 centre unchanged but under that polygon's boxes.
TEST_F(RunPictures, TheShownRaceFrameIsWidenedAndItsCentreChecked) {
  const test::WideRaceFrame race = test::wide_race_frame();
  ASSERT_EQ(run({"--out", out.string(), "--fields", "4", "--shot-range", "3,4", "--aspect", "16:9"},
                game_showing(race.frame, race.kex1_vram)),
            0)
      << stderr_text;
  EXPECT_EQ(files(), (std::set<std::string>{"frame_3.ppm", "frame_4.ppm"}));  // no centre pictures
  EXPECT_EQ(size_of("frame_3.ppm"), "428x224");                                 // 54 columns a side
  EXPECT_NE(stdout_text.find("wide: pictures 2, widened 2 (2D or unmatched 0); side commands 0; 4:3 centre equal to "
                             "the scaled 4:3 picture: 2 of 2\n"),
            std::string::npos)
      << stdout_text;
  EXPECT_EQ(stdout_text.find("centre dots differ"), std::string::npos);
  EXPECT_EQ(number_after("wide: cut polygons redrawn whole "), 2);
  EXPECT_GT(number_after("; centre dots they changed "), 0);

  // The polygon's colour at 120 and 190 dots right of the centre (past the 4:3 edge at 160), none
  // in the left column.
  const int32_t centre_x = 54 + 160, centre_y = 112;
  const std::string colour = dot("frame_3.ppm", centre_x + 120, centre_y);
  ASSERT_EQ(colour.size(), 3u);
  EXPECT_NE(colour, std::string(3, '\0'));
  EXPECT_EQ(dot("frame_3.ppm", centre_x + 190, centre_y), colour);
  EXPECT_EQ(dot("frame_3.ppm", 20, centre_y), std::string(3, '\0'));
}

// The modern renderer's own build of the shown frame reaches the renderer (a fake one, which keeps
// the frames it is handed) as the chain pass made it.
TEST_F(RunPictures, TheModernRendererGetsTheChainPassOfTheShownFrame) {
  const test::ChainRaceFrame race = test::chain_race_frame();
  real_builds = true;
  ASSERT_EQ(pictures({"--fields", "4", "--shot-range", "3,4", "--aspect", "16:9", "--renderer", "modern"},
                     game_showing(race.frame, race.kex1_vram, test::set_up_chain_race_state)),
            0)
      << stderr_text;
  EXPECT_EQ(count("read_scaled_picture 428x224 kex1 1 frame 0"), 2);
  ASSERT_EQ(frames.size(), 2u);
  for (const gfx::Captured3DFrame& f : frames) {
    EXPECT_TRUE(f.modern);
    EXPECT_EQ(f.extra_columns, 54);
    ASSERT_EQ(f.polygons.size(), race.expected.size());
    EXPECT_EQ(std::memcmp(f.polygons.data(), race.expected.data(), f.polygons.size() * sizeof(gfx::ModernPolygon)), 0);
  }
  // Every polygon is placed at its command in each picture.
  EXPECT_EQ(number_after("wide: modern: 3D polygons drawn "), 2 * int64_t(race.expected.size())) << stdout_text;
  EXPECT_NE(stdout_text.find("wide: pictures 2, widened 2 (2D or unmatched 0)"), std::string::npos);
  EXPECT_EQ(count("set_modern_polygons 0"), 0);

  // Video RAM that no longer shows the frame: no build, the menu's car models (none here) instead.
  std::vector<uint8_t> changed = race.kex1_vram;
  changed[0x20 + 12] ^= 1;
  frames.clear();
  ASSERT_EQ(pictures({"--fields", "4", "--shot-range", "3,4", "--aspect", "16:9", "--renderer", "modern"},
                     game_showing(race.frame, changed, test::set_up_chain_race_state)),
            0)
      << stderr_text;
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(count("set_modern_polygons 0"), 2);
  EXPECT_EQ(count("read_scaled_picture 320x224 kex1 1 frame -"), 2);
  EXPECT_NE(stdout_text.find("wide: pictures 2, widened 0 (2D or unmatched 2)"), std::string::npos);
}

// On lavapipe: the modern renderer draws the chain pass of the shown frame into the widened picture.
TEST_F(RunPictures, TheModernRendererDrawsTheShownFrameOnTheSoftwareGpu) {
  const test::ChainRaceFrame race = test::chain_race_frame();
  ASSERT_EQ(run({"--out", out.string(), "--fields", "4", "--shot-range", "3,4", "--aspect", "16:9", "--renderer",
                 "modern"},
                game_showing(race.frame, race.kex1_vram, test::set_up_chain_race_state)),
            0)
      << stderr_text;
  EXPECT_EQ(stderr_text.find("no frame"), std::string::npos) << stderr_text;
  EXPECT_EQ(files(), (std::set<std::string>{"frame_3.ppm", "frame_4.ppm"}));
  EXPECT_EQ(size_of("frame_3.ppm"), "428x224");
  EXPECT_EQ(number_after("wide: modern: 3D polygons drawn "), 2 * int64_t(race.expected.size())) << stdout_text;
}

// On lavapipe: the field's console picture equals the CPU reference of the KEX2 state the game left.
TEST_F(RunPictures, TheConsolePictureOnTheSoftwareGpuEqualsTheReference) {
  test::Kex2State scene = test::kex2_scene();
  scene.set("nbg0.on", 1);
  scene.set("nbg0.priority", 3);
  const auto kex2_state = [&scene](uint32_t) {
    orv::Machine& m = orv::Machine::instance();
    for (uint32_t at = 0; at < 0x120; at += 2) m.write16(orv::kKex2RegsBase + at, scene.reg(at));
    std::copy(scene.vram.begin(), scene.vram.end(), m.kex2_vram.begin());
    std::copy(scene.cram.begin(), scene.cram.end(), m.kex2_cram.begin());
  };
  ASSERT_EQ(run({"--out", out.string(), "--fields", "2", "--shot-every", "2"}, synthetic_game(0, kex2_state)), 0)
      << stderr_text;
  const gfx::RgbPicture expected =
      test::reference_kex2_picture(scene.regs.data(), scene.vram.data(), scene.cram.data(), nullptr);
  const std::string header = "P6\n320 224\n255\n";
  EXPECT_TRUE(file(out / "frame_2.ppm") == header + std::string(expected.rgb.begin(), expected.rgb.end()));
}

// The refreshes of consecutive fields: {phase, span, sequence, restart} of each.
std::vector<std::vector<BeamRefresh>> beam_fields(double phases, int32_t miss, int32_t fields) {
  BeamClock clock;
  std::vector<std::vector<BeamRefresh>> out;
  for (int32_t f = 0; f < fields; ++f) {
    clock.open_field(phases, f > 0);
    out.emplace_back();
    for (BeamRefresh r; clock.next_refresh(miss, r);) out.back().push_back(r);
  }
  return out;
}

TEST(BeamClock, AFractionalBeamAlternatesItsRefreshes) {
  const auto fields = beam_fields(2.5, 0, 4);
  std::vector<size_t> counts;
  for (const auto& f : fields) counts.push_back(f.size());
  EXPECT_EQ(counts, (std::vector<size_t>{2, 3, 2, 3}));
  EXPECT_EQ(fields[1][0], (BeamRefresh{-0.5, 1, 2, false}));  // not locked: the field starts between refreshes
  EXPECT_EQ(fields[2][0], (BeamRefresh{0, 1, 5, false}));
}

TEST(BeamClock, MissedRefreshes) {
  // Locked: every third refresh spans two with the restart mark; the field after starts on time.
  const auto locked = beam_fields(4, 3, 2);
  EXPECT_EQ(locked[0], (std::vector<BeamRefresh>{{0, 1, 0, false}, {1, 1, 1, false}, {2, 2, 2, true}}));
  EXPECT_EQ(locked[1], (std::vector<BeamRefresh>{{0, 1, 3, false}, {1, 1, 4, false}, {2, 2, 5, true}}));
  // Free: the misses add up and the field's refreshes shift.
  const auto free = beam_fields(3.5, 2, 2);
  EXPECT_EQ(free[0], (std::vector<BeamRefresh>{{0, 1, 0, false}, {1, 2, 1, false}}));
  EXPECT_EQ(free[1], (std::vector<BeamRefresh>{{-0.5, 1, 2, false}, {0.5, 2, 3, false}, {2.5, 1, 4, false}}));
  // A field that does not follow the one before starts the beam again.
  BeamClock clock;
  BeamRefresh r;
  clock.open_field(4, false);
  while (clock.next_refresh(0, r)) {
  }
  clock.open_field(4, false);
  ASSERT_TRUE(clock.next_refresh(0, r));
  EXPECT_EQ(r, (BeamRefresh{0, 1, 0, false}));
}

}  // namespace
}  // namespace kelvarn::app
