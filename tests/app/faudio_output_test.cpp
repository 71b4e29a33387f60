// The sound output on FAudio over SDL's headless audio driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/host_audio.h"
#include "app/host_process.h"
#include "machine/machine.h"

namespace kelvarn::app {
namespace {

constexpr int64_t kFieldNs = 16'683'350;  // 1001/60000 s

TEST(FaudioOutput, FieldsPushedAtTheFieldRateAreAllPlayed) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  orv::Machine::reset_for_tests();
  orv::Machine& m = orv::Machine::instance();
  std::string error;
  auto audio = make_audio(nullptr, error);
  ASSERT_TRUE(audio) << error;
  audio->set_rate(1.001);
  for (int field = 0; field < 60; ++field) {
    m.sound.sound_field_step(field % 2 ? 736 : 735);
    audio->push_field(m);
    sleep_ns(kFieldNs);
  }
  AudioCounters c = audio->counters();
  EXPECT_EQ(c.dropped, 0u);
  EXPECT_GE(c.queued, 1u);
  EXPECT_LE(c.queued, 7u);
  EXPECT_EQ(c.cdda_queued, 0u);

  // Paused, nothing plays (but perhaps the buffer playing as it stops): the queue fills up and
  // the last fields are dropped.
  audio->set_paused(true);
  for (int field = 0; field < 10; ++field) {
    m.sound.sound_field_step(735);
    audio->push_field(m);
  }
  c = audio->counters();
  EXPECT_EQ(c.queued, 7u);
  EXPECT_GE(c.dropped, 2u);
  // Playing again drains it.
  audio->set_paused(false);
  sleep_ns(300'000'000);
  m.sound.sound_field_step(735);
  audio->push_field(m);
  EXPECT_LT(audio->counters().queued, 7u);
}

TEST(FaudioOutput, ADriverSdlLacksIsNoOutputDevice) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
  std::string error;
  EXPECT_FALSE(make_audio(nullptr, error));
  EXPECT_EQ(error, "no audio output device");
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
}

}  // namespace
}  // namespace kelvarn::app
