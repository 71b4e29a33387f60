// The near-plane codes, the cut routines chosen through the game's tables, the edge crossing and
// the near-plane model draw. The emitters with 2D clipping are replaced by recorders.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "game/geometry_fixture.h"
#include "game/geometry_records.h"
#include "game/port/page_06019000.h"
#include "game/render_hooks.h"
#include "support/guest_image.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

using test::HookCall;

constexpr uint32_t kQuadTable = test::kQuadCutTable, kTriangleTable = test::kTriangleCutTable;
constexpr uint32_t kWork = 0x06090000, kSlots = 0x06091000;
constexpr uint32_t kP = kMaster + 96, kQ = kMaster + 112;

// What an emitter began a command with: its corners' slot addresses and the point-pattern index.
struct Emitted {
  uint32_t corners;
  std::vector<uint32_t> slots;
  uint32_t pattern;
  bool operator==(const Emitted&) const = default;
};

class NearPlaneCutTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    emitted.clear();
    hooks.calls.clear();
    hooks.on_call = [this](const HookCall& c) {
      if (c.name != "capture_command_begin") return;
      const uint32_t corners = c.args[1] == 0 ? 4 : 3;
      std::vector<uint32_t> slots;
      for (uint32_t k = 0; k < corners; ++k) slots.push_back(m.read32(uint32_t(c.args[0]) + 40 + 4 * k));
      emitted.push_back({corners, slots, (m.read8(kMaster + 128) >> 1) & 7u});
    };
    test::plant_cut_and_clip_tables();
    m.write32(kWork + kWorkArea, kMaster);
    m.write16(kMaster + 128, 0x0A00);  // point-pattern index 5
    for (uint32_t k = 0; k < 4; ++k) m.write32(kWork + 40 + 4 * k, slot(k));
  }
  static uint32_t slot(uint32_t k) { return kSlots + 16 * k; }
  // The polygon hooks only, without the vertices and commands.
  std::vector<HookCall> polygon_calls() const {
    std::vector<HookCall> out;
    for (const HookCall& c : hooks.calls)
      if (c.name.starts_with("capture_polygon")) out.push_back(c);
    return out;
  }

  test::RecordingHooks hooks;
  std::vector<Emitted> emitted;  // recorded at each capture_command_begin

  // Vertex k: view x and y, and its z word (code bits included).
  void vertex(uint32_t k, int32_t x, int32_t y, uint32_t z) {
    m.write32(slot(k) + 4, z);
    m.write32(slot(k) + 8, uint32_t(x));
    m.write32(slot(k) + 12, uint32_t(y));
  }
  // Vertices of the given front mask at z 0.5 (code 2), the others at z 4.0 + k, all near the
  // screen centre.
  void place(uint32_t front) {
    for (uint32_t k = 0; k < 4; ++k)
      vertex(k, 0x1000 * int32_t(k), -0x800 * int32_t(k), front >> k & 1 ? 0x8002 : 0x40000 + 0x100 * k);
  }
};

TEST_F(NearPlaneCutTest, CodesSumTheNearBitsAndStopAtNearAndWide) {
  struct Case {
    uint8_t codes[4];
    uint32_t quad, triangle;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0, 0},          {{2, 0, 0, 0}, 2, 2},   {{0, 6, 4, 2}, 20, 4},
      {{2, 2, 2, 2}, 30, 14},        {{3, 0, 0, 0}, ~0u, ~0u}, {{0, 0, 0, 1}, ~0u, 0},
      {{4, 4, 4, 4}, 0, 0},
  };
  for (const Case& c : cases) {
    for (uint32_t k = 0; k < 4; ++k) m.write32(slot(k) + 4, 0x40000u | c.codes[k]);
    EXPECT_EQ(f_06018bf8(kWork), c.quad);
    EXPECT_EQ(f_06018c30(kWork), c.triangle);
  }
}

