// The ending: its frame hooks by the articulated model's key frame, the angles between two
// points, and the start of the tumbling objects from the game's random numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_0601e000.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kEndingFrame = 0x060D0118, kTimer = 0x060D009C;

uint32_t& level_calls() {
  static uint32_t n = 0;
  return n;
}
uint32_t sound_levels(uint32_t, uint32_t, uint32_t c, uint32_t) {
  // Counts just the calls whose third argument is 48, so that other uses of the routine don't
  // disturb the total.
  if (c == 48) ++level_calls();
  return 0;
}

class EndingTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    m.add_handler(0x06016F3C, sound_levels, "stub");
    // The counter is static and would otherwise carry over from an earlier test.
    level_calls() = 0;
  }
};

// Calls the hooks directly, one after the other, whatever the hook pointer says. The cases sit on
// both sides of each threshold, and -1.0 shows that the key frame is compared as signed: read
// unsigned, it would be past both.
TEST_F(EndingTest, HooksAdvanceAtKeyFrames92And103AndTheThirdEndsAtOnce) {
  struct Case {
    uint32_t frame;  // 16.16
    uint32_t hook_after_first, hook_after_second;
  } cases[] = {
      {91u << 16 | 0xFFFF, 0, 0},
      {92u << 16, 0x0601E708, 0x0601E708},
      {102u << 16 | 0x8000, 0x0601E708, 0x0601E708},
      {103u << 16, 0x0601E708, 0x0601E726},
      {0xFFFF0000u, 0, 0},  // a negative key frame
  };
  for (const Case& c : cases) {
    m.write32(kFrameHook, 0);
    m.write32(kEndingFrame, c.frame);
    // A marker: the second hook resets the timer when it advances, so 77 left in place means that
    // it waited.
    m.write32(kTimer, 77);
    m.write8(kSceneFlags, 0);
    f_0601e6da();
    EXPECT_EQ(m.read32(kFrameHook), c.hook_after_first) << std::hex << c.frame;
    EXPECT_EQ((m.read8(kSceneFlags) & kSceneFade) != 0, c.hook_after_first != 0) << std::hex << c.frame;
    f_0601e708();
    if (c.hook_after_second == 0x0601E726) {
      EXPECT_EQ(m.read32(kFrameHook), 0x0601E726u);
      EXPECT_EQ(m.read32(kTimer), 0u);
    } else {
      EXPECT_EQ(m.read32(kTimer), 77u) << std::hex << c.frame;
    }
  }
  // Three of the five cases take the first hook past key frame 92, and the total matches them.
  EXPECT_EQ(level_calls(), 3u);
  // The third hook: the timer from 0 reads 0xFFFFFFFF after its step, past 1800 unsigned.
  struct Timer {
    uint32_t before;
    bool ends;
  } timers[] = {{0, true}, {1800, false}, {1801, true}, {1, false}};
  // The timer is stepped before the test, and 1800 itself already ends the scene: 1801 becomes
  // 1800 and ends it, 1800 becomes 1799 and doesn't. Since the second hook leaves 0, the third
  // ends on its first call.
  for (const Timer& t : timers) {
    m.write8(kSceneFlags, 0);
    m.write32(kTimer, t.before);
    f_0601e726();
    EXPECT_EQ(m.read32(kTimer), t.before - 1);
    EXPECT_EQ((m.read8(kSceneFlags) & kSceneEnd) != 0, t.ends) << t.before;
  }
}

// The differences are -6.0, 9.0 and -1.0, all distinct, so using the wrong component or the wrong
// sign would change an angle. One angle is returned and the other is written to out.
TEST_F(EndingTest, AnglesBetweenTwoPointsTakeTheirOwnComponents) {
  const uint32_t a = 0x06070000, b = 0x06070010, out = 0x06070020;
  const int32_t p[] = {0x10000, -0x20000, 0x30000}, q[] = {-0x50000, 0x70000, 0x20000};
  for (uint32_t i = 0; i < 3; ++i) m.write32(a + 4 * i, uint32_t(p[i])), m.write32(b + 4 * i, uint32_t(q[i]));
  const uint32_t dx = uint32_t(q[0] - p[0]), dy = uint32_t(q[1] - p[1]), dz = uint32_t(q[2] - p[2]);
  EXPECT_EQ(f_0601e970(a, b, out), f_0601b7c0(dz, dy));
  EXPECT_EQ(m.read32(out), f_0601b7c0(dx, dz) - 0x4000);
}

