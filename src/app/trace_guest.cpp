/*
 * Condenses guest memory into text: short keys that change when the watched words change, and one
 * tab-separated line per field. Everything is read through the Machine and nothing is kept between
 * calls, so the caller does the comparing.
 */
#include "app/trace_guest.h"

#include <bit>
#include <cstring>

#include "machine/format_text.h"
#include "machine/machine.h"

namespace kelvarn::app {

std::string scene_key(orv::Machine& m) {
  return orv::format_text("%08x/%02x", m.read32(TracedWords::kModePointer), m.read8(TracedWords::kRaceState));
}

std::string handler_key(orv::Machine& m) {
  return orv::format_text("%08x", m.read32(TracedWords::kMenuState));
}

uint64_t kex1_hash(std::span<const uint8_t> image) {
  uint64_t hash = 0xcbf29ce484222325u;
  // The position never passes the size, so the unsigned subtraction cannot wrap. An image under 8
  // bytes returns the starting value.
  for (size_t at = 0; image.size() - at >= 8; at += 8) {
    uint64_t group = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&group, image.data() + at, 8);
    } else {
      // Going from the highest byte down builds the same number a little-endian load gives, so
      // hashes match across hosts.
      for (int i = 7; i >= 0; --i) group = group << 8 | image[at + size_t(i)];
    }
    hash = (hash ^ group) * 0x100000001b3u;
  }
  return hash;
}

std::string field_line(orv::Machine& m) {
  using C = PlayerCar;
  // The order must match the fields.tsv header in FieldTracer::open_logs. The 16-bit casts keep
  // the sign: 0xFFFF prints as -1.
  return orv::format_text(
      "%llu\t%08x\t%02x\t%d\t%d\t%d\t%08x\t%d\t%d\t%d\t%d\t%04x\t%d\t%d\t%016llx\n",
      static_cast<unsigned long long>(m.field), m.read32(TracedWords::kModePointer),
      m.read8(TracedWords::kRaceState), int(m.tick), int(m.one_field), int(m.sub),
      m.read32(TracedWords::kFrameCounter), int32_t(m.read32(C::kX)), int32_t(m.read32(C::kY)),
      int32_t(m.read32(C::kZ)), int32_t(m.read32(C::kYaw)), m.read16(C::kPad),
      int(int16_t(m.read16(C::kMoving))), int(int16_t(m.read16(C::kState))),
      static_cast<unsigned long long>(kex1_hash(m.kex1_vram)));
}

}  // namespace kelvarn::app
