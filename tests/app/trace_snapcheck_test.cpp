#include <gtest/gtest.h>

#include "machine/snapshot.h"
#include "trace_fixture.h"

namespace kelvarn::app {
namespace {

constexpr uint32_t kGameCounter = 0x060AA168;
constexpr uint32_t kFrameWait = 0x060AA800;
constexpr uint32_t kHostCount = 0x060A0200;

bool g_leak_host_state = false;
uint32_t g_host_calls = 0;

// A tiny deterministic game on the V-Blank-IN vector: counts its frames in guest memory and is
// resumable only on even frames. With the leak switched on it also writes a count kept on the
// host, which no snapshot restores.
uint32_t blank_in_game(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t frame = m.read32(kGameCounter) + 1;
  m.write32(kGameCounter, frame);
  m.write8(kFrameWait, frame & 1);
  if (g_leak_host_state) m.write32(kHostCount, ++g_host_calls);
  return 0;
}

class TraceSnapcheckTest : public TraceFixture {
 protected:
  void SetUp() override {
    TraceFixture::SetUp();
    m.add_handler(0x06001000, blank_in_game, "f_06001000");
    m.vectors[orv::kVectorVblankIn] = 0x06001000;
    m.jov_mask = 0;
    m.frame_point = 0x06011170;
    g_leak_host_state = false;
  }

  // Runs fields as the boot-and-run loop does: a RestoreRun restores its snapshot and goes on.
  std::string run_until(uint64_t limit) {
    m.field_limit = limit;
    testing::internal::CaptureStdout();
    for (bool running = true; running;) {
      try {
        for (;;) field();
      } catch (const orv::RestoreRun& restore) {
        orv::restore_snapshot(m, *restore.snapshot);
      } catch (const orv::Machine::StopRun&) {
        running = false;
      }
    }
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(TraceSnapcheckTest, DeterministicRunComparesEqualAtANonResumableField) {
  options.snapcheck_field = 3;
  options.snapcheck_delay = 5;  // the snapshot comes at field 4 (even frame), compare at 9 (odd)
  start();
  EXPECT_EQ(run_until(12),
            "snapcheck: snapshot at field 4\n"
            "snapcheck: field 9 after restore: equal\n");
  EXPECT_TRUE(tracer->snapcheck().done);
  EXPECT_FALSE(tracer->snapcheck().failed());
  EXPECT_EQ(m.field, 12u);
  // The replayed fields 5 to 9 are logged a second time.
  const std::string counters = log("counters.tsv");
  EXPECT_NE(counters.find("9\t00000000/00#1@00000009\n5\t00000000/00#1@00000005\n"), std::string::npos) << counters;
}

TEST_F(TraceSnapcheckTest, HostStateThatEscapesTheSnapshotIsReported) {
  g_leak_host_state = true;
  options.snapcheck_field = 1;
  options.snapcheck_delay = 2;
  start();
  EXPECT_EQ(run_until(6),
            "snapcheck: snapshot at field 2\n"
            "snapcheck: wram_h differs\n"
            "snapcheck: field 4 after restore: DIFFERENT\n");
  EXPECT_TRUE(tracer->snapcheck().failed());
}

TEST_F(TraceSnapcheckTest, DifferencesAreNamedInImageThenDeviceOrder) {
  const orv::Snapshot first = orv::capture_snapshot(m);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(same_machine_state(m, first, first));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  orv::Snapshot second = first;
  second.ram[8][0] ^= 1;  // port_stack
  second.ram[1][0] ^= 1;  // wram_l
  size_t kex2_regs = 0;
  while (m.devices[kex2_regs]->name != "KEX2 regs") ++kex2_regs;
  second.device_regs[kex2_regs][3] ^= 1;
  second.kex1_drawing.vram.push_back(0);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(same_machine_state(m, first, second));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "snapcheck: wram_l differs\n"
            "snapcheck: port_stack differs\n"
            "snapcheck: KEX2 regs differs\n"
            "snapcheck: KEX1 frames differ\n");
}

TEST_F(TraceSnapcheckTest, DelayZeroOrACompareFieldPastTheEndFails) {
  const std::pair<uint64_t, uint64_t> cases[] = {{2, 0}, {2, 50}};
  for (const auto& [take, delay] : cases) {
    SetUp();
    options.snapcheck_field = take;
    options.snapcheck_delay = delay;
    start();
    EXPECT_EQ(run_until(10), "snapcheck: snapshot at field 2\n");
    EXPECT_TRUE(tracer->snapcheck().failed()) << delay;
  }
}

TEST_F(TraceSnapcheckTest, FieldZeroChecksNothing) {
  options.snapcheck_field = 0;
  options.snapcheck_delay = 5;
  start();
  EXPECT_EQ(run_until(10), "");
  EXPECT_FALSE(tracer->snapcheck().failed());
}

}  // namespace
}  // namespace kelvarn::app
