// page_06033000.cpp: routines at 0x06033000-0x06033fff.
#include "game/port/page_06033000.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/options_screen.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_0602d000.h"
#include "game/port/page_0602f000.h"
#include "game/port/page_06034000.h"
#include "game/sound_requests.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Works the options screen: a slide brings a page in, its state routine reads the pad, changes
// option bytes and redraws, and another slide takes the page out. Routines put the target in
// kNextPage and pick the successor by writing kState, which the loop in f_06032f60 reads on the
// next frame. The slides share kPosition, kSteps and kScrolledPage, so position and step count
// must be set before one starts. Drawing walks placement tables and adds kPictureBase to their
// picture addresses, so f_06033970 has to run before the pages are drawn.
orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kScrollWord = 0x060AA87A;  // u16: moved by 10 with each slide step
constexpr uint32_t kPadPageFade = 0x25F80108;
constexpr uint32_t kPad1Kind = 0x060AA9A4;
constexpr uint32_t kSoundRamFlags = 0x25A00483;  // bit 7 mirrors the second page's first row
constexpr uint32_t kSoundSetting = 0x060AAA45;
constexpr uint32_t kCar = 0x060AA80A, kSavedSetup = 0x060AA811;
constexpr uint32_t kBack = 0x0900, kConfirm = 0x0600;
constexpr int32_t kFirstPageLastRow = 8, kSecondPageLastRow = 9;

uint32_t state_byte(uint32_t a) { return machine().read8(a); }
void set(uint32_t a, uint32_t v) { machine().write8(a, v); }
int32_t position() { return int32_t(machine().read32(OptionsWork::kPosition)); }
void set_position(int32_t p) { machine().write32(OptionsWork::kPosition, uint32_t(p)); }
uint32_t row() { return machine().read8(OptionsWork::kRow); }
void set_state(uint32_t s) { set(OptionsWork::kState, s); }
void bump_counter() { set(OptionsWork::kCounter, state_byte(OptionsWork::kCounter) + 1); }
bool extra_course() { return (machine().read8(kProgressFlags) & 0x02) != 0; }

void sound(uint32_t effect) { call_guest(0x06016FBC, effect); }
void song(uint32_t number, uint32_t effect) { call_guest(0x060173AC, number, effect); }
void sequence_reset() { call_guest(0x06017080); }
void driver_template(uint32_t n) { call_guest(0x06016F10, n); }
void hand_to_driver() { call_guest(0x060175A4); }
void music_on() { machine().write8(kMusicOn, 1); }

// The sound requests and driver commands dropped and the sequence restarted.
void reset_sound_state() {
  sequence_reset();
  driver_template(1);
  hand_to_driver();
  // Zeroing the counts drops what is already queued, so callers make their own sound requests
  // after this.
  machine().write8(SoundQueues::kEffectCount, 0);
  machine().write8(SoundQueues::kTemplateCount, 0);
}

void clear_cells16(uint32_t cells, uint32_t width, uint32_t height) { f_0601d986(0, cells, width << 16 | height); }
void clear_cells32(uint32_t cells, uint32_t width, uint32_t height) { f_0601d9a6(0, cells, width << 16 | height); }

// The slide step counter counts down to 1, each step moving the scroll word.
void count_slide_step(int32_t scroll) {
  orv::Machine& m = machine();
  const int32_t steps = int32_t(m.read32(OptionsWork::kSteps));
  // The count rests at 1: a slide started with 13 moves the scroll word 12 times, 120 in total,
  // and then leaves it alone.
  if (steps <= 1) return;
  m.write32(OptionsWork::kSteps, uint32_t(steps - 1));
  m.write16(kScrollWord, m.read16(kScrollWord) + uint32_t(scroll));
}

