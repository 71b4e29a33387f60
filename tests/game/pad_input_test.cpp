// The control word of a driven car (pad, recording, playback at 30 and 60 Hz), steering, pedal
// ramps, manual shifts and the steering lag.
#include <gmock/gmock.h>

#include "car_bench_fixture.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06009000.h"
#include "game/save_odd_pads.h"

namespace kelvarn::game {
namespace {

using test::GameData;

constexpr uint32_t kCar = kPlayerCar1;
constexpr uint32_t kBuffer = 0x06090000;
constexpr uint32_t kPointer = kCar + CarRecord::kRaceTimes + RaceTimes::kReplayStart;
constexpr uint32_t kEnd = kCar + CarRecord::kRaceTimes + RaceTimes::kReplayEnd;
constexpr uint32_t kPressed1 = 0x060AA00A;
// Buttons of the test map (GameData::kButtonMap).
constexpr uint16_t kAccelerator = 0x0400, kBrakeButton = 0x0100, kShiftUp = 0x0080, kShiftDown = 0x0008;
constexpr uint16_t kViewButton = 0x0040;
// Control bits of a replay word.
constexpr uint16_t kAccel = 0x01, kUp = 0x20;
constexpr uint16_t kRecordState = 0, kPlayState = 2;

// The tests share one replay buffer in guest memory. Recording and playback both move the word at
// kPointer by 2 bytes per control word and stop when it reaches kEnd, so the default room of 0x100
// bytes holds 128 words.
class PadInputTest : public CarBenchTest {
 protected:
  void SetUp() override {
    CarBenchTest::SetUp();
    // The odd pads live outside guest memory, keyed by replay address, so an entry left by one
    // test would be found by the next one that uses kBuffer.
    odd_pads().clear();
    m.write32(kPointer, kBuffer);
    m.write32(kEnd, kBuffer + 0x100);
  }
  void TearDown() override {
    odd_pads().clear();
    CarBenchTest::TearDown();
  }
  // Selects 60 Hz, where one 30 Hz step is split in two calls. The tests call it with false and
  // then true, because the second half builds on what the first one did.
  void half(bool second) {
    m.one_field = true;
    m.sub = second;
  }
  // One field of player 1 with these buttons held and pressed.
  void field(uint16_t held, uint16_t pressed) {
    m.write16(kPadHeld1, held);
    m.write16(kPressed1, pressed);
    f_06008568(kCar);
  }
  // The upper half of the big-endian pad word: the analogue byte on top, the control bits below
  // it.
  uint16_t upper() { return uint16_t(m.read16(kCar + CarRecord::kPad)); }
};

// The end is set two words in, so the third field finds no room: its word goes to the car but not
// to the buffer, and the pointer stays. The odd pad planted at kBuffer must go, or a later 60 Hz
// playback would mix it into this recording.
TEST_F(PadInputTest, ARecordingAt30HzWritesAWordAStepAndErasesStaleOddPads) {
  m.write16(kCar + CarRecord::kState, kRecordState);
  set_odd_pad(kBuffer, 0x20, 0x0001);
  m.write32(kEnd, kBuffer + 4);
  field(kAccelerator, 0);
  field(kBrakeButton, kShiftUp);
  field(kAccelerator, 0);  // the buffer is full: the car is still driven
  EXPECT_EQ(m.read16(kBuffer), kAccel);
  EXPECT_EQ(m.read16(kBuffer + 2), 0x02 | kUp);
  EXPECT_EQ(m.read16(kBuffer + 4), 0u);
  EXPECT_EQ(m.read32(kPointer), kBuffer + 4);
  EXPECT_EQ(upper(), kAccel);
  EXPECT_TRUE(odd_pads().empty());
}

// The first half has already stored its word when the shift arrives, so the shift moves on to the
// next word, 0x01 then 0x21. The odd pads keep the true halves: 0x21 for the second half of step
// one, and for step two the shift bit 0x20 to take out again.
TEST_F(PadInputTest, ASecondHalfShiftIsRecordedInTheNextWordAndReplayedOnce) {
  m.write16(kCar + CarRecord::kState, kRecordState);
  half(false), field(kAccelerator, 0);
  half(true), field(kAccelerator, kShiftUp);
  EXPECT_EQ(upper(), kAccel | kUp);  // the live car shifts on the second half
  half(false), field(kAccelerator, 0);
  half(true), field(kAccelerator, 0);
  EXPECT_EQ(m.read16(kBuffer), kAccel);
  EXPECT_EQ(m.read16(kBuffer + 2), kAccel | kUp);
  EXPECT_EQ(find_odd_pad(kBuffer), (OddPad{kAccel | kUp, 0, false}));
  EXPECT_EQ(find_odd_pad(kBuffer + 2), (OddPad{kAccel, kUp, false}));

  // At 60 Hz the shift comes back on the same half-field, once.
  m.write16(kCar + CarRecord::kState, kPlayState);
  m.write32(kPointer, kBuffer);
  std::vector<uint16_t> played;
  for (int f = 0; f < 4; ++f) half(f % 2 == 1), f_06008568(kCar), played.push_back(upper());
  EXPECT_EQ(played, (std::vector<uint16_t>{kAccel, kAccel | kUp, kAccel, kAccel}));

  // At 30 Hz it comes in the next step.
  m.one_field = false;
  m.write32(kPointer, kBuffer);
  played.clear();
  for (int f = 0; f < 2; ++f) f_06008568(kCar), played.push_back(upper());
  EXPECT_EQ(played, (std::vector<uint16_t>{kAccel, kAccel | kUp}));
}

// With no odd pad stored, the second half repeats the word with the shift bit removed, 0x7F21 then
// 0x7F01; otherwise one press would change gear twice. The pointer advances once per pair of
// halves, so four fields use two words.
TEST_F(PadInputTest, A30HzRecordingAt60HzRepeatsEachWordWithoutItsShifts) {
  m.write16(kCar + CarRecord::kState, kPlayState);
  m.write16(kBuffer, 0x7F00 | kAccel | kUp);
  m.write16(kBuffer + 2, 0x02);
  std::vector<uint16_t> played;
  for (int f = 0; f < 4; ++f) half(f % 2 == 1), f_06008568(kCar), played.push_back(upper());
  EXPECT_EQ(played, (std::vector<uint16_t>{0x7F00 | kAccel | kUp, 0x7F00 | kAccel, 0x02, 0x02}));
  EXPECT_EQ(m.read32(kPointer), kBuffer + 4);
}

TEST_F(PadInputTest, PlaybackAtTheEndReleasesTheControlsAndKeepsThePointer) {
  m.write16(kCar + CarRecord::kState, kPlayState);
  m.write32(kEnd, kBuffer + 2);
  m.write16(kBuffer, kAccel);
  // A live word just past the end, which would show as 0x01 in the second field if playback read
  // on.
  m.write16(kBuffer + 2, kAccel);
  f_06008568(kCar);
  EXPECT_EQ(upper(), kAccel);
  f_06008568(kCar);
  EXPECT_EQ(upper(), 0u);
  EXPECT_EQ(m.read32(kPointer), kBuffer + 2);
}

TEST_F(PadInputTest, UnknownStateCaseStopsAtItsGuestAddress) {
  m.write16(kCar + CarRecord::kState, 10);
  // The state is a byte offset into the table of cases, so this replaces the entry that state 10
  // selects.
  m.write16(GameData::kControlCases + 10, 30);
  EXPECT_THAT(fatal_text([&] { f_06008568(kCar); }), ::testing::HasSubstr("f_06008594"));
}

TEST_F(PadInputTest, TranslationMapsButtonsAndTheAnalogueByte) {
  m.write16(kCar + CarRecord::kState, 6);  // player 1 live
  m.write32(0x060AA99C, 0xA5123456);
  field(0xC000 | kAccelerator | kBrakeButton, kShiftDown | kViewButton);
  // 0xD3 is both direction bits (0xC0), shift down (0x10), brake (0x02) and accelerator (0x01).
  // The view button lands in the lower half-word, and 0xA5 is the top byte of the word at
  // 0x060AA99C.
  EXPECT_EQ(m.read32(kCar + CarRecord::kPad), 0xA5000000u | 0xD3 << 16 | 0x40 << 8);
  m.write8(kSceneFlags, kScenePad1Axes);
  field(0xC000 | kAccelerator, kShiftUp);
  // With the axes bit set, the two direction bits give way to 0x08, which makes the steering code
  // use the analogue byte.
  EXPECT_EQ(m.read32(kCar + CarRecord::kPad), 0xA5000000u | (0x08 | 0x01 | 0x20) << 16);
  // Player 2's pad through its own sources.
  m.write16(kSecondCar + CarRecord::kState, 8);
  m.write16(kPadHeld2, kBrakeButton);
  f_06008568(kSecondCar);
  EXPECT_EQ(m.read32(kSecondCar + CarRecord::kPad), 0x02u << 16);
}

// Each press flips the byte between 0 and 2 and returns the pad word shifted right by 8. With race
// kind 2 the call returns the kind and leaves the byte as it was.
TEST_F(PadInputTest, ViewButtonsAlternateTheViewByte) {
  m.write32(kCar + CarRecord::kPad, 0x12345000);
  EXPECT_EQ(f_06008604(kCar), 0x123450u);
  EXPECT_EQ(m.read8(0x060AA01B), 2u);
  f_06008604(kCar);
  EXPECT_EQ(m.read8(0x060AA01B), 0u);
  f_060085fc(kCar);
  EXPECT_EQ(m.read8(0x060AA01F), 2u);
  m.write8(kRaceKind, 2);
  EXPECT_EQ(f_06008604(kCar), 2u);
  EXPECT_EQ(m.read8(0x060AA01B), 0u);
  f_060085ec(0x1234), f_060085f4(0x5678);
  EXPECT_EQ(m.read16(0x060AA00A), 0x1234u);
  EXPECT_EQ(m.read16(0x060AA00C), 0x5678u);
}

class SteeringTest : public PadInputTest {
 protected:
  void SetUp() override {
    PadInputTest::SetUp();
    const int32_t rates[] = {0x4000, 0x0800, -0x0100, -0x0200, 0x8000};  // slope, base, centring, counter, analogue
    // Five consecutive 32-bit words in 16.16 fixed point: the slope 0x4000 is a quarter and the
    // analogue factor 0x8000 a half.
    for (uint32_t i = 0; i < 5; ++i) m.write32(kCar + CarRecord::kSteeringRates + 4 * i, uint32_t(rates[i]));
  }
  // Runs one whole control step from a chosen steering value. The same call also moves the pedals
  // and the gear, so the later tests use it just for those effects.
  int32_t steer(uint16_t h, int32_t steering) {
    m.write16(kCar + CarRecord::kPad, h);
    m.write32(kCar + CarRecord::kSteering, uint32_t(steering));
    f_0600975c(kCar);
    return int32_t(m.read32(kCar + CarRecord::kSteering));
  }
};

// The byte gives the steering directly, whatever it was before: (byte - 127) * 512 * factor. 0xFF
// gives 128 * 512 / 2 = 0x8000. A factor of 3 would give 0x30000 and is held at 0x10000.
TEST_F(SteeringTest, AnalogueCentreIsZeroAndMirroredCentreIsMinusOne) {
  EXPECT_EQ(steer(0x7F08, 0x1234), 0);
  EXPECT_EQ(steer(0xFF08, 0), 128 * 512 / 2);
  EXPECT_EQ(steer(0x0008, 0), -127 * 512 / 2);
  m.write32(kCar + CarRecord::kAnalogueSteering, 0x30000);
  EXPECT_EQ(steer(0xFF08, 0), 0x10000);
  m.write8(kMirrorFlag, 1);
  m.write32(kCar + CarRecord::kAnalogueSteering, 0x8000);
  EXPECT_EQ(steer(0x7F08, 0), -512 / 2);
}

// Bit 0x40 steers down and 0x80 up, and mirroring swaps them. Against the current side the step is
// 0x200 and stops at zero, so 0x100 becomes 0 and not -0x100. Away from zero it is a quarter of
// the steering plus 0x800: at -0x800 that is 0xA00, giving -0x1200.
TEST_F(SteeringTest, DigitalSteeringReversesThroughZeroAtTheCounterSteerRate) {
  EXPECT_EQ(steer(0x40, 0x300), 0x100);
  EXPECT_EQ(steer(0x40, 0x100), 0);
  EXPECT_EQ(steer(0x40, 0), -0x800);
  EXPECT_EQ(steer(0x40, -0x800), -0x800 - (0x200 + 0x800));
  EXPECT_EQ(steer(0x80, 0xFFF0), 0x10000);
  EXPECT_EQ(steer(0x00, -0x180), -0x80);
  EXPECT_EQ(steer(0x00, -0x80), 0);
  m.write8(kMirrorFlag, 1);
  EXPECT_EQ(steer(0x40, 0), 0x800);
  // At 60 Hz each half-field takes its half of the rate at the steering it finds.
  m.write8(kMirrorFlag, 0);
  half(false);
  const int32_t first = steer(0x80, 0);
  EXPECT_EQ(first, 0x400);
  half(true);
  // The second half works from 0x400: (0x100 + 0x800) / 2 = 0x480, giving 0x880. One full step
  // from zero gives 0x800, so the two rates do not match exactly here.
  EXPECT_EQ(steer(0x80, first), 0x400 + (((0x400 * 0x4000) >> 16) + 0x800) / 2);
}

// One pedal rises while the other falls, and both clamp: the throttle would pass 0x10000 from
// 0xF000, and the brake would drop below 0 from 0x1000.
TEST_F(SteeringTest, PedalRampsStayWithinZeroAndOne) {
  m.write32(kCar + CarRecord::kThrottle, 0xF000);
  m.write32(kCar + CarRecord::kBrake, 0x1000);
  steer(kAccel, 0);
  EXPECT_EQ(m.read32(kCar + CarRecord::kThrottle), 0x10000u);
  EXPECT_EQ(m.read32(kCar + CarRecord::kBrake), 0u);
  m.write32(kCar + CarRecord::kThrottle, 0x8000);
  steer(0x04, 0);  // bit 2 brakes too
  EXPECT_EQ(m.read32(kCar + CarRecord::kThrottle), 0x6000u);
  EXPECT_EQ(m.read32(kCar + CarRecord::kBrake), 0x400u);
  EXPECT_EQ(f_060098c8(kThrottleHeldCurve, uint32_t(-0x8000)), 0x800u + 0x800u);
}

TEST_F(SteeringTest, ManualGearsReachZeroAndStopAtFour) {
  m.write16(kCar + CarRecord::kGear, 1);
  steer(0x10, 0);
  EXPECT_EQ(m.read16(kCar + CarRecord::kGear), 1u);  // automatic: the buttons do nothing
  m.write8(kCar + CarRecord::kTransmission, 1);
  steer(0x10, 0);
  EXPECT_EQ(m.read16(kCar + CarRecord::kGear), 0u);
  steer(0x10, 0);
  EXPECT_EQ(m.read16(kCar + CarRecord::kGear), 0u);
  m.write16(kCar + CarRecord::kGear, 4);
  // Both shift bits are set in top gear. A downward step alone would leave 3.
  steer(0x30, 0);
  EXPECT_EQ(m.read16(kCar + CarRecord::kGear), 4u);
}

TEST_F(SteeringTest, TheLagClosesOnEightyFourPercentOfTheSteering) {
  m.write32(kCar + CarRecord::kSteering, 0x10000);
  EXPECT_EQ(f_0600874c(kCar), 0xD70Au);
  // The lag covers 0xE666 / 0x10000, about 0.9, of the gap in one step, here from 0 to 0xC188. The
  // product is over 2^31, hence the 64-bit arithmetic.
  const int32_t lag30 = int32_t(int64_t(0xD70A) * 0xE666 >> 16);
  EXPECT_EQ(int32_t(f_06008774(kCar)), -lag30);
  EXPECT_EQ(int32_t(m.read32(kCar + CarRecord::kSteeringLag)), lag30);
  m.write32(kCar + CarRecord::kSteeringLag, 0);
  half(false), f_06008774(kCar);
  half(true);
  const int32_t lag60 = -int32_t(f_06008774(kCar));
  // Two halves must together cover the same 0.9 of the gap. Halving the factor would not do: two
  // steps of 0.45 cover 1 - 0.55 * 0.55, about 0.70.
  EXPECT_NEAR(lag60, lag30, 2);
  EXPECT_NE(lag60, 0);
}

}  // namespace
}  // namespace kelvarn::game
