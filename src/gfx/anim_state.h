#pragma once
// The host's own animation state of each animated scenery node (flags, animals, the bobbing
// sprite): created the first time a hook meets the node, reloaded from the node while the game
// runs it, stepped in the game's manner while the host draws it from a block the game left out.
// Also the animated-node tag of the anim check and its per-tag lists of host polygons.
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "gfx/host_polygon.h"

namespace kelvarn::gfx {

struct AnimState {
  uint8_t kind = 0;    // 1 to 6, from the handler
  int8_t frame_a = 0;  // mirrors the node's byte +14
  int8_t step_a = 1;   // +15: the step (kinds 2-4) or the moving flag (kind 1)
  int8_t frame_b = 0;  // +16: kind 1's second counter
  int8_t step_b = 0;   // +17: its moving flag
  int16_t timer_a = 0;  // +18: pause of the first counter (kind 1)
  int16_t timer_b = 0;  // +48: pause of the second counter (kind 1)
  int16_t wave = 0;     // +48: frame offset of kind 5
  int32_t angle = 0;    // +44: bob angle of kind 6, turn units
  uint32_t seed = 0;    // random state
  uint32_t seed2 = 0;   // a second hash of the node address
  uint32_t handler = 0;  // the handler last seen
  int64_t last_touch = -1;  // frame stamp of the last touch
  int64_t last_seen = 0;    // frame stamp of the last lookup
  int64_t last_drawn = -1;  // frame stamp of the last host draw
  uint8_t unchanged = 0;    // the node's bytes equalled the state at the last touch
};

// Every animated-node state, one contiguous list in the order they were made and an index by node
// address: the hooks find a node's state through the index, the per-frame upkeep walks the list
// instead of chasing a hash map's nodes one by one.
class AnimStateList {
 public:
  // The node's state, null when it has none. A state stays where it is until a state is made or
  // removed.
  AnimState* find(uint32_t node);
  // The node's state, made with its defaults at the end of the list when it has none.
  AnimState& operator[](uint32_t node);
  // The node's state; std::out_of_range when it has none.
  const AnimState& at(uint32_t node) const;
  size_t count(uint32_t node) const { return index_.count(node); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void erase(uint32_t node);
  void clear();

  // Calls visit(node, state) for every state in list order and removes those it returns false
  // for; the others keep their order. Visit must not use the list.
  template <typename Visit>
  void keep_if(Visit&& visit) {
    size_t kept = 0;
    for (size_t i = 0, n = entries_.size(); i < n; ++i) {
      Entry& e = entries_[i];
      if (!visit(e.node, e.state)) {
        index_.erase(e.node);
        continue;
      }
      if (kept != i) {
        entries_[kept] = e;
        index_[e.node] = uint32_t(kept);
      }
      ++kept;
    }
    entries_.resize(kept);
  }

 private:
  struct Entry {
    uint32_t node;
    AnimState state;
  };
  std::vector<Entry> entries_;
  std::unordered_map<uint32_t, uint32_t> index_;  // node address to position in entries_
};

// Host drawing's animated-node data (a member of its state).
struct AnimNodes {
  AnimStateList states;
  uint32_t tag = 0;       // the node whose polygons the game is drawing under the anim check; 0 none
  uint32_t next_tag = 1;  // only grows
  std::map<uint32_t, std::vector<HostPolygon>> check_lists;  // by tag: the check's own drawing of the node
};

// The kind of a handler with a state (1 to 6), 0 for any other.
uint32_t anim_kind(uint32_t handler);
// The running handler of a kind (not its start handler).
bool running_anim_handler(uint32_t handler);

// The node's state, made (or remade when its kind changed) as needed; null for a handler without
// one. Renews its last-seen stamp.
AnimState* anim_state(uint32_t node, uint32_t handler);
// The node's existing state of any kind, without making one; renews its last-seen stamp.
AnimState* find_anim_state(uint32_t node);
// Once a frame: the handler noted, the state reloaded from the node when they differ and the host
// did not draw the node in the previous frame; unchanged is check and the two equal.
void touch_anim_state(AnimState& state, uint32_t node, uint32_t handler, bool check);
bool anim_state_unchanged(const AnimState& state, uint32_t node);
// The node's bytes into the fields that mirror them; the seeds are kept.
void load_anim_state(AnimState& state, uint32_t node);
// One game step of a state touched this frame: reloaded when unchanged, else advanced as the
// game advances the node.
void step_anim_state(AnimState& state, uint32_t node);
// The frame's upkeep at frame stamp `stamp`: every state touched in the frame takes its step (the
// half step and the frame limits of the game's animation tables read once for all of them), then
// the states unseen for more than `longest` frames are removed.
void keep_anim_states(int64_t stamp, int64_t longest);

// Every state by node address; erase a node's entry to remove it.
AnimStateList& anim_states();
void remove_anim_state(uint32_t node);
// The frame's end: the tag 0, the check lists emptied, part_drawn cleared.
void clear_anim_frame();
// Host drawing's reset: the same and every state forgotten.
void clear_anim_nodes();

}  // namespace kelvarn::gfx