// Left or right steps an option byte through its count of values with wrap-around, left
// winning; a count of 0 or less keeps the byte.
void step_option(uint32_t option, uint32_t count_table, uint32_t pad) {
  orv::Machine& m = machine();
  // The count byte is signed, so 0x80 and above are negative and leave the option as it is. With a
  // count of 3, left takes 0 to 2 and right takes 2 to 0.
  const int32_t count = orv::sext8(m.read8(count_table + row()));
  if (count <= 0) return;
  const int32_t v = m.read8(option + row());
  if (pad & kPadLeft) m.write8(option + row(), v <= 0 ? count - 1 : v - 1);
  else if (pad & kPadRight) m.write8(option + row(), v + 1 >= count ? 0 : v + 1);
}

// Up and down over rows 0 to last with wrap-around, up winning.
int32_t step_row(int32_t r, int32_t last, uint32_t pad) {
  // The wrap tests are for equality, so r must already lie between 0 and last.
  if (pad & kPadUp) return r == 0 ? last : r - 1;
  if (pad & kPadDown) return r == last ? 0 : r + 1;
  return r;
}

// Leaving the screen: the fade out of state 3 follows.
void start_leaving() {
  sound(77);
  machine().write16(0x25F800EC, 0);
  machine().write32(OptionsWork::kFade, 0);
  set_state(3);
}

// The page slides out toward the next page.
void slide_out_to(uint32_t page, uint32_t counter) {
  // State 4 takes 32 off before it draws, so the first frame has 320. The twelfth line, 11 steps
  // of 32 behind, is then at -32 and leaves first.
  set_position(352);
  set(OptionsWork::kNextPage, page);
  set(OptionsWork::kCounter, counter);
  set_state(4);
}

// The pad pictures of both ports by their kind bytes; the pad bytes say which one was drawn.
void draw_pad_pictures() {
  orv::Machine& m = machine();
  for (uint32_t p = 0; p < 2; ++p) {
    const uint32_t kind = m.read8(kPad1Kind + 2 * p);
    if (kind == kNoPadKind) {
      m.write8(OptionsWork::kPad1 + p, 0);
      continue;
    }
    // The picture numbers are full addresses for base 0. With the disc base 0x038A3800, 0x0284846C
    // becomes 0x060EBC6C.
    const uint32_t picture = orv::add32(m.read32(OptionsWork::kPictureBase), kind != 0 ? 0x0284846C : 0x028486F0);
    f_0601d964(picture, p == 0 ? 0x25E30854 : 0x25E31254, 0x500000);
    m.write8(OptionsWork::kPad1 + p, kind != 0 ? 2 : 1);
  }
}

// A value picture's colour: the chosen value bright on the current row.
uint32_t value_colour(bool chosen, bool current) { return !chosen ? 0x300000 : current ? 0x700000 : 0x400000; }

// A row of label and value pictures; the placement after them.
uint32_t draw_picture_row(uint32_t placement, uint32_t r, uint32_t label, uint32_t options, uint32_t counts) {
  orv::Machine& m = machine();
  place_options_cells32(placement, label);
  placement += OptionsPlacement::kBytes;
  // A row uses one placement for its label and one for each value, four for a count of 3. Rows
  // therefore differ in length, and the returned placement is the only way to find the next one. A
  // count of 0 or less draws just the label.
  const int32_t count = orv::sext8(m.read8(counts + r));
  const int32_t chosen = m.read8(options + r);
  for (int32_t v = 0; v < count; ++v, placement += OptionsPlacement::kBytes)
    place_options_cells32(placement, value_colour(v == chosen, r == row()));
  return placement;
}

}  // namespace

void place_options_cells16(uint32_t placement, uint32_t base) {
  orv::Machine& m = machine();
  const uint32_t picture = orv::add32(m.read32(OptionsWork::kPictureBase), m.read32(placement + OptionsPlacement::kPicture));
  f_0601d938(picture, m.read32(placement + OptionsPlacement::kCells), base);
}

void place_options_cells32(uint32_t placement, uint32_t base) {
  orv::Machine& m = machine();
  const uint32_t picture = orv::add32(m.read32(OptionsWork::kPictureBase), m.read32(placement + OptionsPlacement::kPicture));
  f_0601d964(picture, m.read32(placement + OptionsPlacement::kCells), base);
}

