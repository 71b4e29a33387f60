/*
 * Keeps the list of states and its index by node address in step. The index holds positions, not
 * pointers, so it stays right when the vector grows and moves its entries.
 */
#include <stdexcept>

#include "gfx/anim_state.h"

namespace kelvarn::gfx {

AnimState* AnimStateList::find(uint32_t node) {
  const auto found = index_.find(node);
  return found == index_.end() ? nullptr : &entries_[found->second].state;
}

AnimState& AnimStateList::operator[](uint32_t node) {
  if (AnimState* found = find(node)) return *found;
  entries_.push_back({node, AnimState{}});
  try {
    index_.emplace(node, uint32_t(entries_.size() - 1));
  } catch (...) {
    entries_.pop_back();  // a failed insert leaves no state the index does not know
    throw;
  }
  return entries_.back().state;
}

const AnimState& AnimStateList::at(uint32_t node) const {
  const auto found = index_.find(node);
  if (found == index_.end()) throw std::out_of_range("no animated-node state for the node");
  return entries_[found->second].state;
}

void AnimStateList::erase(uint32_t node) {
  // Walks the whole list, as closing the gap changes every later entry's position; an unknown node
  // removes nothing.
  keep_if([node](uint32_t n, const AnimState&) { return n != node; });
}

void AnimStateList::clear() {
  entries_.clear();
  index_.clear();
}

}  // namespace kelvarn::gfx
