#pragma once
// A host model of the depth buckets: per CPU (0 master, 1 slave) and lane, 4096 buckets of up to
// 8 command numbers. It predicts what the insertions keep and the order in which the finish's
// chains draw the kept commands.
#include <cstdint>
#include <vector>

namespace kelvarn::test {

class DepthBucketModel {
 public:
  enum class Spill {
    once,    // one step farther, then drop (the polygon insertion)
    onward,  // farther until a bucket has room, dropping only past the last bucket
  };

  // Enters a command; false when it is dropped. Buckets of 4096 or more count as full.
  bool insert(uint32_t cpu, uint32_t lane, uint32_t number, uint32_t depth, Spill spill = Spill::once);

  // The entries of one CPU's chain, farthest bucket first; within a bucket lane 1 before lane 0
  // (lane_mask bit 0 for lane 0, bit 1 for lane 1), each list in insertion order.
  std::vector<uint32_t> chain(uint32_t cpu, uint32_t lane_mask = 3) const;
  // One view: the slave's whole chain, then the master's.
  std::vector<uint32_t> one_view() const;
  // One view of the two-view screen: lane 0 is view 1, lane 1 view 2; slave first.
  std::vector<uint32_t> view(uint32_t lane) const;

 private:
  std::vector<uint32_t> buckets_[2][2][4096];
};

}  // namespace kelvarn::test
