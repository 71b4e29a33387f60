// The shader-visible heap's free ranges: first fit, merged back, "no room" when full.
#include <gtest/gtest.h>

#include "rhi/heap_ranges.h"
#include "rhi/rhi_error.h"

namespace tovrel::rhi {
namespace {

using Range = HeapRanges::Range;

TEST(HeapRanges, FirstFitAndMergingBack) {
  HeapRanges heap(262144);
  EXPECT_EQ(heap.take(10), 0u);
  EXPECT_EQ(heap.take(20), 10u);
  EXPECT_EQ(heap.take(10), 30u);
  heap.give(10, 20);
  heap.give(0, 10);
  EXPECT_EQ(heap.ranges(), (std::vector<Range>{{0, 30}, {40, 262104}}));
  EXPECT_EQ(heap.take(25), 0u);  // the first range big enough
  heap.give(0, 25);
  heap.give(30, 10);  // joins both neighbours
  EXPECT_EQ(heap.ranges(), (std::vector<Range>{{0, 262144}}));
}

TEST(HeapRanges, ZeroAndFullHaveNoRoom) {
  HeapRanges heap(64);
  EXPECT_THROW(heap.take(0), Error);
  EXPECT_EQ(heap.take(64), 0u);
  EXPECT_TRUE(heap.ranges().empty());
  try {
    heap.take(1);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("descriptor set of 1 entries: the shader-visible descriptor heap has no room", 0),
              0u);
  }
  heap.give(0, 64);
  EXPECT_EQ(heap.take(64), 0u);
}

}  // namespace
}  // namespace tovrel::rhi
