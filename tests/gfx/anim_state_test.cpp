// The host's animated-node states: how a state is made from its node (hand-hashed addresses),
// how a touch keeps it with the node, and one step of each kind in the game's manner, at 30 Hz
// and half-stepped.
#include "gfx/anim_state.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "gfx/capture_draw_fixture.h"
#include "gfx/host_counters.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kNodeA = 0x060E4000, kNodeB = 0x060E4040;
constexpr int64_t kStamp = 10;

class AnimStateTest : public CaptureDrawTest {
 protected:
  void SetUp() override {
    CaptureDrawTest::SetUp();
    host_draw_counters().at[0] = uint64_t(kStamp);
  }
  void node_bytes(uint32_t node, std::array<int8_t, 4> frames, int16_t timer, int16_t phase, uint32_t angle) {
    for (uint32_t i = 0; i < 4; ++i) m.write8(node + 14 + i, uint8_t(frames[i]));
    m.write16(node + 18, uint16_t(timer));
    m.write16(node + 48, uint16_t(phase));
    m.write32(node + 44, angle);
  }
  // The Machine's rate bytes: 30 Hz, or the first or second half of a half-stepped step.
  void rate(int half) {
    m.one_field = half != 0;
    m.full_step = half == 0;
    m.whole_step = false;
    m.sub = half == 2;
  }
  uint64_t counter(size_t at) { return host_draw_counters().at[at]; }
};

TEST_F(AnimStateTest, AStateIsMadeFromItsNodeByItsHandler) {
  node_bytes(kNodeA, {3, -1, 5, 1}, 77, 0x44, 0x1234);
  struct Case {
    uint32_t node, handler;
    AnimState expected;
  };
  const auto made = [](uint8_t kind, uint32_t seed, uint32_t seed2) {
    AnimState s;
    s.kind = kind, s.seed = seed, s.seed2 = seed2, s.last_seen = kStamp;
    return s;
  };
  constexpr uint32_t seed_a = 0x9B48BA28, seed2_a = 0x76B00FE1, seed_b = 0x565E4AB4, seed2_b = 0x8CBD244A;
  std::vector<Case> cases;
  AnimState s = made(5, seed_a, seed2_a);
  s.wave = 0x18;  // h(node A) = 0x6F6E9299
  cases.push_back({kNodeA, 0x0601C2F4, s});
  s = made(5, seed_a, seed2_a);
  s.frame_a = 3, s.step_a = -1, s.frame_b = 5, s.step_b = 1, s.timer_a = 77, s.timer_b = s.wave = 0x44, s.angle = 0x1234;
  cases.push_back({kNodeA, 0x0601C326, s});  // the running handler copies the node
  s = made(1, seed_b, seed2_b);
  s.timer_a = 130, s.timer_b = 106;  // h(node B) = 0x79E16A82
  cases.push_back({kNodeB, 0x0601C814, s});
  s = made(3, seed_a, seed2_a);
  s.frame_a = 25;
  cases.push_back({kNodeA, 0x0601CB14, s});
  s = made(6, seed_b, seed2_b);
  s.angle = 0x6A82;
  cases.push_back({kNodeB, 0x0601CCAC, s});
  s = made(2, seed_b, seed2_b);
  cases.push_back({kNodeB, 0x0601C96C, s});
  for (const Case& c : cases) {
    anim_states().clear();
    const AnimState* state = anim_state(c.node, c.handler);
    ASSERT_NE(state, nullptr) << std::hex << c.handler;
    const AnimState& e = c.expected;
    EXPECT_EQ(std::tie(state->kind, state->frame_a, state->step_a, state->frame_b, state->step_b, state->timer_a,
                       state->timer_b, state->wave, state->angle, state->seed, state->seed2, state->handler,
                       state->last_touch, state->last_seen, state->last_drawn, state->unchanged),
              std::tie(e.kind, e.frame_a, e.step_a, e.frame_b, e.step_b, e.timer_a, e.timer_b, e.wave, e.angle, e.seed,
                       e.seed2, e.handler, e.last_touch, e.last_seen, e.last_drawn, e.unchanged))
        << std::hex << c.handler;
  }
  EXPECT_EQ(counter(33), cases.size());
  EXPECT_EQ(anim_state(kNodeA, 0x0601C2AE), nullptr);  // a handler without a state
  EXPECT_EQ(anim_state(kNodeA, 0), nullptr);
}

