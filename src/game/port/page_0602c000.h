#pragma once
// page_0602c000: routines at 0x0602c000-0x0602cfff: the race set-up from the options and records,
// the best-time list look-up, the digit and time writers, and the records menu's start and loop.
#include <cstdint>

namespace kelvarn::game {

// The race's best-time list and the address of its split record.
struct BestTimeList {
  uint32_t list, splits;
};

void f_0602c6c0();  // race set-up from the options, the records and the stored run
// Rebuilds n split timestamps from 16-bit differences at source into words at destination, then a 0 word.
void f_0602c9c0(uint32_t source, uint32_t destination, uint32_t count);
// The pointer slot of the race's list by game mode, course and the player's choices.
uint32_t best_time_slot();
// The race's list (view 1: the course's view over all cars) with its split record.
BestTimeList best_time_list(uint32_t view);
// The same through the registry: the list alone.
uint32_t f_0602c9e8(uint32_t view);

// One glyph (0-9 digits, 10 and 11 the separators) through the digit writer of that guest
// address; the cell pointer moves on by the writer's advance.
// A writer that is none of the game's seven: "0x0602caf8: digit writer not ported".
void call_digit_writer(uint32_t writer, uint32_t& pointer, uint32_t glyph, int32_t flag, int32_t sign);
// A BcdTime as minutes (the tens only when not 0), seconds and hundredths with their separators.
void write_time_digits(uint32_t pointer, uint32_t time, uint32_t writer, int32_t flag, int32_t sign);
// The same with flag 0 and sign -1.
void f_0602caf8(uint32_t pointer, uint32_t time, uint32_t writer);
// The digit writer 0x0602CB62: 32-bit cells for a flag above 0, else 16-bit cells with the
// highlight palette for a negative sign; the advanced pointer.
uint32_t f_0602cb62(uint32_t pointer, uint32_t glyph, uint32_t flag, uint32_t sign);
// Large 3 x 2 glyphs of 16-bit (f_0602cbd8) or 32-bit (f_0602cc0a) cells.
void f_0602cbd8(uint32_t pointer, uint32_t glyph);
void f_0602cc0a(uint32_t pointer, uint32_t glyph);

// The records menu: its start (then its loop), the full set-up after a replay, and the loop.
void f_0602cc74();
void f_0602ce30();
void f_0602ced8();

}  // namespace kelvarn::game
