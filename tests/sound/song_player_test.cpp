/*
 * Tests how the driver reads songs from sound RAM and plays them on its players. SongEncoder and
 * make_song() build a song's bytes, and play() puts that song alone in the bank and starts it. A
 * test then either runs driver ticks and looks at player state and voices, or pulls events one by
 * one with decode_song(). Starting a song already decodes its first event into the player's
 * pending fields, so the first decode_song() call returns the second event.
 */
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace kelvarn::sound {
namespace {

using test::make_song;
using test::SongEncoder;

constexpr test::Tempo kQuarterHalfSecond = {100000, 500000};

class SongTest : public DriverTest {
 protected:
  // One song alone in the bank, started on player p.
  void play(const std::vector<uint8_t>& song, uint8_t p = 0) {
    songs({song});
    start(p, 0);
  }
};

TEST_F(SongTest, TimeBaseLimits) {
  // The accepted range is 24 to 960. Outside it the status becomes 128, yet the song still counts
  // as started, state 1.
  const std::pair<uint16_t, uint8_t> cases[] = {{23, 128}, {24, 0}, {960, 0}, {961, 128}};
  for (auto [base, expected] : cases) {
    play(make_song(base, {kQuarterHalfSecond}, SongEncoder().note(0, 60, 100, 10, 10).end()));
    EXPECT_EQ(status(0), expected) << base;
    EXPECT_EQ(state(0), 1) << base;
    command({0x02, 0, 0});
  }
}

TEST_F(SongTest, EmptyListAndBadTempoFailTheStart) {
  play(make_song(96, {kQuarterHalfSecond}, SongEncoder().end()));
  EXPECT_EQ(status(0), 130);
  EXPECT_EQ(state(0), 1);
  EXPECT_EQ(sound.players[0].flags & kPlayerRunning, 0);
  play(make_song(96, {{100, 199999}}, SongEncoder().note(0, 60, 100, 10, 10).end()), 1);
  EXPECT_EQ(status(1), 131);
}

TEST_F(SongTest, TempoStepFromTheTempoAndTimeBase) {
  play(make_song(96, {kQuarterHalfSecond}, SongEncoder().note(0, 60, 100, 10, 10).end()));
  EXPECT_EQ(sound.players[0].tempo_step, 98u);
  play(make_song(480, {kQuarterHalfSecond}, SongEncoder().note(0, 60, 100, 10, 10).end()), 1);
  // The step is in 1/256 song ticks per driver tick. Five times the time base gives 491 and not 5
  // * 98 = 490, so the fraction is cut only at the end.
  EXPECT_EQ(sound.players[1].tempo_step, 491u);
  command({0x07, 0, 1, 0, 0x08, 0x00});  // ratio +2,048
  // The ratio multiplies by (4,096 + 2,048) / 4,096 and gives 736; a negative one divides instead
  // and gives 327. Both start from 491, so a new ratio replaces the last one and does not build on
  // it.
  EXPECT_EQ(sound.players[1].tempo_step, 491u * 6144 / 4096);
  command({0x07, 0, 1, 0, 0xF8, 0x00});  // ratio -2,048
  EXPECT_EQ(sound.players[1].tempo_step, 491u * 4096 / 6144);
}

TEST_F(SongTest, NoteIsReleasedAtTheTickItsGateGives) {
  // Time base 96 at 500,000 us: 98/256 ticks per driver tick; a gate of 10 ticks is 2,560/98,
  // counted down from the second tick and released at the 27th.
  play(make_song(96, {kQuarterHalfSecond}, SongEncoder().note(0, 60, 100, 10, 0).note(0, 62, 100, 10, 200).end()));
  driver_ticks(1);
  // One note sounds on two voices, one for each layer, but counts once in the player.
  EXPECT_EQ(sounding(), 2u);
  EXPECT_EQ(sound.players[0].sounding, 1);
  driver_ticks(25);
  EXPECT_EQ(sounding(), 2u);
  driver_ticks(1);
  EXPECT_EQ(sounding(), 0u);
  EXPECT_EQ(sound.players[0].sounding, 0);
  EXPECT_EQ(state(0), 1);
}

TEST_F(SongTest, ReferencePlaysCountEventsThenReturns) {
  // List: reference to offset 9 (count 3), a note of key 70, end; at 9 the notes 61, 62, 63, 64.
  SongEncoder e;
  e.raw({0x81, 0, 10, 3}).note(0, 70, 100, 1, 0).end();
  e.note(0, 61, 100, 1, 0).note(0, 62, 100, 1, 0).note(0, 63, 100, 1, 0).note(0, 64, 100, 1, 0);
  play(make_song(96, {kQuarterHalfSecond}, e));
  EXPECT_EQ(sound.players[0].pending_data1, 61);
  // Count 3 ends the reference after key 63, so 64 stays unplayed and the list goes on behind the
  // reference with 70.
  const uint8_t expected[] = {62, 63, 70};
  for (uint8_t key : expected) {
    EXPECT_EQ(sound.decode_song(0, 0).data1, key);
  }
  EXPECT_EQ(sound.decode_song(0, 0).code, 1);
}

TEST_F(SongTest, SecondLoopMarkJumpsBackAfterTheFirst) {
  SongEncoder e;
  e.note(0, 60, 100, 1, 0).raw({0x82, 5}).note(0, 61, 100, 1, 0).note(0, 62, 100, 1, 0).raw({0x82, 7});
  play(make_song(96, {kQuarterHalfSecond}, e));
  const DecodedEvent first = sound.decode_song(0, 0);
  EXPECT_EQ(first.data1, 61);
  // The byte after a loop mark is a wait added to the next event, so 61 comes after 5 ticks on the
  // first pass and after 7 on each jump back.
  EXPECT_EQ(first.delta, 5u);
  EXPECT_EQ(sound.decode_song(0, 0).data1, 62);
  for (int round = 0; round < 3; ++round) {
    const DecodedEvent again = sound.decode_song(0, 0);
    EXPECT_EQ(again.data1, 61);
    EXPECT_EQ(again.delta, 7u);
    EXPECT_EQ(sound.decode_song(0, 0).data1, 62);
  }
}

TEST_F(SongTest, AddersAndTwoDataEvents) {
  SongEncoder e;
  e.raw({0x89, 0x8C}).note(0, 60, 100, 300, 2).event(0xB0, 19, 7, 99, 4).event(0xE0, 1, 0, 0x40, 1).end();
  play(make_song(96, {kQuarterHalfSecond}, e));
  // The two adder bytes give the next note 2,048 more gate ticks and 256 more ticks of wait. Both
  // fields are in 1/256 ticks, so the wait is 258 * 256 = 66,048.
  EXPECT_EQ(sound.players[0].pending_gate, (2048u + 300) * 256);
  EXPECT_EQ(sound.players[0].event_wait, int32_t(256 + 2) * 256);
  const DecodedEvent control = sound.decode_song(0, 0);
  EXPECT_EQ(control.kind, 0xB0);
  EXPECT_EQ(control.channel, 19);
  EXPECT_EQ(control.data1, 7);
  EXPECT_EQ(control.data2, 99);
  const DecodedEvent bend = sound.decode_song(0, 0);
  EXPECT_EQ(bend.kind, 0xE0);
  EXPECT_EQ(bend.data2, 0x40);
  EXPECT_EQ(bend.data1, 0);
}

TEST_F(SongTest, PauseHoldsTheNoteOffsUntilContinue) {
  play(make_song(96, {kQuarterHalfSecond}, SongEncoder().note(0, 60, 100, 10, 0).note(0, 62, 100, 1, 250).end()));
  driver_ticks(1);
  EXPECT_EQ(sounding(), 2u);
  command({0x03, 0, 8});  // player 8 is player 0
  EXPECT_EQ(state(0), 3);
  EXPECT_EQ(sounding(), 0u);  // the notes are cut
  driver_ticks(100);
  EXPECT_EQ(sound.players[0].sounding, 1);  // its entry waits
  command({0x04, 0, 0});
  EXPECT_EQ(state(0), 1);
  driver_ticks(27);
  EXPECT_EQ(sound.players[0].sounding, 0);
}

TEST_F(SongTest, FadeOutStopsFadeToAnotherLevelKeepsPlaying) {
  const auto song = make_song(96, {kQuarterHalfSecond}, SongEncoder().note(0, 60, 100, 10, 0).raw({0x82, 100}));
  play(song);
  command({0x05, 0, 0, 0, 1});
  EXPECT_EQ(state(0), 2);
  driver_ticks(50);
  // The fade level is the distance below 127, in 1/256 steps: target 0 ends at 127 << 8 and target
  // 64 at 63 << 8.
  EXPECT_EQ(sound.players[0].fade_level, 0x7F00);
  EXPECT_EQ(state(0), 0);
  play(song, 1);
  command({0x05, 0, 1, 64, 1});
  driver_ticks(50);
  EXPECT_EQ(state(1), 1);
  EXPECT_EQ(sound.players[1].fade_level, 63 << 8);
  EXPECT_EQ(sound.players[1].flags & kPlayerFading, 0);
}

TEST_F(SongTest, ClockCountsEveryFiftyTicks) {
  play(make_song(96, {kQuarterHalfSecond}, SongEncoder().note(0, 60, 100, 10, 0).raw({0x82, 100})), 2);
  driver_ticks(49);
  EXPECT_EQ(ram[0x7B5], 0);
  driver_ticks(1);
  EXPECT_EQ(ram[0x7B5], 1);
  driver_ticks(100);
  EXPECT_EQ(ram[0x7B5], 3);
}

TEST_F(SongTest, MalformedSongsEndWithBadData) {
  const SongEncoder cases[] = {
      SongEncoder().raw({0x82, 0, 0x82, 0}),                     // loop mark right after the loop mark
      SongEncoder().raw({0x81, 0, 0, 1}),                        // a reference to itself
      SongEncoder().note(0, 60, 100, 0, 0).raw({0x82, 0, 0x82, 0}),  // at the first tick
      SongEncoder().raw({0x82, 0}).note(0, 60, 1, 0, 0).raw({0x82, 0}),  // a loop of zero deltas
      SongEncoder().raw({0x84}),                                 // no such event
  };
  // Zero-time loops would keep the decoder busy without the song moving on, so the start or the
  // tick has to give up by itself, set status 255 and stop the player.
  for (const SongEncoder& e : cases) {
    play(make_song(96, {kQuarterHalfSecond}, e));
    driver_ticks(1);
    EXPECT_EQ(status(0), 255);
    EXPECT_EQ(sound.players[0].flags & kPlayerRunning, 0);
    command({0x02, 0, 0});
  }
}

TEST_F(SongTest, ThreeHundredEventsOfOneTickAllArrive) {
  SongEncoder e;
  for (int i = 0; i < 300; ++i) e.event(0xB0, 0, 7, uint8_t(i & 127), 0);
  e.event(0xB0, 0, 7, 55, 100).end();
  play(make_song(96, {kQuarterHalfSecond}, e));
  driver_ticks(1);
  // The last value is 299 AND 127 = 43, stored as 44. If a tick took only 256 events, 128 would
  // stand here; the 55 is not due for another 100 song ticks.
  EXPECT_EQ(sound.channels[0].volume, uint8_t((299 & 127) + 1));  // the last of the 300 arrived
  EXPECT_EQ(ram[0x422] & 0x40, 0);
}

TEST_F(SongTest, ThirtyThirdSoundingNoteReleasesTheShortest) {
  SongEncoder e;
  // Gates fall from 200 to 168 ticks. When the 33rd note arrives, the shortest of the 32 already
  // sounding is key 95 with 169 ticks, so that one goes, although the new note is shorter still.
  for (int i = 0; i < 33; ++i) e.note(0, uint8_t(64 + i), 100, uint32_t(200 - i), 0);
  e.raw({0x82, 200});
  play(make_song(96, {kQuarterHalfSecond}, e));
  driver_ticks(1);
  EXPECT_EQ(sound.players[0].sounding, 32);
  for (const SoundingNote& n : sound.sounding_notes) EXPECT_NE(n.key, 64 + 31) << "the shortest note was released";
}

}  // namespace
}  // namespace kelvarn::sound
