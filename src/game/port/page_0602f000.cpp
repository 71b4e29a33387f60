// page_0602f000.cpp: routines at 0x0602f000-0x0602ffff.
#include "game/port/page_0602f000.h"

#include <array>
#include <utility>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/name_entry.h"
#include "game/records_menu.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_0602d000.h"
#include "game/port/page_06034000.h"
#include "game/port/page_06036000.h"
#include "game/port/page_0601d000.h"
#include "game/save_image.h"
#include "game/save_odd_pads.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
// ----- the records menu's item objects -----

namespace {

// Animates three item objects of the records menu, converts best times and settings between work
// memory and a packed save image, keeps the stored time-attack runs, and steps the save-check
// scene. State lives in the emulated machine's memory, so the routines hand work to one another
// through fixed addresses. f_0602f404 packs and f_0602f4e4 unpacks; a load or a reset to defaults
// fills the image first and unpacks it afterwards. The scene loop f_0602f64e turns the step byte
// into a block address, and run_save_check_block then names the following block until one returns
// 0. The save device and save mode settled there decide later what f_0602fc40 and f_0602fcb4
// write.
orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kDrawSprite = 0x06018360;
// Twelve moves of 20 units make a slide of 240, so a picture starting at x 264 comes to rest at
// 24.
constexpr uint32_t kItemSlideFrames = 12;

uint32_t item(uint32_t slot, uint32_t field) { return machine().read32(slot + field); }
void set_item(uint32_t slot, uint32_t field, uint32_t v) { machine().write32(slot + field, v); }
void set_item_state(uint32_t slot, uint32_t s) { machine().write16(slot + RecordsItem::kState, s); }
uint32_t records_choice(uint32_t row) { return machine().read8(RecordsRows::kChoices + row); }
bool championship_courses() { return records_choice(0) == 4 && records_choice(1) == 4; }

// A sprite list: a count, then per sprite a 32-bit image and 16-bit x and y offsets from the
// position; each drawn with the depth count << 16.
void draw_sprite_list(uint32_t list, uint32_t position) {
  orv::Machine& m = machine();
  const uint32_t count = m.read32(list);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = list + 4 + 8 * i;
    // The offsets are read unsigned, yet negative ones work by wrapping: x 0x0018 plus 0xFFF0
    // gives 0x10008, and the shift below drops the carry to leave 8. The whole position is added
    // into y, so its upper half has to be masked off before it is joined with x.
    const uint32_t x = (position >> 16) + m.read16(at + 4), y = position + m.read16(at + 6);
    call_guest(kDrawSprite, (x << 16) | (y & 0xFFFF), m.read32(at), count << 16);
  }
}

void draw_arrow(uint32_t image, uint32_t point, uint32_t depth) { call_guest(kDrawSprite, point, image, depth); }
// Bit 4 gives 16 counter values with the arrow shown and 16 without.
bool blink_on() { return (machine().read8(RecordsWork::kBlink) & 0x10) != 0; }

constexpr uint32_t kUpArrow = 0x060485E8, kUpArrowAt = 0xFFACFFFE;
constexpr uint32_t kDownArrow = 0x06048620, kDownArrowAt = 0xFFAC005A;
constexpr uint32_t kScrollMirror = 0x060AA870;

}  // namespace

// Moves x, the upper half of the position, and leaves y untouched; a negative step works through
// 32-bit wrapping. The timer is tested before its decrement, so a timer of 12 gives exactly 12
// moves and the last one also sets the next state. The timer must be at least 1 on entry, because
// 0 would wrap and keep the object moving.
void move_menu_object(uint32_t slot, int32_t step, uint32_t next_state) {
  const uint32_t position = item(slot, RecordsItem::kPosition);
  set_item(slot, RecordsItem::kPosition, (position & 0xFFFF) | ((position >> 16) + uint32_t(step)) << 16);
  const uint32_t timer = item(slot, RecordsItem::kTimer);
  set_item(slot, RecordsItem::kTimer, timer - 1);
  if (timer == 1) set_item_state(slot, next_state);
}

uint32_t menu_object_state(uint32_t slot) { return machine().read16(slot + RecordsItem::kState); }

// Item object 1: the car picture of the time-attack choice; it slides out and comes back with
// the new choice.
void f_0602f02c(uint32_t, uint32_t slot) {
  switch (menu_object_state(slot)) {
    case 0:
      set_item(slot, RecordsItem::kPosition, 0x01080042);
      set_item(slot, RecordsItem::kTimer, kItemSlideFrames);
      // Both choices are latched here, and the drawing uses the latched values. The old picture
      // therefore stays visible while it slides out, and the new one is picked up when state 3
      // leads back to state 0.
      set_item(slot, RecordsItem::kSecond, records_choice(4));
      set_item(slot, RecordsItem::kChoice, records_choice(0));
      set_item_state(slot, 2);
      break;
    case 1:
      if (records_choice(0) != item(slot, RecordsItem::kChoice) || records_choice(4) != item(slot, RecordsItem::kSecond)) {
        set_item(slot, RecordsItem::kTimer, kItemSlideFrames);
        set_item_state(slot, 3);
      }
      break;
    case 2: move_menu_object(slot, -20, 1); break;
    case 3: move_menu_object(slot, 20, 0); break;
    default: raise_unported_entry(0x0602F04C, menu_object_state(slot));
  }
  // Drawn after the state step, so the position just set or moved is the one shown in the same
  // call.
  f_0602f0dc(0, slot);
}

