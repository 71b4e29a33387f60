// The sound stream: chunk lists copied into the two halves of the sound RAM buffer in step with
// the half the driver plays (0x25A007A0, set by the test), the zero padding after the data, the
// start and stop commands, and the steps reached through the registry.
#include <gtest/gtest.h>

#include "game/port/page_06017000.h"
#include "game/port_registry.h"
#include "sound_fixture_game.h"

namespace kelvarn::game {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kList = 0x06060000, kDescriptors = 0x06060100;
constexpr uint32_t kHalf0 = 0x25A7D000, kHalf1 = 0x25A7E000, kBufferEnd = 0x25A7F000;
constexpr uint32_t kPlayed = 0x25A007A0;
constexpr uint32_t kHalfOffset = 0x060AAA47, kChunkOffset = 0x060AAA46;
constexpr uint32_t kWordsLeft = 0x060AAA50, kDestination = 0x060AAA54, kSource = 0x060AAA4C;

class SoundStreamTest : public SoundRequestTest {
 protected:
  void SetUp() override {
    SoundRequestTest::SetUp();
    register_port_handlers(m);
    m.write32(0x060172DC, 0x0A000001);
    m.write32(0x060172E0, 0x02030405);
    m.write32(0x060172E4, 0x06070809);
    m.write32(0x06017310, 0x0B000000);
    for (uint32_t at = kHalf0; at < kBufferEnd; at += 4) m.write32(at, 0xEEEEEEEE);
  }
  // Stream 3's chunk list: chunk c has `words` words 0x10000 x (c + 1) + i at 0x06080000 + 0x4000 c.
  void chunks(std::initializer_list<uint32_t> words) {
    m.write32(0x00299BE8 + 4 * 3, kList);
    uint32_t c = 0;
    for (uint32_t n : words) {
      const uint32_t descriptor = kDescriptors + 8 * c, data = chunk_data(c);
      m.write32(kList + 4 * c, descriptor);
      m.write32(descriptor, data);
      m.write32(descriptor + 4, n);
      for (uint32_t i = 0; i < n; ++i) m.write32(data + 4 * i, word(c, i));
      ++c;
    }
    m.write32(kList + 4 * c, 0);
  }
  static uint32_t chunk_data(uint32_t c) { return 0x06080000 + 0x4000 * c; }
  static uint32_t word(uint32_t c, uint32_t i) { return 0x10000 * (c + 1) + i; }
  void request() {
    m.write8(kStreamRequest, 3);
    f_0601708c();
  }
  // The driver has taken the slots.
  void served() { m.write8(kSoundBusy, 0); }
  void fields(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) f_060170c4();
  }
  uint32_t at(uint32_t buffer_word) const { return m.read32(kHalf0 + 4 * buffer_word); }
  uint32_t step() const { return m.read32(kStreamStep); }
  // Every buffer word from..to (exclusive) is 0.
  void expect_zeros(uint32_t from, uint32_t to) const {
    for (uint32_t w = from; w < to; ++w) ASSERT_EQ(at(w), 0u) << w;
  }
};

