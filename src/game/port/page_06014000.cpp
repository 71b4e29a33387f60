// page_06014000.cpp: routines at 0x06014000-0x06014fff.
#include "game/port/page_06014000.h"

#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_06016000.h"
#include "game/port/page_06017000.h"
#include "game/port_stop.h"
#include "game/sh2_onchip.h"
#include "game/sound_requests.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Keeps the lap progress, clocks, split times and remaining time of the cars of a race, all of it
// in guest memory at fixed offsets from a car's address. A reset by game mode sets limits, list
// pointers and clocks first. The lap check then compares the car's marker with its previous one
// and from that counts a lap, stores a split time, adds bonus time or ends the race. Clock steps
// keep plain counts beside BCD times, and BCD sums and differences build race times, splits and
// totals. Own and compare list pointers have to advance together, because comparisons read the
// word just before each pointer.
orv::Machine& mach() { return orv::Machine::instance(); }
uint32_t rd8(uint32_t a) { return mach().read8(a); }
uint32_t rd16(uint32_t a) { return mach().read16(a); }
uint32_t rd32(uint32_t a) { return mach().read32(a); }
// Lap marks go below zero when a car backs over the start line, so such halfwords need the sign
// extension.
int32_t s16(uint32_t a) { return orv::sext16(mach().read16(a)); }
int32_t s32(uint32_t a) { return int32_t(mach().read32(a)); }
void wr8(uint32_t a, uint32_t v) { mach().write8(a, v); }
void wr16(uint32_t a, uint32_t v) { mach().write16(a, v); }
void wr32(uint32_t a, uint32_t v) { mach().write32(a, v); }

constexpr uint32_t kBcdNumbers = 0x060A1208;     // 0-59 to two BCD digits
constexpr uint32_t kBcdHundredths = 0x060A1248;  // a frame 0-29 to BCD hundredths
// The switches below use distances from these bases as case labels: case 118 of the reset, for
// example, is guest address kResetBase + 118.
constexpr uint32_t kResetCases = 0x06014280, kResetBase = 0x0601427E;
constexpr uint32_t kEndCases = 0x06014148, kEndBase = 0x06014146;
constexpr uint32_t kLapChecks = 0x06014668;
constexpr uint32_t kCourseLapCounts = 0x06014348;
constexpr uint32_t kBonusTables = 0x06014BE4;
constexpr uint32_t kReplayBytes = 63486;  // the recording buffer's length
constexpr uint32_t kFinishOneView = 0x0600640C, kFinishPlayer1 = 0x06006490, kFinishPlayer2 = 0x060064E0;
constexpr uint32_t kLapSound = 1, kGapWarningSound = 19;
constexpr uint32_t kLapSequence = 29, kNewBestSequence = 37;

int16_t game_mode() { return int16_t(rd16(kGameMode)); }
int16_t course() { return int16_t(rd16(kCourseNumber)); }
int32_t course_offset() { return s16(kCourseOffset4); }
// The race times lie inside the car record, so a car's address is enough to reach them.
uint32_t block_of(uint32_t car) { return car + CarRecord::kRaceTimes; }
uint32_t time_limit(uint32_t car) { return rd32(car + CarRecord::kTimeLimit); }
// BCD time words compare correctly as plain integers because minutes, seconds and hundredths stand
// in falling order of weight: 0x00015999 is below 0x00020000. The comparison is signed, so a word
// with its top bit set counts as less than any unflagged time.
bool below(uint32_t time, uint32_t limit) { return int32_t(time) < int32_t(limit); }

// The count is in 32-bit words, so a count of 8 clears 32 bytes.
void clear_words(uint32_t at, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) wr32(at + 4 * i, 0);
}

// The word before a list pointer: the last time stored through it.
uint32_t last_time(uint32_t pointer_address) { return rd32(rd32(pointer_address) - 4); }
// Moves past an entry without storing. Compare pointers are stepped this way, so that last_time
// afterwards finds the entry that matches the one just pushed on the own list.
void advance_pointer(uint32_t pointer_address) { wr32(pointer_address, rd32(pointer_address) + 4); }

// Replaces a routine word, keeping its CPU bit.
void replace_routine(uint32_t word_address, uint32_t routine) { wr32(word_address, (rd32(word_address) & 1) | routine); }

void set_time_limit(uint32_t car, uint32_t limit) { wr32(car + CarRecord::kTimeLimit, limit); }

// The compare mode of the race set-up; a mode whose compare list is empty (no kept record)
// becomes 0, and the ghost car is then not shown.
void take_compare_mode(uint32_t block) {
  // Mode 1 compares running totals and needs the split list; the other modes need the lap-split
  // list. A zero first word marks the list as empty.
  uint32_t mode = rd8(kCompareSetting);
  if (mode != 0 && rd32(mode == 1 ? kSplitList2 : kLapSplitList2) == 0) {
    mode = 0;
    if (rd8(kGhostKind) == 4) wr8(kGhostKind, 0);
  }
  wr8(block + RaceTimes::kCompareMode, mode);
}

// Both cars set bits in the request bytes, so the two-player reset clears them on just one car's
// turn.
void clear_split_requests() {
  for (uint32_t a : {kSplitRequest, kGapTimerRequest, kSplitRequestSpare}) wr8(a, 0);
}

void set_replay_buffer(uint32_t block) {
  const uint32_t start = rd32(kRecordingBuffer);
  wr32(block + RaceTimes::kReplayStart, start);
  wr32(block + RaceTimes::kReplayEnd, start + kReplayBytes);
}

// One 30 Hz step of a clock word (bytes +1 minutes, +2 seconds, +3 frames 0-29, plain counts)
// and of the BCD display word it keeps up (minutes, seconds, hundredths; none when 0), writing
// only the bytes that change. True when a new second began.
bool step_clock(uint32_t clock, uint32_t display) {
  // The display is optional: with address 0 the plain clock still runs and nothing is written for
  // it.
  const auto show = [display](uint32_t at, uint32_t v) {
    if (display != 0) wr8(display + at, v);
  };
  // The byte counts 0 to 29. At 29 the sum is 30, so the frame returns to 0 and the step carries
  // into the seconds.
  const uint32_t frame = rd8(clock + 3) + 1;
  if (frame < 30) {
    wr8(clock + 3, frame);
    show(3, rd8(kBcdHundredths + frame));
    return false;
  }
  wr8(clock + 3, 0);
  show(3, 0);
  const uint32_t second = rd8(clock + 2) + 1;
  if (second < 60) {
    wr8(clock + 2, second);
    show(2, rd8(kBcdNumbers + second));
    return true;
  }
  wr8(clock + 2, 0);
  show(2, 0);
  // Minutes do not wrap at 60 as seconds do. advance_lap_clock stops stepping once its minute cap
  // is reached.
  const uint32_t minute = (rd8(clock + 1) + 1) & 0xFF;
  wr8(clock + 1, minute);
  show(1, rd8(kBcdNumbers + minute));
  return true;
}

