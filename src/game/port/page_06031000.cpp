// page_06031000.cpp: routines at 0x06031000-0x06031fff.
#include "game/port/page_06031000.h"

#include <utility>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/name_entry.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_0602c000.h"
#include "game/port/page_0602d000.h"
#include "game/port/page_0602e000.h"
#include "game/port_stop.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

// A letter is two cells wide and two high. Its four cell values are 4 * letter plus top or bottom,
// and 2 more for the right-hand cell. In kNarrow, letter 1 uses 274 and 276 above 382 and 384. The
// two bases lie 108 apart in both sets, which leaves room for codes 0 to 26 in the upper row.
struct GlyphCells {
  uint32_t cell_bytes, top, bottom;  // bottom: the first cell of the row below
};
constexpr GlyphCells kNarrow = {2, 270, 378};
constexpr GlyphCells kWide = {4, 0x00400938, 0x004009A4};

// Returns the address where the next letter goes, two cells further on. A letter of 0 writes
// nothing and does not move on, so the letters after it close up to the left.
uint32_t write_letter(const GlyphCells& g, uint32_t cells, uint32_t letter) {
  if (letter == 0) return cells;
  orv::Machine& m = machine();
  // A map row is 64 cells, so the lower half of a letter lies 128 bytes on with 16-bit cells and
  // 256 with 32-bit ones.
  const uint32_t row = 64 * g.cell_bytes;
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t top = 4 * letter + g.top + 2 * i, bottom = 4 * letter + g.bottom + 2 * i;
    if (g.cell_bytes == 2) {
      m.write16(cells + 2 * i, top);
      m.write16(cells + row + 2 * i, bottom);
    } else {
      m.write32(cells + 4 * i, top);
      m.write32(cells + row + 4 * i, bottom);
    }
  }
  return cells + 2 * g.cell_bytes;
}

// Draws the letters in bits 16-23, 8-15 and 0-7, in that order. The top byte of the word holds the
// marks and is not drawn here; draw_row tests it.
uint32_t write_letters(const GlyphCells& g, uint32_t cells, uint32_t info) {
  for (uint32_t shift : {16u, 8u, 0u}) cells = write_letter(g, cells, (info >> shift) & 0xFF);
  return cells;
}

constexpr uint32_t kGameMode = 0x060AA860;  // s16
constexpr uint32_t kChampionshipList = 0x060AA80C, kEntryPageList = 0x06042A3A;
constexpr uint32_t kView = 0x060A8CF0;
constexpr uint32_t kScrollA = 0x060AA876, kScrollB = 0x060AA87A;
constexpr uint32_t kUnderTenMinutes = 0x00100000;

bool championship() { return machine().read16(kGameMode) == 0; }
bool transmission_bit(uint32_t info) { return (info >> 24 & 1) != 0; }
// Bits 28 and 29 are tested together, so the values 1, 2 and 3 all give the same mark.
bool car_bits(uint32_t info) { return (info >> 28 & 3) != 0; }

// Where a best-time row puts its time, letters and marks, in 16-bit or 32-bit cells. The time
// moves on one cell for a time under ten minutes in the championship with the long list.
struct RowLayout {
  const GlyphCells& letters;
  void (*fill)(uint32_t value, uint32_t cells, uint32_t count, uint32_t rows);
  uint32_t long_list, long_value;  // the option byte and its value that shift the time
  // All the _at fields are byte offsets from the start of the row, not cell counts. The wide
  // layout therefore has exactly twice the narrow offsets for the same columns: the time at 26 or
  // 52 is cell 13 in both.
  uint32_t time_at, shifted_time_at, digit_writer, letters_at;
  uint32_t transmission_at, with_transmission, without_transmission;
  uint32_t car_at, with_car, without_car;
};

void fill_wide(uint32_t value, uint32_t cells, uint32_t count, uint32_t rows) { f_0602ef4a(value, cells, count, rows); }

constexpr RowLayout kScreenRow = {
    kNarrow, f_0602ef2e, kChampionshipList, 3, 26, 28, 0x0602CBA4, 10, 56, 14, 2, 44, 4146, 4122};
constexpr RowLayout kEntryPageRow = {
    kWide, fill_wide, kEntryPageList, 1, 52, 56, 0x0602CBBA, 20, 112, 0x00300900, 0x003008F4, 88, 0x00300924, 0x0030090C};

// An entry is eight bytes: the time word, then the info word with the marks in its top byte and
// the letters below. Both table kinds are drawn through this one path, so a change of column
// belongs in the RowLayout constants.
void draw_row(const RowLayout& row, uint32_t entry, uint32_t cells) {
  orv::Machine& m = machine();
  const uint32_t time = m.read32(entry), info = m.read32(entry + 4);
  const bool shifted = championship() && m.read8(row.long_list) == row.long_value && time < kUnderTenMinutes;
  f_0602caf8(cells + (shifted ? row.shifted_time_at : row.time_at), time, row.digit_writer);
  write_letters(row.letters, cells + row.letters_at, info);
  row.fill(transmission_bit(info) ? row.with_transmission : row.without_transmission, cells + row.transmission_at, 3,
           2);
  row.fill(car_bits(info) ? row.with_car : row.without_car, cells + row.car_at, 6, 2);
}

}  // namespace

