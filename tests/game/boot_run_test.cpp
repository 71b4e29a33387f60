// The run loop of boot_and_run with a small synthetic game: the field limit, restores with the
// on-restore hook, the error hook, fatal errors without a hook, and the game's restarts.
#include <optional>

#include "frame_fixture.h"
#include "game/boot_and_run.h"
#include "game/call_guest.h"
#include "game/port/page_06005000.h"
#include "game/port_stack.h"
#include "machine/snapshot.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kRaceLoop = 0x06011170;

// The synthetic game: a loop of fields, its race loop and main loop re-entry logged.
class RunLoopTest : public FrameTest {
 protected:
  void run_fields() {
    for (;;) orv::vblank_in(m);
  }
  GameEntry game() {
    return {[this] { log.push_back("start"), run_fields(); },
            [this] { log.push_back("race loop at field " + std::to_string(m.field)), run_fields(); },
            [this] { log.push_back("main loop"); }};
  }
  // A snapshot of this moment, as the race loop's frame wait leaves it when frame_point is set.
  std::shared_ptr<const orv::Snapshot> snapshot_here(uint32_t frame_point) {
    m.frame_point = frame_point;
    auto s = std::make_shared<const orv::Snapshot>(orv::capture_snapshot(m));
    m.frame_point = 0;
    return s;
  }
  std::vector<std::string> log;
};

TEST_F(RunLoopTest, FieldLimitEndsTheRunNormally) {
  m.field_limit = 10;
  EXPECT_TRUE(run_game(m, game()));
  EXPECT_EQ(m.field, 10u);
  EXPECT_EQ(log, std::vector<std::string>{"start"});
}

TEST_F(RunLoopTest, RestoreRunRestoresCallsTheHookOnceAndReentersTheRaceLoop) {
  std::shared_ptr<const orv::Snapshot> saved;
  m.per_field_hook = [&](orv::Machine& mm) {
    if (mm.field == 3 && !saved) saved = snapshot_here(kRaceLoop);
    if (mm.field == 6 && log.size() == 1) throw orv::RestoreRun{saved};
  };
  m.on_restore_hook = [&](orv::Machine& mm) { log.push_back("restored to field " + std::to_string(mm.field)); };
  m.field_limit = 8;
  EXPECT_TRUE(run_game(m, game()));
  EXPECT_EQ(log, (std::vector<std::string>{"start", "restored to field 3", "race loop at field 3"}));
  EXPECT_EQ(m.frame_point, kRaceLoop);  // the snapshot's
}

TEST_F(RunLoopTest, RaceLoopThatEndsGoesOnInTheMainLoop) {
  GameEntry entry = game();
  entry.enter_race_loop = [&] { log.push_back("race loop"); };
  entry.resume_main_loop = [&] { log.push_back("main loop"), run_fields(); };
  m.per_field_hook = [&](orv::Machine&) {
    if (log.size() == 1) throw orv::RestoreRun{snapshot_here(kRaceLoop)};
  };
  m.field_limit = 4;
  EXPECT_TRUE(run_game(m, entry));
  EXPECT_EQ(log, (std::vector<std::string>{"start", "race loop", "main loop"}));
}

TEST_F(RunLoopTest, SnapshotOutsideTheFramePointIsAFatalErrorForTheErrorHook) {
  std::vector<std::string> errors;
  m.error_hook = [&](const std::string& message) {
    errors.push_back(message);
    return std::shared_ptr<const orv::Snapshot>();
  };
  m.per_field_hook = [&](orv::Machine&) { throw orv::RestoreRun{snapshot_here(0)}; };
  EXPECT_TRUE(run_game(m, game()));
  EXPECT_EQ(errors, std::vector<std::string>{"snapshot: not taken at a frame point"});
}

// A restore request that carries no snapshot has nothing to resume from: the run ends normally
// instead of restoring through a null pointer.
TEST_F(RunLoopTest, RestoreRunWithoutASnapshotEndsTheRun) {
  int restores = 0;
  m.on_restore_hook = [&](orv::Machine&) { ++restores; };
  m.per_field_hook = [&](orv::Machine& mm) {
    if (mm.field == 2) throw orv::RestoreRun{nullptr};
  };
  m.field_limit = 5;
  EXPECT_TRUE(run_game(m, game()));
  EXPECT_EQ(m.field, 2u);
  EXPECT_EQ(restores, 0);
  EXPECT_EQ(log, std::vector<std::string>{"start"});
}

TEST_F(RunLoopTest, ErrorHookSnapshotResumesTheRun) {
  std::shared_ptr<const orv::Snapshot> saved;
  int hook_calls = 0;
  m.error_hook = [&](const std::string& message) {
    EXPECT_EQ(message, "reached unported function f_06005b08 (field 5)");
    ++hook_calls;
    return saved;
  };
  m.per_field_hook = [&](orv::Machine& mm) {
    if (mm.field == 2 && !saved) saved = snapshot_here(kRaceLoop);
    if (mm.field == 5 && hook_calls == 0) call_guest(0x06005B08);
  };
  m.field_limit = 9;
  EXPECT_TRUE(run_game(m, game()));
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "race loop at field 2"}));
  EXPECT_EQ(m.field, 9u);
}

TEST_F(RunLoopTest, FatalErrorWithoutAHookLeavesAsTheSameError) {
  m.per_field_hook = [](orv::Machine&) { call_guest(0x06005B08); };
  try {
    run_game(m, game());
    ADD_FAILURE() << "no fatal error";
  } catch (const orv::FatalError& e) {
    EXPECT_EQ(e.message, "reached unported function f_06005b08 (field 1)");
  }
}

// A thousand resets: each unwinds to the loop with the port stack given back, and the game is
// entered again at the same host stack depth.
TEST_F(RunLoopTest, ThousandRestartsDoNotDeepenTheHostStack) {
  int entries = 0, sound_stops = 0;
  std::optional<uintptr_t> depth;
  GameEntry entry = game();
  entry.start = [&] {
    sound_stops += m.read32(0x060AAA48) == 0x060170CC;  // the restart stopped the sound
    m.write32(0x060AAA48, 0);
    volatile int marker = 0;
    const auto here = reinterpret_cast<uintptr_t>(&marker);
    if (!depth) depth = here;
    EXPECT_EQ(here, *depth);
    EXPECT_EQ(m.port_stack_pointer, orv::kPortStackTop);
    EXPECT_EQ(m.frame_point, 0u);
    EXPECT_FALSE(m.one_field);
    if (++entries > 1000) throw orv::Machine::StopRun{};
    PortStackFrame frame(64);
    m.frame_point = kRaceLoop;  // restarted from inside the race loop's wait
    m.one_field = true;
    f_06005b2a();
  };
  EXPECT_TRUE(run_game(m, entry));
  EXPECT_EQ(entries, 1001);
  EXPECT_EQ(sound_stops, 1000);
}

TEST_F(RunLoopTest, ResetAfterAFirstStartHaltsTheGame) {
  GameEntry entry = game();
  entry.start = [&] {
    log.push_back("start");
    m.write8(0x060AA82B, 1);
    f_06005b2a();
  };
  EXPECT_TRUE(run_game(m, entry));
  EXPECT_EQ(log, std::vector<std::string>{"start"});
}

}  // namespace
}  // namespace kelvarn::game
