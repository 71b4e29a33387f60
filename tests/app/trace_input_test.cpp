#include <gtest/gtest.h>

#include "trace_fixture.h"

namespace kelvarn::app {
namespace {

using TraceInputTest = TraceFixture;

TEST_F(TraceInputTest, ScriptPadsReachTheMachineEveryField) {
  start("3 P1_A\n4 P2_Start\n");
  fields(2);
  EXPECT_EQ(m.pads[0], 0u);
  field();  // field 3
  EXPECT_EQ(m.pads[0], 0x0400u);
  EXPECT_EQ(m.pads[1], 0u);
  field();
  EXPECT_EQ(m.pads[0], 0u);
  EXPECT_EQ(m.pads[1], 0x0800u);
  m.pads = {0xFFFF, 0xFFFF};  // whatever was held before, a field without a line releases both
  field();
  EXPECT_EQ(m.pads[0], 0u);
  EXPECT_EQ(m.pads[1], 0u);
}

TEST_F(TraceInputTest, ScriptIndexAddsOffsetsAndTheRaceShift) {
  struct Case {
    const char* script;
    int64_t offset;
    uint32_t mode;
    int64_t index;  // at field 1
  };
  const Case cases[] = {
      {"", 0, 0x06004000, 1},
      {"", 9, 0x06004000, 10},
      {"", -5, 0x06004000, -4},
      {"", 0, 0x06011170, 0},
      {"", 0, 0x06011108, 0},
      {"# Recorded by kelvarn\n", 0, 0x06011170, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    options.input_offset = c.offset;
    start(c.script);
    set_scene(c.mode);
    m.field = 1;
    EXPECT_EQ(tracer->script_step(m), c.index) << c.script << c.offset << " " << std::hex << c.mode;
  }
}

TEST_F(TraceInputTest, FullStepAdvancesTheScriptAnExtraFieldPerWholeStepField) {
  options.full_step = true;
  start("0-100 P1_A\n");
  m.field = 10;
  EXPECT_EQ(tracer->script_step(m), 10);
  m.one_field = true;
  EXPECT_EQ(tracer->script_step(m), 11);
  m.field = 11;
  EXPECT_EQ(tracer->script_step(m), 13);
}

TEST_F(TraceInputTest, AlignmentOffsetReplacesTheInputOffset) {
  options.input_offset = 1000;
  align.valid = true;
  align.earlier = {{"06011170/00", {50}}};
  start("50 P1_B\n");
  fields(19);
  set_scene(0x06011170);
  field();  // field 20: the earlier run entered the race at 50; the race shift takes one more
  EXPECT_EQ(tracer->script_step(m), 49);
  m.field = 31;  // eleven fields into this run's race: the earlier run's field 61 ... less the shift
  EXPECT_EQ(tracer->script_step(m), 60);
  m.field = 21;
  tracer->script_step(m);
  EXPECT_EQ(m.pads[0], 0x0100u);
}

}  // namespace
}  // namespace kelvarn::app