void play_lap_sound() { f_06016fbc(kLapSound); }

// The lap rule shared by every lap check. `reference` is what the lap marks must equal for a
// crossing to count and for progress to be new ground: the lap index, or a gap race's lap count.
enum class LapStep { none, counted, new_ground };
LapStep lap_rule(uint32_t car, int32_t reference) {
  // The marker jumps at the start line, so a change of more than 100 in one step is taken as a
  // crossing and its sign gives the direction.
  const int32_t diff = s16(car + CarRecord::kLapMarker) - s16(car + CarRecord::kPrevLapMarker);
  const uint32_t marks = car + CarRecord::kLapMarks;
  const int32_t before = s16(marks);
  // From marker 3 back to 150 the difference is 147, and lap marks 0 become -1. Driving forwards
  // again gives -147 and returns the marks to 0, but counts nothing because they were -1 and not
  // the reference 0. The next forward crossing finds 0 and counts.
  if (diff >= 101) {  // backwards over the start line
    wr16(marks, uint32_t(before - 1));
    return LapStep::none;
  }
  if (diff < -100) {  // forwards over it: counts unless a backward crossing is still to undo
    wr16(marks, uint32_t(before + 1));
    // After a counted crossing the marks stand one above the reference. The caller must raise its
    // reference too, or later crossings would no longer match.
    return before == reference ? LapStep::counted : LapStep::none;
  }
  const int32_t marker = s16(car + CarRecord::kLapMarker);
  // Ground already covered in this lap gives nothing, so a car that reverses and drives over a
  // split point again does not store it twice. The same holds while a backward crossing is still
  // to be undone.
  if (before != reference || marker <= s16(car + CarRecord::kFurthestMarker)) return LapStep::none;
  wr16(car + CarRecord::kFurthestMarker, uint32_t(marker));
  return marker != 0 ? LapStep::new_ground : LapStep::none;
}

bool at_split_point(uint32_t car) { return rd8(car + CarRecord::kSplitPoint) != 0; }
// The sign chooses the use: a positive byte is a message number, zero is nothing, and a negative
// byte marks a checkpoint, whose low seven bits pick the bonus entry in countdown races.
int8_t checkpoint_byte(uint32_t car) { return int8_t(rd8(car + CarRecord::kCheckpoint)); }
// Nothing is written for zero or negative bytes, so a message already requested stays in place.
void note_message(uint32_t car) {
  if (checkpoint_byte(car) > 0) wr8(car + CarRecord::kMessage, uint32_t(checkpoint_byte(car)));
}

void clear_lap_clock(uint32_t block) { wr32(block + RaceTimes::kLapClock, 0); }
// The race time at the line becomes the base of the new lap; f_06014e34 adds the running lap entry
// to it.
void start_lap_at_race_time(uint32_t block) { wr32(block + RaceTimes::kLapStart, rd32(block + RaceTimes::kRaceTime)); }
// Clears the top byte of the best-lap word and leaves its time. With the flag gone the word is
// positive again, and later laps can be compared with it.
void clear_new_best_flag(uint32_t block) { wr8(block + RaceTimes::kBestLap, 0); }

// Clears a set new-best flag and asks for the new-best sound sequence.
void announce_new_best(uint32_t block) {
  if (rd8(block + RaceTimes::kBestLap) & 0x80) {
    clear_new_best_flag(block);
    wr8(kSoundSequence, kNewBestSequence);
  }
}

// An endless lap starts again at lap 0 with the lists rewound.
void restart_lap_display(uint32_t car, uint32_t block) {
  // Index and marks go back to 0 together, since lap_rule counts a crossing only while the two are
  // equal.
  wr16(car + CarRecord::kLapIndex, 0);
  wr16(car + CarRecord::kLapMarks, 0);
  wr8(block + RaceTimes::kLapRestarted, 1);
  // With a compare mode set, f_06014d58 sets this state itself when it works out the difference.
  if (rd8(block + RaceTimes::kCompareMode) == 0) wr8(block + RaceTimes::kMessageState, 2);
  announce_new_best(block);
  wr32(block + RaceTimes::kLapStart, 0);
  // The entry still holds the completed lap here, so this test has to come before the entry is
  // cleared.
  if (!below(lap_entry(block, 0), time_limit(car))) wr8(block + RaceTimes::kOverLimit, 1);
  write_lap_entry(block, 0, 0);
  // Without the rewind each endless lap would push further along the lists, until push_time_word
  // dropped the stores.
  wr32(block + RaceTimes::kSplitNext, kSplitList1);
  wr32(block + RaceTimes::kCompareSplitNext, kSplitList2);
}

// The race state is written along with the controller, and the controller word keeps its CPU bit.
void finish(uint32_t car, uint32_t controller) {
  replace_routine(car + CarRecord::kController, controller);
  wr8(car + CarRecord::kRaceState, kRaceFinished);
}

