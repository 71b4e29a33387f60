// Host drawing of scenery the game left out or cut: the nodes of left-out blocks with their fades,
// the helicopter and the particle cards at the wide picture's edges, and whole object and part
// models in float.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "gfx/anim_fixture.h"
#include "gfx/capture_hooks.h"
#include "gfx/capture_state.h"
#include "gfx/far/backdrop_state.h"
#include "gfx/far/far_survey.h"
#include "gfx/left_out_scenery.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kModel = 0x06080000, kHeads = 0x060D0C00, kNodes = 0x060E4000;
constexpr uint32_t kSecondHeads = 0x060D0E00, kSecondNodes = 0x060EA000;
constexpr int64_t kStamp = 7;

class SceneryHooksTest : public AnimDrawTest {
 protected:
  void SetUp() override {
    AnimDrawTest::SetUp();
    host_draw_counters().at[0] = uint64_t(kStamp);
    quad(kModel, 512);
    HostView& v = host_draw_state().views[0];
    v.valid = 1;
    v.matrix = at(0, 0, 0);
    v.matrix_address = kView;
  }
  // Block b's scenery: count objects from the node at offset, each at (x, 0, z), drawing the model.
  void block(uint32_t heads, uint32_t nodes, uint32_t b, uint16_t offset, uint16_t count, double z = 10) {
    m.write16(heads + 4 * b, offset);
    m.write16(heads + 4 * b + 2, count);
    for (uint32_t i = 0; i < std::min<uint32_t>(count, 4); ++i) {
      const uint32_t node = nodes + offset + 64 * i;
      m.write32(node, 0x0601C2AE);
      m.write32(node + 20, uint32_t(fx(3.0 * i)));
      m.write32(node + 28, uint32_t(fx(z)));
      m.write32(node + 44, kModel);
    }
  }
  void visible(std::vector<uint8_t> blocks, int view = 0) {
    m.write16(view ? 0x060AA022 : 0x060AA002, uint16_t(blocks.size()));
    for (size_t i = 0; i < blocks.size(); ++i) m.write8((view ? 0x060AA1D4 : 0x060AA140) + uint32_t(i), blocks[i]);
  }
  void decided(int view, uint32_t b, float fade, uint64_t stamp = kStamp + 1) {
    backdrop_state(view).stamp[b] = stamp;
    backdrop_state(view).fade[b] = fade;
  }
};

