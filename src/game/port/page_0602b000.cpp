// page_0602b000.cpp: routines at 0x0602b000-0x0602bfff.
#include "game/port/page_0602b000.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06023000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_0602a000.h"
#include "game/two_player_menu.h"
#include "game/two_player_players.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kSetupSlots = 4;
constexpr uint32_t kRowSize = 14 << 16 | 2;  // one entry row: 14 x 2 cells

using CellFill = void (*)(uint32_t destination, uint32_t packed_size);
void fill16(uint32_t destination, uint32_t packed_size) { f_0601d986(0, destination, packed_size); }
void fill32(uint32_t destination, uint32_t packed_size) { f_0601d9a6(0, destination, packed_size); }

// The setups entry sits one row lower (row_bytes further) when the extra car is unlocked.
void clear_setups_entry(uint32_t cells, uint32_t row_bytes, CellFill fill) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read8(MenuWork::kSetupsExist) != 0) return;
  fill(cells + row_bytes * m.read8(MenuWork::kExtraCar), kRowSize);
}

// The slots from the setup count up to the last are empty: their rows by the slot's table entry.
void clear_empty_slots(uint32_t table, CellFill fill) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t slot = m.read8(MenuMemory::kSetupCount); slot < kSetupSlots; ++slot) fill(m.read32(table + 4 * slot), kRowSize);
}

constexpr uint32_t kDigitCells = 0x7000;
constexpr uint32_t kDigits = 0x0602C604, kUnits = 0x0602C62C, kTens = 0x0602C650;  // block addresses by digit
constexpr uint32_t kArrowSize = 2 << 16 | 1;

bool disc_pictures() { return (orv::Machine::instance().read8(kSceneFlags) & kSceneDiscFiles) != 0; }

// A digit block of a table, moved to the disc file's place when the pictures come from disc.
void write_digit(uint32_t table, uint32_t digit, uint32_t destination) {
  const uint32_t displacement = disc_pictures() ? uint32_t(-0x0262A3E0) : 0;
  f_0601d938(orv::Machine::instance().read32(table + 4 * digit) + displacement, destination, kDigitCells);
}

// The shared panel's texts and arrows are 16-bit tile-map lists; returns the list after this one.
uint32_t write_list(uint32_t list) { return f_060227e4(list, disc_pictures() ? 0xFD9D5C20 : 0); }


// The shared panel: its title rows and the entries' rows cleared, then the stage's list by the
// slide's direction.
constexpr uint32_t kTitleRows = 0x25E38414, kTitleSize = 26 << 16 | 3;
bool forward() { return orv::Machine::instance().read16(MenuWork::kConfirm) == 1; }

}  // namespace

// The course stage's texts: the shared panel and player 1's panel cleared; forward the course
// list, back each player's list again (player 2's 16-bit, player 1's 32-bit) with the rows it has
// nothing for cleared.
void f_0602b052() {
  orv::Machine& m = orv::Machine::instance();
  fill16(0x25E38416, 23 << 16 | 2);
  fill16(0x25E385B6, 14 << 16 | 11);
  fill32(0x25E2ED18, 14 << 16 | 9);
  const bool extra_car = m.read8(MenuWork::kExtraCar) != 0;
  const bool on_setup = m.read8(MenuMemory::kOnSetup) != 0, on_setup2 = m.read8(MenuMemory::kOnSetup2) != 0;
  if (forward()) {
    write_list(0x0602C054);
    f_0602b6a4();
    return;
  }
  write_list(on_setup2 ? 0x0602C0C4 : extra_car ? 0x0602C1C8 : 0x0602C164);
  if (on_setup2) f_0602b65c();
  else f_0602b5be();
  f_06022816(on_setup ? 0x0602BED4 : extra_car ? 0x0602BF60 : 0x0602BF38, disc_pictures() ? 0xFD9D5C20 : 0);
  if (on_setup) f_0602b60a();
  else f_0602b506();
}

void f_0602b1cc() {
  fill16(kTitleRows, kTitleSize);
  fill16(0x25E38536, 14 << 16 | 11);
  const bool ahead = forward();
  write_list(ahead ? 0x0602C238 : 0x0602C054);
  if (!ahead) f_0602b6a4();
}

void f_0602b240() {
  fill16(kTitleRows, kTitleSize);
  fill16(0x25E384B6, 14 << 16 | 13);
  if (forward()) {
    f_0602b362();
    f_0602b3dc();
    write_list(0x0602C290);
  } else {
    write_list(0x0602C238);
  }
}

void f_0602b2ca() {
  fill16(kTitleRows, kTitleSize);
  fill16(0x25E38536, 14 << 16 | 13);
  if (forward()) {
    write_list(0x0602C2AC);
  } else {
    f_0602b362();
    f_0602b3dc();
    write_list(0x0602C290);
  }
}

void f_0602b346() { write_list(0x0602C2D4); }

// The handicap's size: one digit, or tens and units side by side.
void f_0602b362() {
  const int32_t v = orv::sext8(orv::Machine::instance().read8(MenuMemory::kHandicap));
  const uint32_t size = uint32_t(v < 0 ? -v : v);
  fill16(0x25E3873E, 4 << 16 | 2);
  if (size < 10) {
    write_digit(kDigits, size, 0x25E38740);
  } else {
    write_digit(kUnits, size % 10, 0x25E38742);
    write_digit(kTens, size / 10, 0x25E3873E);
  }
}