// Picks the sprite list from the latched choices. Row 0 at 4 takes the default list; otherwise
// cars 5 to 7 have their own lists, and the remaining value, 4 for the cars merged, takes the list
// at 0x0602F178 once the extra car flag is set and the default list before that.
void f_0602f0dc(uint32_t, uint32_t slot) {
  const uint32_t car = item(slot, RecordsItem::kSecond);
  uint32_t list = 0x0602F164;
  if (item(slot, RecordsItem::kChoice) != 4) {
    if (car == 5) list = 0x0602F140;
    else if (car == 6) list = 0x0602F14C;
    else if (car == 7) list = 0x0602F158;
    else if (machine().read8(kProgressFlags) & kExtraCarFlag) list = 0x0602F178;
  }
  draw_sprite_list(list, item(slot, RecordsItem::kPosition));
}

// Item object 2: the course picture, shown while the rows are not the championship's courses.
void f_0602f194(uint32_t, uint32_t slot) {
  const bool hidden = championship_courses();
  switch (menu_object_state(slot)) {
    case 0:
      set_item(slot, RecordsItem::kTimer, kItemSlideFrames);
      set_item(slot, RecordsItem::kPosition, 0x010C0053);
      set_item(slot, RecordsItem::kSecond, records_choice(3));
      // While hidden the picture waits at its start position outside the slide, and state 1
      // watches for the rows to change.
      set_item_state(slot, hidden ? 1 : 3);
      break;
    case 1:
      if (!hidden) {
        // The start is put 240 units further out and the slide doubled to 24 moves, which delays
        // the arrival without changing the resting place: 268 + 240 - 480 is 28, the same as 268 -
        // 240.
        set_item(slot, RecordsItem::kPosition, item(slot, RecordsItem::kPosition) + 0x00F00000);
        set_item(slot, RecordsItem::kTimer, 24);
        set_item_state(slot, 3);
      }
      break;
    case 2:
      // A new course and a hidden picture leave the same way; state 0 then decides whether to
      // slide in again or to wait.
      if (records_choice(3) != item(slot, RecordsItem::kSecond) || hidden) {
        set_item(slot, RecordsItem::kTimer, kItemSlideFrames);
        set_item_state(slot, 4);
      }
      break;
    case 3: move_menu_object(slot, -20, 2); break;
    case 4: move_menu_object(slot, 20, 0); break;
    default: raise_unported_entry(0x0602F1C0, menu_object_state(slot));
  }
  f_0602f280(0, slot);
}

void f_0602f280(uint32_t, uint32_t slot) {
  // The row's choice indexes the table directly, without taking off its base of 4, so the first
  // course (4) reads its image pointer at 0x0602F2A4.
  const uint32_t image = machine().read32(0x0602F294 + 4 * item(slot, RecordsItem::kSecond));
  call_guest(kDrawSprite, item(slot, RecordsItem::kPosition), image, 256);
}

// Item object 3: the table's scroll (16 units in eight fields a press of L or X up, R or Z down)
// with its blinking arrows; the scroll is mirrored into the table's plane scroll.
void f_0602f2b4(uint32_t, uint32_t slot) {
  orv::Machine& m = machine();
  const uint32_t held = m.read16(kPadHeld1);
  const int32_t position = int32_t(item(slot, RecordsItem::kPosition));
  switch (const uint32_t s = menu_object_state(slot)) {
    case 0:
      set_item(slot, RecordsItem::kPosition, 0);
      set_item(slot, RecordsItem::kSecond, 0);
      set_item_state(slot, 1);
      break;
    case 1:
    case 4: {
      constexpr uint32_t kDownKeys = 0x90, kUpKeys = 0x48;
      // With keys of both directions held nothing moves: the down keys block this branch, and the
      // up keys stop the downward one further on.
      if (position > 0 && (held & kDownKeys) == 0) {
        if (blink_on()) draw_arrow(kUpArrow, kUpArrowAt, 0x100000);
        if (held & kUpKeys) {
          set_item_state(slot, 3);
          // The press itself moves 2 units and the count of 7 gives seven more moves in state 3,
          // 16 in total: from 32 the scroll goes to 30 here and ends at 16.
          set_item(slot, RecordsItem::kPosition, uint32_t(position - 2));
          set_item(slot, RecordsItem::kSecond, 7);
          draw_arrow(kUpArrow, kUpArrowAt, 0x10000);
          break;
        }
      }
      // The time-attack tables have five rows and do not scroll down.
      if (records_choice(0) == 5) break;
      set_item(slot, RecordsItem::kSecond, 8);
      // The limits fit the table lengths at 16 units a row: 16 rows allow 11 rows of scroll (176)
      // and 8 rows allow 3 (48). The equality test below is enough because a scroll starts from 0
      // and moves in whole steps of 16.
      const int32_t end = records_choice(1) == 4 ? 176 : 48;
      if (position == end || (held & kUpKeys) != 0) break;
      if (blink_on()) draw_arrow(kDownArrow, kDownArrowAt, 0x110000);
      if (held & kDownKeys) {
        set_item_state(slot, 2);
        set_item(slot, RecordsItem::kPosition, uint32_t(position + 2));
        set_item(slot, RecordsItem::kSecond, 7);
      }
      break;
    }
    case 2:
    case 3:
      set_item(slot, RecordsItem::kPosition, uint32_t(position + (s == 2 ? 2 : -2)));
      f_0602f394(0, slot);
      break;
    default: raise_unported_entry(0x0602F2E4, s);
  }
  // Reached from each state, including the early breaks above, so the mirror also follows the
  // return to 0 when a new table resets this object's state.
  m.write32(kScrollMirror, item(slot, RecordsItem::kPosition));
}

