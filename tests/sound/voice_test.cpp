/*
 * Plays notes, controllers and commands into the sound driver and checks what comes out: voice
 * state, chip registers, channel values and error bits in sound RAM. Note helpers feed events to
 * the driver, and the checks then read the shared driver state directly. Vibrato, pitch envelopes
 * and bends reach a voice only through sequencer ticks, so those tests count ticks exactly. The
 * last test needs no driver and compares the pitch tables with their formula and known points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "driver_fixture.h"
#include "sound/pitch_tables.h"
#include "sound/voice_math.h"

namespace kelvarn::sound {
namespace {

// These are the MIDI status nibbles less 8: note-on 0x9 becomes 1, pitch bend 0xE becomes 6.
constexpr uint8_t kNoteOff = 0, kNoteOn = 1, kControl = 3, kProgram = 4, kBend = 6;

class VoiceTest : public DriverTest {
 protected:
  void on(uint8_t channel, uint8_t key, uint8_t velocity = 100) { midi(kNoteOn, channel, key, velocity); }
  void off(uint8_t channel, uint8_t key) { midi(kNoteOff, channel, key, 0); }
  // The voices sounding the key on group 0.
  int voices_of(uint8_t key) const {
    int n = 0;
    // Matches on the key alone, not the channel, and counts voices rather than notes, so one note
    // on two layers gives 2.
    for (const VoiceState& v : sound.voices) n += (v.state & kSounding) && v.key == key;
    return n;
  }
};

TEST_F(VoiceTest, NoteOnProgramsTheSlotFromTheLayer) {
  on(0, 64, 127);  // only layer 1 covers key 64
  ASSERT_EQ(sounding(), 1u);
  const uint32_t r = 32 * 0;  // the first voice of the ring
  EXPECT_EQ(reg8(r) & 0x18, 0x08);  // keyed on
  EXPECT_EQ(reg8(r + 1), 0x22);     // loop mode 1, start 0x20400 = the sample in the bank
  EXPECT_EQ(reg16(r + 2), 0x0400);
  EXPECT_EQ(reg16(r + 6), 64);      // loop end
  EXPECT_EQ(reg8(r + 9), 0x1F);
  EXPECT_EQ(reg8(r + 11), 0x0F);
  EXPECT_EQ(reg8(r + 13), 0);       // total level at velocity 127
  EXPECT_EQ(reg8(r + 22), 0xE0);
  // A third of an octave: (2^(4/12) - 1) x 1024 = 266.16, cut to 266, with octave 0 in the bits
  // above.
  EXPECT_EQ(reg16(r + 0x10), 266);  // four semitones above the base key
  EXPECT_TRUE(sound.chip.params[0].key_on);
}

TEST_F(VoiceTest, TotalLevelAndPitchRegisters) {
  const struct {
    uint8_t key, velocity;
    uint8_t level;
    uint16_t pitch;
  } cases[] = {{60, 127, 0, 0}, {72, 64, 126, 0x0800}, {66, 127, 0, 0x01A8}, {48, 1, 252, 0x7800}};
  for (const auto& c : cases) {
    on(1, c.key, c.velocity);
    // Successive notes land on different voices, so the register base comes from the newest layer
    // entry.
    const uint32_t v = sound.layer_list[sound.layer_index - 1].voice;
    EXPECT_EQ(reg8(32 * v + 13), c.level) << int(c.key);
    EXPECT_EQ(reg16(32 * v + 0x10), c.pitch) << int(c.key);
    off(1, c.key);
  }
}

TEST_F(VoiceTest, TwoLayersBelowKey64AndVelocityZeroReleases) {
  on(0, 40);
  EXPECT_EQ(voices_of(40), 2);
  on(0, 40, 0);
  EXPECT_EQ(voices_of(40), 0);
  EXPECT_EQ(sound.free_voices, 32);
  EXPECT_EQ(reg8(0) & 0x18, 0);  // keyed off
  off(0, 40);
  EXPECT_EQ(ram[0x416] & 0x04, 0x04);  // a note-off with nothing sounding
}

TEST_F(VoiceTest, WithAllVoicesSoundingTheOldestIsTaken) {
  // Keys from 64 up use one layer each, so 32 notes fill exactly 32 voices.
  for (uint8_t k = 0; k < 32; ++k) on(0, uint8_t(64 + k));
  EXPECT_EQ(sounding(), 32u);
  EXPECT_EQ(sound.voices[0].key, 64);
  on(0, 100);
  EXPECT_EQ(sound.voices[0].key, 100);  // the first note's voice
  EXPECT_EQ(voices_of(64), 0);
  EXPECT_EQ(sounding(), 32u);
  // The second note got voice 8, not 1: the ring spreads neighbouring notes over different groups
  // of eight.
  EXPECT_EQ(sound.voices[8].key, 65);
}

TEST_F(VoiceTest, ReleasedVoiceIsTheLastToBeTakenAgain) {
  on(0, 64);
  on(0, 65);
  off(0, 64);  // voice 0 is now the most recently freed
  // Thirty notes use up the voices not yet played, leaving voice 0 as the only free one.
  for (uint8_t k = 0; k < 30; ++k) on(0, uint8_t(70 + k));
  EXPECT_EQ(sound.voices[0].state & kSounding, 0);
  on(0, 110);
  EXPECT_EQ(sound.voices[0].key, 110);
}

TEST_F(VoiceTest, SingleNoteModeStack) {
  midi(kProgram, 2, 1, 0);
  on(2, 62, 100);
  on(2, 65, 90);
  EXPECT_EQ(sounding(), 1u);  // the same voice moves to the new key
  EXPECT_EQ(voices_of(65), 1);
  off(2, 65);
  EXPECT_EQ(voices_of(62), 1);  // back to the older key
  // Going back to key 62 keeps the velocity of the later note, 90, not the 100 that key 62 was
  // struck with.
  EXPECT_EQ(sound.voices[0].velocity, 90);
  off(2, 62);
  EXPECT_EQ(sounding(), 0u);
  on(2, 62);
  on(2, 65);
  off(2, 62);  // the older key first: only taken off the stack
  EXPECT_EQ(voices_of(65), 1);
  EXPECT_EQ(ram[0x416] & 0x01, 0x01);
  off(2, 65);
  EXPECT_EQ(sounding(), 0u);
  midi(kProgram, 2, 0, 0);  // back to a program without a layer mode: notes release again
  on(2, 40);
  off(2, 40);
  EXPECT_EQ(sounding(), 0u);
}

TEST_F(VoiceTest, FullMidiRingIsDrainedBeforeAPushSoNoNoteOffIsLost) {
  on(0, 100);
  ASSERT_EQ(voices_of(100), 1);
  // Queued first and not drained, so the 300 events behind it would push it out if a full ring
  // dropped its oldest entry.
  sound.push_midi_event(kNoteOff, 0, 100, 0);
  for (int i = 0; i < 300; ++i) sound.push_midi_event(kControl, 0, 7, uint8_t(i & 127));
  sound.drain_midi_events();
  EXPECT_EQ(voices_of(100), 0);
  // The last controller value is 299 & 127 = 43, stored as 44, so the newest event also got
  // through.
  EXPECT_EQ(sound.channels[0].volume, (299 & 127) + 1);
}

TEST_F(VoiceTest, SustainHoldsNotesUntilThePedalRises) {
  midi(kControl, 0, 64, 127);
  on(0, 70);
  off(0, 70);
  EXPECT_EQ(voices_of(70), 1);
  on(0, 71);
  midi(kControl, 0, 64, 0);
  EXPECT_EQ(voices_of(70), 0);
  EXPECT_EQ(voices_of(71), 1);  // still held
}

TEST_F(VoiceTest, PitchBendByRange) {
  for (uint8_t range = 0; range < 16; ++range) {
    ram[test::kFixtureToneBank + 0x100] = range;
    // The high 7 bits at 64 make 64 x 128 = 8192, the centre, which must give no bend whatever the
    // range.
    midi(kBend, 0, 0, 64);
    EXPECT_EQ(sound.channels[0].bend, 0) << int(range);
  }
  ram[test::kFixtureToneBank + 0x100] = 12;
  midi(kBend, 0, 0, 0);
  // A semitone is 256 units, so range 12 reaches 12 x 256 = 3072 down. Upward the largest value,
  // 16383, is only 8191 above the centre, so the bend stops just short of 3072.
  EXPECT_EQ(sound.channels[0].bend, -3072);
  midi(kBend, 0, 127, 127);
  EXPECT_EQ(sound.channels[0].bend, 3070);
  ram[test::kFixtureToneBank + 0x100] = 14;
  midi(kBend, 0, 0, 0);
  EXPECT_EQ(sound.channels[0].bend, -9216);  // 36 semitones
}

TEST_F(VoiceTest, ErrorBits) {
  // The order matters: edits to the tone bank stay in place for later steps, and the bank is taken
  // away last because the earlier cases need it.
  midi(kProgram, 1, 1, 0);
  on(1, 50);  // program 1 covers 60-72 only
  EXPECT_EQ(ram[0x421] & 0x01, 0x01);
  EXPECT_EQ(sounding(), 0u);
  midi(kProgram, 1, 28, 0);  // 2 x 28 + 8 is past the program table
  EXPECT_EQ(ram[0x423] & 0x20, 0x20);
  midi(kControl, 1, 5, 0);
  EXPECT_EQ(ram[0x422] & 0x40, 0x40);
  ram[test::kFixtureToneBank + 0x202] = 0x80;
  on(1, 62);
  EXPECT_EQ(ram[0x417] & 0x20, 0x20);
  // 33 layers covering the key.
  ram[test::kFixtureToneBank + 0x102] = 32;
  // The count field holds one less than the number of layers. Each 32-byte layer gets the key
  // range 0 to 127, so key 60 matches all 33 and the note is refused whole.
  for (uint32_t k = 0; k < 33; ++k) {
    ram[test::kFixtureToneBank + 0x104 + 32 * k] = 0;
    ram[test::kFixtureToneBank + 0x105 + 32 * k] = 127;
  }
  on(0, 60);
  EXPECT_EQ(ram[0x417] & 0x40, 0x40);
  EXPECT_EQ(sounding(), 0u);
  command({0x08, 0, 1});  // no tone bank
  midi(kProgram, 0, 0, 0);
  EXPECT_EQ(ram[0x423] & 0x10, 0x10);
  on(0, 60);
  EXPECT_EQ(ram[0x421] & 0x02, 0x02);
}

TEST_F(VoiceTest, PanConversionAndPanControllers) {
  // Four controller steps make one pan step. Below 64 the points fit 31 - value / 4, from 64 up
  // (value - 64) / 4, so 63 gives 16 and 68 gives 1.
  const std::pair<uint8_t, uint8_t> pans[] = {{0, 31}, {4, 30}, {63, 16}, {64, 0}, {68, 1}, {127, 15}};
  for (auto [value, pan] : pans) EXPECT_EQ(convert_pan(value), pan) << int(value);
  on(0, 70);
  midi(kControl, 0, 10, 127);
  EXPECT_EQ(reg8(22), 0xE0 | 15);
  command({0x0E, 0, 0, 0});  // group pan: full left, over the channel pan
  EXPECT_EQ(reg8(22), 0xE0 | 31);
  EXPECT_EQ(sound.voices[0].send, 0xE0 | 31);
  midi(kControl, 0, 10, 64);
  EXPECT_EQ(reg8(22), 0xE0 | 31);  // the group pan holds
}

TEST_F(VoiceTest, VibratoAndPitchEnvelopeOverTheFirstTicks) {
  midi(kProgram, 3, 1, 0);
  on(3, 60);
  ASSERT_EQ(sound.voices[0].flags & (kVibratoOn | kPitchEnvelopeOn), kVibratoOn | kPitchEnvelopeOn);
  // Each voice is re-pitched every fourth sequencer tick; voices 0-7 first.
  const int16_t expected[] = {4, 8, 20, 32, 44, 56, 76};
  for (int16_t pitch : expected) {
    sound.sequencer_tick();
    EXPECT_EQ(int16_t(sound.voices[0].last_pitch), pitch);
    // These ticks serve the other voices, so the next pass starts on the turn of voices 0-7 again.
    for (int i = 0; i < 3; ++i) sound.sequencer_tick();
  }
}

TEST_F(VoiceTest, NoteOffSendsTheRunningPitchEnvelopeToItsRelease) {
  midi(kProgram, 3, 1, 0);
  on(3, 60);
  // Sixteen ticks are four updates of voice 0, enough to lift the envelope above zero so that its
  // release runs downward.
  for (int i = 0; i < 16; ++i) sound.sequencer_tick();
  const VoiceState& v = sound.voices[0];
  ASSERT_GT(v.envelope_value, 0);
  off(3, 60);
  EXPECT_EQ(v.envelope_segment, 6);
  EXPECT_EQ(v.envelope_target, 0);
  EXPECT_EQ(v.envelope_step, -8 * 8 * 4096);  // rate 8, downward to the release level
  for (int i = 0; i < 4 * 40; ++i) sound.sequencer_tick();
  EXPECT_EQ(v.envelope_segment, 7);
  EXPECT_EQ(v.envelope_value, 0);
}

TEST_F(VoiceTest, BendReachesTheFirstQuarterOfVoicesFirst) {
  on(0, 64);
  on(0, 65);  // voices 0 and 8
  // 0x60 x 128 - 8192 = 4096, half the upward travel, so with a range of 12 semitones the bend is
  // 6 x 256 = 1536.
  midi(kBend, 0, 0, 0x60);
  sound.sequencer_tick();
  EXPECT_EQ(int16_t(sound.voices[0].last_pitch), 1536);
  EXPECT_EQ(sound.voices[8].last_pitch, 0);
  sound.sequencer_tick();
  EXPECT_EQ(int16_t(sound.voices[8].last_pitch), 1536);
}

TEST(PitchTables, FollowTheirFormulas) {
  const auto& f = frequency_table();
  // One octave in 1536 steps, 128 a semitone: entry 512, four semitones, is 266.
  for (uint32_t i = 0; i < 1536; ++i)
    ASSERT_EQ(f[i], uint16_t(std::floor((std::pow(2.0L, (long double)i / 1536) - 1) * 1024))) << i;
  const auto& t = pitch_depth_table();
  const std::pair<uint32_t, uint16_t> points[] = {{0, 0},       {16, 512},     {32, 1024},    {48, 2048},
                                                  {64, 3072},   {80, 5120},    {112, 13312},  {120, 17408},
                                                  {121, 18432}, {126, 23552},  {127, 24575}};
  for (auto [l, depth] : points) EXPECT_EQ(t[l], depth) << l;
  // Stops before entry 127, which the points above pin at 24575, one short of a full 1024 step
  // from entry 126.
  for (uint32_t l = 1; l < 127; ++l) EXPECT_GT(t[l], t[l - 1]) << l;
}

}  // namespace
}  // namespace kelvarn::sound
