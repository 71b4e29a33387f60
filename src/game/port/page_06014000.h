#pragma once
// page_06014000: routines at 0x06014000-0x06014fff: race times in BCD, the lap clocks, the time
// lists, the countdown and its bonus seconds, the end-of-race sequence, the lap checks and the
// two-player gap timer.
#include <cstdint>

namespace kelvarn::game {

// ----- guest words of the race rules -----
inline constexpr uint32_t kLapCount = 0x060AA006;        // s16
inline constexpr uint32_t kRaceSequence = 0x060AA178;    // u32: the end sequence's byte offset
inline constexpr uint32_t kRaceSequenceTimer = 0x060AA17C;
inline constexpr uint32_t kStartPlace = 0x060AA300;      // u8: start place of the next race
inline constexpr uint32_t kSplitRequest = 0x060AA307;    // u8: bit 0 car 1, bit 1 car 2
inline constexpr uint32_t kGapTimerRequest = 0x060AA309; // u8: the same bits
inline constexpr uint32_t kSplitRequestSpare = 0x060AA30A;
inline constexpr uint32_t kSetupRow = 0x060AA808;        // u8: the race set-up's row
inline constexpr uint32_t kChampionshipLaps = 0x060AA80C;
inline constexpr uint32_t kCompareSetting = 0x060AA80E;  // u8: 0 none, 1 splits (two players: a gap race), 2 lap splits
inline constexpr uint32_t kGapLimit = 0x060AA827;        // u8: seconds of a gap race
inline constexpr uint32_t kRecordingBuffer = 0x060AAA5C;
inline constexpr uint32_t kSoundSequence = 0x060AAA45;   // u8: a sound-sequence request

// The two sets of time lists: a split list of 72 words, then a lap-split list of 6 words.
inline constexpr uint32_t kTimeLists = 0x060AA400, kTimeListsEnd = 0x060AA670;
inline constexpr uint32_t kSplitList1 = 0x060AA400, kLapSplitList1 = 0x060AA520;
inline constexpr uint32_t kSplitList2 = 0x060AA538, kLapSplitList2 = 0x060AA658;
inline constexpr uint32_t kListSetWords = 78;

// Fixed times: the addition's clamp (and the two-player limit), the subtraction's floor (and the
// other modes' limit), and the two-player best lap's start value.
inline constexpr uint32_t kTimeClamp = 0x00595999, kTimeFloor = 0x00095999, kNoBestLap = 0x00CCCCCC;
inline constexpr uint32_t kLapEntries = 5;
inline constexpr uint32_t kRaceFinished = 8, kRaceStopped = 10;  // race state bytes (also a lap check's 8)

// ----- BCD arithmetic -----
// One pair of BCD digits added or subtracted with the given radixes; `carry` is the carry (or
// borrow) out.
struct DigitPair {
  uint8_t pair;
  bool carry;
};
DigitPair digit_pair_add(bool carry_in, uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x, uint32_t y);
DigitPair digit_pair_subtract(bool borrow_in, uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x,
                              uint32_t y);
// The times a and b, combined into the word at destination; its flag byte stays except in a clamp.
void f_06014e5a(uint32_t destination, uint32_t a, uint32_t b);  // a + b, clamped at 59:59.99
void f_06014ed4(uint32_t destination, uint32_t a, uint32_t b);  // a - b, 9:59.99 when negative
void f_06014ec4(uint32_t destination, uint32_t a, uint32_t b);  // |a - b|, flag 0x80 when a < b
// The digit-pair routines as the registry calls them: they give r0 = 0.
void f_06014e90(uint32_t carry_in, uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x, uint32_t y);
void f_06014e96(uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x, uint32_t y);
void f_06014f0c(uint32_t borrow_in, uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x, uint32_t y);
void f_06014f28(uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x, uint32_t y);
// a + b and a - b as words whose flag byte is kept's, or the clamp (59:59.99) and the floor
// (9:59.99) with a zero flag byte.
uint32_t bcd_sum(uint32_t kept, uint32_t a, uint32_t b);
uint32_t bcd_difference(uint32_t kept, uint32_t a, uint32_t b);

// ----- race times -----
// Championship course 3 keeps no race time: the lists take lap times instead.
bool championship_course_3();
// The lap entry of a lap index (RaceTimes +0x10 + 4 x index), read anywhere; written only for
// lap indexes 0-4.
uint32_t lap_entry(uint32_t block, int32_t lap);
void write_lap_entry(uint32_t block, int32_t lap, uint32_t value);
int32_t lap_index(uint32_t car);
// Stores value at the pointer held at pointer_address (only inside the time lists) and advances
// the pointer by 4.
void push_time_word(uint32_t pointer_address, uint32_t value);
void f_06014138();                         // one step of the end-of-race sequence
void f_06014270(uint32_t car);             // reset the car's race times by the game mode
void f_060143c4(uint32_t car);             // one-player list pointers and compare mode
void f_060144ac(uint32_t block, uint32_t base);  // own lists at base, compare lists at base + 312
void f_060144e8(uint32_t block, uint32_t base);  // compare lists at base, own lists at base + 312
void f_0601451c(uint32_t block, uint32_t base);  // own lists at base and base + 288
void reset_time_record(uint32_t block);
void f_0601459c(uint32_t car);             // one 30 Hz step of the countdown
void f_060145d4(uint32_t car, uint32_t bit);  // one 30 Hz step of the gap timer
uint32_t f_0601465c(uint32_t car);         // lap check by the game mode: 8 when the car finished
void f_06014adc(uint32_t block);
void f_06014ae8(uint32_t car, uint32_t block);
void f_06014b4c(uint32_t car);             // lap counting without times (the ghost car)
void f_06014bb0(uint32_t car, uint32_t checkpoint);  // bonus seconds of a checkpoint
void f_06014c08(uint32_t car);             // split time at a split point
void f_06014c98(uint32_t car);             // split time against the race time
uint32_t f_06014ce4(uint32_t car, uint32_t block);
uint32_t f_06014ce8(uint32_t car, uint32_t block, uint32_t lap);  // a lap's entry into the lists
void f_06014d58(uint32_t car, uint32_t block);  // the last split against the compare list
void advance_lap_clock(uint32_t car, uint32_t minute_cap);
void f_06014dd8(uint32_t car);  // lap clock with the 60-minute cap
void f_06014ddc(uint32_t car);  // lap clock with the 10-minute cap
void f_06014e34(uint32_t car);  // race time = lap start + the current lap
void f_06014f58(uint32_t car);  // close the current lap
// A closed lap's entry becomes the best lap, flagged new, when it is below it (not while the
// course is mirrored, when mirror_test is set).
void take_best_lap(uint32_t block, uint32_t entry, bool mirror_test);

}  // namespace kelvarn::game