// The arrow of the scroll under way (down in state 2, up in state 3), and its count of fields.
void f_0602f394(uint32_t, uint32_t slot) {
  const bool down = menu_object_state(slot) == 2;
  draw_arrow(down ? kDownArrow : kUpArrow, down ? kDownArrowAt : kUpArrowAt, 0x10000);
  // The count set by the key press reaches 0 on the seventh call, and state 1 then accepts keys
  // again.
  const uint32_t left = item(slot, RecordsItem::kSecond) - 1;
  set_item(slot, RecordsItem::kSecond, left);
  if (left == 0) set_item_state(slot, 1);
}

namespace {

constexpr uint32_t kBackupRead = 0x06034C04, kWriteSave = 0x06034D68, kWriteRunFile = 0x06034F40;
constexpr uint32_t kKetLibrary = 0x06042A00, kKetWork = 0x06046A00;
constexpr uint32_t kDefaultEntries = 0x0029EA98;
constexpr uint32_t kPointerSources = 0x0029F698, kSplitPointerSources = 0x0029F7A8;
constexpr uint32_t kSystemStatus = 0x060AA960;  // pointer; bit 9 of the word 4 past it
constexpr uint32_t kLastRaceTime = 0x060B058C, kLastRaceWords = 0x060B0590;
constexpr uint32_t kSplitList = 0x060AA400;
constexpr uint32_t kTransmission = 0x060AA809, kCar = 0x060AA80A, kSavedSetup = 0x060AA811;
constexpr uint32_t kSetupValues = 0x060AA817;
constexpr int32_t kTimeAttack = 4;

// Guest tables the menus edit the options and setups by.
constexpr uint32_t kFirstPageCounts = 0x060332C4, kSecondPageCounts = 0x060334A0;  // signed bytes
constexpr uint32_t kSetupBounds = 0x06026EDC;  // 16-bit high bound per editor row
constexpr uint32_t kLayouts = 0x06042A3F;       // player 1 low nibble, player 2 high nibble

// Indexed by the distance from kOptionBytes, across both option pages; bound_options and
// f_0602fb8c depend on this order matching the stored bytes.
constexpr std::array<uint8_t, kStoredOptions> kDefaultOptions = {1, 1, 0, 1, 0, 0, 0, 0, 0, 6, 0, 1, 2, 3};

// Adds 32-bit words to the seed, wrapping on overflow. The word holding the stored sum must lie
// outside the range, so callers stop before it or start after it.
uint32_t checksum(uint32_t from, uint32_t words) {
  uint32_t sum = kChecksumSeed;
  for (uint32_t i = 0; i < words; ++i) sum = orv::add32(sum, machine().read32(from + 4 * i));
  return sum;
}

uint32_t image_checksum() { return checksum(kSaveImage, (kImageChecksum - kSaveImage) / 4); }

void copy_bytes(uint32_t from, uint32_t to, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) machine().write8(to + i, machine().read8(from + i));
}

// Expands five bytes into a time word and an info word. The first byte holds the time's top five
// bits and, above them, info bits 28-30 (car and setup); the last two bytes hold the gearbox bit
// and three 5-bit letters. For example 24 10 00 84 43 gives the time 0x00041000 and the info
// 0x11010203.
void unpack_entry(uint32_t k) {
  orv::Machine& m = machine();
  const uint32_t at = kSaveImage + 5 * k;
  const uint32_t b0 = m.read8(at);
  const uint32_t v = m.read16(at + 3);
  m.write32(kBestTimeEntries + 8 * k, (b0 & 0x1F) << 16 | m.read8(at + 1) << 8 | m.read8(at + 2));
  m.write32(kBestTimeEntries + 8 * k + 4, (b0 >> 5) << 28 | (v >> 15) << 24 | ((v >> 10) & 0x1F) << 16 |
                                              ((v >> 5) & 0x1F) << 8 | (v & 0x1F));
}

