#pragma once
// The date and time the peripheral controller reports, derived from the field counter.
#include <array>
#include <cstdint>

namespace kelvarn::game {

// Seconds, minutes, hours, day (packed BCD), weekday << 4 | month 1, then 0x10 and 0x20.
using ClockRecord = std::array<uint8_t, 7>;

// clock_record.cpp
// The clock at a field: the field counter's time plus 9.25925 s, starting on day 1, weekday 5.
ClockRecord field_clock(uint64_t field);

}  // namespace kelvarn::game
