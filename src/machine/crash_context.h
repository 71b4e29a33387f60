#pragma once
#include <cstddef>

namespace kelvarn::orv {

// The Machine's part of a crash report: "field: N\nrecent calls: 06004000:f_06004000 ...\n", oldest
// call first, ":" and the name only for registered addresses, cut at capacity bytes; returns the
// bytes written. It only reads the Machine and allocates nothing, so a crash signal handler may
// call it: the program's main hands it to the crash reporter.
std::size_t write_machine_context(char* out, std::size_t capacity);

}  // namespace kelvarn::orv
