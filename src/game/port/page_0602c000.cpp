// page_0602c000.cpp: routines at 0x0602c000-0x0602cfff.
#include "game/port/page_0602c000.h"

#include "game/port_stop.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kMinutesSeparator = 10, kSecondsSeparator = 11;

// A glyph's two cells, one row apart: 128 bytes for 16-bit cells, 256 for 32-bit ones.
struct Glyph {
  bool wide;
  uint32_t top, bottom;
};

Glyph glyph_of(uint32_t writer, uint32_t n, int32_t flag, int32_t sign) {
  switch (writer) {
    case 0x0602CB48: return {false, 4 * n + 0x20BC, 4 * n + 0x20BE};
    case 0x0602CB62: {
      if (flag > 0) return {true, 2 * n + 0x00200238, 2 * n + 0x002002CC};
      const uint32_t top = (2 * n + 0x6038 + (sign < 0 ? 0xC000 : 0)) & 0xFFFF;
      return {false, top, (top + 148) & 0xFFFF};
    }
    case 0x0602CBA4: return {false, 2 * n + 490, 2 * n + 514};
    case 0x0602CBBA: return {true, 2 * n + 0x00300A14, 2 * n + 0x00300A2C};
    case 0x0602CC44: return {false, 2 * n + 0x3004, 2 * n + 0x3004 + 26};
    case 0x0602CC5C: return {false, 2 * n + 0x4004, 2 * n + 0x4004 + 26};
    default: raise_port_fatal(0x0602caf8, "digit writer not ported");
  }
}

// The six cells of a large glyph: three on top, three one row below, two apart in value.
void write_large_glyph(uint32_t pointer, uint32_t value, uint32_t cell, uint32_t pitch) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t at = pointer + (i / 3) * pitch + (i % 3) * cell;
    if (cell == 2) m.write16(at, value + 2 * i);
    else m.write32(at, value + 2 * i);
  }
}

}  // namespace

void call_digit_writer(uint32_t writer, uint32_t& pointer, uint32_t glyph, int32_t flag, int32_t sign) {
  orv::Machine& m = orv::Machine::instance();
  const Glyph g = glyph_of(writer, glyph, flag, sign);
  if (g.wide) {
    m.write32(pointer, g.top);
    m.write32(pointer + 256, g.bottom);
    pointer += 4;
  } else {
    m.write16(pointer, g.top);
    m.write16(pointer + 128, g.bottom);
    pointer += 2;
  }
}

void write_time_digits(uint32_t pointer, uint32_t time, uint32_t writer, int32_t flag, int32_t sign) {
  auto digit = [&](uint32_t shift) { return time >> shift & 0xF; };
  auto put = [&](uint32_t glyph) { call_digit_writer(writer, pointer, glyph, flag, sign); };
  if (digit(20) != 0) put(digit(20));
  put(digit(16));
  put(kMinutesSeparator);
  put(digit(12));
  put(digit(8));
  put(kSecondsSeparator);
  put(digit(4));
  put(digit(0));
}

void f_0602caf8(uint32_t pointer, uint32_t time, uint32_t writer) { write_time_digits(pointer, time, writer, 0, -1); }

uint32_t f_0602cb62(uint32_t pointer, uint32_t glyph, uint32_t flag, uint32_t sign) {
  call_digit_writer(0x0602CB62, pointer, glyph, int32_t(flag), int32_t(sign));
  return pointer;
}

void f_0602cbd8(uint32_t pointer, uint32_t glyph) { write_large_glyph(pointer, 12 * glyph + 0x220E, 2, 128); }

void f_0602cc0a(uint32_t pointer, uint32_t glyph) { write_large_glyph(pointer, 12 * glyph + 0x00200AB8, 4, 256); }

}  // namespace kelvarn::game
