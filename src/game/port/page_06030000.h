#pragma once
// page_06030000: routines at 0x06030000-0x06030fff: entering a race result into its best-time list,
// keeping its split records, and the name entry screen with its countdown.
#include <cstdint>

namespace kelvarn::game {

void f_06030d84();  // enters the race result and its best lap, keeps splits and a faster run, saves
// Keeps a split record of count timestamps when they are storable and the total is better; a
// positive forced total is stored as it is.
// A name info word with its letters (low 24 bits) replaced when the guest table 0x06030CE0 of
// key and replacement pairs (ended by a negative key) lists them; the top byte is kept.
uint32_t f_06030cb8(uint32_t info);
void f_06030fa0(uint32_t timestamps, uint32_t record, uint32_t count, uint32_t forced_total);
void f_06030f50(uint32_t timestamps, uint32_t record);  // with the current mode's split count
void f_06030f68(uint32_t timestamps, uint32_t record);  // a best lap's six lap splits
void f_06030f94(uint32_t timestamps, uint32_t record, uint32_t forced_total);  // 18 splits
void f_06030f98(uint32_t timestamps, uint32_t record, uint32_t forced_total);  // 6 splits

// The name entry's countdown object (its ObjectSlot in r5).
void f_06030ff4(uint32_t, uint32_t slot);

}  // namespace kelvarn::game
