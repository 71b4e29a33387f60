// The course lists on one CPU and split between the two: the budgets, the view words put back,
// the hooks and the fatal errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/geometry_fixture.h"
#include "game/geometry_records.h"
#include "game/port/page_06018000.h"
#include "game/render_hooks.h"
#include "game/slave_jobs.h"
#include "support/guest_image.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

using test::HookCall;

// Runs a list of models through the one-CPU call and the split call and checks which models are
// begun, on which CPU and in what order. The fixture writes bare models with chosen polygon
// counts, and a hook notes each model begun along with the CPU running it. The polygon counts
// alone decide how far a list gets. After a draw, or a fatal stop, the view words of both CPU
// areas must hold their usual values again.
constexpr uint32_t kMatrix = 0x06083000, kList = 0x06082000, kModels = 0x06084000;

class CourseListTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    m.write16(kMaster + 138, 512);  // models are begun and counted, nothing is drawn
    m.write16(kSlave + 138, 3072);
    // An identity rotation in 16.16 fixed point, with a translation of 16.0 along z.
    write_matrix(kMatrix, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0x100000}}});
    hooks.on_call = [this](const HookCall& c) {
      if (c.name == "capture_model_begin") drawn.push_back({uint32_t(c.args[1]), running_slave()});
    };
  }
  // Models of the given polygon counts.
  void list(const std::vector<uint16_t>& polygons) {
    // The count is written over an empty model, so the budget sees it although no polygon data
    // exists. Models lie 0x100 apart: the third is at kModels + 0x200.
    std::vector<uint32_t> models;
    for (uint32_t k = 0; k < polygons.size(); ++k) {
      const uint32_t model = kModels + 0x100 * k;
      test::write_model(model, {.vertices = {}, .polygons = {}});
      m.write16(model + 2, polygons[k]);
      m.write16(model + 0, 0);
      models.push_back(model);
    }
    test::write_model_list(kList, models);
  }
  void expect_views_restored() {
    for (uint32_t area : {kMaster, kSlave}) {
      EXPECT_EQ(m.read32(area + 148), 0x06018AB8u);
      EXPECT_EQ(m.read32(area + 0), uint32_t(kNearTemplate));
    }
  }
  struct Drawn {
    uint32_t model;
    bool slave;
    // EXPECT_EQ on the vectors needs this comparison.
    bool operator==(const Drawn&) const = default;
  };
  test::RecordingHooks hooks;
  std::vector<Drawn> drawn;
};

TEST_F(CourseListTest, OneCpuDrawsTheModelsThatFitAndPutsTheViewBack) {
  list({300, 300, 300});
  {
    RenderHooksScope scope(hooks);
    f_06018750(kMatrix, kList, 3);
  }
  // 300 + 300 fits, but the third model would make 900, so it is not begun.
  EXPECT_EQ(drawn, (std::vector<Drawn>{{kModels, false}, {kModels + 0x100, false}}));
  EXPECT_EQ(hooks.named("capture_list_view"),
            (std::vector<HookCall>{{"capture_list_view", {kMatrix, kList, 0x16000}}}));
  expect_views_restored();
  EXPECT_EQ(f_06018794(kList, 0), 0u);
  EXPECT_EQ(f_06018794(kList, 3), 0u);  // 600 already begun this frame
}

TEST_F(CourseListTest, SplitGivesTheMasterThreeOfFourAndTheSlaveOne) {
  list({100, 100, 100, 100});
  {
    RenderHooksScope scope(hooks);
    f_060187c0(kMatrix, kList, 4);
  }
  // The slave's model comes first because its share runs before the master's.
  EXPECT_EQ(drawn, (std::vector<Drawn>{{kModels + 0x300, true}, {kModels, false}, {kModels + 0x100, false},
                                       {kModels + 0x200, false}}));
  EXPECT_EQ(hooks.named("capture_list_view"),
            (std::vector<HookCall>{{"capture_list_view", {kMatrix, kList, 0x14000}}}));
  // List entries are 4 bytes, so the slave's share starts after the master's three, at 3 * 4 = 12,
  // with a count of 1.
  EXPECT_EQ(m.read32(SlaveMailbox::kParam1), kList + 12);
  EXPECT_EQ(m.read32(SlaveMailbox::kParam2), 1u);
  expect_views_restored();
}

TEST_F(CourseListTest, OneModelLeavesTheSlaveEmpty) {
  list({100});
  RenderHooksScope scope(hooks);
  f_060187c0(kMatrix, kList, 1);
  EXPECT_EQ(drawn, (std::vector<Drawn>{{kModels, false}}));
  EXPECT_EQ(m.read32(SlaveMailbox::kParam2), 0u);
  expect_views_restored();
}

TEST_F(CourseListTest, AFirstModelOverTheBudgetIsFatalAndDrawsNothing) {
  list({900});
  RenderHooksScope scope(hooks);
  EXPECT_EQ(fatal_text([&] { f_06018750(kMatrix, kList, 1); }),
            "0x06018750: no model fits the polygon budget (the SH-2 loop would not end)");
  list({1501});
  EXPECT_EQ(fatal_text([&] { f_060187c0(kMatrix, kList, 1); }),
            "0x060187c0: no model fits the polygon budget (the SH-2 loop would not end)");
  EXPECT_TRUE(drawn.empty());
  expect_views_restored();
  f_06018750(kMatrix, kList, 0);
  f_060187c0(kMatrix, kList, 0);
  // Both captures come from the fatal calls above, so the view is set before the budget stops the
  // list.
  EXPECT_EQ(hooks.named("capture_list_view").size(), 2u);  // a count of 0 does nothing
}

}  // namespace
}  // namespace kelvarn::game
