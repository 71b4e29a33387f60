/*
 * Runs crashes inside death-test children and then reads, from the parent, the report file the
 * child left on disk. enter() moves the child into the fixture's temporary folder and installs the
 * machine's crash reports; after the child exits, report() finds the single file, checks its name
 * and time and returns its text. The tests compare the head of that text and hand the rest to
 * expect_stack(). Disk, stderr and exit status carry the outcome, since memory changed in the
 * child doesn't reach the parent.
 */
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <ctime>
#include <limits>
#include <stdexcept>

#include "app/crash_report.h"
#include "machine/machine.h"
#include "support/host_temp_folder.h"

namespace kelvarn::app {
namespace {

using ::testing::ExitedWithCode;

// A regular expression for the last stderr line, appended to each test's own message pattern. It
// includes the line feed, so a test that adds "$" also demands that nothing is printed after it.
const char kReported[] = "crash report: local/logs/crash-[0-9]{8}-[0-9]{6}\\.txt\n";

// Whether the text begins with the shape: '#' stands for a decimal digit, '%' for an upper-case
// hexadecimal digit, every other character for itself.
bool starts_with_shape(const std::string& text, std::string_view shape) {
  // Rejecting a shorter text first keeps text[i] in range below. A longer text passes, so callers
  // that need an exact length check it themselves.
  if (text.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    char c = text[i];
    bool digit = c >= '0' && c <= '9';
    // 'A' satisfies '%' but not '#', and 'a' satisfies neither, so lower-case addresses are
    // refused.
    if (shape[i] == '#' ? !digit : shape[i] == '%' ? !(digit || (c >= 'A' && c <= 'F')) : c != shape[i]) return false;
  }
  return true;
}

// A write to a page that may only be read: a real access fault, invisible to the sanitizers.
void write_to_read_only_page() {
  // An anonymous mapping has no file behind it, hence the descriptor -1. The store goes through a
  // volatile pointer so that it can't be dropped as having no effect.
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile char*>(page) = 1;
}

// Runs into the guard page below the stack: only a handler on another stack can report it.
int overflow_stack(int depth) {
  // Being volatile, the kilobyte buffer really takes room in each frame, so the stack runs out
  // after a modest number of calls.
  volatile char frame[1024];
  frame[0] = char(depth);
  if (depth == std::numeric_limits<int>::max()) return 0;  // never: the stack ends long before
  // Reading frame[0] after the call returns leaves work for this frame, which keeps the recursion
  // from becoming a loop that uses no stack.
  return overflow_stack(depth + 1) + frame[0];
}

// A context writer that faults instead of filling its buffer, so a second crash arises while the
// first is still being reported.
std::size_t faulting_context(char*, std::size_t) {
  write_to_read_only_page();
  return 0;
}

// Gives 15 characters: eight date digits, a dash and six time digits. With zero padding and the
// largest unit first, two stamps compare as strings in the order of their local times.
std::string local_stamp(std::time_t t) {
  std::tm local;
  ::localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

class CrashReport : public HostTempFolder {
 protected:
  // started_ is taken before a child can run, which makes it the lower bound for the time in the
  // report's name.
  void SetUp() override {
    HostTempFolder::SetUp();
    started_ = std::time(nullptr);
  }

  // Child side: every death test runs in the temporary folder, so local/logs lands there.
  void enter() const {
    // No test expects status 90, so a failed chdir shows up as a wrong exit code instead of a
    // report written elsewhere.
    if (::chdir(root_.c_str()) != 0) std::_Exit(90);
    install_machine_crash_reports();  // as the program's main does
  }

  // The one report the child left in the folder, checked for its name and its time.
  std::string report(const std::string& folder = "local/logs") const {
    std::vector<std::string> names = names_in(path(folder));
    EXPECT_EQ(names.size(), 1u);
    // EXPECT_EQ records a failure but carries on, and the ASSERT macros can't be used in a
    // function that returns a value, so this return guards names[0].
    if (names.size() != 1) return {};
    const std::string& name = names[0];
    // 25 is 6 for "crash-", 15 for the stamp and 4 for ".txt". The size test is needed because the
    // shape alone would accept trailing characters.
    EXPECT_TRUE(name.size() == 25 && starts_with_shape(name, "crash-########-######.txt")) << name;
    // Skips the 6 characters of "crash-" and takes 8 + 1 + 6, the same form local_stamp() gives.
    const std::string stamp = name.substr(6, 15);
    EXPECT_GE(stamp, local_stamp(started_)) << name;
    EXPECT_LE(stamp, local_stamp(std::time(nullptr))) << name;
    return contents(path(folder + "/" + name));
  }

  // Checks the stack part that ends every report: "stack:" and 1 to 48 frame lines.
  static void expect_stack(const std::string& text, std::size_t at) {
    // Callers assert the head of the report first, so `at` lies within the text; 7 is the length
    // of "stack:" and its line feed.
    ASSERT_EQ(text.compare(at, 7, "stack:\n"), 0) << text;
    std::size_t lines = 0;
    // p steps from one line start to the next. If the last line had no line feed, npos + 1 would
    // wrap to 0 and the check would fail on the "reason:" line instead of looping on.
    for (std::size_t p = at + 7; p < text.size(); p = text.find('\n', p) + 1, ++lines)
      ASSERT_EQ(text.compare(p, 2, "  "), 0) << text.substr(p);
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 48u);
    EXPECT_EQ(text.back(), '\n');
  }

  std::time_t started_ = 0;
};

TEST_F(CrashReport, FatalErrorWithoutContextHoldsReasonAndStack) {
  // The null writer is set after enter(), which replaces the one installed there; the report then
  // has no context lines and the stack follows the reason directly.
  EXPECT_EXIT(
      {
        enter();
        set_crash_context_writer(nullptr);
        crash_exit("0x0601c078: banner kind outside its table");
      },
      ExitedWithCode(3), std::string("^kelvarn: 0x0601c078: banner kind outside its table\n") + kReported + "$");
  const std::string text = report();
  const std::string reason = "reason: 0x0601c078: banner kind outside its table\n";
  ASSERT_EQ(text.compare(0, reason.size(), reason), 0) << text;
  expect_stack(text, reason.size());
}

TEST_F(CrashReport, ContextFunctionOfPlayOrRun) {
  struct Case {
    std::function<std::string()> context;
    const char* text;
  };
  const Case cases[] = {
      {[] { return std::string("field: 7\nrecent calls: 06004000\n"); }, "field: 7\nrecent calls: 06004000\n"},
      {[]() -> std::string { throw std::runtime_error("no machine"); }, "(context unavailable)\n"},
  };
  for (const Case& c : cases) {
    // A report from the previous round would otherwise still be there, and report() accepts just
    // one file.
    std::filesystem::remove_all(path("logs"));
    EXPECT_EXIT(
        {
          enter();
          install_crash_handler("logs/run", c.context);
          crash_exit("stop");
        },
        ExitedWithCode(3), "crash report: logs/run/crash-");
    const std::string text = report("logs/run");
    const std::string head = std::string("reason: stop\n") + c.text;
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    expect_stack(text, head.size());
  }
}

uint32_t empty_routine(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

TEST_F(CrashReport, MachineFieldAndRecentCallsOnAnUnportedCall) {
  // The ring is part filled by a real dispatch and part by hand: slot 1 gets an address without a
  // handler, and call_count = 2 makes it count.
  EXPECT_EXIT(
      {
        enter();
        orv::Machine::reset_for_tests();
        orv::Machine& m = orv::Machine::instance();
        m.add_handler(0x06004000, empty_routine, "f_06004000");
        m.field = 42;
        m.dispatch_call(0x06004000);
        m.call_ring[1] = 0x06007770;  // an unregistered address in the ring
        m.call_count = 2;
        m.dispatch_call(0x06005000);
      },
      ExitedWithCode(3), std::string("^kelvarn: call to unported code at 0x06005000 \\(field 42\\)\n") + kReported);
  const std::string text = report();
  // A registered address prints with its name after a colon, an unregistered one alone. The call
  // that failed appears in the reason and not among the recent calls.
  const std::string head =
      "reason: call to unported code at 0x06005000 (field 42)\n"
      "field: 42\n"
      "recent calls: 06004000:f_06004000 06007770\n";
  ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
  expect_stack(text, head.size());
}

TEST_F(CrashReport, FolderThatCannotBeMadeStillReportsAndExits) {
  // A plain file named local blocks the creation of local/logs. The path is still announced on
  // stderr and the exit status is still 3.
  put(path("local"), "in the way");
  EXPECT_EXIT(
      {
        enter();
        crash_exit("port stack overflow");
      },
      ExitedWithCode(3), std::string("^kelvarn: port stack overflow\n") + kReported + "$");
  EXPECT_EQ(names_in(root_.string()), std::vector<std::string>{"local"});
}

TEST_F(CrashReport, CrashInTheProcessIsReported) {
  struct Case {
    void (*crash)();
    const char* stderr_pattern;
    const char* reason;  // as a shape
  };
  const Case cases[] = {
      {write_to_read_only_page, "^kelvarn: unhandled signal 11 \\(SIGSEGV\\) at 0x[0-9A-F]{16}\n",
       "reason: unhandled signal 11 (SIGSEGV) at 0x%%%%%%%%%%%%%%%%\n"},
      {[] { overflow_stack(0); }, "^kelvarn: unhandled signal 11 \\(SIGSEGV\\) at 0x[0-9A-F]{16}\n",
       "reason: unhandled signal 11 (SIGSEGV) at 0x%%%%%%%%%%%%%%%%\n"},
      {[] { std::abort(); }, "^kelvarn: unhandled signal 6 \\(SIGABRT\\)\n",
       "reason: unhandled signal 6 (SIGABRT)\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(path("local"));
    // The null context passed here leaves the machine's own context in force, as the expected
    // field and call lines show. After the reset the call list is empty.
    EXPECT_EXIT(
        {
          enter();
          orv::Machine::reset_for_tests();
          orv::Machine::instance().field = 9;
          install_crash_handler("local/logs", nullptr);
          c.crash();
        },
        ExitedWithCode(3), std::string(c.stderr_pattern) + kReported + "$");
    const std::string text = report();
    const std::string head = std::string(c.reason) + "field: 9\nrecent calls:\n";
    ASSERT_TRUE(starts_with_shape(text, head)) << text;
    expect_stack(text, head.size());
  }
}

TEST_F(CrashReport, FaultInsideTheReportWriterEndsAtOnce) {
  // The writer faults during a report begun by a signal, then during one begun by crash_exit. Both
  // must end with status 3 rather than crash again without end.
  EXPECT_EXIT(
      {
        enter();
        install_crash_handler("local/logs", nullptr);
        set_crash_context_writer(faulting_context);
        write_to_read_only_page();
      },
      ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        enter();
        install_crash_handler("local/logs", nullptr);
        set_crash_context_writer(faulting_context);
        crash_exit("first");
      },
      ExitedWithCode(3), "");
}

}  // namespace
}  // namespace kelvarn::app