// Draws the low byte of value as two digit pictures of 3 by 3 cells, the high nibble first. A
// picture takes 18 bytes, so 0x25 reads the maps at 36 and 90 bytes from the first one. The second
// picture goes 6 bytes, or three cells, to the right.
void f_0603106c(uint32_t value) {
  constexpr uint32_t kPictureBase = 0x060A8CC8, kDigitCells = 0x0283E970;
  const uint32_t digits = orv::add32(machine().read32(kPictureBase), kDigitCells);
  f_0601d93c(digits + 18 * (value >> 4 & 0xF), 0x25E390CA, 0x1000, 3, 3);
  f_0601d93c(digits + 18 * (value & 0xF), 0x25E390D0, 0x1000, 3, 3);
}

// Draws 16 rows in the championship and 8 in other modes. Rows are 256 bytes apart, two map rows
// of 16-bit cells, which matches the height of a letter. Both scroll words start at 0xFF80, or
// -128, and scroll_in later moves the list from there.
void draw_best_times_rows(uint32_t list) {
  orv::Machine& m = machine();
  m.write16(kScrollA, 0xFF80);
  m.write16(kScrollB, 0xFF80);
  const uint32_t rows = championship() ? 16 : 8;
  uint32_t place = 0;
  for (uint32_t i = 0; i < rows; ++i, list += 8) {
    // Each row's place is worked out from the place before it, so the rows have to be visited in
    // order from the first.
    place = table_place(list, i, place);
    f_06031144(list, 0x25E3C48E + 256 * i, place);
  }
}

void f_060310d4() { draw_best_times_rows(kView); }
void f_06031134() { draw_best_times_rows(f_0602c9e8(0)); }

// Returns the address of the next entry. A negative place leaves the place cells untouched and
// draws the rest of the row.
uint32_t f_06031144(uint32_t entry, uint32_t cells, uint32_t place) {
  if (int32_t(place) >= 0) f_0602cbd8(cells, place);
  draw_row(kScreenRow, entry, cells);
  return entry + 8;
}

// Fills the background of two map layers with the same pattern, then draws 16 rows of 32-bit cells
// over them. The fills have to come first, or they would cover the rows.
uint32_t f_0603125a() {
  orv::Machine& m = machine();
  for (uint32_t layer : {0x25E2C000u, 0x25E2E000u}) {
    f_0602ef4a(0x00300A44, layer + 0x238, 16, 4);
    f_0602ef4a(0x00300B84, layer + 0x718, 31, 2);
  }
  uint32_t list = m.read8(kEntryPageList) == 1 ? 0x06041320 : 0x06041220;
  uint32_t place = 0;
  // A row is 512 bytes high. Row 8 gets 8 * 512 + 4096 = 0x2000, which is exactly the distance
  // between the two layers, so it stands at the same offset in the second layer as row 0 does in
  // the first.
  for (uint32_t i = 0; i < 16; ++i, list += 8) {
    place = table_place(list, i, place);
    // The second eight rows sit lower, past the gap of the table's middle.
    f_06031314(list, 0x25E2C91C + 512 * i + (i >= 8 ? 4608 - 512 : 0), place);
  }
  return 9;
}

void f_06031314(uint32_t entry, uint32_t cells, uint32_t place) {
  f_0602cc0a(cells, place);
  draw_row(kEntryPageRow, entry, cells);
}

uint32_t f_0603120c(uint32_t cells, uint32_t info) { return write_letters(kNarrow, cells, info); }
uint32_t f_06031230(uint32_t cells, uint32_t letter) { return write_letter(kNarrow, cells, letter); }
void f_060313e4(uint32_t cells, uint32_t info) { write_letters(kWide, cells, info); }
void f_06031408(uint32_t cells, uint32_t letter) { write_letter(kWide, cells, letter); }

// ----- the name entry's objects -----

