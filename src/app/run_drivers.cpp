/*
 * Keeps up to three AutoDrive objects for a run and feeds them one field at a time. The same
 * objects that choose pads also log them, and the logs become input scripts on disk at checkpoints
 * and at the end.
 */
#include "app/run_drivers.h"

#include <cstdio>

#include "app/autodrive_script.h"
#include "machine/machine.h"
#include "machine/state_value.h"

namespace kelvarn::app {

namespace {

constexpr uint64_t kWriteEvery = 600;  // fields between the scripts' checkpoints

// A driver that was never made is null and writes nothing.
void write_script(const AutoDrive* driver, const std::string& path) {
  std::string error;
  if (driver && !write_recorded_script(driver->pad_log, path, error)) std::fprintf(stderr, "run: %s\n", error.c_str());
}

}  // namespace

RunDrivers::RunDrivers(const std::string& autodrive, bool autodrive_p2, const std::string& record,
                       const AutoDriveTuning& tuning)
    : driver_path_(autodrive), recorder_path_(record) {
  if (!autodrive.empty()) {
    driver_ = make_autodrive(tuning);
    orv::add_state_value("run driver", *driver_);
    if (autodrive_p2) {
      second_ = make_autodrive(tuning);
      second_->car = AutoDriveWords::kSecondPlayerCar;
      orv::add_state_value("run driver p2", *second_);
    }
  }
  if (!record.empty()) {
    recorder_ = make_autodrive(tuning);
    orv::add_state_value("run recorder", *recorder_);
  }
}

RunDrivers::~RunDrivers() {
  // Runs before the members are freed, so the registry holds no dead driver. The names must match
  // the constructor's.
  for (const char* name : {"run driver", "run driver p2", "run recorder"}) orv::remove_state_value(name);
}

void RunDrivers::step(orv::Machine& m, int64_t script_index, int64_t script_last) {
  // With a script_last of 100, index 100 still plays the script and 101 is the first driven field.
  if (driver_ && script_index > script_last) {
    m.pads[0] = driver_->pad_for_field(m);
    m.pads[1] = second_ ? second_->pad_for_field(m) : 0;
  }
  // Logged after any replacement, so scripted fields are recorded too.
  if (driver_) driver_->log_pads(m.field, m.pads[0], m.pads[1]);
  if (recorder_) recorder_->log_pads(m.field, m.pads[0], m.pads[1]);
  // An interrupted run still leaves its scripts.
  if ((driver_ || recorder_) && m.field % kWriteEvery == 0) write_scripts();
}

void RunDrivers::write_scripts() const {
  write_script(driver_.get(), driver_path_);
  write_script(recorder_.get(), recorder_path_);
}

}  // namespace kelvarn::app
