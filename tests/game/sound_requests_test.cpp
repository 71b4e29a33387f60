// The sound request queues, their flushes into the driver's slots, the waits, the pause and stop,
// and the Wenk commands that stop and start the Machine's driver.
#include <gtest/gtest.h>

#include "game/frame_words.h"
#include "game/port/page_06016000.h"
#include "game/port/page_06017000.h"
#include "sound_fixture_game.h"

namespace kelvarn::game {
namespace {

using Bytes = std::vector<uint8_t>;

// Each queueing function returns the entry count after its call, so a full queue answers 15 again
// and leaves its entries alone.
TEST_F(SoundRequestTest, FullQueuesDropTheNewEntry) {
  for (uint32_t i = 1; i <= 15; ++i) {
    EXPECT_EQ(f_06016f10(i), i);
    EXPECT_EQ(f_06016fbc(40 + i), i);
  }
  EXPECT_EQ(f_06016f10(99), 15u);
  EXPECT_EQ(f_06016fbc(99), 15u);
  // Byte 0 is the count and entry n sits at byte n, so offset 15 is the last entry: still 15 here
  // and 40 + 15 = 55 for the effects, not the refused 99.
  EXPECT_EQ(m.read8(SoundQueues::kTemplateCount + 15), 15u);
  EXPECT_EQ(m.read8(SoundQueues::kEffectCount + 15), 55u);
  EXPECT_EQ(m.read8(SoundQueues::kEffectCount + 16), 0u) << "the byte after the effect queue";
  // This queue works in 16-bit words and takes four entries. The count is at offset 0 and entry n
  // at 2n, so 0x1103 is at offset 8 and a fifth entry would have landed at offset 10.
  for (uint32_t i = 0; i < 5; ++i) f_0601704c(0x1100 + i);
  EXPECT_EQ(m.read16(SoundQueues::kRequestCount), 4u);
  EXPECT_EQ(m.read16(SoundQueues::kRequestCount + 8), 0x1103u);
  EXPECT_EQ(m.read16(SoundQueues::kRequestCount + 10), 0u);
}

// Each setter changes only its own bytes of one template and queues that template's number. The
// untouched bytes keep the fixture's pattern 16 x i + n, so byte 3 of template 5 still reads 0x35.
TEST_F(SoundRequestTest, SettersPatchTheirTemplates) {
  f_06016f24(0x31);
  f_06016f3c(0x41, 0x42, 0x43);
  f_06016f50(0x51, 0x52);
  f_06016f30(0x61);
  f_06016f60(0x71, 0x72);
  f_06016fa4(192);
  EXPECT_EQ(template_bytes(5), (Bytes{0x65, 0x15, 0x31, 0x35, 0x45, 0x55, 0x65, 0x75}));
  EXPECT_EQ(template_bytes(6), (Bytes{0x66, 0x16, 0x41, 0x42, 0x43, 0x56, 0x66, 0x76}));
  EXPECT_EQ(template_bytes(7), (Bytes{0x67, 0x17, 0x27, 0x51, 0x47, 0x52, 0x67, 0x77}));
  EXPECT_EQ(template_bytes(8), (Bytes{0x68, 0x18, 0x61, 0x38, 0x48, 0x58, 0x68, 0x78}));
  EXPECT_EQ(template_bytes(11), (Bytes{0x6B, 0x1B, 0x2B, 0x71, 0x4B, 0x72, 0x6B, 0x7B}));
  EXPECT_EQ(template_bytes(12), (Bytes{0x6C, 0x1C, 192, 192, 0x4C, 0x5C, 0x6C, 0x7C}));
  // Six calls leave seven entries in call order, because the last one queues template 15 after
  // template 12.
  EXPECT_EQ(bytes(SoundQueues::kTemplateCount, 8), (Bytes{7, 5, 6, 7, 8, 11, 12, 15}));
}

// requests_left is the request count expected after the flush. For {3, 7, 2, 2} the 3 templates
// and 7 effects need ten slots, so the eight slots are used up and both requests stay queued.
struct FlushCase {
  uint32_t templates, effects, requests;
  uint32_t requests_left;
};

class FlushTest : public SoundRequestTest, public ::testing::WithParamInterface<FlushCase> {};

// Slot k holds template k, then effect codes 40.., then request words when every effect fitted;
// requests that did not all fit stay queued; nothing past the eighth slot.
TEST_P(FlushTest, PlacesTemplatesEffectsAndRequests) {
  const FlushCase c = GetParam();
  for (uint32_t i = 0; i < c.templates; ++i) f_06016f10(i);
  for (uint32_t i = 0; i < c.effects; ++i) f_06016fbc(40 + i);
  for (uint32_t i = 0; i < c.requests; ++i) f_0601704c(0x2200 + i);
  // A marker directly behind the eighth slot shows whether the flush writes too far.
  m.write8(kCommandSlotsEnd, 0xAA);
  f_06017580();
  uint32_t k = 0;
  for (; k < c.templates && k < 8; ++k) EXPECT_EQ(slot(k), template_bytes(k)) << k;
  for (uint32_t e = 0; e < c.effects && k < 8; ++e, ++k) {
    const uint32_t code = effect_code(40 + e);
    // An effect goes out as command 1, a zero byte and its 32-bit code, high byte first. Effect 40
    // has the code 0x072828A8, which gives 1, 0, 0x07, 0x28, 0x28, 0xA8.
    EXPECT_EQ(slot(k, 6), (Bytes{1, 0, uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)})) << k;
  }
  if (c.templates + c.effects <= 8) {
    for (uint32_t r = 0; r < c.requests && k < 8; ++r, ++k) EXPECT_EQ(slot(k, 4), (Bytes{18, 0, 0x22, uint8_t(r)})) << k;
  }
  for (; k < 8; ++k) EXPECT_EQ(slot(k, 1), Bytes{0}) << k;
  EXPECT_EQ(m.read8(kCommandSlotsEnd), 0xAAu);
  EXPECT_EQ(m.read8(SoundQueues::kTemplateCount), 0u);
  EXPECT_EQ(m.read8(SoundQueues::kEffectCount), 0u);
  // The requests leave the queue together or not at all. In {2, 3, 4, 4} three of the four reach
  // slots 5 to 7, yet the count still reads 4.
  EXPECT_EQ(m.read16(SoundQueues::kRequestCount), c.requests_left);
  // The busy byte is set even when all three queues were empty.
  EXPECT_TRUE(sound_busy());
}

INSTANTIATE_TEST_SUITE_P(Queues, FlushTest,
                         ::testing::Values(FlushCase{3, 7, 2, 2}, FlushCase{8, 2, 1, 1}, FlushCase{2, 3, 4, 4},
                                           FlushCase{2, 3, 2, 0}, FlushCase{0, 0, 0, 0}, FlushCase{0, 0, 4, 0}));

// A flush that may not run yet returns without touching the slots or the queue, so the entry
// survives until a later call.
TEST_F(SoundRequestTest, FlushWaitsForTheDriverAndTheWholeStep) {
  f_06016f10(3);
  m.write8(kSoundBusy, 0x80);
  f_06017580();
  EXPECT_EQ(slot(0, 1), Bytes{0});
  EXPECT_EQ(m.read8(SoundQueues::kTemplateCount), 1u);

  m.write8(kSoundBusy, 0);
  // With one_field and sub both set the flush holds back although the driver is free; clearing sub
  // alone lets it through.
  m.one_field = true;
  m.sub = true;
  f_06017580();
  EXPECT_FALSE(sound_busy());
  EXPECT_EQ(m.read8(SoundQueues::kTemplateCount), 1u);

  m.sub = false;
  f_06017580();
  EXPECT_EQ(slot(0), template_bytes(3));
}

TEST_F(SoundRequestTest, WaitingFlushServesTheDriver) {
  start_driver(true);
  f_06016f10(2);
  f_06016fbc(5);
  f_060175a4();
  EXPECT_TRUE(sound_busy());
  // Where f_06017580 gives up on a busy driver, this flush has the driver take the slots first.
  // The log then shows slot order: 0x60 + 2 = 0x62 for the template, then command 1 for the
  // effect.
  m.write8(kSoundBusy, 0x80);
  f_060175a4();
  EXPECT_EQ(logged_codes(), (Bytes{0x62, 1}));
}

TEST_F(SoundRequestTest, ImmediateTemplateWaits) {
  // Stopped driver: one try, the wait clears the bit and the slot stays unserved.
  f_060176e8(4);
  EXPECT_FALSE(sound_busy());
  EXPECT_EQ(slot(0), template_bytes(4));
  // Handshake mode: one service takes the slot.
  start_driver(true);
  f_060176e8(4);
  EXPECT_FALSE(sound_busy());
  EXPECT_EQ(logged_codes(), Bytes{0x64});
  // Without handshake mode the driver leaves the bit; the wait still ends.
  m.write8(kHandshakeMode, 0);
  // The log grows by 0x62 although the driver does not clear the busy bit in this mode, so it is
  // the wait that leaves the bit clear.
  f_06016d70(2, kCommandTemplates);
  EXPECT_FALSE(sound_busy());
  EXPECT_EQ(logged_codes(), (Bytes{0x64, 0x62}));
  // Number 0 sends nothing; template 0 would have added 0x60 to the log.
  f_06016d70(0, kCommandTemplates);
  EXPECT_EQ(logged_codes(), (Bytes{0x64, 0x62}));
}

// The argument holds the first four bytes of a slot, and a running number is added in byte 2:
// 0x03000000 becomes 3, 0, 5, 0 in slot 5. With race kind 2 the numbers start at 1 in slot 0;
// before that, slot 0 carries effect 31 instead.
TEST_F(SoundRequestTest, PauseCommandReachesEveryPlayer) {
  f_060174a8(0x03000000);
  EXPECT_EQ(slot(0, 6), (Bytes{1, 0, 0x07, 31, 31, 0x80 + 31}));
  for (uint32_t k = 1; k < 8; ++k) EXPECT_EQ(slot(k, 4), (Bytes{3, 0, uint8_t(k), 0})) << k;
  // Cleared by hand, so that the last check sees the second call set it.
  m.write8(kSoundBusy, 0);
  m.write8(kRaceKind, 2);
  f_060174a8(0x04000000);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(slot(k, 4), (Bytes{4, 0, uint8_t(k + 1), 0})) << k;
  EXPECT_TRUE(sound_busy());
}

TEST_F(SoundRequestTest, PauseSilencesTheEnginesAndInPadPlaybackSendsTemplate23) {
  start_driver(true);
  m.write32(kEngineWords1, 300);
  m.write32(kEngineWords2, 300);
  m.write8(kRaceKind, 2);
  f_06017474();
  EXPECT_EQ(m.read32(kEngineWords1), 0u);
  EXPECT_EQ(m.read32(kEngineWords2), 0u);
  EXPECT_EQ(logged_codes(), (Bytes{3, 3, 3, 3, 3, 3, 3, 3}));
  // Template 23 is written after the eight commands were served and is still waiting: its code
  // 0x60 + 23 = 0x77 is not in the log and the busy byte is set.
  EXPECT_EQ(slot(0), template_bytes(23));
  EXPECT_TRUE(sound_busy());
}

TEST_F(SoundRequestTest, StopWritesOnlyTheTemplatesAndResetsTheStream) {
  f_06016f10(3);
  f_06016fbc(9);
  // All four bytes are nonzero, so the later check proves that the whole word is cleared and not
  // just its first byte.
  m.write32(kStreamRunning, 0x01020304);
  f_06017514();
  EXPECT_EQ(slot(0), template_bytes(3));
  EXPECT_EQ(slot(1), template_bytes(12));
  EXPECT_EQ(slot(2), template_bytes(15));
  EXPECT_EQ(slot(3), template_bytes(22));
  EXPECT_EQ(slot(4, 1), Bytes{0});
  // The stop adds 12, 15 and 22 behind the queued 3 and copies all four to the slots, but unlike
  // f_06017580 it leaves both counts standing.
  EXPECT_EQ(m.read8(SoundQueues::kTemplateCount), 4u);
  EXPECT_EQ(m.read8(SoundQueues::kEffectCount), 1u);
  EXPECT_EQ(m.read32(kStreamRunning), 0u);
  EXPECT_EQ(m.read32(kStreamStep), kStreamIdle);
}

// Levels at indices 6, 5, 4 every 10 frames; the 0 level at index 3 is sent and ends the fade.
TEST_F(SoundRequestTest, VolumeFadeSendsEachLevelUntilZero) {
  // The 200 at index 7 is passed over at the start, and 9, 0 and 40 lie below the level that ends
  // the fade, so none of these may turn up in the list.
  const uint8_t levels[] = {9, 0, 40, 0, 80, 120, 160, 200};
  for (uint32_t i = 0; i < 8; ++i) m.write8(0x060173A4 + i, levels[i]);
  f_06017360(10);
  std::vector<std::pair<uint32_t, uint32_t>> sent;  // frame, level
  for (uint32_t frame = 1; frame <= 60; ++frame) {
    f_06017374();
    // A nonzero count marks a frame in which a level was sent. It is reset below so that the next
    // one can be told apart.
    if (m.read8(SoundQueues::kTemplateCount) != 0) {
      EXPECT_EQ(bytes(SoundQueues::kTemplateCount, 3), (Bytes{2, 12, 15}));
      sent.emplace_back(frame, m.read8(kCommandTemplates + 8 * 12 + 2));
      m.write8(SoundQueues::kTemplateCount, 0);
    }
  }
  EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 160}, {11, 120}, {21, 80}, {31, 0}}));
  EXPECT_EQ(m.read8(kVolumeFadeOn), 0u);
  // Started this way, the first tick takes index 5, level 120, where f_06017360 began at index 6
  // with 160.
  f_0601734c(3);
  f_06017374();
  EXPECT_EQ(m.read8(kCommandTemplates + 8 * 12 + 2), 120u);
}

