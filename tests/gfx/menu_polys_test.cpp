// The modern polygons of front-end screens, from menu frames built by hand: the captured car parts
// at their own commands, or the host's re-drawing of a car placed at the captured polygons.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "capture_fixture.h"
#include "gfx/host_draw_state.h"
#include "gfx/menu_polys.h"
#include "machine/guest_math.h"

namespace kelvarn::gfx {
namespace {

constexpr float kUnit = 65536.0f;
constexpr uint32_t kNoCentreBits = 0x7FC00000;

// One corner: camera-space position in units and the KEX1 point the game drew it at.
struct Corner {
  float x, y, z;
  int16_t px, py;
};

// The square the game draws at (74, -54), (-54, -54), (-54, 74), (74, 74) with a focal length of 128:
// every corner says the projection centre is (10.5, 10.5) (the point less the projection, plus half a dot).
constexpr std::array<Corner, 4> kSquare = {{{1, 1, 2, 74, -54}, {-1, 1, 2, -54, -54}, {-1, -1, 2, -54, 74},
                                           {1, -1, 2, 74, 74}}};
// The same square four units to the right.
constexpr std::array<Corner, 4> kRightSquare = {{{5, 1, 2, 330, -54}, {3, 1, 2, 202, -54}, {3, -1, 2, 202, 74},
                                                {5, -1, 2, 330, 74}}};
constexpr std::array<Corner, 4> kBehind = {{{1, 1, -2, 10, 20}, {-1, 1, -2, 11, 21}, {-1, -1, -2, 12, 22},
                                           {1, -1, -2, 13, 23}}};

struct Words {
  uint16_t control = 0x0004, draw_mode = 0x0004, colour = 0x1234, source = 0, size = 0;
};

// A menu car's part polygon standing at `command` in the command table.
CapturePolygon menu_polygon(uint16_t command, uint32_t serial, const std::array<Corner, 4>& corners, Words w = {}) {
  CapturePolygon p;
  p.in_table = 1;
  p.part_model = 1;
  p.has_vertices = 1;
  p.units = 4;
  p.command_number = command;
  p.model_serial = serial;
  p.model = 0x06050000 + serial;
  p.focal = 128;
  p.near = 0x8000;
  uint8_t* c = p.commands.data();
  orv::store_be16(c, w.control);
  orv::store_be16(c + 4, w.draw_mode);
  orv::store_be16(c + 6, w.colour);
  orv::store_be16(c + 8, w.source);
  orv::store_be16(c + 10, w.size);
  for (size_t k = 0; k < 4; ++k) {
    orv::store_be16(c + 12 + 4 * k, uint16_t(corners[k].px));
    orv::store_be16(c + 14 + 4 * k, uint16_t(corners[k].py));
    p.vertices[k] = {corners[k].x * kUnit, corners[k].y * kUnit, corners[k].z * kUnit};
  }
  p.command_template = p.commands;
  return p;
}

// A host polygon of a re-drawn car part with corners in units.
HostPolygon host_polygon(uint32_t serial, const std::array<std::array<float, 3>, 4>& corners) {
  HostPolygon h;
  h.control = 0x0004;
  h.draw_mode = 0x0004;
  h.colour = 0x1234;
  h.part = 1;
  h.model_serial = serial;
  h.model = 0x06050000 + serial;
  h.focal = 128;
  h.near = 0x8000;
  h.vertices = corners;
  return h;
}

// The corners of a square, shifted.
std::array<std::array<float, 3>, 4> shifted(const std::array<Corner, 4>& corners, float d, float dx = 0) {
  std::array<std::array<float, 3>, 4> out;
  for (size_t k = 0; k < 4; ++k) out[k] = {corners[k].x + d + dx, corners[k].y + d, corners[k].z + d};
  return out;
}

class MenuPolysTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    reset_host_draw_state_for_tests();
    reset_menu_switches_for_tests();
  }
  void TearDown() override {
    unsetenv("KELVARN_MENU_CAPTURED");
    unsetenv("KELVARN_MENU_DUMP");
    reset_menu_switches_for_tests();
    reset_host_draw_state_for_tests();
    CaptureTest::TearDown();
  }

  // Whole-model float drawing on, as play sets it for the modern renderer.
  void float_geometry_on() {
    state.enabled = true;
    set_host_drawing(true, true, 4.0 / 3.0);
    set_float_geometry(true);
  }

