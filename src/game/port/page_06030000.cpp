// page_06030000.cpp: routines at 0x06030000-0x06030fff.
#include "game/port/page_06030000.h"

#include <tuple>
#include <utility>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/name_entry.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_0602c000.h"
#include "game/port/page_0602d000.h"
#include "game/port/page_0602e000.h"
#include "game/port/page_0602f000.h"
#include "game/port/page_06031000.h"
#include "game/port_stop.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Enters a finished race in the best-time lists and split records, then runs the screen where the
// player picks three letters for it. run_name_entry decides whether the race counts, has
// f_06030d84 insert the times, and opens the screen only when a race or lap entry was made.
// f_06030d84 leaves the addresses of the new entries at kNewEntries, and name_entry_store later
// writes the letters through them. The screen is a state machine stepped once a field by
// run_name_entry_screen, and its progress lives in machine memory at the NameEntryWork addresses.
constexpr uint32_t kTransmission = 0x060AA809, kCar = 0x060AA80A, kSavedSetup = 0x060AA811;
constexpr uint32_t kChampionshipList = 0x060AA80C;
constexpr uint32_t kRaceTime = 0x060B050C, kLastRaceTime = 0x060B058C, kBestLap = 0x060B0530;
constexpr uint32_t kResultByte = 0x060B00F5;  // car 1's result in time attack
constexpr uint32_t kSplitList = 0x060AA400, kLapSplitList = 0x060AA658;
constexpr uint32_t kView = 0x060A8CF0, kLapView = 0x060A8D18;
constexpr uint32_t kNewEntries = 0x060A8C70, kPlace = 0x060A8C62, kLapByte = 0x060A8C63;
// 272 bytes are 68 pointers: a slot's record pointer lies that far after its list pointer. 40 fits
// both layouts: five list entries of 8 bytes, and a record of a 4-byte total plus 18 differences
// of 2 bytes. The lap entry and the lap record therefore both start at +40.
constexpr uint32_t kSplitPointerDistance = 272, kBestLapOffset = 40;
constexpr uint32_t kNotEntered = 255;
// Time attack and lap race have bit 4 set and the other two do not; several tests below use
// game_mode() & 4 instead of comparing values.
constexpr int32_t kChampionship = 0, kCourseRace = 2, kTimeAttack = 4, kLapRace = 6;

orv::Machine& machine() { return orv::Machine::instance(); }
int32_t game_mode() { return orv::sext16(machine().read16(kGameMode)); }
int32_t course() { return orv::sext16(machine().read16(kCourseNumber)); }

// The count sizes the record that is written, so it must match the space the record has: with 18
// splits the lap record follows directly at +40.
uint32_t mode_split_count() {
  switch (game_mode()) {
    case kChampionship: return machine().read8(kChampionshipList) == 3 ? 48 : 16;
    case kCourseRace: return course() == 0 ? 15 : 12;
    default: return 18;
  }
}

// Splits a record can hold: each gap from the previous positive timestamp (the first from 0) fits
// in 16 bits, or is the BCD step across nine to ten minutes (upper half 6).
bool storable(uint32_t timestamps, uint32_t count) {
  // The subtraction is unsigned, so a timestamp below the one before it gives a huge gap and is
  // refused too. For the ten-minute step, 0x100000 - 0x095900 = 0x06A700, whose upper half is 6.
  uint32_t previous = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t t = machine().read32(timestamps + 4 * i);
    // The first zero or negative timestamp ends the list, and what came before it is accepted.
    if (int32_t(t) <= 0) break;
    const uint32_t gap = t - previous;
    if (gap > 0xFFFF && (gap >> 16) != 6) return false;
    previous = t;
  }
  return true;
}

// The 16-bit differences of the timestamps' low halves, the first from 0.
void store_differences(uint32_t timestamps, uint32_t count, uint32_t to) {
  orv::Machine& m = machine();
  uint32_t previous = 0;
  // All count values are written, with no stop at an unused timestamp: after a low half of 0x1234
  // a zero gives 0xEDCC. The upper half of a gap is lost here, which is why callers run storable
  // first.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t low = m.read32(timestamps + 4 * i) & 0xFFFF;
    m.write16(to + 2 * i, low - previous);
    previous = low;
  }
}