namespace {

constexpr uint32_t kMatrixReset = 0x06017D18, kTranslate = 0x06017DD0, kScale = 0x06017EBC;
constexpr uint32_t kRotateX = 0x06017F76, kRotateY = 0x06017FC2, kRotateZ = 0x06018012;
constexpr uint32_t kVisible = 0x0601D8D4, kDrawImage = 0x0601DB20;
constexpr uint32_t kLetterScale = 0x9E00, kTilted = 640;
constexpr uint32_t kSpriteWords = 0x060316D8;  // u16 by 2 x distance from the cursor
constexpr uint32_t kForbiddenNames = 0x06031B68;
constexpr uint32_t kBlankLetterImage = 0x0604C660;
constexpr uint32_t kQueueLetterSound = 0x06016FBC;

int32_t game_mode() { return orv::sext16(machine().read16(kGameMode)); }
uint32_t word(uint32_t slot, uint32_t field) { return machine().read32(slot + field); }
void set_word(uint32_t slot, uint32_t field, uint32_t v) { machine().write32(slot + field, v); }
uint32_t slot_state(uint32_t slot) { return machine().read16(slot + LetterSlot::kState); }
void set_slot_state(uint32_t slot, uint32_t s) { machine().write16(slot + LetterSlot::kState, s); }
// The flight state is a signed byte. A negative value counts the letters still flying back, and
// each one that finishes adds 1 until it is 0 again. Positive values are the phases of an entered
// letter or of the end, and they hide the cursor's letter.
int32_t flight_state() { return orv::sext8(machine().read8(NameEntryWork::kFlight)); }
void set_flight_state(int32_t f) { machine().write8(NameEntryWork::kFlight, uint32_t(f)); }
uint32_t letter_count() { return machine().read8(NameEntryWork::kCount); }
void letter_sound(uint32_t id) { call_guest(kQueueLetterSound, id); }
// Entered letters lie in consecutive slots of 128 bytes. Other routines rely on this when they
// reach the neighbouring letter with slot - 128 or slot + 128.
uint32_t entered(uint32_t n) { return kEnteredLetters + 128 * n; }

// The matrix of the running CPU, reset; the placement steps run on it.
uint32_t reset_matrix() { return call_guest(kMatrixReset); }

void scale_letter(uint32_t matrix) { call_guest(kScale, matrix, kLetterScale, kLetterScale, kLetterScale); }

void add_words(uint32_t slot, uint32_t field, int32_t delta) {
  set_word(slot, field, word(slot, field) + uint32_t(delta));
}

// An entered letter flies back to the ring: its counter restarts with a fall speed of 7680.
void fly_back(uint32_t slot) {
  set_word(slot, LetterSlot::kCounter, 0);
  // In state 4 this field is a vertical speed, not a wait. f_0603177c takes 320 off before each
  // step, so it is 7360 on the first field, 0 on the 24th and negative from then on, which bends
  // the path.
  set_word(slot, LetterSlot::kWait, 7680);
  set_slot_state(slot, 4);
}

// The placed letters (not the end letter just started) folded into one word, each index + 1.
uint32_t placed_name() {
  // With a count of 4 and indexes 0, 1 and 2 the result is 0x010203; with a count of 3 and indexes
  // 0 and 1 it is 0x0102, with no padding below. The sign extension turns an empty 0xFFFF into 0,
  // where a plain 16-bit read would give 0x10000.
  uint32_t w = 0;
  for (uint32_t n = 0; n + 1 < letter_count(); ++n)
    w = (w << 8) | uint32_t(orv::sext16(machine().read16(entered(n) + LetterSlot::kIndex)) + 1);
  return w;
}

// The guest list ends at the first negative word. A name has to match a whole word, so a forbidden
// name inside a longer one does not count.
bool forbidden(uint32_t name) {
  orv::Machine& m = machine();
  for (uint32_t at = kForbiddenNames; int32_t(m.read32(at)) >= 0; at += 4)
    if (m.read32(at) == name) return true;
  return false;
}

// The end letter: the countdown stops; with nothing placed the name is three blanks, else the
// letters after the placed ones stay empty.
void end_letter(uint32_t slot) {
  orv::Machine& m = machine();
  m.write32(kCountdown, 0);
  // Clearing the first word of the countdown object leaves its counter readable. A negative
  // counter means that the time ran out, anything else that the player chose to end.
  set_flight_state(int32_t(word(kCountdown, LetterSlot::kCounter)) >= 0 ? kFlightEnd : kFlightTimeUp);
  // The end letter sits in the first entered slot only when no letter was placed before it.
  if (slot == kEnteredLetters) {
    constexpr int32_t kX[3] = {-0xC000, 0, 0xC000};
    for (uint32_t n = 0; n < 3; ++n) {
      const uint32_t e = entered(n);
      m.write16(e + LetterSlot::kIndex, kBlankLetter);
      set_word(e, LetterSlot::kImage, kBlankLetterImage);
      set_word(e, LetterSlot::kPosition, uint32_t(kX[n]));
      set_word(e, LetterSlot::kPosition + 4, 0x4800);
      set_word(e, LetterSlot::kPosition + 8, 0x38000);
      set_word(e, LetterSlot::kTilt, uint32_t(-0x8000));
      set_word(e, LetterSlot::kAngle, uint32_t(-0x8000));
      set_slot_state(e, 1);
    }
  } else {
    m.write16(slot + LetterSlot::kIndex, 0xFFFF);
    // The count includes the end letter. A count of 2 means one placed letter with the end letter
    // in slot 1, so slot 2 has to be emptied as well. With a count of 3 the end letter is itself
    // in slot 2 and was emptied above.
    if (letter_count() == 2) m.write16(entered(2) + LetterSlot::kIndex, 0xFFFF);
  }
  free_object(slot);
}

// A new entered letter takes the cursor's letter; slot 27 takes the last one back.
void start_entered_letter(uint32_t slot) {
  orv::Machine& m = machine();
  // A slot that arrives with a negative index becomes the end letter whatever the cursor stands
  // on.
  if (orv::sext16(m.read16(slot + LetterSlot::kIndex)) < 0) {
    m.write16(slot + LetterSlot::kIndex, kEndLetter);
  } else {
    const uint32_t cursor = m.read32(NameEntryWork::kCursor);
    m.write16(slot + LetterSlot::kIndex, m.read16(cursor + LetterSlot::kIndex));
    set_word(slot, LetterSlot::kImage, m.read32(0x06048000 + word(cursor, LetterSlot::kImageIndex)));
  }
  const uint32_t index = m.read16(slot + LetterSlot::kIndex);
  if (index == kTakeBackLetter) {
    if (letter_count() == 1) {
      m.write8(NameEntryWork::kCount, 0);
      set_flight_state(0);
    } else {
      fly_back(slot - 128);
      // The take-back itself was counted when it was started, so two are subtracted: one for it
      // and one for the letter it removes. With two letters placed, the count goes from 3 to 1.
      // With nothing placed, the branch above just sets it to 0.
      m.write8(NameEntryWork::kCount, letter_count() - 2);
      set_flight_state(-1);
      letter_sound(3);
    }
    free_object(slot);
  } else if (index == kEndLetter) {
    end_letter(slot);
  } else {
    // The flight adds its steps to these words, so position, tilt and angle have to start from
    // zero, as does the counter below.
    for (uint32_t f = LetterSlot::kPosition; f <= 32; f += 4) set_word(slot, f, 0);
    set_word(slot, LetterSlot::kCounter, 0);
    letter_sound(5);
    set_slot_state(slot, 2);
  }
}

// A placed letter of a forbidden name flies back; the last of them takes the end letter along.
void check_placed_name(uint32_t slot) {
  orv::Machine& m = machine();
  if (flight_state() != kFlightIn || m.read32(NameEntryWork::kCursor) != kEndSlot) return;
  // fly_back zeroes the first letter's counter and its own flight counts it up again, so a letter
  // that looks while it is 0 does nothing until a later field.
  if (int32_t(word(kEnteredLetters, LetterSlot::kCounter)) < 1 || !forbidden(placed_name())) return;
  fly_back(slot);
  // Only the last placed letter closes the entry. It changes the flight state that the others test
  // above, so they have to have left before it. With a count of 4 that is slot 2, and the flight
  // state becomes -3, one for each of the three letters flying back.
  if (slot != entered(letter_count() - 2)) return;
  free_object(slot + 128);
  set_flight_state(1 - int32_t(letter_count()));
  m.write8(NameEntryWork::kCount, 0);
  letter_sound(3);
}

// One step of an entered letter's flight: position and angle steps, and the field count after
// which the next state follows.
bool fly(uint32_t slot, int32_t x, int32_t y, int32_t z, int32_t tilt, int32_t angle, uint32_t fields) {
  add_words(slot, LetterSlot::kPosition, x);
  add_words(slot, LetterSlot::kPosition + 4, y);
  add_words(slot, LetterSlot::kPosition + 8, z);
  add_words(slot, LetterSlot::kTilt, tilt);
  add_words(slot, LetterSlot::kAngle, angle);
  // The counter is not reset between states 2 and 3, so their limits of 32 and 48 count from the
  // same start and state 3 lasts 16 fields. The tilt then ends at 32 * -256 + 16 * -1536 =
  // -0x8000, and the angle at 32 * -1024 = -0x8000, the values end_letter gives its blanks.
  const uint32_t counter = word(slot, LetterSlot::kCounter) + 1;
  set_word(slot, LetterSlot::kCounter, counter);
  return counter >= fields;
}

}  // namespace

