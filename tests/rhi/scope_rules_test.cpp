// Scopes without the GPU: nesting limits, tick conversion, and timings from resolved timestamps.
#include <gtest/gtest.h>

#include <vector>

#include "rhi/rhi_error.h"
#include "rhi/scope_rules.h"

namespace tovrel::rhi {
namespace {

// Checks the arithmetic and bookkeeping behind GPU timings with made-up ticks. The stack gives
// each scope the next index when it begins and returns the innermost open index when it ends.
// Scope i then owns ticks 2i and 2i + 1, which appendScopeTimings joins with the names in the
// order begun.
TEST(ScopeRules, TickConversion) {
  struct Case {
    uint64_t ticks, frequency, ns;
  };
  // Three ticks at 30 GHz are 0.1 ns, which rounds down to 0. Half the 64-bit range times a
  // billion would overflow a plain 64-bit product, and a frequency of 0 gives 0.
  for (Case c : {Case{12345, 1'000'000'000, 12345}, Case{30'000'000'000, 30'000'000'000, 1'000'000'000},
                 Case{3, 30'000'000'000, 0}, Case{~uint64_t(0), 1'000'000'000, ~uint64_t(0)},
                 Case{~uint64_t(0) / 2, 30'000'000'000, 307'445'734'561'825'860}, Case{5, 0, 0}})
    EXPECT_EQ(ticksToNs(c.ticks, c.frequency), c.ns) << c.ticks << " at " << c.frequency;
}

TEST(ScopeRules, NestingAndCountLimits) {
  ScopeStack stack;
  EXPECT_THROW(stack.end(), Error);  // right after a reset
  for (uint32_t i = 0; i < kMaxScopeDepth; ++i) EXPECT_EQ(stack.begin("deep"), i);
  try {
    stack.begin("ninth");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("beginScope: scopes nest at most kMaxScopeDepth deep", 0), 0u);
  }
  // The refused ninth begin took no place, so the innermost open scope is still 7.
  EXPECT_EQ(stack.end(), 7u);  // the innermost
  stack.reset();
  // Ended scopes still count towards the limit per list, and only reset clears them.
  for (uint32_t i = 0; i < kMaxScopesPerList; ++i) {
    stack.begin("flat");
    stack.end();
  }
  try {
    stack.begin("37th");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("beginScope: at most kMaxScopesPerList scopes in one list", 0), 0u);
  }
  stack.reset();
  try {
    stack.end();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("endScope: no scope is open", 0), 0u);
  }
}

TEST(ScopeRules, TimingsInTheOrderBegun) {
  ScopeStack stack;
  EXPECT_EQ(stack.begin("A"), 0u);
  EXPECT_EQ(stack.begin("B"), 1u);
  EXPECT_EQ(stack.end(), 1u);
  EXPECT_EQ(stack.end(), 0u);
  stack.begin("zero");
  stack.end();
  // A from 100 to 900 around B from 200 to 300; "zero" ends before it begins.
  const uint64_t ticks[] = {100, 900, 200, 300, 50, 40};
  std::vector<ScopeTiming> out;
  Calibration at{250, 10'000};
  // The calibration pairs tick 250 with 10,000 ns on the CPU clock. B ends at tick 300, 50 ns
  // later, hence 10,050.
  appendScopeTimings(stack.names(), stack.count(), ticks, 7, 1'000'000'000, &at, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_STREQ(out[0].name, "A");
  EXPECT_EQ(out[0].durationNs, 800u);
  EXPECT_LE(out[0].gpuBeginNs, out[1].gpuBeginNs);
  EXPECT_GE(out[0].gpuEndNs, out[1].gpuEndNs);
  EXPECT_EQ(out[1].cpuEndNs, 10'050u);
  // An end before its begin gives 0, not a wrapped unsigned difference.
  EXPECT_EQ(out[2].durationNs, 0u);
  EXPECT_EQ(out[2].fenceValue, 7u);
  Calibration late{20'000, 100};  // the end lies before the CPU clock's start: 0
  out.clear();
  appendScopeTimings(stack.names(), 1, ticks, 7, 1'000'000'000, &late, out);
  EXPECT_EQ(out[0].cpuEndNs, 0u);
  out.clear();
  appendScopeTimings(stack.names(), 1, ticks, 7, 1'000'000'000, nullptr, out);
  EXPECT_EQ(out[0].cpuEndNs, 0u);
}

}  // namespace
}  // namespace tovrel::rhi
