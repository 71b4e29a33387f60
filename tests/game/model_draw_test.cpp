// The geometry areas' set-up, the model draws on both CPUs, the second CPU's draw, the point
// objects, and the render hooks they call.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/geometry_fixture.h"
#include "game/port/page_06010000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/render_hooks.h"
#include "game/sh2_onchip.h"
#include "support/chain_walker.h"
#include "support/guest_image.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

using test::HookCall;

constexpr uint32_t kMatrix = 0x06083000, kModel = 0x06084000, kModel2 = 0x06086000, kPoints = 0x06088000;

// Gives the tests one matrix and one small model whose results can be worked out by hand. A corner
// at -2048 becomes -0x20000, or -2.0, at depth 16.0; with the factor for a focal value of 192 it
// lands at 192 * -2 / 16 = -24 on the screen, and y changes its sign on the way.
class ModelDrawTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    // Identity rotation 16.0 ahead: a model unit is 1/1024 after the shift by 6.
    write_matrix(kMatrix, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0x100000}}});
  }

  // A flat quad (2.0 wide), then a flat triangle; polygons past count are not drawn.
  static test::ModelData square(uint16_t extra_attribute = 0) {
    // The last four numbers of a polygon are byte offsets into the transformed vertices, 16 bytes
    // each, so 32 is the third vertex. The triangle reuses three of the quad's vertices and leaves
    // its fourth offset at 0.
    return {.vertices = {{-2048, -2048, 0}, {2048, -2048, 0}, {2048, 2048, 0}, {-2048, 2048, 0}},
            .polygons = {{uint16_t(0x0000 | extra_attribute), 0x1111, {0, 16, 32, 48}},
                         {uint16_t(0x0001 | extra_attribute), 0x2222, {0, 16, 32, 0}}}};
  }
  // The number of the next free command, counted in units of 8 bytes. Each drawn polygon takes
  // four, so the master goes from 512 to 520 after one square.
  uint32_t next(uint32_t area) { return m.read16(area + 136); }
};

TEST_F(ModelDrawTest, TemplateResetRestoresTheNormalWordsAndDerivedValues) {
  // Switches the guest words to their other form first, the one the point objects use to mirror x,
  // so that the reset has something to undo.
  f_06018db4(1);
  EXPECT_EQ(m.read16(0x06018DAA), 0x4015u);
  m.write32(kCarDistanceLimits, 0);
  f_06018418();
  EXPECT_EQ(m.read16(0x06018DAA), 0x4011u);
  EXPECT_EQ(m.read16(0x060198CE), 0x6863u);
  EXPECT_EQ(m.read32(kCarDistanceLimits), 0x100000u);
  EXPECT_EQ(m.read32(kCarDistanceLimits + 8), 0x300000u);
  EXPECT_EQ(m.read32(kMaster + 12), 0xC00000u);  // 192 x 2^32 / 1.0
  EXPECT_EQ(m.read32(kMaster + 148), 0x06018AB8u);
  EXPECT_EQ(m.read32(kSlave + 28), kSlaveBuffer);
}

TEST_F(ModelDrawTest, ProjectionFactorSaturatesAndTruncates) {
  struct Case {
    int16_t focal;
    int32_t near;
    uint32_t factor;
  };
  // The factor is focal * 2^32 / near, cut towards zero: -1 / 3 gives -0x55555555, where rounding
  // down would give -0x55555556. A result outside 32 signed bits is held at the limit, as for 1 /
  // 1. A near value of 0 gives the limit with the sign of the focal value, the positive one for 0
  // / 0.
  const Case cases[] = {{192, 0x10000, 0xC00000},  {0, 0, 0x7FFFFFFF},       {5, 0, 0x7FFFFFFF},
                        {-5, 0, 0x80000000},       {1, 3, 0x55555555},       {-1, 3, uint32_t(-0x55555555)},
                        {1, 1, 0x7FFFFFFF},        {-1, 1, 0x80000000},      {128, -0x20000, uint32_t(-0x400000)}};
  for (const Case& c : cases) {
    m.write16(kMaster + 140, uint16_t(c.focal));
    f_060186a6(kMaster, uint32_t(c.near));
    EXPECT_EQ(m.read32(kMaster + 12), c.factor) << c.focal << " " << c.near;
  }
  f_06018684(64);
  EXPECT_EQ(m.read16(kSlave + 140), 64u);
  // 64 * 2^32 / 0x10000 = 0x400000, so the factor is derived again as soon as the focal value
  // changes.
  EXPECT_EQ(m.read32(kSlave + 12), 0x400000u);
}