TEST_F(AnimStateTest, ALookupRenewsTheStateAndAChangedKindRemakesIt) {
  AnimState* first = anim_state(kNodeA, 0x0601C2F4);
  first->wave = 0x40;
  host_draw_counters().at[0] = kStamp + 5;
  AnimState* again = anim_state(kNodeA, 0x0601C326);  // kind 5 still: kept, seen again
  EXPECT_EQ(again->wave, 0x40);
  EXPECT_EQ(again->last_seen, kStamp + 5);
  anim_state(kNodeB, 0x0601C2F4);
  EXPECT_EQ(anim_state(kNodeA, 0x0601C814)->kind, 1);  // remade for the new kind
  EXPECT_EQ(counter(33), 3u);
  EXPECT_EQ(counter(38), 2u);  // the most states at once
  EXPECT_EQ(find_anim_state(kNodeB)->kind, 5);
  remove_anim_state(kNodeB);
  EXPECT_EQ(find_anim_state(kNodeB), nullptr);
}

TEST_F(AnimStateTest, ATouchReloadsADifferingStateUnlessTheHostDrewItInThePreviousFrame) {
  node_bytes(kNodeA, {4, 1, 0, 0}, 0, 0, 0);
  struct Case {
    uint32_t handler;
    int64_t last_drawn;
    bool check;
    int8_t frame_a;  // after the touch
    uint8_t unchanged;
    uint64_t reloads;
  };
  const Case cases[] = {
      {0x0601CB52, -1, true, 4, 1, 1},          // never drawn by the host: reloaded
      {0x0601CB52, kStamp - 2, true, 4, 1, 1},  // drawn two frames ago: reloaded
      {0x0601CB52, kStamp - 1, true, 9, 0, 0},  // drawn in the previous frame: the host's frame stays
      {0x0601CB52, -1, false, 4, 0, 1},         // no check: never unchanged
      {0x0601CB14, -1, true, 9, 0, 0},          // a start handler does not reload
  };
  for (const Case& c : cases) {
    anim_states().clear();
    host_draw_counters().at[39] = 0;
    AnimState& s = *anim_state(kNodeA, 0x0601CB14);
    s.frame_a = 9;
    s.last_drawn = c.last_drawn;
    touch_anim_state(s, kNodeA, c.handler, c.check);
    EXPECT_EQ(s.frame_a, c.frame_a) << c.last_drawn;
    EXPECT_EQ(s.unchanged, c.unchanged) << c.last_drawn;
    EXPECT_EQ(counter(39), c.reloads) << c.last_drawn;
    EXPECT_EQ(s.handler, c.handler);
    EXPECT_EQ(s.last_touch, kStamp);
  }
  // Once a frame only.
  AnimState& s = *find_anim_state(kNodeA);
  s.handler = 0;
  touch_anim_state(s, kNodeA, 0x0601CB52, true);
  EXPECT_EQ(s.handler, 0u);
}