// Lap check of cases 232 (endless 0) and 424 (endless 1).
uint32_t lap_check_split(uint32_t car, bool endless) {
  const uint32_t block = block_of(car);
  // The index is read before lap_rule runs, so below it means the lap just completed, even after
  // the index has been raised.
  const int32_t lap = lap_index(car);
  // A replayed race with a lap count still counts laps and finishes, but leaves the clocks, splits
  // and sounds alone. Endless laps do not make this distinction.
  const bool replaying = s16(car + CarRecord::kState) == 2;
  const LapStep step = lap_rule(car, lap);
  if (step == LapStep::counted) {
    // The index starts at 0, so with three laps the crossing that completes index 2 ends the race.
    // The index then stays on the last lap.
    if (!endless && lap + 1 == s16(kLapCount)) {
      finish(car, kFinishOneView);
      return kRaceFinished;
    }
    wr16(car + CarRecord::kLapIndex, uint32_t(lap + 1));
    // Progress is measured afresh in each lap; with the old value kept, no marker of the new lap
    // would pass as new ground.
    wr16(car + CarRecord::kFurthestMarker, 0);
    if (!endless && replaying) return 0;
    clear_lap_clock(block);
    if (endless) wr8(block + RaceTimes::kLapRow, 1);
    // This comes before restart_lap_display, which sets the lap start to 0 for endless laps, so
    // that the race time then equals the lap entry.
    start_lap_at_race_time(block);
    f_06015014(car);
    call_guest(0x06011CDC, block);
    if (endless) {
      call_guest(0x06012304, rd32(block + RaceTimes::kRaceTime));
      restart_lap_display(car, block);
    } else {
      announce_new_best(block);
    }
    play_lap_sound();
  } else if (step == LapStep::new_ground && (endless || !replaying)) {
    if (at_split_point(car)) {
      if (!endless) {
        f_06014c08(car);
        if (rd8(block + RaceTimes::kCompareMode) != 0) play_lap_sound();
      } else {
        wr8(block + RaceTimes::kLapRow, rd8(car + CarRecord::kSplitPoint));
        f_06014c08(car);
        // A split reached in the new lap ends the over-limit mark that the restart may have set
        // for the lap before.
        wr8(block + RaceTimes::kOverLimit, 0);
        call_guest(0x06012334, car);
        play_lap_sound();
      }
    }
    // Messages depend on new ground alone, whether or not the marker is also a split point.
    note_message(car);
  }
  return 0;
}

// Lap check of the countdown races (case 12).
uint32_t countdown_lap_check(uint32_t car) {
  const uint32_t block = block_of(car);
  const int32_t lap = lap_index(car);
  const bool replaying = s16(car + CarRecord::kState) == 2;
  const LapStep step = lap_rule(car, lap);
  if (step == LapStep::counted) {
    if (lap + 1 == s16(kLapCount)) {
      finish(car, kFinishOneView);
      // The place held at the finish is kept as the next start place.
      wr8(kStartPlace, rd8(car + CarRecord::kPlace));
      return kRaceFinished;
    }
    wr16(car + CarRecord::kLapIndex, uint32_t(lap + 1));
    wr16(car + CarRecord::kFurthestMarker, 0);
    // In a replay the lap index and furthest marker still move on, but no bonus time is added and
    // no lap time is stored.
    if (replaying) return 0;
    clear_lap_clock(block);
    start_lap_at_race_time(block);
    play_lap_sound();
    wr8(kSoundSequence, kLapSequence);
    // The bonus is looked up by the current lap index, so it has to follow the raise above: this
    // grants the time for the lap now beginning.
    f_06014bb0(car, 0);
    f_06015014(car);
    clear_new_best_flag(block);
  } else if (step == LapStep::new_ground && !replaying) {
    if (at_split_point(car)) f_06014c08(car);
    if (checkpoint_byte(car) < 0) {
      play_lap_sound();
      wr8(kSoundSequence, kLapSequence);
      // The byte is passed with its top bit set; f_06014bb0 masks it off, so 0x83 picks entry 3.
      f_06014bb0(car, rd8(car + CarRecord::kCheckpoint));
    }
    note_message(car);
  }
  return 0;
}

// The lap index is left to the caller, because lap-count races raise it while gap races set it to
// 1 for a moment and then back to 0.
void close_lap_entry(uint32_t car, uint32_t block) {
  wr16(car + CarRecord::kFurthestMarker, 0);
  clear_lap_clock(block);
  wr8(block + RaceTimes::kLapRow, 1);
  if (!below(rd32(block + RaceTimes::kRaceTime), time_limit(car))) wr8(block + RaceTimes::kOverLimit, 1);
}

void blink_new_record(uint32_t car, uint32_t block) {
  call_guest(0x06011CDE, block, car == kPlayerCar1 ? 0x060AA301 : 0x060AA304);
}

// Lap check of two-player races (case 760): races of lap_count laps, or gap races.
void count_lap(uint32_t car) {
  const uint32_t block = block_of(car);
  const int32_t lap = lap_index(car);
  // In two-player races a compare mode of 0 means a race over a number of laps, and any other
  // value a gap race.
  if (rd8(block + RaceTimes::kCompareMode) == 0) {
    const LapStep step = lap_rule(car, lap);
    if (step == LapStep::counted) {
      if (lap + 1 == s16(kLapCount)) {
        finish(car, car == kSecondCar ? kFinishPlayer2 : kFinishPlayer1);
        return;
      }
      wr16(car + CarRecord::kLapIndex, uint32_t(lap + 1));
      close_lap_entry(car, block);
      start_lap_at_race_time(block);
      f_060151a4(car);
      blink_new_record(car, block);
      clear_new_best_flag(block);
      // The local index still names the lap just completed, although the car's index is already
      // one higher.
      call_guest(0x06012318, car, lap_entry(block, lap));
      wr8(block + RaceTimes::kLapRestarted, 1);
      wr8(block + RaceTimes::kMessageState, 2);
      play_lap_sound();
    } else if (step == LapStep::new_ground && at_split_point(car)) {
      f_06014c98(car);
    }
    return;
  }
  const uint32_t laps = block + RaceTimes::kBestTimes;  // a gap race's lap count
  // A gap race keeps its lap index at 0, so the marks are compared with its own lap count instead.
  const LapStep step = lap_rule(car, s32(laps));
  if (step == LapStep::counted) {
    // lap_rule has just raised the marks; copying them keeps both equal for the next crossing.
    // With 4 laps done, the marks become 5 and so does the count.
    wr32(laps, uint32_t(s16(car + CarRecord::kLapMarks)));
    close_lap_entry(car, block);
    wr16(car + CarRecord::kLapIndex, 1);  // so that the completed lap is lap 0
    f_060151a4(car);
    blink_new_record(car, block);
    clear_new_best_flag(block);
    // Every lap of a gap race uses entry 0, so it is cleared only after the calls that follow a
    // completed lap.
    write_lap_entry(block, 0, 0);
    wr16(car + CarRecord::kLapIndex, 0);
    wr8(block + RaceTimes::kLapRestarted, 1);
    // The pointer goes back to the last six words of the split list, which ends where the lap
    // splits start: 288 - 24 is byte 264 of the set. Each lap thus reuses the same six words,
    // however long the race lasts.
    wr32(block + RaceTimes::kSplitNext, rd32(block + RaceTimes::kLapSplitStart) - 24);
    wr32(block + RaceTimes::kCompareSplitNext, rd32(block + RaceTimes::kCompareLapSplitStart) - 24);
    play_lap_sound();
  } else if (step == LapStep::new_ground && checkpoint_byte(car) < 0) {
    f_06014c98(car);
    play_lap_sound();
  }
}

}  // namespace

