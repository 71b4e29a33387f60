// The CD audio feed over a synthetic disc with two audio tracks, the first with a stored pregap.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "cd/chd_disc.h"
#include "fake_voice.h"
#include "machine/cd_state.h"
#include "support/disc_builder.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {

constexpr uint32_t kFrame = 2352;
constexpr uint32_t kPregap = 2;          // stored before track 2's first frame
constexpr uint32_t kTrack2Frames = 40;   // after its pregap
constexpr uint32_t kTrack3Frames = 30;

class CddaFeed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    std::string error;
    std::vector<uint8_t> iso;
    ASSERT_TRUE(test::make_iso({{"A.BIN", std::vector<uint8_t>(3000, 1)}}, {}, dir_->path(), iso, error)) << error;
    track2_ = new std::vector<uint8_t>(test::audio_track(kPregap + kTrack2Frames, 7));
    track3_ = new std::vector<uint8_t>(test::audio_track(kTrack3Frames, 8));
    const std::vector<test::TrackImage> tracks = {{test::TrackMode::kMode1Cooked, iso},
                                                  {test::TrackMode::kAudio, *track2_, kPregap, 0},
                                                  {test::TrackMode::kAudio, *track3_, 0, 0}};
    ASSERT_TRUE(test::make_chd(tracks, {}, *dir_ / "tracks", *dir_ / "audio.chd", error)) << error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete track2_;
    delete track3_;
  }

  void SetUp() override {
    std::string error;
    disc = cd::open_chd((*dir_ / "audio.chd").string(), error);
    ASSERT_TRUE(disc) << error;
    std::vector<orv::CdTrackLayout> layout;
    for (const cd::ChdTrack& t : disc->tracks()) layout.push_back({t.number, t.frames, t.pregap, t.pgtype});
    cd.toc = orv::toc_from_tracks(layout);
    ASSERT_EQ(cd.toc[2].end - cd.toc[2].start, kTrack2Frames);
    ASSERT_EQ(cd.toc[3].start, cd.toc[2].end);
    fake = std::make_unique<FakeAudio>(disc.get());
    play_from(cd.toc[2].start, cd.toc[3].end);
  }

  void play_from(uint32_t position, uint32_t end) {
    cd.status = orv::CdState::kPlaying;
    cd.position = position;
    cd.end = end;
    orv::update_cd_track(cd);
  }

  // Frame i of a track image as it was written.
  static std::vector<uint8_t> image_frame(const std::vector<uint8_t>& track, uint32_t i) {
    return {track.begin() + i * kFrame, track.begin() + (i + 1) * kFrame};
  }
  static std::vector<uint8_t> silence() { return std::vector<uint8_t>(kFrame, 0); }

  FakeVoice& voice() { return *fake->cdda; }
  uint32_t start2() const { return cd.toc[2].start; }

  static test::TempDir* dir_;
  static std::vector<uint8_t>* track2_;
  static std::vector<uint8_t>* track3_;
  std::unique_ptr<cd::ChdDisc> disc;
  orv::CdState cd;
  std::unique_ptr<FakeAudio> fake;
};
test::TempDir* CddaFeed::dir_ = nullptr;
std::vector<uint8_t>* CddaFeed::track2_ = nullptr;
std::vector<uint8_t>* CddaFeed::track3_ = nullptr;

TEST_F(CddaFeed, QueuesTheTrackSixFramesAheadOfThePosition) {
  fake->audio->feed_cdda(cd);
  ASSERT_EQ(voice().submitted.size(), 6u);
  // The drive's first frame of track 2 is the image's first frame after the stored pregap.
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(voice().submitted[k], image_frame(*track2_, kPregap + k)) << k;
  EXPECT_EQ(fake->audio->counters().cdda_queued, 6u);
  // One field later the drive moved one frame: one more frame is queued.
  cd.position += 1;
  fake->audio->feed_cdda(cd);
  ASSERT_EQ(voice().submitted.size(), 7u);
  EXPECT_EQ(voice().submitted[6], image_frame(*track2_, kPregap + 6));
  voice().play(3);
  fake->audio->feed_cdda(cd);
  EXPECT_EQ(voice().submitted.size(), 7u);
  EXPECT_EQ(fake->audio->counters().cdda_queued, 4u);
  EXPECT_EQ(voice().flushes, 0u);
}

TEST_F(CddaFeed, RunsOnIntoTheNextTrackAndStopsAtThePlaysEnd) {
  play_from(cd.toc[2].end - 2, cd.toc[3].start + 3);
  fake->audio->feed_cdda(cd);
  ASSERT_EQ(voice().submitted.size(), 5u);
  EXPECT_EQ(voice().submitted[0], image_frame(*track2_, kPregap + kTrack2Frames - 2));
  EXPECT_EQ(voice().submitted[1], image_frame(*track2_, kPregap + kTrack2Frames - 1));
  EXPECT_EQ(voice().submitted[2], image_frame(*track3_, 0));
  EXPECT_EQ(voice().submitted[4], image_frame(*track3_, 2));
}

