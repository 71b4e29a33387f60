// The widened HD picture of a captured frame on lavapipe (validation on): the scaled KEX1 layer walked by the
// widescreen walk against the reference layer of the same lists, the planes composed with side columns and
// HUD planes ("kex2w ps", and "kex2wc ps" with the colour layer and the RBG0 filter) against the wide
// reference, the kept layer and the capture's identity, and the colour layer's palette key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "gfx/hud_clusters.h"
#include "gfx/kex1_scaled_walk.h"
#include "gfx/lavapipe_fixture.h"
#include "gfx/widescreen_walk.h"
#include "support/kex1_reference.h"
#include "support/kex1_table.h"
#include "support/kex2_reference.h"
#include "support/kex2_state.h"

namespace kelvarn::gfx {
namespace {

namespace rhi = tovrel::rhi;
using test::Kex1Table;
using test::Kex2State;

struct Size { int32_t width, height; };

// A race capture whose plane covers fill the HUD grid with all four classes: a cover in each of four
// regions, anchored left, centred, right and stretched.
Captured3DFrame race_capture(int32_t extra, int32_t hud, int32_t hud_layers) {
  Captured3DFrame f;
  f.extra_columns = extra;
  f.hud = hud;
  f.serial = 1;
  f.planes_over_sprites = hud_layers;
  f.hud_regions = {{0, 0, 79, 63, kHudLeft},
                   {80, 0, 239, 63, kHudCentre},
                   {240, 0, 319, 63, kHudRight},
                   {0, 64, 319, 223, kHudStretched}};
  f.plane_covers = {{4, 4, 43, 35}, {136, 8, 183, 39}, {272, 4, 315, 47}, {40, 120, 279, 151}};
  return f;
}

// A KEX1 table with commands at both edges, in the middle and past the display's edges.
Kex1Table hud_table() {
  Kex1Table t;
  t.put(0, test::kex1_quad(4, {8, 8, 40, 8, 40, 24, 8, 24}, 0x801F));
  t.put(32, test::kex1_quad(4, {140, 60, 180, 60, 180, 80, 140, 80}, 0x83E0));
  t.put(64, test::kex1_quad(4, {270, 10, 330, 10, 330, 30, 270, 30}, 0xFC00));
  t.put(96, test::kex1_quad(5, {-20, 100, 340, 110, 300, 200, 10, 190}, 0x8210));
  t.put(128, test::kex1_end());
  return t;
}

// Where two layers first differ, for a failure's message; empty when they are equal.
std::string first_difference(const std::vector<uint16_t>& gpu, const std::vector<uint16_t>& want, int32_t width) {
  if (gpu.size() != want.size()) return "sizes " + std::to_string(gpu.size()) + " and " + std::to_string(want.size());
  size_t count = 0, first = 0;
  for (size_t i = 0; i < gpu.size(); ++i) {
    if (gpu[i] == want[i]) continue;
    if (count++ == 0) first = i;
  }
  if (count == 0) return {};
  return std::to_string(count) + " words differ, the first at (" + std::to_string(first % size_t(width)) + ", " +
         std::to_string(first / size_t(width)) + "): " + std::to_string(gpu[first]) + " for " +
         std::to_string(want[first]);
}

struct WidePicture : LavapipeRenderer {
  static constexpr uint16_t kErase = 0x8000;

  // The reference layer: the widescreen walk of a copy of the capture (which fills its HUD grid) with the
  // scaled sink, drawn by the reference rasteriser.
  test::Kex1Reference reference_layer(const Kex1Table& t, const Kex2State& s, const Captured3DFrame& frame, Size size,
                                      Captured3DFrame& walked) const {
    const ScaleInfo scale = scale_for(s, frame, size);
    walked = copy_captured_frame(frame);
    walked.width = display_size(s.regs.data()).first;
    Kex1Lists lists = widescreen_walk(t.image(), walked, kKex1CommandLimit, scaled_kex1_sink(scale));
    return test::reference_scaled_kex1_lists(t.image(), kErase, scale, std::move(lists));
  }