// ----- BCD arithmetic -----

DigitPair digit_pair_add(bool carry_in, uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x, uint32_t y) {
  // The carry is added before the digits are split, which may leave a low digit of 10: 0x59
  // becomes 0x5A. That is harmless, as the low digit is then at or above its radix and carries
  // like any other.
  x = (x + (carry_in ? 1 : 0)) & 0xFF;
  uint32_t low = (x & mask) + (y & mask);
  const bool low_carry = low >= low_radix;
  uint32_t high = (x >> 4 & mask) + (y >> 4 & mask) + (low_carry ? 1 : 0);
  const bool carry = high >= high_radix;
  // One subtraction is enough for valid digits: the largest low sum is 9 + 1 + 9 = 19, and with a
  // high radix of 6 the largest high sum is 11.
  if (low_carry) low -= low_radix;
  if (carry) high -= high_radix;
  return {uint8_t((high << 4) + low), carry};
}

DigitPair digit_pair_subtract(bool borrow_in, uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x,
                              uint32_t y) {
  // The borrow is taken from the whole byte first, and the two branches below repair results that
  // are not valid BCD.
  int32_t minuend = int32_t(x & 0xFF) - (borrow_in ? 1 : 0);
  bool always_borrow = false;
  if (minuend < 0) {  // 0 less a borrow: the pair is taken from 59 and borrows in turn
    minuend = 0x59;
    // Taken from 0x59, the digits need not borrow again, so the borrow has to be remembered here.
    // The fixed 59 fits seconds and minutes, the pairs that bcd_difference gives a borrow.
    always_borrow = true;
  } else if ((minuend & 0xF) == 0xF) {
    minuend -= 6;  // 0x10 - 1 reads 0x09
  }
  // With radices 6 and 10, 0x12 less 0x34 gives a low digit of 2 - 4 + 10 = 8 and a high digit of
  // 1 - 3 - 1 + 6 = 3: the result is 0x38 with a borrow, as 12 + 60 - 34 = 38.
  int32_t low = (minuend & int32_t(mask)) - int32_t(y & mask);
  int32_t high = (minuend >> 4 & int32_t(mask)) - int32_t(y >> 4 & mask) - (low < 0 ? 1 : 0);
  const bool borrow = high < 0;
  if (low < 0) low += int32_t(low_radix);
  if (high < 0) high += int32_t(high_radix);
  return {uint8_t((high << 4) + low), borrow || always_borrow};
}

// Adds from hundredths to minutes, handing each carry on; the top byte comes from `kept`.
// 0x00012950 + 0x00003175: 50 + 75 gives 25 and a carry, 29 + 31 + 1 gives 01 and a carry, 1 + 0 +
// 1 gives 02, so the sum is 0x00020125.
uint32_t bcd_sum(uint32_t kept, uint32_t a, uint32_t b) {
  const DigitPair hundredths = digit_pair_add(false, 10, 10, 0xF, a, b);
  const DigitPair seconds = digit_pair_add(hundredths.carry, 6, 10, 0xF, a >> 8, b >> 8);
  const DigitPair minutes = digit_pair_add(seconds.carry, 6, 10, 0xF, a >> 16, b >> 16);
  // A sum of an hour or more does not wrap: the whole word becomes the clamp value, and the kept
  // top byte is dropped as well.
  if (minutes.carry) return kTimeClamp;
  return (kept & 0xFF000000u) | uint32_t(minutes.pair) << 16 | uint32_t(seconds.pair) << 8 | hundredths.pair;
}

// Borrows run from hundredths up to minutes. 0x00020000 - 0x00000001 gives 99 with a borrow, then
// 59 with a borrow, then 01: 0x00015999.
uint32_t bcd_difference(uint32_t kept, uint32_t a, uint32_t b) {
  const DigitPair hundredths = digit_pair_subtract(false, 10, 10, 0xF, a, b);
  const DigitPair seconds = digit_pair_subtract(hundredths.carry, 6, 10, 0xF, a >> 8, b >> 8);
  const DigitPair minutes = digit_pair_subtract(seconds.carry, 6, 10, 0xF, a >> 16, b >> 16);
  // A borrow out of the minutes means b was the larger time, so the floor value is returned
  // instead of a wrapped one.
  if (minutes.carry) return kTimeFloor;
  return (kept & 0xFF000000u) | uint32_t(minutes.pair) << 16 | uint32_t(seconds.pair) << 8 | hundredths.pair;
}

// The destination keeps its top byte unless the sum is clamped. Operands are passed as values, so
// a word can be summed into itself, as the course total is.
void f_06014e5a(uint32_t destination, uint32_t a, uint32_t b) { wr32(destination, bcd_sum(rd32(destination), a, b)); }

void f_06014ed4(uint32_t destination, uint32_t a, uint32_t b) {
  wr32(destination, bcd_difference(rd32(destination), a, b));
}

void f_06014ec4(uint32_t destination, uint32_t a, uint32_t b) {
  const bool ahead = int32_t(a) < int32_t(b);
  // The sign byte goes in first, because the subtraction below keeps the destination's top byte.
  // 0x00003000 against 0x00003150 gives 0x80000150: ahead by 1.50 seconds.
  wr8(destination, ahead ? 0x80 : 0);
  // The smaller time is always subtracted from the larger one; the other way round would give the
  // floor value.
  if (ahead) f_06014ed4(destination, b, a);
  else f_06014ed4(destination, a, b);
}

void f_06014e90(uint32_t carry_in, uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x, uint32_t y) {
  digit_pair_add(carry_in != 0, high_radix, low_radix, mask, x, y);
}

void f_06014e96(uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x, uint32_t y) {
  digit_pair_add(false, high_radix, low_radix, mask, x, y);
}

void f_06014f0c(uint32_t borrow_in, uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x, uint32_t y) {
  digit_pair_subtract(borrow_in != 0, high_radix, low_radix, mask, x, y);
}

void f_06014f28(uint32_t high_radix, uint32_t low_radix, uint32_t mask, uint32_t x, uint32_t y) {
  digit_pair_subtract(false, high_radix, low_radix, mask, x, y);
}

// ----- race times -----

bool championship_course_3() { return game_mode() == 0 && course() == 3; }

