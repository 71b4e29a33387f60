// Deferred release: ready objects go at once or wait for destruction time, paced by a budget per frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rhi/retire_queue.h"

namespace tovrel::rhi {
namespace {

// A fake steady clock; each destroyed object costs `destroyNs` of it.
struct FakeClock {
  uint64_t now = 1'000'000'000;
  uint64_t destroyNs = 0;
  int destroyed = 0;
};

class TimedObject : public Object {
 public:
  TimedObject(FakeClock& clock, ObjectKind kind) : clock_(clock), kind_(kind) {}
  ~TimedObject() override {
    clock_.now += clock_.destroyNs;
    ++clock_.destroyed;
  }
  ObjectKind kind() const override { return kind_; }

 private:
  FakeClock& clock_;
  ObjectKind kind_;
};

struct RetireFixture : ::testing::Test {
  FakeClock clock;
  RetireQueue make(double budgetMs) {
    return RetireQueue(budgetMs, [this] { return clock.now; });
  }
  void retireMany(RetireQueue& queue, int count, ObjectKind kind, uint64_t value) {
    for (int i = 0; i < count; ++i) queue.retire(std::make_shared<TimedObject>(clock, kind), value);
  }
};

TEST_F(RetireFixture, ManyReadySmallObjectsWaitForBudgetFewGoAtOnce) {
  struct Case {
    int count;
    uint64_t waiting;
    int destroyed;
  };
  for (Case c : {Case{100, 100, 0}, Case{10, 0, 10}, Case{63, 0, 63}, Case{64, 64, 0}}) {
    clock.destroyed = 0;
    RetireQueue queue = make(0.5);
    retireMany(queue, c.count, ObjectKind::DescriptorSet, 5);
    queue.collect(4);  // not reached yet
    EXPECT_EQ(queue.stats().pending, uint64_t(c.count));
    queue.collect(5);  // first collection: only notes the time, so nothing paced
    RetireStats s = queue.stats();
    EXPECT_EQ(s.pending, 0u) << c.count;
    EXPECT_EQ(s.waitingForBudget, c.waiting) << c.count;
    EXPECT_EQ(clock.destroyed, c.destroyed) << c.count;
    EXPECT_EQ(s.pacedPasses, 0u);
  }
}

TEST_F(RetireFixture, AHeldTextureIsNotDeferredAndStaysAlive) {
  RetireQueue queue = make(0.5);
  auto texture = std::make_shared<TimedObject>(clock, ObjectKind::Texture);
  queue.retire(texture, 1);
  queue.retire(std::make_shared<TimedObject>(clock, ObjectKind::Texture), 1);
  queue.collect(1);
  EXPECT_EQ(queue.stats().waitingForBudget, 1u);  // only the sole-owned one
  EXPECT_EQ(clock.destroyed, 0);
  EXPECT_EQ(texture.use_count(), 1);
}

TEST_F(RetireFixture, PacedPassesSpendTheBudgetOfAFrame) {
  RetireQueue queue = make(0.5);
  clock.destroyNs = 200'000;  // 0.2 ms each
  retireMany(queue, 10, ObjectKind::Buffer, 1);
  queue.collect(1);
  EXPECT_EQ(queue.stats().waitingForBudget, 10u);
  clock.now += 16'667'000;  // one frame later: a budget of 0.5 ms
  queue.collect(1);
  RetireStats s = queue.stats();
  EXPECT_EQ(s.pacedPasses, 1u);
  EXPECT_EQ(s.released, 3u);  // 0.2, 0.4, then 0.6 passes the budget
  EXPECT_EQ(s.waitingForBudget, 7u);
  clock.now += 1'000'000;  // 1 ms adds 0.03 ms of budget to the -0.1 left: still nothing to spend
  queue.collect(1);
  EXPECT_EQ(queue.stats().pacedPasses, 1u);
  clock.now += 100'000'000;  // a long gap is capped at 0.5 ms
  queue.collect(1);
  EXPECT_EQ(queue.stats().released, 6u);
}

TEST_F(RetireFixture, ZeroBudgetLeavesTheListToWaitsAndTeardown) {
  RetireQueue queue = make(0);
  retireMany(queue, 4, ObjectKind::Pipeline, 1);
  retireMany(queue, 2, ObjectKind::Pipeline, 9);
  queue.collect(1);
  clock.now += 50'000'000;
  queue.collect(1);
  EXPECT_EQ(queue.stats().waitingForBudget, 4u);
  EXPECT_EQ(queue.stats().pacedPasses, 0u);
  int polls = 0;
  queue.releaseWhileWaiting([&] { return ++polls <= 3; });
  RetireStats s = queue.stats();
  EXPECT_EQ(s.released, 3u);
  EXPECT_EQ(s.releasedWhileWaiting, 3u);
  queue.releaseAll();
  EXPECT_EQ(clock.destroyed, 6);
  EXPECT_EQ(queue.stats().pending, 0u);
}

}  // namespace
}  // namespace tovrel::rhi
