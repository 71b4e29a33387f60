// Frame waits, the two blank handlers and their states, and the 60 Hz field completion.
#include "frame_fixture.h"
#include "game/frame_words.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06036000.h"

namespace kelvarn::game {
namespace {

using FrameWaitTest = FrameTest;

// The fixture points blank-in selector 2 at the state that ends a wait, so the first blank-in
// clears the frame wait and exactly one field passes.
TEST_F(FrameWaitTest, WaitWhoseStateEndsItLastsOneField) {
  EXPECT_EQ(f_0600520c(2), 0u);
  EXPECT_EQ(m.field, 1u);
  EXPECT_EQ(m.read8(kFrameWait), 0u);
}

// In the first field, state 4 hands selector 0x12 to the next blank-in and 4 to the blank-out
// handler. State 0x12 then ends the wait in the second field, which leaves both bytes of the frame
// word zero.
TEST_F(FrameWaitTest, WaitFollowsTheChainOfStatesBothHandlersStore) {
  blank_in_state(4, 0x06004F6C);    // stores word 0x1204: next blank-in 0x12, blank-out 4
  blank_in_state(0x12, 0x06004D4C);
  blank_out_state(4, 0x0600519C);   // over, with a frame-buffer change requested
  f_0600520c(4);
  EXPECT_EQ(m.field, 2u);
  EXPECT_EQ(m.read16(kFrameWord), 0x0000u);
  EXPECT_EQ(m.read16(kKex1FrameChange), 3u);  // the blank-out state of the second field ran
}

TEST_F(FrameWaitTest, WaitWithFinishEndsTheRunningWaitFirst) {
  blank_in_state(6, 0x06004ECC);    // word 0x0E02
  blank_in_state(0x0E, 0x06004D4C);
  blank_in_state(8, 0x06004F74);    // word 0x0002: ends the running wait
  // Plants a wait already in progress. Overwriting it with selector 6 at once would finish after
  // two fields instead of three.
  m.write8(kFrameWait, 8);
  f_0600521c(6);
  EXPECT_EQ(m.field, 3u);  // 8, then 6 and 0x0E
  EXPECT_EQ(m.read8(kFrameWait), 0u);
}

TEST_F(FrameWaitTest, BlankOutWaitLastsOneBlankOut) {
  f_060051fc();
  EXPECT_TRUE(m.vblank_out_done);
  // The wait returns once the blank-out is done, before the machine counts the field.
  EXPECT_EQ(m.field, 0u);
  EXPECT_EQ(m.read8(kBlankOutWait), 0u);
}

TEST_F(FrameWaitTest, BlankInHandlerWithoutAWaitOnlyWritesTheMask) {
  m.write32(kJovInterruptMask, 0);
  // An unchanged call count shows that a zero frame wait dispatches no state routine.
  const uint64_t calls = m.call_count;
  EXPECT_EQ(f_06004ce4(), 0u);
  EXPECT_EQ(m.call_count, calls);
  EXPECT_EQ(m.read32(kJovInterruptMask), kBlankInterruptMask);
}

TEST_F(FrameWaitTest, BlankOutHandlerReadsThePadsOnlyWhenAskedAndStepsTheSoundEveryField) {
  f_0603621c(2, 12, 5, 0x060AFF00, 0);
  for (bool read_pads : {false, true}) {
    SCOPED_TRACE(read_pads);
    stub_calls().clear();
    m.write8(kSceneFlags, read_pads ? kScenePads : 0);
    // If this marker is still in place after the handler, no pad read took place.
    m.write32(0x060AA9A8, 0xDEADBEEF);  // the pad read's copy of the status long
    m.write8(kBlankOutWait, 2);
    f_06005148();
    EXPECT_EQ(m.read8(kBlankOutWait), 0u);  // its state ran
    EXPECT_EQ(m.read32(0x060AA9A8) != 0xDEADBEEF, read_pads);
    // With no blank-out state pending, the second call must still step the sound, so two handler
    // calls give two counts.
    m.write8(kBlankOutWait, 0);
    f_06005148();
    EXPECT_EQ(calls_of(0x060170C4), 2u);
  }
}

TEST_F(FrameWaitTest, StateOfAnUnportedRoutineStopsTheRunNamingIt) {
  // Selectors are byte offsets into a table of 16-bit distances: 0x06004DD8 - 0x06004D04 = 0xD4 is
  // stored at offset 0x20.
  blank_in_state(0x20, 0x06004DD8);
  EXPECT_EQ(fatal_text([] { f_0600520c(0x20); }), "reached unported function f_060159bc (field 0)");
  blank_in_state(0x22, 0x06004D06);  // no routine there
  EXPECT_EQ(fatal_text([] { f_0600520c(0x22); }), "call to unported code at 0x06004D06 (field 0)");
}

TEST_F(FrameWaitTest, DisplayOffKeepsThePictureForOneMoreWait) {
  m.write16(kKex2TvMode, 0x8000);
  std::vector<uint32_t> mode_during_fields;
  // Samples the mode once per field. A single 0x8000 shows that the display stayed on for the one
  // field waited and went off only afterwards.
  m.per_field_hook = [&](orv::Machine& mm) { mode_during_fields.push_back(mm.read16(kKex2TvMode)); };
  f_06005560();
  EXPECT_EQ(mode_during_fields, std::vector<uint32_t>{0x8000});
  EXPECT_EQ(m.read16(kKex2TvMode), 0u);
  EXPECT_EQ(m.read16(kBackScreenColour), 0x7BDEu);
  f_0600553c();
  EXPECT_EQ(m.read16(kKex2TvMode), 0x8000u);
  EXPECT_EQ(m.read16(kBackScreenColour), 0x0421u);
}

// The race states that complete a whole game frame in one field at the 60 Hz rate.
struct CompletionCase {
  const char* name;
  bool one_field, full_step, sub, scene_pads;
  // In the cases below, completes follows one_field alone, while reads_pads is true only where
  // one_field, full_step and scene_pads are all set.
  bool completes, reads_pads;
};

class FieldCompletionTest : public FrameTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(FieldCompletionTest, StoresItsWordAndCompletesTheFieldOnlyAt60Hz) {
  const CompletionCase& c = GetParam();
  f_0603621c(2, 12, 5, 0x060AFF00, 0);
  m.one_field = c.one_field;
  m.full_step = c.full_step;
  m.sub = c.sub;
  m.write8(kSceneFlags, c.scene_pads ? kScenePads : 0);
  m.write32(0x060AA9A8, 0xDEADBEEF);
  m.write16(kKex1FrameChange, 0);
  m.write32(0x060AA864, 0x0123ABCD);  // NBG0 horizontal scroll shadow, 16.16
  m.write32(0x25F80070, 0);
  f_06004ed4();
  EXPECT_EQ(m.read8(kFrameWait), 0u);
  // Without completion, blank-out selector 6 stays pending for the blank-out handler. With
  // completion, it has already been cleared and the frame-buffer change requested.
  EXPECT_EQ(m.read8(kBlankOutWait), c.completes ? 0u : 6u);
  EXPECT_EQ(m.read16(kKex1FrameChange), c.completes ? 2u : 0u);
  EXPECT_EQ(m.read32(0x060AA9A8) != 0xDEADBEEF, c.reads_pads);
  // Only the whole part, 0x0123, reaches the register and the fraction 0xABCD is dropped. Clearing
  // the register beforehand keeps a stale value from passing.
  EXPECT_EQ(m.read32(0x25F80070), 0x01230000u);  // the scroll refresh runs in every case
}

// The case names become test name suffixes, so each must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, FieldCompletionTest,
                         ::testing::Values(CompletionCase{"at30Hz", false, false, false, true, false, false},
                                           CompletionCase{"firstHalf", true, false, false, true, true, false},
                                           CompletionCase{"secondHalf", true, false, true, true, true, false},
                                           CompletionCase{"wholeSteps", true, true, false, true, true, true},
                                           CompletionCase{"wholeStepsNoPads", true, true, true, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameWaitTest, CommandTableCopyStartsOnlyWhenTheFrameAskedForIt) {
  blank_in_state(0x1C, 0x06004D4C);
  for (bool pending : {true, false}) {
    SCOPED_TRACE(pending);
    m.write8(kFrameByte, pending ? 1 : 0);
    // Neither outcome leaves 7 here, so both the start (2) and the idle value (0) prove a write.
    m.write16(kKex1PlotTrigger, 7);
    EXPECT_EQ(f_06004f94(), pending ? 0u : 0x1Cu);
    EXPECT_EQ(m.read8(kFrameByte), 0u);
    EXPECT_EQ(m.read16(kKex1PlotTrigger), pending ? 2u : 0u);
    // The high byte selects the next blank-in state: 0x16 after a copy was started, 0x1C when
    // there was none to start.
    EXPECT_EQ(m.read16(kFrameWord), pending ? 0x1604u : 0x1C04u);
    // The first routine cleared the request, so it is set again for the second.
    m.write8(kFrameByte, pending ? 1 : 0);
    EXPECT_EQ(f_06004fd8().value, pending ? 0u : 0x1C02u);
    EXPECT_EQ(m.read16(kFrameWord), pending ? 0x160Au : 0x1C02u);
  }
}

TEST_F(FrameWaitTest, CdCheckHaltsTheGameOnAnOpenTray) {
  EXPECT_EQ(f_06005934(), 0u);
  m.cd.status = 6;
  // The halt reaches the test as a StopRun exception, not as a return value.
  EXPECT_THROW(f_06005934(), orv::Machine::StopRun);
}

}  // namespace
}  // namespace kelvarn::game