  // The scale of the scene's display widened by the capture's side columns.
  ScaleInfo scale_for(const Kex2State& s, const Captured3DFrame& f, Size size) const {
    const auto [width, height] = display_size(s.regs.data());
    return scale_info(width + 2 * f.extra_columns, height, size.width, size.height,
                      renderer->device().caps().maxStorageBufferRange / sizeof(Chunk));
  }
  ScaleInfo plain_scale(const Kex2State& s, Size size) const { return scale_for(s, Captured3DFrame{}, size); }

  RgbPicture draw(const Kex2State& s, const Kex1Table& t, uint64_t key, Size size, const Captured3DFrame& f) {
    RgbPicture out;
    std::string error;
    const Kex1Frame kex1 = t.frame(kErase);
    EXPECT_TRUE(renderer->read_scaled_picture(s.picture(), &kex1, key, size.width, size.height, out, error, &f))
        << error;
    return out;
  }

  std::vector<uint16_t> read_layer() {
    return read_texture<uint16_t>(renderer->device(), renderer->scaled_kex1_framebuffer(), rhi::Format::R16Uint);
  }

  // The layer word for word and the picture byte for byte against the references, but for pixels flagged
  // near an RBG0 dot edge (or a filtered colour's rounding edge), at most `most_flagged` of them.
  void expect_reference(const Kex2State& s, const Kex1Table& t, const Captured3DFrame& f, Size size,
                        const std::string& what, const std::vector<uint32_t>* colour_layer = nullptr,
                        double most_flagged = 0.1) {
    const RgbPicture gpu = draw(s, t, 1, size, f);
    Captured3DFrame walked;
    const test::Kex1Reference layer = reference_layer(t, s, f, size, walked);
    ASSERT_EQ(first_difference(read_layer(), layer.words, layer.width), "") << what << ": the scaled KEX1 layer";
    const bool filtered = renderer->colour_layer_on();
    test::ScaledKex2Options o;
    o.wide = true;
    o.margin = f.extra_columns;
    o.hud_layers = f.planes_over_sprites;
    o.hud_mode = f.hud;
    o.hud_grid = walked.hud_grid.data();
    o.plane_filter = filtered;
    std::vector<uint32_t> none;
    if (filtered) {
      if (colour_layer == nullptr) none.assign(layer.words.size(), 0);
      o.colour_layer = colour_layer != nullptr ? colour_layer->data() : none.data();
    }
    const OrvanePicture p = s.picture();
    const test::ScaledKex2Picture cpu = test::reference_wide_kex2(
        p.kex2_regs, p.kex2_vram, p.kex2_cram, {layer.words.data(), layer.width, layer.height}, o, size.width,
        size.height);
    EXPECT_EQ(test::scaled_picture_difference(gpu, cpu, most_flagged), "") << what;
  }
};

// A random field with the sprites shown.
Kex2State wide_scene(uint32_t seed) {
  Kex2State s = Kex2State::random(seed);
  s.set("sprite.priority0", 6);
  return s;
}

// The same with RBG0 on top of everything, one plane dot per display dot: its filtered colours show.
Kex2State rbg0_scene(uint32_t seed) {
  Kex2State s = wide_scene(seed);
  s.set("rbg0.on", 1);
  s.set("rbg0.priority", 7);
  s.reg(0xD4, 0);  // no window on RBG0 or the sprites
  s.set("rbg0.table_select", 0);
  s.set("rbg0.over_a", 0);
  for (uint32_t offset = 0; offset < 0x100; offset += 4) s.vram32(0x40000 + offset, 0);
  s.rotation_identity(0x40000);
  return s;
}

// The same with every layer hidden by window 0 over display columns 0 to 40: in the left side column each
// layer tests its window at column 0, so nothing but the back screen shows there.
Kex2State window_scene(uint32_t seed) {
  Kex2State s = wide_scene(seed);
  s.set("hi_res_windows", 1);
  s.window(0, 0, 0, 40, 255);
  for (uint32_t control : {0xD0u, 0xD2u, 0xD4u}) s.reg(control, 0x0202);
  return s;
}

struct WideCase {
  const char* what;
  Kex2State (*scene)(uint32_t seed);
  int32_t hud;
  int32_t hud_layers;
  bool modern;      // with the bilinear filter: the colour layer and the RBG0 filter ("kex2wc ps")
  int32_t extra;
  Size size;
};

constexpr WideCase kWideCases[] = {
    {"race HUD by the grid, NBG0 and NBG2 as HUD", wide_scene, 0, 0b0101, false, 40, {1000, 560}},
    {"race HUD by the grid, every plane as HUD", wide_scene, 0, 0b1111, false, 48, {832, 448}},
    {"fixed HUD, NBG1 as HUD", wide_scene, 1, 0b0010, false, 40, {800, 448}},
    {"stretched HUD, NBG1 and NBG3 as HUD", wide_scene, 2, 0b1010, false, 40, {1200, 672}},
    {"windows at the display's edge, race HUD", window_scene, 0, 0b0011, false, 40, {1000, 560}},
    {"windows at the display's edge, fixed HUD", window_scene, 1, 0b0100, true, 40, {800, 448}},
    {"race HUD filtered", wide_scene, 0, 0b0011, true, 40, {1000, 560}},
    {"fixed HUD filtered", wide_scene, 1, 0b0100, true, 32, {768, 448}},
    {"stretched HUD filtered", wide_scene, 2, 0b1001, true, 40, {1100, 616}},
    {"RBG0 on top, filtered", rbg0_scene, 0, 0b0001, true, 40, {1000, 560}},
    {"RBG0 on top, not filtered", rbg0_scene, 2, 0b0001, false, 40, {1000, 560}},
    {"no side columns, filtered", wide_scene, 0, 0b0001, true, 0, {960, 672}},
};

TEST_F(WidePicture, EveryHudModeEqualsTheReference) {
  const Kex1Table t = hud_table();
  for (const WideCase& c : kWideCases) {
    for (uint32_t seed : {11u, 12u}) {
      renderer->set_texture_filter(c.modern ? 1 : 0, 8);
      Captured3DFrame f = race_capture(c.extra, c.hud, c.hud_layers);
      f.modern = c.modern;
      f.serial = seed;
      expect_reference(c.scene(seed), t, f, c.size, std::string(c.what) + ", seed " + std::to_string(seed));
      if (HasFatalFailure()) return;
      EXPECT_EQ(renderer->colour_layer_on(), c.modern) << c.what;
    }
  }
}

// The layer kept for the same capture still places the HUD planes by the grid of the walk that drew it.
TEST_F(WidePicture, AKeptLayerKeepsItsHudGrid) {
  const Kex2State s = wide_scene(13);
  const Kex1Table t = hud_table();
  const Captured3DFrame f = race_capture(40, 0, 0b0011);
  const Size size{1000, 560};
  const RgbPicture first = draw(s, t, 1, size, f);
  EXPECT_EQ(draw(s, t, 1, size, f).rgb, first.rgb);
  // The grid of the caller's frame is not the renderer's: a stale one is neither used nor changed.
  Captured3DFrame stale = f;
  stale.hud_grid.assign(kHudGridCells, kHudRight);
  EXPECT_EQ(draw(s, t, 1, size, stale).rgb, first.rgb);
  EXPECT_EQ(stale.hud_grid, std::vector<int32_t>(kHudGridCells, kHudRight));
}

TEST_F(WidePicture, TheCaptureIdentityKeepsOrRedrawsTheLayer) {
  const Kex2State s = wide_scene(14);
  const Kex1Table a = hud_table(), b = Kex1Table::random(31);
  const Size size{800, 448};
  const Captured3DFrame f = race_capture(40, 0, 0);
  Captured3DFrame walked;
  const std::vector<uint16_t> layer_a = reference_layer(a, s, f, size, walked).words;
  const std::vector<uint16_t> layer_b = reference_layer(b, s, f, size, walked).words;
  ASSERT_NE(layer_a, layer_b);
  const auto shown = [&](const Kex1Table& t, const Captured3DFrame& frame) {
    draw(s, t, 1, size, frame);
    return read_layer();
  };
  struct Step {
    const char* what;
    const Kex1Table* table;
    std::function<void(Captured3DFrame&)> change;
    const std::vector<uint16_t>* layer;
  };
  const Step steps[] = {
      {"the first capture", &a, [](Captured3DFrame&) {}, &layer_a},
      {"the same capture with other commands keeps the layer", &b, [](Captured3DFrame&) {}, &layer_a},
      {"another build serial redraws", &b, [](Captured3DFrame& c) { c.serial = 2; }, &layer_b},
      {"another hud value redraws", &a, [](Captured3DFrame& c) { c.hud = 1; }, nullptr},
      {"back to the first capture redraws", &a, [](Captured3DFrame&) {}, &layer_a},
      {"serial 0 is never the same frame", &b, [](Captured3DFrame& c) { c.serial = 0; }, &layer_b},
      {"and again", &a, [](Captured3DFrame& c) { c.serial = 0; }, &layer_a},
  };
  for (const Step& step : steps) {
    Captured3DFrame frame = f;
    step.change(frame);
    const std::vector<uint16_t> got = shown(*step.table, frame);
    if (step.layer != nullptr) {
      EXPECT_EQ(got, *step.layer) << step.what;
    } else {
      EXPECT_NE(got, layer_a) << step.what;
    }
  }
  // A picture without a capture after one redraws at the unwidened scale.
  RgbPicture out;
  std::string error;
  const Kex1Frame kex1 = a.frame(kErase);
  ASSERT_TRUE(renderer->read_scaled_picture(s.picture(), &kex1, 1, 640, 448, out, error, nullptr)) << error;
  EXPECT_EQ(read_layer(), test::reference_scaled_kex1(a.image(), kErase, plain_scale(s, {640, 448})).words);
}

// A capture built for a 352-dot picture shown on a 320-dot display is walked as a 320-dot capture.
TEST_F(WidePicture, ACaptureOfAnotherWidthIsWalkedAtTheDisplayWidth) {
  const Kex2State s = wide_scene(15);
  const Kex1Table t = hud_table();
  Captured3DFrame f = race_capture(40, 2, 0b0001);
  const RgbPicture at_320 = draw(s, t, 1, {800, 448}, f);
  f.width = 352;
  f.serial = 2;
  EXPECT_EQ(draw(s, t, 1, {800, 448}, f).rgb, at_320.rgb);
}

// The true colour the colour layer holds replaces the sprite's colour RAM colour, its fields staying the
// word's. The chunks write none, so the test fills the kept layer itself.
TEST_F(WidePicture, TheColourLayerGivesTheSpritesTheirTrueColour) {
  const Kex2State s = wide_scene(16);
  const Kex1Table t = hud_table();
  renderer->set_texture_filter(1, 8);
  Captured3DFrame f = race_capture(40, 0, 0b0001);
  f.modern = true;
  const Size size{800, 448};
  const RgbPicture plain = draw(s, t, 1, size, f);
  rhi::Texture* colour = renderer->kex1_colour_layer();
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(read_texture<uint32_t>(renderer->device(), colour, rhi::Format::R32Uint),
            std::vector<uint32_t>(size_t(colour->desc().width) * colour->desc().height, 0));
  // 0x81F80000: bit 31 (a true colour), MSB set, red 0xF8; exact as the clear's float.
  constexpr uint32_t kTrueRed = 0x81F80000;
  rhi::Device& device = renderer->device();
  rhi::CommandList& list = device.beginCommandList();
  list.use(*colour, rhi::UseRenderTarget, -1);
  const float value[4] = {float(kTrueRed), 0, 0, 0};
  list.clearColor(*colour, value);
  list.use(*colour, rhi::UseSampled, -1);
  device.wait(device.submit(list));
  const std::vector<uint32_t> red(size_t(colour->desc().width) * colour->desc().height, kTrueRed);
  ASSERT_EQ(read_texture<uint32_t>(renderer->device(), colour, rhi::Format::R32Uint), red);
  expect_reference(s, t, f, size, "true red sprites", &red);
  EXPECT_NE(draw(s, t, 1, size, f).rgb, plain.rgb);
}

// Under one key a filtered layer is redrawn when colour RAM changes (the true colours come from it), a
// nearest one is kept whatever changed in the KEX1 video RAM.
TEST_F(WidePicture, APaletteChangeRedrawsTheColourLayerOnlyWhenFiltering) {
  const Kex2State s = wide_scene(17);
  Kex2State palette = s;
  palette.cram15(200, 0x1234);
  const Kex1Table a = hud_table(), b = Kex1Table::random(32);
  const Size size{800, 448};
  Captured3DFrame f = race_capture(40, 0, 0);
  f.modern = true;
  Captured3DFrame walked;
  const std::vector<uint16_t> layer_a = reference_layer(a, s, f, size, walked).words;
  const std::vector<uint16_t> layer_b = reference_layer(b, s, f, size, walked).words;
  for (int32_t filter : {0, 1}) {
    renderer->set_texture_filter(filter, 8);
    draw(s, a, 7, size, f);
    ASSERT_EQ(read_layer(), layer_a) << "filter " << filter;
    draw(palette, b, 7, size, f);
    EXPECT_EQ(read_layer(), filter != 0 ? layer_b : layer_a) << "filter " << filter;
    EXPECT_EQ(renderer->colour_layer_on(), filter != 0);
  }
}

// Widescreen without a capture with the filter on composes with "kex2xc ps": the all-modern layer's true
// colours come from the colour layer, and the planes are not filtered.
TEST_F(WidePicture, TheFilteredPictureWithoutACaptureReadsTheColourLayerUnfiltered) {
  const Kex2State s = wide_scene(18);
  const Kex1Table t = hud_table();
  renderer->set_widescreen(true);
  renderer->set_texture_filter(1, 8);
  RgbPicture out;
  std::string error;
  const Kex1Frame kex1 = t.frame(kErase);
  ASSERT_TRUE(renderer->read_scaled_picture(s.picture(), &kex1, 1, 960, 672, out, error, nullptr)) << error;
  ASSERT_TRUE(renderer->colour_layer_on());
  const std::vector<uint16_t> words = read_layer();
  rhi::Texture* colour = renderer->kex1_colour_layer();
  const std::vector<uint32_t> colours = read_texture<uint32_t>(renderer->device(), colour, rhi::Format::R32Uint);
  ASSERT_NE(std::count_if(colours.begin(), colours.end(), [](uint32_t c) { return (c >> 31) != 0; }), 0);
  const OrvanePicture p = s.picture();
  test::ScaledKex2Options options;
  options.colour_layer = colours.data();
  const int32_t w = int32_t(colour->desc().width), h = int32_t(colour->desc().height);
  const test::ScaledKex2Picture cpu =
      test::reference_wide_kex2(p.kex2_regs, p.kex2_vram, p.kex2_cram, {words.data(), w, h}, options, 960, 672);
  EXPECT_EQ(test::scaled_picture_difference(out, cpu, 0.1), "");
}

}  // namespace
}  // namespace kelvarn::gfx
