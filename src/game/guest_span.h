#pragma once
// A span of guest memory read and written through its host bytes when it lies wholly in one RAM
// image, else (and for addresses outside it) through the bus accessors. For the loops that walk
// the same few kilobytes thousands of times a frame.
#include <cstdint>

#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {

// One record of a span, by offsets from its address: through its host bytes when the span holds
// the whole record, else through the bus.
class GuestRecord {
 public:
  GuestRecord(uint8_t* host, uint32_t address) : host_(host), address_(address) {}

  uint32_t address() const { return address_; }
  // The record's host bytes, null when it goes through the bus.
  uint8_t* host() const { return host_; }

  uint32_t read8(uint32_t offset) const {
    return host_ ? host_[offset] : orv::Machine::instance().read8(address_ + offset);
  }
  uint32_t read16(uint32_t offset) const {
    return host_ ? orv::load_be16(host_ + offset) : orv::Machine::instance().read16(address_ + offset);
  }
  uint32_t read32(uint32_t offset) const {
    return host_ ? orv::load_be32(host_ + offset) : orv::Machine::instance().read32(address_ + offset);
  }
  void write8(uint32_t offset, uint32_t value) const {
    if (host_) host_[offset] = uint8_t(value);
    else orv::Machine::instance().write8(address_ + offset, value);
  }
  void write16(uint32_t offset, uint32_t value) const {
    if (host_) orv::store_be16(host_ + offset, value);
    else orv::Machine::instance().write16(address_ + offset, value);
  }
  void write32(uint32_t offset, uint32_t value) const {
    if (host_) orv::store_be32(host_ + offset, value);
    else orv::Machine::instance().write32(address_ + offset, value);
  }

 private:
  uint8_t* host_;
  uint32_t address_;
};

// Host bytes of [address, address + size) when they lie in work RAM high, the port stack or work
// RAM low at their own (not aliased) addresses (the images of the car records, the drawing's
// records, the routines' frames and the course tables), else null: one range test when the record
// is taken in place of the bus's range test and page lookup on every access. A record anywhere
// else, or one that runs past its image, goes through the bus.
inline uint8_t* near_host_bytes(uint32_t address, uint32_t size) {
  orv::Machine& m = orv::Machine::instance();
  // For a record of constant size, size <= image folds away and one range test is left.
  const auto in = [&](uint32_t base, uint32_t image) { return size <= image && address - base <= image - size; };
  if (in(orv::kWramHBase, orv::kWramHSize)) return m.wram_h.data() + (address - orv::kWramHBase);
  if (in(orv::kPortStackBase, orv::kPortStackSize)) return m.port_stack.data() + (address - orv::kPortStackBase);
  if (in(orv::kWramLBase, orv::kWramLSize)) return m.wram_l.data() + (address - orv::kWramLBase);
  return nullptr;
}

// The record of size bytes at the address, through its host bytes in those images.
inline GuestRecord near_record(uint32_t address, uint32_t size) { return {near_host_bytes(address, size), address}; }

class GuestSpan {
 public:
  GuestSpan(uint32_t base, uint32_t length)
      : m_(orv::Machine::instance()), base_(base), length_(length), host_(m_.host_pointer(base, length)) {}

  uint32_t read16(uint32_t address) const {
    const uint8_t* p = at(address, 2);
    return p ? orv::load_be16(p) : m_.read16(address);
  }
  // The record of size bytes at the address.
  GuestRecord record(uint32_t address, uint32_t size) const { return {at(address, size), address}; }

 private:
  // The host bytes of [address, address + size) when the span holds them, else null.
  uint8_t* at(uint32_t address, uint32_t size) const {
    const uint32_t o = address - base_;
    return host_ && length_ >= size && o <= length_ - size ? host_ + o : nullptr;
  }

  orv::Machine& m_;
  uint32_t base_, length_;
  uint8_t* host_;
};

}  // namespace kelvarn::game
