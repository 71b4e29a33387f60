// The sound output's field step over fake voices: samples queued, dropped and missed, the CD
// levels from the sound processor's registers, pausing and the playback rate.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "app/cdda_levels.h"
#include "fake_voice.h"
#include "machine/machine.h"

namespace kelvarn::app {
namespace {

// The machine is one shared instance, so it is reset before each test to keep samples and CD state
// from leaking between them. The reference m is bound before SetUp runs, so the tests count on the
// reset keeping the same instance in place.
class HostAudioFields : public testing::Test {
 protected:
  void SetUp() override { orv::Machine::reset_for_tests(); }

  // Gives the sound system `frames` frames to hand out: left = first + k, right = -(first + k).
  void produce(size_t frames, int16_t first) {
    for (size_t k = 0; k < frames; ++k) {
      m.sound.out.push_back(int16_t(first + k));
      m.sound.out.push_back(int16_t(-(first + int16_t(k))));
    }
  }

  // Repeats the pattern of produce() as the bytes a voice should receive: 16-bit samples in host
  // byte order, left then right, four bytes a frame, so 735 frames give 2940 bytes.
  static std::vector<uint8_t> bytes_of(size_t frames, int16_t first) {
    std::vector<int16_t> samples;
    for (size_t k = 0; k < frames; ++k) {
      samples.push_back(int16_t(first + k));
      samples.push_back(int16_t(-(first + int16_t(k))));
    }
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
  }