TEST_F(SoundRequestTest, EmptyingAndEngineWords) {
  f_06016f10(1);
  f_06016fbc(1);
  f_0601704c(1);
  m.write8(kVolumeFadeOn, 1);
  f_06017454();
  EXPECT_EQ(bytes(SoundQueues::kTemplateCount, 1), Bytes{0});
  EXPECT_EQ(bytes(SoundQueues::kEffectCount, 1), Bytes{0});
  EXPECT_EQ(m.read16(SoundQueues::kRequestCount), 0u);
  EXPECT_EQ(m.read8(kVolumeFadeOn), 0u);
  f_06017548();
  EXPECT_EQ(bytes(kEngineWords1, 8), (Bytes{0, 0, 0, 69, 0, 0, 0, 0}));
  EXPECT_EQ(m.read32(kEngineWords2), 69u);
  f_0601753c();
  EXPECT_EQ(m.read32(kEngineWords1), 0u);
  EXPECT_EQ(m.read32(kEngineWords2), 0u);
}

TEST_F(SoundRequestTest, WenkCommandsStopAndStartTheDriver) {
  // The start comes first, so that the stopped state checked next is a real change.
  f_06017a5c();
  EXPECT_TRUE(m.sound.running);
  f_06017a82();
  EXPECT_FALSE(m.sound.running);
  f_06017a08();
  EXPECT_EQ(m.read8(0x2010005F), 2u);
  EXPECT_EQ(m.read8(0x20100063) & 1, 0u);
}

