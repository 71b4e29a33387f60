#pragma once
// The ported routines' guest stack: zeroed frames of guest memory between 0x07F00000 and
// 0x07F40000 for the records that the game's routines kept on their own stack and whose guest
// address they hand to other routines.

#include <cstdint>

namespace kelvarn::game {

// Puts the Machine's port_stack_pointer back to a value saved when a frame was taken.
void restore_port_stack(uint32_t saved);

// One frame for the length of a scope. The constructor takes the frame (its top rounded down to
// a multiple of 4, its bytes zeroed; "port stack overflow" when it does not fit); the destructor
// restores the pointer on every exit, the normal one and the unwinding by an exception.
class PortStackFrame {
 public:
  explicit PortStackFrame(uint64_t bytes);
  ~PortStackFrame() { restore_port_stack(saved_); }
  PortStackFrame(const PortStackFrame&) = delete;
  PortStackFrame& operator=(const PortStackFrame&) = delete;

  // Guest address of the frame's first byte.
  uint32_t address() const { return address_; }

 private:
  uint32_t saved_;
  uint32_t address_;
};

// A frame of a count of 32-bit words (the byte count is formed in 64 bits, so that a huge count
// is an overflow instead of a small frame).
inline PortStackFrame port_stack_frame(uint32_t words) { return PortStackFrame(uint64_t(words) * 4); }

}  // namespace kelvarn::game
