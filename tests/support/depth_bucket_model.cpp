/*
 * Files command numbers by depth and reads them back in drawing order: insert picks the bucket or
 * drops the command, chain lists one CPU's buckets, and the view methods join the chains with CPU
 * 1 ahead.
 */
#include "support/depth_bucket_model.h"

namespace kelvarn::test {

bool DepthBucketModel::insert(uint32_t cpu, uint32_t lane, uint32_t number, uint32_t depth, Spill spill) {
  auto& lane_buckets = buckets_[cpu][lane];
  // Depth 5000 gives bucket 2; with Spill::once and eight commands there it goes to bucket 3, and
  // is dropped if that is full too.
  uint32_t b = depth >> 11;
  if (spill == Spill::onward && b > 4095) b = 4095;
  const uint32_t last = spill == Spill::once ? b + 1 : 4095;
  for (; b <= last && b < 4096; ++b) {
    if (lane_buckets[b].size() < 8) {
      lane_buckets[b].push_back(number);
      return true;
    }
  }
  return false;
}

std::vector<uint32_t> DepthBucketModel::chain(uint32_t cpu, uint32_t lane_mask) const {
  std::vector<uint32_t> out;
  for (int b = 4095; b >= 0; --b) {
    for (int lane = 1; lane >= 0; --lane) {
      if (!(lane_mask >> lane & 1)) continue;
      for (uint32_t n : buckets_[cpu][lane][b]) out.push_back(n);
    }
  }
  return out;
}

std::vector<uint32_t> DepthBucketModel::one_view() const {
  std::vector<uint32_t> out = chain(1);
  for (uint32_t n : chain(0)) out.push_back(n);
  return out;
}

std::vector<uint32_t> DepthBucketModel::view(uint32_t lane) const {
  std::vector<uint32_t> out = chain(1, 1u << lane);
  for (uint32_t n : chain(0, 1u << lane)) out.push_back(n);
  return out;
}

}  // namespace kelvarn::test
