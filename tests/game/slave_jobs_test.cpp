// Second-CPU jobs: the mailbox, BCR1's slave bit around a job, and the transform job.
#include "game/port/page_06017000.h"
#include "game/port/page_0601d000.h"
#include "game/sh2_onchip.h"
#include "game/slave_jobs.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

using SlaveJobTest = PortTest;

constexpr uint32_t kJob = 0x06005e08;
constexpr uint32_t kOuterJob = 0x06005f18;

// What the last record_job saw while it ran. The tests read these afterwards, when BCR1 and the
// mailbox have already been put back.
uint32_t bcr1_in_job, mailbox_in_job;
uint32_t transform_args[3];
int transforms;

uint32_t record_job(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  bcr1_in_job = m.read16(kBcr1);
  mailbox_in_job = m.read32(SlaveMailbox::kJob);
  return 0;
}
// Ends the job by an exception, so the code after the job call in the runner is skipped and only
// scope exits take effect.
uint32_t stopping_job(uint32_t, uint32_t, uint32_t, uint32_t) { throw orv::Machine::StopRun{}; }
// Runs kJob from inside a job, so a handler for kJob must be registered as well.
uint32_t nesting_job(uint32_t, uint32_t, uint32_t, uint32_t) {
  run_slave_job(kJob);
  return 0;
}
// Stands in for the transform routine and keeps its first three arguments, which show whether it
// was given the source block or the copy.
uint32_t transform(uint32_t a, uint32_t b, uint32_t c, uint32_t) {
  transform_args[0] = a, transform_args[1] = b, transform_args[2] = c;
  ++transforms;
  return 0x55;
}
// A job that starts the transform itself, as a second-CPU job does: the mailbox is busy.
uint32_t job_starting_transform(uint32_t, uint32_t, uint32_t, uint32_t) { return f_0601db20(0x060C8000, 7, 8); }

TEST_F(SlaveJobTest, AJobRunsAsTheSlaveAndLeavesBcr1AndTheMailboxAsBefore) {
  m.add_handler(kJob, record_job, "job");
  // 0x8000 already has the slave bit set. It must still be set afterwards, so the old value has to
  // be put back; just clearing the bit would fail here.
  for (uint32_t before : {0x0000u, 0x1234u, 0x8000u}) {
    m.write16(kBcr1, before);
    f_06017b90(kJob);
    EXPECT_EQ(bcr1_in_job, before | 0x8000u);
    EXPECT_EQ(mailbox_in_job, kJob);
    EXPECT_EQ(m.read16(kBcr1), before);
    EXPECT_EQ(m.read32(SlaveMailbox::kJob), 0u);
  }
}

// BCR1 is restored while the exception unwinds, but the mailbox is cleared only after a job that
// returns, so the address of the stopped job stays readable.
TEST_F(SlaveJobTest, AStoppedJobRestoresBcr1AndKeepsItsAddressInTheMailbox) {
  m.add_handler(kJob, stopping_job, "job");
  m.write16(kBcr1, 0x0042);
  EXPECT_THROW(f_06017b90(kJob), orv::Machine::StopRun);
  EXPECT_EQ(m.read16(kBcr1), 0x0042u);
  EXPECT_EQ(m.read32(SlaveMailbox::kJob), kJob);
}

// A scope puts back the value it found on entry. The inner one finds 0x8001 and leaves 0x8001;
// only the outermost returns to 0x0001.
TEST_F(SlaveJobTest, NestedScopesRestoreInStackOrder) {
  m.add_handler(kJob, record_job, "job");
  m.add_handler(kOuterJob, nesting_job, "outer");
  m.write16(kBcr1, 0x0001);
  f_06017b90(kOuterJob);
  EXPECT_EQ(bcr1_in_job, 0x8001u);
  EXPECT_EQ(m.read16(kBcr1), 0x0001u);
  {
    SlaveScope slave;
    EXPECT_EQ(m.read16(kBcr1), 0x8001u);
    {
      SlaveScope inner;
    }
    EXPECT_EQ(m.read16(kBcr1), 0x8001u);
  }
  EXPECT_EQ(m.read16(kBcr1), 0x0001u);
}

