#pragma once
// A typed reference to one byte, word or long of guest memory: reading converts through the
// Machine's accessor of its width, assigning writes through it. It owns nothing; copying it
// copies the address.

#include <cstdint>
#include <type_traits>

#include "machine/machine.h"

namespace kelvarn::game {

template <typename T>
class GuestRef {
  static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t>,
                "a guest reference is to a byte, a word or a long");

 public:
  explicit GuestRef(uint32_t address) : address_(address) {}
  GuestRef(const GuestRef&) = default;

  uint32_t address() const { return address_; }

  operator T() const {
    orv::Machine& m = orv::Machine::instance();
    if constexpr (sizeof(T) == 1) return static_cast<T>(m.read8(address_));
    else if constexpr (sizeof(T) == 2) return static_cast<T>(m.read16(address_));
    else return m.read32(address_);
  }

  // Stores the low bits of value that the width holds.
  const GuestRef& operator=(uint32_t value) const {
    orv::Machine& m = orv::Machine::instance();
    if constexpr (sizeof(T) == 1) m.write8(address_, value);
    else if constexpr (sizeof(T) == 2) m.write16(address_, value);
    else m.write32(address_, value);
    return *this;
  }

  // Assigning another reference copies the value it refers to, not its address.
  const GuestRef& operator=(const GuestRef& other) const { return *this = static_cast<uint32_t>(T(other)); }

  const GuestRef& operator|=(uint32_t value) const { return *this = static_cast<uint32_t>(T(*this)) | value; }

 private:
  uint32_t address_;
};

using GuestByteRef = GuestRef<uint8_t>;
using GuestWordRef = GuestRef<uint16_t>;
using GuestLongRef = GuestRef<uint32_t>;

inline uint32_t read8_ref(uint32_t address) { return orv::Machine::instance().read8(address); }
inline uint32_t read16_ref(uint32_t address) { return orv::Machine::instance().read16(address); }

}  // namespace kelvarn::game
