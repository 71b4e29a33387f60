#pragma once
// Runs a game over the same 200 fields twice: on from a snapshot taken at the first frame point
// from a given field on, and again after that snapshot is restored through the boot-and-run
// loop, which re-enters the race loop at its frame point.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "game/boot_and_run.h"
#include "machine/machine.h"
#include "machine/snapshot.h"

namespace kelvarn::game {

struct ResumeRuns {
  bool both_ran = false;             // both runs reached the 200th field after the snapshot
  std::vector<uint8_t> work_ram[2];  // high work RAM at that field: run on, then resumed
};

// each_field, when given, runs first in every field's hook (a scripted pad, for example).
inline ResumeRuns run_across_a_resume(std::function<void()> start, uint64_t first_field,
                                      std::function<void(orv::Machine&)> each_field = {}) {
  orv::Machine& m = orv::Machine::instance();
  ResumeRuns runs;
  std::shared_ptr<const orv::Snapshot> snapshot;
  int pass = 0;
  m.per_field_hook = [&](orv::Machine& mm) {
    if (each_field) each_field(mm);
    if (!snapshot && mm.field >= first_field && orv::at_frame_point(mm))
      snapshot = std::make_shared<const orv::Snapshot>(orv::capture_snapshot(mm));
    if (snapshot && mm.field == snapshot->field + 200) {
      runs.work_ram[pass].assign(mm.wram_h.begin(), mm.wram_h.end());
      if (pass++ == 0) throw orv::RestoreRun{snapshot};
      throw orv::Machine::StopRun{};
    }
  };
  GameEntry entry = real_game_entry();
  entry.start = std::move(start);
  entry.resume_main_loop = [] { ADD_FAILURE() << "the race ended"; };
  EXPECT_TRUE(run_game(m, entry));
  m.per_field_hook = nullptr;
  runs.both_ran = pass == 2;
  return runs;
}

}  // namespace kelvarn::game