int32_t lap_index(uint32_t car) { return s16(car + CarRecord::kLapIndex); }

uint32_t lap_entry(uint32_t block, int32_t lap) {
  return rd32(block + RaceTimes::kLapTimes + uint32_t(lap) * 4);
}

// deviation: the guest writes the entry of any lap index; outside the five entries that would
// overwrite the best times, the best lap and the countdown, so only entries 0-4 are written.
void write_lap_entry(uint32_t block, int32_t lap, uint32_t value) {
  if (lap >= 0 && uint32_t(lap) < kLapEntries) wr32(block + RaceTimes::kLapTimes + 4 * uint32_t(lap), value);
}

// deviation: the guest stores through the pointer wherever it points; a list filled past its
// end would overwrite the other set and the words after the lists, so only stores inside the
// time lists are made (the pointer still advances).
void push_time_word(uint32_t pointer_address, uint32_t value) {
  const uint32_t at = rd32(pointer_address);
  if (at >= kTimeLists && at <= kTimeListsEnd - 4) wr32(at, value);
  // Advancing even after a dropped store keeps this pointer in step with the compare pointer moved
  // beside it.
  wr32(pointer_address, at + 4);
}

// The end-of-race sequence of a replay: the finish sounds, a wait, the music's fade, a second
// wait and the screen fade, then the end of the race scene once no fade runs.
void f_06014138() {
  // Each call runs the one stage at this position. A stage moves on by adding 2, and the two waits
  // hold their stage until the timer runs out.
  const uint32_t position = rd32(kRaceSequence);
  const uint32_t target =
      known_jump_target(kEndCases, position, kEndBase, {kEndBase + 10, kEndBase + 114, kEndBase + 182, kEndBase + 206});
  const auto count_down = [] {
    const uint32_t left = rd32(kRaceSequenceTimer) - 1;
    // True on the call that brings the timer to 0, so a timer of 90 ends its wait on the 90th
    // call.
    wr32(kRaceSequenceTimer, left);
    return left == 0;
  };
  switch (target - kEndBase) {
    case 10:
      wr8(kSceneFlags, rd8(kSceneFlags) & ~0x40u);
      if (game_mode() != 0) {
        f_06016f10(16);
      } else if (course() == 3) {
        wr8(kSoundSequence, 42);
        f_06016f10(16);
      } else {
        f_06016fbc(course() == 1 ? 85 : 84);
        f_06016fbc(87);
        f_06016fa4(0);
      }
      wr16(0x060AA864, 0x0400);
      wr32(kRaceSequence, 2);
      wr32(kRaceSequenceTimer, 90);
      // The register and its shadow word get the same value, so the two stay in agreement.
      wr16(kKex2PlaneEnable, 0x1D);
      wr16(kPlaneEnableShadow, 0x1D);
      break;
    case 114:
      if (!count_down()) break;
      wr32(kRaceSequence, position + 2);
      wr32(kRaceSequenceTimer, 120);
      if (game_mode() != 0) f_06017360(20);
      else if (course() == 3) f_06017360(28);
      else if (course() == 2 && (rd8(0x060AA82A) & 1)) f_06016f3c(0, 0, 14);
      break;
    case 182:
      if (!count_down()) break;
      wr32(kRaceSequence, position + 2);
      f_0600585c(2);
      break;
    default:  // 206
      // The position no longer changes here: the stage repeats on each call until the fade bit is
      // clear, and then sets the end flag.
      if (!(rd8(kSceneFlags) & kSceneFade)) wr8(kSceneFlags, rd8(kSceneFlags) | kSceneEnd);
      break;
  }
}

// Prepares the limit, lap count, clocks and lists for the current game mode. It has to run before
// the first lap check or clock step, which rely on these pointers. The car's lap index must
// already be set in the modes that grant a first bonus, as the bonus is looked up by it.
void f_06014270(uint32_t car) {
  const uint32_t block = block_of(car);
  const uint32_t target = known_jump_target(
      kResetCases, uint32_t(game_mode()), kResetBase,
      {kResetBase + 14, kResetBase + 118, kResetBase + 162, kResetBase + 206, kResetBase + 262});
  switch (target - kResetBase) {
    case 14:  // championship
      set_time_limit(car, kTimeFloor);
      wr16(kLapCount, rd8(kChampionshipLaps));
      wr8(block + RaceTimes::kOverLimit, 0);
      clear_lap_clock(block);
      clear_words(block + RaceTimes::kLapTimes, kLapEntries);
      f_060143c4(car);
      if (course() != 0) {
        // A later championship course goes on from the race time saved as lap start.
        wr32(block + RaceTimes::kRaceTime, rd32(block + RaceTimes::kLapStart));
        // Only the frame byte is refilled, so the whole seconds left from the course before are
        // carried over to the bonus below.
        wr8(block + RaceTimes::kCountdown + 3, 29);
      } else {
        wr8(kStartPlace, 15);
        wr32(block + RaceTimes::kLapStart, 0);
        wr32(block + RaceTimes::kRaceTime, 0);
        // 29 means zero seconds and a full frame byte. The bonus added afterwards supplies the
        // seconds: 60 of them give 60 x 256 + 29 = 15389.
        wr32(block + RaceTimes::kCountdown, 29);
        set_replay_buffer(block);
      }
      f_06014bb0(car, 0);
      break;
    case 118:
      set_time_limit(car, kTimeFloor);
      wr8(kStartPlace, 2);
      wr8(block + RaceTimes::kOverLimit, 0);
      wr16(kLapCount, course() != 0 ? 2 : 3);
      reset_time_record(block);
      f_06014bb0(car, 0);
      break;
    case 162:
      set_time_limit(car, kTimeFloor);
      wr8(kGhostKind, 0);
      wr8(block + RaceTimes::kLapRestarted, 0);
      wr8(block + RaceTimes::kOverLimit, 0);
      wr8(block + RaceTimes::kLapRow, 1);
      wr16(kLapCount, rd8(kCourseLapCounts + uint32_t(int32_t(course()))));
      reset_time_record(block);
      break;
    case 206:
      set_time_limit(car, kTimeFloor);
      wr16(kLapCount, 3);
      wr8(block + RaceTimes::kOverLimit, 0);
      reset_time_record(block);
      break;
    default:  // 262: two players
      set_time_limit(car, kTimeClamp);
      // Among these are the gap timer, its display word at 0x28 and, at 0x2C, the word where
      // f_06014c98 leaves its correction time.
      for (uint32_t at : {RaceTimes::kCountdown, 0x24u, 0x28u, 0x2Cu}) wr32(block + at, 0);
      wr8(block + RaceTimes::kLapRestarted, 0);
      wr8(block + RaceTimes::kOverLimit, 0);
      clear_words(block + RaceTimes::kLapClock, 8);
      wr32(block + RaceTimes::kBestLap, kNoBestLap);
      if (car == kSecondCar) {
        // Each car's compare pointers lead to the other car's own lists. Each reset clears just
        // the car's own set, so the two can run in either order.
        wr32(block + RaceTimes::kCompareSplitNext, kSplitList1);
        wr32(block + RaceTimes::kCompareLapSplitNext, kLapSplitList1);
        wr32(block + RaceTimes::kCompareLapSplitStart, kLapSplitList1);
        f_0601451c(block, kSplitList2);
        clear_words(kSplitList2, kListSetWords);
      } else {
        clear_split_requests();
        f_0601451c(block, kSplitList1);
        wr32(block + RaceTimes::kCompareSplitNext, kSplitList2);
        wr32(block + RaceTimes::kCompareLapSplitNext, kLapSplitList2);
        wr32(block + RaceTimes::kCompareLapSplitStart, kLapSplitList2);
        clear_words(kSplitList1, kListSetWords);
      }
      clear_words(block + 0x80, 32);
      break;
  }
}

