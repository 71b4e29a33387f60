#pragma once
// The segment search: in the races it is told to search, the race is cut into segments of game
// frames. At a segment's start a snapshot is taken and candidate tunings of the driver are tried
// from it one after another, each scored by how far the car got; the best is then driven through
// the segment once more and its pads stay in the driver's log.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/autodrive.h"
#include "app/search_options.h"

namespace kelvarn::orv {
class Machine;
struct Snapshot;
}  // namespace kelvarn::orv

namespace kelvarn::app {

// Which race the search is in: the number grows each time the one-player race loop is entered.
struct SearchTrack {
  int32_t race = 0;
  bool in_race = false;
};

class SegmentSearch {
 public:
  enum Phase { kFree = 0, kTrials = 1, kSettling = 2 };

  // The log receives the segment lines and the stopping message; it stays the caller's.
  SegmentSearch(const SearchOptions& options, std::FILE* log);
  ~SegmentSearch();
  SegmentSearch(const SegmentSearch&) = delete;
  SegmentSearch& operator=(const SegmentSearch&) = delete;

  // The Machine's hooks: at the end of every field, after every restore, on a fatal error (the
  // snapshot to go on from, or none to end the run).
  void field(orv::Machine& m);
  void on_restore(orv::Machine& m);
  std::shared_ptr<const orv::Snapshot> on_error(orv::Machine& m, const std::string& message);

  // The pad words for the coming field, logged in the driver.
  void pads(orv::Machine& m);
  // Records a trial's score: the snapshot to try the next candidate from, or after the last
  // the snapshot to settle the best from.
  std::shared_ptr<const orv::Snapshot> finish_trial(orv::Machine& m, double score);
  // Of the trial just ended: -1e12 for a stopped car, 1e9 - frame for a finished one, else the
  // route points the driver travelled.
  double segment_score(orv::Machine& m) const;
  // The driver's log to OUT; a failure prints "search: MESSAGE".
  void write_output() const;

  const AutoDrive& driver() const { return driver_; }
  uint64_t segments() const { return segments_; }
  uint64_t branches() const { return branches_; }
  // A fatal error outside a trial ended the run.
  bool failed() const { return failed_; }

 private:
  void start_segment(orv::Machine& m, uint32_t frame);
  void end_segment();

  const SearchOptions& options_;
  std::FILE* log_;
  AutoDrive driver_;
  SearchTrack track_;
  Phase phase_ = kFree;
  std::shared_ptr<const orv::Snapshot> snapshot_;
  std::vector<AutoDriveTuning> candidates_;
  std::vector<double> scores_;
  size_t index_ = 0, best_ = 0;
  uint32_t segment_start_ = 0, segment_end_ = 0, trial_end_ = 0, next_start_ = 0;
  uint64_t segments_ = 0, branches_ = 0;
  std::string trial_error_;
  bool failed_ = false;
};

}  // namespace kelvarn::app
