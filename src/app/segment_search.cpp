/*
 * Searches by replaying: field() runs once per field and moves through three phases. In the free
 * phase it waits for a place to start a segment and takes a snapshot there; in the trials phase
 * each candidate drives from that snapshot until its trial ends; in the settling phase the best
 * one drives the segment again for good. A trial ends by throwing RestoreRun, or through
 * on_error(), and the machine then calls on_restore(), which picks the tuning for the new phase.
 * Pads are set last in either path, after the tuning is chosen.
 */
#include "app/segment_search.h"

#include <algorithm>
#include <random>

#include "app/autodrive_script.h"
#include "app/input_script.h"
#include "app/search_random.h"
#include "machine/machine.h"
#include "machine/snapshot.h"
#include "machine/state_value.h"

namespace kelvarn::app {

namespace {

constexpr uint32_t kCarRaceState = 0x060B00F5;  // u8: 6 racing, 8 finished, 10 stopped
constexpr uint32_t kCarPlace = 0x060B00B6;      // u8
constexpr uint8_t kRacing = 6, kFinished = 8, kStopped = 10;
constexpr uint64_t kWriteEverySegments = 5;

bool race_over(orv::Machine& m) {
  const uint32_t state = m.read8(kCarRaceState);
  return state == kFinished || state == kStopped;
}

std::string tuning_text(const AutoDriveTuning& t) {
  char text[400];
  std::snprintf(text, sizeof text, "ahead=%g,aheadv=%g,kp=%g,kd=%g,dead=%g,lift=%g,curve=%g,turn=%g,vmax=%g,offset=%g",
                t.ahead, t.aheadv, t.kp, t.kd, t.dead, t.lift, t.curve, t.turn, t.vmax, t.offset);
  return text;
}

}  // namespace

// The destructor must remove the same two names. Phase, candidates and scores are not registered,
// as they have to carry on from trial to trial.
SegmentSearch::SegmentSearch(const SearchOptions& options, std::FILE* log)
    : options_(options), log_(log), driver_(*make_autodrive(options.tuning)) {
  orv::add_state_value("search driver", driver_);
  orv::add_state_value("search track", track_);
}

SegmentSearch::~SegmentSearch() {
  orv::remove_state_value("search driver");
  orv::remove_state_value("search track");
}

void SegmentSearch::field(orv::Machine& m) {
  if (options_.tick_at_field != 0 && m.field == options_.tick_at_field) m.tick = options_.tick_at_tick == 60 ? 60 : 30;
  const bool in_race = m.read32(AutoDriveWords::kModePointer) == kRaceLoop;
  // Counts only the step into the race loop, so the first race is 1. Clearing next_start_ drops
  // the previous race's frame limit.
  if (in_race && !track_.in_race) {
    ++track_.race;
    next_start_ = 0;
  }
  track_.in_race = in_race;
  const bool frame_point = in_race && orv::at_frame_point(m);
  const uint32_t frame = m.read32(AutoDriveWords::kFrameCounter);

  // With the default lengths, a segment from frame 600 ends at 660 and its trials at 750. The
  // throw skips pads() below; on_restore() sets them for the restored field instead.
  if (phase_ == kTrials && (!in_race || race_over(m) || (frame_point && frame >= trial_end_)))
    throw orv::RestoreRun{finish_trial(m, segment_score(m))};
  // The look-ahead of a trial, and whatever follows the settled segment, drive with the base.
  if (phase_ != kFree && frame >= segment_end_) driver_.tuning = options_.tuning;
  // deviation: a segment also ends when the race ends first (the car finished or stopped, or
  // the race loop was left); else no segment would ever start again.
  if (phase_ == kSettling && ((frame_point && frame >= segment_end_) || !in_race || race_over(m))) end_segment();
  // Not an else: a segment that ended just above can be followed by the next one in the same
  // field.
  if (phase_ == kFree) {
    if (options_.fields != 0 && m.field >= options_.fields) throw orv::Machine::StopRun{};
    if (frame_point && options_.races.count(track_.race) && int64_t(m.field) > options_.prefix_end &&
        m.read8(AutoDriveWords::kRaceState) == 0 && m.read8(kCarRaceState) == kRacing && frame >= next_start_)
      start_segment(m, frame);
  }
  pads(m);
}

void SegmentSearch::end_segment() {
  phase_ = kFree;
  next_start_ = segment_end_;
  if (++segments_ % kWriteEverySegments == 0) write_output();
}

void SegmentSearch::start_segment(orv::Machine& m, uint32_t frame) {
  snapshot_ = std::make_shared<const orv::Snapshot>(orv::capture_snapshot(m));
  // The seed depends only on frame, --seed and race, so the same start draws the same candidates.
  // Frame 600, seed 1 and race 2 give 600 + 7919 + 209458 = 217977.
  std::mt19937 generator(frame + options_.seed * 7919u + uint32_t(track_.race) * 104729u);
  // The base is always candidate 0; finish_trial() reports scores_[0] as its score.
  candidates_.assign(1, options_.tuning);
  while (candidates_.size() < size_t(options_.cands)) candidates_.push_back(perturb_tuning(options_.tuning, generator));
  scores_.clear();
  index_ = 0;
  segment_start_ = frame;
  segment_end_ = frame + uint32_t(options_.seg);
  // A trial never ends before its segment: seg 200 with look 150 runs for 200 frames.
  trial_end_ = frame + uint32_t(std::max(options_.seg, options_.look));
  phase_ = kTrials;
  // The first candidate drives straight on from the live run; only the later ones start from a
  // restore.
  driver_.tuning = candidates_[0];
}

// Up to prefix_end the script drives, with pad 1 in the low 16 bits and pad 2 above them; after it
// the driver has pad 1 and pad 2 stays at 0.
void SegmentSearch::pads(orv::Machine& m) {
  PadWord p1 = 0, p2 = 0;
  if (int64_t(m.field) > options_.prefix_end) {
    p1 = driver_.pad_for_field(m);
  } else {
    const uint32_t pads = options_.prefix.pads_at(m.field);
    p1 = PadWord(pads);
    p2 = PadWord(pads >> 16);
    driver_.pad_for_field(m);  // its steering state follows the car
  }
  m.pads = {p1, p2};
  driver_.log_pads(m.field, p1, p2);
}

// finish_trial() has already advanced index_ or chosen best_ and changed the phase, so this picks
// the run about to start. The snapshot was taken before that field's pads were set, hence pads()
// here.
void SegmentSearch::on_restore(orv::Machine& m) {
  if (phase_ != kFree) driver_.tuning = candidates_[phase_ == kTrials ? index_ : best_];
  pads(m);
}

// A trial that hits a fatal error scores below even a stopped car (-1e12), and the search goes on.
// While settling or free, the error ends the run.
std::shared_ptr<const orv::Snapshot> SegmentSearch::on_error(orv::Machine& m, const std::string& message) {
  if (phase_ == kTrials) {
    trial_error_ = message;
    return finish_trial(m, -1e15);
  }
  std::fprintf(stderr, "search: %s (field %llu)\n", message.c_str(), static_cast<unsigned long long>(m.field));
  std::fprintf(log_, "stopped: %s\n", message.c_str());
  std::fflush(log_);
  failed_ = true;
  return nullptr;
}

// Finishing at frame 5000 scores 999995000, so an earlier finish scores higher.
double SegmentSearch::segment_score(orv::Machine& m) const {
  const uint32_t state = m.read8(kCarRaceState);
  if (state == kStopped) return -1e12;
  if (state == kFinished) return 1e9 - double(m.read32(AutoDriveWords::kFrameCounter));
  return driver_.progress;
}

// With 12 candidates the first 11 calls send the run back for the next trial and the twelfth for
// settling. On equal scores the lowest index wins, so a candidate must beat the base to replace
// it.
std::shared_ptr<const orv::Snapshot> SegmentSearch::finish_trial(orv::Machine& m, double score) {
  scores_.push_back(score);
  ++branches_;
  if (++index_ < candidates_.size()) return snapshot_;
  best_ = size_t(std::max_element(scores_.begin(), scores_.end()) - scores_.begin());  // the first of equals
  const std::string error = trial_error_.empty() ? "" : " [" + trial_error_ + "]";
  char line[400];
  std::snprintf(line, sizeof line, "race %d seg %u-%u: best %zu score %.2f (base %.2f) place %d field %llu %s%s\n",
                track_.race, segment_start_, segment_end_, best_, scores_[best_], scores_[0], int(m.read8(kCarPlace)),
                static_cast<unsigned long long>(snapshot_->field), tuning_text(candidates_[best_]).c_str(), error.c_str());
  std::fputs(line, stdout);
  std::fputs(line, log_);
  std::fflush(log_);
  trial_error_.clear();
  phase_ = kSettling;
  return snapshot_;
}

// Hands over the whole pad log each time, not just the new segments. A failed write is only
// reported, and the search continues.
void SegmentSearch::write_output() const {
  std::string error;
  if (!write_recorded_script(driver_.pad_log, options_.out, error)) std::fprintf(stderr, "search: %s\n", error.c_str());
}

}  // namespace kelvarn::app
