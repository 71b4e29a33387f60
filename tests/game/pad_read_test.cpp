// The pad read of page 0x06005: record decoding, which player takes which record, the pad kind
// bits and the reset combination.
#include "frame_fixture.h"
#include "game/boot_restart.h"
#include "game/frame_words.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06036000.h"

namespace kelvarn::game {
namespace {

// A scratch record area for the tests that call the reader directly; the per-field tests use the
// library's own area at 0x060AFF00.
constexpr uint32_t kRecords = 0x060D5000;
constexpr uint32_t kHeld1 = 0x060AA990, kNewly1 = 0x060AA992, kPressed1 = 0x060AA994;
constexpr uint32_t kHeld2 = 0x060AA996, kPressed2 = 0x060AA99A;
constexpr uint32_t kId1 = 0x060AA9A4, kId2 = 0x060AA9A6;

// Each test lays out raw pad records, runs the reader and checks the words kept per player. The
// reader marks the records it takes, so a test that reads twice must write its record again first.
class PadReadTest : public FrameTest {
 protected:
  // Record i: ID byte, the taken mark, the active-low buttons and the extra byte.
  void record(uint32_t i, uint8_t id, uint8_t mark, uint16_t buttons_low, uint8_t extra = 0) {
    // Records are 7 bytes apart, so the button word of record 1 sits at offset 9, an odd address.
    const uint32_t r = kRecords + 7 * i;
    m.write8(r, id);
    m.write8(r + 1, mark);
    m.write16(r + 2, buttons_low);
    m.write8(r + 4, extra);
  }
  // The argument packs the number of records on each port, port 1 in the upper half.
  uint32_t read(uint32_t port1, uint32_t port2) { return read_pad_records(kRecords, port1 << 16 | port2); }
};

// The last two arguments are the previous held and pressed words. 0xFBFF inverted is 0x0400. It
// was not held before, so it is also newly pressed and joins the old 0x0100 to make 0x0500. The
// extra byte is sign-extended.
TEST_F(PadReadTest, DecodeGivesHeldNewlyAndGatheredPresses) {
  record(0, 0x02, 0x00, 0xFBFF, 0xFE);  // A held
  const PadRecord first = decode_pad_record(kRecords, 0x0000, 0x0100);
  EXPECT_EQ(first.id, 0x0200u);
  EXPECT_EQ(first.held & 0xFFFF, 0x0400u);
  EXPECT_EQ(first.newly & 0xFFFF, 0x0400u);
  EXPECT_EQ(first.pressed & 0xFFFF, 0x0500u);
  EXPECT_EQ(first.extra, 0xFFFFFFFEu);
  const PadRecord again = decode_pad_record(kRecords, 0x0400, 0x0500);
  EXPECT_EQ(again.newly, 0u);
  EXPECT_EQ(again.pressed & 0xFFFF, 0x0500u);
}

TEST_F(PadReadTest, HoldingForTwoFieldsIsNewlyPressedOnce) {
  record(0, 0x02, 0x00, 0xF7FF);  // Start
  read(1, 0);
  EXPECT_EQ(m.read16(kNewly1), 0x0800u);
  // The first read marked the record as taken; without this the second read would skip it and see
  // no pad.
  record(0, 0x02, 0x00, 0xF7FF);
  read(1, 0);
  EXPECT_EQ(m.read16(kHeld1), 0x0800u);
  EXPECT_EQ(m.read16(kNewly1), 0u);
  EXPECT_EQ(m.read16(kPressed1), 0x0800u);  // kept until a screen clears it
}

TEST_F(PadReadTest, ResetCombinationRestartsOnlyWithExactlyThoseButtons) {
  // 0x70FF inverted is 0x8F00, one bit more than the combination 0x0F00.
  record(0, 0x02, 0x00, 0x70FF);  // Right held too: no reset
  EXPECT_NO_THROW(read(1, 0));
  // Cleared so that the value checked below can come from the restart alone.
  m.write32(0x060AAA48, 0);
  record(0, 0x02, 0x00, 0xF0FF);
  EXPECT_THROW(read(1, 0), RestartGame);
  EXPECT_EQ(m.read32(0x060AAA48), 0x060170CCu);  // the sound is stopped first: the stream reset
  record(0, 0x02, 0x00, 0xF0FF);
  m.write8(kFirstStartDone, 1);  // after a first start the combination halts the game
  EXPECT_THROW(read(1, 0), orv::Machine::StopRun);
}

// Port 1 counts two records, but the first is already taken, so player 1 gets record 1 and player
// 2 gets record 2, the first one of port 2.
TEST_F(PadReadTest, TakenRecordsAreSkipped) {
  record(0, 0x02, 0x0F, 0xFFFF);
  record(1, 0x02, 0x00, 0xBFFF);  // Left
  record(2, 0x10, 0x00, 0xEFFF);  // Up
  EXPECT_EQ(read(2, 1), 0x0Fu);
  EXPECT_EQ(m.read16(kHeld1), 0x4000u);
  EXPECT_EQ(m.read16(kHeld2), 0x1000u);
  EXPECT_EQ(m.read16(kId2), 0x1000u);
  EXPECT_EQ(m.read8(kRecords + 7 + 1), 0x0Fu);  // marked taken
  EXPECT_EQ(m.read8(kRecords + 14 + 1), 0x0Fu);
}

// Port 2's free record is not used either. Its buttons are all zero, which means all held, so a
// record read by mistake would show in the words below. The loop covers the 20 bytes from the held
// word up to the IDs.
TEST_F(PadReadTest, SingleTakenRecordOnPortOneMeansNoPads) {
  m.write16(kHeld2, 0x1234);
  record(0, 0x02, 0x0F, 0x0000);
  record(1, 0x02, 0x00, 0x0000);
  EXPECT_EQ(read(1, 1), 0u);
  EXPECT_EQ(m.read32(kId1), 0xF00FF00Fu);
  for (uint32_t a = kHeld1; a < kHeld1 + 20; a += 2) EXPECT_EQ(m.read16(a), 0u) << std::hex << a;
}

// The stale press of player 1 must be cleared too, or a screen could act on a pad that is no
// longer there.
TEST_F(PadReadTest, EmptyPortOneGivesPlayerTwoTheFirstRecord) {
  m.write16(kPressed1, 0x0800);
  record(0, 0x02, 0x00, 0xFEFF);  // B
  record(1, 0x02, 0x00, 0xFDFF);  // C
  EXPECT_EQ(read(0, 2), 0x0Fu);
  EXPECT_EQ(m.read16(kId1), 0xF00Fu);
  EXPECT_EQ(m.read16(kPressed1), 0u);
  EXPECT_EQ(m.read16(kHeld2), 0x0100u);
  EXPECT_EQ(m.read16(kPressed2), 0x0100u);
  EXPECT_EQ(m.read8(kRecords + 7 + 1), 0x00u);  // the second record is left alone
}

TEST_F(PadReadTest, NoRecordsAtAllMeansNoPadOnEitherPort) {
  m.write16(kHeld1, 0x0400);
  EXPECT_EQ(read(0, 0), 0u);
  EXPECT_EQ(m.read32(kId1), 0xF00FF00Fu);
  EXPECT_EQ(m.read16(kHeld1), 0u);
}

TEST_F(PadReadTest, OnlyTheFirstTwelveRecordsAreLookedAt) {
  for (uint32_t i = 0; i < 12; ++i) record(i, 0x02, 0x0F, 0x0000);
  // The thirteenth record is free and would be taken if the search went on past twelve.
  record(12, 0x02, 0x00, 0xFBFF);
  EXPECT_EQ(read(13, 0), 0u);
  EXPECT_EQ(m.read32(kId1), 0xF00FF00Fu);
  EXPECT_EQ(m.read8(kRecords + 7 * 12 + 1), 0x00u);
}

// The ID byte is the upper byte of each ID word. 16 sets the player's axes bit and 2 clears one
// left from before; the result is both returned and stored.
TEST_F(PadReadTest, PadKindBitsFollowTheIdBytes) {
  m.write8(kSceneFlags, kScenePads | kScenePad1Axes);
  m.write8(kId1, 16);
  m.write8(kId2, 16);
  EXPECT_EQ(f_060053b8(), kScenePad1Axes | kScenePad2Axes);
  m.write8(kId1, 2);
  EXPECT_EQ(f_060053b8(), kScenePad2Axes);
  EXPECT_EQ(m.read8(kSceneFlags), kScenePad2Axes);
}

TEST_F(PadReadTest, PerFieldReadTakesTheHostPadsThroughThePeripheralLibrary) {
  f_0603621c(2, 12, 5, 0x060AFF00, 0);
  m.pads = {0x8000, 0x0040};  // Right on port 1, X on port 2
  f_06005a18();
  // The first call hands out the buffer filled at set-up, before the host pads were changed. The
  // second one brings the new buttons.
  f_06005a18();
  EXPECT_EQ(m.read16(kHeld1), 0x8000u);
  EXPECT_EQ(m.read16(kHeld2), 0x0040u);
}

// Buttons are active low, so a released record holds 0xFFFF, not 0. The words kept for the players
// are cleared along with the raw records.
TEST_F(PadReadTest, ClearingThePadsReleasesEveryButtonOfTheFirstFourRecords) {
  m.write16(kPressed1, 0x0800);
  m.write16(kHeld2, 0x0800);
  f_060059b0();
  for (uint32_t r = 0; r < 4; ++r) EXPECT_EQ(m.read16(0x060AFF02 + 7 * r), 0xFFFFu) << r;
  EXPECT_EQ(m.read16(kPressed1), 0u);
  EXPECT_EQ(m.read16(kHeld2), 0u);
}

}  // namespace
}  // namespace kelvarn::game
