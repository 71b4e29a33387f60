// Modern pictures at 2 x, 640 x 448, by read_scaled_picture on lavapipe with the depth fallback and the
// bilinear filter: the all-modern front-end picture (widescreen without a captured frame: the menu
// benchmark's 60 sprites as flat polygons and four cars of 600 polygons each) and a captured race frame's
// polygons under its HUD, through the fragment lists and the resolve, each as a ratio to a memcpy of 0x40000
// bytes in the same run (held to 6,000, the 16.7 ms field), with the fragments of a picture and the most in
// one pixel from depth_stats.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "bench_fields.h"
#include "bench_timing.h"
#include "gfx/kex1_command.h"
#include "gfx/renderer.h"

namespace {

using kelvarn::bench::seconds_each;
using kelvarn::gfx::ModernPolygon;

constexpr float kFocal = 128.0f;

// A quadrilateral polygon over the dots x..x + w, y..y + h of the picture at depth z, seen through kFocal.
ModernPolygon quad(float x, float y, float w, float h, float z) {
  ModernPolygon p;
  const float corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  for (int c = 0; c < 4; ++c) p.corner[size_t(c)] = {corners[c][0] * z / kFocal, -corners[c][1] * z / kFocal, z, 0};
  p.solid() = 1;
  p.focal = kFocal;
  p.near_plane = 1;
  return p;
}

// The menu table with four car commands before its end, and each car's 600 polygons: quads of about 8 x 6
// dots scattered over a 120 x 60 box around the car's centre, 400 to 440 units away.
kelvarn::test::Kex1Table menu_with_cars(std::vector<ModernPolygon>& cars) {
  kelvarn::test::Kex1Table t = kelvarn::bench::menu_table();
  uint32_t end = 0;
  while ((uint32_t(t.vram[end]) << 8 & 0x8000) == 0) end += 32;
  std::mt19937 rng(41);
  auto range = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (uint32_t car = 0; car < 4; ++car) {
    const int32_t x = 20 + 150 * int32_t(car % 2), y = 20 + 100 * int32_t(car / 2);
    t.put(end, kelvarn::test::kex1_quad(4, {x, y, x + 1, y, x + 1, y + 1, x, y + 1}, 0x8000 | (0x1234 * car)));
    for (int i = 0; i < 600; ++i) {
      const float sx = range(-60, 52), sy = range(-30, 24), z = range(400, 440);
      ModernPolygon p = quad(sx, sy, 8, 6, z);
      p.cx = 60;
      p.cy = 30;
      p.seen = 1;
      p.anchor = end;
      cars.push_back(p);
    }
    end += 32;
  }
  t.put(end, kelvarn::test::kex1_end());
  return t;
}

// Times `draw` (one picture at 2 x, 640 x 448) against a memcpy of 0x40000 bytes in the same run, with the
// depth statistics of the pictures it drew.
template <class Draw>
void record_ratio(benchmark::State& state, kelvarn::gfx::Renderer& renderer, Draw draw) {
  std::vector<uint8_t> from(0x40000, 1), to(0x40000);
  uint64_t key = 0;
  double modern = 0, copy = 0;
  bool ok = true;
  std::string error;
  const kelvarn::gfx::DepthStats before = renderer.depth_stats();
  for (auto _ : state) {
    modern += seconds_each(3, [&] { ok &= draw(++key, error); });
    copy += seconds_each(200, [&] {
      std::memcpy(to.data(), from.data(), from.size());
      benchmark::ClobberMemory();
    });
  }
  const kelvarn::gfx::DepthStats after = renderer.depth_stats();
  if (!ok) state.SkipWithError(error.c_str());
  // A picture whose polygons all came to nothing would time the 2D layer alone.
  else if (after.fragments == before.fragments) state.SkipWithError("the pictures drew no 3D fragments");
  const double pictures = double(after.pictures - before.pictures);
  state.counters["modern_ms"] = modern / double(state.iterations()) * 1e3;
  state.counters["gpu_ratio"] = modern / copy;
  state.counters["fragments"] = pictures > 0 ? double(after.fragments - before.fragments) / pictures : 0;
  state.counters["most_in_pixel"] = double(after.most_in_pixel);
  state.counters["over_buffer"] = double(after.pictures_over_buffer - before.pictures_over_buffer);
}

kelvarn::gfx::Renderer* fallback_bilinear_renderer(benchmark::State& state) {
  std::string error;
  static const auto renderer = kelvarn::gfx::make_renderer(true, error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  renderer->set_depth_mode(2);
  renderer->set_texture_filter(1, 8);
  return renderer.get();
}

void BM_ModernMenuPictureRatio(benchmark::State& state) {
  kelvarn::gfx::Renderer* renderer = fallback_bilinear_renderer(state);
  if (renderer == nullptr) return;
  static const auto field = kelvarn::bench::menu_like_field();
  static std::vector<ModernPolygon> cars;
  static const auto table = menu_with_cars(cars);
  renderer->set_widescreen(true);
  renderer->set_modern_polygons(cars);
  const kelvarn::gfx::Kex1Frame frame = table.frame(0x8000);
  const kelvarn::gfx::OrvanePicture picture = field.picture();
  kelvarn::gfx::RgbPicture out;
  record_ratio(state, *renderer, [&](uint64_t key, std::string& error) {
    return renderer->read_scaled_picture(picture, &frame, key, 640, 448, out, error, nullptr);
  });
}
BENCHMARK(BM_ModernMenuPictureRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

// The KEX1 drawing state of the table's command at `address`, as the builder gives a polygon standing for
// it: the race table's textured distorted sprites and gouraud polygons.
void take_command_state(std::span<const uint8_t> vram, uint32_t address, ModernPolygon& p) {
  const kelvarn::gfx::Kex1CommandBytes c = kelvarn::gfx::read_kex1_command(vram, address);
  kelvarn::gfx::Prim prim;
  kelvarn::gfx::Kex1Point corners[4];
  kelvarn::gfx::decode_kex1_drawing(c, prim, corners);
  p.kind = prim.kind == 2 ? 1 : int32_t(prim.kind);
  p.pmod = prim.pmod;
  p.colr = prim.colr;
  p.srca = prim.srca;
  p.tex_w = prim.tex_w;
  p.tex_h = prim.tex_h;
  if ((prim.pmod & 7) != 4) return;
  uint16_t gouraud[4];
  kelvarn::gfx::read_kex1_gouraud(vram, c, gouraud);
  p.gouraud_on = 1;
  std::copy(gouraud, gouraud + 4, p.gouraud.begin());
}

// A race frame: a captured frame with the modern flag whose 1,200 road and car quadrilaterals are replaced
// by 1,500 modern polygons of about 12 x 12 dots at 300 to 1,000 units, each with the drawing state of one
// of them and all placed at the first, under the race table's 40 HUD sprites.
void BM_ModernRaceFrameRatio(benchmark::State& state) {
  kelvarn::gfx::Renderer* renderer = fallback_bilinear_renderer(state);
  if (renderer == nullptr) return;
  static const auto field = kelvarn::bench::race_like_field();
  static const auto table = kelvarn::bench::race_table();
  static const kelvarn::gfx::Captured3DFrame capture = [] {
    kelvarn::gfx::Captured3DFrame f;
    f.modern = true;
    f.hud = 1;
    f.serial = 1;
    for (uint32_t n = 1; n <= 1200; ++n) f.replaced.push_back(32 * n);
    std::mt19937 rng(43);
    auto range = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (uint32_t i = 0; i < 1500; ++i) {
      ModernPolygon p = quad(range(0, 308), range(0, 212), 12, 12, range(300, 1000));
      take_command_state(table.image(), 32 * (1 + i % 1200), p);
      p.anchor = 32;
      f.polygons.push_back(p);
    }
    return f;
  }();
  renderer->set_widescreen(true);
  const kelvarn::gfx::Kex1Frame frame = table.frame(0x8000);
  const kelvarn::gfx::OrvanePicture picture = field.picture();
  kelvarn::gfx::RgbPicture out;
  record_ratio(state, *renderer, [&](uint64_t key, std::string& error) {
    return renderer->read_scaled_picture(picture, &frame, key, 640, 448, out, error, &capture);
  });
}
BENCHMARK(BM_ModernRaceFrameRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
