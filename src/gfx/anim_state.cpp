/*
 * Keeps the host's own animation of each node, in a list keyed by the node's address. anim_state
 * finds or creates a state, and touch_anim_state brings it into line with the node at most once a
 * frame. keep_anim_states then steps those touched under the same frame stamp and drops those
 * unseen too long, so it has to follow the frame's drawing. A state that agreed with its node is
 * reloaded from it instead of stepped.
 */
#include "gfx/anim_state.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "game/half_step.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_readers.h"

namespace kelvarn::gfx {
namespace {

// The position in the table plus one is the kind; anim_kind returns 0 for a handler that is not in
// it.
struct KindHandlers {
  uint32_t start, running;
};
// By kind 1 to 6.
constexpr KindHandlers kKinds[] = {{0x0601C814, 0x0601C83C}, {0x0601C96C, 0x0601C9A2}, {0x0601CB14, 0x0601CB52},
                                   {0x0601CC2C, 0x0601CC46}, {0x0601C2F4, 0x0601C326}, {0x0601CCAC, 0x0601CCCC}};

constexpr size_t kCreated = 33, kReloadedLeftOut = 34, kStepped = 35, kMostStates = 38, kReloadedByHook = 39;

// Kind 1's animation tables (their first word the frame limit), kind 2's by state, kinds 3 and 4's.
constexpr uint32_t kStandingA = 0x0601CE64, kStandingB = 0x0601CE78;
constexpr uint32_t kWalking = 0x0601CDA8, kGrazing = 0x0601CDB4, kFlyingOff = 0x0601CDC0;
constexpr uint32_t kFlying = 0x0601CDDC, kTimed = 0x0601CDF8;
constexpr uint32_t kAnimalStates = 0x0601CB08;  // u32 by the node's state word +18
constexpr uint32_t kWalk = 0x0601C9E4, kGraze = 0x0601CA58, kFlyOff = 0x0601CA84;
constexpr uint32_t kGrazingHandler = 0x0601C9A2;
constexpr int32_t kLastFlyOffStep = 90;
constexpr uint32_t kSeedStep = 0x3537;
// The two half steps add up to the whole one, 45 + 46 = 91, so the sprite bobs at the same speed
// either way.
constexpr int32_t kAngleStep = 91, kFirstHalfAngle = 45, kSecondHalfAngle = 46;

HostDrawState& host() { return host_draw_state(); }
int64_t frame_stamp() { return int64_t(host_draw_counters().at[0]); }
uint64_t& counter(size_t at) { return host_draw_counters().at[at]; }

// MurmurHash3's 32-bit finaliser over the address times the golden ratio.
uint32_t hash(uint32_t x) {
  x *= 0x9E3779B9u;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return x;
}

int8_t s8(uint32_t address) { return int8_t(read_work8(address)); }
int16_t s16(uint32_t address) { return int16_t(read_work16(address)); }
// Keeps the low 8 bits, so 128 becomes -128.
int8_t byte_of(int32_t v) { return int8_t(uint8_t(uint32_t(v))); }

uint32_t next_seed(uint32_t seed) { return seed * 5 + kSeedStep; }

// One of kind 1's counters, `limit` frames long: held while its pause runs, else one frame on; a
// new pause at the frames that draw one.
void step_counter(int8_t& frame, int8_t& moving, int16_t& timer, uint32_t& seed, int32_t limit, bool first) {
  if (timer != 0) {
    timer = int16_t(timer - 1);
    moving = 0;
    // A held frame is changed only when it lies outside the table's limit.
    if (std::abs(int32_t(frame)) >= limit) frame = byte_of(1 - limit);
    return;
  }
  moving = 1;
  frame = byte_of(frame + 1);
  int32_t g = std::abs(int32_t(frame));
  if (g >= limit) {
    // With a limit of 30 the frame goes from 29 to -29 and climbs through 0 again. As the drawing
    // takes absolute values, the motion runs forwards and then back.
    frame = byte_of(1 - limit);
    // Made negative so that the jump itself does not match the pause test at 29.
    g = 1 - limit;
  }
  if (first ? g == 29 || g == 0 : g == 0) {
    seed = next_seed(seed);
    // The first counter pauses for 64 to 191 steps, the second for 0 to 127, where 0 means no
    // pause at all.
    timer = int16_t(first ? (seed & 0x7F) + 64 : seed & 0x7F);
  }
}

// What the steps of one frame share, read once for all the states: the half step, the frame
// limits (first words) of the game's animation tables and the counters the steps add to.
struct AnimStepFrame {
  HostDrawCounters* counters = nullptr;
  bool half_stepping = false;
  bool second_half = false;
  int32_t standing_a = 0, standing_b = 0;  // kind 1's two counters
  int32_t walking = 0, grazing = 0, flying_off = 0, flying = 0, timed = 0;
};

AnimStepFrame anim_step_frame() {
  return {&host_draw_counters(), game::half_stepping(), game::second_half() != 0, s16(kStandingA), s16(kStandingB),
          s16(kWalking),         s16(kGrazing),         s16(kFlyingOff),          s16(kFlying),    s16(kTimed)};
}

// The frame limit of the table a kind 2 to 4 state steps by; none when it does not step.
std::optional<int32_t> frame_limit(const AnimState& state, uint32_t node, const AnimStepFrame& frame) {
  if (state.kind == 3) return frame.flying;
  if (state.kind == 4) return frame.timed;
  // A kind 2 node still on its start handler walks, as its state word is not consulted yet.
  if (state.handler != kGrazingHandler) return frame.walking;
  switch (read_work32(kAnimalStates + uint32_t(int32_t(s16(node + 18))))) {
    case kWalk: return frame.walking;
    case kGraze: return frame.grazing;
    case kFlyOff:
      // No limit means the state is left as it is.
      if (s16(node + 48) > kLastFlyOffStep) return std::nullopt;
      return frame.flying_off;
    default: return std::nullopt;
  }
}

void step_anim_state(AnimState& s, uint32_t node, const AnimStepFrame& frame) {
  if (s.unchanged) {
    // Host and node agreed when the state was touched, so the node's present values are taken over
    // and the two stay together.
    load_anim_state(s, node);
    ++frame.counters->at[kReloadedLeftOut];
    return;
  }
  ++frame.counters->at[kStepped];
  if (s.kind == 6) {
    const int32_t step = !frame.half_stepping ? kAngleStep : frame.second_half ? kSecondHalfAngle : kFirstHalfAngle;
    s.angle = int32_t(uint32_t(s.angle) + uint32_t(step));
    return;
  }
  // Apart from the sprite, states move only on the first of two half steps, which keeps their
  // speed that of whole steps.
  if (frame.second_half) return;
  if (s.kind == 1) {
    // Both counters draw from one seed, so their order decides which pause each of them gets.
    step_counter(s.frame_a, s.step_a, s.timer_a, s.seed, frame.standing_a, true);
    step_counter(s.frame_b, s.step_b, s.timer_b, s.seed, frame.standing_b, false);
  } else if (s.kind >= 2 && s.kind <= 4) {
    const std::optional<int32_t> limit = frame_limit(s, node, frame);
    if (!limit) return;
    const int32_t n = s.frame_a + s.step_a;
    // Unlike kind 1, these start over at 0: with a limit of 8, frame 7 and step 1 give 8, which
    // becomes 0.
    s.frame_a = std::abs(n) >= *limit ? 0 : byte_of(n);
  } else if (s.kind == 5) {
    // The mask keeps the wave a multiple of 4 from 0 to 0x7C, as a byte offset into a table of
    // addresses must be; 0x7C + 4 wraps to 0.
    s.wave = int16_t((s.wave + 4) & 0x7C);
  }
}

AnimState fresh_state(uint32_t node, uint32_t kind) {
  AnimState s;
  s.kind = uint8_t(kind);
  s.last_seen = frame_stamp();
  // Both seeds depend on the address alone, so a node dropped and created again gets the same
  // ones.
  s.seed = hash(node ^ 0x5A5A5A5Au);
  s.seed2 = hash(node ^ 0x3C3C3C3Cu);
  return s;
}

}  // namespace

uint32_t anim_kind(uint32_t handler) {
  for (uint32_t k = 0; k < std::size(kKinds); ++k)
    if (handler == kKinds[k].start || handler == kKinds[k].running) return k + 1;
  return 0;
}

bool running_anim_handler(uint32_t handler) {
  return std::any_of(std::begin(kKinds), std::end(kKinds), [&](const KindHandlers& k) { return k.running == handler; });
}

AnimState* anim_state(uint32_t node, uint32_t handler) {
  const uint32_t kind = anim_kind(handler);
  if (kind == 0) return nullptr;
  AnimStateList& states = host().anim.states;
  // A state of another kind under the same address does not count as found and is replaced below.
  if (AnimState* found = states.find(node); found && found->kind == kind) {
    found->last_seen = frame_stamp();
    return found;
  }
  AnimState& s = states[node] = fresh_state(node, kind);
  if (running_anim_handler(handler)) {
    load_anim_state(s, node);
  } else {
    // A start handler has nothing to load, so the address is hashed to give nodes different
    // starting points; without this, neighbours would move in unison. Kinds 2 and 4 get no such
    // offset.
    const uint32_t h = hash(node);
    if (kind == 1) {
      s.timer_a = int16_t(h & 0xFF);
      s.timer_b = int16_t((h >> 8) & 0xFF);
    } else if (kind == 3) {
      s.frame_a = int8_t(h & 0x1F);
    } else if (kind == 5) {
      s.wave = int16_t(h & 0x7C);
    } else if (kind == 6) {
      s.angle = int32_t(h & 0x7FFF);
    }
  }
  ++counter(kCreated);
  counter(kMostStates) = std::max<uint64_t>(counter(kMostStates), states.size());
  return &s;
}

AnimState* find_anim_state(uint32_t node) {
  AnimState* found = host().anim.states.find(node);
  // Even a plain look-up renews last_seen and so puts off the state's removal.
  if (found) found->last_seen = frame_stamp();
  return found;
}

void load_anim_state(AnimState& s, uint32_t node) {
  s.frame_a = s8(node + 14);
  s.step_a = s8(node + 15);
  s.frame_b = s8(node + 16);
  s.step_b = s8(node + 17);
  s.timer_a = s16(node + 18);
  // Word +48 is a timer for kind 1 and the wave for kind 5. All fields are loaded whatever the
  // kind, and the comparison below picks those that matter.
  s.timer_b = s.wave = s16(node + 48);
  s.angle = int32_t(read_work32(node + 44));
}

bool anim_state_unchanged(const AnimState& s, uint32_t node) {
  switch (s.kind) {
    case 1:
      return s.frame_a == s8(node + 14) && s.step_a == s8(node + 15) && s.frame_b == s8(node + 16) &&
             s.step_b == s8(node + 17) && s.timer_a == s16(node + 18) && s.timer_b == s16(node + 48);
    case 2:
    case 3:
    case 4: return s.frame_a == s8(node + 14) && s.step_a == s8(node + 15);
    case 5: return s.wave == s16(node + 48);
    case 6: return s.angle == int32_t(read_work32(node + 44));
    default: return false;
  }
}

void touch_anim_state(AnimState& s, uint32_t node, uint32_t handler, bool check) {
  const int64_t stamp = frame_stamp();
  // The first touch in a frame decides: a later one changes nothing, even with another check
  // value.
  if (s.last_touch == stamp) return;
  s.last_touch = stamp;
  s.handler = handler;
  const bool running = running_anim_handler(handler);
  // A state drawn in the previous frame keeps its own course, to avoid a visible jump. After a gap
  // it starts from the node again: at stamp 100, last_drawn 99 keeps it and 98 reloads it.
  if (running && !anim_state_unchanged(s, node) && (s.last_drawn == -1 || s.last_drawn + 1 < stamp)) {
    load_anim_state(s, node);
    ++counter(kReloadedByHook);
  }
  // Tested after the reload, so a state just reloaded counts as unchanged when check is set.
  s.unchanged = check && running && anim_state_unchanged(s, node);
}

void step_anim_state(AnimState& s, uint32_t node) { step_anim_state(s, node, anim_step_frame()); }

void keep_anim_states(int64_t stamp, int64_t longest) {
  const AnimStepFrame frame = anim_step_frame();
  host().anim.states.keep_if([&](uint32_t node, AnimState& state) {
    // Only states touched in this frame are stepped; the others stand still until they expire.
    if (state.last_touch == stamp) step_anim_state(state, node, frame);
    return stamp - state.last_seen <= longest;
  });
}

AnimStateList& anim_states() { return host().anim.states; }

void remove_anim_state(uint32_t node) { host().anim.states.erase(node); }

// Leaves the states alone, as they must last from frame to frame; clear_anim_nodes drops them too.
void clear_anim_frame() {
  host().anim.tag = 0;
  host().anim.check_lists.clear();
  host().part_drawn = false;
}

void clear_anim_nodes() {
  clear_anim_frame();
  host().anim.states.clear();
}

}  // namespace kelvarn::gfx