TEST_F(ModelDrawTest, TwoViewSetUpRunsTheSlavesPartAsAJob) {
  // A value other than zero, so that the check below can tell a register put back after the
  // slave's job from one merely cleared.
  m.write16(kBcr1, 0x0010);
  f_060185c0();
  for (uint32_t area : {kMaster, kSlave}) {
    EXPECT_EQ(m.read16(area + 26), 56u);
    EXPECT_EQ(m.read16(area + 140), 128u);
    EXPECT_EQ(m.read32(area + 12), 0x800000u);
  }
  EXPECT_EQ(m.read16(kBcr1), 0x0010u);
  EXPECT_EQ(m.read32(SlaveMailbox::kJob), 0u);
}

TEST_F(ModelDrawTest, PerFrameResetsAndRunningAreaQueries) {
  // Fills whole longs with ones although some of the resets cover only their upper halfword; the
  // lower halves then show that the limits beside the counters are left alone.
  for (uint32_t area : {kMaster, kSlave}) {
    m.write32(area + 132, 0xFFFFFFFF);
    m.write32(area + 168, 0xFFFFFFFF);
    m.write32(area + 136, 0xFFFFFFFF);
    m.write32(area + 144, 0xFFFFFFFF);
  }
  f_06018634();
  f_0601864a();
  const std::pair<uint32_t, std::array<uint32_t, 4>> expected[] = {{kMaster, {512, 5632, 0, 0}},
                                                                    {kSlave, {3072, 6144, 0, 0}}};
  for (const auto& [area, words] : expected) {
    EXPECT_EQ(m.read16(area + 136), words[0]);
    EXPECT_EQ(m.read16(area + 138), 0xFFFFu);  // the limit is not reset
    EXPECT_EQ(m.read16(area + 144), words[1]);
    EXPECT_EQ(m.read16(area + 146), 0xFFFFu);
    EXPECT_EQ(m.read32(area + 132), words[2]);
    EXPECT_EQ(m.read32(area + 168), words[3]);
  }
  EXPECT_EQ(f_06018660(), kMaster);
  f_060186e4(0x00050006);
  {
    // While this scope lasts, the queries answer for the slave, so the same call to f_060186e4
    // writes to the other area. The block ends the scope before the master's word is checked.
    SlaveScope slave;
    EXPECT_EQ(f_06018660(), kSlave);
    f_060186e4(0x00070008);
  }
  EXPECT_EQ(m.read32(kMaster + 160), 0x00050006u);
  EXPECT_EQ(m.read32(kSlave + 160), 0x00070008u);
}

// The handler is a plain function that cannot capture anything, so its arguments are passed to the
// test through this array.
uint32_t g_conversion_args[2];
uint32_t fake_conversion(uint32_t r4, uint32_t r5, uint32_t, uint32_t) {
  g_conversion_args[0] = r4;
  g_conversion_args[1] = r5;
  return 0;
}