TEST_F(EndingTest, ObjectsStartAroundTheCarFromTheRandomNumbersInOrder) {
  m.write32(kPlayerCar1 + CarRecord::kX, 0x00100000);
  m.write32(kPlayerCar1 + CarRecord::kZ, 0xFFF00000);
  for (uint32_t k = 0; k < 8; ++k) m.write32(0x0601EB74 + 4 * k, 0x06080000 + 0x100 * k);
  // The random numbers the objects will take, drawn ahead from the same seed.
  const uint32_t seed = 0x12345678;
  m.write32(kRandomSeed, seed);
  std::vector<uint32_t> r;
  // An object takes ten numbers, so 700 are drawn. The seed is then put back, and the start
  // routine sees the same sequence.
  for (int i = 0; i < 70 * 10; ++i) r.push_back(f_0601d6cc());
  m.write32(kRandomSeed, seed);
  f_0601eab2();
  for (uint32_t n : {0u, 69u}) {
    const uint32_t o = EndingObject::kBase + EndingObject::kSize * n;
    // The object's ten numbers in order: x, z, three spins, three angles, kind, height.
    const uint32_t* d = r.data() + 10 * n;
    // Keeping 20 bits and subtracting 0x80000 gives an offset from -8.0 up to just under 8.0
    // around the car.
    EXPECT_EQ(m.read32(o + EndingObject::kX), 0x00100000u + (d[0] & 0xFFFFF) - 0x80000) << n;
    EXPECT_EQ(m.read32(o + EndingObject::kZ), 0xFFF00000u + (d[1] & 0xFFFFF) - 0x80000) << n;
    EXPECT_EQ(m.read32(o + EndingObject::kSpins + 8), uint32_t((uint64_t(d[4] & 0x7FFFFFFF) * 103078) >> 32)) << n;
    EXPECT_EQ(int32_t(m.read32(o + EndingObject::kAngles)), int32_t((int64_t(int32_t(d[5])) * 429496) >> 32)) << n;
    EXPECT_EQ(m.read32(o + EndingObject::kKind), d[8] & 7) << n;
    EXPECT_EQ(m.read32(o + EndingObject::kModel), 0x06080000 + 0x100 * (d[8] & 7)) << n;
    // The signed low half of the number spreads the heights from -149212 to 280277. The product
    // stays below 2^31, so the 32-bit multiplication can't overflow.
    EXPECT_EQ(int32_t(m.read32(o + EndingObject::kHeight)), ((int32_t(int16_t(d[9])) * 53687) >> 13) + 0x10000) << n;
  }
  // The final seed equals the last number drawn ahead, so the start took exactly as many numbers
  // as expected.
  EXPECT_EQ(m.read32(kRandomSeed), r.back());
  // The increments stay below 103078 / 2^32 of a 31-bit number: under 0.8 (16.16) a step; the
  // angles within a tenth of a turn either way (16.16 radians).
  for (uint32_t n = 0; n < 70; ++n) {
    const uint32_t o = EndingObject::kBase + EndingObject::kSize * n;
    // The largest 31-bit number gives 51538, so the bound is strict. An angle can reach -214748
    // exactly, so its check allows equality.
    EXPECT_LT(m.read32(o + EndingObject::kSpins), 51539u);
    EXPECT_LE(std::abs(int32_t(m.read32(o + EndingObject::kAngles + 4))), 429496 / 2);
  }
}

}  // namespace
}  // namespace kelvarn::game