// An entry is two 32-bit words, hence twice count words.
void copy_entries(uint32_t from, uint32_t to, uint32_t count) {
  for (uint32_t i = 0; i < 2 * count; ++i) machine().write32(to + 4 * i, machine().read32(from + 4 * i));
}

}  // namespace

// Inserts the race time and the best lap in the lists for this mode and course. f_0602e8ea works
// on a view, which is then copied back over the stored list. A zero low half in its result means
// an entry was made, and only then is a place or a lap record kept. The save at the end happens
// before any letters are known.
void f_06030d84() {
  orv::Machine& m = machine();
  for (uint32_t i = 0; i < 4; ++i) m.write32(kNewEntries + 4 * i, 0);
  const int32_t mode = game_mode();
  const uint32_t slot = best_time_slot();
  const uint32_t count = mode == kChampionship ? 16 : mode == kCourseRace ? 8 : 5;
  // Lap race skips the race-time block, and so does a time attack with a result above 9, so the
  // place must already say that nothing was entered.
  if (count == 5) m.write8(kPlace, kNotEntered);
  const uint32_t list = m.read32(slot), record = m.read32(slot + kSplitPointerDistance);
  if (mode != kLapRace && !(mode == kTimeAttack && m.read8(kResultByte) > 9)) {
    const uint32_t r = f_0602e8ea(kLastRaceTime, list, count, 0);
    // Turns the entry's address in the view into its address in the stored list: kView + 8 becomes
    // list + 8. Both are kept because the letters must go into both copies.
    m.write32(kNewEntries + 4, m.read32(kNewEntries) - kView + list);
    copy_entries(kView, list, count);
    f_06030fa0(kSplitList, record, mode_split_count(), 0);
    f_0602fcb4();
    // The upper half of the result is the place. 255 reads as -1 through sext8, which is how
    // run_name_entry sees that there is no race entry.
    m.write8(kPlace, (r & 0xFFFF) == 0 ? r >> 16 : kNotEntered);
  }
  if (mode < kTimeAttack) {
    // 1 means no new best lap; run_name_entry opens the screen for any other value.
    m.write8(kLapByte, 1);
  } else {
    const uint32_t r = f_0602e8ea(kBestLap, list + kBestLapOffset, 1, 8);
    m.write8(kLapByte, r);
    // The same shift works for the lap because kLapView is kView + 40, just as the lap entry is at
    // list + 40.
    m.write32(kNewEntries + 12, m.read32(kNewEntries + 8) - kView + list);
    copy_entries(kLapView, list + kBestLapOffset, 1);
    if ((r & 0xFFFF) == 0) f_06030f68(kLapSplitList, record + kBestLapOffset);
  }
  f_0602fc40();
}

// Replaces a split record only when every gap can be stored and the race was faster; an equal time
// keeps the old record, and a stored total of zero or less counts as empty. A positive
// forced_total skips the comparison and is written as the total.
void f_06030fa0(uint32_t timestamps, uint32_t record, uint32_t count, uint32_t forced_total) {
  orv::Machine& m = machine();
  if (!storable(timestamps, count)) return;
  uint32_t total = forced_total;
  if (int32_t(total) <= 0) {
    total = m.read32(kRaceTime);
    const int32_t stored = int32_t(m.read32(record));
    if (stored > 0 && int32_t(total) >= stored) return;
  }
  m.write32(record, total);
  store_differences(timestamps, count, record + 4);
}

void f_06030f50(uint32_t timestamps, uint32_t record) { f_06030fa0(timestamps, record, mode_split_count(), 0); }

// A lap record: the marker 1, the first lap split's low half, then five differences.
void f_06030f68(uint32_t timestamps, uint32_t record) {
  orv::Machine& m = machine();
  if (!storable(timestamps, 6)) return;
  m.write32(record, 1);
  store_differences(timestamps, 6, record + 4);
}

void f_06030f94(uint32_t timestamps, uint32_t record, uint32_t forced_total) {
  f_06030fa0(timestamps, record, 18, forced_total);
}

void f_06030f98(uint32_t timestamps, uint32_t record, uint32_t forced_total) {
  f_06030fa0(timestamps, record, 6, forced_total);
}

// Looks up the three letter bytes in a table of key and replacement pairs that ends at a negative
// key. A match swaps the letters and keeps the top byte; without one the word comes back
// unchanged.
uint32_t f_06030cb8(uint32_t info) {
  orv::Machine& m = machine();
  for (uint32_t pair = 0x06030CE0;; pair += 8) {
    const uint32_t key = m.read32(pair);
    if (int32_t(key) < 0) return info;
    if (key == (info & 0x00FFFFFF)) return orv::add32(info & 0xFF000000, m.read32(pair + 4));
  }
}