TEST_F(ModelDrawTest, ModelBeginConvertsByTheAreasWord) {
  // Each row takes 16 bytes from offset 512: three rotation words, then a translation. The
  // rotation words are shifted, by 6 or by 11 depending on the area's word at 148, and lose
  // whatever passes bit 31; the translations are copied as they are.
  write_matrix(kMatrix, {{{0x10001, -1, 0x20000, 0x123}, {0, 0, 0, -5}, {0x7FFFFFFF, 1, 2, 7}}});
  test::write_model(kModel, square());
  m.write32(kModel + 12, 0x06081000);
  EXPECT_EQ(f_06018a7c(kMatrix, kModel), kMaster);
  EXPECT_EQ(m.read32(kMaster + 512), 0x10001u << 6);
  EXPECT_EQ(m.read32(kMaster + 516), uint32_t(-1) << 6);
  EXPECT_EQ(m.read32(kMaster + 524), 0x123u);          // translations unchanged
  EXPECT_EQ(m.read32(kMaster + 544), 0xFFFFFFC0u);     // 0x7FFFFFFF << 6 wraps
  EXPECT_EQ(m.read32(kMaster + 40), 0x06081008u);
  EXPECT_EQ(m.read32(kMaster + 44), kMatrix);
  EXPECT_EQ(m.read32(kMaster + 48), kModel);
  EXPECT_EQ(m.read16(kMaster + 142), 2u);
  m.write32(kMaster + 148, 0x06018AE8);
  f_06018a7c(kMatrix, kModel);
  EXPECT_EQ(m.read32(kMaster + 512), 0x10001u << 11);
  EXPECT_EQ(m.read32(kMaster + 540), uint32_t(-5));
  // The totals add up over draws: two begins of the same model, with four vertices and two
  // polygons each, give 8 and 4.
  EXPECT_EQ(m.read16(kMaster + 168), 8u);
  EXPECT_EQ(m.read16(kMaster + 170), 4u);
  m.write32(kMaster + 148, 0x06077770);
  m.add_handler(0x06077770, fake_conversion, "fake conversion");
  f_06018a7c(kMatrix, kModel);
  EXPECT_EQ(g_conversion_args[0], kMatrix);
  EXPECT_EQ(g_conversion_args[1], kMaster + 512);
  m.write32(kMaster + 148, 0x06077774);
  // Only the start of the message is compared, because the field number that follows is not fixed
  // here.
  EXPECT_EQ(fatal_text([&] { f_06018a7c(kMatrix, kModel); }).rfind("call to unported code at 0x06077774 (field ", 0),
            0u);
}

TEST_F(ModelDrawTest, MasterAndSlaveModelsChainThroughTheFinish) {
  test::set_area_lane(0x06018500, 1);  // the slave's template draws into lane 1
  f_06018408();
  f_0601864a();
  test::write_model(kModel, square());
  test::write_model(kModel2, square());
  test::RecordingHooks hooks;
  std::vector<uint32_t> bcr1_at_begin;
  // The register has to be read during the call, since it is back at 0 once the draws return. Its
  // top bit marks the slave, so 0 and then 0x8000 show which CPU began each model.
  hooks.on_call = [&](const HookCall& c) {
    if (c.name == "capture_model_begin") bcr1_at_begin.push_back(m.read16(kBcr1));
  };
  {
    RenderHooksScope scope(hooks);
    f_06018908(kMatrix, kModel);
    f_060186fc(kMatrix, kModel2);
  }
  EXPECT_EQ(bcr1_at_begin, (std::vector<uint32_t>{0, 0x8000}));
  EXPECT_EQ(m.read16(kBcr1), 0u);
  EXPECT_EQ(m.read32(SlaveMailbox::kJob), 0u);
  EXPECT_EQ(hooks.named("host_draw_object_model"),
            (std::vector<HookCall>{{"host_draw_object_model", {kMaster, kModel}},
                                   {"host_draw_object_model", {kSlave, kModel2}}}));
  EXPECT_EQ(next(kMaster), 520u);
  EXPECT_EQ(next(kSlave), 3080u);
  // Command 3072 starts at 8 * 3072 bytes into the list. The halfword at 6 is the quad's second
  // word from the model, and the long at 12 its first corner.
  EXPECT_EQ(m.read16(0x060C0000 + 8 * 3072 + 6), 0x1111u);
  EXPECT_EQ(m.read32(0x060C0000 + 8 * 3072 + 12), uint32_t(0xFFE8u << 16 | 0x0018u));  // (-24, 24)
  // The slave's commands sit in its own counts: the quad at depth 16.0, the triangle's average
  // (0xFFFFF) one bucket nearer.
  for (uint32_t counts : {0x060E0000u, 0x060E2001u}) {
    // Depth 16.0 falls in bucket 0x100000 >> 11 = 512 and the triangle in 511. Each area drew one
    // quad and one triangle, so a single command reads as 2 in these counts.
    EXPECT_EQ(m.read8(counts + 2 * (0x100000 >> 11)), 2u);
    EXPECT_EQ(m.read8(counts + 2 * (0xFFFFF >> 11)), 2u);
  }
  f_0601b284();
  std::vector<uint32_t> drawn;
  for (uint32_t n : test::walk_chain()) if (n >= 512) drawn.push_back(n);
  // The slave's lane comes first as a whole, and within each lane the farther quad precedes the
  // triangle. Numbers below 512 are left out, as these two models do not use them.
  EXPECT_EQ(drawn, (std::vector<uint32_t>{3072, 3076, 512, 516}));
}