void f_06033110() {
  // In steps of 32 this start gives a slide in of 20 frames.
  set_position(-640);
  set(OptionsWork::kNextPage, 0);
  set(OptionsWork::kSliding, 1);
  f_06033ecc();
  set_state(5);
}

void f_0603312c(uint32_t pad) {
  orv::Machine& m = machine();
  if (pad > 0x0FFF) sound(72);
  // The option changes before the cursor moves, so a diagonal press alters the row the cursor was
  // on, not the one it goes to.
  step_option(kFirstPageOptions, OptionsTables::kFirstCounts, pad);
  m.write8(OptionsWork::kRow, step_row(row(), kFirstPageLastRow, pad));
  f_06033e7c();
  if (pad & kConfirm) {
    switch (row()) {
      case 6:  // to the second page
        sound(73);
        clear_cells16(0x25E3C284, 10, 12);
        clear_cells16(0x25E3CB84, 10, 5);
        slide_out_to(1, 1);
        f_06004c90();
        call_guest(0x06016F3C, 0, 0, 32);  // master levels
        m.write8(OptionsWork::kPlaying, 0xF6);
        break;
      case 7:  // to the pad page
        sound(73);
        f_06005310();
        clear_cells16(0x25E3C284, 10, 17);
        clear_cells16(0x25E3CC84, 9, 3);
        slide_out_to(2, 2);
        break;
      case 8:
        start_leaving();
        f_06033ecc();
        bump_counter();
        // Returning here keeps a back pressed in the same frame from starting the leaving a second
        // time.
        return;
      default: break;
    }
  }
  // This comes after the page changes, so a back pressed together with a confirm on row 6 or 7
  // wins: state 3 replaces state 4.
  if (pad & kBack) start_leaving();
  f_06033ecc();
  bump_counter();
}

void f_060332ec(uint32_t pad) {
  orv::Machine& m = machine();
  step_option(kSecondPageOptions, OptionsTables::kSecondCounts, pad);
  // The option byte is the source for both flag bits. They are cleared and set again while the
  // cursor is on this row, after step_option, so a change takes effect in the same frame.
  if (row() == 0) {
    m.write8(kProgressFlags, m.read8(kProgressFlags) & ~0x20u);
    m.write8(kSoundRamFlags, m.read8(kSoundRamFlags) & ~0x80u);
    if (m.read8(kSecondPageOptions) != 0) {
      m.write8(kProgressFlags, m.read8(kProgressFlags) | 0x20);
      m.write8(kSoundRamFlags, m.read8(kSoundRamFlags) | 0x80);
    }
  }
  int32_t r = step_row(row(), kSecondPageLastRow, pad);
  // Down from row 4 gives 5 and is moved on to 6; up from row 6 gives 5 and is moved on to 4.
  if (r == 5 && !extra_course()) r = (pad & kPadUp) ? 4 : 6;  // the extra course's row is skipped
  m.write8(OptionsWork::kRow, r);
  if ((pad & kBack) || ((pad & kConfirm) && r == 9)) {
    slide_out_to(0, 17);
    m.write32(OptionsWork::kSteps, 13);
    // Back works from any row, so the cursor is put on the exit row to show it highlighted while
    // the page slides out. Row 9 also lies outside the first page's labels, which f_060334f8
    // relies on when it draws that page.
    m.write8(OptionsWork::kRow, 9);
    // The reset empties the request counts, so it has to precede the song and the effect below.
    reset_sound_state();
    music_on();
    song(3, 71);
    sound(77);
  } else if (pad & kConfirm) {
    if (r == 6) f_06033a60();
    else if (r == 7) f_06033b52();
    else if (r == 8) f_06033c5e();
  }
  f_06033f4c();
  bump_counter();
}

