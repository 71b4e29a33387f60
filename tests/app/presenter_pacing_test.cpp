// The field clock and the deferred present on the virtual clock, read back from the frame log.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "presenter_fixture.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {

// One line of the frame log, times in nanoseconds. The members are not in the order of the file's
// columns: resync is column 9, between interval and shown.
struct Row {
  int64_t deadline, wake, late, interval, shown, spin;
  bool resync;
  int32_t missed;
};

class PacingTest : public PresenterTest {
 protected:
  // The presenter gets only a raw pointer to the log, so the log is opened first and has to
  // outlive it.
  void start() {
    std::string error;
    log = open_frame_log(file(), error, false);
    ASSERT_TRUE(log) << error;
    make(0, 0, false, log.get());
  }
  std::string file() const { return (dir / "frames.csv").string(); }
  // Ends the run: the presenter goes before the log it writes to, and the log is closed before the
  // file is read. A test must read what it needs from the presenter before this call.
  std::vector<Row> rows() {
    presenter.reset();
    log.reset();
    std::ifstream in(file());
    std::string line;
    std::getline(in, line);
    std::vector<Row> out;
    while (std::getline(in, line)) {
      std::vector<int64_t> v;
      std::stringstream cells(line);
      // Each cell has to be a whole number, since std::stoll throws on an empty or worded one.
      for (std::string cell; std::getline(cells, cell, ',');) v.push_back(std::stoll(cell));
      out.push_back({v[5], v[6], v[7], v[8], v[10], v[11], v[9] != 0, int32_t(v[12])});
    }
    return out;
  }

  test::TempDir dir;
  std::unique_ptr<FrameLog> log;
};

TEST_F(PacingTest, DeadlinesFollowTheFieldRateExactly) {
  start();
  for (int i = 0; i < 10; ++i) field();
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 10u);
  for (int64_t n = 1; n <= 10; ++n) {
    // Multiplying before dividing keeps the thirds from adding up: field 3 is due at 50,050,000
    // ns, where three rounded periods of 16,683,333 would give 50,049,999.
    EXPECT_EQ(r[n - 1].deadline, n * 50'050'000 / 3);
    EXPECT_EQ(r[n - 1].late, 0);
    EXPECT_FALSE(r[n - 1].resync);
  }
  EXPECT_EQ(r[1].interval, 2 * 50'050'000 / 3 - 50'050'000 / 3);
  // Every present after the first lands at the previous deadline plus the offset, spun to.
  EXPECT_EQ(r[4].shown, r[3].deadline + 6'000'000);
  EXPECT_EQ(r[4].spin, 500'000);
}

// The first hitch leaves the field about 133 ms late, and the deadlines start again from there.
// The second leaves it about 73 ms late, and the deadline stays on the old grid so that later
// fields catch up.
TEST_F(PacingTest, ALongHitchReBasesAShortOneIsCaughtUp) {
  start();
  field();
  clock.advance(150'000'000);
  field();
  field();
  clock.advance(90'000'000);
  field();
  const std::vector<Row> r = rows();
  EXPECT_TRUE(r[1].resync);
  EXPECT_EQ(r[2].deadline, r[1].deadline + 50'050'000 / 3);
  EXPECT_FALSE(r[3].resync);
  EXPECT_EQ(r[3].deadline, r[1].deadline + 2 * 50'050'000 / 3);
  EXPECT_GT(r[3].late, 0);
}

// After the first field the clock stands at its deadline, and the present is due 6 ms later. At 7
// ms that target has passed, so there is nothing left to spin for.
TEST_F(PacingTest, APresentPastItsTargetIsMissed) {
  start();
  field();
  renderer.calls.clear();
  clock.advance(7'000'000);  // the game's work runs past deadline + offset
  field();
  const std::vector<Row> r = rows();
  EXPECT_EQ(r[1].missed, 1);
  EXPECT_EQ(r[1].spin, 0);
}

TEST_F(PacingTest, AsapWaitsInWholeMillisecondsAndKeepsTheDeadline) {
  ::setenv("KELVARN_PRESENT", "asap", 1);
  start();
  field();
  EXPECT_EQ(presenter->last_deadline, 50'050'000 / 3);
  const std::vector<Row> r = rows();
  // The wait for 16,683,333 ns is rounded up to 17 ms, but the deadline itself keeps the exact
  // value, so the rounding does not build up.
  EXPECT_EQ(r[0].wake, 17'000'000);
  EXPECT_EQ(clock.spins, 0);
  EXPECT_EQ(renderer.count("present_pending"), 0);
}

TEST_F(PacingTest, EnvironmentNumbersTakeLeadingDigitsAndAreClamped) {
  struct Case { const char* text; int64_t ns; };
  // The texts are microseconds. Text without a usable number gives 0, and a number too large to
  // hold gives the upper limit of 16,683 us, one field in whole microseconds.
  for (const Case c : {Case{"250", 250'000}, Case{"12x", 12'000}, Case{"-5", 0}, Case{"x", 0},
                       Case{"99999999999999999999", 16'683'000}}) {
    ::setenv("KELVARN_PRESENT_OFFSET_US", c.text, 1);
    ::setenv("KELVARN_PRESENT_SPIN_US", c.text, 1);
    // The variables are read while a presenter is built, so each case needs a new one.
    make();
    EXPECT_EQ(presenter->offset_ns, c.ns) << c.text;
    EXPECT_EQ(presenter->spin_ns, c.ns) << c.text;
  }
}

}  // namespace
}  // namespace kelvarn::app
