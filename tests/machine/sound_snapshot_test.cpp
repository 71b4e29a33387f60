/*
 * Plays the same six fields of a song twice from one snapshot and compares the samples, so
 * playback state that the snapshot missed would show up as a difference.
 */
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "machine/machine_test_support.h"
#include "machine/snapshot.h"
#include "support/sound_fixture.h"

namespace kelvarn::orv {
namespace {

// A snapshot taken while a song plays, restored, reproduces the next fields' samples exactly.
TEST_F(MachineTest, SoundSnapshotMidSongReproducesTheSamples) {
  test::write_driver_image(m.sound_ram);
  test::write_song_bank(m.sound_ram, test::kFixtureSongBank, {test::busy_song()});
  test::put_command(m.sound_ram, 0, {0x08, 0, 0});
  test::put_command(m.sound_ram, 1, {0x01, 0, 0, 0, 0});
  m.sound.sound_driver_start();
  auto run_fields = [&](int n) {
    for (int i = 0; i < n; ++i) {
      vblank_out(m);
      vblank_in(m);
    }
  };
  run_fields(7);
  const Snapshot taken = capture_snapshot(m);
  // Drops the first seven fields' samples, so that both runs are compared over the same six
  // fields.
  m.sound.out.clear();
  run_fields(6);
  const std::vector<int16_t> first = m.sound.out;
  restore_snapshot(m, taken);
  m.sound.out.clear();
  run_fields(6);
  EXPECT_EQ(m.sound.out, first);
  // Some of the 32 voices must be in use, or two silent runs would also compare equal.
  EXPECT_GT(32u - m.sound.free_voices, 0u);
}

}  // namespace
}  // namespace kelvarn::orv
