// two_player_players.cpp: the players' words and the states both players of the two-player menu
// run.
#include "game/two_player_players.h"

#include "game/call_guest.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06024000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_0601d000.h"
#include "game/two_player_menu.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kQueueSound = 0x06016FBC;
constexpr uint32_t kLeaveToMainMenu = 0x060297C8;
// Two sizes packed in one word, 5 in the upper half and 8 in the lower: 0x00050008.
constexpr uint32_t kMarkerCellsSize = 5 << 16 | 8;

// The last car entry stands for the saved setups only while kSetupsExist is 1; otherwise a confirm
// there is handled like that of any other car.
bool on_setup_entry(int32_t entry) {
  orv::Machine& m = machine();
  return entry == int32_t(m.read8(MenuWork::kLastCarEntry)) && m.read8(MenuWork::kSetupsExist) == 1;
}

// The sign matters for the step and confirm words: a cancel is stored as 0xFFFF and has to compare
// equal to -1.
int32_t read_s16(uint32_t address) { return orv::sext16(machine().read16(address)); }

}  // namespace

// The values are matched to the fields of MenuPlayer by position alone, so a field added or moved
// there must be followed in both records.
const MenuPlayer kMenuPlayer1 = {
    0,          MenuWork::kState,      MenuWork::kAnimation,  MenuWork::kAnimating,  MenuWork::kCursor,
    MenuWork::kPrevCursor,             MenuWork::kSecondCursor,                      MenuWork::kStep,
    MenuWork::kConfirm,                TwoPlayerWork::kStage, MenuWork::kActiveRows, MenuWork::kPanelStep,
    MenuWork::kRepeats,                TwoPlayerWork::kMarkerCopies,                 MenuMemory::kOnSetup,
    MenuMemory::kCarEntry,             MenuMemory::kSlot,     MenuMemory::kLastTransmission,
    MenuMemory::kCarTransmissions,     TwoPlayerRace::kTransmission,                 TwoPlayerRace::kCar,
    TwoPlayerRace::kFromSetup,         TwoPlayerRace::kSetupValues,                  TwoPlayerRace::kMarkers,
    CarModelView::kMenuPlayer1,        0x25E3C71C,            0x06028BB0,            0x06028E84,
    0x060290EA, 0x06029308, 0x060297E2, 0x06029BE4, 0x0602AB9C, 0x0602AF64, 0x0602AF8C, 0x0602B60A,
    0x0602B506, 0x0602ADBC, kSoundCancel,
};

// Same order as player 1's record. Index 1 makes the helpers below call player 2's guest routines,
// and the last value gives this player another sound for leaving the setups list.
const MenuPlayer kMenuPlayer2 = {
    1,          MenuWork::kState2,     MenuWork::kAnimation2, MenuWork::kAnimating2, MenuWork::kCursor2,
    TwoPlayerWork::kPrevCursor2,       MenuWork::kSecondCursor2,                     MenuWork::kStep2,
    MenuWork::kConfirm2,               TwoPlayerWork::kStage2, MenuWork::kActiveRows2, MenuWork::kPanelStep2,
    TwoPlayerWork::kPanelRepeats2,     TwoPlayerWork::kMarkerCopies2,                MenuMemory::kOnSetup2,
    MenuMemory::kCarEntry2,            MenuMemory::kSlot2,    MenuMemory::kLastTransmission2,
    MenuMemory::kCarTransmissions2,    TwoPlayerRace::kTransmission2,                TwoPlayerRace::kCar2,
    TwoPlayerRace::kFromSetup2,        TwoPlayerRace::kSetupValues2,                 TwoPlayerRace::kMarkers2,
    CarModelView::kMenuPlayer2,        0x25E3C746,            0x06028D18,            0x06028FFA,
    0x06029178, 0x0602938E, 0x060298A0, 0x06029C2E, 0x0602ACF8, 0x0602AF78, 0x0602AFF6, 0x0602B65C,
    0x0602B5BE, 0x0602ADD4, kSoundStart,
};

