/*
 * Chooses which heap copy a write goes to, preferring the current one, then another idle one, then
 * a new one; bind and stamp keep the use counts that decide this.
 */
#include "rhi/heap_versions.h"

#include <algorithm>

namespace tovrel::rhi {

HeapVersions::Target HeapVersions::writeTarget(uint64_t completed) {
  if (!busy(versions_[current_], completed)) return {current_, false, false};
  for (size_t i = 0; i < versions_.size(); ++i) {
    if (i == current_ || busy(versions_[i], completed)) continue;
    current_ = i;
    return {i, true, false};
  }
  versions_.emplace_back();
  current_ = versions_.size() - 1;
  return {current_, true, true};
}

size_t HeapVersions::bind() {
  ++versions_[current_].recording;
  return current_;
}

void HeapVersions::stamp(size_t version, uint64_t value) {
  Version& v = versions_[version];
  if (v.recording) --v.recording;
  // The maximum keeps an earlier, higher fence value when a list is given up with value 0.
  v.lastUse = std::max(v.lastUse, value);
}

}  // namespace tovrel::rhi
