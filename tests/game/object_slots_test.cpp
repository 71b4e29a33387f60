// Object slots and the task list of page 0x0601b.
#include <vector>

#include "game/port/page_0601b000.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kHandler = 0x06001100;
constexpr uint32_t kOtherHandler = 0x06001104;
constexpr uint32_t kSlots = 0x060E6000;

// Shared with the handlers because they are plain functions with no access to the fixture; SetUp
// empties it, so each test sees just its own calls.
std::vector<uint32_t> calls;  // r5 of every handler call

uint32_t record_call(uint32_t r4, uint32_t r5, uint32_t, uint32_t) {
  calls.push_back(r5);
  return r4;
}

constexpr uint32_t kSkippingHandler = 0x06001108;

// A task that relinks itself past its successor while it runs.
uint32_t skip_next_task(uint32_t, uint32_t entry, uint32_t, uint32_t) {
  calls.push_back(entry);
  orv::Machine& m = orv::Machine::instance();
  // The successor's link is followed without a zero check, so this handler must not run as the
  // last task. The successor's own back link stays as it was.
  m.write32(entry + TaskEntry::kNext, m.read32(m.read32(entry + TaskEntry::kNext) + TaskEntry::kNext));
  return 0;
}

class ObjectSlotTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    calls.clear();
    m.add_handler(kHandler, record_call, "handler");
    m.add_handler(kOtherHandler, record_call, "other");
    m.add_handler(kSkippingHandler, skip_next_task, "skipping");
  }
};

TEST_F(ObjectSlotTest, LinkingGivesEverySlotItsHandlerLinksAndIndex) {
  // A stale state in the middle slot shows that linking clears the field rather than finding it
  // already zero.
  m.write16(kSlots + 0x80 + ObjectSlot::kState, 9);
  f_0601bb5c(kHandler, kSlots, 3);
  // Slots lie 0x80 bytes apart, and a zero link marks both ends of the chain.
  const uint32_t prev[] = {0, kSlots, kSlots + 0x80};
  const uint32_t next[] = {kSlots + 0x80, kSlots + 0x100, 0};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t s = kSlots + 0x80 * i;
    EXPECT_EQ(m.read32(s + ObjectSlot::kHandler), kHandler) << i;
    EXPECT_EQ(m.read32(s + ObjectSlot::kPrev), prev[i]) << i;
    EXPECT_EQ(m.read32(s + ObjectSlot::kNext), next[i]) << i;
    EXPECT_EQ(m.read16(s + ObjectSlot::kState), 0u) << i;
    EXPECT_EQ(m.read16(s + ObjectSlot::kIndex), i) << i;
  }
  EXPECT_EQ(m.read32(kSlots + 0x180), 0u);  // the slot after the array is untouched
}

TEST_F(ObjectSlotTest, RunningSlotsSkipsEmptyOnesAndPassesEachItsAddress) {
  // The slot at +0x80 gets no handler, so it is the empty one the run has to step over without
  // stopping.
  m.write32(kSlots, kHandler);
  m.write32(kSlots + 0x100, kOtherHandler);
  m.write32(kSlots + 0x180, kHandler);  // outside the three run
  f_0601bb02(kSlots, 3);
  EXPECT_EQ(calls, (std::vector<uint32_t>{kSlots, kSlots + 0x100}));
}

TEST_F(ObjectSlotTest, ACountOfZeroIsAFatalErrorNamingTheRoutine) {
  EXPECT_EQ(fatal_text([] { f_0601bb02(kSlots, 0); }),
            "0x0601bb02: slot count 0 (the SH-2 loop would run 2^32 times)");
  EXPECT_EQ(fatal_text([] { f_0601bb5c(kHandler, kSlots, 0); }),
            "0x0601bb5c: slot count 0 (the SH-2 loop would run 2^32 times)");
  // The count is refused before the first slot is written, so its handler word is still zero.
  EXPECT_EQ(m.read32(kSlots), 0u);
}

TEST_F(ObjectSlotTest, TasksAreAppendedAtTheTailAndRunInOrder) {
  // Empties the list before the first append, so the first task becomes both head and tail with
  // zero links.
  f_0601bbdc();
  const uint32_t first = f_0601bc20(kHandler);
  const uint32_t second = f_0601bc20(kOtherHandler);
  EXPECT_EQ(first, kTaskPool);
  EXPECT_EQ(second, kTaskPool + 64);
  EXPECT_EQ(m.read32(kTaskHead), first);
  EXPECT_EQ(m.read32(kTaskTail), second);
  EXPECT_EQ(m.read32(first + TaskEntry::kNext), second);
  EXPECT_EQ(m.read32(first + TaskEntry::kPrev), 0u);
  EXPECT_EQ(m.read32(second + TaskEntry::kPrev), first);
  EXPECT_EQ(m.read32(second + TaskEntry::kNext), 0u);
  f_0601bbe8();
  EXPECT_EQ(calls, (std::vector<uint32_t>{first, second}));
}

// The first task links itself to the third while running. A runner that fetched the link before
// the call would still run the second.
TEST_F(ObjectSlotTest, TheNextLinkIsReadAfterTheTaskRan) {
  f_0601bbdc();
  const uint32_t first = f_0601bc20(kSkippingHandler);
  f_0601bc20(kHandler);
  const uint32_t third = f_0601bc20(kOtherHandler);
  f_0601bbe8();
  EXPECT_EQ(calls, (std::vector<uint32_t>{first, third}));
}

TEST_F(ObjectSlotTest, AnEmptiedListRunsNothingAndKeepsItsEntriesTaken) {
  f_0601bbdc();
  f_0601bc20(kHandler);
  f_0601bc20(kHandler);
  f_0601bbdc();
  f_0601bbe8();
  EXPECT_TRUE(calls.empty());
  // Emptying drops the links but leaves the handler words, which keep entries 0 and 1 taken. The
  // search therefore yields entry 2, at 2 * 64 = 128 bytes, and the append below gets the same
  // one, since searching alone takes nothing.
  EXPECT_EQ(f_0601bc04(), kTaskPool + 128);
  EXPECT_EQ(f_0601bc20(kOtherHandler), kTaskPool + 128);
  EXPECT_EQ(m.read32(kTaskHead), kTaskPool + 128);
}

TEST_F(ObjectSlotTest, AFullPoolAndACyclicListAreFatalErrors) {
  m.write32(kTaskPool, kHandler);
  m.write32(kTaskPool + TaskEntry::kNext, kTaskPool);  // the entry is its own successor
  m.write32(kTaskHead, kTaskPool);
  EXPECT_EQ(fatal_text([] { f_0601bbe8(); }), "0x0601bbe8: the task list is cyclic (the SH-2 loop would never end)");
  // The runner gives up after as many calls as the pool has 64-byte entries, as a list without a
  // cycle can't be longer.
  EXPECT_EQ(calls.size(), (kTaskPoolEnd - kTaskPool) / 64);

  // A nonzero first word marks an entry as taken, so filling each one leaves nothing to find. The
  // append names its own address in the error, not that of the search.
  for (uint32_t e = kTaskPool; e < kTaskPoolEnd; e += 64) m.write32(e, kHandler);
  EXPECT_EQ(fatal_text([] { f_0601bc04(); }), "0x0601bc04: no free task entry (the task pool is full)");
  EXPECT_EQ(fatal_text([] { f_0601bc20(kHandler); }), "0x0601bc20: no free task entry (the task pool is full)");
}

}  // namespace
}  // namespace kelvarn::game