TEST_F(SceneryHooksTest, TheNodesOfLeftOutBlocksAreDrawnWithTheirBlocksFade) {
  set_host_drawing(true, true, 16.0 / 9);
  block(kHeads, kNodes, 3, 0, 2);
  block(kHeads, kNodes, 5, 0x200, 1);  // in the game's list: the game draws it
  visible({5 | 0x80});
  struct Case {
    float fade;
    uint64_t stamp;
    float drawn_fade;
    size_t polygons;
    uint64_t left_out, fading;
  };
  const Case cases[] = {
      {0.5f, kStamp + 1, 0.5f, 2, 0, 2},
      {1.0f, kStamp + 1, 0, 0, 2, 0},  // gone: nothing drawn, the nodes left out
      {0.5f, kStamp, 0, 2, 0, 0},      // not decided this frame: fade 0
      {0.0f, kStamp + 1, 0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    host_list().clear();
    counter(8) = counter(9) = counter(43) = counter(44) = 0;
    decided(0, 3, c.fade, c.stamp);
    draw_left_out_scenery(0, false);
    ASSERT_EQ(host_list().size(), c.polygons) << c.fade;
    for (const HostPolygon& p : host_list()) EXPECT_EQ(p.fade, c.drawn_fade) << c.fade;
    EXPECT_EQ(counter(8), c.polygons) << c.fade;
    EXPECT_EQ(counter(9), c.polygons) << c.fade;
    EXPECT_EQ(counter(43), c.left_out) << c.fade;
    EXPECT_EQ(counter(44), c.fading) << c.fade;
  }
}

// Facing sector 2 from block 0 lists block 3; nothing lists block 4; block 6 has faded out and
// block 5 is the game's own.
TEST_F(SceneryHooksTest, TheFarSurveyCountsLeftOutSceneryByItsBlocksClass) {
  constexpr uint32_t kSectorLists = 0x0600821C, kList = 0x06090000, kPair = 0x06082000;
  setenv("KELVARN_FAR_SURVEY", "1", 1);
  reset_environment_switches_for_tests();
  reset_far_survey_for_tests();
  set_host_drawing(true, true, 16.0 / 9);
  for (uint32_t k = 0; k < 16; ++k) m.write32(kSectorLists + 4 * k, kList + 8);  // an empty list
  m.write32(kSectorLists + 8, kList);
  m.write8(kList + 1, 12);  // its first byte is passed over
  m.write8(kList + 2, 0xFF);
  m.write8(kList + 8 + 1, 0xFF);
  host_draw_state().block_selection[0] = {.valid = 1, .facing_sector = 2};
  quad(kPair, 512, 2);
  block(kHeads, kNodes, 3, 0, 2);
  block(kHeads, kNodes, 4, 0x200, 1);
  m.write32(kNodes + 0x200 + 44, kPair);
  block(kHeads, kNodes, 5, 0x400, 1);
  block(kHeads, kNodes, 6, 0x600, 1);
  decided(0, 6, 1.0f);
  visible({5});
  survey_view_classes(0);
  draw_left_out_scenery(0, false);
  EXPECT_EQ(host_list().size(), 4u);
  const FarSurveyCounts& n = far_survey_counts();
  EXPECT_EQ(n.scenery_objects, (std::array<uint64_t, kSurveyClasses>{0, 2, 0, 1}));
  EXPECT_EQ(n.scenery_polygons, (std::array<uint64_t, kSurveyClasses>{0, 2, 0, 2}));
  unsetenv("KELVARN_FAR_SURVEY");
  reset_environment_switches_for_tests();
  reset_far_survey_for_tests();
}

TEST_F(SceneryHooksTest, GarbageCountsAreNotVisitedAndTheSecondViewTakesTheSecondSet) {
  set_host_drawing(true, true, 4.0 / 3);
  block(kHeads, kNodes, 2, 0, 4096);
  visible({});
  draw_left_out_scenery(0, false);
  EXPECT_TRUE(host_list().empty());
  block(kHeads, kNodes, 2, 0, 4095);  // the first four nodes are objects, the rest have no handler
  draw_left_out_scenery(0, false);
  EXPECT_EQ(host_list().size(), 4u);
  host_list().clear();
  m.write16(kHeads + 8 + 2, 0);
  host_draw_state().views[1] = host_draw_state().views[0];
  block(kSecondHeads, kSecondNodes, 9, 0x40, 1);
  visible({}, 1);
  draw_left_out_scenery(1, true);
  EXPECT_EQ(host_list().size(), 1u);
  host_list().clear();
  draw_left_out_scenery(1, false);  // one view: the first set, now empty
  EXPECT_TRUE(host_list().empty());
}

TEST_F(SceneryHooksTest, ALeftOutAnimatedNodeIsTouchedWithoutCheckAndMarkedDrawn) {
  set_host_drawing(true, true, 4.0 / 3);
  block(kHeads, kNodes, 1, 0, 1);
  m.write32(kNodes, 0x0601C326);  // a flag: its frame table at +44
  m.write32(kNodes + 44, 0x06081000);
  m.write32(0x06081000, kModel);
  m.write16(kNodes + 18, 1);
  visible({});
  draw_left_out_scenery(0, false);
  const AnimState* state = find_anim_state(kNodes);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->last_touch, kStamp);
  EXPECT_EQ(state->last_drawn, kStamp);
  EXPECT_EQ(state->unchanged, 0);
  EXPECT_EQ(host_list().size(), 1u);
}

TEST_F(SceneryHooksTest, TheHelicopterIsDrawnInTheStripsOrPastTheDepthLimit) {
  for (uint32_t model : {0x060FCCD4u, 0x060FD150u, 0x060FD1ACu, 0x060FD208u}) quad(model, 256);
  constexpr uint32_t kChopper = 0x06085000;
  m.write32(kChopper + 128, uint32_t(fx(2)));  // the height above the ground
  struct Case {
    double aspect, z;
    bool full;
    uint32_t part;
    size_t polygons;  // body, main rotor and tail rotor; or shadow and rotor
  };
  const Case cases[] = {
      {4.0 / 3, 10, true, 1, 0},   // 4:3 within the limit: the game's
      {4.0 / 3, 300, true, 1, 3},  // past the limit
      {4.0 / 3, 300, true, 0, 2},
      {4.0 / 3, 10, false, 1, 0},
      {16.0 / 9, 10, false, 1, 3},  // in the strips
      {16.0 / 9, 10, false, 0, 2},
      {16.0 / 9, 10, false, 2, 0},  // no such part
  };
  for (const Case& c : cases) {
    set_host_drawing(true, c.full, c.aspect);
    host_list().clear();
    counter(23) = counter(24) = 0;
    place_copy(0, 0, c.z);
    capture_hooks().host_draw_chopper_edge(kCopy, kChopper, c.part);
    EXPECT_EQ(host_list().size(), c.polygons) << c.aspect << " " << c.z << " " << c.part;
    EXPECT_EQ(counter(23), c.polygons ? 1u : 0u);
    EXPECT_EQ(counter(24), c.polygons);
  }
}