TEST_F(ModelDrawTest, ModelBegunAtTheLimitIsCountedButNotTransformed) {
  test::write_model(kModel, square());
  m.write16(kMaster + 136, kMasterLimit);
  // A marker in the first vertex's place: if it is still there, no vertex was transformed,
  // although the totals have grown.
  m.write32(kMasterBuffer + 4, 0x5A5A5A5A);
  test::RecordingHooks hooks;
  RenderHooksScope scope(hooks);
  f_06018908(kMatrix, kModel);
  EXPECT_EQ(m.read16(kMaster + 168), 4u);
  EXPECT_EQ(m.read16(kMaster + 170), 2u);
  EXPECT_EQ(m.read32(kMasterBuffer + 4), 0x5A5A5A5Au);
  EXPECT_EQ(hooks.calls, (std::vector<HookCall>{{"capture_model_begin", {0, kModel}}}));
}

TEST_F(ModelDrawTest, TheLimitStopsAModelBetweenPolygons) {
  test::write_model(kModel, square());
  // The quad takes 512 to 515 and brings the next number to the limit itself, which stops the loop
  // before the triangle.
  m.write16(kMaster + 138, 516);
  f_06018908(kMatrix, kModel);
  EXPECT_EQ(next(kMaster), 516u);
  EXPECT_EQ(m.read16(0x060C0000 + 8 * 516 + 6), 0u);  // the triangle never started
}

TEST_F(ModelDrawTest, ExactCallSequenceOfOneModelDraw) {
  test::write_model(kModel, square());
  test::RecordingHooks hooks;
  RenderHooksScope scope(hooks);
  f_06018908(kMatrix, kModel);
  // The last call is a command, whose argument is the address of the draw's work frame. It depends
  // on the stack, so it is taken from the recording and checked separately at the end.
  const int64_t work = hooks.calls.back().args.at(0);
  std::vector<HookCall> expected = {{"capture_model_begin", {0, kModel}}, {"host_draw_object_model", {kMaster, kModel}}};
  const int32_t x[] = {-0x20000, 0x20000, 0x20000, -0x20000}, y[] = {-0x20000, -0x20000, 0x20000, 0x20000};
  // Four vertices for seven references: the triangle finds its three already transformed by the
  // quad, so no vertex is captured between the two commands.
  for (uint32_t i = 0; i < 4; ++i) expected.push_back({"capture_vertex", {kMasterBuffer + 16 * i, x[i], y[i], 0x100000}});
  expected.push_back({"capture_command", {work}});
  expected.push_back({"capture_command", {work}});
  EXPECT_EQ(hooks.calls, expected);
  EXPECT_EQ(uint32_t(work) + 64, m.port_stack_pointer);  // the frame just below the restored pointer
}

TEST_F(ModelDrawTest, CarPartDrawsUseTheOffsetAndThePartHook) {
  test::write_model(kModel, square());
  // The upper halfword is added to the screen x, so the corner that was at -24 comes out at 76,
  // while y keeps its 24.
  m.write32(kMaster + 160, 0x00640000);  // x + 100
  test::RecordingHooks hooks;
  RenderHooksScope scope(hooks);
  f_060189b8(kMatrix, kModel);
  f_06018960(kMatrix, kModel);
  EXPECT_EQ(hooks.named("capture_model_begin"),
            (std::vector<HookCall>{{"capture_model_begin", {1, kModel}}, {"capture_model_begin", {1, kModel}}}));
  EXPECT_EQ(hooks.named("host_draw_part_model").size(), 2u);
  EXPECT_EQ(m.read32(0x060C0000 + 8 * 512 + 12), uint32_t(76u << 16 | 0x0018u));
  EXPECT_EQ(next(kMaster), 528u);
}

