#pragma once
#include <cstdint>
#include <memory>

namespace kelvarn::orv {
class Machine;
struct Snapshot;
}  // namespace kelvarn::orv

namespace kelvarn::app {

// The snapshot determinism check: a snapshot at the first resumable field at or after the take
// field, the state `delay` fields later, then the same fields again from the snapshot, and the
// two states at the compare field compared image by image.
struct SnapCheck {
  uint64_t take_field = 0;  // 0: no check
  uint64_t delay = 0;
  uint64_t compare_field = 0;
  std::shared_ptr<const orv::Snapshot> taken;
  std::shared_ptr<const orv::Snapshot> first_pass;
  bool done = false;
  bool equal = false;

  // Runs at the end of every field; throws RestoreRun to replay the fields from the snapshot.
  void step(orv::Machine& m);
  // A check was asked for and did not end equal.
  bool failed() const { return take_field != 0 && !(done && equal); }
};

// Compares the RAM images, the device register images and the KEX1 captures of two states,
// printing "snapcheck: NAME differs" for each image that differs; true when all are equal.
bool same_machine_state(const orv::Machine& m, const orv::Snapshot& a, const orv::Snapshot& b);

}  // namespace kelvarn::app