// An option byte at or above its row's positive value count goes back to its default.
void bound_options(uint32_t first, uint32_t rows, uint32_t counts) {
  orv::Machine& m = machine();
  for (uint32_t r = 0; r < rows; ++r) {
    // Counts are signed bytes, and one of 0 or below leaves its option unchecked. With a count of
    // 3 the values 0 to 2 stay.
    const int32_t count = orv::sext8(m.read8(counts + r));
    if (count > 0 && int32_t(m.read8(first + r)) >= count)
      m.write8(first + r, kDefaultOptions[first + r - kOptionBytes]);
  }
}

// The button layouts are 0-3 a player.
void bound_layouts() {
  orv::Machine& m = machine();
  uint32_t layouts = m.read8(kLayouts);
  // The players are handled apart, so a bad layout for one falls to 0 without touching the other:
  // 0x53 becomes 0x03.
  if ((layouts & 0x0F) > 3) layouts &= 0xF0;
  if ((layouts >> 4) > 3) layouts &= 0x0F;
  m.write8(kLayouts, layouts);
}

// A saved setup's values within what the car-setting screen can set: transmission 0-1, car 0-2,
// each setting value within its editor row's bound.
void bound_setups() {
  orv::Machine& m = machine();
  struct Setting {
    uint32_t offset, row, fallback;
  };
  static constexpr std::array<Setting, 5> kSettings = {{{0, 1, 1}, {1, 2, 2}, {2, 3, 2}, {3, 4, 2}, {6, 5, 2}}};
  m.write8(kSetupArea, m.read8(kSetupArea) & 0x0F);
  for (uint32_t slot = 0; slot < 4; ++slot) {
    const uint32_t at = kSetupSlots + 8 * slot;
    if (m.read8(at + 4) > 1) m.write8(at + 4, 0);
    if (m.read8(at + 5) > 2) m.write8(at + 5, 0);
    // These bounds are inclusive, unlike the option counts: a value equal to its bound stays, and
    // one above it takes the fallback.
    for (const Setting& s : kSettings)
      if (int32_t(m.read8(at + s.offset)) > orv::sext16(m.read16(kSetupBounds + 2 * s.row)))
        m.write8(at + s.offset, s.fallback);
  }
}

}  // namespace

// The inverse of unpack_entry for the entries at the given address, either the live list or the
// defaults. The splits, progress, setups and options come from work memory in both cases, so a
// caller wanting defaults must overwrite them in the image afterwards. The time 0x00041000 with
// the info 0x11010203 packs to 24 10 00 84 43.
void f_0602f404(uint32_t entries) {
  orv::Machine& m = machine();
  for (uint32_t k = 0; k < kEntryCount; ++k) {
    const uint32_t t = m.read32(entries + 8 * k), i = m.read32(entries + 8 * k + 4);
    const uint32_t at = kSaveImage + 5 * k;
    // The fields are added, not masked: only in-range values survive the packing.
    m.write8(at, (t + ((i >> 28) & 7) * 0x200000) >> 16);
    m.write8(at + 1, t >> 8);
    m.write8(at + 2, t);
    m.write16(at + 3, (i & 0xFF) + ((i >> 8) & 0xFF) * 32 + ((i >> 16) & 0xFF) * 1024 + ((i >> 24) & 1) * 0x8000);
  }
  f_0601d694(kSplitWords, kImageSplits, kSplitWordCount);
  // Progress bits outside kProgressKept are not stored; f_0602f4e4 rebuilds them from the second
  // option page.
  m.write8(kImageFlags, m.read8(kProgressFlags) & kProgressKept);
  copy_bytes(kSetupArea, kImageFlags + 1, kSetupAreaBytes);
  copy_bytes(kOptionBytes, kImageOptions, kStoredOptions);
  // Must come last, since the sum covers everything written above.
  m.write32(kImageChecksum, image_checksum());
}

// The image's bytes are copied back and then held to what the game itself can write: a crafted
// image with a good checksum sets no unknown progress bit, no setup slot past the four and no
// option or setting value past its table.
void f_0602f4e4() {
  orv::Machine& m = machine();
  for (uint32_t k = 0; k < kEntryCount; ++k) unpack_entry(k);
  f_0601d694(kImageSplits, kSplitWords, kSplitWordCount);
  // One copy restores the progress byte and the setup area, which relies on the area directly
  // following that byte in work memory as it does in the image.
  copy_bytes(kImageFlags, kProgressFlags, 1 + kSetupAreaBytes);
  copy_bytes(kImageOptions, kOptionBytes, kStoredOptions);
  bound_options(kOptionBytes, 7, kFirstPageCounts);
  bound_layouts();
  bound_options(kSecondPage, kStoredOptions - 8, kSecondPageCounts);
  bound_setups();
  // Follows the bounding of the second page because its first byte supplies progress bits from bit
  // 5 up: an option value of 1 sets 0x20.
  m.write8(kProgressFlags, (m.read8(kProgressFlags) & kProgressKept) | ((m.read8(kSecondPage) << 5) & 0xFF));
}

