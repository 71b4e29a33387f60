#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/dump_events.h"
#include "app/input_script.h"
#include "app/input_script_align.h"
#include "app/run_options.h"
#include "app/trace_output.h"
#include "app/trace_snapcheck.h"
#include "app/trace_wide.h"

namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::app {

// The per-field hook of a run: watches the game through guest memory, writes the run logs and
// dumps, feeds the input script's pads and runs the snapshot check. Its state is host state:
// snapshot restores do not rewind it, so replayed fields are logged again.
class PairTest;
class PictureStep;
class RunDrivers;

class FieldTracer {
 public:
  // Takes the lists and switches of the options; the script and alignment are the run's.
  FieldTracer(const RunOptions& options, InputScript script, InputAlign align);

  // Creates the logs in the output folder: scenes.tsv, handlers.tsv and counters.tsv always,
  // watch.tsv, fields.tsv and cars.bin when asked for, each text log with its header.
  // False with "cannot create PATH".
  bool open_logs(std::string& error);

  // One field, run from the Machine's per-field hook.
  void step(orv::Machine& m);
  // The script's pad words for this field stored in the Machine; returns the script index.
  int64_t script_step(orv::Machine& m);

  // The run's automatic drivers, fed at the input step of every field (none by default).
  void set_drivers(RunDrivers* drivers) { drivers_ = drivers; }
  // The run's pair test: while it measures a pair, a field runs only its leg step and the script.
  void set_pair_test(PairTest* pair) { pair_ = pair; }
  // The run's pictures, taken at the shot fields and the dumped ones (none by default).
  void set_pictures(PictureStep* pictures) { pictures_ = pictures; }

  // Flushes and closes the logs.
  void close_logs();
  const SnapCheck& snapcheck() const { return snapcheck_; }
  const OutputLosses& losses() const { return losses_; }
  const WideCaptureCounts& wide() const { return wide_; }

 private:
  bool key_changed(LogFile& log, std::string& current, std::string key, uint64_t field);
  void log_scene(orv::Machine& m);
  void log_counter(orv::Machine& m);
  void apply_holds(orv::Machine& m);
  void log_watches(orv::Machine& m);
  void log_handler(orv::Machine& m);
  void align(const std::string& key, uint64_t field);

  std::filesystem::path folder_;
  std::map<uint64_t, int32_t> tick_at_;
  bool full_step_;
  bool cars_log_;

  OutputLosses losses_;
  LogFile scenes_{losses_}, handlers_{losses_}, counters_{losses_}, watch_{losses_}, fields_{losses_},
      cars_{losses_};
  bool field_log_;

  std::string scene_;
  std::map<std::string, int> scene_entries_;
  bool counter_seen_ = false;
  uint32_t counter_ = 0;
  std::vector<uint8_t> car_record_;  // the last field's car records while in a race loop
  std::string handler_;
  std::vector<WatchEntry> watches_;
  std::vector<HoldEntry> holds_;
  DumpSchedule dumps_;

  InputScript script_;
  InputAlign align_;
  int64_t input_offset_;
  uint64_t extra_fields_ = 0;  // fields of whole steps under --full-step
  SnapCheck snapcheck_;
  RunDrivers* drivers_ = nullptr;
  PairTest* pair_ = nullptr;
  PictureStep* pictures_ = nullptr;
  PictureOptions shots_;
  bool wide_capture_;
  WideCaptureCounts wide_;
};

}  // namespace kelvarn::app
