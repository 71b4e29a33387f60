// The host's model draw: the game's near, facing and depth rules and polygon kinds over a small
// guest model, one textured quad against hand values, and the same model drawn by the game's own
// model draw with the capture on.
#include "gfx/draw_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/port/page_06018000.h"
#include "game/render_hooks.h"
#include "gfx/capture_draw_fixture.h"
#include "gfx/capture_hooks.h"
#include "gfx/depth_by_method.h"
#include "gfx/host_counters.h"
#include "gfx/host_draw_state.h"
#include "support/guest_image.h"

namespace kelvarn::gfx {
namespace {

using game::kMaster;

// Guest addresses of the model's parts. The host's draw and the game's own draw read the same
// bytes from here.
constexpr uint32_t kMatrix = 0x06083000, kModel = 0x06084000, kNormals = 0x06085000, kTextures = 0x06086000;
constexpr int32_t kUnit = 0x10000;
// A vertex word of 1024 is 1.0 unit, so -9728 is -9.5, which the usual matrix's 10 units ahead
// bring to depth 0.5.
constexpr int16_t kU = 1024;
// Converts to 16.16 fixed point, truncating toward zero: fx(-0.25) is -0x4000.
constexpr int32_t fx(double v) { return int32_t(v * kUnit); }  // one unit in the model's 1/1024 units

// Vertices: a quad facing the eye 10 units ahead (0-3), a near one (4), one in line with 0 and 1
// on the screen (5), one in line with 4 and 1 in space (6), four near ones (7-10).
const std::vector<std::array<int16_t, 3>> kVertices = {
    {-kU, -kU, 0},          {kU, -kU, 0},          {kU, kU, 0},           {-kU, kU, 0},
    {-kU, -kU, -9728},      {3 * kU, -kU, 0},      {3 * kU, -kU, 9728},   {-kU, -kU, -9728},
    {kU, -kU, -9728},       {kU, kU, -9728},       {-kU, kU, -9728}};
// Corner entries are vertex numbers times 16, so 64 names vertex 4 and 112 to 160 name vertices 7
// to 10.
constexpr std::array<int16_t, 4> kQuad = {0, 16, 32, 48};

class DrawModelTest : public CaptureDrawTest {
 protected:
  void SetUp() override {
    CaptureDrawTest::SetUp();
    // Three rows of four, the translation last in each: no rotation, and the model's origin 10
    // units ahead.
    write_matrix(kMatrix, {{{kUnit, 0, 0, 0}, {0, kUnit, 0, 0}, {0, 0, kUnit, 10 * kUnit}}});
    // The light along +z at strength 5: a normal facing +z has level 5.
    for (uint32_t i = 0; i < 3; ++i) m.write32(kMaster + 0x50 + 4 * i, i == 2 ? 5 * kUnit : 0);
    // A normal takes six bytes, three words with 0x4000 as 1.0, and there is one for each vertex.
    for (uint32_t v = 0; v < kVertices.size(); ++v)
      for (uint32_t k = 0; k < 3; ++k) m.write16(kNormals + 6 * v + 2 * k, k == 2 ? 0x4000 : 0);
    // An entry is four words, 8 bytes. A textured polygon's colour word is a byte offset into this
    // table: 0 picks the first entry, 8 the second.
    test::write_texture_table(kTextures, {{0x0011, 0x2222, 0x3333, 0x0408}, {0x00A4, 0x5555, 0x6666, 0x0810}});
  }

  // A model of the given polygons, read afresh.
  void write(const std::vector<test::PolygonData>& polygons, bool normals = true) {
    // Every model goes to the same address, so the host must drop what it has already read from
    // there before the next one is drawn.
    host_draw_state().models.clear();
    test::write_model(kModel, {.vertices = kVertices,
                               .polygons = polygons,
                               .texture_table = kTextures,
                               .normals = normals ? int32_t(kNormals) : 0});
  }

  // Takes the matrix from guest memory, so the host's draw uses whatever the test last wrote at
  // kMatrix, the same twelve words the game's draw is given.
  HostDrawContext context() {
    HostDrawContext c = init_draw_context(kMaster);
    for (uint32_t k = 0; k < 12; ++k) c.matrix[k] = int32_t(m.read32(kMatrix + 4 * k));
    return c;
  }

