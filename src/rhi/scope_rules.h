#pragma once
// Scope timing without the GPU: the stack of open scopes in a list, tick conversion, and the records that turn a
// resolved set of timestamps into timings.
#include <cstdint>
#include <vector>

#include "rhi/rhi_types.h"

namespace tovrel::rhi {

inline constexpr uint32_t kMaxScopeDepth = 8;       // scopes open at once in a list
inline constexpr uint32_t kMaxScopesPerList = 36;   // scopes begun in one list

// Nanoseconds of `ticks` at `frequency` per second, through a 128-bit product; frequency 0 gives 0.
uint64_t ticksToNs(uint64_t ticks, uint64_t frequency);

class ScopeStack {
 public:
  // The number of the scope begun: its timestamps are 2n and 2n + 1.
  uint32_t begin(const char* name);
  // The number of the innermost open scope, now closed.
  uint32_t end();
  void reset();
  uint32_t count() const { return count_; }
  uint32_t depth() const { return depth_; }
  const char* const* names() const { return names_; }

 private:
  const char* names_[kMaxScopesPerList] = {};
  uint32_t count_ = 0;
  uint32_t open_[kMaxScopeDepth] = {};
  uint32_t depth_ = 0;
};

// A GPU and a CPU time of the same moment, in nanoseconds.
struct Calibration {
  uint64_t gpuNs;
  uint64_t cpuNs;
};

// Appends a timing per scope from its begin and end timestamps (2i and 2i + 1).
void appendScopeTimings(const char* const* names, uint32_t count, const uint64_t* ticks, uint64_t fenceValue,
                        uint64_t frequency, const Calibration* calibration, std::vector<ScopeTiming>& out);

}  // namespace tovrel::rhi