void f_060334aa(uint32_t pad) {
  orv::Machine& m = machine();
  const uint32_t level = m.read32(OptionsWork::kFade);
  // Left alone, the level reaches 240 in 12 frames and the 13th ends the screen; a confirm ends it
  // at once.
  if ((pad & kPadConfirm) || int32_t(level) + 20 > 254) {
    f_06005560();
    f_0602fc40();
    m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
    m.write32(OptionsWork::kFade, 0);
  } else {
    m.write32(OptionsWork::kFade, level + 20);
  }
  // On the ending frame the level is already 0, so this also returns the colour offsets to
  // neutral.
  for (uint32_t a : {0x25F80114u, 0x25F80116u, 0x25F80118u}) m.write16(a, m.read32(OptionsWork::kFade));
}

void f_060334f8() {
  orv::Machine& m = machine();
  count_slide_step(-10);
  set_position(position() - 32);
  f_06033614(uint32_t(-32), uint32_t(position()));
  // From 352 this takes 20 frames. At -288 even the first line, which leaves last, is at or past
  // the -280 limit, so the cells can be cleared out of sight.
  if (position() > -288) return;
  // A start of -704 gives state 5 a slide of 22 frames; the pad page replaces it below.
  set_position(-704);
  clear_cells32(0x25E30500, 44, 23);
  const uint32_t next = m.read8(OptionsWork::kNextPage);
  switch (next) {
    case 0:
      clear_cells16(0x25E38420, 28, 20);
      // Drawn while the cursor is still 9 from the second page, so no label is lit during the
      // slide. Row 6, the entry that led there, is lit once state 1 redraws.
      f_06033ecc();
      m.write8(OptionsWork::kRow, 6);
      break;
    case 1:
      m.write8(OptionsWork::kRow, 0);
      f_06033f4c();
      m.write32(OptionsWork::kSteps, 13);
      break;
    case 2:
      // The pad page moves as one block by 16 a frame, so -256 takes 16 frames, enough for the 14
      // scroll moves that a count of 15 gives.
      set_position(-256);
      m.write32(OptionsWork::kSteps, 15);
      set_state(7);
      draw_pad_pictures();
      return;
    default: return;
  }
  // The line layout changes only now, because the slide out still needed the layout of the page
  // that was leaving.
  m.write8(OptionsWork::kScrolledPage, next);
  set_state(5);
}

void f_060335da() {
  count_slide_step(10);
  set_position(position() + 32);
  f_06033614(32, uint32_t(position()));
  if (position() < 0) return;
  set(OptionsWork::kSliding, 0);
  // Page 0 is handled by state 1 and page 1 by state 2.
  set_state(state_byte(OptionsWork::kNextPage) + 1);
}

// Each table row gets the offset of the one before plus step, which staggers the lines. At offset
// -320 with step 32 the first row is held at -280, the third is at -256 and the eleventh has
// arrived at 0. A negative step makes the later rows leave first.
void f_06033614(uint32_t step, uint32_t offset) {
  orv::Machine& m = machine();
  const uint32_t page = m.read8(OptionsWork::kScrolledPage);
  if (page == 12) return;
  const uint32_t pairs = page == 0 ? OptionsTables::kPageZeroPairs : OptionsTables::kPagePairs;
  uint32_t word = page == 1 ? 0x25E7FE6C : 0x25E7FE64;
  // deviation: a page byte above 12 would have the guest loop write ~2^32 rows down memory;
  // it writes none here (the screen only ever scrolls pages 0 to 2).
  for (uint32_t k = 12 - page; k >= 1 && k <= 12; --k) {
    const int32_t at = int32_t(offset);
    // The scroll amount sits in the upper half of the word and is held between -280 and 0, so a
    // line neither overshoots its resting place nor travels further than needed; -280 is stored as
    // 0xFEE80000.
    uint32_t value = at > 0 ? 0 : uint32_t(at < -280 ? -280 : at) << 16;
    // The second page's lines rest 32 further along, again in the upper half.
    if (page == 1) value += 0x200000;
    word -= 4;
    m.write32(word, value);
    // A pair entry covers two scroll words, which must carry the same value or its two halves
    // would drift apart.
    if (m.read8(pairs + k) == 1) {
      word -= 4;
      m.write32(word, value);
    }
    offset += step;
  }
}