  // KEX1 video RAM holding the frame's in-table commands, with link words of their own.
  void show(const FrameCapture& frame) {
    for (const CapturePolygon& p : frame.polygons) {
      if (!p.in_table) continue;
      std::memcpy(&vram[p.command_number * 8u], p.commands.data(), p.units * 8u);
      vram[p.command_number * 8u + 2] = 0xAB;
      vram[p.command_number * 8u + 3] = 0xCD;
    }
  }

  std::vector<ModernPolygon> build() {
    std::vector<ModernPolygon> out(3);  // what a previous field left
    menu_polys(vram, out);
    return out;
  }

  std::vector<uint8_t> vram = std::vector<uint8_t>(0x80000, 0);
};

void expect_same_bytes(const ModernPolygon& actual, const ModernPolygon& expected, const std::string& what) {
  const auto* a = reinterpret_cast<const uint8_t*>(&actual);
  const auto* e = reinterpret_cast<const uint8_t*>(&expected);
  for (size_t i = 0; i < sizeof(ModernPolygon); ++i) {
    if (a[i] != e[i]) {
      ADD_FAILURE() << what << ": byte " << i << " is " << int(a[i]) << ", expected " << int(e[i]);
      return;
    }
  }
}

std::vector<std::pair<uint32_t, int32_t>> anchors_and_kinds(const std::vector<ModernPolygon>& list) {
  std::vector<std::pair<uint32_t, int32_t>> out;
  for (const ModernPolygon& p : list) out.emplace_back(p.anchor, p.kind);
  return out;
}

TEST_F(MenuPolysTest, WithoutHostPolygonsEachMenuPolygonStandsAtItsOwnCommand) {
  FrameCapture frame;
  CapturePolygon square = menu_polygon(0x200, 1, kSquare);
  square.gouraud = 1;
  square.gouraud_colours = {0x8001, 0x7FFF, 0x0002, 0xFFFF};
  // A point-object particle whose fourth corner lies behind the camera: its point says nothing of
  // the centre.
  std::array<Corner, 4> sprite_corners = kSquare;
  sprite_corners[3] = {1, -1, -2, 300, 300};
  CapturePolygon sprite = menu_polygon(0x100, 1, sprite_corners, {0x0012, 0x0000, 0x5678, 0x1234, 0x0520});
  sprite.point_list = 1;
  sprite.point_drawn = 1;
  sprite.gouraud = 1;
  sprite.gouraud_colours = {0x8003, 0, 0, 0};
  CapturePolygon course = menu_polygon(0x300, 7, kSquare);
  course.part_model = 0;
  CapturePolygon cut = menu_polygon(0x280, 1, kSquare);
  cut.cut_serial = 5;
  CapturePolygon no_vertices = menu_polygon(0x380, 1, kSquare);
  no_vertices.has_vertices = 0;
  CapturePolygon local_coordinates = menu_polygon(0x080, 1, kSquare, {0x000A});
  CapturePolygon replayed = menu_polygon(0x3C0, 1, kSquare);
  replayed.in_table = 0;
  frame.polygons = {square, sprite, course, menu_polygon(0x180, 2, kBehind), cut, no_vertices,
                    local_coordinates, replayed};
  show(frame);
  state.ring = {frame};
  const std::vector<ModernPolygon> list = build();
  ASSERT_EQ(list.size(), 3u);

  ModernPolygon s;
  s.corner = {{{1, 1, 2, 0}, {-1, 1, 2, 1.0f}, {-1, -1, 2, 0}, {1, -1, -2, 0}}};
  s.kind = 0;
  s.colr = 0x5678;
  s.srca = 0x1234 * 8;
  s.tex_w = 40;
  s.tex_h = 32;
  s.flip = 1;
  s.gouraud = {0x0003, 0, 0, 0};
  s.focal = 128;
  s.cx = 10.5f - 74;
  s.cy = 10.5f + 54;
  s.near_plane = 0.5f;
  s.bias = 1.0f;
  s.seen = 1;
  s.anchor = 0x800;
  expect_same_bytes(list[0], s, "the particle sprite");

  ModernPolygon behind;
  behind.corner = {{{1, 1, -2, 0}, {-1, 1, -2, 0}, {-1, -1, -2, 1.0f}, {1, -1, -2, 0}}};
  behind.kind = 1;
  behind.pmod = 4;
  behind.colr = 0x1234;
  behind.focal = 128;
  behind.cx = std::bit_cast<float>(kNoCentreBits);
  behind.cy = std::bit_cast<float>(kNoCentreBits);
  behind.near_plane = 0.5f;
  behind.seen = 1;
  behind.anchor = 0xC00;
  expect_same_bytes(list[1], behind, "the polygon behind the camera");

  ModernPolygon q;
  q.corner = {{{1, 1, 2, 0}, {-1, 1, 2, 0}, {-1, -1, 2, 1.0f}, {1, -1, 2, 0}}};
  q.kind = 1;
  q.pmod = 4;
  q.colr = 0x1234;
  q.gouraud_on = 1;
  q.gouraud = {0x0001, 0x7FFF, 0x0002, 0x7FFF};
  q.focal = 128;
  q.cx = 10.5f - 74;
  q.cy = 10.5f + 54;
  q.near_plane = 0.5f;
  q.seen = 1;
  q.anchor = 0x1000;
  expect_same_bytes(list[2], q, "the gouraud square");
}