TEST_F(AnimStateTest, KindsFiveAndSixStepTheirWaveAndAngle) {
  struct Case {
    uint8_t kind;
    int half;  // 0 at 30 Hz, 1 and 2 the halves
    int16_t wave;
    int32_t angle;
    int16_t wave_after;
    int32_t angle_after;
  };
  const Case cases[] = {
      {5, 0, 0x10, 0, 0x14, 0}, {5, 0, 0x7C, 0, 0, 0},      {5, 1, 0x10, 0, 0x14, 0},
      {5, 2, 0x10, 0, 0x10, 0},  // the second half does not move
      {6, 0, 0, 100, 0, 191},     {6, 1, 0, 100, 0, 145},    {6, 2, 0, 145, 0, 191},
      {6, 0, 0, 0x7FFFFFFF, 0, int32_t(0x8000005A)},  // wraps
  };
  for (const Case& c : cases) {
    rate(c.half);
    AnimState s;
    s.kind = c.kind, s.wave = c.wave, s.angle = c.angle;
    step_anim_state(s, kNodeA);
    EXPECT_EQ(s.wave, c.wave_after) << int(c.kind) << " " << c.half;
    EXPECT_EQ(s.angle, c.angle_after) << int(c.kind) << " " << c.half;
  }
  EXPECT_EQ(counter(35), std::size(cases));
}

TEST_F(AnimStateTest, KindOneRunsTwoCountersWithTheirLimitsAndPauses) {
  m.write16(0x0601CE64, 30);
  m.write16(0x0601CE78, 4);
  struct Case {
    int8_t frame_a, frame_b;
    int16_t timer_a, timer_b;
    std::array<int8_t, 4> after;  // frame_a, step_a, frame_b, step_b
    int16_t timer_a_after, timer_b_after;
    uint32_t seed_after;
  };
  const Case cases[] = {
      {3, 1, 5, 2, {3, 0, 1, 0}, 4, 1, 1},         // both pausing: held
      {30, 4, 2, 2, {-29, 0, -3, 0}, 1, 1, 1},     // pausing at the limit: back to 1 - L
      {28, 1, 0, 0, {29, 1, 2, 1}, 124, 0, 0x353C},  // A reaches 29: a pause of 64 + seed AND 0x7F
      {29, 3, 0, 0, {-29, 1, -3, 1}, 0, 0, 1},      // at the limits: 1 - L, no pause
      {-1, -1, 0, 0, {0, 1, 0, 1}, 124, 99, 0x13F63},  // both reach 0: A's pause, then B's
      {127, 0, 0, 0, {-128, 1, 1, 1}, 0, 0, 1},     // a signed byte wraps
  };
  for (const Case& c : cases) {
    rate(0);
    AnimState s;
    s.kind = 1, s.seed = 1;
    s.frame_a = c.frame_a, s.frame_b = c.frame_b, s.timer_a = c.timer_a, s.timer_b = c.timer_b;
    if (c.frame_a == 127) m.write16(0x0601CE64, 200);
    step_anim_state(s, kNodeA);
    m.write16(0x0601CE64, 30);
    EXPECT_EQ((std::array<int8_t, 4>{s.frame_a, s.step_a, s.frame_b, s.step_b}), c.after) << int(c.frame_a);
    EXPECT_EQ(s.timer_a, c.timer_a_after) << int(c.frame_a);
    EXPECT_EQ(s.timer_b, c.timer_b_after) << int(c.frame_a);
    EXPECT_EQ(s.seed, c.seed_after) << int(c.frame_a);
  }
  // A limit above a byte's reach: 1 - L stored with the byte's wrap (1 + 200 is -55 as a byte).
  m.write16(0x0601CE78, uint16_t(-200));
  AnimState s;
  s.kind = 1, s.timer_b = 3, s.frame_b = 7;
  step_anim_state(s, kNodeA);
  EXPECT_EQ(s.frame_b, -55);
  // The second half of a half-stepped step moves nothing.
  rate(2);
  AnimState held;
  held.kind = 1;
  step_anim_state(held, kNodeA);
  EXPECT_EQ(std::tie(held.frame_a, held.step_a, held.timer_a, held.seed), std::make_tuple(int8_t(0), int8_t(1), int16_t(0), 0u));
}

