// The place graphic, the two-player HUD blink word and the replay HUD's window by lap.
#include <vector>

#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/hud_glyphs.h"
#include "game/port/page_06012000.h"
#include "game/port/page_06013000.h"
#include "game/quirks.h"
#include "game/sound_requests.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

class HudWindowTest : public ScreenTest {};

TEST_F(HudWindowTest, ThePlaceGraphicComesFromThePlacesSourceAtEachHalf) {
  constexpr uint32_t kSource = 0x00250000;
  // The 50 words form five rows of ten, so word i lands on row i / 10, column i % 10. Word 7 is -2
  // and must give 0x00100062 - 2 = 0x00100060; added as an unsigned 0xFFFE it would carry into the
  // upper half and give 0x00110060.
  for (uint32_t i = 0; i < 50; ++i) m.write16(kSource + 2 * i, uint16_t(i == 7 ? 0xFFFE : i));
  m.write32(0x002987DC + 4 * 3, kSource);
  m.write8(kPlayerCar1 + CarRecord::kPlace, 3);
  for (uint32_t routine : {0x06012A88u, 0x06012A94u, 0x06012A8Eu}) {
    const uint32_t at = routine == 0x06012A8E ? 0x25E2E550 : 0x25E2A550;
    sentinel(at, 5 * 256);
    call_guest(routine, kPlayerCar1);
    EXPECT_EQ(m.read32(at), 0x00100062u) << std::hex << routine;
    EXPECT_EQ(m.read32(at + 4 * 7), 0x00100060u);  // source words are signed
    EXPECT_EQ(m.read32(at + 256 * 4 + 4 * 9), 0x00100062u + 49);
    EXPECT_EQ(changed_cells(at, 5 * 256, 4).size(), 50u);
  }
}

TEST_F(HudWindowTest, TheTwoPlayerHudBlinkLightsByWhichCarsAreOnTheFirstQuadrant) {
  const struct {
    uint8_t quadrant1, quadrant2;
    uint32_t frame;
    uint16_t before, after;
    bool sound;
  } cases[] = {
      {1, 2, 31, 768, 0, false},   // both off it: dark at once
      {1, 0, 31, 0, 512, true},    // only player 1 off it: lit with the sound
      {0, 3, 31, 0, 256, true},    // only player 2 off it
      {0, 0, 31, 0, 768, true},
      {0, 0, 31, 768, 0, false},   // going dark makes no sound
      {0, 0, 30, 256, 256, false}, // between the toggles nothing changes
  };
  // The lit value is 256 when player 1's car is on quadrant 0, plus 512 when the second car is, so
  // both give 768. The request byte is cleared for each case, because only a change from dark to
  // lit may leave 30 in it.
  for (const auto& c : cases) {
    m.write8(kPlayerCar1 + CarRecord::kCourseQuadrant, c.quadrant1);
    m.write8(kSecondCar + CarRecord::kCourseQuadrant, c.quadrant2);
    m.write32(kRaceFrameCounter, c.frame);
    m.write16(kHudBlink, c.before);
    m.write8(kStreamRequest, 0);
    f_06013830(kPlayerCar1);
    EXPECT_EQ(m.read16(kHudBlink), c.after) << int(c.quadrant1) << int(c.quadrant2) << " " << c.frame;
    EXPECT_EQ(m.read8(kStreamRequest), c.sound ? 30 : 0) << int(c.quadrant1) << int(c.quadrant2);
  }
}

TEST_F(HudWindowTest, TheReplayHudSetsTheLapsWindowAndBlinksItsBlockEvery8Frames) {
  // The table has rows of four words, and lap index 2 picks the third row, so words 8 to 11 (0x108
  // to 0x10B) must reach the registers.
  for (uint32_t i = 0; i < 4 * 4; ++i) m.write16(0x06013B74 + 2 * i, uint16_t(0x100 + i));
  m.write16(kPlayerCar1 + CarRecord::kLapIndex, 2);
  const struct {
    uint16_t frame;
    uint8_t race_state, view;
    uint16_t window;
    bool block;
  } cases[] = {
      {0x08, 6, 0, 10, false},  {0x08, 6, 1, 136, false}, {0x0F, 8, 1, 0, false},
      {0x07, 6, 0, 130, true},  {0x00, 6, 1, 0, true},    {0x10, 8, 0, 0, true},
  };
  for (const auto& c : cases) {
    sentinel(0x25E3CC3C, 3 * 128);
    m.write16(0x060AA004, c.frame);
    m.write8(kPlayerCar1 + CarRecord::kRaceState, c.race_state);
    m.write8(0x060AFE7C, c.view);
    f_06013a84(kPlayerCar1);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m.read16(0x25F800C8 + 2 * i), 0x108u + i);
    EXPECT_EQ(m.read16(kWindowControl), c.window) << c.frame << " " << int(c.race_state) << int(c.view);
    EXPECT_EQ(m.read16(0x25E3CC3C), c.block ? 0x41B4u : 0u);
    EXPECT_EQ(m.read16(0x25E3CC3C + 256 + 22), c.block ? 0x41B4u + 2 * 35 : 0u);
    // The block is three rows of twelve 2-byte cells, 128 bytes apart, which makes the cell at 256
    // + 22 number 35. Bit 3 of the frame hides it, and the count stays 36 then, since hiding
    // writes zeros over the sentinel.
    EXPECT_EQ(changed_cells(0x25E3CC3C, 3 * 128, 2).size(), 36u);
  }
}

}  // namespace
}  // namespace kelvarn::game
