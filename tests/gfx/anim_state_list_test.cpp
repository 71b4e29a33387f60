// The list of animated-node states: contiguous in the order the states were made, found by node
// address through an index that must follow every removal.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "gfx/anim_state.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kFirstNode = 0x060E4000, kNodeSize = 64, kNodes = 6;

uint32_t node(uint32_t i) { return kFirstNode + kNodeSize * i; }

// Node i's state carries i in its angle, so that a state found at a stale position shows.
AnimStateList made_list() {
  AnimStateList list;
  for (uint32_t i = 0; i < kNodes; ++i) list[node(i)].angle = int32_t(i);
  return list;
}

std::vector<uint32_t> visit_order(AnimStateList& list) {
  std::vector<uint32_t> order;
  list.keep_if([&](uint32_t n, const AnimState&) {
    order.push_back(n);
    return true;
  });
  return order;
}

TEST(AnimStateList, RemovalsKeepTheOthersInOrderAndFoundWithTheirOwnState) {
  struct Case {
    const char* what;
    std::vector<bool> kept;  // by node
  };
  const Case cases[] = {
      {"none removed", {true, true, true, true, true, true}},
      {"the first", {false, true, true, true, true, true}},
      {"the last", {true, true, true, true, true, false}},
      {"every other", {false, true, false, true, false, true}},
      {"a run in the middle", {true, false, false, false, true, true}},
      {"all", {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimStateList list = made_list();
    list.keep_if([&](uint32_t n, const AnimState& s) {
      EXPECT_EQ(uint32_t(s.angle), (n - kFirstNode) / kNodeSize);
      return c.kept[(n - kFirstNode) / kNodeSize];
    });
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < kNodes; ++i) {
      if (c.kept[i]) expected.push_back(node(i));
      const AnimState* s = list.find(node(i));
      ASSERT_EQ(s != nullptr, c.kept[i]) << i;
      EXPECT_EQ(list.count(node(i)), c.kept[i] ? 1u : 0u);
      if (s) {
        EXPECT_EQ(s->angle, int32_t(i));
      }
    }
    EXPECT_EQ(list.size(), expected.size());
    EXPECT_EQ(visit_order(list), expected);
    // A state made after the removals goes to the end and is found; the others still are.
    list[node(kNodes)].angle = int32_t(kNodes);
    expected.push_back(node(kNodes));
    EXPECT_EQ(visit_order(list), expected);
    for (uint32_t n : expected) EXPECT_EQ(list.at(n).angle, int32_t((n - kFirstNode) / kNodeSize));
  }
}

TEST(AnimStateList, LookupsOfKnownAndUnknownNodes) {
  AnimStateList list = made_list();
  AnimState* third = list.find(node(2));
  EXPECT_EQ(&list[node(2)], third);  // an existing node's state, not a new one
  EXPECT_EQ(list.size(), kNodes);
  EXPECT_EQ(list.find(node(kNodes)), nullptr);
  EXPECT_THROW(list.at(node(kNodes)), std::out_of_range);
  list.erase(node(kNodes));  // not there: nothing changes
  EXPECT_EQ(list.size(), kNodes);
  list.erase(node(0));
  EXPECT_EQ(list.find(node(0)), nullptr);
  EXPECT_EQ(list.at(node(5)).angle, 5);
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.find(node(5)), nullptr);
}

}  // namespace
}  // namespace kelvarn::gfx
