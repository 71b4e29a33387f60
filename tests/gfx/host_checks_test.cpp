// Host drawing's frame checks: the game's model-list polygons held against the host's own drawing
// of their models (run's anim check), and the object check of the models host drawing re-drew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/draw_model.h"
#include "gfx/far/course_fixture.h"
#include "gfx/host_finish.h"
#include "gfx/list_model_check.h"
#include "gfx/object_check.h"
#include "machine/format_text.h"

namespace kelvarn::gfx {
namespace {

class HostChecksTest : public CourseCopyTest {
 protected:
  void TearDown() override {
    unsetenv("KELVARN_OBJ_CHECK");
    reset_environment_switches_for_tests();
    reset_object_check_for_tests();
    CourseCopyTest::TearDown();
  }

  // The game's polygon as the capture would hold one with the host polygon's corners and words.
  static CapturePolygon captured_like(const HostPolygon& h) {
    CapturePolygon p;
    p.has_vertices = 1;
    for (size_t k = 0; k < 4; ++k)
      p.vertices[k] = {h.vertices[k][0] * 65536, h.vertices[k][1] * 65536, h.vertices[k][2] * 65536};
    const uint16_t words[] = {h.control, 0, h.draw_mode, h.colour, h.source, h.size};
    for (size_t w = 0; w < 6; ++w) {
      p.command_template[2 * w] = uint8_t(words[w] >> 8);
      p.command_template[2 * w + 1] = uint8_t(words[w]);
    }
    return p;
  }
};

// Model 0's polygons: 0 facing the eye, 1 of a kind the game's table does not know, 2 facing away
// behind a facing test, all 20 units square 100 units ahead.
TEST_F(HostChecksTest, ListModelsCountWhatTheHostMakesAgainAndWhatItsTestsDrop) {
  m.write16(test::kKindTable + 30, 0);  // no such kind
  test::write_model(model_at(0), {.vertices = upright(0, 0, 100),
                                  .polygons = {{0x0000, 1, {0, 16, 32, 48}},
                                               {0x01E0, 1, {0, 16, 32, 48}, {0, 0, 0x4000}},
                                               {0x0010, 1, {0, 48, 32, 16}}}});
  // The model drawn whole, as the check must draw it.
  std::vector<HostPolygon> whole;
  host_draw_state().redirect = &whole;
  HostDrawContext c;
  c.matrix = host_draw_state().views[0].matrix;
  c.shift = 11;
  c.depth_mode = 0;
  c.area = kMaster;
  c.focal = 200;
  c.whole = 1;
  draw_model(c, model_at(0), false);
  host_draw_state().redirect = nullptr;
  ASSERT_EQ(whole.size(), 2u);

  FrameCapture frame;
  const auto add = [&](const CapturePolygon& base, int32_t index, uint32_t cut = 0, uint8_t view = 0) {
    CapturePolygon p = base;
    p.list_model = model_at(0), p.list_index = index, p.cut_serial = cut, p.list_view = view;
    p.attribute = index == 2 ? 0x0010 : 0;
    frame.polygons.push_back(p);
  };
  CapturePolygon other_colour = captured_like(whole[1]);
  other_colour.command_template[7] ^= 1;
  add(captured_like(whole[0]), 0);   // made again, equal
  add(captured_like(whole[0]), 1);   // missing from the whole draw, though its corners are polygon 0's
  add(other_colour, 2);              // dropped by the host's facing test; its colour differs
  add(captured_like(whole[1]), 2, 7);  // two pieces of one near-plane cut: counted once
  add(captured_like(whole[1]), 2, 7);
  CapturePolygon no_vertices = captured_like(whole[0]);
  no_vertices.has_vertices = 0;
  add(no_vertices, 0);
  add(captured_like(whole[0]), -1);   // not of a model list
  add(captured_like(whole[0]), 0, 0, 1);  // of view 1, not valid

  // Only while the anim check is on.
  FrameCapture first = frame, second = frame;
  finish_host_field(first, 0);
  EXPECT_EQ(step1_counters(), (std::array<uint64_t, kStep1CounterCount>{}));
  set_anim_check(true);
  setenv("KELVARN_HOST_DEBUG", "1", 1);
  host_draw_state().views[0].valid = 1;
  testing::internal::CaptureStderr();
  finish_host_field(second, 0);
  const std::string printed = testing::internal::GetCapturedStderr();
  const auto& n = step1_counters();
  EXPECT_EQ(n[0], 3u);  // made again
  EXPECT_EQ(n[1], 2u);  // corners equal
  EXPECT_EQ(n[2], 1u);  // words equal
  EXPECT_EQ(n[3], 1u);  // missing
  EXPECT_EQ(n[4], 2u);  // screen test
  EXPECT_EQ(n[5], 1u);  // near-plane cuts
  const HostPolygon& h = whole[1];
  EXPECT_NE(printed.find(orv::format_text(
                "host check: model %08x #2 attr 0010: host %04x %04x %04x %04x %04x game %04x %04x %04x %04x %04x\n",
                model_at(0), h.control, h.draw_mode, h.colour, h.source, h.size, h.control, h.draw_mode,
                h.colour ^ 1u, h.source, h.size)),
            std::string::npos)
      << printed;
}

class ObjectCheckTest : public HostChecksTest {
 protected:
  static constexpr uint32_t kObject = 0x06070000, kPart = 0x06071000;

