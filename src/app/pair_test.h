#pragma once
// The pair test of a run: at every frame point of the one-player race from a chosen field on, a
// snapshot, a number of whole 30 Hz steps (leg 1), back to the snapshot, the same game time in
// half steps (leg 2), and the car records compared word by word. The differences go to
// pairtest.tsv and into four statistics groups reported at the end of the run.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/pair_stats.h"
#include "app/trace_output.h"

namespace kelvarn::orv {
class Machine;
struct Snapshot;
}  // namespace kelvarn::orv

namespace kelvarn::app {

struct PairTestOptions {
  uint64_t start_field = 0;
  int32_t ticks = 1;      // frame points of one measurement, at least 1
  int64_t pad_shift = 0;  // added to the script's field in the whole-step legs
  bool whole = false;     // leg 2 takes whole steps too
  bool windows = false;   // leg 2 only, logged to pairwin.tsv
};

class PairTest {
 public:
  enum State : int32_t { kIdle = 0, kWholeLeg = 1, kHalfLeg = 2 };

  explicit PairTest(const PairTestOptions& options);

  // Creates pairtest.tsv (with its header), pair30.tsv and, for windows, pairwin.tsv.
  bool open_logs(const std::filesystem::path& folder, std::string& error);
  void close_logs();

  bool in_leg() const { return state_ != kIdle; }
  // At the end of a normally traced field: starts a pair at a race frame point of a moving car.
  void start(orv::Machine& m);
  // Every field of a leg: counts frame points, ends the legs and goes back to the snapshot
  // (throws RestoreRun); a race loop left during a leg cuts the pair short.
  void leg_step(orv::Machine& m);
  // After every snapshot restore: the Machine's step mode for the new state.
  void on_restore(orv::Machine& m) const;
  // What the script step adds to the script's field: in the whole-step legs the script advances
  // two fields for every field.
  int64_t script_shift(const orv::Machine& m) const;

  // "pairtest: N frame points (...)" and the four group reports, on standard output.
  void report() const;
  const OutputLosses& losses() const { return losses_; }

 private:
  using PlayerWords = std::array<uint32_t, 384>;
  using SlotWords = std::array<std::array<uint32_t, 256>, 8>;

  void copy_cars(orv::Machine& m, PlayerWords& player, SlotWords& slots) const;
  void compare(orv::Machine& m);
  [[noreturn]] void back_to_snapshot(State next);

  PairTestOptions options_;
  State state_ = kIdle;
  int32_t count_ = 0;
  int64_t depth_sum_1_ = 0, depth_sum_2_ = 0;
  std::shared_ptr<const orv::Snapshot> snapshot_;
  uint64_t snapshot_field_ = 0;
  PlayerWords player_start_{}, player_full_{};
  SlotWords slots_start_{}, slots_full_{};
  std::array<bool, 8> driving_{};
  PairStats player_no_wall_{384}, player_wall_{384}, cpu_no_push_{256}, cpu_push_{256};
  uint64_t pairs_ = 0, cut_short_ = 0;
  std::array<int32_t, 4> leg2_first_{};  // wall_depth, vx, vy, vz at the first frame point of leg 2
  uint32_t counter_after_leg1_ = 0, counter_at_start_ = 0;

  OutputLosses losses_;
  LogFile pairtest_{losses_}, pair30_{losses_}, pairwin_{losses_};
};

}  // namespace kelvarn::app