// The handicap's side marks show whose it is; at either end the arrow further out is cleared.
void f_0602b3dc() {
  const int32_t v = orv::sext8(orv::Machine::instance().read8(MenuMemory::kHandicap));
  if (v == 0) {
    write_list(write_list(0x0602C5C4));
    return;
  }
  write_list(v < 0 ? 0x0602C5C4 : 0x0602C434);
  write_list(v < 0 ? 0x0602C444 : 0x0602C5D4);
  if (v == -30) fill16(0x25E38840, kArrowSize);
  if (v == 30) fill16(0x25E386C0, kArrowSize);
  if (v != 30) write_list(0x0602C660);
  if (v != -30) write_list(0x0602C670);
}

// The gap seconds' digit and its arrows, the one beyond an end cleared.
void f_0602b490() {
  const uint32_t seconds = orv::Machine::instance().read8(MenuMemory::kGapSeconds);
  write_digit(kDigits, seconds, 0x25E38940);
  if (seconds == 1) fill16(0x25E38A40, kArrowSize);
  if (seconds == 9) fill16(0x25E388C0, kArrowSize);
  if (seconds != 9) write_list(0x0602C6A0);
  if (seconds != 1) write_list(0x0602C6B0);
}

void f_0602b506() { clear_setups_entry(0x25E2F118, 512, fill32); }

void f_0602b5be() { clear_setups_entry(0x25E388B6, 256, fill16); }

void f_0602b60a() { clear_empty_slots(0x0602B64C, fill32); }

void f_0602b65c() { clear_empty_slots(0x0602B694, fill16); }

void f_0602b6a4() {
  if (orv::Machine::instance().read8(MenuWork::kExtraCourse) == 0) fill16(0x25E388B6, 14 << 16 | 3);
}

// Preloaded pictures are first unpacked from three lists; the five layout lists that follow
// 0x0602B774 are moved by the disc files' displacements when the pictures come from disc.
void f_0602b6c2() {
  const bool disc = (orv::Machine::instance().read8(kSceneFlags) & kSceneDiscFiles) != 0;
  if (!disc) f_060227c8(f_060227c8(f_060227c8(0x0602B744, 0), 0), 0);
  const uint32_t first = disc ? 0xFDA44000 : 0, last = disc ? 0xFD9D7200 : 0;
  uint32_t list = f_06022816(0x0602B774, first);
  list = f_06022832(list, first);
  list = f_06022816(list, first);
  list = f_060227e4(list, last);
  f_06022832(list, last);
}

// Back from a two-player race: the display rebuilt when no exit request is left, the cars and
// planes set up, the music, the pictures; then a fade in from white with both cars turning before
// the menu's own loop takes over.
void f_0602b7e4() {
  orv::Machine& m = orv::Machine::instance();
  f_06005560();
  if (m.read16(MenuWork::kExit) == 0) {
    f_06005310();
    f_06004600();
    f_06015e40();
    f_060233ec();
    m.write16(kPadPressed1, 0);
    m.write16(kPadPressed2, 0);
  }
  call_guest(0x0601ABA2);
  call_guest(0x0601ADD8);
  call_guest(0x060183D4);
  f_06026510();
  f_0602672c(CarModelView::kMenuPlayer1);
  f_06026734(CarModelView::kMenuPlayer2);
  m.write16(kKex2PlaneEnable, 29);
  m.write16(kPlaneEnableShadow, 29);
  m.write16(0x25F800F8, 0x0406);
  m.write16(0x25F800FA, 0x0604);
  m.write16(0x25F800FC, 2);
  m.write16(0x25F80038, 0);
  for (uint32_t i = 0; i < 4; ++i) m.write16(0x25F800F0 + 2 * i, 0x0404);
  for (uint32_t i = 0; i < 8; ++i) m.write16(0x25F80050 + 2 * i, m.read16(0x0602BAB8 + 2 * i));
  m.write16(0x060B9048, 224);
  m.write16(0x060AA864, 0);
  m.write16(0x060AA868, 256);
  for (uint32_t a : {0x060AA86Cu, 0x060AA870u, 0x060AA874u, 0x060AA876u, 0x060AA878u, 0x060AA87Au}) m.write16(a, 0);
  call_guest(0x060173AC, 3, 71);
  if (m.read16(0x060AAAD8) == 0) f_0602358c();
  call_guest(0x0602AA0C);
  m.write16(MenuWork::kExit, 0);
  m.write32(MenuWork::kModelSprite, 0xFFAC0016);
  m.write32(MenuWork::kModelSprite2, 0x00540016);
  m.write32(MenuWork::kSideSprite, 0xFF7EFFE6);
  m.write32(MenuWork::kSideSprite2, 0x0026FFE6);
  m.write32(MenuWork::kNameSprite, 0xFF60003C);
  m.write32(MenuWork::kNameSprite2, 0x0008003C);
  f_0602253c(255, 0, uint16_t(-18));
  m.write16(kKex2PlaneEnable, 31);
  m.write16(kPlaneEnableShadow, 31);
  f_0600553c();
  do {
    call_guest(0x06018634);
    f_06017b90(0x0601D5C0);
    f_06017b90(0x0601864A);
    f_060225dc();
    call_guest(0x06017580);
    if (!(m.read8(kSceneFlags) & kSceneFade)) m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
    f_06023c70();
    f_06017b90(0x06023C70);
    f_0602674c();
    f_06023fc4();
    call_guest(0x0601B284);
    f_0600521c(46);
  } while (!(m.read8(kSceneFlags) & kSceneEnd));
  m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneEnd);
  m.write16(MenuWork::kConfirm, 0);
  m.write32(kModePointer, 0x06028A10);
}

}  // namespace kelvarn::game
