#pragma once
// The crash reporter: when play or run cannot go on, a text report with the reason, the game's
// state and the call stack is left in the crash folder ("local/logs" unless play or run set
// another), named "crash-" and the local time as "%Y%m%d-%H%M%S" with ".txt", and the process ends
// with exit code 3. Two roads lead here: a fatal error of the running game (crash_exit) and a
// crash of the process (the signal handlers that install_crash_handler sets).
#include <cstddef>
#include <functional>
#include <string>

namespace kelvarn::app {

// Writes the game's state for a report into out (at most capacity bytes, ending with a line feed)
// and returns how many bytes it wrote. It runs inside a signal handler too, so it must be
// async-signal-safe: no allocation, no locks, no stdio.
using CrashContextWriter = std::size_t (*)(char* out, std::size_t capacity);

// Play and run, once, early: the report folder, their own context text for fatal errors (it takes
// the writer's place there; empty: none), and the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and
// SIGABRT, run on an alternate stack of the calling thread.
void install_crash_handler(const std::string& folder, std::function<std::string()> context);

// The machine's context (the field and the recent guest calls), used by both roads.
void set_crash_context_writer(CrashContextWriter writer);

// Writes a crash report carrying the message, flushes standard output and ends the process with
// exit code 3 through the normal exit path.
[[noreturn]] void crash_exit(const std::string& message);

// The program's main, first: the machine's fatal errors become crash reports (crash_exit), and
// every report carries the machine's context (the field and the recent guest calls).
void install_machine_crash_reports();

}  // namespace kelvarn::app