// Slot k's place on the ring: around its angle plus the ring's rotation, facing the viewer.
uint32_t place_ring_letter(uint32_t slot) {
  const uint32_t m = reset_matrix();
  const uint32_t turn = word(slot, LetterSlot::kAngle) + machine().read32(NameEntryWork::kRotation);
  call_guest(kTranslate, m, 0x060316CC);
  call_guest(kRotateX, m, kTilted);
  call_guest(kRotateZ, m, uint32_t(-3072));
  call_guest(kRotateY, m, turn);
  call_guest(kTranslate, m, slot + LetterSlot::kPosition);
  // The inverse rotations follow in reverse order. They cancel the turning of the letter but keep
  // the place that the translation gave it. The last one also adds the letter's own tilt, so a
  // tilt of 0 leaves the letter upright.
  call_guest(kRotateY, m, 0u - turn);
  call_guest(kRotateZ, m, 3072);
  call_guest(kRotateX, m, word(slot, LetterSlot::kTilt) - kTilted);
  scale_letter(m);
  return m;
}

// Starts from the letter's own position instead of the ring. The letter's angle turns it about X
// here, while place_ring_letter uses the same field about Y. The last rotation takes the fixed
// tilt back out and adds the letter's own.
uint32_t place_entered_letter(uint32_t slot) {
  const uint32_t m = reset_matrix();
  call_guest(kTranslate, m, slot + LetterSlot::kPosition);
  call_guest(kTranslate, m, 0x06031B7C);
  call_guest(kRotateX, m, kTilted);
  call_guest(kTranslate, m, 0x06031B88);
  call_guest(kTranslate, m, 0x06031BA0);
  call_guest(kRotateX, m, word(slot, LetterSlot::kAngle));
  call_guest(kTranslate, m, 0x06031B94);
  call_guest(kRotateX, m, word(slot, LetterSlot::kTilt) - kTilted);
  scale_letter(m);
  return m;
}

void draw_letter(uint32_t matrix, uint32_t image, uint32_t sprite_word) {
  if (call_guest(kVisible, matrix, 0x10000) != 0) call_guest(kDrawImage, matrix, image, sprite_word);
}