void f_060336e4(uint32_t pad) {
  orv::Machine& m = machine();
  if (pad > 0x0FFF) sound(72);
  f_060342f4();
  // A player's layout nibble: one back on up (0 to 3), then one forward on down (3 to 0).
  auto step_layout = [&m](uint32_t shift, uint32_t keys) {
    // Adding 3 and masking with 3 is one step back without going negative: 0 becomes 3. Up and
    // down together cancel out.
    uint32_t n = m.read8(kButtonLayouts) >> shift & 0x0F;
    if (keys & kPadUp) n = (n + 3) & 3;
    if (keys & kPadDown) n = (n + 1) & 3;
    // Both players share the byte, so just the one nibble is replaced. With 0x21, player 2
    // pressing down gives 0x31.
    m.write8(kButtonLayouts, (m.read8(kButtonLayouts) & ~(0x0Fu << shift)) | n << shift);
  };
  step_layout(0, pad);
  const uint32_t pad2 = uint32_t(f_0602d524(1));
  if (pad2 & kPadDirections) sound(72);
  step_layout(4, pad2);
  f_06034280();
  // Any of these four button bits on the first pad leaves the page; the second pad can change its
  // layout but not leave.
  if (pad & 0x0F00) {
    sound(73);
    m.write32(OptionsWork::kSteps, 15);
    m.write8(OptionsWork::kNextPage, 0);
    set_state(10);
  }
  bump_counter();
}

void f_0603379a() {
  orv::Machine& m = machine();
  count_slide_step(10);
  // The position rises from -256 to exactly 0 in 16 frames.
  set_position(position() + 16);
  f_0603382a(uint32_t(position()));
  if (position() < 0) return;
  set_state(9);
  m.write8(OptionsWork::kRow, 7);
  m.write32(OptionsWork::kFade, 31);
  m.write16(kPadPageFade, 31);
}

void f_060337da() {
  orv::Machine& m = machine();
  count_slide_step(-10);
  set_position(position() - 16);
  // The same 16 frames in reverse, starting from the 0 that f_0603379a left. The 14 scroll moves
  // of -10 undo the 14 of +10 made on the way in.
  f_0603382a(uint32_t(position()));
  if (position() > -256) return;
  set_position(-704);
  clear_cells32(0x25E30600, 44, 23);
  f_06033ecc();
  m.write8(OptionsWork::kRow, 7);
  // State 6 stored page 0 as the target, so the slide in that follows uses the first page's line
  // layout.
  m.write8(OptionsWork::kScrolledPage, m.read8(OptionsWork::kNextPage));
  set_state(5);
}

void f_0603382a(uint32_t value) {
  // One value for 21 lines moves the page as a block. The shift puts it in the upper half of the
  // word: -256 becomes 0xFF000000, the same word set_up_options fills in.
  for (uint32_t i = 0; i < 21; ++i) machine().write32(0x25E7FE6C - 4 * i, value << 16);
}

void f_06033894() {
  orv::Machine& m = machine();
  f_060342f4();
  // From 31 in steps of 4 the level reaches 3 after seven frames; the eighth would give -1, so it
  // is clamped to 0 and the page goes live.
  int32_t level = int32_t(m.read32(OptionsWork::kFade)) - 4;
  if (level < 0) {
    level = 0;
    set_state(6);
  }
  m.write32(OptionsWork::kFade, uint32_t(level));
  m.write16(kPadPageFade, uint32_t(level) << 8);
}