TEST_F(SoundRequestTest, AreaMapMarkingStopsAtItsEnd) {
  // An entry is 8 bytes and is marked by 0x80 in its byte 4. The clearing runs 16 bytes past the
  // end, so a mark in a 33rd entry would show at kAreaMapEnd + 4.
  for (uint32_t a = kAreaMap; a < kAreaMapEnd + 16; ++a) m.write8(a, 0);
  f_06016d90();
  EXPECT_EQ(m.read8(kAreaMap + 4), 0x80u);
  EXPECT_EQ(m.read8(kAreaMapEnd - 4), 0x80u);
  EXPECT_EQ(m.read8(kAreaMapEnd + 4), 0u) << "a map without its end marker is walked 32 entries";
  for (uint32_t a = kAreaMap; a < kAreaMapEnd; ++a) m.write8(a, 0);
  // 0xFF in the first byte of entry 2 ends the walk, so the marks at 4 and 12 are made and the one
  // at 20 is not.
  m.write8(kAreaMap + 16, 0xFF);
  f_06016d90();
  EXPECT_EQ(bytes(kAreaMap + 4, 1), Bytes{0x80});
  EXPECT_EQ(bytes(kAreaMap + 12, 1), Bytes{0x80});
  EXPECT_EQ(bytes(kAreaMap + 20, 1), Bytes{0});
}

