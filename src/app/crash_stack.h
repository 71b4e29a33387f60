#pragma once
// The call stack of a crash report, written straight to a file descriptor.
#include <cstdint>

namespace kelvarn::app {

// Loads the unwinder once ahead of time: the first walk may load a library, which a signal
// handler must not do.
void prepare_stack_walk();

// Writes at most 48 frame lines, "  name+0xoffset", "  module+0xoffset" or "  0x<address>", innermost
// first, from the frame whose program counter is first_pc (the reporter's own frames and those of a
// signal's delivery come before it); all frames when none has it. Names are demangled only when
// allocating is allowed.
void write_stack(int fd, uintptr_t first_pc, bool may_allocate);

}  // namespace kelvarn::app
