// The node draw by handler and the placement of a node the game left out: which model each
// handler draws at which frame, and which nodes are refused by game mode and flags.
#include "gfx/anim_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/anim_fixture.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kNode = 0x060E4000;
constexpr uint32_t kModelA = 0x06080000, kModelB = 0x06080400, kModelC = 0x06080800, kPartModel = 0x06080C00;
constexpr uint32_t kFrames = 0x06081000, kFrameTable = 0x06081800;

class AnimNodesTest : public AnimDrawTest {
 protected:
  void SetUp() override {
    AnimDrawTest::SetUp();
    for (uint32_t model : {kModelA, kModelB, kModelC, kPartModel}) quad(model, 256);
  }
  // The models a handler's draw made, with the node's frames or a state's.
  std::set<uint32_t> drawn(uint32_t handler, const AnimState* state = nullptr) {
    host_list().clear();
    draw_anim_node(handler, at(0, 0, 10), kNode, init_draw_context(0x060D1400), state);
    return models_of(host_list());
  }
  // A part list of n parts, every part the part model at x offset f in frame f.
  void part_list(uint32_t at, int16_t n) {
    m.write16(at + 2, uint16_t(n));
    m.write32(at + 4, kFrames);
    for (int32_t i = 0; i < n && i < 64; ++i) m.write32(at + 8 + 4 * uint32_t(i), kPartModel);
    const uint32_t parts = uint32_t(std::clamp<int16_t>(n, 1, 4));
    for (uint32_t f = 0; f < 8; ++f)
      for (uint32_t i = 0; i < parts; ++i) m.write32(kFrames + 20 * (parts * f + i), uint32_t(fx(f)));
  }
  // The smallest corner x of the polygons made, in units.
  static float left_edge() {
    float x = 1e9f;
    for (const HostPolygon& p : host_list()) x = std::min(x, p.vertices[0][0]);
    return x;
  }
};

TEST_F(AnimNodesTest, EachHandlerDrawsItsModel) {
  m.write16(kNode + 16, 1);  // d
  m.write32(0x0601C290 + 4, kModelA);
  m.write32(0x0601C298 + 4, kModelB);
  m.write32(0x0601C2DC + 4, kModelC);
  m.write32(kNode + 44, kModelB);
  quad(0x060F5FE0, 256);  // the gate's model itself
  struct Case {
    uint32_t handler;
    uint8_t last_lap, lap_banner;  // the bytes 0x060D0101 and 0x060D0100
    std::set<uint32_t> models;
  };
  const Case cases[] = {
      {0x0601C0F0, 0, 0, {kModelA}},  {0x0601C116, 1, 1, {kModelB}}, {0x0601C116, 0, 1, {kModelA}},
      {0x0601C116, 0, 0, {}},         {0x0601C2A0, 0, 0, {kModelC}}, {0x0601C2AE, 0, 0, {kModelB}},
      {0x0601C488, 0, 0, {kModelB}},  {0x0601C0D0, 0, 0, {}},        // only through a banner
      {0x0601C39A, 0, 0, {0x060F5FE0}}, {0x0601C564, 0, 0, {}},      {0x06012345, 0, 0, {}},
  };
  for (const Case& c : cases) {
    m.write8(0x060D0101, c.last_lap);
    m.write8(0x060D0100, c.lap_banner);
    EXPECT_EQ(drawn(c.handler), c.models) << std::hex << c.handler << " " << int(c.last_lap) << int(c.lap_banner);
  }
}

TEST_F(AnimNodesTest, ABannerDrawsByItsKindRoutineAndNothingForAnUnknownOne) {
  m.write16(kNode + 18, 2);  // banner record 2
  m.write32(0x0601C290, kModelA);
  m.write32(0x0601C190 + 32 + 12, 3);  // its kind
  for (const auto& [routine, models] : std::vector<std::pair<uint32_t, std::set<uint32_t>>>{
           {0x0601C0D0, {kModelA}}, {0x0601C0F0, {kModelA}}, {0x0601C2AE, {}}, {0, {}}}) {
    m.write32(0x0601C0C4 + 12, routine);
    EXPECT_EQ(drawn(0x0601C078), models) << std::hex << routine;
    EXPECT_EQ(drawn(0x0601C06C), models) << std::hex << routine;
  }
}