// ----- the name entry -----

namespace {

constexpr uint32_t kCar1 = 0x060B0000;  // car 1's record: +0xB6 place, +0xF5 result
constexpr uint32_t kRecordsReplay = 0x060A8C17, kMirror = 0x060AA82E;
constexpr uint32_t kOneResultScreen = 0x06032514, kOnePlayerMenu = 0x060262A4;
constexpr uint32_t kEndOfEntry = 0x06031BC4, kRace = 0x06015408, kRecordsMenu = 0x0602CC74;
constexpr uint32_t kQueueSound = 0x06016FBC;
constexpr uint32_t kColourOffsets = 0x25F80114;
constexpr uint32_t kRetryResult = 12;

void queue_sound(uint32_t id) { call_guest(kQueueSound, id); }
uint32_t result_byte() { return machine().read8(kResultByte); }
int32_t flight() { return orv::sext8(machine().read8(NameEntryWork::kFlight)); }
void set_flight(int32_t f) { machine().write8(NameEntryWork::kFlight, uint32_t(f)); }
uint32_t count() { return machine().read8(NameEntryWork::kCount); }
void set_count(uint32_t c) { machine().write8(NameEntryWork::kCount, c); }
void set_state(uint32_t s) { machine().write8(NameEntryWork::kState, s); }
// Entered letters are slots of 128 bytes. The 512 bytes cleared at set-up hold four: three letters
// and the one made by the end slot or the countdown.
uint32_t entered_slot(uint32_t n) { return kEnteredLetters + 128 * n; }

// Writes one offset to all three colour components and keeps a copy, from which the fade steps
// read their last value through fade_value.
void write_fade(uint32_t value) {
  orv::Machine& m = machine();
  for (uint32_t i = 0; i < 3; ++i) m.write16(kColourOffsets + 2 * i, value);
  m.write32(NameEntryWork::kFadeValue, value);
}
int32_t fade_value() { return int32_t(machine().read32(NameEntryWork::kFadeValue)); }

// The screen after the results when no name entry is shown, or after it fades out.
uint32_t result_screen() { return game_mode() == kLapRace ? kOnePlayerMenu : kOneResultScreen; }

// Later writes win, so the order sets the priority: the records menu over a retry, a retry over
// the end of the entry, and that over the result screen.
void skip_name_entry_screen() {
  orv::Machine& m = machine();
  m.write32(kModePointer, result_screen());
  if ((game_mode() & 4) == 0) m.write32(kModePointer, kEndOfEntry);
  if (result_byte() == kRetryResult) m.write32(kModePointer, kRace);
  if (m.read8(kRecordsReplay) == 1) {
    f_06004600();
    m.write32(kModePointer, kRecordsMenu);
  }
  if (game_mode() == kChampionship) m.write16(kCourseNumber, 0);
}

void set_up_name_entry_screen() {
  orv::Machine& m = machine();
  m.write8(NameEntryWork::kNoScreen, 0);
  f_06004600();
  f_06015e40();
  call_guest(0x060183D4);  // both geometry areas
  f_06018408();
  call_guest(0x0601AD84);  // the name graphics set
  const uint32_t base = load_entry_screen_pictures(0x06030184, 0x06030D0C);
  f_0602d370(f_0602d330(0x06030D28, base));
  m.write8(kMusicOn, 1);
  call_guest(0x060173AC, 1, 0);  // song 1
  m.write8(0x060AAA24, 0);
  f_0600f756(8, 15);
  m.write32(0x060A8CC8, base);
  m.write8(0x060AA825, 0);
  m.write16(0x25F80110, 127);
  write_fade(255);
  f_0601d694(0x25E18040, 0x25E20040, 5824);
  f_0601d986(0, 0x25E28000, 0x002C001C);
  draw_entry_screen_maps(base, 0x3000);
  f_0602ef2e(74, 0x25E3A114, 25, 4);
  for (uint32_t a : {0x060AA8B0u, 0x060AA8B2u, 0x060AA8B4u}) m.write16(a, 0);
  m.write32(0x060AA86C, uint32_t(-2));
  m.write32(0x060AA870, 250);

  for (uint32_t i = 0; i < 512; i += 4) m.write32(kEnteredLetters + i, 0);
  f_0601bb5c(kLetterSlotHandler, kLetterSlots, kLetterSlotCount);
  for (uint32_t i = 0; i < 512; i += 4) m.write32(kEnteredLetters + i, 0);
  f_0601bb5c(kCountdownHandler, kCountdown, 1);
  // The countdown starts at BCD 50. Its slot reuses the sprite and image fields as reload and
  // counter, as f_06030ff4 expects.
  m.write32(kCountdown + LetterSlot::kCounter, 0x50);
  m.write32(kCountdown + LetterSlot::kSpriteWord, 104);  // the reload
  m.write32(kCountdown + LetterSlot::kImageIndex, 104);  // the counter
  f_0603106c(0x50);
  m.write32(NameEntryWork::kCursor, kLetterSlots);
  run_letter_slots();
  // State 2 marks the slot under the cursor, as move_letter_cursor does; the cursor pointer and
  // this state must name the same slot.
  m.write16(kLetterSlots + LetterSlot::kState, 2);
  m.write32(NameEntryWork::kRotation, 0);
  m.write32(NameEntryWork::kOffset, 0);
  for (uint32_t a = NameEntryWork::kCount; a <= NameEntryWork::kTurned; ++a) m.write8(a, 0);
  m.write16(0x25F800F8, 0x0406);
  m.write16(0x25F800FA, 0x0404);
  m.write16(0x25F800FC, 2);
  m.write32(NameEntryWork::kBlink, uint32_t(-1));
  f_0600553c();
  set_state(0);
  m.write16(kPadPressed1, 0);
}

void fade_in_name_entry() {
  run_car_job();
  run_letter_slots();
  // From 255 in steps of 10 the fade reaches 5 after 25 fields, and the 26th clamps it to 0 and
  // starts the letter input.
  int32_t value = fade_value() - 10;
  if (value < 0) {
    value = 0;
    set_state(1);
  }
  write_fade(uint32_t(value));
}

// After three letters the ring turns by itself, a slot a field, to the end slot.
void turn_to_end_slot() {
  orv::Machine& m = machine();
  f_06017b90(0x0601864A);
  run_car_job();
  run_letter_slots();
  const int32_t r = int32_t(m.read32(NameEntryWork::kRotation));
  uint32_t slot;
  // -31640 is half of the 63280 used in turn_ring, so the side of it on which the rotation lies
  // picks the direction. The turn hands back to state 1 once the rotation passes the limit on that
  // side.
  if (r < -31640) {
    slot = move_letter_cursor(LetterSlot::kNext);
    m.write32(NameEntryWork::kRotation, uint32_t(r - kLetterStep));
    if (r - kLetterStep < -61020) set_state(1);
  } else {
    slot = move_letter_cursor(LetterSlot::kPrevious);
    m.write32(NameEntryWork::kRotation, uint32_t(r + kLetterStep));
    if (r + kLetterStep > 2252) set_state(1);
  }
  if ((slot & 0x80) == 0) queue_sound(2);
  run_entered_letters();
  // Keeps name_entry_letters from asking for this turn again, since it does so only while the byte
  // is 0.
  m.write8(NameEntryWork::kTurned, 1);
}

// The ring's turn of this field: the pad's step, or a snap toward the nearest letter; the cursor
// moves a slot each time the offset passes a whole letter. True when the ring rests on a letter.
bool turn_ring() {
  orv::Machine& m = machine();
  int32_t g = 0, snap = 96;
  if (m.read8(kSceneFlags) & kScenePad1Axes) {
    const int32_t a = int32_t(m.read8(0x060AA99C));
    // 127 is the centre, as 5 * 127 = 635, and 102 to 152 is a dead zone. Outside it 153 gives 65,
    // 255 gives 320 and 0 gives -318.
    g = a < 102 || a > 152 ? (5 * a - 635) >> 1 : 0;
    snap = 64;
  } else if (m.read16(kPadHeld1) & kPadLeft) {
    g = 224;
  } else if (m.read16(kPadHeld1) & kPadRight) {
    g = -224;
  }
  int32_t offset = int32_t(m.read32(NameEntryWork::kOffset)), step;
  // While the pad turns the ring, the offset keeps its remainder past a whole letter, so the
  // motion stays even.
  if (g != 0 || offset == 0) {
    step = g;
    offset += g;
    if (offset > kLetterStep) {
      offset -= kLetterStep;
      move_letter_cursor(LetterSlot::kPrevious);
      queue_sound(2);
    } else if (offset < -kLetterStep) {
      offset += kLetterStep;
      move_letter_cursor(LetterSlot::kNext);
      queue_sound(2);
    }
  } else {
    // With the pad released the ring goes on in the direction it was turning until it reaches the
    // next slot; it does not fall back to the letter it left.
    step = offset > 0 ? snap : -snap;
    offset += step;
    if (offset >= kLetterStep || offset <= -kLetterStep) {
      move_letter_cursor(step > 0 ? LetterSlot::kPrevious : LetterSlot::kNext);
      queue_sound(2);
      offset = 0;
    }
  }
  const uint32_t rotation = m.read32(NameEntryWork::kRotation) + uint32_t(step);
  m.write32(NameEntryWork::kRotation, rotation);
  // The unsigned sum is small only for rotations from -63280 up to one letter step above it. With
  // three letters in, the ring can glide only inside that window; elsewhere it is put to rest at
  // once.
  if (count() == 3 && rotation + 63280 > uint32_t(kLetterStep)) offset = 0;
  m.write32(NameEntryWork::kOffset, uint32_t(offset));
  if (offset != 0) return false;
  // At rest the rotation is taken from the cursor slot's own angle, so rounding from the steps
  // cannot build up.
  m.write32(NameEntryWork::kRotation, 0u - m.read32(m.read32(NameEntryWork::kCursor) + LetterSlot::kAngle));
  return true;
}

// Flight is a signed byte that gates the input: above zero neither the ring nor the buttons act,
// at zero everything does, and below zero the ring and cancel work but confirm waits.
void name_entry_letters() {
  orv::Machine& m = machine();
  run_car_job();
  run_letter_slots();
  if (flight() == kFlightTimeUp) set_flight(kFlightEnd);
  bool place = true;
  if (flight() <= 0) {
    if (count() == 3 && m.read8(NameEntryWork::kTurned) == 0) set_state(2);
    else place = turn_ring();
  }
  if (place) {
    const uint32_t pressed = m.read16(kPadPressed1), cursor = m.read32(NameEntryWork::kCursor);
    // After three letters only the take-back and end slots can be confirmed, which keeps the
    // entered slots within the four available.
    if ((pressed & kPadConfirm) != 0 && flight() == 0 &&
        (count() < 3 || cursor == kTakeBackSlot || cursor == kEndSlot)) {
      f_0601bb5c(kEnteredLetterHandler, entered_slot(count()), 1);
      set_count(count() + 1);
      set_flight(kFlightIn);
    } else if ((pressed & kPadCancel) != 0 && flight() <= 0 && count() >= 1) {
      // The removed letter's slot is not cleared but put in state 4 for its handler. Each cancel
      // lowers flight by one, so several letters can be on their way out together.
      const uint32_t last = entered_slot(count() - 1);
      m.write32(last + LetterSlot::kCounter, 0);
      m.write32(last + LetterSlot::kWait, 7680);
      m.write16(last + LetterSlot::kState, 4);
      set_count(count() - 1);
      set_flight(flight() - 1);
      queue_sound(3);
    }
  }
  f_0601bb02(kCountdown, 1);
  run_entered_letters();
  if (flight() == kFlightRingGone) {
    // The ring offset is used as a field counter by the states that follow, so it must start from
    // 0.
    m.write32(NameEntryWork::kOffset, 0);
    set_state(3);
  }
}

// The three letters into the new entries' info words (view and list, race and lap), then saved.
void name_entry_store() {
  orv::Machine& m = machine();
  if (game_mode() == kTimeAttack || game_mode() == kLapRace) {
    run_entered_letters();
    run_car_job();
  }
  const uint32_t counter = m.read32(NameEntryWork::kOffset) + 1;
  m.write32(NameEntryWork::kOffset, counter);
  // The equality makes the store happen once, on the 17th field. The counter is left at 17, and
  // name_entry_slide_out counts on from there.
  if (counter != 17) return;
  // Three shifts by 8 move this sum into the top byte. Transmission 1, setup 1 and car 2 give 1 +
  // 64 + 32 = 0x61; letter indexes 0, 1 and 2 then make 0x61010203. An index of -1, as the
  // countdown writes, becomes byte 0.
  uint32_t w = m.read8(kTransmission) + 64 * m.read8(kSavedSetup) + 16 * m.read8(kCar);
  for (uint32_t n = 0; n < 3; ++n)
    w = (w << 8) + uint32_t(orv::sext16(m.read16(entered_slot(n) + LetterSlot::kIndex)) + 1);
  w = f_06030cb8(w);
  for (uint32_t pair : {kNewEntries, kNewEntries + 8}) {
    // An address still zero from the clearing in f_06030d84 means that table got no entry; the
    // second address of the pair is then meaningless and must not be used.
    if (int32_t(m.read32(pair)) <= 0) continue;
    m.write32(m.read32(pair), w);
    m.write32(m.read32(pair + 4), w);
  }
  // Saves again, because the save in f_06030d84 came before the letters.
  f_0602fc40();
  set_state(4);
}

void name_entry_slide_out() {
  orv::Machine& m = machine();
  // Time attack and lap race fade out instead of sliding, and the fade must start from 0.
  if (game_mode() >= 4 && game_mode() <= 7) {
    set_state(6);
    m.write32(NameEntryWork::kFadeValue, 0);
    run_entered_letters();
    run_car_job();
    return;
  }
  const uint32_t counter = m.read32(NameEntryWork::kOffset) + 1;
  m.write32(NameEntryWork::kOffset, counter);
  // The counter arrives at 17, so the first field here has 18 and writes 2 and 512; field 24
  // writes 26 and 6656.
  m.write16(0x25F8010A, 4 * counter - 70);
  m.write16(0x25F80108, 1024 * counter - 17920);
  if (counter != 25) return;
  m.write16(0x25F8010A, 31);
  m.write16(0x25F80108, 31);
  m.write16(kKex2PlaneEnable, 17);
  m.write16(kPlaneEnableShadow, 17);
  f_0601d986(0, 0x25E38046, 0x00080006);
  f_0601d986(0, 0x25E3A114, 0x00190004);
  for (const auto& [shadow, reg, value] : {std::tuple{0x060AA86Cu, 0x25F80080u, uint32_t(-2)},
                                           {0x060AA870u, 0x25F80084u, uint32_t(-6)}}) {
    m.write32(shadow, value);
    m.write32(reg, value);
  }
  for (const auto& [shadow, reg] : {std::pair{0x060AA876u, 0x25F80090u}, {0x060AA87Au, 0x25F80094u}}) {
    m.write16(shadow, 0xFF70);
    m.write16(reg, 0xFF70);
  }
  f_060051fc();
  set_state(5);
}

void end_fade() {
  orv::Machine& m = machine();
  m.write16(kKex2PlaneEnable, 31);
  m.write16(kPlaneEnableShadow, 31);
  const uint32_t counter = m.read32(NameEntryWork::kOffset) + 1;
  m.write32(NameEntryWork::kOffset, counter);
  // Wraps in 16 bits and runs the other way: counter 26 gives 6656, 27 gives 5632 and 32 gives
  // 512. It depends on the counter coming in at 25.
  m.write16(0x25F80108, 0u - 1024 * counter - 0x7E00);
  if (counter != 33) return;
  m.write16(0x25F80108, 0);
  m.write16(0x25F800EC, 0);
  // The mode pointer is not touched on this path, so the end-of-entry address set by
  // run_name_entry stays in force.
  m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
}

void fade_out_name_entry() {
  orv::Machine& m = machine();
  run_entered_letters();
  run_car_job();
  int32_t value = fade_value() + 20;
  // Without a press the fade runs 20, 40 and so on to 240, and ends on the 13th field at 260. The
  // offset then goes back to 0, so the next scene does not start brightened.
  if ((m.read16(kPadPressed1) & kPadConfirm) != 0 || value > 254) {
    f_06005560();
    m.write32(kModePointer, result_screen());
    if (result_byte() == kRetryResult) m.write32(kModePointer, kRace);
    m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
    value = 0;
  }
  write_fade(uint32_t(value));
}

void run_name_entry_screen() {
  orv::Machine& m = machine();
  set_up_name_entry_screen();
  do {
    call_guest(0x06017580);  // sound flush
    call_guest(0x06018634);  // the frame's geometry
    f_06017b90(0x0601864A);
    // The state is read once a field, so a change made by a step takes effect on the next one.
    switch (const uint32_t state = m.read8(NameEntryWork::kState)) {
      case 1: name_entry_letters(); break;
      case 2: turn_to_end_slot(); break;
      case 3: name_entry_store(); break;
      case 4: name_entry_slide_out(); break;
      case 5: end_fade(); break;
      case 6: fade_out_name_entry(); break;
      default:
        if (state > 6) raise_port_fatal(0x0602ffda, "name entry state out of range");
        fade_in_name_entry();
    }
    call_guest(0x0601B284);  // finish the command table
    // Presses are dropped after each field, so one press cannot act twice.
    m.write16(kPadPressed1, 0);
    f_0600521c(46);
  } while ((m.read8(kSceneFlags) & kSceneEnd) == 0);
  // The end flag must be cleared here, or the next loop that tests it would stop after one field.
  m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneEnd);
}

}  // namespace