uint32_t f_0602f5bc() { return image_checksum() == machine().read32(kImageChecksum) ? 0 : kDamagedSave; }

uint32_t f_0602f5e8() {
  uint32_t result = 0;
  for (uint32_t b = 0; b < kRunBlockCount; ++b) {
    const uint32_t block = kRunBlocks + b * kRunBlockBytes;
    const uint32_t stored = machine().read32(block);
    // A stored sum of 0 marks a block without a saved run and passes unchecked. This covers the
    // blocks that finish_scene prepares, which hold a time but no sum.
    if (stored != 0 && checksum(block + 4, kRunBlockBytes / 4 - 1) != stored) result = kDamagedSave;
  }
  return result;
}

// A device value of 2 or more means that the save starts from defaults, and taking off 2 leaves
// the real device: 3 becomes device 1. A repeated call finds 0 or 1 and returns, so prepare_runs
// and finish_scene can both call it without resetting the save twice.
void f_0602fb7c() {
  orv::Machine& m = machine();
  const int32_t device = orv::sext8(m.read8(kSaveDevice));
  if (device <= 1) return;
  m.write8(kSaveDevice, device - 2);
  f_0602fb8c();
}

// The checksum is left stale: the next packing renews it.
void f_0602fb8c() {
  orv::Machine& m = machine();
  // Packing also takes the current splits and options from work memory; the loops below replace
  // those two with zeros and defaults.
  f_0602f404(kDefaultEntries);
  for (uint32_t i = 0; i < kSplitWordCount; ++i) m.write32(kImageSplits + 4 * i, 0);
  m.write8(kProgressFlags, 0);
  for (uint32_t i = 0; i < kStoredOptions; ++i) m.write8(kImageOptions + i, kDefaultOptions[i]);
  // The status pointer may still be null, so it is tested before being followed. When bit 9 is
  // set, the second page's first option starts at 1, which unpacking also turns into a progress
  // bit.
  const uint32_t status = m.read32(kSystemStatus);
  if (status != 0 && (m.read32(status + 4) & 0x200) != 0) m.write8(kImageOptions + (kSecondPage - kOptionBytes), 1);
}

void f_0602fbf8() {
  orv::Machine& m = machine();
  // A failed read puts defaults into the image, so the unpacking that follows is the same for a
  // loaded and a fresh save.
  if (call_guest(kBackupRead, kKetLibrary, kKetWork, kSaveImage) != 0) f_0602fb8c();
  f_0602f4e4();
  f_0601d694(kPointerSources, kListPointers, kPointerWords);
  f_0601d694(kSplitPointerSources, kSplitPointers, kPointerWords);
  m.write32(kSaveControl, 0);
  m.write32(kSaveControl + 4, 0);
}

void f_0602fc40() {
  orv::Machine& m = machine();
  // The mode is signed, and 0 or below means that nothing is saved.
  if (orv::sext8(m.read8(kSaveMode)) < 1) return;
  // Packed right before the write, so the image carries the current entries and a renewed
  // checksum.
  f_0602f404(kBestTimeEntries);
  call_guest(kWriteSave, kSaveImage, m.read8(kSaveDevice));
}

// An equal time keeps the old run.
void f_0602fcb4() {
  orv::Machine& m = machine();
  if (orv::sext16(m.read16(kGameMode)) != kTimeAttack) return;
  // The time-attack runs have one block per course: its checksum at 0, the time at 4, car, setup
  // and transmission from 0x14, setup values at 0x18 and splits at 0x20. The records table
  // compares the time and the three bytes from 0x14 to recognise the stored run, so those places
  // must agree.
  const uint32_t block = kRunBlocks + orv::mul32(uint32_t(orv::sext16(m.read16(kCourseNumber))), kRunBlockBytes);
  const uint32_t time = m.read32(kLastRaceTime);
  if (int32_t(time) >= int32_t(m.read32(block + 4))) return;
  m.write32(block + 4, time);
  for (uint32_t i = 0; i < 3; ++i) m.write32(block + 8 + 4 * i, m.read32(kLastRaceWords + 4 * i));
  m.write8(block + 0x14, m.read8(kCar));
  m.write8(block + 0x15, m.read8(kSavedSetup));
  m.write8(block + 0x16, m.read8(kTransmission));
  f_0601d694(kPadRecording, block + kRunRecording, kRecordingBytes / 4);
  copy_odd_pads(kPadRecording, block + kRunRecording, kRecordingBytes);
  f_0601d694(kSplitList, block + 0x20, 18);
  copy_bytes(kSetupValues, block + 0x18, 5);
  // Summed once the whole block is filled, leaving out the sum's own word; f_0602f5e8 checks the
  // same range.
  m.write32(block, checksum(block + 4, kRunBlockBytes / 4 - 1));
  // In the other modes the run stays in memory and no run file is written.
  if (m.read8(kSaveMode) == 2) call_guest(kWriteRunFile, kRunBlocks);
}