void queue_menu_sound(uint32_t id) { call_guest(kQueueSound, id); }

// Clears the confirm word before the pad routine runs, so that a confirm or cancel of an earlier
// frame can't act twice. Afterwards the states find 1 there for a confirm and -1 for a cancel; the
// returned step is nonzero for a move.
int32_t read_menu_player_pad(const MenuPlayer& p) {
  machine().write16(p.confirm, 0);
  if (p.index == 0) f_06024a60(0);
  else f_06024aec(0);
  return read_s16(p.step);
}

// The states pass 0 as which for the car and setup lists and 1 for the transmission, with the
// upper end of the range before the lower, and store the result as the new choice.
int32_t move_menu_player_cursor(const MenuPlayer& p, uint32_t which, uint32_t high, uint32_t low) {
  return p.index == 0 ? f_06022e7a(which, high, low) : f_06022e92(which, high, low);
}

// Browsing alone already sets the race's car, which is why the confirm branches of the states
// don't write race_car.
void show_menu_player_car(const MenuPlayer& p, uint32_t car) {
  machine().write8(p.race_car, car);
  if (p.index == 0) f_0602672c(p.car_view);
  else f_06026734(p.car_view);
}

// The nonzero count in animating is what makes run_menu_loop call the routine stored here. It is
// raised by one, not set to 1, so a second move during a running animation leaves 2.
void start_name_animation(const MenuPlayer& p) {
  orv::Machine& m = machine();
  m.write32(p.animation, p.name_animation);
  m.write16(p.animating, m.read16(p.animating) + 1);
}

// A move shows the entry's car (the saved setup's on the setups entry); a confirm goes on to the
// setups list or to the transmission with the one remembered for the car; player 1's cancel
// leaves the menu, player 2's does nothing.
void car_choice_state(const MenuPlayer& p) {
  orv::Machine& m = machine();
  if (read_menu_player_pad(p) != 0) {
    start_name_animation(p);
    const int32_t entry = move_menu_player_cursor(p, 0, m.read8(MenuWork::kLastCarEntry), 0);
    m.write8(p.car_entry, uint32_t(entry));
    show_menu_player_car(p, pick_setup_entry(uint32_t(entry), m.read8(MenuWork::kLastCarEntry), p.on_setup, p.slot));
    call_guest(p.entry_texts);
    queue_menu_sound(kSoundCursor);
  }
  // Read after the move has been handled, so a move and a confirm in one frame both take effect,
  // in that order.
  const int32_t confirm = read_s16(p.confirm);
  if (confirm == 1) {
    const int32_t entry = read_s16(p.cursor);
    if (on_setup_entry(entry)) {
      m.write16(p.stage, kStageSetup);
      m.write16(p.cursor, 0);
      // The slide is the next state both here and on the setups list's cancel; the stage written
      // before it already names the destination.
      m.write32(p.state, p.panel_slide);
    } else {
      m.write16(p.stage, kStageTransmission);
      // Two bytes remember the transmissions: entry 0 has its own and the other entries share the
      // second, so entries 1 and 3 both read +1.
      const uint32_t transmission = m.read8(p.car_transmissions + (entry != 0));
      m.write8(p.last_transmission, transmission);
      m.write16(p.transmission_cursor, transmission);
      m.write8(p.race_transmission, transmission);
      call_guest(p.index == 0 ? 0x06029A74 : 0x06029AE0);
      m.write32(p.state, p.transmission_state);
    }
    queue_menu_sound(kSoundConfirm);
  } else if (confirm == -1 && p.index == 0) {
    queue_menu_sound(kSoundCancel);
    m.write32(p.state, kLeaveToMainMenu);
  }
}