TEST_F(MenuPolysTest, TheNewestFrameShownIsUsedAndNoneLeavesTheListEmpty) {
  FrameCapture older;
  older.polygons = {menu_polygon(0x100, 1, kSquare)};
  FrameCapture newer;
  newer.polygons = {menu_polygon(0x200, 1, kSquare)};
  FrameCapture none_in_table;
  none_in_table.polygons = {menu_polygon(0x300, 1, kSquare)};
  none_in_table.polygons[0].in_table = 0;
  show(older);
  state.ring = {none_in_table, newer, older};
  EXPECT_EQ(anchors_and_kinds(build()), (std::vector<std::pair<uint32_t, int32_t>>{{0x800, 1}}));
  show(newer);
  EXPECT_EQ(anchors_and_kinds(build()), (std::vector<std::pair<uint32_t, int32_t>>{{0x1000, 1}}));
  vram[0x200 * 8 + 12] ^= 1;
  vram[0x100 * 8 + 12] ^= 1;
  EXPECT_TRUE(build().empty());
}

// A menu car of three polygons (P1, P2 and P3, which has P1's corners) re-drawn by the host, a car
// that only the game drew, and a car wholly behind the camera that the host also drew.
FrameCapture host_menu_frame() {
  FrameCapture frame;
  frame.polygons = {menu_polygon(0x100, 3, kSquare), menu_polygon(0x080, 3, kRightSquare),
                    menu_polygon(0x040, 3, kSquare), menu_polygon(0x020, 4, kSquare),
                    menu_polygon(0x300, 5, kBehind)};
  const std::array<std::array<float, 3>, 4> small_square = {{{0, 0, 4}, {1, 0, 4}, {1, 1, 4}, {0, 1, 4}}};
  const std::array<std::array<float, 3>, 4> thin = {{{-1, 0, 2}, {1, 0, 2}, {1, 0.001f, 2}, {-1, 0.001f, 2}}};
  HostPolygon first_behind = host_polygon(3, small_square);
  first_behind.vertices[0][2] = 0;
  HostPolygon not_a_part = host_polygon(3, shifted(kSquare, 0));
  not_a_part.part = 0;
  HostPolygon local_coordinates = host_polygon(3, shifted(kSquare, 0));
  local_coordinates.control = 0x000A;
  frame.host_polygons = {
      host_polygon(3, small_square),                  // no twin: at the first menu polygon, P1
      host_polygon(3, shifted(kRightSquare, 1.0f / 512)),  // P2's twin
      host_polygon(3, shifted(kSquare, 0, 1.0f / 128)),    // no twin, near P1: at P2, the last twin
      first_behind,                                    // dropped
      host_polygon(3, thin),                           // a sliver: dropped
      host_polygon(3, shifted(kSquare, 0)),            // the twin after P2 is P3
      host_polygon(3, shifted(kSquare, 0)),            // and the next, wrapping round, P1
      not_a_part,
      local_coordinates,
      host_polygon(9, small_square),                   // no menu polygon of its car
      host_polygon(5, small_square),                   // its car has no centre
  };
  return frame;
}

