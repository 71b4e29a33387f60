#include "app/crash_report.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/crash_stack.h"
#include "files/file_io.h"
#include "machine/crash_context.h"
#include "machine/fatal.h"
#include "machine/fixed_text.h"

namespace kelvarn::app {
namespace {

// Everything a report needs, set up ahead so that a report from a signal handler allocates nothing.
struct CrashState {
  std::string folder = "local/logs";
  std::vector<char> path;  // room for the folder, "/crash-", the time text and ".txt"
  std::function<std::string()> context;
  std::atomic<CrashContextWriter> writer{nullptr};
  std::atomic<long> utc_offset{0};  // seconds east of UTC, refreshed outside signal handlers
  std::atomic<pid_t> owner{0};      // the thread that wrote or writes the report, 0 before

  CrashState() { path.resize(folder.size() + 64); }
};

CrashState& state() {
  static CrashState s;
  return s;
}

// Where the report was requested from: a signal handler may do only async-signal-safe work.
struct CrashSite {
  bool in_signal;
  uintptr_t fault_pc;  // the faulting instruction of a signal; 0 for a fatal error
};

void refresh_utc_offset() {
  time_t now = ::time(nullptr);
  struct tm local;
  if (::localtime_r(&now, &local)) state().utc_offset = local.tm_gmtoff;
}

// "%Y%m%d-%H%M%S" of the local time, from the cached offset: localtime itself takes a lock.
void add_local_time(orv::FixedText& text) {
  int64_t t = int64_t(::time(nullptr)) + state().utc_offset.load();
  int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  int64_t seconds = t - days * 86400;
  // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  int64_t year = yoe + era * 400 + (month <= 2);
  auto two = [&](int64_t v) { text.add(char('0' + v / 10)).add(char('0' + v % 10)); };
  text.add_decimal(uint64_t(year));
  two(month);
  two(day);
  text.add('-');
  two(seconds / 3600);
  two(seconds / 60 % 60);
  two(seconds % 60);
}

// Creates the folder and its missing parents; failures are left to the open that follows.
void make_folders(char* path) {
  if (!*path) return;
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    ::mkdir(path, 0777);
    *p = '/';
  }
  ::mkdir(path, 0777);
}

// Taken for good: every report ends the process, and a crash of another thread while it exits must
// not replace the report. A fault inside the report writer (or later on the same thread) ends the
// process at once; a report from another thread waits for the process to end.
void lock_report() {
  pid_t self = ::gettid();
  if (state().owner.load() == self) ::_exit(3);
  pid_t expected = 0;
  while (!state().owner.compare_exchange_weak(expected, self)) {
    expected = 0;
    struct timespec pause = {0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

void write_context(int fd, CrashSite site) {
  CrashState& s = state();
  if (!site.in_signal && s.context) {
    try {
      files::write_fully(fd, s.context());
    } catch (...) {
      files::write_fully(fd, "(context unavailable)\n");
    }
    return;
  }
  if (CrashContextWriter writer = s.writer.load()) {
    static char buffer[16384];
    files::write_fully(fd, std::string_view(buffer, writer(buffer, sizeof buffer)));
  }
}

// The stack begins at the faulting instruction, or in the caller (crash_exit) for a fatal error.
[[gnu::noinline]] void write_crash_report(std::string_view reason, CrashSite site) {
  uintptr_t first_pc = site.fault_pc ? site.fault_pc : reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  lock_report();
  CrashState& s = state();
  orv::FixedText base(s.path.data(), s.path.size() - 5);  // room for ".txt" and the terminator
  base.add(s.folder);
  s.path[base.size()] = '\0';
  make_folders(s.path.data());
  base.add("/crash-");
  add_local_time(base);
  std::size_t base_size = base.size();
  base.add(".txt");
  s.path[base.size()] = '\0';

  int fd = ::open(s.path.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd >= 0) {
    files::write_fully(fd, "reason: ");
    files::write_fully(fd, reason);
    files::write_fully(fd, "\n");
    write_context(fd, site);
    files::write_fully(fd, "stack:\n");
    write_stack(fd, first_pc, !site.in_signal);
    ::close(fd);
  }
  files::write_fully(STDERR_FILENO, "kelvarn: ");
  files::write_fully(STDERR_FILENO, reason);
  files::write_fully(STDERR_FILENO, "\ncrash report: ");
  files::write_fully(STDERR_FILENO, std::string_view(s.path.data(), base_size));
  files::write_fully(STDERR_FILENO, ".txt\n");
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

uintptr_t faulting_pc(const void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return uintptr_t(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

// "unhandled signal 11 (SIGSEGV) at 0x...": the address the fault names (the memory touched, or the
// instruction for SIGILL and SIGFPE); none for a signal sent by a process, as abort() does.
void on_fatal_signal(int signal, siginfo_t* info, void* context) {
  char reason[96];
  orv::FixedText text(reason, sizeof reason);
  text.add("unhandled signal ").add_decimal(uint64_t(signal)).add(" (").add(signal_name(signal)).add(')');
  if (info->si_code > 0) text.add(" at 0x").add_hex(reinterpret_cast<uintptr_t>(info->si_addr), 16);
  write_crash_report(text.view(), {true, faulting_pc(context)});
  ::_exit(3);
}

void install_signal_handlers() {
  static char alternate_stack[1 << 16];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action{};
  action.sa_sigaction = on_fatal_signal;
  // SA_NODEFER lets a fault inside the handler reach it again, which then ends the process at once.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace

void install_crash_handler(const std::string& folder, std::function<std::string()> context) {
  CrashState& s = state();
  s.folder = folder;
  s.path.assign(folder.size() + 64, '\0');
  s.context = std::move(context);
  refresh_utc_offset();
  prepare_stack_walk();
  install_signal_handlers();
}

void set_crash_context_writer(CrashContextWriter writer) { state().writer = writer; }

void crash_exit(const std::string& message) {
  refresh_utc_offset();
  write_crash_report(message, {false, 0});
  std::fflush(stdout);
  std::exit(3);
}

void install_machine_crash_reports() {
  orv::set_fatal_reporter(crash_exit);
  set_crash_context_writer(orv::write_machine_context);
}

}  // namespace kelvarn::app