// A move shows the slot's car and transmission; a confirm takes the setup and makes the player
// ready; a cancel slides back to the car choice on the setups entry.
void setup_choice_state(const MenuPlayer& p) {
  orv::Machine& m = machine();
  m.write8(p.on_setup, 1);
  if (read_menu_player_pad(p) != 0) {
    const uint32_t count = m.read8(MenuMemory::kSetupCount);
    // With a single setup there is no other name to bring in, so no animation starts, though the
    // car and texts are still refreshed.
    if (count != 1) start_name_animation(p);
    // Slots run from 0 to count - 1, so three setups give 2 as the upper end; the count must be at
    // least 1 because the subtraction is unsigned.
    const int32_t slot = move_menu_player_cursor(p, 0, count - 1, 0);
    m.write8(p.slot, uint32_t(slot));
    // Records are 8 bytes apart: slot 2 starts at 0x06040065 + 16 = 0x06040075.
    const uint32_t setup = MenuMemory::kCarSetups + MenuMemory::kCarSetupSize * uint32_t(slot);
    m.write8(p.race_transmission, m.read8(setup + 4));
    show_menu_player_car(p, m.read8(setup + 5));
    call_guest(p.entry_texts);
    queue_menu_sound(kSoundCursor);
  }
  const int32_t confirm = read_s16(p.confirm);
  if (confirm == 1) {
    call_guest(p.list_clear);
    m.write8(p.from_setup, 1);
    m.write8(p.on_setup, 1);
    // The slot is taken from memory because a confirm can come in a frame without a move.
    const uint32_t setup = MenuMemory::kCarSetups + MenuMemory::kCarSetupSize * m.read8(p.slot);
    m.write8(p.race_transmission, m.read8(setup + 4));
    m.write16(p.stage, kStageReady);
    queue_menu_sound(kSoundConfirm);
    m.write32(p.state, p.ready_state);
  } else if (confirm == -1) {
    m.write16(p.stage, kStageCar);
    m.write8(p.from_setup, 0);
    // Writes race_car back with its own value: the car last shown stays, and only the view is set
    // again.
    show_menu_player_car(p, m.read8(p.race_car));
    // Puts the cursor on the entry that opened the setups list, so another confirm leads back
    // there.
    m.write16(p.cursor, m.read8(MenuWork::kLastCarEntry));
    queue_menu_sound(p.setup_cancel_sound);
    m.write32(p.state, p.panel_slide);
  }
}

// A move switches the transmission, remembered for the car entry; a confirm makes the player
// ready, a cancel goes back to the car choice; both clear the marks.
void transmission_state(const MenuPlayer& p) {
  orv::Machine& m = machine();
  if (read_menu_player_pad(p) != 0) {
    const uint32_t transmission = uint32_t(move_menu_player_cursor(p, 1, 1, 0));
    m.write8(p.last_transmission, transmission);
    m.write8(p.race_transmission, transmission);
    // Uses the same split as car_choice_state, entry 0 against the others, so the choice comes
    // back when such a car is next confirmed.
    m.write8(p.car_transmissions + (m.read8(p.car_entry) != 0), transmission);
    call_guest(p.transmission_text);
    queue_menu_sound(kSoundCursor);
  }
  const int32_t confirm = read_s16(p.confirm);
  if (confirm == 1) {
    call_guest(p.list_clear);
    m.write8(p.from_setup, 0);
    m.write16(p.stage, kStageReady);
    queue_menu_sound(kSoundConfirm);
    m.write32(p.state, p.ready_state);
    clear_player_markers(p);
  } else if (confirm == -1) {
    m.write16(p.stage, kStageCar);
    queue_menu_sound(kSoundCancel);
    m.write32(p.state, p.car_state);
    clear_player_markers(p);
  }
}

