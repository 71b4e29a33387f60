#pragma once
// A span of guest memory read through its host bytes when it lies wholly in one RAM image, else
// (and for addresses outside it) through the bus accessors. For the loops that walk the same few
// kilobytes thousands of times a frame.
#include <cstdint>

#include "machine/machine.h"

namespace kelvarn::game {

class GuestSpan {
 public:
  GuestSpan(uint32_t base, uint32_t length)
      : m_(orv::Machine::instance()), base_(base), length_(length), host_(m_.host_pointer(base, length)) {}

  uint32_t read16(uint32_t address) const {
    const uint32_t o = address - base_;
    return host_ && length_ >= 2 && o <= length_ - 2 ? orv::load_be16(host_ + o) : m_.read16(address);
  }

 private:
  orv::Machine& m_;
  uint32_t base_, length_;
  uint8_t* host_;
};

}  // namespace kelvarn::game