// Races of kind 2, mirrored races and, in championship and course race, car 2 are never entered.
// Other races go to f_06030d84 with a result below 10, in time attack or lap race, or on
// championship course 3.
void run_name_entry() {
  orv::Machine& m = machine();
  f_06005560();
  m.write8(NameEntryWork::kNoScreen, 1);
  m.write32(kModePointer, kEndOfEntry);
  m.write32(0x060AA9AC, 0x060D0034);
  if (m.read8(kRaceKind) != 2) {
    if (m.read8(kMirror) == 1) {
      m.write8(kPlace, kNotEntered);
      m.write8(kLapByte, 1);
    } else if ((game_mode() & 4) == 0 && m.read8(kCar) == 2) {
      m.write8(kPlace, kNotEntered);
    } else {
      m.write8(kLapByte, 1);
      if (result_byte() < 10 || game_mode() == kTimeAttack || game_mode() == kLapRace ||
          (game_mode() == kChampionship && course() == 3))
        f_06030d84();
      if (orv::sext8(m.read8(kPlace)) >= 0 || m.read8(kLapByte) != 1) {
        run_name_entry_screen();
        return;
      }
    }
  }
  skip_name_entry_screen();
}

// neighbour is the offset of the link field to follow, LetterSlot::kNext or kPrevious, not a slot
// number.
uint32_t move_letter_cursor(uint32_t neighbour) {
  orv::Machine& m = machine();
  const uint32_t old = m.read32(NameEntryWork::kCursor);
  const uint32_t next = m.read32(old + neighbour);
  m.write16(old + LetterSlot::kState, 1);
  m.write16(next + LetterSlot::kState, 2);
  m.write32(NameEntryWork::kCursor, next);
  return next;
}