  // Draws add to this shared list, so a test that draws more than once clears it in between.
  std::vector<HostPolygon>& drawn() { return host_draw_state().polygons; }
};

TEST_F(DrawModelTest, TheGamesRulesDecideWhichPolygonsAreMade) {
  struct Case {
    const char* name;
    test::PolygonData polygon;
    void (*tweak)(HostDrawContext&);
    // Word written over the game's own sign test. With 0x4015 a cross product of 0 still passes as
    // facing; with 0x4011 it is rejected.
    uint16_t sign_test;
    bool normals;
    bool made;
    // How much each counter grows during this one draw.
    std::array<uint64_t, 4> counted;  // counters 6, 25, 26, 40
  };
  const auto mode0 = [](HostDrawContext& c) { c.depth_mode = 0; };
  // Changes nothing: these rows rely on context() starting in depth mode 1.
  const auto mode1 = [](HostDrawContext&) {};
  // The limit equals the depth of kQuad, whose corners all lie at 10 units. Mode 0 rejects
  // equality unless full_distance is set, while mode 1 lets it through.
  const auto at_limit0 = [](HostDrawContext& c) { c.depth_mode = 0, c.depth_limit = 10 * kUnit; };
  const auto at_limit1 = [](HostDrawContext& c) { c.depth_limit = 10 * kUnit; };
  const auto at_limit_full = [](HostDrawContext& c) {
    c.depth_mode = 0, c.depth_limit = 10 * kUnit, c.full_distance = 1;
  };
  // Lets a polygon past both the near and the facing rules.
  const auto whole = [](HostDrawContext& c) { c.whole = 1; };
  // Attribute bit 4 asks for the facing test, so reversed corners are dropped with 0x0010 and kept
  // with 0x0000. One near corner drops the polygon in mode 1 only, counted at 40; four near
  // corners drop it in both modes, uncounted. A near polygon with cross 0 is dropped under either
  // sign test. Missing vertex normals are counted at 26, but the polygon is still made.
  const Case cases[] = {
      {"a quad ahead", {0x0000, 1, kQuad}, mode1, 0x4015, true, true, {}},
      {"one near corner, mode 1", {0x0000, 1, {64, 16, 32, 48}}, mode1, 0x4015, true, false, {0, 0, 0, 1}},
      {"one near corner, mode 0", {0x0000, 1, {64, 16, 32, 48}}, mode0, 0x4015, true, true, {}},
      {"four near, mode 1", {0x0000, 1, {112, 128, 144, 160}}, mode1, 0x4015, true, false, {}},
      {"four near, mode 0", {0x0000, 1, {112, 128, 144, 160}}, mode0, 0x4015, true, false, {}},
      {"four near, whole", {0x0000, 1, {112, 128, 144, 160}}, whole, 0x4015, true, true, {}},
      {"facing away", {0x0010, 1, {0, 48, 32, 16}}, mode1, 0x4015, true, false, {}},
      {"facing away, whole", {0x0010, 1, {0, 48, 32, 16}}, whole, 0x4015, true, true, {}},
      {"facing away untested", {0x0000, 1, {0, 48, 32, 16}}, mode1, 0x4015, true, true, {}},
      {"cross 0, above-zero test", {0x0010, 1, {0, 16, 80, 48}}, mode1, 0x4015, true, true, {}},
      {"cross 0, at-zero test", {0x0010, 1, {0, 16, 80, 48}}, mode1, 0x4011, true, false, {}},
      {"cross 0 near, above-zero test", {0x0010, 1, {64, 16, 96, 48}}, mode0, 0x4015, true, false, {}},
      {"cross 0 near, at-zero test", {0x0010, 1, {64, 16, 96, 48}}, mode0, 0x4011, true, false, {}},
      {"depth at the limit, mode 0", {0x0000, 1, kQuad}, at_limit0, 0x4015, true, false, {}},
      {"depth at the limit, mode 1", {0x0000, 1, kQuad}, at_limit1, 0x4015, true, true, {}},
      {"depth at the limit, full distance", {0x0000, 1, kQuad}, at_limit_full, 0x4015, true, true, {}},
      {"lit by its normal", {0x0020, 1, kQuad, {0, 0, 0x4000}}, mode1, 0x4015, true, true, {0, 1, 0, 0}},
      {"vertex gouraud", {0x00C0, 1, kQuad}, mode1, 0x4015, true, true, {}},
      {"vertex gouraud, no normals", {0x00C0, 1, kQuad}, mode1, 0x4015, false, true, {0, 0, 1, 0}},
      {"vertex gouraud, no normals, mode 0", {0x00C0, 1, kQuad}, mode0, 0x4015, true, true, {0, 0, 1, 0}},
      {"textured", {0x0080, 0, kQuad}, mode1, 0x4015, true, true, {}},
      {"a kind outside the table", {0x0140, 1, kQuad}, mode1, 0x4015, true, false, {}},
  };
  // Kind index 10 lies outside the game's table of kinds.
  m.write16(test::kKindTable + 20, 70);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write({c.polygon}, c.normals);
    m.write16(0x06018DAA, c.sign_test);
    drawn().clear();
    // A copy, because the counters keep running from case to case and only the difference belongs
    // to this draw.
    const HostDrawCounters before = host_draw_counters();
    HostDrawContext x = context();
    c.tweak(x);
    std::vector<uint32_t> emitted;
    x.emitted = &emitted;
    draw_model(x, kModel, false);
    EXPECT_EQ(drawn().size(), c.made ? 1u : 0u);
    // The list holds polygon numbers within the model, so a lone polygon is listed as 0.
    EXPECT_EQ(emitted, c.made ? std::vector<uint32_t>{0} : std::vector<uint32_t>{});
    const size_t positions[] = {6, 25, 26, 40};
    for (size_t k = 0; k < 4; ++k)
      EXPECT_EQ(host_draw_counters().at[positions[k]] - before.at[positions[k]], c.counted[k]) << positions[k];
  }
}

// Pattern 16 repeats the first corner: A A B C. A triangle follows it in mode 1 too, whereas a
// quad follows it only in mode 0.
TEST_F(DrawModelTest, ColoursAndCornersFollowTheGamesPatterns) {
  write({{0x00C0 | 0x0200, 1, kQuad},            // vertex gouraud, colour pattern 16
         {0x0020, 1, kQuad, {0, 0, 0x4000}},     // lit by its normal at level 5
         {0x0201, 1, {0, 16, 32}},               // a triangle of point pattern 16
         {0x0200, 1, kQuad}});                   // a quad of point pattern 16
  draw_model(context(), kModel, false);
  ASSERT_EQ(drawn().size(), 4u);
  EXPECT_EQ(drawn()[0].gouraud, 1);
  EXPECT_EQ(drawn()[0].gouraud_colours, (std::array<uint16_t, 4>{test::light_colour(5), test::light_colour(5),
                                                                   test::light_colour(5), test::light_colour(5)}));
  EXPECT_EQ(drawn()[1].gouraud, 1);
  // Colours set by a polygon's own normal come from a table with four words, 8 bytes, per level:
  // level 5 starts at 5 * 8 = 40, and corner k takes word k.
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(drawn()[1].gouraud_colours[k], m.read16(0x060D0080 + 40 + 2 * k));
  const std::array<float, 3> a = {-1, -1, 10}, b = {1, -1, 10}, c = {1, 1, 10}, d = {-1, 1, 10};
  EXPECT_EQ(drawn()[2].vertices, (std::array<std::array<float, 3>, 4>{a, a, b, c}));
  EXPECT_EQ(drawn()[3].vertices, (std::array<std::array<float, 3>, 4>{a, b, c, d}));  // mode 1 keeps A B C D
  drawn().clear();
  HostDrawContext x = context();
  x.depth_mode = 0;
  draw_model(x, kModel, false);
  ASSERT_EQ(drawn().size(), 4u);
  EXPECT_EQ(drawn()[3].vertices, (std::array<std::array<float, 3>, 4>{a, a, b, c}));  // mode 0 follows the pattern
}

TEST_F(DrawModelTest, SkippedPolygonsAreCountedAndNeitherMadeNorListed) {
  write({{0x0000, 1, kQuad}, {0x0000, 2, kQuad}, {0x0000, 3, kQuad}});
  // Shorter than the model's polygon list on purpose: polygon 2 has no entry and must still be
  // drawn.
  const std::vector<uint8_t> skip = {0, 1};
  std::vector<uint32_t> emitted;
  HostDrawContext x = context();
  x.skip = &skip;
  x.emitted = &emitted;
  draw_model(x, kModel, false);
  ASSERT_EQ(drawn().size(), 2u);
  EXPECT_EQ(drawn()[0].colour, 1);
  EXPECT_EQ(drawn()[1].colour, 3);
  // Numbers are those in the model, not positions in the drawn list, so the skipped polygon leaves
  // a gap.
  EXPECT_EQ(emitted, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(host_draw_counters().at[6], 1u);
}

TEST_F(DrawModelTest, ATexturedQuadCarriesItsEntryAndCameraSpaceCorners) {
  write({{0x3080 | 0x0006, 8, kQuad}});  // flip bits 12-13, kind 122, nearest-corner depth
  host_draw_state().order = 5;
  HostDrawContext x = context();
  x.slave = 1;
  x.list_byte = 0x21;
  draw_model(x, kModel, false);
  ASSERT_EQ(drawn().size(), 1u);
  const HostPolygon& p = drawn()[0];
  // The attribute's flip bits 12-13 move down to bits 4-5 of the control word: 0x3000 >> 8 = 0x30.
  EXPECT_EQ(p.control, 0x1032);
  EXPECT_EQ(p.draw_mode, 0x00A4);
  // Colour word 8 picked the second texture entry, whose words give draw mode, colour, source and
  // size in that order.
  EXPECT_EQ(p.colour, 0x5555);
  EXPECT_EQ(p.source, 0x6666);
  EXPECT_EQ(p.size, 0x0810);
  EXPECT_EQ(p.gouraud, 0);
  EXPECT_EQ(p.vertices, (std::array<std::array<float, 3>, 4>{{{-1, -1, 10}, {1, -1, 10}, {1, 1, 10}, {-1, 1, 10}}}));
  // The running order 5 is stored with its top bit flipped, so that comparing as signed numbers
  // keeps the unsigned order. The counter then moves on by one.
  EXPECT_EQ(p.order, int32_t(0x80000005u));
  EXPECT_EQ(host_draw_state().order, 6u);
  EXPECT_EQ(p.depth, 10 * kUnit);
  EXPECT_EQ(p.near, test::kNearTemplate);
  EXPECT_EQ(p.focal, test::kFocalTemplate);
  EXPECT_EQ(p.half_height, test::kHalfHeight);
  EXPECT_EQ(p.slave, 1);
  EXPECT_EQ(p.list_byte, 0x21);
  EXPECT_EQ(p.model, kModel);
  EXPECT_EQ(p.point, 0);
  EXPECT_EQ(p.not_car, 0);
  EXPECT_EQ(p.fade, 0.0f);
}

// The first model's polygon names corners while the model has no vertices; the second address is
// not work RAM. Both draws must return without adding a polygon.
TEST_F(DrawModelTest, AnInvalidModelOrOneOutsideWorkRamDrawsNothing) {
  test::write_model(kModel, {.vertices = {}, .polygons = {{0x0000, 1, kQuad}}});
  draw_model(context(), kModel, false);
  draw_model(context(), 0x20000000, false);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(DrawModelTest, DepthByMethodTakesTheGamesMethodsAndTheAverageForAnyOther) {
  // The planted tables: quad methods 0 38 58 12 0 12 26 40, triangle methods 0 12 26 40.
  struct Case {
    bool triangle;
    uint16_t attribute;
    std::array<int32_t, 4> z;
    int32_t depth;
  };
  // Attribute bits 1-3 index the method table. For quads 0x2 gives 38, the farthest corner; 0x4
  // gives 58, the farthest plus 0x40000 (4 units); 0x6 gives 12, the nearest. Methods 26 and 40
  // mean farthest and farthest plus 4 units for triangles only, so a quad with 0xC or 0xE falls
  // back to the average. Triangles ignore the fourth value, here 100, and their sum of 18 gives 5,
  // not 6, because the factor is slightly under a third.
  const Case cases[] = {
      {false, 0x0, {4, 8, 12, 16}, 10},  {false, 0x2, {4, -8, 12, 16}, 16},   {false, 0x4, {4, 8, 12, 16}, 0x40010},
      {false, 0x6, {4, -8, 12, 16}, -8}, {false, 0xC, {4, 8, 12, 16}, 10},    {false, 0xE, {4, 8, 12, 16}, 10},
      // The four-corner sum wraps in 32 bits and is halved twice as unsigned.
      {false, 0x0, {0x7FFFFFFF, 1, 0, 0}, 0x20000000},
      {true, 0x0, {3, 6, 9, 100}, 5},    {true, 0x2, {3, -6, 9, 100}, -6},     {true, 0x4, {3, 6, 9, 100}, 9},
      {true, 0x6, {3, 6, 9, 100}, 0x40009},
      // About a third of the wrapping three-corner sum, rounded down.
      {true, 0x0, {0x7FFFFFFF, 0x7FFFFFFF, 2, 0}, 0}, {true, 0x0, {-3, 0, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    EXPECT_EQ(depth_by_method(c.triangle, c.attribute, c.z), c.depth);
  }
}

TEST_F(DrawModelTest, TheSameModelAsTheGamesModelDrawWithTheCaptureOn) {
  // Turned a little about y and x so that no value is round.
  write_matrix(kMatrix, {{{0xF6A1, 0, 0x4B2C, fx(0.5)}, {0x1320, 0xF800, -0x27D0, fx(-0.25)},
                          {-0x4880, 0x2A00, 0xE9C0, 12 * kUnit}}});
  // The seventh polygon is kQuad reversed with the facing test on, so it is dropped. The eighth
  // has vertex 4 as a corner, which this matrix puts at about z 3.4 instead of 0.5, so it is kept.
  write({{0x0010, 0x1234, kQuad},
         {0x0211, 0x2345, {0, 16, 32}},
         {0x0090, 0, kQuad},
         {0x0030, 0x3456, kQuad, {0, 0x2D41, 0x2D41}},
         {0x00D0 | 0x0400, 0x4567, kQuad},
         {0x0110, 8, {0, 16, 32, 48}},
         {0x0010, 0x5678, {0, 48, 32, 16}},
         {0x0000, 0x6789, {64, 16, 32, 48}}});
  // Switching the capture resets host drawing, so it comes before either draw.
  set_capture(true);
  {
    // The hooks last only for this block, which keeps the host's draw below out of the capture.
    game::RenderHooksScope scope(capture_hooks());
    game::f_06018908(kMatrix, kModel);
  }
  const CapturePolygons captured = capture_state().frame.polygons;
  draw_model(context(), kModel, false);
  // All but the one facing away; three of them gouraud.
  ASSERT_EQ(captured.size(), 7u);
  // Must stop the test on a mismatch, since the loop indexes both lists by the same number.
  ASSERT_EQ(drawn().size(), captured.size());
  EXPECT_EQ(std::count_if(captured.begin(), captured.end(), [](const CapturePolygon& p) { return p.gouraud; }), 3);
  for (size_t i = 0; i < captured.size(); ++i) {
    SCOPED_TRACE(i);
    const CapturePolygon& game = captured[i];
    const HostPolygon& host = drawn()[i];
    for (size_t k = 0; k < 4; ++k) {
      // The capture keeps vertices and corner pattern apart, while the host stores corners with
      // the pattern already applied.
      const CaptureVertex& v = game.vertices[game.pattern[k]];
      // Captured coordinates are scaled by 65536. The tolerance of 1/256 unit allows for rounding
      // differences between the two paths.
      EXPECT_NEAR(host.vertices[k][0], v.x / 65536, 1.0 / 256);
      EXPECT_NEAR(host.vertices[k][1], v.y / 65536, 1.0 / 256);
      EXPECT_NEAR(host.vertices[k][2], v.z / 65536, 1.0 / 256);
    }
    // Reads a big-endian word at a byte offset of the captured draw command.
    const auto word = [&](size_t at) { return uint16_t(game.commands[at] << 8 | game.commands[at + 1]); };
    EXPECT_EQ(host.control, word(0));
    EXPECT_EQ(host.draw_mode, word(4));
    EXPECT_EQ(host.colour, word(6));
    // Low control bits of 2 mark a textured polygon; for the others the source and size words are
    // not compared.
    if ((host.control & 0xF) == 2) {
      EXPECT_EQ(host.source, word(8));
      EXPECT_EQ(host.size, word(10));
    }
    EXPECT_EQ(host.gouraud, game.gouraud);
    if (host.gouraud) {
      EXPECT_EQ(host.gouraud_colours, game.gouraud_colours);
    }
    // Unlike the corners, depth must match to the last bit, so the host's signed value is compared
    // as unsigned.
    EXPECT_EQ(uint32_t(host.depth), game.depth);
  }
}

}  // namespace
}  // namespace kelvarn::gfx
