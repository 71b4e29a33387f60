#pragma once
// One 32-byte KEX1 command read by its fields, and the pieces of the KEX1's table walk that every walk
// shares: a drawing command's primitive fields and corners, its gouraud table, and the next position by
// the jump mode (links, calls and returns) up to the end bit or a command limit.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "game/command_table.h"
#include "gfx/kex1_lists.h"

namespace kelvarn::gfx {

// A command's 32 bytes as they stand in video RAM: big-endian 16-bit fields.
struct Kex1CommandBytes {
  std::array<uint8_t, game::Kex1Command::kSize> bytes{};

  uint32_t u8(uint32_t at) const { return bytes[at]; }
  uint32_t u16(uint32_t at) const { return uint32_t(bytes[at]) << 8 | bytes[at + 1]; }
  // A 13-bit signed coordinate.
  int32_t coord(uint32_t at) const { return int32_t((u16(at) & 0x1FFF) ^ 0x1000) - 0x1000; }
  Kex1Point point(uint32_t at) const { return {coord(at), coord(at + 2)}; }
  uint32_t control() const { return u16(game::Kex1Command::kControl); }
  uint32_t code() const { return control() & 0xF; }
  bool skipped() const { return (control() & 0x4000) != 0; }
};

// Command positions: 32-byte steps within the 512 KB of video RAM.
inline constexpr uint32_t kKex1PositionMask = 0x7FFE0;

// The command at a 32-byte position of the video RAM image; bytes past the image's end read as zero.
// Inline: every walk reads each command through it.
inline Kex1CommandBytes read_kex1_command(std::span<const uint8_t> vram, uint32_t position) {
  constexpr uint32_t kSize = game::Kex1Command::kSize;
  Kex1CommandBytes c;
  position &= kKex1PositionMask;
  if (position + kSize <= vram.size()) {
    std::memcpy(c.bytes.data(), vram.data() + position, kSize);
    return c;
  }
  // A command past the end of a short image reads as zeros there.
  for (uint32_t i = 0; i < kSize && position + i < vram.size(); ++i) c.bytes[i] = vram[position + i];
  return c;
}

// Codes 0, 1, 2, 4, 5 and 6 draw; the others set clips or the origin, or do nothing.
constexpr bool kex1_draws(uint32_t code) { return code <= Kex1Code::kLineCommand && code != 3; }

// A drawing command's primitive fields (kind, draw mode, colour, character, size, direction; not its clips)
// and its corners A to D before the local origin.
void decode_kex1_drawing(const Kex1CommandBytes& command, Prim& prim, Kex1Point (&v)[4]);

// The four colours of the command's gouraud table in video RAM, bit 15 cleared.
void read_kex1_gouraud(std::span<const uint8_t> vram, const Kex1CommandBytes& command, uint16_t (&gouraud)[4]);

// The position after the command at `position` by its jump mode, before masking: the next command, a
// link, a call (which keeps its return position) or a return from the call held open. The skip
// bit leaves the jump as it is.
inline uint32_t next_kex1_position(const Kex1CommandBytes& command, uint32_t position, uint32_t& return_position,
                                   bool& call_open) {
  const uint32_t link = command.u16(game::Kex1Command::kLink) * 8;
  switch ((command.control() >> 12) & 3) {
    case 1: return link;
    case 2:
      return_position = position + 32;
      call_open = true;
      return link;
    case 3: {
      const uint32_t next = call_open ? return_position : position + 32;
      call_open = false;
      return next;
    }
    default: return position + 32;
  }
}

// Visits the command table from position 0 as the KEX1 walks it: `visit(position, command)` for every
// command position with its bytes, the skipped ones among them, until a command with the end bit
// (counted, not visited) or `limit` commands in `lists.commands`. One return position is held, so a
// call inside a call replaces it. The visitor is a template so that a walk of thousands of commands
// makes no indirect call for each.
template <typename Visit>
void traverse_kex1_table(std::span<const uint8_t> vram, int32_t limit, Kex1Lists& lists, Visit&& visit) {
  uint32_t position = 0;
  uint32_t return_position = 0;
  bool call_open = false;
  while (lists.commands < limit) {
    ++lists.commands;
    const Kex1CommandBytes c = read_kex1_command(vram, position);
    if (c.control() & 0x8000) {
      lists.ended = true;
      return;
    }
    visit(position, c);
    position = next_kex1_position(c, position, return_position, call_open) & kKex1PositionMask;
  }
}

}  // namespace kelvarn::gfx