void free_object(uint32_t slot) {
  machine().write16(slot + LetterSlot::kState, 0);
  machine().write32(slot, 0);
}

void run_entered_letters() { f_0601bb02(kEnteredLetters, kEnteredLetterCount); }
void run_letter_slots() { f_0601bb02(kLetterSlots, kLetterSlotCount); }
void run_car_job() { f_06017b90(0x06031714); }

// The countdown runs in BCD from 50 a step of 104 fields; past 00 it ends the entry as the end
// slot would.
void f_06030ff4(uint32_t, uint32_t slot) {
  orv::Machine& m = machine();
  const uint32_t left = m.read32(slot + LetterSlot::kImageIndex) - 1;
  m.write32(slot + LetterSlot::kImageIndex, left);
  // After the time has run out the counter is not reloaded; it goes from 0 to 0xFFFFFFFF on the
  // next field, so the ending below is not repeated.
  if (left != 0) return;
  const uint32_t value = m.read32(slot + LetterSlot::kCounter);
  // Subtracting 7 borrows in BCD: 0x50 becomes 0x49, while 0x49 becomes 0x48 by 1. From 0x00 it
  // gives -7, which marks the end.
  int32_t next = int32_t(value - ((value & 0xF) == 0 ? 7 : 1));
  if (next < 0) {
    next = -1;
    const uint32_t end = entered_slot(count());
    f_0601bb5c(kEnteredLetterHandler, end, 1);
    m.write16(end + LetterSlot::kIndex, 0xFFFF);
    set_count(count() + 1);
    set_flight(kFlightIn);
    queue_sound(6);
  } else {
    f_0603106c(uint32_t(next));
    m.write32(slot + LetterSlot::kImageIndex, m.read32(slot + LetterSlot::kSpriteWord));
  }
  m.write32(slot + LetterSlot::kCounter, uint32_t(next));
}

}  // namespace kelvarn::game