// BCR1 and CCR are read and written through the on-chip block's bytes: the values the bus gives,
// through a re-attached block, and the bus's unmapped errors while no block is attached.
TEST_F(SlaveJobTest, TheDirectOnChipAccessesFollowTheBus) {
  for (uint32_t value : {0x0000u, 0x7FFFu, 0x8000u, 0x80F1u}) {
    m.write16(kBcr1, value);
    EXPECT_EQ(read_bcr1(), value);
    EXPECT_EQ(running_slave(), (value & 0x8000) != 0);
    // The exclusive or changes other bits but not bit 15 (0x8000 becomes 0x9234), so the write
    // always differs from what was there.
    write_on_chip16(kBcr1, value ^ 0x1234);
    EXPECT_EQ(m.read16(kBcr1), value ^ 0x1234);
  }
  // Cleared first, so the value read back can only come from purge_cache.
  m.write16(kCacheControl - 1, 0);
  purge_cache();
  EXPECT_EQ(m.read16(kCacheControl - 1), kCachePurgeEnable);
  // BCR1 held 0x92C5 from the last round. Reading 0 now shows that the direct access went to the
  // newly attached block and not to the old one.
  orv::attach_devices(m);
  EXPECT_EQ(read_bcr1(), 0u);
  m.write16(kBcr1, 0x8000);
  EXPECT_TRUE(running_slave());
  // This removes the devices, so it has to come after the checks that need them.
  orv::Machine::reset_for_tests();
  EXPECT_EQ(fatal_text([] { read_bcr1(); }), "unmapped read of 2 bytes at 0xFFFFFFE2");
  EXPECT_EQ(fatal_text([] { restore_bcr1(0); }), "unmapped write of 2 bytes at 0xFFFFFFE2");
  EXPECT_EQ(fatal_text([] { purge_cache(); }), "unmapped write of 1 bytes at 0xFFFFFE92");
}

TEST_F(SlaveJobTest, TheTransformJobCopiesTheBlockAndRunsThroughTheMailbox) {
  register_slave_job(m);
  EXPECT_STREQ(m.handlers.at(kSlaveJobHandler).name, "slave job 0x0601db62");
  m.add_handler(kSlaveTransform, transform, "f_0601978c");
  // The twelve words all differ, so a word copied to the wrong place is noticed.
  for (uint32_t i = 0; i < 48; i += 4) m.write32(0x060C8000 + i, 0x01010101 * (i + 1));
  transforms = 0;
  // The return value is the job's address when the transform goes through the mailbox. The
  // transform has already run by then, on the copy in the parameter block.
  EXPECT_EQ(f_0601db20(0x060C8000, 7, 8), kSlaveJobHandler);
  EXPECT_EQ(transforms, 1);
  EXPECT_EQ(transform_args[0], kSlaveParamBlock);
  EXPECT_EQ(transform_args[1], 7u);
  EXPECT_EQ(transform_args[2], 8u);
  for (uint32_t i = 0; i < 48; i += 4) EXPECT_EQ(m.read32(kSlaveParamBlock + i), 0x01010101 * (i + 1));
  EXPECT_EQ(m.read32(SlaveMailbox::kJob), 0u);
}

// The outer job occupies the mailbox, so the transform is called at once with the caller's own
// block.
TEST_F(SlaveJobTest, TheTransformRunsDirectlyWhenTheMailboxIsBusy) {
  register_slave_job(m);
  m.add_handler(kSlaveTransform, transform, "f_0601978c");
  m.add_handler(kJob, job_starting_transform, "job");
  // A source word other than 0 makes a copy visible in the parameter block, which is expected to
  // stay 0.
  m.write32(0x060C8000, 0x12345678);
  transforms = 0;
  f_06017b90(kJob);
  EXPECT_EQ(transforms, 1);
  EXPECT_EQ(transform_args[0], 0x060C8000u);
  EXPECT_EQ(m.read32(kSlaveParamBlock), 0u);  // nothing copied
}

TEST_F(SlaveJobTest, SetUpInstallsTheSlaveVectorsAndAnIdleMailbox) {
  // Seven different words in the source table, followed below to their places from 0x06000410 on.
  for (uint32_t i = 0; i < 7; ++i) m.write32(0x06017CE4 + 4 * i, 0xA0 + i);
  // The mailbox and registers start with values other than the expected ones, so each check needs
  // a write by the set-up.
  m.write32(SlaveMailbox::kJob, 0x06001234);
  m.write8(0xFFFFFE10, 0);
  m.write16(0xFFFFFEE2, 0xFFFF);
  m.write16(0xFFFFFE60, 0xFFFF);
  EXPECT_EQ(f_06017b28(), 0u);
  EXPECT_EQ(m.read16(0xFFFFFEE2), 0u);
  EXPECT_EQ(m.read16(0xFFFFFE60), 0u);
  EXPECT_EQ(m.read32(0x06000250), 0x06017AB0u);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(m.read32(0x06000410 + 4 * i), 0xA0 + i);
  // This is the word right after the seventh (0x06000410 + 28): the copy must end before it.
  EXPECT_EQ(m.read32(0x0600042C), 0u);
  EXPECT_EQ(m.read32(SlaveMailbox::kJob), 0u);
  EXPECT_EQ(m.read8(0xFFFFFE10), 1u);
}

}  // namespace
}  // namespace kelvarn::game