TEST_F(NearPlaneCutTest, EveryCutEmitsItsPiecesInOrderWithTheirPatterns) {
  enum : uint32_t { A = kSlots, B = kSlots + 16, C = kSlots + 32, D = kSlots + 48 };
  struct Case {
    bool triangle;
    uint32_t front;  // mask of the vertices in front
    std::vector<Emitted> emitted;
  };
  // With place(), z(V_k) grows with k, so a diagonal's "nearer" side is the lower slot.
  const Case cases[] = {
      {false, 0b0001, {{4, {kQ, B, C, D}, 5}, {3, {kP, B, kQ}, 3}}},
      {false, 0b0010, {{4, {A, kP, C, D}, 5}, {3, {A, kQ, kP}, 3}}},
      {false, 0b0011, {{4, {kQ, kP, C, D}, 5}}},
      {false, 0b0100, {{4, {A, B, kP, D}, 5}, {3, {B, kQ, kP}, 3}}},
      {false, 0b0110, {{4, {A, kQ, kP, D}, 5}}},
      {false, 0b0111, {{3, {kP, D, kQ}, 3}}},
      {false, 0b1000, {{4, {A, B, C, kQ}, 5}, {3, {A, kQ, kP}, 3}}},
      {false, 0b1001, {{4, {kP, B, C, kQ}, 5}}},
      {false, 0b1011, {{3, {kP, C, kQ}, 3}}},
      {false, 0b1100, {{4, {A, B, kQ, kP}, 5}}},
      {false, 0b1101, {{3, {kP, B, kQ}, 3}}},
      {false, 0b1110, {{3, {A, kQ, kP}, 3}}},
      {true, 0b001, {{4, {kP, B, C, kQ}, 0}}},
      {true, 0b010, {{4, {A, kQ, kP, C}, 0}}},
      {true, 0b011, {{3, {kQ, kP, C}, 3}}},
      {true, 0b100, {{4, {A, B, kQ, kP}, 0}}},
      {true, 0b101, {{3, {kP, B, kQ}, 3}}},
      {true, 0b110, {{3, {A, kQ, kP}, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.triangle ? "triangle" : "quad") + " front " + std::to_string(c.front));
    SetUp();
    place(c.front);
    {
      RenderHooksScope scope(hooks);
      if (c.triangle) f_06018c88(kWork, 2 * c.front);
      else f_06018c5c(kWork, 2 * c.front);
    }
    EXPECT_EQ(emitted, c.emitted);
    EXPECT_EQ(polygon_calls(),
              (std::vector<HookCall>{{"capture_polygon_begin", {kWork, c.triangle}}, {"capture_polygon_end", {}}}));
    EXPECT_EQ(hooks.named("capture_vertex").size(), 2u);
    EXPECT_EQ(hooks.named("capture_command_commit").size(), c.emitted.size());
  }
}

TEST_F(NearPlaneCutTest, OtherDiagonalWhenTheNeighboursAreEqualOrReversed) {
  // V0 in front: z(V1) equal to z(V3) takes (P, V1, V2, V3) and (Q, P, V3), as does z(V1) > z(V3).
  for (uint32_t z1 : {0x40300u, 0x40400u}) {
    SetUp();
    place(0b0001);
    m.write32(slot(1) + 4, z1);
    m.write32(slot(3) + 4, 0x40300);
    RenderHooksScope scope(hooks);
    f_06018c5c(kWork, 2);
    EXPECT_EQ(emitted, (std::vector<Emitted>{{4, {kP, slot(1), slot(2), slot(3)}, 5}, {3, {kQ, kP, slot(3)}, 3}}));
  }
}

TEST_F(NearPlaneCutTest, DropTargetUnknownTargetAndCodeZero) {
  RenderHooksScope scope(hooks);
  place(0b0101);
  f_06018c5c(kWork, 10);  // the game's table drops opposite corners
  EXPECT_TRUE(emitted.empty());
  EXPECT_EQ(hooks.calls, (std::vector<HookCall>{{"capture_polygon_begin", {kWork, 0}}, {"capture_polygon_end", {}}}));

  hooks.calls.clear();
  m.write16(kQuadTable + 20, 0x0002);
  m.write16(kTriangleTable + 14, 0x0002);
  EXPECT_EQ(fatal_text([&] { f_06018c5c(kWork, 20); }), "0x06018c5c: near-plane code outside its table");
  EXPECT_EQ(fatal_text([&] { f_06018c88(kWork, 14); }), "0x06018c88: near-plane code outside its table");
  EXPECT_EQ(hooks.named("capture_polygon_end").size(), 2u);

  // Code 0 never reads the tables: a broken table changes nothing.
  hooks.calls.clear();
  for (uint32_t i = 0; i < 16; ++i) m.write16(kQuadTable + 2 * i, 0x0002);
  place(0);
  f_06018c5c(kWork, 0);
  f_06018c88(kWork, 0);
  EXPECT_TRUE(polygon_calls().empty());
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].corners, 4u);
  EXPECT_EQ(emitted[1].corners, 3u);
}