// Runs one ring slot for a field: 0 sets it up, 1 rests, 2 is the letter under the cursor, 3 flies
// off and 4 frees it. The sprite word is chosen again each time, because it depends on where the
// cursor is.
void f_06031438(uint32_t, uint32_t slot) {
  orv::Machine& m = machine();
  // While this flight state lasts, the wait is put back to 40 on every field. The ring therefore
  // stays for its 40 fields only after the state has moved on; an end chosen by the player keeps
  // the wait of 1 from the setup.
  if (flight_state() == kFlightTimeUp) set_word(slot, LetterSlot::kWait, 40);
  // deviation: the end sets every slot flying off; a slot already flying off (or gone) keeps its
  // state, else the ring would start over each field and never leave.
  if (flight_state() == kFlightEnd && slot_state(slot) <= 2) set_slot_state(slot, 3);
  const uint32_t k = m.read16(slot + LetterSlot::kIndex);
  const uint32_t cursor_index = m.read16(m.read32(NameEntryWork::kCursor) + LetterSlot::kIndex);
  // Adding twice the slot count keeps the unsigned difference from going below zero. The slot just
  // before the cursor gets 0, and the cursor's own slot gets the slot count less 1.
  const uint32_t distance = (cursor_index + 2 * kLetterSlotCount - k - 1) % kLetterSlotCount;
  set_word(slot, LetterSlot::kSpriteWord, m.read16(kSpriteWords + 2 * distance));
  bool shown = true;
  switch (slot_state(slot)) {
    case 0:
      set_word(slot, LetterSlot::kImageIndex, 4 * k);
      set_word(slot, LetterSlot::kImage, m.read32(0x06048074 + 4 * k));
      set_word(slot, LetterSlot::kAngle, uint32_t(kLetterStep) * k);
      // The slots form a closed chain in both directions, the last one leading to the first and
      // the first back to the end slot.
      set_word(slot, LetterSlot::kNext, k == kLetterSlotCount - 1 ? kLetterSlots : slot + 128);
      set_word(slot, LetterSlot::kPrevious, k == 0 ? kEndSlot : slot - 128);
      for (uint32_t f : {LetterSlot::kCounter, LetterSlot::kPosition, LetterSlot::kPosition + 4, LetterSlot::kTilt, 32u})
        set_word(slot, f, 0);
      set_word(slot, LetterSlot::kPosition + 8, uint32_t(-0x36000));
      set_word(slot, LetterSlot::kWait, 1);
      set_slot_state(slot, 1);
      break;
    case 1: break;
    case 2: {
      if (flight_state() > 0) {
        shown = false;
        break;
      }
      // The blink counter runs from 0 to 55 and replaces the word chosen by distance. Clearing its
      // lowest bit makes a byte offset into the u16 table, so each word holds for two fields: 4
      // and 5 both read word 2. Letters flying back reset it to 0.
      int32_t blink = int32_t(m.read32(NameEntryWork::kBlink));
      if (flight_state() >= 0) blink = blink + 1 >= 56 ? 0 : blink + 1;
      else if (blink > 0) blink = 0;
      m.write32(NameEntryWork::kBlink, uint32_t(blink));
      set_word(slot, LetterSlot::kSpriteWord, m.read16(kSpriteWords + (uint32_t(blink) & ~1u)));
      break;
    }
    case 3: {
      const uint32_t wait = word(slot, LetterSlot::kWait);
      if (wait != 0) {
        set_word(slot, LetterSlot::kWait, wait - 1);
        // Every slot counts down its own wait, so the sound is tied to slot 0 to be queued once
        // for the whole ring.
        if (wait == 1 && k == 0) letter_sound(4);
        break;
      }
      add_words(slot, LetterSlot::kPosition + 8, -0x6800);
      add_words(slot, LetterSlot::kTilt, -896);
      const uint32_t counter = word(slot, LetterSlot::kCounter) + 1;
      set_word(slot, LetterSlot::kCounter, counter);
      if (counter >= 160) set_slot_state(slot, 4);
      break;
    }
    case 4:
      free_object(slot);
      set_flight_state(kFlightRingGone);
      // Returns before the drawing below, since the slot has just been freed.
      return;
    default: raise_port_fatal(0x06031438, "letter slot state outside its table");
  }
  if (shown) draw_letter(place_ring_letter(slot), word(slot, LetterSlot::kImage), word(slot, LetterSlot::kSpriteWord));
}

// The player's car model turning in the ring's middle (a second-CPU job).
void f_06031714() {
  orv::Machine& m = machine();
  constexpr uint32_t kModel = 0x060E4000;
  const uint32_t car = m.read8(0x060AA80A);
  m.write8(kModel + 0x5C, car == 2 ? 10 : car);
  m.write8(kModel + 0x5E, 0);
  m.write32(kModel + 0x18, 6144);
  m.write32(kModel + 0x1C, uint32_t(-0x10000));
  m.write32(kModel + 0x20, 0x54000);
  m.write32(kModel + 0x0C, 0);
  m.write32(kModel + 0x14, 0);
  // The model takes the same rotation word as place_ring_letter, so it turns together with the
  // ring.
  m.write32(kModel + 0x10, m.read32(NameEntryWork::kRotation) + 32640);
  call_guest(0x060104FC, kModel, 0, 0x060D1000);
}