void f_060338c4() {
  orv::Machine& m = machine();
  const uint32_t level = m.read32(OptionsWork::kFade);
  // The test is for exactly 28, which needs a start at a multiple of 4; f_06033894 leaves 0. Seven
  // frames climb to 28, and the eighth clears the page's cells and puts the fade back to 0 before
  // the slide.
  if (level == 28) {
    set_state(8);
    clear_cells16(0x25E38420, 27, 20);
    clear_cells16(0x25E3CD04, 14, 18);
    m.write32(OptionsWork::kFade, 0);
  } else {
    m.write32(OptionsWork::kFade, level + 4);
  }
  m.write16(kPadPageFade, m.read32(OptionsWork::kFade) << 8);
}

void f_06033970() {
  orv::Machine& m = machine();
  call_guest(0x060183D4);  // both geometry areas
  // Base 0 leaves the table addresses as they are; with disc files the same addresses are shifted
  // to where the data was loaded.
  uint32_t base = 0;
  if (m.read8(kSceneFlags) & kSceneDiscFiles) {
    f_0600f550(0x060339A4);
    base = 0x038A3800;
  }
  f_0602d330(f_0602d2b8(0x06033908, base), base);
  // Must be stored before f_06033e7c below, which already draws through it.
  m.write32(OptionsWork::kPictureBase, base);
  // The target 0x060EE800 is the address set_up_options stores in the colour-cycle record, so this
  // data has to be there before the cycle first runs.
  f_0601d694(orv::add32(base, 0x02845230), 0x060EE800, 24);
  m.write32(0x25F800A0, 0x12F3FF00);
  m.write32(0x25F800A4, 0x12F3FF00);
  clear_cells32(0x25E30500, 44, 23);
  clear_cells32(0x25E30480, 12, 1);
  m.write8(OptionsWork::kRow, 0);
  f_06033e7c();
}

void f_06033a60() {
  orv::Machine& m = machine();
  reset_sound_state();
  const uint32_t entry = OptionsTables::kSongs + 2 * m.read8(kSecondPageOptions + 6);
  // The first byte is the song number plus 1, so 3 plays song 2. At 0 or below there is no song,
  // and the second byte is a CD track instead.
  const int32_t s = orv::sext8(m.read8(entry));
  if (s > 0) {
    m.write8(OptionsWork::kPlaying, uint32_t(s - 1));
    sequence_reset();
    music_on();
    song(uint32_t(s - 1), 1);
    m.write8(SoundQueues::kEffectCount, 0);
    hand_to_driver();
  } else {
    call_guest(0x0600F756, m.read8(entry + 1), 15);  // the CD track
    call_guest(0x06016FA4, 192);
  }
}

void f_06033b52() {
  orv::Machine& m = machine();
  sequence_reset();
  driver_template(1);
  const uint32_t entry = OptionsTables::kSounds + 2 * m.read8(kSecondPageOptions + 7);
  const uint32_t v = m.read8(entry);
  // Trying another effect of the same set skips the load, so the music or race sounds are not
  // restarted; the effect at the end is requested either way.
  if (v != m.read8(OptionsWork::kPlaying)) {
    m.write8(OptionsWork::kPlaying, v);
    if (v & 0x80) {  // a course's race sounds
      // The signed byte plus 2 is the course number: 0xFE is -2 and gives course 0, 0xFF gives 1.
      // The car, set-up and race kind are zeroed before the guest call so that it finds a fixed
      // race state.
      m.write16(kCourseNumber, uint32_t(orv::sext8(v) + 2));
      m.write8(kCar, 0);
      m.write8(kSavedSetup, 0);
      m.write8(kRaceKind, 0);
      call_guest(0x06017418);
    } else {
      music_on();
      song(v, 0);
      m.write8(SoundQueues::kEffectCount, 0);
      hand_to_driver();
    }
  }
  sound(m.read8(entry + 1));
}