TEST_F(SceneryHooksTest, ParticleCardsAreDrawnOnlyAbove4To3AndWithinTheLimit) {
  constexpr uint32_t kParticle = 0x06086000, kPuff = 0x060F91D8;
  quad(kPuff, 256);
  m.write32(kParticle + 36, kModel);
  m.write32(kParticle + 28, uint32_t(fx(1)));
  struct Case {
    double aspect, z;
    uint32_t rotor;
    uint32_t model;  // 0: nothing drawn
  };
  const Case cases[] = {{4.0 / 3, 10, 0, 0},         {16.0 / 9, 300, 0, 0}, {16.0 / 9, 10, 0, kModel},
                        {16.0 / 9, 10, 1, kPuff}};
  for (const Case& c : cases) {
    set_host_drawing(true, true, c.aspect);
    host_list().clear();
    counter(18) = 0;
    place_copy(0, 0, c.z);
    m.write32(kParticle, c.rotor ? uint32_t(fx(-0.5)) : 0);  // a puff's life
    capture_hooks().host_draw_side_particles(kCopy, kParticle, c.rotor);
    EXPECT_EQ(models_of(host_list()), c.model ? std::set<uint32_t>{c.model} : std::set<uint32_t>{}) << c.aspect;
    EXPECT_EQ(counter(18), c.model ? 1u : 0u);
    for (const HostPolygon& p : host_list()) EXPECT_EQ(std::tie(p.point, p.card), std::make_tuple(uint8_t(1), uint8_t(1)));
  }
}

TEST_F(SceneryHooksTest, WholeObjectAndPartModelsAreRedrawnInFloat) {
  constexpr uint32_t kArea = 0x060D1400;
  set_host_drawing(true, true, 4.0 / 3);
  set_float_geometry(true);
  place_copy(0, 0, 10);
  m.write32(kArea + 148, 0x06018AB8);
  m.write32(kArea + 44, kCopy);
  capture_hooks().capture_model_begin(0, kModel);
  const uint32_t serial = capture_model_serial();
  capture_hooks().host_draw_object_model(kArea, kModel);
  ASSERT_EQ(host_list().size(), 1u);
  EXPECT_EQ(host_list()[0].model_serial, serial);
  EXPECT_EQ(host_list()[0].part, 0);
  EXPECT_EQ(host_draw_state().host_objects, std::vector<uint32_t>{serial});
  EXPECT_EQ(counter(9), 1u);
  host_list().clear();
  capture_hooks().host_draw_part_model(kArea, kModel);
  ASSERT_EQ(host_list().size(), 1u);
  EXPECT_EQ(host_list()[0].part, 1);
  EXPECT_EQ(host_list()[0].model_serial, serial);
  EXPECT_EQ(host_draw_state().host_objects.size(), 1u);
  // Nothing for a model at a view's own matrix, another matrix copy, a part the host drew itself,
  // or without float geometry.
  const std::vector<std::function<void()>> refusals = {
      [&] { host_draw_state().views[0].matrix_address = kCopy; },
      [&] { m.write32(kArea + 148, 0x06018000); },
      [&] { host_draw_state().part_drawn = true; },
      [&] { set_float_geometry(false); },
  };
  for (const auto& refuse : refusals) {
    host_list().clear();
    refuse();
    capture_hooks().host_draw_object_model(kArea, kModel);
    EXPECT_TRUE(host_list().empty());
    host_draw_state().views[0].matrix_address = kView;
    m.write32(kArea + 148, 0x06018AB8);
    host_draw_state().part_drawn = false;
    set_float_geometry(true);
  }
  // A view's matrix does not keep a part model from being drawn.
  host_draw_state().views[0].matrix_address = kCopy;
  capture_hooks().host_draw_part_model(kArea, kModel);
  EXPECT_EQ(host_list().size(), 1u);
}

}  // namespace
}  // namespace kelvarn::gfx