  // A captured polygon of the object's serial 5 with the host's square 50 units ahead.
  CapturePolygon polygon(uint32_t model = kObject) {
    CapturePolygon p = captured_like(square);
    p.model = model;
    p.model_serial = 5;
    p.focal = 200;
    return p;
  }

  HostPolygon square = [] {
    HostPolygon h;
    h.model = kObject;
    h.vertices = {{{0, 0, 50}, {1, 0, 50}, {1, 1, 50}, {0, 1, 50}}};
    return h;
  }();
};

TEST_F(ObjectCheckTest, WithoutItsSwitchTheObjectCheckDoesNothing) {
  FrameCapture frame;
  frame.host_objects = {5};
  frame.polygons = {polygon(), polygon(kPart)};
  testing::internal::CaptureStderr();
  check_objects(frame);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(object_check_counts().captured, 0u);
}

TEST_F(ObjectCheckTest, CapturedPolygonsOfReDrawnObjectsAreMatchedOrExplained) {
  setenv("KELVARN_OBJ_CHECK", "1", 1);
  reset_environment_switches_for_tests();
  FrameCapture frame;
  frame.host_objects = {5};
  HostPolygon part = square;
  part.model = kPart;
  part.part = 1;  // a part model's polygons are not the object's
  frame.host_polygons = {square, part};

  CapturePolygon off = polygon();
  off.vertices[0].x += 256;  // 1/256 unit: not strictly within
  CapturePolygon behind = polygon();
  behind.vertices[1].z = 0;
  behind.vertices[0].x += 256;
  behind.attribute = 0x0010;
  // Facing away in float (reversed), while the game's whole-dot cross is 2.
  CapturePolygon away = polygon();
  away.attribute = 0x0010;
  away.vertices = {{{0, 0, 50 * 65536.0f}, {0, 65536, 50 * 65536.0f}, {65536, 65536, 50 * 65536.0f}, {}}};
  away.screen_words = {0x00000000, 0x00010000, 0x00000002, 0};
  CapturePolygon other_serial = polygon(), host_drawn = polygon(), cut = polygon(), car_part = polygon();
  other_serial.model_serial = 6;
  host_drawn.host_drawn = 1;
  cut.cut_serial = 3;
  car_part.part_model = 1;
  frame.polygons = {polygon(), off, behind, away, polygon(kPart), other_serial, host_drawn, cut, car_part};

  testing::internal::CaptureStderr();
  check_objects(frame);
  const std::string printed = testing::internal::GetCapturedStderr();
  const ObjectCheckCounts& n = object_check_counts();
  EXPECT_EQ(n.captured, 5u);
  EXPECT_EQ(n.matched, 1u);
  EXPECT_EQ(n.no_host_polygon, 1u);
  EXPECT_EQ(n.not_matched, 3u);
  EXPECT_EQ(n.no_cull_bit, 1u);
  EXPECT_EQ(n.behind, 1u);
  EXPECT_EQ(n.float_culls, 1u);
  EXPECT_EQ(n.game_cross, (std::array<uint64_t, 5>{0, 0, 1, 0, 0}));
  EXPECT_EQ(n.largest_cross, 16.0);
  EXPECT_EQ(n.past_rounding_bound, 1u);  // 16 is beyond what half a dot at each corner can make of 0
  EXPECT_NE(printed.find("object check (cumulative): captured 5, matched 1, no host polygon of its model 1, not matched "
                         "3 (float culls 1, behind 1, no cull bit 1)\n"
                         "object check: float culls by the game's |cross| 0: 0, 1: 0, 2: 1, 3: 0, >=4: 0; largest "
                         "float cross 16.000; past the dot rounding bound 1\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("float cull (game keeps): model 06070000 attr 0010"), std::string::npos);
  EXPECT_NE(printed.find("object check: a whole-dot-safe float cull the game keeps: model 06070000 cross 16.000\n"),
            std::string::npos);
  EXPECT_NE(printed.find("object check: model 06070000 captured poly (clipped 0, tri 0, attr 0000, pattern 0123) A "
                         "0.004 0.000 50.000, host A 0.000 0.000 50.000; C 1.000 1.000 50.000, host C 1.000 1.000 "
                         "50.000\n"),
            std::string::npos);

  // The summary only at frame stamps that are multiples of 100.
  host_draw_counters().at[0] = 101;
  testing::internal::CaptureStderr();
  check_objects(FrameCapture{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kelvarn::gfx
