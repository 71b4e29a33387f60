/*
 * Groups boxes into elements by closeness and gives every box its element's placement. Close pairs
 * found in a sweep are joined in a union-find, the boxes of a set are united into one rectangle,
 * and that rectangle is placed once. The later passes run in plain index order, which works
 * because a set's root is its lowest box index.
 */
#include "gfx/hud_clusters.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace kelvarn::gfx {

namespace {

constexpr int64_t kJoinDistance = 8;

// Union-find over the boxes; the root of a set is its first box.
class Sets {
 public:
  explicit Sets(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), size_t{0}); }
  // Points visited boxes at their grandparents on the way up, which shortens later lookups.
  size_t find(size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void join(size_t a, size_t b) {
    a = find(a);
    b = find(b);
    // The smaller root wins: joining roots 5 and 2 hangs 5 under 2.
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<size_t> parent_;
};

// A gap of exactly 8 still joins: right edge 100 reaches left edge 108 but not 109. The 64-bit
// sums keep the added distance from overflowing.
bool near(const ScreenBox& a, const ScreenBox& b) {
  const auto close = [](int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
    return a1 + kJoinDistance >= b0 && b1 + kJoinDistance >= a0;
  };
  return close(a.x0, a.x1, b.x0, b.x1) && close(a.y0, a.y1, b.y0, b.y1);
}

ScreenBox unite(const ScreenBox& a, const ScreenBox& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

int32_t placement_of(const ScreenBox& box, int32_t width, const std::vector<HudRegion>& regions) {
  const int64_t sx = int64_t(box.x0) + box.x1, sy = int64_t(box.y0) + box.y1;
  const int64_t cx = sx / 2, cy = sy / 2;
  // Regions are tried before the width test, so one can claim even an element that spans the
  // picture.
  for (const HudRegion& r : regions) {
    if (r.anchor < kHudLeft || r.anchor > kHudStretched) continue;
    if (r.x0 <= cx && cx <= r.x1 && r.y0 <= cy && cy <= r.y1) return r.anchor;
  }
  if (box.x0 <= 0 && box.x1 >= width - 1) return kHudStretched;
  // Compares the doubled centre with the doubled middle, which avoids halves: at width 352, sums
  // from 235 to 469 are centred.
  if (3 * std::abs(width - sx) < width) return kHudCentre;
  return sx < width ? kHudLeft : kHudRight;
}

}  // namespace

std::vector<HudClass> classify_hud(const std::vector<HudBox>& boxes, int32_t display_width,
                                   const std::vector<HudRegion>& regions, std::array<int32_t, 4>& anchor_counts) {
  // Sweep by left edge: a box can only join the ones after it whose left edge is within its reach.
  std::vector<size_t> by_x(boxes.size());
  std::iota(by_x.begin(), by_x.end(), size_t{0});
  std::stable_sort(by_x.begin(), by_x.end(), [&](size_t a, size_t b) { return boxes[a].box.x0 < boxes[b].box.x0; });
  Sets sets(boxes.size());
  for (size_t i = 0; i < by_x.size(); ++i) {
    const ScreenBox& a = boxes[by_x[i]].box;
    for (size_t j = i + 1; j < by_x.size() && boxes[by_x[j]].box.x0 <= int64_t(a.x1) + kJoinDistance; ++j)
      if (near(a, boxes[by_x[j]].box)) sets.join(by_x[i], by_x[j]);
  }
  std::vector<ScreenBox> element(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    const size_t root = sets.find(i);
    // The root is met first, so its box is in place before the others are united with it.
    element[root] = root == i ? boxes[i].box : unite(element[root], boxes[i].box);
  }
  std::vector<int32_t> placement(boxes.size());
  std::vector<HudClass> classes;
  classes.reserve(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    const size_t root = sets.find(i);
    if (root == i) {
      placement[i] = placement_of(element[i], display_width, regions);
      ++anchor_counts[size_t(placement[i])];
    }
    classes.push_back({boxes[i].key, placement[root]});
  }
  std::sort(classes.begin(), classes.end());
  return classes;
}

}  // namespace kelvarn::gfx