TEST_F(MenuPolysTest, HostPolygonsReplaceTheCarAtTheCapturedPolygonsTheyRedraw) {
  float_geometry_on();
  const FrameCapture frame = host_menu_frame();
  show(frame);
  state.ring = {frame};
  const std::vector<ModernPolygon> list = build();
  const std::vector<std::pair<uint32_t, int32_t>> expected = {
      {0x100, 1},                         // the car only the game drew
      {0x200, -1}, {0x200, 1},            // P3's marker, the third twin
      {0x400, -1}, {0x400, 1}, {0x400, 1},  // P2's marker, its twin, the polygon near P1
      {0x800, -1}, {0x800, 1}, {0x800, 1},  // P1's marker, the first host polygon, the wrapped twin
      {0x1800, 1},                        // the car behind the camera as the game drew it
  };
  EXPECT_EQ(anchors_and_kinds(list), expected);
  ASSERT_EQ(list.size(), expected.size());

  ModernPolygon marker;
  marker.kind = -1;
  marker.anchor = 0x400;
  expect_same_bytes(list[3], marker, "P2's marker");

  const float d = 1.0f / 512;
  ModernPolygon twin;
  twin.corner = {{{5 + d, 1 + d, 2 + d, 0}, {3 + d, 1 + d, 2 + d, 0}, {3 + d, -1 + d, 2 + d, 1.0f},
                  {5 + d, -1 + d, 2 + d, 0}}};
  twin.kind = 1;
  twin.pmod = 4;
  twin.colr = 0x1234;
  twin.focal = 128;
  twin.cx = 10.5f - 330;
  twin.cy = 10.5f + 54;
  twin.near_plane = 0.5f;
  twin.seen = 1;
  twin.anchor = 0x400;
  expect_same_bytes(list[4], twin, "P2's twin");
  // Placed at P1 or P2, a host polygon's centre is relative to that polygon's first point.
  EXPECT_EQ(list[7].cx, 10.5f - 74);
  EXPECT_EQ(list[5].cx, 10.5f - 330);
  EXPECT_EQ(std::bit_cast<uint32_t>(list[9].cx), kNoCentreBits);
}

TEST_F(MenuPolysTest, TheCapturedCarsStayWithoutFloatDrawingOrWhenAskedFor) {
  const FrameCapture frame = host_menu_frame();
  show(frame);
  state.ring = {frame};
  const std::vector<std::pair<uint32_t, int32_t>> captured = {{0x100, 1}, {0x200, 1}, {0x400, 1}, {0x800, 1},
                                                              {0x1800, 1}};
  EXPECT_EQ(anchors_and_kinds(build()), captured) << "float drawing off";
  float_geometry_on();
  setenv("KELVARN_MENU_CAPTURED", "", 1);
  reset_menu_switches_for_tests();
  EXPECT_EQ(anchors_and_kinds(build()), captured) << "KELVARN_MENU_CAPTURED";
}

TEST_F(MenuPolysTest, TheMenuDumpPrintsTheFieldsCarPartsAndHostPolygonsWithoutTwins) {
  float_geometry_on();
  FrameCapture frame;
  frame.serial = 9;
  CapturePolygon course = menu_polygon(0x300, 7, kSquare);
  course.part_model = 0;
  CapturePolygon replayed = menu_polygon(0x3C0, 3, kBehind);
  replayed.in_table = 0;
  frame.polygons = {course, menu_polygon(0x100, 3, kSquare), replayed};
  frame.host_polygons = {host_polygon(3, {{{0, 0, 4}, {1, 0, 4}, {1, 1, 4}, {0, 1, 4}}})};
  show(frame);
  state.ring = {frame};
  m.field = 7;
  const std::string header = "menu frame 9: 3 polygons\n";
  const std::string part =
      "menu #2 model 06050003 q 1 view 1 near 0 clipped 0 tri 0 units 4 pmod 0004 colr 1234 "
      "pts (74,-54) (-54,-54) (-54,74) (74,74) z 2.0000 2.0000 2.0000 2.0000\n";
  const std::string away =
      "menu #3 model 06050003 q 0 view 1 near 0 clipped 0 tri 0 units 4 pmod 0004 colr 1234 "
      "pts (10,20) (11,21) (12,22) (13,23) z -2.0000 -2.0000 -2.0000 -2.0000\n";
  const std::string host =
      "menu host field 7 model 06050003 colr 1234 pmod 0004 area -1024.000 "
      "pts (10.5,10.5) (42.5,10.5) (42.5,-21.5) (10.5,-21.5) z 4.000 4.000 4.000 4.000\n";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"7,-9999,0", header + part + away + host},  // every car part
      {"7,75,74", header + part + away + host},    // within the box widened by a dot
      {"7,76,74", header + away + host},           // outside it: only the part not in the table
      {"8,-9999,0", host},                         // another field: only the host polygons
      {"7", host},                                 // set but not parsed
  };
  for (const auto& [value, text] : cases) {
    setenv("KELVARN_MENU_DUMP", value, 1);
    reset_menu_switches_for_tests();
    testing::internal::CaptureStderr();
    build();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), text) << value;
  }
}

}  // namespace
}  // namespace kelvarn::gfx
