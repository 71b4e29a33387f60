// The plain polygon emitters: the command each polygon kind writes, the depth methods, the
// facing test, the near and far drops, the point and colour patterns, and every unknown value.
#include <gtest/gtest.h>

#include <array>

#include "game/geometry_fixture.h"
#include "game/port/page_06019000.h"
#include "game/render_hooks.h"
#include "support/guest_image.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kWork = 0x06090000, kStream = 0x06082000, kTextures = 0x06081000;
// Command and gouraud numbers both count 8-byte units from 0x060C0000: 512 * 8 = 0x1000 and 5632 *
// 8 = 0xB000. A command of 32 bytes therefore takes four numbers, and a gouraud table of four
// colours takes one.
constexpr uint32_t kCommand = 0x060C1000;   // command 512, the master's first
constexpr uint32_t kGouraud = 0x060CB000;   // gouraud slot 5632, the master's first
constexpr uint32_t kIdentity = 0x06083000;  // the current matrix

using Command = std::array<uint16_t, 16>;

// The tests write transformed vertices, one polygon record and the master's state straight into
// guest memory, run an emitter and read back the command it wrote. The counters at kMaster + 134,
// 136 and 144 tell whether the command was inserted, whether its number was used up and whether a
// gouraud slot was taken.
class PolygonEmissionTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    write_matrix(kIdentity, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}});
    m.write32(kMaster + 44, kIdentity);
    test::write_texture_table(kTextures, {{0x0001, 0x0002, 0x0003, 0x0004}, {0x0085, 0x0123, 0x0456, 0x0810}});
    m.write32(kMaster + 40, kTextures + 8);
    // A quad: A (10, 20), B (30, 20), C (30, 40), D (10, 40); colour words 0x0A0A, 0x0B0B ...
    const std::array<uint32_t, 4> points = {0x000A0014, 0x001E0014, 0x001E0028, 0x000A0028};
    // The depths rise by 0x10000 per corner, so their average is 0x118000 and differs from each
    // single one.
    for (uint32_t k = 0; k < 4; ++k) set_vertex(k, points[k], 0x100000 + 0x10000 * k, 0x0A0A + 0x0101 * k);
  }

  // A vertex takes 16 bytes: x and y packed in one word, then z, then the colour half-word.
  void set_vertex(uint32_t k, uint32_t point, uint32_t z, uint16_t colour = 0) {
    m.write32(kMasterBuffer + 16 * k, point);
    m.write32(kMasterBuffer + 16 * k + 4, z);
    m.write16(kMasterBuffer + 16 * k + 8, colour);
  }

  // Lays out one polygon record's tail (after attribute and colour) and the area's words.
  void polygon(uint16_t attribute, uint16_t colour, std::array<int16_t, 3> normal = {}) {
    m.write16(kMaster + 128, attribute);
    m.write16(kMaster + 130, colour);
    // Bit 0 of the attribute makes a triangle. The corner words are byte offsets into the vertex
    // buffer, so corner k is 16 * k and not k.
    const uint32_t corners = attribute & 1 ? 3 : 4;
    uint32_t p = kStream;
    for (uint32_t k = 0; k < corners; ++k, p += 2) m.write16(p, 16 * k);
    // The normal is written for unlit kinds as well. These leave it unread, and the stream
    // position afterwards shows it.
    for (int16_t n : normal) {
      m.write16(p, uint16_t(n));
      p += 2;
    }
    m.write32(kWork + 56, kMaster);
    m.write32(kWork + 32, kStream);
  }

  Command command(uint32_t at = kCommand) {
    Command c;
    for (uint32_t i = 0; i < 16; ++i) c[i] = uint16_t(m.read16(at + 2 * i));
    return c;
  }
  // The number the next command will take. It moves on by 4 when a polygon is kept and stays when
  // one is dropped, which is how most tests here tell the two apart.
  uint32_t next_number() { return m.read16(kMaster + 136); }
  void light_z(int32_t z) { m.write32(kMaster + 88, uint32_t(z)); }
};