TEST_F(AnimNodesTest, TheFlagDrawsTheFrameOfItsStateOrOfItsNode) {
  m.write32(kNode + 44, kFrameTable);
  m.write32(kFrameTable, kModelA);
  m.write32(kFrameTable + 8, kModelB);
  m.write32(kFrameTable + 12, kModelC);
  m.write16(kNode + 48, 8);
  EXPECT_EQ(drawn(0x0601C326), std::set<uint32_t>{kModelB});
  AnimState state;
  state.kind = 5, state.wave = 12;
  EXPECT_EQ(drawn(0x0601C326, &state), std::set<uint32_t>{kModelC});
  // The start handler's frame tables, by d; its offset only from a state.
  m.write32(0x060F5EE0, kModelA);
  m.write32(0x060F5EE0 + 12, kModelB);
  m.write32(0x060F5F60 + 12, kModelC);
  EXPECT_EQ(drawn(0x0601C2F4), std::set<uint32_t>{kModelA});
  EXPECT_EQ(drawn(0x0601C2F4, &state), std::set<uint32_t>{kModelB});
  m.write16(kNode + 16, 1);
  EXPECT_EQ(drawn(0x0601C2F4, &state), std::set<uint32_t>{kModelC});
}

TEST_F(AnimNodesTest, AnimalsDrawTheirPartListAtTheFrameOfTheirStateOrNode) {
  part_list(0x0601CDDC, 1);
  m.write8(kNode + 14, 3);
  EXPECT_EQ(drawn(0x0601CB52), std::set<uint32_t>{kPartModel});
  // The flying animal is drawn at 0.3: the part at frame 3 stands 0.9 units over.
  const float at_node_frame = left_edge();
  AnimState state;
  state.kind = 3, state.frame_a = 5;
  drawn(0x0601CB52, &state);
  EXPECT_NEAR(left_edge() - at_node_frame, 2 * 0.3, 0.01);
  drawn(0x0601CB14);  // a start handler without a state: frame 0
  EXPECT_NEAR(at_node_frame - left_edge(), 3 * 0.3, 0.01);
  // A part count of 0 or 64 draws nothing.
  for (int16_t n : {0, 64, -1}) {
    part_list(0x0601CDDC, n);
    EXPECT_TRUE(drawn(0x0601CB52).empty()) << n;
  }
}

TEST_F(AnimNodesTest, TheGrazingAnimalsStateRoutineChoosesItsList) {
  for (uint32_t list : {0x0601CDA8u, 0x0601CDB4u, 0x0601CDC0u}) part_list(list, 1);
  m.write32(0x0601CDB4 + 8, kModelA);
  m.write32(0x0601CDC0 + 8, kModelB);
  m.write32(0x0601CB08, 0x0601C9E4), m.write32(0x0601CB0C, 0x0601CA58), m.write32(0x0601CB10, 0x0601CA84);
  m.write32(0x0601CB14, 0x0601C000);
  m.write32(kNode + 36, 0x8000);  // the grazing animal's models face backwards: turned by a half more
  struct Case {
    int16_t state_word, steps;
    std::set<uint32_t> models;
  };
  for (const Case& c : {Case{0, 0, {kPartModel}}, Case{4, 0, {kModelA}}, Case{8, 90, {kModelB}}, Case{8, 91, {}},
                        Case{12, 0, {}}}) {
    m.write16(kNode + 18, uint16_t(c.state_word));
    m.write16(kNode + 48, uint16_t(c.steps));
    EXPECT_EQ(drawn(0x0601C9A2), c.models) << c.state_word << " " << c.steps;
  }
}

