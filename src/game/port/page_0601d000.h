#pragma once
// page_0601d000: routines at 0x0601d000-0x0601dfff: the game's small general routines.
#include <cstdint>

namespace kelvarn::game {

inline constexpr uint32_t kRandomSeed = 0x060D0050;  // u32: state of the random number
inline constexpr uint32_t kFrameHook = 0x060D0020;   // u32: routine called once a frame, 0 = none

// DmaListEntry (12 bytes): +0 source, +4 destination, +8 count of words; a source that is 0 or
// negative ends the list.
struct DmaListEntry {
  static constexpr uint32_t kSize = 12;
  static constexpr uint32_t kSource = 0;
  static constexpr uint32_t kDestination = 4;
  static constexpr uint32_t kWords = 8;
};

void f_0601d624(uint32_t list);
uint32_t f_0601d644(uint32_t source, uint32_t destination, uint32_t words);
uint32_t f_0601d674(uint32_t source, uint32_t destination, uint32_t bytes);
uint32_t f_0601d694(uint32_t source, uint32_t destination, uint32_t words);
void f_0601d6bc(uint32_t value, uint32_t destination, uint32_t words);
uint32_t f_0601d6cc();
uint32_t f_0601d740(uint8_t bcd);
void f_0601d756();
bool f_0601d8d4(uint32_t matrix, uint32_t size);
void f_0601d938(uint32_t block, uint32_t destination, uint32_t base);
void f_0601d93c(uint32_t cells, uint32_t destination, uint32_t base, uint32_t rows, uint32_t width);
void f_0601d964(uint32_t block, uint32_t destination, uint32_t base);
uint32_t f_0601d986(uint32_t value, uint32_t destination, uint32_t packed_size);
void f_0601d9a6(uint32_t value, uint32_t destination, uint32_t packed_size);
uint32_t f_0601db20(uint32_t block, uint32_t b, uint32_t c);
void f_0601db80(uint32_t table_a, uint32_t table_b, uint32_t destination, uint32_t count, uint32_t factor);
uint32_t f_0601db9a(uint32_t colour_a, uint32_t colour_b, uint32_t factor);
void f_0601dbe4();

}  // namespace kelvarn::game