// One row per polygon kind, giving the inputs and the 16 half-words of the command they must
// produce.
struct KindCase {
  const char* name;
  uint16_t attribute, colour;
  int32_t light_z;  // light (0, 0, z) against the normal (0, 0, 1.0)
  Command expected;
  bool own_table;   // a gouraud table of V0-V3 at the master's first slot
};

class PolygonKindTest : public PolygonEmissionTest, public ::testing::WithParamInterface<KindCase> {};

// Points of every row: A, B, C, D as x, y half-words.
#define POINTS 0x000A, 0x0014, 0x001E, 0x0014, 0x001E, 0x0028, 0x000A, 0x0028

TEST_P(PolygonKindTest, QuadCommandBytes) {
  const KindCase& c = GetParam();
  // Attribute bit 0x20 marks the lit kinds, the ones that read a normal from the stream.
  polygon(c.attribute, c.colour, c.attribute & 0x20 ? std::array<int16_t, 3>{0, 0, 0x4000} : std::array<int16_t, 3>{});
  light_z(c.light_z);
  f_06018b16(kWork);
  EXPECT_EQ(command(), c.expected);
  EXPECT_EQ(next_number(), 516u);
  EXPECT_EQ(m.read16(kMaster + 134), 1u);  // inserted
  // Lit kinds point at a shared table and take no slot; the vertex-coloured ones write their own
  // table and advance the slot.
  EXPECT_EQ(m.read16(kMaster + 144), c.own_table ? 5633u : 5632u);
  if (c.own_table) {
    EXPECT_EQ((std::array<uint32_t, 2>{m.read32(kGouraud), m.read32(kGouraud + 4)}),
              (std::array<uint32_t, 2>{0x0A0A0B0B, 0x0C0C0D0D}));
  }
  // Four corner words take 8 bytes, and a normal adds 6. A wrong advance would make the next
  // polygon of a model start in the middle of this one.
  EXPECT_EQ(m.read32(kWork + 32), kStream + (c.attribute & 0x20 ? 14u : 8u));
}