void f_060143c4(uint32_t car) {
  const uint32_t block = block_of(car);
  const bool first_course = course() == 0;  // later championship courses go on filling the list
  if (first_course) wr32(block + RaceTimes::kSplitNext, kSplitList1);
  // The start pointer marks where this course's splits begin; on later courses that is just after
  // those of the course before.
  wr32(block + RaceTimes::kSplitStart, rd32(block + RaceTimes::kSplitNext));
  wr32(block + RaceTimes::kLapSplitNext, kLapSplitList1);
  wr32(block + RaceTimes::kLapSplitStart, kLapSplitList1);
  if (first_course) {
    wr32(block + RaceTimes::kCompareSplitNext, kSplitList2);
    wr8(block + RaceTimes::kMessageState, 0);
  }
  wr32(block + RaceTimes::kCompareLapSplitNext, kLapSplitList2);
  wr32(block + RaceTimes::kCompareLapSplitStart, kLapSplitList2);
  take_compare_mode(block);
  // 72 words of splits are cleared for a new championship and kept between its courses, while the
  // six lap-split words after them start empty on every course.
  if (first_course) clear_words(kSplitList1, 72);
  clear_words(kLapSplitList1, 6);
}

namespace {
void lists_at(uint32_t block, uint32_t own, uint32_t compare) {
  f_0601451c(block, own);
  wr32(block + RaceTimes::kCompareSplitNext, compare);
  // A set is 72 split words, 288 bytes, followed by 6 lap-split words, 24 bytes. The next set
  // therefore starts at 312.
  wr32(block + RaceTimes::kCompareLapSplitNext, compare + 288);
  wr32(block + RaceTimes::kCompareLapSplitStart, compare + 288);
  clear_words(own, kListSetWords);
  clear_words(block + 0x80, 32);
}
}  // namespace

// The block's own set comes first and the compare set second. f_060144e8 does the reverse, so two
// blocks given the same base each compare with the other.
void f_060144ac(uint32_t block, uint32_t base) {
  clear_split_requests();
  lists_at(block, base, base + 312);
}

void f_060144e8(uint32_t block, uint32_t base) { lists_at(block, base + 312, base); }

// Points the own lists at one set and takes the compare mode straight from the set-up, without the
// test for an empty list in take_compare_mode. The compare pointers are left to the caller.
void f_0601451c(uint32_t block, uint32_t base) {
  wr32(block + RaceTimes::kSplitNext, base);
  wr32(block + RaceTimes::kSplitStart, base);
  wr32(block + RaceTimes::kLapSplitNext, base + 288);
  wr32(block + RaceTimes::kLapSplitStart, base + 288);
  wr8(block + RaceTimes::kCompareMode, rd8(kCompareSetting));
  wr8(block + RaceTimes::kMessageState, 0);
}

void reset_time_record(uint32_t block) {
  clear_words(block + RaceTimes::kLapClock, 8);
  set_replay_buffer(block);
  wr32(block + RaceTimes::kCountdown, 29);
  wr32(block + RaceTimes::kSplitNext, kSplitList1);
  wr32(block + RaceTimes::kSplitStart, kSplitList1);
  wr32(block + RaceTimes::kLapSplitNext, kLapSplitList1);
  wr32(block + RaceTimes::kLapSplitStart, kLapSplitList1);
  wr32(block + RaceTimes::kCompareSplitNext, kSplitList2);
  wr32(block + RaceTimes::kCompareLapSplitNext, kLapSplitList2);
  wr32(block + RaceTimes::kCompareLapSplitStart, kLapSplitList2);
  take_compare_mode(block);
  wr8(block + RaceTimes::kMessageState, 0);
  // Just the car's own set is cleared; the second set holds the times to compare with, which
  // take_compare_mode has tested above.
  clear_words(kSplitList1, kListSetWords);
}

// The countdown: seconds x 256 + a frame byte counting 29 down to 0.
// deviation: the guest ends the time only at exactly 28; a negative bonus can carry the word
// below it, and the time would then never run out: it ends at 28 or less.
void f_0601459c(uint32_t car) {
  if (game_mode() > 2) return;
  const uint32_t block = block_of(car);
  const int32_t left = s32(block + RaceTimes::kCountdown);
  // The countdown ends one step into its last second: 0x0100 steps to 29, then to 28, and the next
  // call stops the car.
  if (left <= 28) {
    wr16(car + CarRecord::kMoving, 2);
    return;
  }
  uint32_t next = uint32_t(left) - 1;
  // Stepping below frame 0 borrows from the seconds and leaves 0xFF in the low byte, which is
  // replaced by 29: 0x0500 becomes 0x04FF and then 0x041D.
  if ((next & 0x7F) == 0x7F) next = (next & ~0xFFu) | 29;
  wr32(block + RaceTimes::kCountdown, next);
  wr16(car + CarRecord::kMoving, 1);
}