void f_0603177c(uint32_t, uint32_t slot) {
  const uint32_t count = letter_count();
  switch (slot_state(slot)) {
    case 0: start_entered_letter(slot); return;
    case 1: check_placed_name(slot); break;
    case 2:
      // The count gives the sideways direction: the first, second and third letters step by -1280,
      // 0 and 1280, so they part to the left, middle and right. State 3 does the same with 576.
      if (fly(slot, int32_t(1280 * count) - 2560, -576, 0, -256, -1024, 32)) {
        set_slot_state(slot, 3);
        set_flight_state(kFlightSettles);
      }
      break;
    case 3:
      if (fly(slot, int32_t(576 * count) - 1152, 2560, 0x3600, -1536, 0, 48)) {
        set_slot_state(slot, 1);
        set_flight_state(0);
      }
      break;
    case 4: {
      const int32_t fall = int32_t(word(slot, LetterSlot::kWait)) - 320;
      set_word(slot, LetterSlot::kWait, uint32_t(fall));
      // start_entered_letter has already lowered the count when a letter is taken back. The third,
      // second and first letters thus see 2, 1 and 0, and step sideways by 1024, 0 and -1024.
      if (fly(slot, int32_t(1024 * count) - 1024, fall, 0x9000, -1024, 0, 84)) {
        set_flight_state(flight_state() + 1);
        machine().write8(NameEntryWork::kTurned, 0);
        free_object(slot);
        return;
      }
      break;
    }
    case 5: free_object(slot); return;
    default: raise_port_fatal(0x0603177c, "entered-letter state outside its table");
  }
  if (machine().read32(slot) == 0) return;  // freed
  draw_letter(place_entered_letter(slot), word(slot, LetterSlot::kImage), 5343);
}

// The name entry is over: the successor chosen, the best-times screen set up (when the name entry
// screen did not already set up its pictures) and run.
void f_06031bc4() {
  orv::Machine& m = machine();
  m.write32(kModePointer, 0x06032378);
  m.write8(0x060A8CA1, 0);
  if (game_mode() == 0) m.write16(kCourseNumber, 0);
  if (m.read8(0x060AA821) == 1) m.write32(kModePointer, 0x0601F978);
  if (m.read8(0x060B00F5) == 12) m.write32(kModePointer, 0x06015408);
  if (m.read8(NameEntryWork::kNoScreen) == 1) f_06031c88();
  f_0602d370(0x06032360);
  for (const auto& [offset, value] : {std::pair{4u, 0x060B8600u}, {8u, 0x060B8800u}, {24u, 0x060B8A00u},
                                      {12u, 0x060B8C00u}, {16u, 18u}, {20u, 0u}, {28u, 0u}})
    m.write32(0x060E4000 + offset, value);
  m.write8(0x060A8C61, 0);
  f_06031e40();
}

// ----- the best-times screen -----