TEST_F(ModelDrawTest, FatalInsideASlaveDrawRestoresTheStackAndBcr1) {
  // Attribute 0x01E0 shifted right by 5 gives index 15, and the table holds halfwords, so the
  // entry to spoil is at 30.
  test::write_model(kModel, square(0x01E0));  // kind index 15: make it unknown
  m.write16(kKindTable + 30, 4);
  const uint32_t stack = m.port_stack_pointer;
  EXPECT_EQ(fatal_text([&] { f_060186fc(kMatrix, kModel); }), "0x06018f34: polygon kind outside its table");
  EXPECT_EQ(m.port_stack_pointer, stack);
  // The error leaves from the middle of the slave's draw. If the register kept its slave bit,
  // later calls would take the slave's area for the running one.
  EXPECT_EQ(m.read16(kBcr1), 0u);
}

TEST_F(ModelDrawTest, SlaveDrawRunsAtOnceWhileTheMailboxIsBusy) {
  test::write_model(kModel, square());
  // A job word other than zero means that the slave is taken. The draw then runs on the calling
  // CPU, so the master's counter moves on and the slave's stays at 3072.
  m.write32(SlaveMailbox::kJob, 0x06099999);
  f_060186fc(kMatrix, kModel);
  EXPECT_EQ(next(kMaster), 520u);
  EXPECT_EQ(next(kSlave), 3072u);
  EXPECT_EQ(m.read32(0x060D1BC0), 0u);  // nothing copied
}

TEST_F(ModelDrawTest, SecondCpuDrawStopsAfterItsPolygonsAndCountsNearOnesOff) {
  test::ModelData model = square();
  model.vertices.push_back({0, 0, -20000});  // far behind the near plane
  // The second polygon uses offset 64, the vertex behind the near plane at 16 - 20000 / 1024,
  // about -3.5, and is dropped. It still has to be counted off: the first and third polygons are
  // drawn, giving 3072 + 2 * 4 = 3080, and the remaining count ends at 0.
  model.polygons = {{0x0000, 0, {0, 16, 32, 48}}, {0x0001, 0, {0, 16, 64, 0}}, {0x0001, 0, {0, 16, 32, 0}},
                    {0x0000, 0, {0, 16, 32, 48}}};
  test::write_model(kModel, model);
  m.write16(kModel + 2, 3);  // the fourth record is past the count
  test::RecordingHooks hooks;
  {
    RenderHooksScope scope(hooks);
    f_0601db20(kMatrix, kModel, 0x0123);  // the job handler runs it on the slave
  }
  EXPECT_EQ(next(kSlave), 3080u);
  EXPECT_EQ(m.read16(kSlave + 142), 0u);
  // The third argument is stored with its top bit set and takes the place of each polygon's own
  // word in the command.
  EXPECT_EQ(m.read16(kSlave + 130), 0x8123u);
  EXPECT_EQ(m.read16(0x060C0000 + 8 * 3072 + 6), 0x8123u);
  EXPECT_EQ(hooks.named("capture_command").size(), 2u);
  EXPECT_TRUE(hooks.named("tally_near_cull").empty());
  // None polygons draws nothing.
  m.write16(kModel + 2, 0);
  f_0601978c(kMatrix, kModel, 0);
  EXPECT_EQ(next(kMaster), 512u);
}

