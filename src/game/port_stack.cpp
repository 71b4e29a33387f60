#include "game/port_stack.h"

#include <cstring>

#include "game/guest_span.h"
#include "machine/machine.h"

namespace kelvarn::game {

void restore_port_stack(uint32_t saved) { orv::Machine::instance().port_stack_pointer = saved; }

PortStackFrame::PortStackFrame(uint64_t bytes) {
  orv::Machine& m = orv::Machine::instance();
  saved_ = m.port_stack_pointer;
  // deviation: the size is tested against the space left before it is subtracted, so that a
  // huge request is an overflow instead of a top that wraps round past the image.
  const uint32_t space = saved_ >= orv::kPortStackBase ? saved_ - orv::kPortStackBase : 0;
  if (bytes > space) orv::raise_fatal("port stack overflow");
  address_ = (saved_ - uint32_t(bytes)) & ~3u;
  if (address_ < orv::kPortStackBase) orv::raise_fatal("port stack overflow");
  m.port_stack_pointer = address_;
  if (bytes) std::memset(near_host_bytes(address_, uint32_t(bytes)), 0, bytes);
}

}  // namespace kelvarn::game
