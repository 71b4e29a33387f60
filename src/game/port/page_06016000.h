#pragma once
// page_06016000: routines at 0x06016000-0x06016fff.
#include <cstdint>

namespace kelvarn::game {

// Both views' backdrop records blended into their rotation parameter tables.
void f_06016044();

// Race sound effects: the per-frame updates of the player cars, their effects and the replay
// music script.
void f_0601633c(uint32_t car);                         // one-player update of player car 1
void f_060163ec(uint32_t car, uint32_t block);         // two-player update of a car with its block
void f_0601646c(uint32_t car);                         // flag and speed-band effects
void f_06016588(uint32_t car);                         // counts the course's high speed-band frames
void f_060165a4(uint32_t car, uint32_t block);         // surface sound
void f_060167c0(uint32_t car, uint32_t block);         // tyre effect
void f_06016858(uint32_t car, uint32_t block);         // surface end effect
void f_060168a4(uint32_t block);                       // long engine effect start
void f_060168c4(uint32_t car, uint32_t flag, uint32_t base, uint32_t block);  // long engine effect kept alive
void f_06016918();                                     // templates 17 and 18
void f_06016928();                                     // race sounds after a pause
void f_06016998(uint32_t car, uint32_t block);         // two-player long engine effect switch
void f_06016a10();                                     // the course's effect
void f_06016a20();                                     // race sound start
void f_06016ad4();                                     // replay music script

// Sound start, sound data sets and song starts. The song starts take the template table and the
// song's 0-terminated list of archive names (a fifth parameter only native callers supply).
void f_06016b74();                                     // sound start at the game's entry
uint8_t f_06016c3c(uint8_t set);                       // sound data set 0, 1 or 2 loaded; the option byte
void f_06016cf4(uint32_t bank, uint32_t t1, uint32_t t2, uint32_t table, uint32_t list);  // song start
void f_06016da4(uint32_t bank, uint32_t t1, uint32_t t2, uint32_t table, uint32_t list);  // race song start
// Loads every archive of a 0-terminated list of names.
void load_archive_list(uint32_t list);

// Sound requests: the queues of templates, effects and request words and the driver's slots.
void f_06016d70(uint32_t n, uint32_t table);           // template n of a table sent at once, waited for
void f_06016d90();                                     // every sound area marked loaded
uint32_t f_06016f04(uint32_t table, uint32_t n);       // state byte of the player of code n
uint32_t f_06016f10(uint32_t n);                       // queue template n; returns the count
uint32_t f_06016f24(uint32_t p);                       // template 5 with a parameter
uint32_t f_06016f30(uint32_t p);                       // template 8 with a parameter
uint32_t f_06016f3c(uint32_t a, uint32_t b, uint32_t c);  // template 6 with three parameters
uint32_t f_06016f50(uint32_t a, uint32_t b);           // template 7 with two parameters
uint32_t f_06016f60(uint32_t a, uint32_t b);           // template 11 with two parameters
void f_06016f70();                                     // queued templates into the slots
uint32_t f_06016fa4(uint32_t level);                   // templates 12 (the level) and 15
uint32_t f_06016fbc(uint32_t n);                       // queue effect n; returns the count
void f_06016fd0();                                     // queued effects and requests into the slots

}  // namespace kelvarn::game
