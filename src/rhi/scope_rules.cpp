/*
 * Numbers the timing scopes of one command list and turns their resolved timestamps into
 * nanosecond records. ScopeStack hands out a number at begin, and end gives the same number back,
 * so both timestamps of a scope land in one pair. After the ticks are read back,
 * appendScopeTimings walks the pairs in begin order and converts them through ticksToNs.
 */
#include "rhi/scope_rules.h"

#include "rhi/rhi_error.h"

namespace tovrel::rhi {

uint64_t ticksToNs(uint64_t ticks, uint64_t frequency) {
  if (frequency == 0) return 0;
  // In 64 bits the product would overflow above about 18.4 billion ticks. The division rounds
  // down: 50 ticks at 25,000,000 per second give 2000 ns.
  return uint64_t((unsigned __int128)ticks * 1'000'000'000u / frequency);
}

// Both limits are checked before anything changes, so a throw leaves the stack as it was. Numbers
// are not reused before reset: begin, begin, end, begin gives 0, 1, closes 1, then 2. The name's
// pointer is stored, not its text, so the text must outlive the timings.
uint32_t ScopeStack::begin(const char* name) {
  if (depth_ == kMaxScopeDepth) throwRule("beginScope: scopes nest at most kMaxScopeDepth deep");
  if (count_ == kMaxScopesPerList) throwRule("beginScope: at most kMaxScopesPerList scopes in one list");
  uint32_t n = count_++;
  names_[n] = name;
  open_[depth_++] = n;
  return n;
}

uint32_t ScopeStack::end() {
  if (depth_ == 0) throwRule("endScope: no scope is open");
  return open_[--depth_];
}

void ScopeStack::reset() {
  count_ = 0;
  depth_ = 0;
}

void appendScopeTimings(const char* const* names, uint32_t count, const uint64_t* ticks, uint64_t fenceValue,
                        uint64_t frequency, const Calibration* calibration, std::vector<ScopeTiming>& out) {
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t begin = ticks[2 * i], end = ticks[2 * i + 1];
    ScopeTiming t;
    t.name = names[i];
    t.fenceValue = fenceValue;
    // The subtraction is unsigned, so an end at or before its begin gives 0 instead of wrapping to
    // a huge duration.
    t.durationNs = end > begin ? ticksToNs(end - begin, frequency) : 0;
    t.gpuBeginNs = ticksToNs(begin, frequency);
    t.gpuEndNs = ticksToNs(end, frequency);
    if (calibration) {
      // Signed: a scope that ended before the calibration moment gives 0.
      int64_t cpu = int64_t(calibration->cpuNs) + (int64_t(t.gpuEndNs) - int64_t(calibration->gpuNs));
      // With calibration gpuNs 1000 and cpuNs 5000, a scope ending at GPU time 1300 gets 5300.
      // Without a calibration the field stays 0.
      t.cpuEndNs = cpu > 0 ? uint64_t(cpu) : 0;
    }
    out.push_back(t);
  }
}

}  // namespace tovrel::rhi