// Gap races: the trailing car's gap timer counts up once a 30 Hz step while its bit is set; a
// second before the limit a warning sounds, and at the limit the car stops.
void f_060145d4(uint32_t car, uint32_t bit) {
  const uint32_t block = block_of(car);
  if (!(rd8(kGapTimerRequest) & bit)) {
    // The timer restarts from zero whenever the request bit is off, so separate spells of trailing
    // do not add up. The display word keeps its last value.
    wr32(block + RaceTimes::kCountdown, 0);
    return;
  }
  const uint32_t limit = rd8(kGapLimit);
  if (rd8(block + 0x36) >= limit) {
    wr16(car + CarRecord::kMoving, 2);
    // Shows exactly the limit with no hundredths: a limit of 5 gives 0x00000500.
    wr32(block + 0x28, limit * 256);
    return;
  }
  // The clock step is true just as a new second begins, so the sound is not repeated every step.
  // With a limit of 5 it is asked for as the display reaches 4 and again at 5.
  if (step_clock(block + RaceTimes::kCountdown, block + 0x28) && int32_t(limit) - int32_t(rd8(block + 0x2A)) <= 1)
    f_06016fbc(kGapWarningSound);
}

// Returns the finished race state on the step that ends a one-view race, and 0 otherwise. For two
// players the result is 0 even when count_lap ends the race, so a finish there shows in the car's
// own race state.
uint32_t f_0601465c(uint32_t car) {
  const uint32_t target = known_jump_target(kLapChecks, uint32_t(game_mode()), kLapChecks,
                                            {kLapChecks + 12, kLapChecks + 232, kLapChecks + 424, kLapChecks + 760});
  switch (target - kLapChecks) {
    case 12: return countdown_lap_check(car);
    case 232: return lap_check_split(car, false);
    case 424: return lap_check_split(car, true);
    default:  // 760
      count_lap(car);
      return 0;
  }
}

void f_06014adc(uint32_t block) {
  wr8(block + RaceTimes::kLapRestarted, 1);
  wr8(block + RaceTimes::kMessageState, 2);
}

// Rewinds both split pointers to the last six words of their lists, as a gap-race lap does. The
// lap marks, race time and message state are not touched.
void f_06014ae8(uint32_t car, uint32_t block) {
  wr32(block + RaceTimes::kLapTimes, 0);
  wr16(car + CarRecord::kLapIndex, 0);
  wr8(block + RaceTimes::kLapRestarted, 1);
  wr32(block + RaceTimes::kSplitNext, rd32(block + RaceTimes::kLapSplitStart) - 24);
  wr32(block + RaceTimes::kCompareSplitNext, rd32(block + RaceTimes::kCompareLapSplitStart) - 24);
}

// Follows the same lap rule as the other checks but keeps no times, splits or sounds.
void f_06014b4c(uint32_t car) {
  const int32_t lap = lap_index(car);
  if (lap_rule(car, lap) != LapStep::counted) return;
  if (lap + 1 == s16(kLapCount)) {  // the ghost car leaves the race
    wr32(car + CarRecord::kController, 0);
    wr32(car + CarRecord::kDrawRoutine, 0);
    return;
  }
  wr16(car + CarRecord::kLapIndex, uint32_t(lap + 1));
  wr16(car + CarRecord::kFurthestMarker, 0);
}

void f_06014bb0(uint32_t car, uint32_t checkpoint) {
  // The lookup goes by game mode, set-up row and lap to a table of signed bytes, where the course
  // offset and checkpoint number pick the bonus. Twice the mode is a byte offset, so mode 2 reads
  // the second pointer.
  const uint32_t rows = rd32(kBonusTables + 2 * uint32_t(int32_t(game_mode())));
  const uint32_t laps = rd32(rows + 4 * rd8(kSetupRow));
  const uint32_t bytes = rd32(laps + 4 * uint32_t(lap_index(car)));
  const int32_t bonus = int8_t(rd8(bytes + uint32_t(course_offset()) + (checkpoint & 0x7F)));
  const uint32_t countdown = block_of(car) + RaceTimes::kCountdown;
  // The bonus counts whole seconds, so the product with 256 leaves the frame byte alone. A
  // negative bonus wraps as unsigned and so subtracts: -2 takes 512 off the word.
  wr32(countdown, rd32(countdown) + uint32_t(bonus) * 256);
}

void f_06014c08(uint32_t car) {
  const uint32_t block = block_of(car);
  const uint32_t c = f_060150b4(car);
  // The compare pointers move on even if no comparison follows, to stay level with the two pushes
  // below.
  advance_pointer(block + RaceTimes::kCompareLapSplitNext);
  advance_pointer(block + RaceTimes::kCompareSplitNext);
  const uint32_t t = lap_entry(block, lap_index(car));
  const uint32_t scratch = block + RaceTimes::kSplitScratch;
  // A time at or over the limit is stored as it is, without taking the correction off.
  if (c != 0 && below(t, time_limit(car))) {
    f_06014ed4(scratch, t, c);
    push_time_word(block + RaceTimes::kLapSplitNext, rd32(scratch));
    // On the third championship course no separate race time is kept, so the scratch word still
    // holds the lap split and is pushed on both lists.
    if (!championship_course_3()) f_06014ed4(scratch, rd32(block + RaceTimes::kRaceTime), c);
    push_time_word(block + RaceTimes::kSplitNext, rd32(scratch));
  } else {
    push_time_word(block + RaceTimes::kLapSplitNext, t);
    push_time_word(block + RaceTimes::kSplitNext, championship_course_3() ? t : rd32(block + RaceTimes::kRaceTime));
  }
  // The comparison has to follow the pushes and pointer steps, since it reads the word before each
  // pointer.
  f_06014d58(car, block);
}

// The two-player form of the split: it fills the running split list alone and leaves the lap
// splits as they are.
void f_06014c98(uint32_t car) {
  const uint32_t block = block_of(car);
  const uint32_t c = f_060150b4(car);
  wr32(block + 0x2C, c);
  advance_pointer(block + RaceTimes::kCompareSplitNext);
  const uint32_t r = rd32(block + RaceTimes::kRaceTime);
  if (below(r, time_limit(car))) {
    if (c != 0) {
      f_06014ed4(block + RaceTimes::kSplitScratch, r, c);
      push_time_word(block + RaceTimes::kSplitNext, rd32(block + RaceTimes::kSplitScratch));
    } else {
      push_time_word(block + RaceTimes::kSplitNext, r);
    }
  } else {
    // The time is still pushed when over the limit, so the own and compare lists keep matching
    // positions.
    wr8(block + RaceTimes::kOverLimit, 1);
    push_time_word(block + RaceTimes::kSplitNext, r);
  }
  f_06014d58(car, block);
}

