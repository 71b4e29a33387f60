#pragma once
// The automatic drivers of a run: the driver of player 1 ("--autodrive"), the second player's
// driver beside it ("--autodrive-p2") and the recorder ("--record"), all on one tuning. They are
// registered as state values while the run lasts, so that the snapshot check and the pair test
// roll them back with the game.
#include <cstdint>
#include <memory>
#include <string>

#include "app/autodrive.h"

namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::app {

class RunDrivers {
 public:
  // Makes the drivers the paths ask for: none without "--autodrive" (also with "--autodrive-p2")
  // and no recorder without "--record".
  RunDrivers(const std::string& autodrive, bool autodrive_p2, const std::string& record,
             const AutoDriveTuning& tuning);
  ~RunDrivers();
  RunDrivers(const RunDrivers&) = delete;
  RunDrivers& operator=(const RunDrivers&) = delete;

  // The input step of a field, after the script's pads were stored: past the script's last field
  // the drivers' pads replace them; then the field's pads are logged, and on every 600th field
  // the scripts are written.
  void step(orv::Machine& m, int64_t script_index, int64_t script_last);
  // Writes the recorded scripts; a failure prints "run: MESSAGE" and the run goes on.
  void write_scripts() const;

  const AutoDrive* driver() const { return driver_.get(); }
  const AutoDrive* recorder() const { return recorder_.get(); }

 private:
  std::string driver_path_, recorder_path_;
  std::unique_ptr<AutoDrive> driver_, second_, recorder_;
};

}  // namespace kelvarn::app