TEST_F(AnimStateTest, KindsTwoToFourStepByTheirLimitTables) {
  m.write16(0x0601CDA8, 20);  // walking
  m.write16(0x0601CDB4, 6);   // grazing
  m.write16(0x0601CDC0, 3);   // flying off
  m.write16(0x0601CDDC, 4);   // flying
  m.write16(0x0601CDF8, 10);  // timed
  m.write32(0x0601CB08, 0x0601C9E4), m.write32(0x0601CB0C, 0x0601CA58), m.write32(0x0601CB10, 0x0601CA84);
  m.write32(0x0601CB14, 0x0601C000);
  struct Case {
    uint8_t kind;
    uint32_t handler;
    int16_t state_word, fly_off_steps;  // the node's +18 and +48
    int8_t frame, step;
    int8_t after;
  };
  const Case cases[] = {
      {3, 0x0601CB52, 0, 0, 2, 1, 3},      {3, 0x0601CB52, 0, 0, 3, 1, 0},   {3, 0x0601CB52, 0, 0, -3, -1, 0},
      {4, 0x0601CC46, 0, 0, 9, 1, 0},      {4, 0x0601CC46, 0, 0, 8, 1, 9},
      {2, 0x0601C96C, 4, 0, 5, 1, 6},      // the start handler walks: limit 20
      {2, 0x0601C9A2, 0, 0, 5, 1, 6},      // walking
      {2, 0x0601C9A2, 4, 0, 5, 1, 0},      // grazing: limit 6
      {2, 0x0601C9A2, 8, 90, 1, 1, 2},     // flying off
      {2, 0x0601C9A2, 8, 90, 2, 1, 0},     // flying off: limit 3
      {2, 0x0601C9A2, 8, 91, 1, 1, 1},     // flown off: no step
      {2, 0x0601C9A2, 12, 0, 1, 1, 1},     // another state routine: no step
  };
  for (const Case& c : cases) {
    rate(0);
    m.write16(kNodeA + 18, uint16_t(c.state_word));
    m.write16(kNodeA + 48, uint16_t(c.fly_off_steps));
    AnimState s;
    s.kind = c.kind, s.handler = c.handler, s.frame_a = c.frame, s.step_a = c.step;
    step_anim_state(s, kNodeA);
    EXPECT_EQ(s.frame_a, c.after) << int(c.kind) << " " << c.state_word << " " << int(c.frame);
    rate(2);
    step_anim_state(s, kNodeA);
    EXPECT_EQ(s.frame_a, c.after) << "second half";
  }
}

TEST_F(AnimStateTest, AnUnchangedStateIsReloadedInsteadOfStepped) {
  node_bytes(kNodeA, {0, 0, 0, 0}, 0, 0x30, 0);
  AnimState s;
  s.kind = 5, s.wave = 0x10, s.unchanged = 1, s.seed = 7;
  step_anim_state(s, kNodeA);
  EXPECT_EQ(s.wave, 0x30);
  EXPECT_EQ(s.seed, 7u);
  EXPECT_EQ(counter(34), 1u);
  EXPECT_EQ(counter(35), 0u);
}

TEST_F(AnimStateTest, TheFramesEndAndTheResetClearWhatTheyOwn) {
  HostDrawState& host = host_draw_state();
  anim_state(kNodeA, 0x0601C2F4);
  host.anim.tag = 4;
  host.anim.check_lists[4].resize(2);
  host.part_drawn = true;
  clear_anim_frame();
  EXPECT_EQ(host.anim.tag, 0u);
  EXPECT_TRUE(host.anim.check_lists.empty());
  EXPECT_FALSE(host.part_drawn);
  EXPECT_EQ(anim_states().size(), 1u);
  host.anim.tag = 5;
  clear_anim_nodes();
  EXPECT_TRUE(anim_states().empty());
  EXPECT_EQ(host.anim.tag, 0u);
}

}  // namespace
}  // namespace kelvarn::gfx