// ----- the save-check scene -----

namespace {

constexpr uint32_t kStep = 0x06042A30, kFollowUp = 0x06042A31, kAnswer = 0x06042A34, kKeepStep = 0x06042A35;
constexpr uint32_t kCopySave = 0x06042A36;
constexpr uint32_t kStepTable = 0x0602F624, kBlockBase = 0x0602F6D0;
constexpr uint32_t kFirstAnswer = 0x0602F7F0, kSecondAnswer = 0x0602F7F4;
constexpr uint32_t kFirstAnswerCells = 0x25E3892E, kSecondAnswerCells = 0x25E3893E;
constexpr uint32_t kHighlight = 0x3000;
constexpr uint32_t kCharacterTable = 0x0602FF04;
constexpr uint32_t kColourCycle = 0x060E4000, kRunColourCycle = 0x0602EF68;
constexpr uint32_t kShowMessage = 0x0602FDEC;
constexpr uint32_t kNextScene = 0x06022894;
constexpr uint32_t kMessageBlock = 0x0602F790, kQuestionBlock = 0x0602F79E, kFinishBlock = 0x0602F6E2;
constexpr uint32_t kPrepareRunBlock = 0x0602FAC4;
constexpr uint32_t kPreparedRunTime = 0x00041000;
constexpr uint32_t kConfirm = 0x0600, kAnyButton = 0x0E00, kLeft = 0x4000, kRight = 0x8000;

void set_step(uint32_t step) { machine().write8(kStep, step); }
void set_device(uint32_t device) { machine().write8(kSaveDevice, device); }
void set_mode(uint32_t mode) { machine().write8(kSaveMode, mode); }
bool answered_first() { return machine().read8(kAnswer) == 1; }
uint32_t backup(uint32_t type, uint32_t address = kSaveImage) { return uint32_t(f_06034614(address, type)); }

// Shows a question and names the step that will act on the answer. The first answer is drawn
// highlighted, but kAnswer is not set here: it keeps its last value, which f_0602fdec makes 1 when
// it draws a message.
uint32_t ask(uint32_t follow_up) {
  set_step(5);
  f_0602fee0(kFirstAnswerCells, kFirstAnswer, kHighlight);
  machine().write8(kFollowUp, follow_up);
  return kQuestionBlock;
}

uint32_t wait_then(uint32_t follow_up) {
  set_step(4);
  machine().write8(kFollowUp, follow_up);
  return kMessageBlock;
}

uint32_t tell(uint32_t message) {
  call_guest(kShowMessage, message);
  return wait_then(3);
}

// Step 2 with the device and the save mode settled: on to the scene's end.
uint32_t settle(uint32_t device, uint32_t mode) {
  set_step(2);
  set_device(device);
  set_mode(mode);
  return kFinishBlock;
}

// The damaged internal save was deleted: the defaults go to internal memory once confirmed.
uint32_t internal_damaged() {
  set_device(2);
  set_mode(1);
  return wait_then(2);
}

void draw_answers(uint32_t first_base, uint32_t second_base) {
  f_0602fee0(kFirstAnswerCells, kFirstAnswer, first_base);
  f_0602fee0(kSecondAnswerCells, kSecondAnswer, second_base);
}

// The run blocks start afresh unless the run file was read: empty, each with the prepared time.
void finish_scene() {
  orv::Machine& m = machine();
  // Defaults have to be placed in the image before it is unpacked, or work memory would keep the
  // old save.
  f_0602fb7c();
  f_0602f4e4();
  if (m.read8(kSaveMode) != 2) {
    f_0601d6bc(0, kRunBlocks, kRunFileBytes / 4);
    erase_odd_pads(kRunBlocks, kRunFileBytes);
    // Without a starting time the cleared blocks would hold 0, and f_0602fcb4 accepts strictly
    // smaller times, so no run could be stored.
    for (uint32_t b = 0; b < kRunBlockCount; ++b) m.write32(kRunBlocks + b * kRunBlockBytes + 4, kPreparedRunTime);
    // Mode 3 stands for a run file whose blocks had to start empty; from here on it counts as mode
    // 2, so new runs are written.
    if (m.read8(kSaveMode) == 3) set_mode(2);
  }
  m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
  set_step(1);
  // Makes the next entry to f_0602f64e go on from step 1 instead of clearing the step.
  m.write8(kKeepStep, 1);
}

uint32_t prepare_runs() {
  orv::Machine& m = machine();
  f_0602fb7c();
  // The save is to be written to the chosen device before the runs are looked at. Unpacking and
  // packing it again applies the value bounds and renews the checksum, which is stale after a
  // reset to defaults.
  if (m.read8(kCopySave) != 0) {
    f_0602f4e4();
    if (orv::sext8(m.read8(kSaveMode)) > 0) {
      f_0602f404(kBestTimeEntries);
      f_06034d68(kSaveImage, m.read8(kSaveDevice));
    }
  }
  // The result picks how the run blocks start: 0 gives mode 2, where finish_scene keeps them, and
  // 1 gives mode 3, where it clears them. A 2 asks the player first, and any other value shows a
  // message before ending in mode 3.
  switch (backup(41, kRunBlocks)) {
    case 0: return settle(m.read8(kSaveDevice), 2);
    case 1: return settle(m.read8(kSaveDevice), 3);
    case 2: return ask(20);
    default: set_mode(3); return wait_then(2);
  }
}

}  // namespace