TEST_F(SoundRequestTest, PlayerStateIsSigned) {
  // The second argument picks a longword, and its top byte picks a two-byte state entry: 1 leads
  // to offset 2 and 5 to offset 10. The byte found there is sign-extended, so 0x81 returns as
  // 0xFFFFFF81.
  m.write32(0x06050000, 0x01000000);
  m.write32(0x06050004, 0x05000000);
  m.write8(kPlayerStates + 2, 0x81);
  m.write8(kPlayerStates + 10, 3);
  EXPECT_EQ(f_06016f04(0x06050000, 0), 0xFFFFFF81u);
  EXPECT_EQ(f_06016f04(0x06050000, 1), 3u);
}

TEST_F(SoundRequestTest, PeripheralBytesPointer) {
  EXPECT_EQ(f_060179e0().value, 0u);
  // The byte tested lies 12 bytes into the block whose address is returned; while it is 0 the
  // pointer is null.
  m.write8(0x0603DAAC, 1);
  EXPECT_EQ(f_060179e0().value, 0x0603DAA0u);
}

TEST_F(SoundRequestTest, StreamStartCheck) {
  // The start follows three links: table entry 3 to the chunk list, the list to its first
  // descriptor, and the descriptor to the data address and length. It only prepares the stream, so
  // the running byte is still 0 afterwards.
  m.write32(0x00299BE8 + 4 * 3, 0x06060000);
  m.write32(0x06060000, 0x06060100);
  m.write32(0x06060100, 0x06070000);
  m.write32(0x06060104, 900);
  m.write8(kStreamRequest, 3);
  f_0601708c();
  EXPECT_EQ(m.read32(kStreamRunning), 0u);
  EXPECT_EQ(m.read32(kStreamStep), 0x060170D0u);
  EXPECT_EQ(m.read32(0x060AAA4C), 0x06070000u);
  EXPECT_EQ(m.read32(0x060AAA50), 900u);
  EXPECT_EQ(m.read32(0x060AAA54), 0x25A7D000u);
  EXPECT_EQ(m.read32(0x060AAA58), 0x06060000u);

  // A request while a stream runs stops it first and stays.
  m.write32(0x06017310, 0x0B000000);
  m.write8(kStreamRunning, 1);
  m.write8(kStreamRequest, 3);
  f_0601708c();
  EXPECT_EQ(m.read8(kStreamRunning), 0u);
  EXPECT_EQ(m.read8(kStreamRequest), 3u);
  EXPECT_EQ(m.read32(kStreamStep), kStreamIdle);
  EXPECT_EQ(slot(0, 4), (Bytes{0x0B, 0, 0, 0}));
  EXPECT_TRUE(sound_busy());

  // With the driver busy the stop step waits for a later field.
  m.write8(kStreamRunning, 1);
  // The slots written by the stop above are still unserved, so the step stores its own retry
  // address and leaves the stream running.
  f_060172e8();
  EXPECT_EQ(m.read8(kStreamRunning), 1u);
  EXPECT_EQ(m.read32(kStreamStep), 0x060172ECu);
}

}  // namespace
}  // namespace kelvarn::game
