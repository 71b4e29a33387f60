#pragma once
// The exceptions that end, redirect or fail a run, and the one path every fatal error takes.
#include <memory>
#include <string>

namespace kelvarn::orv {

struct Snapshot;

// A run stopped on a condition the game's code would mishandle or that the port cannot serve.
// It carries only the message; it has no base class, so only a catch of FatalError takes it.
struct FatalError {
  std::string message;
};

// Thrown from a per-field hook: the run is to go on from this snapshot.
struct RestoreRun {
  std::shared_ptr<const Snapshot> snapshot;
};

// Process-wide switch read by raise_fatal: off, a fatal error goes to the fatal reporter and the
// process ends with exit code 3; on, it is thrown as FatalError (the search command, replays).
inline bool throw_fatal_errors = false;

// Reports a fatal error and ends the process. The program's main installs the crash reporter's
// (a report file, then exit code 3); until then, and in tests, the default writes "kelvarn: " and
// the message to standard error and exits with code 3. A reporter that returns gets the default.
using FatalReporter = void (*)(const std::string& message);
void set_fatal_reporter(FatalReporter reporter);

// Reports a fatal error; never returns.
[[noreturn]] void raise_fatal(const std::string& message);

}  // namespace kelvarn::orv