// Data of 300 words: the first half padded, the short start, zeros over the second half, and the
// stop once the driver plays the padded half.
TEST_F(SoundStreamTest, DataWithinTheFirstHalf) {
  chunks({300});
  request();
  f_060170c4();
  EXPECT_EQ(step(), 0x0601727Cu);
  EXPECT_EQ(at(0), word(0, 0));
  EXPECT_EQ(at(299), word(0, 299));
  expect_zeros(300, 1024);
  EXPECT_EQ(at(1024), 0xEEEEEEEEu);
  EXPECT_EQ(m.read8(kHalfOffset), 1u);
  EXPECT_EQ(m.read32(kDestination), kHalf1);

  m.write8(kSoundBusy, 0x80);
  f_060170c4();
  EXPECT_EQ(step(), 0x0601727Cu) << "the start waits for the driver";
  served();
  f_060170c4();
  EXPECT_EQ(m.read8(kStreamRunning), 1u);
  EXPECT_EQ(step(), 0x06017238u);
  EXPECT_EQ(slot(0, 12), (Bytes{0x0A, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(sound_busy());

  fields(15);
  EXPECT_EQ(m.read32(kDestination), kBufferEnd - 4 * 64);
  EXPECT_EQ(at(2047), 0xEEEEEEEEu);
  fields(1);
  expect_zeros(1024, 2048);
  fields(1);
  EXPECT_EQ(step(), 0x0601726Cu);
  EXPECT_EQ(m.read32(kDestination), kBufferEnd) << "nothing written past the buffer";
  fields(3);
  EXPECT_EQ(step(), 0x0601726Cu);
  m.write8(kPlayed, 1);
  f_060170c4();
  EXPECT_EQ(step(), 0x060172ECu) << "the driver has not taken the start yet";
  served();
  f_060170c4();
  EXPECT_EQ(step(), kStreamIdle);
  EXPECT_EQ(m.read8(kStreamRunning), 0u);
  EXPECT_EQ(slot(0, 4), (Bytes{0x0B, 0, 0, 0}));
}

// 1500 + 600 words: the second half in 64-word steps across the chunk boundary, each turn of the
// half waiting for the driver, then the padding and the stop.
TEST_F(SoundStreamTest, DataFillingBothHalvesInStep) {
  chunks({1500, 600});
  request();
  f_060170c4();
  EXPECT_EQ(step(), 0x060172ACu);
  f_060170c4();
  EXPECT_EQ(step(), 0x06017164u);
  EXPECT_EQ(slot(0, 4), (Bytes{0x0A, 0, 0, 1}));
  served();
  fields(16);
  EXPECT_EQ(at(1023), word(0, 1023));
  EXPECT_EQ(at(1499), word(0, 1499));
  EXPECT_EQ(at(1500), word(1, 0));
  EXPECT_EQ(at(2047), word(1, 547));
  EXPECT_EQ(m.read32(kDestination), kBufferEnd);

  // The driver still plays half 0: the step returns at once.
  fields(2);
  EXPECT_EQ(m.read32(kDestination), kBufferEnd);
  EXPECT_EQ(at(0), word(0, 0));
  m.write8(kPlayed, 1);
  f_060170c4();
  EXPECT_EQ(m.read8(kHalfOffset), 0u);
  EXPECT_EQ(at(51), word(1, 599));
  expect_zeros(52, 64);
  EXPECT_EQ(at(64), word(0, 64));
  EXPECT_EQ(step(), 0x060171F4u);
  fields(15);
  expect_zeros(52, 1024);
  EXPECT_EQ(m.read32(kDestination), kHalf1);
  fields(1);
  EXPECT_EQ(step(), 0x060171F4u) << "the padded half is not played yet";
  m.write8(kPlayed, 0);
  f_060170c4();
  EXPECT_EQ(step(), 0x06017238u);
  EXPECT_EQ(m.read32(kDestination), kHalf1);
  EXPECT_EQ(at(1024), word(0, 1024));
  fields(16);
  expect_zeros(1024, 2048);
  EXPECT_EQ(step(), 0x06017238u);
  m.write8(kPlayed, 1);
  f_060170c4();
  EXPECT_EQ(step(), kStreamIdle) << "the driver plays the half of zeros: stop";
  EXPECT_EQ(slot(0, 4), (Bytes{0x0B, 0, 0, 0}));
}

TEST_F(SoundStreamTest, ChunkBoundariesOfTheFirstHalf) {
  // A chunk of exactly 1024 words is used up and the next one taken at once.
  chunks({1024, 100});
  request();
  f_060170c4();
  EXPECT_EQ(step(), 0x060172ACu);
  EXPECT_EQ(m.read8(kChunkOffset), 4u);
  EXPECT_EQ(m.read32(kWordsLeft), 100u);
  EXPECT_EQ(m.read32(kSource), chunk_data(1));
  // Chunks of 1000 and 24 fill the half exactly and leave the second chunk empty.
  chunks({1000, 24, 50});
  request();
  f_060170c4();
  EXPECT_EQ(step(), 0x060172ACu);
  EXPECT_EQ(at(1023), word(1, 23));
  EXPECT_EQ(m.read8(kChunkOffset), 4u);
  EXPECT_EQ(m.read32(kWordsLeft), 0u);
  // A chunk shorter than the rest of the copy: the copy goes on into the next one.
  chunks({1000, 10, 500});
  request();
  f_060170c4();
  EXPECT_EQ(at(999), word(0, 999));
  EXPECT_EQ(at(1000), word(1, 0));
  EXPECT_EQ(at(1009), word(1, 9));
  EXPECT_EQ(at(1010), word(2, 0));
  EXPECT_EQ(at(1023), word(2, 13));
  EXPECT_EQ(m.read8(kChunkOffset), 8u);
  EXPECT_EQ(m.read32(kWordsLeft), 486u);
  EXPECT_EQ(m.read32(kSource), chunk_data(2) + 4 * 14);
  EXPECT_EQ(m.read32(kDestination), kHalf1);
}

TEST_F(SoundStreamTest, RequestWhileRunningStopsFirstThenStarts) {
  chunks({2000});
  request();
  fields(2);
  served();
  m.write8(kStreamRequest, 3);
  f_06017580();
  EXPECT_EQ(step(), kStreamIdle);
  EXPECT_EQ(m.read8(kStreamRequest), 3u);
  EXPECT_EQ(slot(0, 4), (Bytes{0x0B, 0, 0, 0}));
  served();
  f_06017580();
  EXPECT_EQ(step(), 0x060170D0u);
  EXPECT_EQ(m.read8(kStreamRequest), 0u);
}

TEST_F(SoundStreamTest, IdleAndUnknownSteps) {
  f_06017080();
  f_060170c4();
  EXPECT_EQ(step(), kStreamIdle);
  m.write32(kStreamStep, 0x06017300);
  EXPECT_EQ(fatal_text([] { f_060170c4(); }), "call to unported code at 0x06017300 (field 0)");
}

}  // namespace
}  // namespace kelvarn::game