// The crossing as written out from the rule: from the vertex behind towards the one in front.
struct Crossing {
  int32_t x, y, sx, sy;
  bool off;
};
Crossing reference_crossing(int32_t near, int32_t factor, int32_t w, int32_t h, int32_t xn, int32_t yn, int32_t zn,
                            int32_t xf, int32_t yf, int32_t zf) {
  const int64_t dz = int32_t((uint32_t(zf) - uint32_t(zn)) & 0xFFFFFF00u);
  const int64_t num = int64_t(int32_t((uint32_t(near) - uint32_t(zf)) & 0xFFFFFF00u)) << 16;
  int64_t t = dz == 0 ? (num >= 0 ? INT32_MAX : INT32_MIN) : std::clamp<int64_t>(num / dz, INT32_MIN, INT32_MAX);
  const auto lerp = [t](int32_t f, int32_t n) {
    const int64_t d = int32_t(uint32_t(f) - uint32_t(n));
    return int32_t(uint32_t(f) + uint32_t(uint64_t(d * t >> 16)));
  };
  Crossing c{lerp(xf, xn), lerp(yf, yn), 0, 0, false};
  c.sx = int32_t(int64_t(c.x) * factor >> 32);
  c.sy = int32_t(int64_t(int32_t(0u - uint32_t(c.y))) * factor >> 32);
  c.off = c.sx > w || c.sx < -w || c.sy > h || c.sy < -h;
  return c;
}

TEST_F(NearPlaneCutTest, EdgeCrossingMatchesTheRuleOnRandomAndEdgePairs) {
  const int32_t factor = int32_t(m.read32(kMaster + 12));
  struct Pair {
    int32_t xn, yn, zn, xf, yf, zf;
  };
  std::vector<Pair> pairs = {
      {0x10000, 0x20000, 0x8002, 0x30000, -0x10000, 0x30000},   // an ordinary edge
      {0x10000, 0x20000, 0x30080, 0x30000, -0x10000, 0x30010},  // dz 0, num negative
      {0x10000, 0x20000, 0x8002, 0x30000, -0x10000, 0x80C0},    // dz 0, num positive
      {0x10000, 0x0, 0x8002, 0x30000, 0x0, kNearTemplate},      // coarse z at the near distance: t 0
  };
  std::mt19937 random(16);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX), depth(-0x100000, 0x400000);
  for (int i = 0; i < 2000; ++i)
    pairs.push_back({any(random), any(random), depth(random), any(random), any(random), depth(random)});
  for (const Pair& p : pairs) {
    vertex(0, p.xn, p.yn, uint32_t(p.zn));
    vertex(1, p.xf, p.yf, uint32_t(p.zf));
    m.write32(kP + 4, 0xDEADBE00);
    m.write32(kP + 8, 0x11111111);
    hooks.calls.clear();
    {
      RenderHooksScope scope(hooks);
      f_0601947c(kMaster, slot(0), slot(1), kP);
    }
    const Crossing c =
        reference_crossing(kNearTemplate, factor, kHalfWidth, kHalfHeight, p.xn, p.yn, p.zn, p.xf, p.yf, p.zf);
    ASSERT_EQ(hooks.calls, (std::vector<HookCall>{{"capture_vertex", {kP, c.x, c.y, kNearTemplate}}}));
    ASSERT_EQ(m.read32(kP + 4), uint32_t(kNearTemplate) | (c.off ? 4u : 0u));
    ASSERT_EQ(m.read16(kP), uint16_t(c.sx));
    ASSERT_EQ(m.read16(kP + 2), uint16_t(c.sy));
    ASSERT_EQ(m.read32(kP + 8), 0x11111111u);  // view x is not written
  }
}