namespace {

constexpr uint32_t kPictureBase = 0x060A8CC8;
constexpr uint32_t kDiscPictureBase = 0x038A7D00;
constexpr uint32_t kState = 0x060A8C61, kChoice = 0x060A8CA1;
constexpr uint32_t kCounter = 0x060A8C30, kFadeValue = 0x060A8C28;  // words
constexpr uint32_t kScroll = 0x060A8C2C;                              // word: 0-128
constexpr uint32_t kScrollSteps = 0x060322FC;                         // word
constexpr uint32_t kPlace = 0x060A8C62, kNoScreen = 0x060A8C6F;
constexpr uint32_t kResultByte = 0x060B00F5;
constexpr uint32_t kOffsetSelect = 0x25F80112, kOffsetA = 0x25F80114, kOffsetB = 0x25F8011A;
constexpr uint32_t kPictureScreen = 0x06032378, kRace = 0x06015408;
constexpr uint32_t kLastScroll = 128, kRetryResult = 12;
constexpr uint32_t kUpKeys = 0x1048, kDownKeys = 0x2090, kSideKeys = 0xC000;

// The prompt's two cell maps: the chosen one with base 0x6000, the other with 0x3000.
constexpr uint32_t kReplayPrompt = 0x0283EA24, kReplayPromptCells = 0x25E38CAC;
constexpr uint32_t kGoOnPrompt = 0x0283E620, kGoOnPromptCells = 0x25E38CB6;

// f_06031c88 stores the base that load_entry_screen_pictures returned. This is 0 without disc
// files, and the offset is then the full address.
uint32_t picture(uint32_t offset) { return orv::add32(machine().read32(kPictureBase), offset); }
uint32_t state() { return machine().read8(kState); }
void set_state(uint32_t s) { machine().write8(kState, s); }

void write_offsets(uint32_t first, uint32_t value) {
  for (uint32_t i = 0; i < 3; ++i) machine().write16(first + 2 * i, value);
}

void draw_prompt(bool replay) {
  f_0601d938(picture(kReplayPrompt), kReplayPromptCells, replay ? 0x6000 : 0x3000);
  f_0601d938(picture(kGoOnPrompt), kGoOnPromptCells, replay ? 0x3000 : 0x6000);
}

// The window words (shadow and KEX2 registers) of the best-times table.
void best_times_windows() {
  orv::Machine& m = machine();
  for (const auto& [offset, value] : {std::pair{0u, 0u}, {2u, 0x48u}, {4u, 0x2D0u}, {6u, 0xC9u}, {0x10u, 0u},
                                      {0x12u, 0x303u}}) {
    m.write16(0x060AA8A0 + offset, value);
    m.write16(0x25F800C0 + offset, value);
  }
}

// The rows, the new entry drawn again in the highlighted table with the place of the first of
// the times equal to it, and the scroll that brings it into view.
void start_best_times() {
  orv::Machine& m = machine();
  best_times_windows();
  m.write32(kCounter, 0);
  const bool no_screen = m.read8(kNoScreen) == 1;
  const uint32_t list = no_screen ? f_0602c9e8(0) : 0x060A8CF0;
  draw_best_times_rows(list);
  m.write16(0x25F800F8, 0x0406);
  m.write16(0x25F800FA, 0x0606);
  m.write16(0x25F800FC, 2);
  // A negative place means that there is no new entry: nothing is drawn again and the scroll is 0.
  const int32_t e = orv::sext8(m.read8(kPlace));
  if (e >= 0) {
    const uint32_t time = m.read32(list + 8 * uint32_t(e));
    // Walks back over equal times. If entries 2 and 3 have the same time and entry 3 is new, first
    // becomes 2 and the row shows place 3, though it is still drawn in the fourth row.
    int32_t first = e;
    while (first > 0 && m.read32(list + 8 * uint32_t(first - 1)) == time) --first;
    f_06031144(list + 8 * uint32_t(e), 0x25E3A48E + 256 * uint32_t(e), uint32_t(first + 1));
  }
  // One row is 16 units of scroll. Entries 0 to 4 need none, entry 5 gives 16, entry 11 gives 112,
  // and from entry 12 on the list stands at its end, 128. Other modes have only eight rows and do
  // not scroll.
  const uint32_t scroll = game_mode() != 0 || e < 5 ? 0 : e < 12 ? uint32_t(e - 4) * 16 : kLastScroll;
  m.write32(kScroll, scroll);
  if (!no_screen) {
    set_state(1);
    return;
  }
  set_state(7);
  m.write16(kOffsetSelect, 0);
  m.write32(kFadeValue, 255);
  write_offsets(kOffsetA, 255);
  write_offsets(kOffsetB, 0);
  m.write32(0x060AA870, uint32_t(-8));
  f_0600553c();
}

// Adds 20 on each field, so from 0 the 13th step passes 254 and ends the scene; the confirm key
// ends it at once. The offsets go back to 0 on that last step.
void fade_out_screen() {
  orv::Machine& m = machine();
  m.write16(kOffsetSelect, 0);
  int32_t value = int32_t(m.read32(kFadeValue)) + 20;
  if ((m.read16(kPadPressed1) & kPadConfirm) != 0 || value > 254) {
    m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
    f_06005560();
    value = 0;
  }
  write_offsets(kOffsetA, uint32_t(value));
  m.write32(kFadeValue, uint32_t(value));
}

// The list scrolls in from 0xFF80 toward the target, faster while far from it.
void scroll_in(uint32_t target) {
  orv::Machine& m = machine();
  const int32_t t = int32_t(target);
  const int32_t d = orv::sext16(m.read16(kScrollA)) - t;
  int32_t moved;
  if (d + 4 <= -36) {
    moved = d + 4;
  } else if (d + 3 <= -24) {
    moved = d + 3;
  } else if (d + 2 <= -12) {
    moved = d + 2;
  } else {
    moved = d + 1;
    if (moved == 0) {
      set_state(3);
      f_0601d938(picture(kGoOnPrompt), kGoOnPromptCells, 0x6000);
    }
  }
  m.write16(kScrollA, uint32_t(t + moved));
  m.write16(kScrollB, uint32_t(t + moved));
}

// Eight steps of 2 move the list by one row of 16. The scroll therefore comes to rest on multiples
// of 16 and meets 0 and 128 exactly, which the limit tests in choose_or_scroll depend on.
void step_best_times_scroll(int32_t step) {
  orv::Machine& m = machine();
  const uint32_t steps = m.read32(kScrollSteps) + 1;
  m.write32(kScrollSteps, steps);
  const uint32_t scroll = m.read32(kScroll) + uint32_t(step);
  m.write32(kScroll, scroll);
  m.write16(kScrollA, scroll);
  m.write16(kScrollB, scroll);
  if (steps >= 8) set_state(3);
}

// The choice between going on and replaying the race, and the scroll of the long list.
void choose_or_scroll() {
  orv::Machine& m = machine();
  const uint32_t pressed = m.read16(kPadPressed1), held = m.read16(kPadHeld1);
  if (pressed & kSideKeys) {
    // Either side key toggles the choice, so the new value is the opposite of the stored one. The
    // successor and the race kind are rewritten with it and have to stay in step with the
    // highlighted prompt.
    const bool replay = m.read8(kChoice) == 0;
    m.write8(kChoice, replay ? 1 : 0);
    if (replay) {
      m.write32(kModePointer, kRace);
      m.write8(kRaceKind, 2);
    } else {
      m.write32(kModePointer, m.read8(kResultByte) == kRetryResult ? kRace : kPictureScreen);
      m.write8(kRaceKind, 0);
    }
    draw_prompt(replay);
  }
  const uint32_t scroll = m.read32(kScroll);
  if (game_mode() == 0) {
    if ((held & kUpKeys) != 0 && scroll != 0) {
      m.write32(kScrollSteps, 0);
      set_state(6);
      // The first of the eight steps is made in this field; state 6, or 5 for the other way, makes
      // the remaining seven.
      step_best_times_scroll(-2);
    } else if ((held & kDownKeys) != 0 && scroll != kLastScroll) {
      m.write32(kScrollSteps, 0);
      set_state(5);
      step_best_times_scroll(2);
    }
  }
  // Tested last, so a confirm wins over a scroll begun in the same field. The fade value is
  // cleared because fade_out_screen counts up from it.
  if (pressed & kPadConfirm) {
    m.write32(kFadeValue, 0);
    set_state(4);
  }
}

// The screen fades in from black, then the colour offsets B darken the rows behind the new one.
void fade_in(uint32_t& target) {
  orv::Machine& m = machine();
  int32_t value = int32_t(m.read32(kFadeValue)) - 20;
  if (value < 0) {
    value = 0;
    set_state(8);
    m.write16(kOffsetSelect, 8);
    target = m.read32(kScroll);
  }
  m.write32(kFadeValue, uint32_t(value));
  write_offsets(kOffsetA, uint32_t(value));
}

// Tests the value read before the write. The offsets go 0, -22, -44, -66, and the field that reads
// -66 still writes -88 before moving on, so the rows stay at -88.
void darken_behind() {
  const int32_t value = orv::sext16(machine().read16(kOffsetB));
  write_offsets(kOffsetB, uint32_t(value - 22));
  if (value == -66) set_state(2);
}

}  // namespace