TEST_F(CddaFeed, AJumpOfMoreThanThirtyFramesFlushesAndStartsAgain) {
  fake->audio->feed_cdda(cd);  // queued up to start + 5; the next frame is start + 6
  const uint32_t next = start2() + 6;
  // 30 frames ahead of the next frame is still in step: the queue goes on from where it was.
  cd.position = next + 30;
  fake->audio->feed_cdda(cd);
  EXPECT_EQ(voice().flushes, 0u);
  EXPECT_EQ(fake->audio->counters().cdda_flushes, 0u);
  EXPECT_EQ(voice().submitted[6], image_frame(*track2_, kPregap + 6));
  EXPECT_EQ(voice().submitted.size(), 15u);  // the queue's limit

  fake = std::make_unique<FakeAudio>(disc.get());
  play_from(start2(), cd.toc[3].end);
  fake->audio->feed_cdda(cd);
  cd.position = next + 31;
  fake->audio->feed_cdda(cd);
  EXPECT_EQ(voice().flushes, 1u);
  EXPECT_EQ(fake->audio->counters().cdda_flushes, 1u);
  ASSERT_EQ(voice().submitted.size(), 12u);
  EXPECT_EQ(voice().submitted[6], image_frame(*track2_, kPregap + 37));

  // Backwards too (a repeat): 31 frames behind.
  voice().play(15);
  const uint32_t now_next = next + 31 + 6;
  cd.position = now_next - 31;
  fake->audio->feed_cdda(cd);
  EXPECT_EQ(fake->audio->counters().cdda_flushes, 2u);
  EXPECT_EQ(voice().submitted[12], image_frame(*track2_, kPregap + 37 + 6 - 31));
}

TEST_F(CddaFeed, StoppingFlushesWithoutCounting) {
  fake->audio->feed_cdda(cd);
  cd.status = orv::CdState::kPaused;
  fake->audio->feed_cdda(cd);
  EXPECT_EQ(voice().flushes, 1u);
  EXPECT_TRUE(voice().queue.empty());
  EXPECT_EQ(fake->audio->counters().cdda_flushes, 0u);
  EXPECT_EQ(fake->audio->counters().cdda_queued, 0u);
  // Nothing more to flush while stopped.
  fake->audio->feed_cdda(cd);
  EXPECT_EQ(voice().flushes, 1u);
  EXPECT_EQ(voice().submitted.size(), 6u);
  // Playing again from the same place is no re-sync.
  cd.status = orv::CdState::kPlaying;
  fake->audio->feed_cdda(cd);
  EXPECT_EQ(fake->audio->counters().cdda_flushes, 0u);
  EXPECT_EQ(voice().submitted[6], image_frame(*track2_, kPregap));
}

TEST_F(CddaFeed, FramesWithoutAudioAreSilence) {
  struct Case {
    const char* name;
    uint32_t position;
    uint8_t track;  // the drive's current track, used where no track holds the position
  };
  const uint32_t after = cd.toc[3].end;
  const std::vector<Case> cases = {
      {"past the last track", after, 3},
      {"the data track", cd.toc[1].start, 1},
      {"a track the disc lacks", after, 9},
      {"a track number beyond the table", after, 200},
  };
  for (const Case& c : cases) {
    fake = std::make_unique<FakeAudio>(disc.get());
    cd.status = orv::CdState::kPlaying;
    cd.position = c.position;
    cd.end = c.position + 100;
    cd.track = c.track;
    fake->audio->feed_cdda(cd);
    ASSERT_EQ(voice().submitted.size(), 6u) << c.name;
    for (const auto& frame : voice().submitted) EXPECT_EQ(frame, silence()) << c.name;
  }
  // Without a disc every frame is silence.
  fake = std::make_unique<FakeAudio>(nullptr);
  play_from(start2(), cd.toc[3].end);
  fake->audio->feed_cdda(cd);
  ASSERT_EQ(voice().submitted.size(), 6u);
  EXPECT_EQ(voice().submitted[0], silence());
}

TEST_F(CddaFeed, TheStoredPregapPlaysBeforeTheTrack) {
  // Between track 1's end and track 2's start no track holds the position: the drive's track 2
  // is used, whose stored pregap has the frames.
  cd.status = orv::CdState::kPlaying;
  cd.position = start2() - kPregap;
  cd.end = start2() + 1;
  cd.track = 2;
  fake->audio->feed_cdda(cd);
  ASSERT_EQ(voice().submitted.size(), 3u);
  EXPECT_EQ(voice().submitted[0], image_frame(*track2_, 0));
  EXPECT_EQ(voice().submitted[2], image_frame(*track2_, kPregap));
}

TEST_F(CddaFeed, BuffersTakeTurnsSoNoQueuedOneIsRefilled) {
  for (int field = 0; field < 30; ++field) {
    fake->audio->feed_cdda(cd);
    voice().play(1);
    cd.position += 1;
  }
  const auto& addresses = voice().addresses;
  ASSERT_GT(addresses.size(), 32u);
  EXPECT_EQ(std::set<const uint8_t*>(addresses.begin(), addresses.end()).size(), 16u);
  for (size_t k = 16; k < addresses.size(); ++k) EXPECT_EQ(addresses[k], addresses[k - 16]) << k;
}

TEST_F(CddaFeed, AFarPositionDoesNotWrap) {
  play_from(0xFFFFFFF0u, 0xFFFFFFFFu);
  fake->audio->feed_cdda(cd);
  EXPECT_EQ(voice().submitted.size(), 6u);
  cd.position = 5;
  fake->audio->feed_cdda(cd);
  EXPECT_EQ(fake->audio->counters().cdda_flushes, 1u);
}

}  // namespace
}  // namespace kelvarn::app