// Both players ready (stages 3 + 3): the shared choices go on in player 1's state word with the
// slide to the course, player 2 idles. Otherwise a cancel goes back to the setups list or the
// car choice.
void ready_state(const MenuPlayer& p) {
  orv::Machine& m = machine();
  // Stages 3 and 2 give 5, so a ready player waits here for the other. Either player's call may
  // find the sum complete, hence the fixed state words instead of p's. Both are replaced at once:
  // if player 1 finds it first, player 2's ready state no longer runs in that pass.
  if (m.read16(TwoPlayerWork::kStage) + m.read16(TwoPlayerWork::kStage2) == 2 * kStageReady) {
    m.write16(MenuWork::kConfirm, 1);
    m.write32(MenuWork::kState2, 0x0602AA08);
    queue_menu_sound(kSoundConfirm);
    m.write32(MenuWork::kState, 0x060298C4);
    return;
  }
  // The returned step is dropped, since moves mean nothing here; the call is needed for the
  // confirm word it refreshes.
  read_menu_player_pad(p);
  if (read_s16(p.confirm) != -1) return;
  // setup_choice_state keeps on_setup at 1 on every pass, so the byte still tells here that the
  // player came from the setups list.
  const bool from_setups = m.read8(p.on_setup) != 0;
  m.write16(p.stage, from_setups ? kStageSetup : kStageCar);
  call_guest(p.list_texts);
  call_guest(from_setups ? p.empty_rows_clear : p.marker_clear);
  call_guest(p.entry_texts);
  if (from_setups) queue_menu_sound(kSoundCancel);
  m.write32(p.state, from_setups ? p.setup_state : p.car_state);
}

// Both tables hold two 16-bit words per cursor position: cursor 3 reads at +12 and +14. In a group
// the position's words land at +0 and +4 and the mark's at +2 and +6.
void place_player_sprites(uint32_t cursor, uint32_t positions, uint32_t marks, uint32_t markers, uint32_t copies) {
  orv::Machine& m = machine();
  const uint32_t position = positions + 4 * cursor, mark = marks + 4 * cursor;
  for (uint32_t group : {markers, copies}) {
    m.write16(group + 0, m.read16(position));
    m.write16(group + 4, m.read16(position + 2));
    m.write16(group + 2, m.read16(mark));
    m.write16(group + 6, m.read16(mark + 2));
  }
  // The shared group gets the same four words on each call, so it doesn't matter which player's
  // call comes last.
  m.write16(TwoPlayerRace::kSharedMarkers + 0, 0x0A0A);
  m.write16(TwoPlayerRace::kSharedMarkers + 2, 10);
  m.write16(TwoPlayerRace::kSharedMarkers + 4, 0);
  m.write16(TwoPlayerRace::kSharedMarkers + 6, 0);
}

// Zeroes the group and its copy together, as place_player_sprites fills both; clearing one alone
// would leave the old marker in the other.
void clear_player_markers(const MenuPlayer& p) {
  orv::Machine& m = machine();
  // i counts bytes: 0, 2, 4 and 6 reach the four 16-bit words of each group.
  for (uint32_t i = 0; i < 8; i += 2) {
    m.write16(p.markers + i, 0);
    m.write16(p.marker_copies + i, 0);
  }
  f_0601d986(0, p.marker_cells, kMarkerCellsSize);
}

// Goes further than the confirm in setup_choice_state: the car and the five setup values are
// copied too, so the race words hold the whole record.
void apply_saved_setup(const MenuPlayer& p) {
  orv::Machine& m = machine();
  m.write8(p.from_setup, 1);
  const uint32_t setup = MenuMemory::kCarSetups + MenuMemory::kCarSetupSize * uint32_t(orv::sext8(m.read8(p.slot)));
  m.write8(p.race_car, m.read8(setup + 5));
  m.write8(p.race_transmission, m.read8(setup + 4));
  for (uint32_t i = 0; i < 4; ++i) m.write8(p.setup_values + i, m.read8(setup + i));
  // The fifth value comes from +6, because +4 and +5 of the record hold the transmission and the
  // car.
  m.write8(p.setup_values + 4, m.read8(setup + 6));
}

}  // namespace kelvarn::game
