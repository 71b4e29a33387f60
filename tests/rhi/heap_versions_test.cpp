// Heap versions: a write never changes a copy that unfinished work binds.
#include <gtest/gtest.h>

#include "rhi/heap_versions.h"

namespace tovrel::rhi {
namespace {

TEST(HeapVersions, WritesInPlaceUntilPendingWorkBindsTheCopy) {
  HeapVersions heap;
  HeapVersions::Target t = heap.writeTarget(0);
  EXPECT_EQ(t.version, 0u);
  EXPECT_FALSE(t.moved);

  size_t bound = heap.bind();  // a list records with version 0
  t = heap.writeTarget(0);
  EXPECT_EQ(t.version, 1u);
  EXPECT_TRUE(t.moved);
  EXPECT_TRUE(t.made);
  heap.stamp(bound, 5);  // submitted as value 5

  t = heap.writeTarget(4);  // version 1 is free: in place
  EXPECT_EQ(t.version, 1u);
  EXPECT_FALSE(t.moved);

  heap.stamp(heap.bind(), 6);  // version 1 used by value 6
  t = heap.writeTarget(4);     // 0 still pending at 5, 1 at 6: a third copy
  EXPECT_EQ(t.version, 2u);
  EXPECT_TRUE(t.made);
  heap.stamp(heap.bind(), 7);
  t = heap.writeTarget(5);  // value 5 done: back to version 0, copied over
  EXPECT_EQ(t.version, 0u);
  EXPECT_TRUE(t.moved);
  EXPECT_FALSE(t.made);
  EXPECT_EQ(heap.count(), 3u);
}

TEST(HeapVersions, AGivenUpListFreesItsBinding) {
  HeapVersions heap;
  size_t bound = heap.bind();
  heap.stamp(bound, 0);
  EXPECT_FALSE(heap.writeTarget(0).moved);
  EXPECT_EQ(heap.count(), 1u);
}

}  // namespace
}  // namespace tovrel::rhi
