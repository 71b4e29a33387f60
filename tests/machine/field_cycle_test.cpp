/*
 * Drives the two vertical-blank steps of Machine, vblank_out and vblank_in, and then the CD
 * position and track table functions. The blank tests record the order of the steps through a
 * shared text that the guest handlers and the per-field hook append to, or look at the state that
 * the steps leave in Machine. A field is out then in, and the in step counts the field, produces
 * its sound samples and ends with the hook. The CD tests need no Machine: they advance a plain
 * CdState one field at a time, and the last one builds a table from a track layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/devices.h"
#include "machine/machine.h"
#include "machine/machine_test_support.h"

namespace kelvarn::orv {
namespace {

// The order in which the blank handlers and the hook ran, as a text.
std::string g_order;
uint32_t on_vblank_in(uint32_t, uint32_t, uint32_t, uint32_t) {
  g_order += "in ";
  return 0;
}
uint32_t on_vblank_out(uint32_t, uint32_t, uint32_t, uint32_t) {
  g_order += "out ";
  return 0;
}

class FieldCycleTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The text is a global that outlives each test, so it has to be emptied before the next one
    // compares it.
    g_order.clear();
    m.add_handler(0x06000840, on_vblank_in, "vblank-in");
    m.add_handler(0x06000880, on_vblank_out, "vblank-out");
    // A blank is routed in two stages: the vector number gives a guest address, and the handler
    // table gives the function registered at that address. Both entries must agree for a handler
    // to run.
    m.vectors[0x40] = 0x06000840;
    m.vectors[0x41] = 0x06000880;
  }
};

// A set mask bit blocks a handler: bit 0 the blank-in one, bit 1 the blank-out one. 0xFFFFFFFD has
// only bit 1 clear, so only "out" runs. The hook is not subject to the mask.
TEST_F(FieldCycleTest, MaskDecidesWhichHandlersRun) {
  struct Case {
    uint32_t mask;
    const char* order;
  };
  const Case cases[] = {
      {0xFFFFFFFF, "hook "},
      {0xFFFFFFFE, "in hook "},
      {0xFFFFFFFD, "out hook "},
      {0xFFFFFFFC, "out in hook "},
  };
  m.per_field_hook = [](Machine&) { g_order += "hook "; };
  for (const Case& c : cases) {
    g_order.clear();
    m.jov_mask = c.mask;
    // A whole out and in pair per case leaves the machine with an out step due again, so no case
    // inherits a half-finished field from the one before.
    vblank_out(m);
    vblank_in(m);
    EXPECT_EQ(g_order, c.order) << std::hex << c.mask;
  }
}

// A step called twice in a row first runs the missing other one. Two in steps give out, in, out,
// in and two fields; two out steps then give out, in, out, so only one more field is counted and
// the last out is still waiting for its in.
TEST_F(FieldCycleTest, StepsAlwaysAlternate) {
  m.jov_mask = 0xFFFFFFFC;
  vblank_in(m);
  vblank_in(m);
  EXPECT_EQ(g_order, "out in out in ");
  EXPECT_EQ(m.field, 2u);
  g_order.clear();
  vblank_out(m);
  vblank_out(m);
  EXPECT_EQ(g_order, "out in out ");
  EXPECT_EQ(m.field, 3u);
  EXPECT_TRUE(m.vblank_out_done);
}

TEST_F(FieldCycleTest, UnregisteredVectorIsFatal) {
  m.jov_mask = 0xFFFFFFFE;
  m.vectors[0x40] = 0x0600DEAD;
  // The message says field 0 because the handler is called before the in step raises the field
  // counter.
  EXPECT_EQ(fatal_message([&] { vblank_in(m); }), "call to unported code at 0x0600DEAD (field 0)");
}

TEST_F(FieldCycleTest, SamplesPerFieldAre735Or736AndExactOverTime) {
  vblank_in(m);
  EXPECT_EQ(m.sound.out.size(), 2u * 735);
  EXPECT_EQ(m.sample_fraction, 44100u);
  m.sound.out.clear();
  vblank_in(m);
  EXPECT_EQ(m.sound.out.size(), 2u * 736);
  // Sample counts are doubled throughout because the output holds two values per sample.
  size_t values = 2 * (735 + 736);
  for (int i = 2; i < 1000; ++i) {
    m.sound.out.clear();
    vblank_in(m);
    values += m.sound.out.size();
  }
  EXPECT_EQ(values, 2u * 735735);
  EXPECT_EQ(m.sample_fraction, 0u);
}

TEST_F(FieldCycleTest, HookSeesTheNewFieldAndTheLimitStopsAfterIt) {
  std::vector<uint64_t> seen;
  m.per_field_hook = [&](Machine& mm) { seen.push_back(mm.field); };
  m.field_limit = 100;
  for (int i = 0; i < 99; ++i) vblank_in(m);
  // The hundredth step throws only after its hook has run, which is why seen still ends with 100.
  EXPECT_THROW(vblank_in(m), Machine::StopRun);
  ASSERT_EQ(seen.size(), 100u);
  EXPECT_EQ(seen.front(), 1u);
  EXPECT_EQ(seen.back(), 100u);
}

TEST_F(FieldCycleTest, BlankInServesTheSoundSlotsBeforeTheHook) {
  m.sound.sound_driver_start();
  m.sound_ram[0x700] = 0x01;
  bool slot_was_served = false;
  // The slot is read inside the hook, since a check after vblank_in could not tell whether it was
  // cleared before or after the hook.
  m.per_field_hook = [&](Machine& mm) { slot_was_served = mm.sound_ram[0x700] == 0; };
  vblank_in(m);
  EXPECT_TRUE(slot_was_served);
}

TEST_F(FieldCycleTest, BlankOutCopiesKex2StateAndChangesTheKex1Frame) {
  attach_devices(m);
  m.write16(0x25F80000, 0x8000);
  m.kex2_vram[0x7FFFF] = 3;
  m.kex2_cram[0] = 4;
  vblank_out(m);
  ASSERT_EQ(m.kex2_regs_disp.size(), 288u);
  // Registers are kept big-endian, so the high byte of 0x8000 is the first one in the copy.
  EXPECT_EQ(m.kex2_regs_disp[0], 0x80);
  ASSERT_EQ(m.kex2_vram_disp.size(), m.kex2_vram.size());
  EXPECT_EQ(m.kex2_vram_disp[0x7FFFF], 3);
  EXPECT_EQ(m.kex2_cram_disp[0], 4);
  EXPECT_EQ(kex1_device(m)->frame_changes, 1u);
}

TEST_F(FieldCycleTest, BlankStepsRunTheirDmaFactor) {
  attach_devices(m);
  m.write32(0x06010000, 0x12345678);
  m.write32(0x25FE0000, 0x06010000);  // level 0: read
  m.write32(0x25FE0004, 0x06020000);  //          write
  m.write32(0x25FE0008, 4);
  m.write32(0x25FE000C, 0x102);
  m.write32(0x25FE0014, 1);      // V-Blank-OUT
  m.write32(0x25FE0010, 0x100);  // enabled, no start needed
  vblank_out(m);
  EXPECT_EQ(m.read32(0x06020000), 0x12345678u);
  EXPECT_EQ(jov_device(m)->transfers, 1u);
  // This in step has no out step to catch up on, so a second transfer could only come from the in
  // step running a level set to the other blank.
  vblank_in(m);
  EXPECT_EQ(jov_device(m)->transfers, 1u);
}

TEST_F(FieldCycleTest, BlankOutWithoutDevicesLeavesNoRegisterCopy) {
  vblank_out(m);
  EXPECT_TRUE(m.kex2_regs_disp.empty());
  EXPECT_EQ(m.kex2_vram_disp.size(), m.kex2_vram.size());
}

// One field is 75 * 1001 / 60000 = 1.25125 sectors, and the remainder is carried in units of
// 1/60000. After 1000 fields that is 1251 sectors and a carry of 15000. A fresh state starts at
// position 150.
TEST(CdPlayTest, PositionAdvances75SectorsASecond) {
  CdState cd;
  cd.status = CdState::kPlaying;
  cd.end = 100000;
  for (int n = 1; n <= 1000; ++n) {
    advance_cd_play(cd);
    ASSERT_EQ(cd.position, 150u + 75075u * n / 60000) << n;
  }
  EXPECT_EQ(cd.position, 150u + 1251);
  EXPECT_EQ(cd.fraction, 15000u);
}

// Reaching past the end either pauses exactly on it or goes back to 150 and uses up one repeat; a
// count of 15 is not used up. After 999 fields the position is 150 + 1249 = 1399, and the next
// field would reach 1401.
TEST(CdPlayTest, EndStopsOrRepeats) {
  struct Case {
    uint8_t repeat;
    int fields;        // fields of play
    uint8_t status;    // after them
    uint32_t position;
    uint8_t repeat_after;
  };
  // 150 to 1400 takes 999 fields; the 1000th would pass the end.
  const Case cases[] = {
      {0, 999, CdState::kPlaying, 150 + 75075 * 999 / 60000, 0},
      {0, 1000, CdState::kPaused, 1400, 0},
      {0, 1100, CdState::kPaused, 1400, 0},
      {2, 1000, CdState::kPlaying, 150, 1},
      {15, 5000, CdState::kPlaying, 0, 15},  // endless: position checked below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.repeat) << " " << c.fields);
    CdState cd;
    cd.status = CdState::kPlaying;
    cd.end = 1400;
    cd.repeat = c.repeat;
    for (int i = 0; i < c.fields; ++i) advance_cd_play(cd);
    EXPECT_EQ(cd.status, c.status);
    EXPECT_EQ(cd.repeat, c.repeat_after);
    if (c.repeat != 15) {
      EXPECT_EQ(cd.position, c.position);
    }
    EXPECT_GE(cd.position, 150u);
    EXPECT_LE(cd.position, 1400u);
  }
}

TEST(CdPlayTest, RepeatingTwiceThenStops) {
  CdState cd;
  cd.status = CdState::kPlaying;
  cd.end = 1400;
  cd.repeat = 2;
  int restarts = 0;
  for (int i = 0; i < 5000 && cd.status == CdState::kPlaying; ++i) {
    const uint32_t before = cd.position;
    advance_cd_play(cd);
    // The position only drops when play jumps back to the start, so a drop counts one restart.
    if (cd.position < before) ++restarts;
  }
  EXPECT_EQ(restarts, 2);
  EXPECT_EQ(cd.status, CdState::kPaused);
  EXPECT_EQ(cd.position, 1400u);
}

// A track's end is exclusive: 21300 no longer belongs to track 2, yet the track number is kept
// because no other entry contains that position.
TEST(CdPlayTest, TrackFollowsThePosition) {
  CdState cd;
  cd.toc[1] = {150, 12150};
  cd.toc[2] = {12300, 21300};
  cd.status = CdState::kPlaying;
  cd.position = 12299;
  cd.end = 30000;
  cd.track = 1;
  advance_cd_play(cd);  // 12300: inside track 2
  EXPECT_EQ(cd.track, 2);
  cd.position = 21299;
  advance_cd_play(cd);  // past every track: the track stays
  EXPECT_EQ(cd.track, 2);
}

TEST(CdPlayTest, NothingMovesWhileNotPlaying) {
  CdState cd;
  advance_cd_play(cd);
  EXPECT_EQ(cd, CdState{});
}

// The running address starts at 150 and grows by each track's sectors. Track 2 begins 150 after
// 12150 and ends at 12150 + 9150, its pregap being part of its sectors. Track 3 ends 1000 after
// its start, its pregap being extra. Track 4 would end at 22550, before its start, so its end is
// raised to 22600.
TEST(TocTest, TracksFromTheImageLayout) {
  const CdTrackLayout tracks[] = {
      {1, 12000, 0, ""},
      {0, 500, 0, ""},  // not a track number of the table: skipped, the FAD stays
      {2, 9150, 150, "V_AUDIO"},
      {3, 1000, 150, "SILENCE"},  // a pregap that is not in the image adds to the start only
      {4, 100, 150, "V"},          // shorter than its stored pregap
  };
  const auto toc = toc_from_tracks(tracks);
  EXPECT_EQ(toc[1].start, 150u);
  EXPECT_EQ(toc[1].end, 12150u);
  EXPECT_EQ(toc[2].start, 12300u);
  EXPECT_EQ(toc[2].end, 21300u);
  EXPECT_EQ(toc[3].start, 21450u);
  EXPECT_EQ(toc[3].end, 22450u);
  EXPECT_EQ(toc[4].start, 22600u);
  EXPECT_EQ(toc[4].end, 22600u);
  EXPECT_EQ(toc[0].end, 0u);
  EXPECT_EQ(toc[5].end, 0u);
}

}  // namespace
}  // namespace kelvarn::orv
