/*
 * Turns a fatal message into an exception or the end of the process.
 */
#include "machine/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kelvarn::orv {
namespace {

std::atomic<FatalReporter> reporter{nullptr};

}  // namespace

void set_fatal_reporter(FatalReporter next) { reporter = next; }

void raise_fatal(const std::string& message) {
  if (throw_fatal_errors) throw FatalError{message};
  // One atomic read into a local: the pointer tested is the pointer called.
  if (FatalReporter report = reporter) report(message);
  std::fflush(stdout);
  std::fprintf(stderr, "kelvarn: %s\n", message.c_str());
  std::exit(3);
}

}  // namespace kelvarn::orv
