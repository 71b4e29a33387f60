/*
 * Captures a machine snapshot, disturbs the save devices, the trailer and the pad maps, then
 * restores and compares each with its earlier state. The names of the registered blocks are
 * checked first, so a renamed or reordered block fails here.
 */
#include <gtest/gtest.h>

#include "game/save_state.h"
#include "ket_fixture.h"
#include "machine/snapshot.h"

namespace kelvarn::game::test {
namespace {

using SaveState = KetFixture;

TEST_F(SaveState, SnapshotsCarryTheDevicesTrailerAndBothPadMapsWithoutWriting) {
  register_save_state();
  std::vector<std::string> names;
  for (const auto& v : orv::state_values()) names.push_back(v.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ket internal", "ket cartridge", "ket trailer", "ket odd pads",
                                             "ket odd pads of saves"}));
  set_odd_pad(kData, 0x10, 0x8000);
  ASSERT_EQ(write_save(0, "GHOST", 10), kKetDone);
  save_devices()[kCartridgeDevice].present = true;
  save_trailer()[3] = 9;
  // Plain auto takes values rather than references, so the changes made after the capture can't
  // reach these expected results.
  const auto devices = save_devices();
  const auto trailer = save_trailer();
  const auto pads = odd_pads();
  const auto sides = save_sides();
  const orv::Snapshot snapshot = orv::capture_snapshot(m);

  int hook_calls = 0;
  set_backup_changed_hook([&] { ++hook_calls; });
  ASSERT_EQ(ket_format(0), kKetDone);
  save_devices()[kCartridgeDevice].present = false;
  save_trailer().fill(0);
  set_odd_pad(kData + 2, 0, 1);
  // Drops whatever the format counted, so the final zero speaks for the restore alone.
  hook_calls = 0;

  orv::restore_snapshot(m, snapshot);
  EXPECT_EQ(save_devices(), devices);
  EXPECT_EQ(save_trailer(), trailer);
  EXPECT_EQ(odd_pads(), pads);
  EXPECT_EQ(save_sides(), sides);
  EXPECT_EQ(hook_calls, 0);
}

}  // namespace
}  // namespace kelvarn::game::test