// Runs one block and returns the address of the next, or 0 when this pass is finished. Blocks
// chained in one pass see the same buttons, so a press can set the step and the new step's block
// runs in the next pass.
uint32_t run_save_check_block(uint32_t block, uint32_t buttons) {
  orv::Machine& m = machine();
  switch (block) {
    case 0x0602F6D0: set_step(6); return 0x0602F7F8;
    case 0x0602F6D6: m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd); return 0;
    case kFinishBlock: finish_scene(); return 0;
    case 0x0602F788: f_06036084(0);
    case kMessageBlock:
      if (buttons & kConfirm) set_step(m.read8(kFollowUp));
      return 0;
    case kQuestionBlock:
      // Left is handled before right, so right wins when both are pressed. Both come before the
      // button test, so a direction pressed together with a button counts for the answer.
      if (buttons & kLeft) {
        draw_answers(kHighlight, 0);
        m.write8(kAnswer, 1);
      }
      if (buttons & kRight) {
        draw_answers(0, kHighlight);
        m.write8(kAnswer, 0);
      }
      if (buttons & kAnyButton) set_step(m.read8(kFollowUp));
      return 0;
    case 0x0602F7F8:
      if (backup(0) == 1) return ask(7);
      set_step(8);
      return 0x0602F87A;
    case 0x0602F848:
      if (!answered_first()) return tell(2);
      return wait_then(backup(1) != 0 ? 3 : 8);
    case 0x0602F87A:
      if (backup(10) == 1) return ask(9);
      set_step(10);
      return 0x0602F8DE;
    case 0x0602F8A0:
      if (!answered_first()) return tell(18);
      return backup(11) == 0 ? wait_then(10) : tell(7);
    case 0x0602F8DE:
      // Assumes that the save must be copied to the device; a result of 0 withdraws this, since
      // prepare_runs then has nothing to write there.
      m.write8(kCopySave, 1);
      switch (backup(20)) {
        case 0:
          set_step(19);
          m.write8(kCopySave, 0);
          set_mode(1);
          set_device(1);
          return kPrepareRunBlock;
        case 1: set_step(11); return 0x0602F922;
        case 2: set_step(13); return 0x0602F9C2;
        default: return wait_then(18);
      }
    case 0x0602F922:
      switch (backup(21)) {
        case 0: return settle(0, 1);
        case 1: return settle(2, 1);  // no save file: the defaults
        case 2: return ask(12);
        default: return internal_damaged();
      }
    case 0x0602F99C: return answered_first() ? settle(2, 0) : tell(10);
    case 0x0602F9C2:
      if (backup(30) == 0) {
        set_step(18);
        return 0x0602FA8E;
      }
      [[fallthrough]];
    case 0x0602F9D8:
      switch (backup(31)) {
        case 0: return ask(17);
        case 1: return ask(15);
        case 2: return ask(16);
        default: return internal_damaged();
      }
    case 0x0602FA40: return answered_first() ? settle(2, 1) : tell(13);
    case 0x0602FA66: return answered_first() ? settle(2, 0) : tell(13);
    case 0x0602FA7A: return answered_first() ? settle(0, 1) : tell(13);
    case 0x0602FA8E:
      set_mode(1);
      switch (backup(40)) {
        case 0: set_step(19); set_device(1); return kPrepareRunBlock;
        // Device 3 asks for defaults on device 1; f_0602fb7c makes that change when prepare_runs
        // starts.
        case 1: set_step(19); set_device(3); return kPrepareRunBlock;
        default: set_device(3); return wait_then(19);
      }
    case kPrepareRunBlock: return prepare_runs();
    case 0x0602FB2A:
      if (!answered_first()) return tell(15);
      set_step(2);
      set_mode(1);
      return kFinishBlock;
    default: orv::raise_fatal("save-check scene: no block at this address");
  }
}