void f_06033c5e() {
  orv::Machine& m = machine();
  driver_template(1);
  sequence_reset();
  // When the menu music is already the one noted, it is left running and just the sound setting
  // below changes.
  if (m.read8(OptionsWork::kPlaying) != kMenuMusic) {
    music_on();
    song(1, 0);
    m.write8(SoundQueues::kEffectCount, 0);
  }
  m.write8(OptionsWork::kPlaying, kMenuMusic);
  driver_template(1);
  m.write8(kSoundSetting, m.read8(OptionsTables::kSoundSettings + m.read8(kSecondPageOptions + 8)));
  f_060051fc();
}

void f_06033e7c() {
  const uint32_t b = machine().read8(OptionsTables::kFirstRowMark + row());
  // The marks run in reverse: a table byte of 6 lights mark 0 and 2 lights mark 4. A byte of 1
  // would need a sixth mark, which is drawn on its own below in another colour.
  for (uint32_t i = 0; i < 5; ++i)
    place_options_cells16(OptionsTables::kRowMarks + OptionsPlacement::kBytes * i, b + i == 6 ? 0x4000 : 0x2000);
  place_options_cells16(OptionsTables::kRowMarks + 0x28, b == 1 ? 0x7000 : 0x2000);
}

void f_06033ecc() {
  uint32_t placement = OptionsTables::kFirstPage;
  // The cursor can also be on row 8, which has no label here, so none of these rows is lit then.
  for (uint32_t r = 0; r < 8; ++r) {
    const uint32_t label = r != row() ? 0x200000 : r == 6 || r == 7 ? 0x700000 : 0x400000;
    placement = draw_picture_row(placement, r, label, kFirstPageOptions, OptionsTables::kFirstCounts);
  }
}

// Rows 0 and 1 as the first page's; then entries 2 to 10 of a label and the string of the chosen
// value, each two placements: the label, and {table of the value strings, cells}.
void f_06033f4c() {
  orv::Machine& m = machine();
  uint32_t placement = OptionsTables::kSecondPage;
  for (uint32_t r = 0; r < 2; ++r)
    placement = draw_picture_row(placement, r, r == row() ? 0x400000 : 0x200000, kSecondPageOptions,
                                 OptionsTables::kSecondCounts);
  const uint32_t cursor = row();
  // Skipping row 5 still moves placement on by two entries, so the later rows keep reading their
  // own.
  for (uint32_t e = 2; e <= 10; ++e, placement += 2 * OptionsPlacement::kBytes) {
    if (e == 5 && !extra_course()) continue;
    const bool current = e == cursor;
    uint32_t label = 0x200000;
    // Entry 10 is not a cursor row: it is a label lit while the cursor is on any of rows 2 to 5.
    if (e == 10) label = cursor >= 2 && cursor <= 5 ? 0x400000 : 0x200000;
    else if (current) label = e == 9 ? 0x700000 : 0x400000;
    const uint32_t option = m.read8(kSecondPageOptions + e);
    uint32_t colour = 0x200000;
    // Off the cursor, rows 2 to 5 get the middle colour when the value equals the row's position
    // in the group, such as value 2 on row 4; other values stay dim.
    if (current) colour = 0x700000;
    else if (e <= 5 && option == e - 2) colour = 0x400000;
    // The 512 bytes are subtracted from the label and the string alike, so both move up together.
    const uint32_t lift = e >= 6 && e <= 9 && !extra_course() ? 512 : 0;  // closes the gap of row 5
    const uint32_t value = placement + OptionsPlacement::kBytes;
    const uint32_t label_cells = m.read32(placement + OptionsPlacement::kCells) - lift;
    const uint32_t label_picture = orv::add32(m.read32(OptionsWork::kPictureBase), m.read32(placement));
    f_0601d964(label_picture, label_cells, label);
    // The value placement's first word points to a table of string addresses, and the option byte
    // picks one of its 4-byte entries, so an option must stay within its table.
    const uint32_t string = m.read32(m.read32(value) + 4 * option);
    f_0603436c(string, m.read32(value + OptionsPlacement::kCells) - lift, colour);
  }
}

}  // namespace kelvarn::game