// The lit rows choose a gouraud table by whole light steps around 0x2010: 5 gives 0x2015 and -3
// gives 0x200D. 16 is held at 15, giving 0x201F, and -16 gives 0x2000. The flip bits 0x1000 and
// 0x2000 of the attribute become 0x10 and 0x20 in the first command word.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PolygonKindTest,
    ::testing::Values(
        KindCase{"flat", 0x0000, 0x1234, 0, {0x1004, 0, 0x04C0, 0x1234, 0, 0, POINTS, 0, 0}, false},
        KindCase{"mesh", 0x0040, 0x1234, 0, {0x1004, 0, 0x05C0, 0x1234, 0, 0, POINTS, 0, 0}, false},
        KindCase{"textured", 0x0080, 8, 0, {0x1002, 0, 0x0085, 0x0123, 0x0456, 0x0810, POINTS, 0, 0}, false},
        KindCase{"textured_flip_h", 0x1080, 8, 0, {0x1012, 0, 0x0085, 0x0123, 0x0456, 0x0810, POINTS, 0, 0}, false},
        KindCase{"textured_flip_v", 0x2080, 8, 0, {0x1022, 0, 0x0085, 0x0123, 0x0456, 0x0810, POINTS, 0, 0}, false},
        KindCase{"textured_flip_both", 0x3080, 8, 0, {0x1032, 0, 0x0085, 0x0123, 0x0456, 0x0810, POINTS, 0, 0}, false},
        KindCase{"textured_entry_0", 0x0080, 0, 0, {0x1002, 0, 0x0001, 0x0002, 0x0003, 0x0004, POINTS, 0, 0}, false},
        KindCase{"lit_flat_5", 0x0020, 0x1234, 5 << 16, {0x1004, 0, 0x04C4, 0x1234, 0, 0, POINTS, 0x2015, 0}, false},
        KindCase{"lit_flat_minus_3", 0x0020, 0x1234, -3 << 16, {0x1004, 0, 0x04C4, 0x1234, 0, 0, POINTS, 0x200D, 0}, false},
        KindCase{"lit_flat_saturated", 0x0020, 0x1234, 0x100000, {0x1004, 0, 0x04C4, 0x1234, 0, 0, POINTS, 0x201F, 0}, false},
        KindCase{"lit_flat_darkest", 0x0020, 0x1234, -0x100000, {0x1004, 0, 0x04C4, 0x1234, 0, 0, POINTS, 0x2000, 0}, false},
        KindCase{"lit_textured", 0x0060, 8, 2 << 16, {0x1002, 0, 0x0085, 0x0123, 0x0456, 0x0810, POINTS, 0x2012, 0}, false},
        KindCase{"vertex_coloured_flat", 0x00C0, 0x1234, 0, {0x1004, 0, 0x04C4, 0x1234, 0, 0, POINTS, 0x1600, 0}, true},
        KindCase{"vertex_coloured_textured", 0x0100, 8, 0, {0x1002, 0, 0x0085, 0x0123, 0x0456, 0x0810, POINTS, 0x1600, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

#undef POINTS

// The division by three multiplies by a reciprocal slightly below one third, so 3 * 0x30000 comes
// out as 0x2FFFF and not 0x30000. The vertices are changed without loading the corners again,
// which works because the loaded corners are addresses and not copies.
TEST_F(PolygonEmissionTest, TriangleAverageRoundsDown) {
  for (uint32_t k = 0; k < 3; ++k) set_vertex(k, 0, 0x30000);
  polygon(0x0001, 0);
  f_06018bc8(kWork, kMasterBuffer);
  EXPECT_EQ(f_06018e54(kWork, 0x0000), 0x2FFFFu);  // method 0 (entry index 0)
  // Negative: the product's high word floors, just above -0x30000 (the sum is signed).
  for (uint32_t k = 0; k < 3; ++k) set_vertex(k, 0, uint32_t(-0x30000));
  EXPECT_EQ(f_06018e54(kWork, 0x0000), uint32_t(-0x30000));
}

// The four depths add up to 0x803D0000. A signed shift would make the average negative and sort
// the polygon at the wrong end.
TEST_F(PolygonEmissionTest, DepthMethods) {
  // z of A-D: 0x100000, -0x20000, 0x300000, 0x7FFF0000 (the sum wraps past 2^31).
  const std::array<uint32_t, 4> z = {0x100000, uint32_t(-0x20000), 0x300000, 0x7FFF0000};
  for (uint32_t k = 0; k < 4; ++k) set_vertex(k, 0, z[k]);
  polygon(0x0000, 0);
  const uint32_t average = (z[0] + z[1] + z[2] + z[3]) >> 2;
  EXPECT_EQ(average, 0x200F4000u);  // the wrapped sum shifted as unsigned
  f_06018bac(kWork, kMasterBuffer);
  // Method 58 adds 0x40000 to the largest depth, 0x7FFF0000, which passes the signed range and
  // must still come back as 0x80030000.
  const std::array<std::pair<int16_t, uint32_t>, 6> methods = {{{0, average},
                                                                 {2, average},
                                                                 {12, uint32_t(-0x20000)},
                                                                 {14, uint32_t(-0x20000)},
                                                                 {38, 0x7FFF0000},
                                                                 {58, 0x80030000}}};
  for (const auto& [method, depth] : methods) {
    // Entry 0 is overwritten with each method in turn, so one polygon can run through all six.
    m.write16(kQuadDepthTable, uint16_t(method));
    EXPECT_EQ(f_06018dec(kWork, 0), depth) << method;
  }
  // Triangle methods 12, 26, 40 (entries 1-3 of its table).
  const std::array<uint32_t, 3> triangle = {uint32_t(-0x20000), 0x300000, 0x340000};
  // The index is a byte offset into a table of half-words, hence the factor 2. The triangle uses
  // the first three of the quad's loaded corners and gives its smallest depth, its largest, and
  // the largest plus 0x40000.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(f_06018e54(kWork, 2 * (i + 1)), triangle[i]) << i;
}

// Three corner points and whether the polygon counts as turned away before and after the sign test
// is patched.
struct FacingCase {
  const char* name;
  std::array<uint32_t, 3> points;
  bool away_normal, away_mirrored;
};

class FacingTest : public PolygonEmissionTest, public ::testing::WithParamInterface<FacingCase> {};

// Draws the same triangle with each form of the test. Both agree on positive and negative results
// and differ on zero, so the degenerate row alone has two different answers.
TEST_P(FacingTest, SignTestByThePatchedWord) {
  const FacingCase& c = GetParam();
  for (uint32_t k = 0; k < 3; ++k) set_vertex(k, c.points[k], 0x100000);
  polygon(0x0011, 0x1234);  // a flat triangle with the facing test
  test::RecordingHooks hooks;
  RenderHooksScope scope(hooks);
  f_06018b66(kWork);
  EXPECT_EQ(next_number(), c.away_normal ? 512u : 516u);
  // Switches the form by rewriting two code words in guest memory, so the choice holds for later
  // polygons until it is set back.
  f_06018db4(1);
  EXPECT_EQ(m.read16(0x06018DAA), 0x4015u);
  EXPECT_EQ(m.read16(0x060198CE), 0x686Bu);
  // The first run moved the stream past the corner words, so it has to be rewound before the same
  // polygon can be drawn again.
  m.write32(kWork + 32, kStream);
  f_06018b66(kWork);
  EXPECT_EQ(next_number(), (c.away_normal ? 512u : 516u) + (c.away_mirrored ? 0u : 4u));
  // The tally is called for kept polygons too, with the result of the test as its second argument.
  EXPECT_EQ(hooks.named("tally_facing"),
            (std::vector<test::HookCall>{{"tally_facing", {kWork, c.away_normal}},
                                         {"tally_facing", {kWork, c.away_mirrored}}}));
  f_06018db4(0);
  EXPECT_EQ(m.read16(0x06018DAA), 0x4011u);
  EXPECT_EQ(m.read16(0x060198CE), 0x6863u);
}

// In the last row the true difference 65535 is positive and would count as turned away. Cut to 16
// bits it is -1, so the product with the height 10 is negative and the triangle is drawn.
INSTANTIATE_TEST_SUITE_P(
    Facing, FacingTest,
    ::testing::Values(FacingCase{"turning_one_way", {0x00000000, 0x000A0000, 0x000A000A}, true, true},
                      FacingCase{"turning_the_other", {0x00000000, 0x000A000A, 0x000A0000}, false, false},
                      FacingCase{"degenerate", {0x00000000, 0x00050005, 0x000A000A}, true, false},
                      // xB - xA is -2: the coordinates are signed.
                      FacingCase{"negative_coordinates", {0x00010000, 0xFFFF0000, 0xFFFF000A}, false, false},
                      // xB - xA is 65535, which the 16-bit difference takes as -1.
                      FacingCase{"differences_wrap_in_16_bits", {0x80000000, 0x7FFF0000, 0x7FFF000A}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A command has four points, so a triangle must use one corner twice, and the pattern says which
// one and where. Five polygons at four numbers each take the next number from 512 to 532.
TEST_F(PolygonEmissionTest, PointPatternsPlaceTheTrianglesCorners) {
  // Pattern entries 0, 16, 30, 44, 58 at indexes 0-4 (attribute bits 11-9).
  const std::array<std::array<uint32_t, 4>, 5> corners = {
      {{0, 1, 2, 2}, {0, 0, 1, 2}, {0, 1, 1, 2}, {0, 1, 2, 2}, {0, 1, 2, 0}}};
  const std::array<uint32_t, 4> points = {0x000A0014, 0x001E0014, 0x001E0028, 0x000A0028};
  for (uint32_t i = 0; i < 5; ++i) {
    polygon(uint16_t(0x0001 | i << 9), 0x1234);
    f_06018b66(kWork);
    const uint32_t at = kCommand + 32 * i;
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(m.read32(at + 12 + 4 * k), points[corners[i][k]]) << i << " " << k;
  }
  EXPECT_EQ(next_number(), 532u);
}

// Each row repeats the same corner as the point pattern with the same index. If the two tables
// disagreed, a colour would end up on the wrong corner.
TEST_F(PolygonEmissionTest, ColourPatternsOfATriangleIncludingTheRepeatedFourth) {
  const std::array<std::array<uint16_t, 4>, 5> colours = {{{0x0A0A, 0x0B0B, 0x0C0C, 0x0C0C},
                                                           {0x0A0A, 0x0A0A, 0x0B0B, 0x0C0C},
                                                           {0x0A0A, 0x0B0B, 0x0B0B, 0x0C0C},
                                                           {0x0A0A, 0x0B0B, 0x0C0C, 0x0C0C},
                                                           {0x0A0A, 0x0B0B, 0x0C0C, 0x0A0A}}};
  for (uint32_t i = 0; i < 5; ++i) {
    polygon(uint16_t(0x00C1 | i << 9), 0x1234);  // vertex-coloured flat triangle
    f_06018b66(kWork);
    EXPECT_EQ(m.read16(kCommand + 32 * i + 28), 5632 + i);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(m.read16(kGouraud + 8 * i + 2 * k), colours[i][k]) << i << " " << k;
  }
}

// A depth equal to the far limit is still inside. The gouraud table is written before the depth is
// checked, so a dropped polygon uses up slot 5633 although its command number is free for the next
// polygon.
TEST_F(PolygonEmissionTest, FarDistanceIsDrawnAndADroppedGouraudPolygonKeepsItsSlot) {
  for (uint32_t k = 0; k < 4; ++k) set_vertex(k, 0, uint32_t(kFarTemplate));
  polygon(0x00C0, 0x1234);
  f_06018b16(kWork);
  EXPECT_EQ(next_number(), 516u);
  for (uint32_t k = 0; k < 4; ++k) set_vertex(k, 0, uint32_t(kFarTemplate + 0x100));
  polygon(0x00C0, 0x1234);
  f_06018b16(kWork);
  EXPECT_EQ(next_number(), 516u);                  // past the far plane: not drawn
  EXPECT_EQ(m.read16(kMaster + 144), 5634u);       // but its gouraud table was taken
  EXPECT_EQ(m.read16(kCommand + 32 + 28), 5633u);  // and its command, unlinked, points at it
}

// Corner 2 belongs to both the quad and the triangle, so each is dropped and tallied once. Its z
// word is larger than the 0x100000 that corner A has when it is drawn, so distance alone does not
// explain the drop.
TEST_F(PolygonEmissionTest, ANearVertexIsTalliedAndMakesNoCommand) {
  set_vertex(2, 0x00010001, 0x100002);
  test::RecordingHooks hooks;
  RenderHooksScope scope(hooks);
  polygon(0x0000, 0x1234);
  f_06018b16(kWork);
  polygon(0x0001, 0x1234);
  f_06018b66(kWork);
  EXPECT_EQ(next_number(), 512u);
  EXPECT_EQ(command(), Command{});
  EXPECT_EQ(hooks.calls, (std::vector<test::HookCall>{{"tally_near_cull", {kWork}}, {"tally_near_cull", {kWork}}}));
}

TEST_F(PolygonEmissionTest, AFullBucketDropsTheQuadAndReusesItsNumber) {
  const uint32_t depth = 0x100000 + 0x18000;  // the average of the quad's z words
  // The bucket is the depth shifted right by 11: 0x118000 gives 0x230, whose count is at
  // 0x060E0460.
  const uint32_t counts = 0x060E0000 + 2 * (depth >> 11);
  m.write8(counts, 16);
  // The neighbouring bucket is filled as well, so it cannot take the quad instead.
  m.write8(counts + 2, 16);
  polygon(0x0000, 0x1234);
  f_06018b16(kWork);
  EXPECT_EQ(next_number(), 512u);
}

// Runs each table lookup and each patched word with a value it does not know. All of them must
// stop with their own message, since going on would mean guessing what the guest code does.
TEST_F(PolygonEmissionTest, UnknownTableValuesAreFatal) {
  polygon(0x0001, 0x1234);
  f_06018bc8(kWork, kMasterBuffer);
  // The emitters normally set the command address before these helpers run; called directly, they
  // need it from the test.
  m.write32(kWork + 28, kCommand);
  struct Case {
    uint32_t table;
    std::function<void()> run;
    const char* text;
  };
  const std::vector<Case> cases = {
      {kPointPatternTable, [&] { f_06018d24(kWork, 0); }, "0x06018d24: point pattern outside its table"},
      {0x06018DAA, [&] { f_06018d84(kWork); }, "0x06018d84: unknown sign test patched at 0x06018DAA"},
      {kQuadDepthTable, [&] { f_06018dec(kWork, 0); }, "0x06018dec: depth method outside its table"},
      {kTriangleDepthTable, [&] { f_06018e54(kWork, 0); }, "0x06018e54: depth method outside its table"},
      {kKindTable, [&] { f_06018f34(kWork, 512); }, "0x06018f34: polygon kind outside its table"},
      {kColourPatternTable, [&] { f_0601903a(kWork); }, "0x0601903a: colour pattern outside its table"},
      {0x060198CE, [&] { f_060198cc(kMaster, 0x06084000, 1); },
       "0x060198cc: unknown instruction patched at 0x060198CE"},
  };
  for (const Case& c : cases) {
    const uint32_t saved = m.read16(c.table);
    m.write16(c.table, 4);
    EXPECT_EQ(fatal_text(c.run), c.text);
    // Put back before the next case, so that each message comes from the one word changed for it.
    m.write16(c.table, saved);
  }
}

// Unlike a quad, which is quietly dropped beyond the far limit, a triangle there stops the run.
TEST_F(PolygonEmissionTest, TrianglePastTheFarPlaneIsFatal) {
  for (uint32_t k = 0; k < 3; ++k) set_vertex(k, 0, uint32_t(kFarTemplate + 0x300));
  polygon(0x0001, 0x1234);
  EXPECT_EQ(fatal_text([&] { f_06018b66(kWork); }), "0x06018b66: triangle past the far plane (trapa #9)");
}

TEST_F(PolygonEmissionTest, GouraudSlotPastTheCommandTableIsFatal) {
  m.write32(kWork + 28, kCommand);
  polygon(0x00C0, 0);
  f_06018bac(kWork, kMasterBuffer);
  // The last slot that fits: 8191 * 8 = 0xFFF8, so its 8 bytes end just before 0x060D0000. The
  // first call fills it and moves on to slot 8192, and the second must stop before it writes
  // anything.
  m.write16(kMaster + 144, 8191);
  f_0601903a(kWork);
  EXPECT_EQ(m.read32(0x060CFFF8), 0x0A0A0B0Bu);  // the last table inside
  EXPECT_EQ(fatal_text([&] { f_0601903a(kWork); }), "0x0601903a: gouraud table past the command table");
  EXPECT_EQ(m.read32(0x060D0000), 0u);
}

// The sprite takes its texture from the model's first polygon, whose colour word is 8, and fills
// just the first of the four points. The call leaves the model and its texture table set in the
// master, which later drawing will see.
TEST_F(PolygonEmissionTest, SpriteAndInsertOfTheCurrentCommand) {
  const uint32_t model = 0x06084000;
  test::write_model(model, {.vertices = {{0, 0, 0}}, .polygons = {{0x0000, 8, {0, 0, 0, 0}}}, .texture_table = kTextures});
  f_06018360(0x00200030, model, 0x100000);
  EXPECT_EQ(command(), (Command{0x1000, 0, 0x0085, 0x0123, 0x0456, 0x0810, 0x0020, 0x0030, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(m.read32(kMaster + 40), kTextures);
  EXPECT_EQ(m.read32(kMaster + 48), model);
  EXPECT_EQ(next_number(), 516u);
  // Inserts the command once more without building a new one: the number moves on by another 4 and
  // the count of inserted commands becomes 2.
  EXPECT_EQ(f_060183c0(kMaster, 0x100000), 520u);
  EXPECT_EQ(m.read16(kMaster + 134), 2u);
}

}  // namespace
}  // namespace kelvarn::game