  orv::Machine& m = orv::Machine::instance();
  FakeAudio fake;
};

TEST_F(HostAudioFields, EachFieldsSamplesGoInOneBufferOfAtMost2048Frames) {
  produce(735, 100);
  fake.audio->push_field(m);
  ASSERT_EQ(fake.sound->submitted.size(), 1u);
  EXPECT_EQ(fake.sound->submitted[0], bytes_of(735, 100));
  EXPECT_EQ(fake.audio->counters().queued, 1u);
  // More than a buffer holds: 2048 frames now, the rest with the next field.
  produce(2100, 1000);
  fake.audio->push_field(m);
  fake.audio->push_field(m);
  ASSERT_EQ(fake.sound->submitted.size(), 3u);
  EXPECT_EQ(fake.sound->submitted[1], bytes_of(2048, 1000));
  // The rest carries on at 1000 + 2048 = 3048, so no frame is lost or repeated at the split.
  EXPECT_EQ(fake.sound->submitted[2], bytes_of(52, 1000 + 2048));
  EXPECT_EQ(fake.audio->counters().queued, 3u);
}

TEST_F(HostAudioFields, AFieldWithoutSamplesQueuesNothingButFeedsTheCd) {
  produce(10, 0);
  fake.audio->push_field(m);
  // Empties the voice, so a push that looked at the queue again would report 0 instead of the 1
  // checked below.
  fake.sound->play(1);
  m.cd.status = orv::CdState::kPlaying;
  m.cd.position = 150;
  m.cd.end = 1000;
  fake.audio->push_field(m);
  EXPECT_EQ(fake.sound->submitted.size(), 1u);
  // The count of the latest push stands, and an empty field is no underrun.
  EXPECT_EQ(fake.audio->counters().queued, 1u);
  EXPECT_EQ(fake.audio->counters().found_empty, 0u);
  // One push queues six CD buffers at once, even though this output was made without a disc.
  EXPECT_EQ(fake.cdda->submitted.size(), 6u);
}

TEST_F(HostAudioFields, AFullVoiceDropsTheFieldAndCountsIt) {
  // Seven queued buffers are the limit: the six held here leave room for one more, and the field
  // after that is dropped.
  fake.sound->hold(6);
  produce(735, 1);
  fake.audio->push_field(m);
  EXPECT_EQ(fake.sound->submitted.size(), 1u);
  EXPECT_EQ(fake.audio->counters().queued, 7u);
  EXPECT_EQ(fake.audio->counters().dropped, 0u);
  produce(735, 2);
  fake.audio->push_field(m);
  EXPECT_EQ(fake.sound->submitted.size(), 1u);
  EXPECT_EQ(fake.audio->counters().queued, 7u);
  EXPECT_EQ(fake.audio->counters().dropped, 1u);
  // The dropped field's samples are gone: the next one queues only its own.
  fake.sound->play(7);
  // Starts at 3 where the dropped field started at 2, so leftover samples would show in the bytes.
  produce(735, 3);
  fake.audio->push_field(m);
  ASSERT_EQ(fake.sound->submitted.size(), 2u);
  EXPECT_EQ(fake.sound->submitted[1], bytes_of(735, 3));
  EXPECT_EQ(fake.audio->counters().dropped, 1u);
}

TEST_F(HostAudioFields, AnEmptyQueueAfterTheFirstBufferIsAnUnderrun) {
  produce(735, 0);
  fake.audio->push_field(m);  // the first buffer finds the queue empty: no underrun yet
  EXPECT_EQ(fake.audio->counters().found_empty, 0u);
  produce(735, 0);
  fake.audio->push_field(m);  // one still queued
  EXPECT_EQ(fake.audio->counters().found_empty, 0u);
  // Both buffers are played, so the next field with samples finds the voice empty and counts one
  // underrun.
  fake.sound->play(2);
  produce(735, 0);
  fake.audio->push_field(m);
  EXPECT_EQ(fake.audio->counters().found_empty, 1u);
  EXPECT_EQ(fake.audio->counters().queued, 1u);
}

TEST_F(HostAudioFields, BuffersTakeTurnsSoNoQueuedOneIsRefilled) {
  for (int field = 0; field < 20; ++field) {
    produce(100, int16_t(field * 100));
    fake.audio->push_field(m);
    // Playing one buffer per field keeps the queue from reaching its limit, so all 20 fields are
    // submitted.
    fake.sound->play(1);
  }
  std::set<const uint8_t*> distinct(fake.sound->addresses.begin(), fake.sound->addresses.end());
  // Eight buffers against at most seven queued leave one free to fill. Reuse in strict order makes
  // that free one the oldest, which has already been played.
  EXPECT_EQ(distinct.size(), 8u);
  for (size_t k = 8; k < fake.sound->addresses.size(); ++k)
    EXPECT_EQ(fake.sound->addresses[k], fake.sound->addresses[k - 8]);
}

TEST_F(HostAudioFields, PauseStopsTheCdVoiceFirstAndRateReachesBoth) {
  fake.audio->set_paused(true);
  fake.audio->set_paused(false);
  // The two voices share one log, so the order between them can be checked: the CD voice goes
  // first both when stopping and when starting.
  EXPECT_EQ(*fake.log, (std::vector<std::string>{"cdda stop", "sound stop", "cdda start", "sound start"}));
  fake.audio->set_rate(1.0015);
  EXPECT_EQ(fake.cdda->ratio, 1.0015f);
  EXPECT_EQ(fake.sound->ratio, 1.0015f);
}

// Register images with the CD inputs' sends and the master volume set.
std::vector<uint8_t> registers(uint8_t left_send, uint8_t right_send, uint8_t master) {
  // The image is as long as the chip's register array further down; everything but the two sends
  // and the master volume stays zero.
  std::vector<uint8_t> regs(0xEE4, 0);
  regs[0x217] = left_send;
  regs[0x237] = right_send;
  regs[0x401] = master;
  return regs;
}

// The level sits in the top three bits and the pan in the low five: send(6, 0x11) is 0xD1. A pan
// above 0x1F would spill into the level.
constexpr uint8_t send(int level, int pan) { return uint8_t(level << 5 | pan); }

TEST(HostAudioCddaLevels, SendsAndMasterVolumeGiveTheMatrix) {
  struct Case {
    const char* name;
    std::vector<uint8_t> regs;
    // Output by output, the gain from the left CD input and then from the right: left from left,
    // left from right, right from left, right from right.
    std::array<float, 4> matrix;
  };
  // 10^(-6/20) = 0.501187, 10^(-3/20) = 0.707946, 10^(-9/20) = 0.354813.
  const std::vector<Case> cases = {
      {"hard left and hard right", registers(send(7, 0x1F), send(7, 0x0F), 15), {1, 0, 0, 1}},
      {"both centred", registers(send(7, 0x00), send(7, 0x10), 15), {1, 1, 1, 1}},
      {"hard right and hard left", registers(send(7, 0x0F), send(7, 0x1F), 15), {0, 1, 1, 0}},
      {"level 0 silences", registers(send(0, 0x1F), send(0, 0x00), 15), {0, 0, 0, 0}},
      {"master 0 of the high bits", registers(send(7, 0), send(7, 0), 0xF0), {0.0056234f, 0.0056234f, 0.0056234f, 0.0056234f}},
      {"level 6, master 13, pan 3 and 0x11",
       registers(send(6, 0x03), send(6, 0x11), 13),
       {0.0891251f, 0.2511886f, 0.2511886f, 0.1778279f}},
  };
  // In the last case level 6 and master 13 take 6 dB each. Pan 3 takes 9 dB more off the left
  // output, 21 in all or 0.0891, and pan 0x11 takes 3 dB off the right, 15 in all or 0.1778.
  // Master counts only its low four bits at 3 dB a step, so 0xF0 means 45 dB down, not silence.
  for (const Case& c : cases) {
    const auto levels = cdda_levels(c.regs);
    ASSERT_TRUE(levels) << c.name;
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR((*levels)[k], c.matrix[k], 1e-6) << c.name << " entry " << k;
  }
  // A register image too short to hold the master volume gives nothing.
  EXPECT_FALSE(cdda_levels(std::vector<uint8_t>(0x401, 0xFF)));
  // The master volume is at index 0x401, so 0x402 bytes is the shortest image that holds it.
  EXPECT_TRUE(cdda_levels(std::vector<uint8_t>(0x402, 0xFF)));
}

TEST(HostAudioCddaLevels, UnityLevelsAreExact) {
  const auto levels = cdda_levels(registers(send(7, 0x1F), send(7, 0x0F), 15));
  ASSERT_TRUE(levels);
  // Compared without a tolerance: full level must pass the CD samples through with a gain of
  // exactly 1.
  EXPECT_EQ(*levels, (std::array<float, 4>{1, 0, 0, 1}));
}

TEST(HostAudioCddaMatrix, SetOnlyForTwoToEightOutputs) {
  // Covers both edges of the range: 1 and 9 outputs must leave the voice's matrix alone.
  for (const uint32_t outputs : {1u, 2u, 6u, 8u, 9u}) {
    FakeAudio fake(nullptr, outputs);
    fake.audio->set_cdda_matrix(registers(send(7, 0x1F), send(7, 0x0F), 15));
    if (outputs < 2 || outputs > 8) {
      EXPECT_EQ(fake.cdda->matrix_sets, 0u) << outputs;
      continue;
    }
    EXPECT_EQ(fake.cdda->matrix_outputs, outputs);
    // Two entries per output, so index 3 is the right input on the second output. Outputs past the
    // first two get no CD sound.
    std::vector<float> expected(outputs * 2, 0.0f);
    expected[0] = 1;
    expected[3] = 1;
    EXPECT_EQ(fake.cdda->matrix, expected) << outputs;
    EXPECT_EQ(fake.sound->matrix_sets, 0u);
  }
  FakeAudio fake;
  // No registers give no levels, and the matrix already on the voice stays as it is.
  fake.audio->set_cdda_matrix({});
  EXPECT_EQ(fake.cdda->matrix_sets, 0u);
}

TEST(HostAudioCddaLevels, RegistersComeFromTheSoundChipOnceItIsThere) {
  struct WithChip {
    struct {
      std::array<uint8_t, 0xEE4> regs{};
    } chip;
  } with_chip;
  const auto regs = sound_registers(with_chip);
  // The same address shows that the result is a view of the chip's own array, not a copy, so it
  // must not outlive the chip.
  EXPECT_EQ(regs.data(), with_chip.chip.regs.data());
  EXPECT_EQ(regs.size(), 0xEE4u);
  struct WithoutChip {
  } without_chip;
  EXPECT_TRUE(sound_registers(without_chip).empty());
}

}  // namespace
}  // namespace kelvarn::app
