// Scopes inside command lists on lavapipe: timestamps at both ends, resolved when the list closes, reported once the
// fence passes them, with each end placed on the steady clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "rhi/lavapipe.h"
#include "rhi/rhi_error.h"
#include "rhi/vulkan/vk_device.h"
#include "rhi/vulkan/vk_scope_timer.h"

namespace tovrel::rhi {
namespace {

using test::failure;

uint64_t steadyNs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

struct ScopeDevice : test::ValidatedDevice {
  // Some GPU work: a clear of a 256 x 256 target.
  void work(CommandList& list) {
    if (!rt) {
      TextureDesc d;
      d.width = d.height = 256;
      d.uses = UseRenderTarget;
      d.name = "work";
      rt = device->createTexture(d);
    }
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    list.use(*rt, UseRenderTarget, -1);
    list.clearColor(*rt, grey);
  }
  std::shared_ptr<Texture> rt;
};

TEST_F(ScopeDevice, NestedScopesReportInTheOrderBegunOnTheSteadyClock) {
  ASSERT_GT(device->caps().timestampFrequency, 0u);
  CommandList& list = device->beginCommandList();
  list.beginScope("A");
  work(list);
  list.beginScope("B");
  work(list);
  list.endScope();
  work(list);
  list.endScope();
  uint64_t value = device->submit(list);
  device->wait(value);
  uint64_t now = steadyNs();

  std::vector<ScopeTiming> timings;
  device->scopeTimings(timings);
  ASSERT_EQ(timings.size(), 2u);
  EXPECT_STREQ(timings[0].name, "A");
  EXPECT_STREQ(timings[1].name, "B");
  for (const ScopeTiming& t : timings) {
    EXPECT_EQ(t.fenceValue, value);
    EXPECT_EQ(t.durationNs, t.gpuEndNs - t.gpuBeginNs);
    // The scope ended between the submission and now, a few seconds at most on a loaded machine.
    EXPECT_LE(t.cpuEndNs, now + 1'000'000);
    EXPECT_GT(t.cpuEndNs + 30'000'000'000ull, now);
  }
  EXPECT_LE(timings[0].gpuBeginNs, timings[1].gpuBeginNs);
  EXPECT_GE(timings[0].gpuEndNs, timings[1].gpuEndNs);
  EXPECT_GT(timings[0].durationNs, timings[1].durationNs);

  timings.clear();
  device->scopeTimings(timings);  // each scope is reported once
  EXPECT_TRUE(timings.empty());
}

TEST_F(ScopeDevice, ThirtySixScopesInAListAndTheSetsAreUsedAgain) {
  for (int round = 0; round < 2; ++round) {
    CommandList& list = device->beginCommandList();
    for (int i = 0; i < 36; ++i) {
      list.beginScope("scope");
      list.endScope();
    }
    EXPECT_EQ(failure([&] { list.beginScope("37th"); }).rfind("beginScope: at most kMaxScopesPerList scopes", 0), 0u);
    device->wait(device->submit(list));
    std::vector<ScopeTiming> timings;
    device->scopeTimings(timings);
    EXPECT_EQ(timings.size(), 36u);
  }
}

TEST_F(ScopeDevice, AnOpenScopeAtSubmitGivesTheListUp) {
  CommandList& list = device->beginCommandList();
  list.beginScope("left open");
  work(list);
  EXPECT_EQ(failure([&] { device->submit(list); }).rfind(
                "submit: a scope is still open (every beginScope needs its endScope); the list was not submitted", 0),
            0u);
  // The list is begun again with no scope open and nothing bound.
  CommandList& again = device->beginCommandList();
  EXPECT_EQ(&again, &list);
  EXPECT_EQ(failure([&] { again.endScope(); }).rfind("endScope: no scope is open", 0), 0u);
  uint32_t value = 0;
  EXPECT_EQ(failure([&] { again.setConstants(0, &value, 1, 0); }).rfind(
                "setConstants: register 0 is not in layout '(none bound)'", 0),
            0u);
  again.beginScope("closed");
  again.endScope();
  device->wait(device->submit(again));
  std::vector<ScopeTiming> timings;
  device->scopeTimings(timings);
  ASSERT_EQ(timings.size(), 1u);
  EXPECT_STREQ(timings[0].name, "closed");
}

// Records stay pending until the fence reaches their value.
TEST_F(ScopeDevice, RecordsWaitForTheirFenceValue) {
  auto& impl = static_cast<vulkan::DeviceImpl&>(*device);
  vulkan::ScopeTimer timer(impl.context(), device->caps().timestampFrequency);
  vulkan::ScopeTimer::QuerySet* set = timer.take();
  const char* names[1] = {"later"};
  timer.submitted(set, names, 1, 1000);
  std::vector<ScopeTiming> timings;
  timer.timings(999, timings);
  EXPECT_TRUE(timings.empty());
  timer.timings(1000, timings);
  ASSERT_EQ(timings.size(), 1u);
  EXPECT_STREQ(timings[0].name, "later");
  EXPECT_EQ(timings[0].fenceValue, 1000u);
  EXPECT_EQ(timer.take(), set);  // back on the free list
}

}  // namespace
}  // namespace tovrel::rhi