// Returns the base to add to picture offsets: 0 when the blocks come from block_list, or the fixed
// disc picture address when the scene's files are loaded through load_list.
uint32_t load_entry_screen_pictures(uint32_t load_list, uint32_t block_list) {
  if ((machine().read8(kSceneFlags) & kSceneDiscFiles) == 0) {
    f_0602d2b8(block_list, 0);
    return 0;
  }
  f_0600f550(load_list);
  return kDiscPictureBase;
}

void draw_entry_screen_maps(uint32_t base, uint32_t last_base) {
  orv::Machine& m = machine();
  f_0601d938(orv::add32(base, 0x0283EA3C), 0x25E40000, 0x7000);
  f_0601d938(orv::add32(base, 0x0283E65C), 0x25E3830C, 0x7000);
  const uint32_t course_title =
      game_mode() == 2 ? 0x0283E760 + 132 * uint32_t(orv::sext16(m.read16(kCourseNumber))) : 0x0283E6DC;
  f_0601d938(orv::add32(base, course_title), 0x25E3809C, 0x7000);
  f_0601d938(orv::add32(base, 0x0283E634), 0x25E38C9A, 0x3000);
  f_0601d938(orv::add32(base, kReplayPrompt), kReplayPromptCells, 0x3000);
  f_0601d938(orv::add32(base, kGoOnPrompt), kGoOnPromptCells, last_base);
}

void f_06031c88() {
  orv::Machine& m = machine();
  f_06004600();
  f_06015e40();
  const uint32_t base = load_entry_screen_pictures(0x06031CC0, 0x06032300);
  f_0602d330(0x0603231C, base);
  m.write8(0x060AA80B, 1);
  call_guest(0x060173AC, 1, 0);  // song 1
  m.write8(0x060AAA24, 0);
  f_0600f756(8, 15);
  m.write32(kPictureBase, base);
  f_0601d694(0x25E18040, 0x25E20040, 5824);
  f_0601d986(0, 0x25E28000, 0x002C001C);
  draw_entry_screen_maps(base, 0x6000);
  for (uint32_t a : {0x060AA8B0u, 0x060AA8B2u, 0x060AA8B4u}) m.write16(a, 0);
}

// Runs one state per field until the scene ends. With the entry screen's pictures the order is 0,
// 1, 2, 3; otherwise it is 0, 7, 8, 2, 3. State 3 goes to 5 or 6 for one row of scroll and comes
// back, or to 4 to leave. Modes above 3 stay in state 0 and only fade out.
void f_06031e40() {
  orv::Machine& m = machine();
  uint32_t target = 0;
  do {
    switch (state()) {
      case 0:
        if (game_mode() <= 3) start_best_times();
        else fade_out_screen();
        break;
      case 1: {
        const uint32_t counted = m.read32(kCounter) + 1;
        m.write32(kCounter, counted);
        if (counted >= 20) set_state(2);
        break;
      }
      case 2: scroll_in(target); break;
      case 3: choose_or_scroll(); break;
      case 4: fade_out_screen(); break;
      case 5: step_best_times_scroll(2); break;
      case 6: step_best_times_scroll(-2); break;
      case 7: fade_in(target); break;
      case 8: darken_behind(); break;
      default: raise_port_fatal(0x06031e40, "best-times state outside its table");
    }
    call_guest(0x0602EF68, 0x060E4000);  // colour cycle
    // The pressed keys are cleared after the state has used them, so one press cannot toggle the
    // choice or confirm twice.
    m.write16(kPadPressed1, 0);
    f_0600521c(46);
  } while ((m.read8(kSceneFlags) & kSceneEnd) == 0);
  // Clears only the end flag, leaving the other scene flags as they were for whatever runs next.
  m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneEnd);
}

}  // namespace kelvarn::game