void f_0602f64e() {
  orv::Machine& m = machine();
  m.write32(kModePointer, kNextScene);
  // Drops a press made before the scene, which could otherwise answer its first question.
  m.write16(kPadPressed1, 0);
  // Fills the record that f_0602ef68 steps: three source palettes at 4, 8 and 24, the target at
  // 12, and step and phase at 0 so that the cycle starts with the first pair.
  for (const auto& [offset, value] : {std::pair{4u, 0x060B8000u}, {8u, 0x060B8200u}, {24u, 0x060B8400u},
                                      {12u, 0x060B8600u}, {16u, 64u}, {20u, 0u}, {28u, 0u}})
    m.write32(kColourCycle + offset, value);
  // The 16-bit write clears the step and the follow-up byte next to it.
  if (m.read8(kKeepStep) != 1) m.write16(kStep, 0);
  do {
    const uint32_t buttons = m.read16(kPadPressed1);
    // The press is consumed as it is read, so one press cannot answer two questions in a row.
    m.write16(kPadPressed1, 0);
    // Table entries are signed 16-bit distances from kBlockBase, so a block may lie on either side
    // of it.
    uint32_t block = kBlockBase + uint32_t(orv::sext16(m.read16(kStepTable + 2 * m.read8(kStep))));
    while (block != 0) block = run_save_check_block(block, buttons);
    call_guest(kRunColourCycle, kColourCycle);
    f_0600521c(46);
  } while ((m.read8(kSceneFlags) & kSceneEnd) == 0);
  f_06005560();
  m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneEnd);
}

// A message screen: the pictures of the block list 0x0602FDA4 (from the disc files when the scene
// takes them from disc), the message's string in two-row cells, the first answer chosen.
uint32_t f_0602fdec(uint32_t message) {
  orv::Machine& m = machine();
  f_06004600();
  call_guest(0x060183D4);  // both geometry areas
  m.write16(0x25F800F8, 0x0600);
  m.write16(0x25F800FA, 2);
  m.write16(0x25F800FC, 0);
  uint32_t base = 0;
  if (m.read8(kSceneFlags) & kSceneDiscFiles) {
    f_0600f550(0x0602FE44);
    base = 0x038A6900;
  }
  // The three lists lie one after another: each call returns the address behind its list, and the
  // innermost runs first. The register list takes no base because it holds values instead of
  // picture addresses.
  f_0602d370(f_0602d330(f_0602d2b8(0x0602FDA4, base), base));
  m.write16(kBackScreenColour, 0xA555);
  f_0600553c();
  f_0602fee0(0x25E3830A, m.read32(0x0029F8B4 + 4 * message), 0);
  m.write8(kAnswer, 1);
  // The press that led to this screen must not dismiss it as well.
  m.write16(kPadPressed1, 0);
  return 1;
}

// Codes of the character table: 254 a new line (two rows down), 255 an empty cell pair.
void f_0602fee0(uint32_t cells, uint32_t string, uint32_t base) {
  orv::Machine& m = machine();
  uint32_t line = cells, at = cells;
  for (uint32_t c = m.read8(string); c != 0; c = m.read8(++string)) {
    // The character is sign-extended, so codes from 0x80 up read the bytes before the table's
    // address: 0x80 looks 128 bytes below it.
    const uint32_t g = m.read8(kCharacterTable + uint32_t(orv::sext8(c)));
    if (g == 254) {
      line += 256;
      at = line;
      continue;
    }
    if (g != 255) {
      // The two cells of a glyph are 82 values apart and one row (128 bytes) apart. Glyph 10 with
      // the highlight base 0x3000 gives 0x3018 and below it 0x306A; drawing the same string with
      // another base changes its palette in place.
      m.write16(at, base + 2 * g + 4);
      m.write16(at + 128, base + 2 * g + 86);
    }
    at += 2;
  }
}

// After a one-player race: a course race won or the championship's last course finished goes
// on elsewhere (unless it was a replay); every other race goes to the name entry.
void f_0602ff84() {
  orv::Machine& m = machine();
  if (m.read8(kRaceKind) != 2) {
    const int32_t mode = orv::sext16(m.read16(kGameMode));
    if (mode == 2 && m.read8(0x060B00B6) == 1) {
      m.write32(kModePointer, 0x0600E6A4);
      return;
    }
    if (mode == 0 && m.read8(0x060B00F5) == 8 && m.read16(kCourseNumber) == 3) {
      m.write32(kModePointer, 0x0601E4E8);  // the ending, which comes back through f_0602ffd0
      m.write32(0x060D0024, 0x0602FFD0);
      return;
    }
  }
  run_name_entry();
}

// Entered through the address that f_0602ff84 stores at 0x060D0024 before it hands over to the
// ending.
void f_0602ffd0() {
  call_guest(0x06011EA4);  // the name entry's picture file
  run_name_entry();
}

}  // namespace kelvarn::game
