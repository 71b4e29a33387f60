/*
 * Checks that a restored run repeats itself, as a small state machine stepped once per field. The
 * phase is told by which snapshots exist: none, then taken, then first_pass as well, and finally
 * done. These members must outlive the restore, or the check would start over.
 */
#include "app/trace_snapcheck.h"

#include <cstdio>

#include "machine/snapshot.h"

namespace kelvarn::app {

namespace {

// Names pair with Snapshot::ram by position, so both must keep the same order and length.
constexpr const char* kRamNames[9] = {"wram_h",    "wram_l",    "kex1_vram", "kex1_fb",   "kex2_vram",
                                      "kex2_cram", "sound_ram", "backup",    "port_stack"};

}  // namespace

bool same_machine_state(const orv::Machine& m, const orv::Snapshot& a, const orv::Snapshot& b) {
  bool same = true;
  const auto differs = [&same](const std::string& name) {
    std::printf("snapcheck: %s differs\n", name.c_str());
    same = false;
  };
  for (size_t i = 0; i < a.ram.size(); ++i)
    if (a.ram[i] != b.ram[i]) differs(kRamNames[i]);
  // Runs to the longer list, so a device found in only one state counts as a difference.
  for (size_t i = 0; i < a.device_regs.size() || i < b.device_regs.size(); ++i) {
    const bool both = i < a.device_regs.size() && i < b.device_regs.size();
    if (!both || a.device_regs[i] != b.device_regs[i])
      differs(i < m.devices.size() ? m.devices[i]->name : "device " + std::to_string(i));
  }
  if (a.kex1_displayed.vram != b.kex1_displayed.vram || a.kex1_drawing.vram != b.kex1_drawing.vram) {
    std::printf("snapcheck: KEX1 frames differ\n");
    same = false;
  }
  return same;
}

void SnapCheck::step(orv::Machine& m) {
  if (take_field == 0 || done) return;
  if (!taken) {
    if (m.field >= take_field && orv::at_frame_point(m)) {
      taken = std::make_shared<const orv::Snapshot>(orv::capture_snapshot(m));
      // Counts from the field actually captured: with take field 100, a frame point at 103 and
      // delay 60, the comparison falls at 163.
      compare_field = m.field + delay;
      std::printf("snapcheck: snapshot at field %llu\n", static_cast<unsigned long long>(m.field));
    }
    return;
  }
  if (m.field != compare_field) return;
  if (!first_pass) {
    // Stored before the throw, so the replay's arrival at this field goes on to the comparison
    // instead of restoring again.
    first_pass = std::make_shared<const orv::Snapshot>(orv::capture_snapshot(m));
    throw orv::RestoreRun{taken};
  }
  const orv::Snapshot second = orv::capture_snapshot(m);
  equal = same_machine_state(m, *first_pass, second);
  done = true;
  std::printf("snapcheck: field %llu after restore: %s\n", static_cast<unsigned long long>(m.field),
              equal ? "equal" : "DIFFERENT");
}

}  // namespace kelvarn::app
