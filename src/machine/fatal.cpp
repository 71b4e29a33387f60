#include "machine/fatal.h"

#include "app/crash_report.h"

namespace kelvarn::orv {

void raise_fatal(const std::string& message) {
  if (!throw_fatal_errors) app::crash_exit(message);
  throw FatalError{message};
}

}  // namespace kelvarn::orv