TEST_F(NearPlaneCutTest, CrossingAtTheScreenEdgeKeepsCodeZero) {
  const int64_t factor = int32_t(m.read32(kMaster + 12));  // 192 x 2^16 at near 1.0
  // Both vertices at the same x, the one behind exactly at the near distance: x is kept.
  const int32_t x_at_edge = int32_t(((int64_t(kHalfWidth) << 32) + factor - 1) / factor);
  for (int32_t dx : {0, 342}) {
    vertex(0, x_at_edge + dx, 0, 0x8002);
    vertex(1, x_at_edge + dx, 0, uint32_t(kNearTemplate));
    f_0601947c(kMaster, slot(0), slot(1), kP);
    EXPECT_EQ(int16_t(m.read16(kP)), dx == 0 ? kHalfWidth : kHalfWidth + 1);
    EXPECT_EQ(m.read32(kP + 4) & 0xFF, dx == 0 ? 0u : 4u);
  }
}

TEST_F(NearPlaneCutTest, ModelDrawSkipsNearAndWideCutsAndClosesTheLoop) {
  constexpr uint32_t kMatrix = 0x06083000, kModel = 0x06084000;
  write_matrix(kMatrix, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}});
  // Quad 0 wholly ahead, quad 1 with V0 in front of the near plane, triangle 2 near and wide.
  test::write_model(kModel, {.vertices = {{-64, -64, 4096}, {64, -64, 4096}, {64, 64, 4096}, {-64, 64, 4096},
                                          {-64, -64, 256}, {-30000, 0, 256}},
                             .polygons = {{0x0000, 0x1111, {0, 16, 32, 48}},
                                          {0x0000, 0x2222, {64, 16, 32, 48}},
                                          {0x0001, 0x3333, {80, 16, 32, 0}}}});
  {
    RenderHooksScope scope(hooks);
    f_06018a10(kMatrix, kModel);
  }
  std::vector<std::string> names;
  for (const HookCall& c : hooks.calls)
    if (c.name != "capture_vertex") names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "capture_model_begin", "host_draw_object_model", "capture_polygon_index",
                       "capture_command_begin", "capture_command_commit", "capture_polygon_index",
                       "capture_polygon_begin", "capture_command_begin", "capture_command_commit",
                       "capture_command_begin", "capture_command_commit", "capture_polygon_end",
                       "capture_polygon_index", "capture_polygon_index"}));
  EXPECT_EQ(hooks.named("capture_polygon_index").back(), (HookCall{"capture_polygon_index", {0, 0, -1}}));
  ASSERT_EQ(emitted.size(), 3u);  // quad 0 whole, then quad 1's quad and triangle
  EXPECT_EQ(emitted[0].slots, (std::vector<uint32_t>{kMasterBuffer, kMasterBuffer + 16, kMasterBuffer + 32,
                                                      kMasterBuffer + 48}));
  EXPECT_EQ(emitted[2].corners, 3u);
  EXPECT_EQ(m.read16(kMaster + 136), 512u + 12u);  // three commands inserted
}

TEST_F(NearPlaneCutTest, AFatalCutClosesThePolygonThenTheLoop) {
  constexpr uint32_t kMatrix = 0x06083000, kModel = 0x06084000;
  write_matrix(kMatrix, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}});
  test::write_model(kModel, {.vertices = {{-64, -64, 256}, {64, -64, 4096}, {64, 64, 4096}, {-64, 64, 4096}},
                             .polygons = {{0x0000, 0x1111, {0, 16, 32, 48}}}});
  m.write16(kQuadTable + 2, 0x0002);
  RenderHooksScope scope(hooks);
  EXPECT_EQ(fatal_text([&] { f_06018a10(kMatrix, kModel); }), "0x06018c5c: near-plane code outside its table");
  ASSERT_GE(hooks.calls.size(), 2u);
  EXPECT_EQ(hooks.calls[hooks.calls.size() - 2], (HookCall{"capture_polygon_end", {}}));
  EXPECT_EQ(hooks.calls.back(), (HookCall{"capture_polygon_index", {0, 0, -1}}));
}

}  // namespace
}  // namespace kelvarn::game