// For use after the lap index has been raised: the completed lap is then one below it.
uint32_t f_06014ce4(uint32_t car, uint32_t block) { return f_06014ce8(car, block, uint32_t(lap_index(car) - 1)); }

uint32_t f_06014ce8(uint32_t car, uint32_t block, uint32_t lap) {
  push_time_word(block + RaceTimes::kLapSplitNext, lap_entry(block, int32_t(lap)));
  advance_pointer(block + RaceTimes::kCompareLapSplitNext);
  // The lap start already holds the race time at the line if start_lap_at_race_time ran first, as
  // it does in the one-view lap checks.
  const uint32_t t = championship_course_3() ? lap_entry(block, int32_t(lap)) : rd32(block + RaceTimes::kLapStart);
  push_time_word(block + RaceTimes::kSplitNext, t);
  advance_pointer(block + RaceTimes::kCompareSplitNext);
  f_06014d58(car, block);
  // Rewinding waits until the comparison is done; before that, the word before the pointer would
  // no longer be the lap's last time.
  wr32(block + RaceTimes::kLapSplitNext, rd32(block + RaceTimes::kLapSplitStart));
  wr32(block + RaceTimes::kCompareLapSplitNext, rd32(block + RaceTimes::kCompareLapSplitStart));
  const uint32_t flag = rd8(block + RaceTimes::kBestLap);
  if (flag & 0x80)  // a new best lap: its splits become the ones to compare with
    return f_06005674(6, rd32(block + RaceTimes::kLapSplitStart), rd32(block + RaceTimes::kCompareLapSplitStart));
  return uint32_t(int32_t(int8_t(flag)));
}

void f_06014d58(uint32_t car, uint32_t block) {
  if (game_mode() == 10) {  // the two-player frame compares the cars
    // Both cars share this byte. The purge makes the read fetch it from memory, so that the OR
    // keeps a bit already set for the other car.
    purge_cache();
    wr8(kSplitRequest, rd8(kSplitRequest) | (car == kPlayerCar1 ? 1u : 2u));
    return;
  }
  const uint32_t mode = rd8(block + RaceTimes::kCompareMode);
  if (mode == 0) return;
  wr8(block + RaceTimes::kMessageState, 2);
  // Mode 2 compares times within the lap, and the remaining modes times since the start of the
  // race. A top byte of 0x80 in the result means the car is ahead.
  if (mode == 2)
    f_06014ec4(block + RaceTimes::kLapSplitDifference, last_time(block + RaceTimes::kLapSplitNext),
               last_time(block + RaceTimes::kCompareLapSplitNext));
  else
    f_06014ec4(block + RaceTimes::kSplitDifference, last_time(block + RaceTimes::kSplitNext),
               last_time(block + RaceTimes::kCompareSplitNext));
}

// One 30 Hz step of the lap clock and of the current lap's BCD entry; at the minute cap the clock
// stops and the entry shows the car's time limit.
void advance_lap_clock(uint32_t car, uint32_t minute_cap) {
  const uint32_t block = block_of(car);
  const int32_t lap = lap_index(car);
  // Testing for equality is enough because the minute rises by one at a time. From then on each
  // call rewrites the entry with the limit.
  if (rd8(block + RaceTimes::kLapClock + 1) == minute_cap) {
    write_lap_entry(block, lap, time_limit(car));
    return;
  }
  // Outside the five entries the clock keeps running but has no display word, so nothing is
  // written past the lap times.
  const bool entry_kept = lap >= 0 && uint32_t(lap) < kLapEntries;
  step_clock(block + RaceTimes::kLapClock, entry_kept ? block + RaceTimes::kLapTimes + 4 * uint32_t(lap) : 0);
}

// The two entry points differ in the minute at which the clock stops, 60 here and 10 in the next.
void f_06014dd8(uint32_t car) { advance_lap_clock(car, 60); }
void f_06014ddc(uint32_t car) { advance_lap_clock(car, 10); }

void f_06014e34(uint32_t car) {
  if (championship_course_3()) return;
  const uint32_t block = block_of(car);
  // The race time is rebuilt from the lap start on each call, so the lap entry must be stepped
  // first to be included. With lap start 0x00012000 and entry 0x00000550 it becomes 0x00012550.
  f_06014e5a(block + RaceTimes::kRaceTime, lap_entry(block, lap_index(car)), rd32(block + RaceTimes::kLapStart));
}

void take_best_lap(uint32_t block, uint32_t entry, bool mirror_test) {
  if (mirror_test && (rd8(kMirrorFlag) & 1)) return;
  // The top bit marks a new best and also makes the word negative, so no unflagged entry is below
  // it until clear_new_best_flag has run. An equal time does not replace the best.
  if (below(entry, rd32(block + RaceTimes::kBestLap))) wr32(block + RaceTimes::kBestLap, entry | 0x80000000u);
}

// deviation: the guest sums lap_count entries however many that is; the sum takes at most the
// five entries there are, and with no lap count (gap races) the total is 0.
void f_06014f58(uint32_t car) {
  const uint32_t block = block_of(car);
  const int32_t lap = lap_index(car);
  const uint32_t c = f_060150b4(car);
  const uint32_t limit = time_limit(car);
  const uint32_t e = lap_entry(block, lap);
  if (c != 0 && below(e, limit)) {
    // The lap and the race time lose the same correction, so they still agree. A lap already at
    // the limit is left unchanged.
    write_lap_entry(block, lap, bcd_difference(e, e, c));
    const uint32_t race = block + RaceTimes::kRaceTime;
    if (!championship_course_3() && !(game_mode() == 10 && !below(rd32(race), limit))) f_06014ed4(race, rd32(race), c);
  }
  // The best lap is taken after the correction, so it is the corrected time that competes.
  take_best_lap(block, lap_entry(block, lap), true);
  const uint32_t total = block + RaceTimes::kCourseTotals + uint32_t(course_offset());
  // The sum starts from this word and keeps its top byte, so the whole word has to be cleared
  // first.
  wr32(total, 0);
  const int32_t laps = s16(kLapCount);
  for (int32_t i = 0; i < laps && uint32_t(i) < kLapEntries; ++i) f_06014e5a(total, rd32(total), lap_entry(block, i));
}

}  // namespace kelvarn::game