TEST_F(AnimNodesTest, APlacementIsRefusedByGameModeAndFlags) {
  struct Case {
    uint32_t handler;
    uint16_t game_mode;
    uint8_t plain_banner, variant_allowed;
    uint16_t held, flown;  // the words 0x060B00CA and node +16
    int16_t k;
    bool placed;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 0, 0, 0, false},
      {0x0601C2F4, 0, 0, 1, 0, 0, 0, true},  {0x0601C2F4, 1, 0, 1, 0, 0, 0, false},
      {0x0601C326, 0, 1, 1, 0, 0, 0, false}, {0x0601C326, 0, 1, 1, 0, 0, 1, true},
      {0x0601C370, 0, 0, 1, 0, 0, 0, true},  {0x0601C370, 3, 0, 1, 0, 0, 0, false},
      {0x0601C39A, 0, 1, 1, 0, 0, 0, false}, {0x0601C39A, 0, 0, 1, 0, 0, 0, true},
      {0x0601C530, 0, 0, 1, 0, 0, 0, true},  {0x0601C530, 0, 1, 1, 0, 0, 0, false},
      {0x0601C530, 1, 0, 1, 0, 0, 0, false}, {0x0601C554, 0, 1, 1, 0, 0, 0, false},
      {0x0601C564, 0, 0, 1, 0, 0, 0, false}, {0x0601C684, 0, 0, 1, 0, 0, 0, false},
      {0x0601C96C, 6, 0, 1, 0, 0, 0, false}, {0x0601C96C, 0, 0, 1, 0, 0, 0, true},
      {0x0601C9A2, 0, 0, 1, 1, 0, 0, false}, {0x0601C9A2, 0, 0, 1, 0, 0, 0, true},
      {0x0601CB14, 6, 0, 1, 0, 0, 0, false}, {0x0601CB14, 0, 0, 0, 0, 0, 0, false},
      {0x0601CB14, 0, 0, 1, 0, 0, 0, true},  {0x0601CB52, 0, 0, 0, 0, 0, 0, false},
      {0x0601CB52, 0, 0, 1, 0, 600, 0, false},  // one more whole step would pass 600
      {0x0601CB52, 0, 0, 1, 0, 599, 0, true},   {0x0601CB52, 0, 0, 1, 1, 0, 0, false},
      {0x0601CB52, 6, 0, 1, 0, 0, 0, true},     // only the start handler minds the mode
      {0x06012345, 0, 0, 1, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    m.write16(0x060AA860, c.game_mode);
    m.write8(0x060D0102, c.plain_banner);
    m.write8(0x0601CC1C + uint32_t(c.k), c.variant_allowed);
    m.write16(0x060B00CA, c.held);
    m.write16(kNode + 16, c.flown);
    m.write16(kNode + 18, uint16_t(c.k));
    HostMatrix out;
    uint32_t radius = 0;
    EXPECT_EQ(anim_node_placement(c.handler, at(0, 0, 0), kNode, out, radius, nullptr), c.placed)
        << std::hex << c.handler << std::dec << " mode " << c.game_mode << " flag " << int(c.plain_banner);
  }
  EXPECT_EQ(counter(12), 1u);  // the unknown handler
  EXPECT_EQ(counter(13), 4u);  // first frames: the flag's, the gate's, two animals'
}

TEST_F(AnimNodesTest, APlacedNodeStandsWhereItsHandlerPutsIt) {
  m.write32(kNode + 20, uint32_t(fx(1)));
  m.write32(kNode + 24, uint32_t(fx(2)));
  m.write32(kNode + 28, uint32_t(fx(3)));
  m.write16(kNode + 18, 2);
  m.write32(kNode + 44, 0x4000);  // the sprite's own bob angle: a quarter turn
  const int32_t bob = anim_bob(0x4000);
  EXPECT_EQ(bob, 6553);  // 0.1
  AnimState state;
  state.kind = 6, state.angle = 0;
  struct Case {
    uint32_t handler;
    const AnimState* state;
    std::array<int32_t, 3> translation;
    int32_t scale_x;
    uint32_t radius;
  };
  const Case cases[] = {
      {0x0601C2AE, nullptr, {fx(1), fx(2), fx(3)}, kUnit, 0x40000},
      {0x0601C2F4, nullptr, {fx(1), fx(3), fx(3)}, kUnit, 0x20000},   // lifted by 1.0
      {0x0601C370, nullptr, {fx(1), fx(2), fx(11)}, 58982, 0x100000},  // 8.0 on, 0.9 wide
      {0x0601C488, nullptr, {fx(1), fx(2), fx(3)}, kUnit + 2 * 6554, 0x30000},
      {0x0601C4F8, nullptr, {fx(1), fx(2), fx(3)}, kUnit, 0x10000},
      {0x0601CCCC, nullptr, {fx(1), fx(2) + bob, fx(3)}, kUnit, 0x10000},
      {0x0601CCCC, &state, {fx(1), fx(2), fx(3)}, kUnit, 0x10000},  // the state's angle 0: no lift
      {0x0601CCAC, nullptr, {fx(1), fx(2), fx(3)}, kUnit, 0x10000},
  };
  for (const Case& c : cases) {
    HostMatrix out;
    uint32_t radius = 0;
    ASSERT_TRUE(anim_node_placement(c.handler, at(0, 0, 0), kNode, out, radius, c.state)) << std::hex << c.handler;
    EXPECT_EQ((std::array<int32_t, 3>{out[3], out[7], out[11]}), c.translation) << std::hex << c.handler;
    EXPECT_EQ(out[0], c.scale_x) << std::hex << c.handler;
    EXPECT_EQ(radius, c.radius) << std::hex << c.handler;
  }
}

}  // namespace
}  // namespace kelvarn::gfx