TEST_F(ModelDrawTest, PointObjects) {
  // Four points about the origin; the one quad uses them.
  test::ModelData points{.vertices = {{-2, -3, 0}, {2, -3, 0}, {2, 3, 0}, {-2, 3, 0}},
                         .polygons = {{0x0000, 0x4444, {0, 16, 32, 48}}}};
  test::write_model(kPoints, points);
  m.write16(kPoints, 4);
  test::RecordingHooks hooks;
  RenderHooksScope scope(hooks);
  f_06019936(kMatrix, kPoints, 0x20000);  // y scaled by 2
  EXPECT_EQ(hooks.calls.at(0), (HookCall{"capture_model_begin", {0, kPoints}}));
  EXPECT_EQ(hooks.calls.at(1), (HookCall{"capture_points_begin", {}}));
  EXPECT_EQ(hooks.calls.at(2), (HookCall{"capture_point_drawn", {}}));
  // A unit becomes 64 here, so x is -2 * 64 = -128, and y is -3 * 64 doubled by the scale of 2.0
  // to -384.
  EXPECT_EQ(hooks.calls.at(3), (HookCall{"capture_vertex", {kMasterBuffer, -128, -384, 0x100000}}));
  EXPECT_EQ(next(kMaster), 516u);
  hooks.calls.clear();
  f_06019870(kMatrix, kPoints, 3);  // x scaled by 3 x 64, then mirrored
  EXPECT_EQ(hooks.calls.at(2), (HookCall{"capture_vertex", {kMasterBuffer, -384, -192, 0x100000}}));
  f_06018db4(1);
  f_06019870(kMatrix, kPoints, 3);
  // The list was last cleared before the previous draw, which captured four vertices, so index 4
  // is the first vertex of the mirrored draw.
  EXPECT_EQ(hooks.named("capture_vertex").at(4), (HookCall{"capture_vertex", {kMasterBuffer, 384, -192, 0x100000}}));
  EXPECT_EQ(m.read16(kMaster + 168), 12u);
  EXPECT_EQ(m.read16(kMaster + 170), 3u);
  // At the limit: only the totals grow.
  m.write16(kMaster + 136, kMasterLimit);
  hooks.calls.clear();
  f_06019936(kMatrix, kPoints, 0x20000);
  f_06019870(kMatrix, kPoints, 3);
  EXPECT_EQ(m.read16(kMaster + 168), 20u);
  EXPECT_EQ(m.read16(kMaster + 170), 5u);
  EXPECT_TRUE(hooks.named("capture_vertex").empty());
}

// Guest work RAM high and the bucket lists after one frame of draws.
std::vector<uint32_t> draw_frame(orv::Machine& m) {
  f_06018908(kMatrix, kModel);
  f_060186fc(kMatrix, kModel2);
  f_06019936(kMatrix, kPoints, 0x20000);
  f_0601b284();
  std::vector<uint32_t> words;
  for (uint32_t a = 0x06000000; a < 0x06100000; a += 4) words.push_back(m.read32(a));
  for (uint32_t a = 0x20200000; a < 0x20240000; a += 4) words.push_back(m.read32(a));
  return words;
}

TEST_F(ModelDrawTest, RecordingHooksLeaveGuestMemoryAsTheNullSinkDoes) {
  test::write_model(kModel, square(0x0010));
  test::write_model(kModel2, square());
  test::write_model(kPoints, {.vertices = {{-2, -3, 0}, {2, -3, 0}, {2, 3, 0}, {-2, 3, 0}},
                              .polygons = {{0x0000, 0x4444, {0, 16, 32, 48}}}});
  const uint32_t stack = m.port_stack_pointer;
  const std::vector<uint32_t> plain = [&] {
    NullRenderHooks null_sink;
    RenderHooksScope scope(null_sink);
    return draw_frame(m);
  }();
  // Starts again from the same set-up, since the first frame has changed counters and buffers; the
  // models must be written again for the same reason.
  SetUp();
  test::write_model(kModel, square(0x0010));
  test::write_model(kModel2, square());
  test::write_model(kPoints, {.vertices = {{-2, -3, 0}, {2, -3, 0}, {2, 3, 0}, {-2, 3, 0}},
                              .polygons = {{0x0000, 0x4444, {0, 16, 32, 48}}}});
  test::RecordingHooks hooks;
  RenderHooksScope scope(hooks);
  EXPECT_EQ(draw_frame(m), plain);
  EXPECT_EQ(m.port_stack_pointer, stack);
  // Equal memory would prove nothing if the recording hooks had not been called at all.
  EXPECT_FALSE(hooks.calls.empty());
}

}  // namespace
}  // namespace kelvarn::game
