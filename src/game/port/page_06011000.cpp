// page_06011000.cpp: routines at 0x06011000-0x06011fff.
#include "game/port/page_06011000.h"

#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/hud_glyphs.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06012000.h"
#include "game/port/page_06013000.h"
#include "game/port_stop.h"
#include "game/quirks.h"
#include "game/port_stop.h"
#include "game/race_finish.h"
#include "game/race_pause.h"
#include "game/sh2_onchip.h"
#include "game/sound_requests.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Runs the race from frame to frame, handles its pause menu and its end, and draws the race HUD.
// Both race loops let race_step pick a routine by the kRaceState byte, then wait for the display.
// The steps talk through guest memory: a Start press requests the pause, the menu row chosen names
// the next state, and kSceneEnd ends the loop, after which race_end settles what follows.
// f_0601151c loads the HUD files before it draws the pieces for the game mode. Smaller routines
// then rewrite single fields such as gear, place and lap as 16-bit cells.
orv::Machine& machine() { return orv::Machine::instance(); }

// Presses stay in these words until a step takes them, so each step that reads them clears both
// players' words, or one press would act twice.
void clear_pressed() {
  machine().write16(kPadPressed1, 0);
  machine().write16(kPadPressed2, 0);
}

// The hide toggle: true when the step ends here (the block shown or hidden, or kept hidden).
bool toggle_hidden(uint16_t pressed, uint16_t held) {
  orv::Machine& m = machine();
  uint8_t flags = m.read8(PauseMenu::kFlags);
  const bool hidden = flags & PauseMenu::kHidden;
  // The whole held word must equal the combination, so a further button held with it counts as not
  // holding it. Letting go clears kComboHeld, which arms the toggle again.
  if (held != PauseMenu::kHideCombo) {
    flags &= uint8_t(~PauseMenu::kComboHeld);
    m.write8(PauseMenu::kFlags, flags);
    if (!hidden) return false;
    if (pressed == 0) return true;  // any press shows the menu again
  } else if (flags & PauseMenu::kComboHeld) {
    // The latch makes one hold toggle once. While the combination stays down a hidden menu ends
    // the step, and a shown one goes on to its cursor handling.
    return hidden;  // still held: nothing changes
  }
  // The press that toggles the block is used up here, so it can't also move the cursor or choose a
  // row.
  clear_pressed();
  if (hidden) {
    // kComboHeld is set even when another button brought the menu back; the next step without the
    // combination clears it.
    m.write8(PauseMenu::kFlags, uint8_t((flags & ~PauseMenu::kHidden) | PauseMenu::kComboHeld));
    f_06013bb0();
  } else {
    m.write8(PauseMenu::kFlags, uint8_t(flags | PauseMenu::kComboHeld | PauseMenu::kHidden));
    f_06013bc0();
  }
  return true;
}

// Clears the two tens cells of each of three big-digit rows.
void clear_big_tens(uint32_t row1, uint32_t row2, uint32_t row3) {
  for (uint32_t row : {row1, row2, row3}) {
    machine().write16(row, 0);
    machine().write16(row + 2, 0);
  }
}

// Takes the units digit of a BCD value, so callers can pass the whole value: 0x12 looks up entry
// 2.
uint32_t big_glyph(uint32_t digit) { return machine().read8(kBigDigitGlyphs + (digit & 15)); }

constexpr uint32_t kGearCells = 0x25E3AC10;
constexpr uint16_t kHudBlinkLit = 256;
constexpr uint8_t kBlinkSound = 30;
constexpr uint32_t kPlaceRows[3] = {0x25E3A144, 0x25E3A1C4, 0x25E3A244};

// The HUD set-up's guest tables and the display enables it writes.
constexpr uint32_t kHudLoadList = 0x06011540;
// The game mode itself is the byte offset into this table, without scaling, so modes that use it
// are even numbers.
constexpr uint32_t kHudKinds = 0x06011534;     // u16 per game mode
constexpr uint32_t kBlockWriters = 0x060115AC;  // writer routine addresses, by byte offset
constexpr uint32_t kHudBlockLists = 0x002981FC;  // u32 per course: its HudBlockList
constexpr uint16_t kEnableOnePlayer = 28, kEnableTwoWord = 29;
constexpr uint8_t kRacePlayback = 2;
constexpr uint32_t kUnitLabel = 0x25E3C498;    // the second unit's label; the first's 12 cells on
constexpr uint32_t kUnitLabelCells = 0x4002;
constexpr uint32_t kLabelGlyphs = 0x0030046A;  // label glyphs of the 2-word tables
constexpr uint32_t kLapFrame = 0x06011D70;       // guest bytes of a 7 x 2 lap row frame
constexpr uint32_t kLapRowBytes = 256;           // a lap row is two HUD rows
constexpr uint32_t kBestLapCells = 0x25E3A2C2;
constexpr uint32_t kChosenLaps = 0x060AA827;     // byte: the race set-up's choice
constexpr uint32_t kResultsTotal = 0x060AFE14, kResultsLaps = 0x060AFE18;  // 20 bytes a course
constexpr uint32_t kLastRaceTotal = 0x060B058C;  // the lap times follow
constexpr uint32_t kCourseNameStart = 0x0010031A;

// The speed-unit label of the unit chosen: 20 x 3 consecutive cells at the address, or 12 x 4
// cells from source bytes 12 bytes further on.
void draw_unit_label(uint32_t at) {
  if (machine().read8(kSpeedUnit) & 1) f_0600571c(kUnitLabelCells, at, 20, 3, 0);
  else f_060056d4(0x00200048, at + 12, 12, 4, kUnitLabelCells);
}

// The 8 x 2 frames of both 2-word name tables.
void draw_frames() {
  f_06005704(0x003004A0, 0x25E28384, 8, 2, 0);
  f_06005704(0x003004A0, 0x25E2C384, 8, 2, 0);
}

// The 9 x 8 panel and its 4 x 2 label.
void draw_panel(uint32_t panel, uint32_t label) {
  f_060056d4(0x00200000, panel, 9, 8, 0x3132);
  f_0600571c(0x2080, label, 4, 2, 0);
}

// The three cells of the lap label down a column.
void draw_lap_label(uint32_t at) {
  // Each cell takes the character number two above the last: 0x207A, 0x207C, 0x207E.
  for (uint32_t i = 0; i < 3; ++i) machine().write16(at + kHudRow * i, uint16_t(0x207A + 2 * i));
}

// The course map block of the 2-word table at 0x25E30C0C.
void draw_course_map() { f_060056c4(0x002001FC, 0x25E30C0C, 37, 4, 0x00600822); }

// The seven pieces of the one-player HUDs.
void one_player_pieces() {
  f_060117dc();
  f_06011c18();
  f_06011c98();
  f_06011de8();
  f_0601187c();
  f_06011bd8();
  f_06011e60();
}

// The course's HudBlockList, each entry through the cell writer its selector names.
void draw_course_blocks() {
  // kCourseOffset4 is already a byte offset, four per course. The list is a count word followed by
  // 20-byte entries: source, destination, 16-bit width and height, base, and a byte offset into
  // kBlockWriters.
  orv::Machine& m = machine();
  const uint32_t list = m.read32(kHudBlockLists + uint16_t(m.read16(kCourseOffset4)));
  const uint32_t count = m.read32(list);
  require_loop_count(0x0601151C, count, "HudBlockList count");
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = list + 4 + 20 * i;
    const uint32_t source = m.read32(entry), destination = m.read32(entry + 4);
    const uint32_t w = uint16_t(m.read16(entry + 8)), h = uint16_t(m.read16(entry + 10));
    const uint32_t base = m.read32(entry + 12);
    const uint32_t writer = m.read32(kBlockWriters + m.read32(entry + 16));
    // The table yields a guest address, which is matched against the four native cell writers; a
    // new writer in the data needs a case here.
    switch (writer) {
      case 0x060056B4: f_060056b4(source, destination, w, h, base); break;
      case 0x060056BC: f_060056bc(source, destination, w, h, base); break;
      case 0x060056C4: f_060056c4(source, destination, w, h, base); break;
      case 0x06005704: f_06005704(source, destination, w, h, base); break;
      default: raise_unported(writer);
    }
  }
}

// The lap-count HUD's blocks: the frames, a label row per lap and the course's banner.
void draw_lap_count_blocks() {
  orv::Machine& m = machine();
  const int32_t laps = int16_t(m.read16(kLapCount));
  f_060056bc(0x0020060C, 0x25E2A534, 7, 5, 0x00100062);
  f_060056bc(0x0020060C, 0x25E2E534, 7, 5, 0x00100062);
  f_06005704(kCourseNameStart, 0x25E2A234, 18, 3, 0);
  // The lap count picks a table of 8-byte pairs, the source and the destination of each lap's
  // label. With 3 laps the pointer is read at 0x00298594 + 12 and pairs 0 to 2 are drawn.
  const uint32_t pairs = m.read32(0x00298594 + 4 * uint32_t(laps));
  for (int32_t i = 0; i < laps; ++i) {
    const uint32_t pair = pairs + 8 * uint32_t(i);
    f_060056bc(m.read32(pair), m.read32(pair + 4), 15, 2, 0x001003BE);
  }
  f_06005704(0x0010042A, m.read32(0x00298558 + 4 * uint32_t(laps)), 16, 2, 0);
  // A byte offset into 8-byte records: the banner's source word, then its base word.
  const uint32_t banner = uint16_t(m.read16(0x060AA884));
  f_060056bc(m.read32(0x0029853C + banner), 0x25E2E210, 36, 3, m.read32(0x00298540 + banner));
}

// The two-player HUD: both halves, the panel, the map blocks and the cars' time-display cells.
void draw_two_player_hud() {
  orv::Machine& m = machine();
  f_06011818();
  f_060119c0();
  f_06011bf8();
  f_06011bd8();
  f_060056c4(0x002000BC, 0x25E2A630, 20, 3, 0x00600822);
  f_060056c4(0x002000BC, 0x25E31430, 20, 3, 0x00600822);
  f_060056c4(0x00200078, 0x25E2B42C, 22, 3, 0x00600822);
  f_060056c4(0x00200078, 0x25E3062C, 22, 3, 0x00600822);
  // Each car record holds the addresses of its own display cells, so shared code can write for
  // either car. Player 2's lie 0x700 bytes, 14 HUD rows, below player 1's.
  m.write32(kPlayerCar1 + kSecondLineCells, 0x25E3A106);
  m.write32(kSecondCar + kSecondLineCells, 0x25E3A806);
  m.write32(kPlayerCar1 + kLapMessageCells, 0x25E3C0A0);
  m.write32(kSecondCar + kLapMessageCells, 0x25E3C7A0);
}

constexpr uint32_t kModeKindTable = 0x06005B84;
constexpr uint32_t kOnePlayerLoop = 0x06011170;
constexpr uint32_t kOnePlayerStates = 0x060112A8, kOnePlayerBase = 0x0601118E;
constexpr uint32_t kTwoPlayerStates = 0x06011164, kTwoPlayerBase = 0x06011120;
constexpr uint16_t kOnePlayerFrameWord = 0x2404, kTwoPlayerFrameWord = 0x3004;
constexpr uint8_t kOnePlayerSecondWait = 0x26, kTwoPlayerSecondWait = 0x32;
constexpr uint32_t kRacing = 0x060112B4, kPauseStart = 0x0601132C, kPauseMenu = 0x060113DC,
                   kPauseEnd = 0x0601149C, kLeave = 0x060114B4, kLeft = 0x060114D4;
constexpr uint32_t kSoundFlush = 0x06017580, kFadeStep = 0x060225DC, kVolumeFadeStep = 0x06017374;
constexpr uint32_t kHudUpdate = 0x060123F8;
constexpr uint32_t kFrameCounter = 0x060AA168, kFrameCounterWord = 0x060AA004;
constexpr uint8_t kScenePadsStarted = 0x40;  // the cars have started: Start is taken
constexpr uint8_t kRacePauseRequested = 2;

// race_end's bytes and successors.
constexpr uint32_t kRaceEndFlags = 0x060AA80D, kRaceFilesKept = 0x060AA825, kRaceEndBits = 0x060AA82A;
constexpr uint32_t kRaceEndTable = 0x06011200;
constexpr uint32_t kEndTwoPlayers = 0x0601120C, kEndChampionship = 0x0601121C, kEndOther = 0x06011234,
                   kEndTimeAttack = 0x0601124C;
constexpr uint32_t kAfterRace = 0x0602FF84, kRaceStart = 0x06010F0C, kTwoPlayerMenu = 0x0602B7E4,
                   kModeSelect = 0x0601F978, kPreRace = 0x06015408;
constexpr uint32_t kSoundSequenceReset = 0x06017080, kEnginesIdle = 0x06017548, kRaceOver = 0x06006A18,
                   kEnginesSilent = 0x0601753C, kSoundStop = 0x06017514, kRaceGivenUp = 0x06006BA8;

uint8_t scene_flags() { return machine().read8(kSceneFlags); }
void clear_scene_flags(uint8_t bits) { machine().write8(kSceneFlags, uint8_t(scene_flags() & ~bits)); }
void set_bits8(uint32_t address, uint8_t bits) { machine().write8(address, uint8_t(machine().read8(address) | bits)); }
void clear_bits8(uint32_t address, uint8_t bits) { machine().write8(address, uint8_t(machine().read8(address) & ~bits)); }

// The 60 Hz decision of a race loop's fresh entry.
void decide_race_rate() {
  orv::Machine& m = machine();
  // The rate is fixed here for the whole loop, and sub starts false so that the first frame is a
  // whole step.
  m.one_field = mode_allows_60hz() && (m.tick == 60 || m.full_step);
  m.sub = false;
}

// The 60 Hz end of a frame: the volume fade once a step, sub toggled while halving, one blank.
void wait_one_field() {
  orv::Machine& m = machine();
  // The step is tested before sub is toggled, so the fade belongs to the frame just run and not to
  // the next one.
  if (is_whole_step()) call_guest(kVolumeFadeStep);
  if (half_stepping()) m.sub = !m.sub;
  finish_blank_in_wait();
}

// Both rate flags are dropped before race_end, so what runs after the race doesn't inherit the
// halved steps.
void end_race_loop() {
  orv::Machine& m = machine();
  m.one_field = false;
  m.sub = false;
  race_end();
}

// The race end's successor by the game mode's case, d the pause choice and e the race kind.
void choose_after_left_race(uint8_t d, uint8_t e) {
  // race_end has already stored kAfterRace in kModePointer, so each path here that writes nothing
  // keeps that successor. Choice 2 restarts where the case allows it.
  orv::Machine& m = machine();
  const uint32_t t = known_jump_target(kRaceEndTable, uint32_t(orv::sext16(m.read16(kGameMode))), kRaceEndTable,
                                       {kEndTwoPlayers, kEndChampionship, kEndOther, kEndTimeAttack});
  switch (t) {
    case kEndTwoPlayers: m.write32(kModePointer, d == 2 ? kRaceStart : kTwoPlayerMenu); return;
    case kEndChampionship:
      // With race kind 2 nothing is stored, whatever the pause choice, and kAfterRace stands.
      if (e != 2) m.write32(kModePointer, d == 2 ? kRaceStart : kModeSelect);
      return;
    case kEndOther:
      if (e == 2 && d == 2) m.write32(kModePointer, kRaceStart);
      return;
    default:  // kEndTimeAttack
      // Undoes the bit that race_end has just set for choice 2; in this case the files are not
      // marked as kept.
      clear_bits8(kRaceFilesKept, 1);
      if (e == 2) {
        if (d == 2) {
          m.write32(kModePointer, kPreRace);
          m.write16(kCourseNumber, 0);
        }
      } else if (m.read16(kCourseNumber) != 3) {
        m.write16(kCourseNumber, 0);
        m.write32(kModePointer, d == 1 ? kModeSelect : kPreRace);
      }
      set_bits8(kRaceEndBits, 1);
  }
}

}  // namespace

// Looks up the mode's entry, with the mode as a byte offset, and accepts three values of it. The
// rate is thus bound to the table's entries and not to mode numbers.
bool mode_allows_60hz() {
  const int32_t entry = orv::sext16(machine().read16(kModeKindTable + uint32_t(orv::sext16(machine().read16(kGameMode)))));
  return entry == 12 || entry == 172 || entry == 308;
}

// The two-player loop runs its body before testing kSceneEnd, so a flag already set on entry still
// costs one frame. It flushes the sound after the race step, whereas race_loop does so before it.
void f_06011108() {
  orv::Machine& m = machine();
  decide_race_rate();
  do {
    store_frame_word(kTwoPlayerFrameWord);
    race_step(kTwoPlayerStates, kTwoPlayerBase);
    call_guest(kSoundFlush);
    call_guest(kFadeStep);
    if (m.one_field) {
      wait_one_field();
    } else {
      call_guest(kVolumeFadeStep);
      f_0600521c(kTwoPlayerSecondWait);
    }
  } while (!(scene_flags() & kSceneEnd));
  end_race_loop();
}

void f_06011170() { race_loop(false); }

// A fresh entry decides the rate; a resumed one keeps one_field and sub as they are and picks up
// at the end of a frame. frame_point is nonzero only during a frame's final wait, when the race
// step is already done.
void race_loop(bool resumed) {
  orv::Machine& m = machine();
  if (resumed) {
    m.frame_point = 0;
    // The resumed frame had only its end test left, so that test comes first; without it a race
    // that had just ended would run one more step.
    if (scene_flags() & kSceneEnd) return end_race_loop();
  } else {
    decide_race_rate();
  }
  do {
    store_frame_word(kOnePlayerFrameWord);
    call_guest(kSoundFlush);
    race_step(kOnePlayerStates, kOnePlayerBase);
    call_guest(kFadeStep);
    if (m.one_field) {
      m.frame_point = kOnePlayerLoop;
      wait_one_field();
    } else {
      call_guest(kVolumeFadeStep);
      finish_blank_in_wait();
      // Set only after the first blank and the volume fade, so that resuming from this point
      // repeats neither.
      m.frame_point = kOnePlayerLoop;
      f_0600520c(kOnePlayerSecondWait);
    }
    m.frame_point = 0;
  } while (!(scene_flags() & kSceneEnd));
  end_race_loop();
}

void enter_race_loop() { race_loop(true); }

// Maps the signed state byte through the guest's jump table to one of six known addresses. Racing
// is called natively; the others go through call_guest, so f_060113dc, f_060114b4 and f_060114d4
// are reached by their addresses.
void race_step(uint32_t table, uint32_t base) {
  const uint32_t state = uint32_t(orv::sext8(machine().read8(kRaceState)));
  const uint32_t t = known_jump_target(table, state, base, {kRacing, kPauseStart, kPauseMenu, kPauseEnd, kLeave, kLeft});
  if (t == kRacing) f_060112b4();
  else call_guest(t);
}

// One racing step. In halved stepping the in-between steps redraw only the speed, so the HUD
// update and both frame counters keep the pace of whole steps, while f_06005b78 and the pads are
// served every time.
void f_060112b4() {
  orv::Machine& m = machine();
  purge_cache();
  if (is_whole_step()) {
    call_guest(kHudUpdate);
    m.write32(kFrameCounter, m.read32(kFrameCounter) + 1);
    m.write16(kFrameCounterWord, uint16_t(m.read16(kFrameCounterWord) + 1));
  } else {
    draw_speed_by_mode();
  }
  purge_cache();
  f_06005b78();
  // Until the cars have started the presses are not looked at, but the clearing below still drops
  // them, so an early Start can't pause the race later.
  if (scene_flags() & kScenePadsStarted) {
    const uint16_t p = m.read16(kPadPressed1);
    f_060085ec(p);
    if (p & PauseMenu::kStart) {
      m.write8(kRaceState, kRacePauseRequested);
      m.write8(PauseMenu::kPlayer, 0);
    }
    const uint16_t q = m.read16(kPadPressed2);
    f_060085f4(q);
    // Player 2's Start counts only in game mode 10. If both press it in the same step this write
    // comes last, so player 2 owns the pause menu.
    if ((q & PauseMenu::kStart) && orv::sext16(m.read16(kGameMode)) == 10) {
      m.write8(kRaceState, kRacePauseRequested);
      m.write8(PauseMenu::kPlayer, 1);
    }
  }
  clear_pressed();
}

// Tells a race that ran out from one that was left. If the state is still racing, kModePointer is
// not touched here; otherwise a successor is chosen from the pause cursor and the race kind.
void race_end() {
  orv::Machine& m = machine();
  call_guest(kSoundSequenceReset);
  // The flag must go down here, since both race loops test it after each frame and would stop
  // after their first one next time.
  clear_scene_flags(kSceneEnd);
  set_bits8(kRaceEndFlags, 1);
  clear_bits8(kRaceFilesKept, 1);
  if (m.read8(kRaceState) == kRaceRacing) {
    call_guest(kEnginesIdle);
    call_guest(kRaceOver);
    return;
  }
  // The default successor has to be stored before choose_after_left_race, which overwrites it only
  // in some cases.
  m.write32(kModePointer, kAfterRace);
  const uint8_t d = m.read8(PauseMenu::kCursor), e = m.read8(kRaceKind);
  if (d == 2) set_bits8(kRaceFilesKept, 1);
  choose_after_left_race(d, e);
  call_guest(kEnginesSilent);
  call_guest(kSoundStop);
  call_guest(kRaceGivenUp);
}

// Reads only the pad of the player who paused. The cursor stays within 0 to 2, and both moves are
// tested in turn: Down and Up together cancel out at rows 0 and 1, but at row 2 only Up takes
// effect.
void f_060113dc() {
  orv::Machine& m = machine();
  const bool second = m.read8(PauseMenu::kPlayer) != 0;
  const uint16_t pressed = uint16_t(m.read16(second ? kPadPressed2 : kPadPressed1));
  const uint16_t held = uint16_t(m.read16(second ? kPadHeld2 : kPadHeld1));
  if (toggle_hidden(pressed, held)) return;
  uint8_t cursor = m.read8(PauseMenu::kCursor);
  if ((pressed & kPadDown) && cursor < 2) {
    m.write8(PauseMenu::kCursor, ++cursor);
    // Each move restarts the blink count from 0.
    m.write8(PauseMenu::kBlink, 0);
  }
  if ((pressed & kPadUp) && cursor > 0) {
    m.write8(PauseMenu::kCursor, --cursor);
    m.write8(PauseMenu::kBlink, 0);
  }
  // The next state comes from a byte table indexed by the cursor after any move in this same step.
  if (pressed & PauseMenu::kStart) m.write8(kRaceState, m.read8(PauseMenu::kRowStates + cursor));
  clear_pressed();
  f_06013bcc();
}

void f_060114b4() {
  clear_pressed();
  f_06013bc0();
  machine().write8(kRaceState, kRaceLeaving);
  f_0600585c(1);
}

// Polled each step: only when kSceneFade is down does it raise kSceneEnd, which lets the race loop
// finish.
void f_060114d4() {
  orv::Machine& m = machine();
  clear_pressed();
  if (!(m.read8(kSceneFlags) & kSceneFade)) m.write8(kSceneFlags, uint8_t(m.read8(kSceneFlags) | kSceneEnd));
}

// ----- HUD set-up by game mode -----

void f_0601151c() {
  orv::Machine& m = machine();
  f_0600f550(kHudLoadList);
  // The entry is a branch offset from 0x06011532, not a running number: 42 stands for 0x0601155C
  // and 138 for 0x060115BC. The default case reports the address in the same way.
  const uint32_t kind = uint16_t(m.read16(kHudKinds + uint16_t(m.read16(kGameMode))));
  uint16_t enable = kEnableTwoWord;
  switch (kind) {
    case 42:
      one_player_pieces();
      draw_course_blocks();
      enable = kEnableOnePlayer;
      break;
    case 138:
      one_player_pieces();
      draw_lap_count_blocks();
      enable = kEnableOnePlayer;
      break;
    case 302:
      f_060117dc();
      f_06011cbc();
      f_06011de8();
      f_060118b4();
      f_06011bd8();
      f_060056bc(0x002000F8, 0x25E2CC14, 34, 4, 0x00600A1E);
      break;
    case 354:
      f_060117dc();
      f_06012354(kPlayerCar1 + CarRecord::kRaceTimes + RaceTimes::kBestLap, kBestLapCells);
      f_06011cf8();
      f_06011988();
      f_06011bd8();
      break;
    case 398:
      draw_two_player_hud();
      break;
    default: raise_unported(0x06011532 + kind);
  }
  set_display_enable(enable);
}

// A playback gets no speed-unit label. The blink word starts lit, the value f_06011ecc also
// restores.
void f_060117dc() {
  orv::Machine& m = machine();
  if (m.read8(kRaceKind) != kRacePlayback) draw_unit_label(kUnitLabel);
  m.write16(kHudBlink, kHudBlinkLit);
}

void f_06011818() {
  for (uint32_t at : {0x25E3D118u, 0x25E3E818u, 0x25E3F118u, 0x25E3F818u}) draw_unit_label(at);
  machine().write16(kHudBlink, 0);
}

void f_0601187c() {
  f_060118a4(0x25E3A208, 6, 0x32E8);
  f_060118a4(0x25E3A088, 7, 0x3300);
  f_0600571c(0x32CC, 0x25E3A2C4, 7, 2, 0);
  f_060118a4(0x25E3A0C4, 5, 0x32F4);
  // The sixth cell of the run above: five cells from 0x25E3A0C4 end just before 0x25E3A0CE, and
  // 0x32F4 + 10 is 0x32FE.
  machine().write16(0x25E3A0CE, 0x32FE);
}

// Writes n neighbouring cells whose character numbers rise by 2: n = 6 from 0x32E8 ends with
// 0x32F2. Zero writes nothing.
void f_060118a4(uint32_t address, uint32_t n, uint32_t first) {
  for (uint32_t i = 0; i < n; ++i) machine().write16(address + 2 * i, uint16_t(first + 2 * i));
}

void f_060118b4() {
  f_060118a4(0x25E3A208, 6, 0x32E8);
  f_060118a4(0x25E3A088, 7, 0x3300);
  // The same 7 x 2 block as in f_0601187c, but one row lower and one cell to the left (128 - 2
  // bytes).
  f_0600571c(0x32CC, 0x25E3A342, 7, 2, 0);
  draw_frames();
  f_0601192c();
  f_060118fc(0x25E28984);
  f_060118fc(0x25E2C984);
}

// The first byte of the course best selects the label: 0, 0x40 or anything else. The last has a
// narrower label, 8 cells instead of 10.
void f_060118fc(uint32_t destination) {
  const uint8_t record_class = machine().read8(kPlayerCar1 + CarRecord::kRaceTimes + RaceTimes::kCourseBest);
  if (record_class == 0) f_06005704(0x00300478, destination, 10, 2, 0);
  else if (record_class == 0x40) f_060056c4(0x0029877C, destination, 10, 2, kLabelGlyphs);
  else f_060056c4(0x00298790, destination, 8, 2, kLabelGlyphs);
}

void f_0601192c() {
  f_06011960(0x25E28198);
  f_06011960(0x25E2C198);
  f_06011946(0x25E28188);
  f_06011946(0x25E2C188);
}

// The three labels lie 12 bytes apart; each model other than 0 and 1 takes the third.
void f_06011946(uint32_t destination) {
  const uint8_t model = machine().read8(kPlayerCar1 + CarRecord::kCarModel);
  f_06005704(0x0070052E + (model == 0 ? 0 : model == 1 ? 12 : 24), destination, 3, 2, 0);
}

void f_06011960(uint32_t destination) {
  orv::Machine& m = machine();
  // Two yes-or-no settings pick one of four labels 12 bytes apart; with both set the offset is 36,
  // giving 0x00200522.
  const uint32_t start = 0x002004FE + (m.read8(kPlayerCar1 + CarRecord::kTransmission) ? 12 : 0) +
                         (m.read8(kPlayerCar1 + CarRecord::kSetupKind) ? 24 : 0);
  f_06005704(start, destination, 3, 2, 0);
}

void f_06011988() {
  f_060118a4(0x25E3A088, 6, 0x32E8);
  f_06005704(kLabelGlyphs, 0x25E28410, 7, 1, 0);
  f_0601192c();
  draw_frames();
}

void f_060119c0() {
  orv::Machine& m = machine();
  constexpr uint32_t kHalf = 0x700;  // player 2's half lies 14 rows lower
  // With this byte set the lap count shown is the set-up's choice from kChosenLaps; otherwise
  // f_06011c54 draws it from kLapCount and leaves it out when that is 0.
  if (m.read8(kTwoPlayerMode) != 0) {
    const int32_t laps = m.read8(kChosenLaps);
    for (uint32_t half : {0u, kHalf}) {
      f_060118a4(0x25E3A3C6 + half, 7, 0x333C);
      f_0600571c(0x332C, 0x25E3A44A + half, 4, 2, 0);
      f_06012098(laps, 0x25E3A444 + half, 0x25E3A4C4 + half);
    }
    f_060118a4(0x25E3A088, 7, 0x3300);
    // Together these two calls write the same seven characters as player 1's row, 0x3300 to
    // 0x330C, one half lower.
    f_060118a4(0x25E3A788, 4, 0x3300);
    f_060118a4(0x25E3A790, 3, 0x3308);
  } else {
    for (uint32_t half : {0u, kHalf}) f_06011c54(0x25E3A3CE + half, 0x25E3A450 + half);
    for (uint32_t half : {0u, kHalf}) f_060118a4(0x25E3A34A + half, 3, 0x3326);
    f_060118a4(0x25E3A088, 6, 0x32E8);
    f_060118a4(0x25E3A788, 3, 0x32E8);
    f_060118a4(0x25E3A78E, 3, 0x32EE);
  }
  for (uint32_t half : {0u, kHalf}) f_060056d4(kLapFrame, 0x25E3A108 + half, 7, 2, kTallDigits);
  for (uint32_t half : {0u, kHalf}) f_0600571c(0x330E, 0x25E3A546 + half, 6, 2, 0);
  f_06012354(kPlayerCar1 + CarRecord::kRaceTimes + RaceTimes::kBestLap, 0x25E3A644);
  f_06012354(kSecondCar + CarRecord::kRaceTimes + RaceTimes::kBestLap, 0x25E3AD44);
}

// The lower panel, which the one-player HUDs use as well; f_06011bf8 draws the same panel 0x700
// bytes higher for the upper half.
void f_06011bd8() { draw_panel(0x25E3A984, 0x25E3AC9E); }

void f_06011bf8() { draw_panel(0x25E3A284, 0x25E3A59E); }

void f_06011c18() {
  draw_lap_label(0x25E3A14C);
  if (machine().read16(kGameMode) != 0) f_060056d4(0x06011C4C, 0x25E3A1CE, 1, 2, kTallDigits);
  else f_060056d4(0x06011C50, 0x25E3A1CE, 2, 2, kTallDigits);
}

void f_06011c54(uint32_t label, uint32_t number) {
  const int16_t laps = int16_t(machine().read16(kLapCount));
  if (laps == 0) return;
  draw_lap_label(label);
  // Only two numbers exist here: 5 laps has its own, and every other nonzero count takes the
  // other.
  f_060056d4(laps == 5 ? 0x06011C94 : 0x06011C90, number, 1, 2, kTallDigits);
}

void f_06011c98() {
  constexpr uint32_t kRows[3] = {0x25E3A3C2, 0x25E3A442, 0x25E3A4C2};
  uint32_t time = kPlayerCar1 + CarRecord::kRaceTimes + RaceTimes::kBestTimes;
  for (uint32_t i = 0; i < 3; ++i) {
    machine().write16(kRows[i], uint16_t(0x3336 + 2 * i));
    // f_06012354 returns the address of the next time, so the three best times are walked without
    // computing their offsets here.
    time = f_06012354(time, kRows[i]);
  }
}

void f_06011cbc() {
  const uint32_t times = kPlayerCar1 + CarRecord::kRaceTimes;
  f_06012354(times + RaceTimes::kBestLap, kBestLapCells);
  f_06012354(times + RaceTimes::kBestTimes, 0x25E3A442);
  f_06012354(times + RaceTimes::kCourseBest, 0x25E3A5C2);
}

void f_06011cdc(uint32_t times) { f_06011cde(times, kRecordBlink); }

// Starts the blink only if the first byte of the best lap is nonzero. The state is two bytes: the
// first is set to 2, the second gets bit 0 and keeps its other bits.
void f_06011cde(uint32_t times, uint32_t blink_state) {
  orv::Machine& m = machine();
  if (m.read8(times + RaceTimes::kBestLap) == 0) return;
  m.write8(blink_state, 2);
  m.write8(blink_state + 1, uint8_t(m.read8(blink_state + 1) | 1));
}

void f_06011cf8() {
  orv::Machine& m = machine();
  f_060056d4(kLapFrame, 0x25E3A108, 7, 2, kTallDigits);
  const int32_t laps = int16_t(m.read16(kLapCount));
  for (int32_t i = 0; i < laps; ++i) {
    f_060056d4(kLapFrame, 0x25E3A288 + kLapRowBytes * uint32_t(i), 7, 2, kTallDigits);
    // A label is four cells, so the next lap's characters start 8 higher: lap 3 (i = 2) uses
    // 0x331E at 0x25E3A484, two cells left of its frame.
    f_0600571c(0x330E + 8 * uint32_t(i), 0x25E3A284 + kLapRowBytes * uint32_t(i), 2, 2, 0);
  }
}

void f_06011d4c() {
  // Redraws the lap frames from the second lap on: with 3 laps, those at 0x25E3A388 and
  // 0x25E3A488. The first lap's frame is left alone, and a count of 1 or less draws nothing.
  const int32_t rows = int16_t(machine().read16(kLapCount)) - 1;
  for (int32_t i = 0; i < rows; ++i) f_060056d4(kLapFrame, 0x25E3A388 + kLapRowBytes * uint32_t(i), 7, 2, kTallDigits);
}

void f_06011de8() {
  orv::Machine& m = machine();
  f_06011cf8();
  if (m.read8(kRaceKind) != kRacePlayback) return;
  // Five times the four-byte course offset steps through lap records of 20 bytes. Game mode 4
  // takes the last race's times instead.
  uint32_t total = kResultsTotal, laps = kResultsLaps + 5 * uint16_t(m.read16(kCourseOffset4));
  if (m.read16(kGameMode) == 4) total = kLastRaceTotal, laps = kLastRaceTotal + 4;
  draw_big_time(m.read32(total), kTopUpper, kTopLower);
  const int32_t count = int16_t(m.read16(kLapCount));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t time = m.read32(laps + 4 * uint32_t(i));
    const uint32_t rows = kLapRows + 8 * uint32_t(i);
    // Bits 16 to 23 of the stored time are passed on their own, and kLapRows gives the addresses
    // of the row's upper and lower cells.
    f_0601220a((time >> 16) & 0xFF, time, kTallDigits, kTallTensMask, m.read32(rows), m.read32(rows + 4));
  }
}

// A playback leaves out the first block and the course name; the map and the last block are drawn
// in both cases.
void f_06011e60() {
  if (machine().read8(kRaceKind) != kRacePlayback) {
    f_060056bc(0x00200180, 0x25E28C18, 31, 4, 0x00600938);
    f_06005704(kCourseNameStart, 0x25E2A234, 18, 3, 0);
  }
  draw_course_map();
  f_060056bc(0x002000F8, 0x25E2CC14, 34, 4, 0x00600A1E);
}

void f_06011ea4() {
  call_guest(0x0600F354, 0x06011EC0);
  draw_course_map();
}

// Blinks only while the car's course quadrant is 0 and otherwise forces the word to lit. It flips
// when the low five bits of the frame counter are all set (31, 63, 95), so every 32 counts, and
// requests the sound only on going dark.
void f_06011ecc(uint32_t car) {
  orv::Machine& m = machine();
  uint16_t blink = kHudBlinkLit;
  if (m.read8(car + CarRecord::kCourseQuadrant) == 0) {
    blink = uint16_t(m.read16(kHudBlink));
    if ((m.read32(kRaceFrameCounter) & 31) == 31) {
      if (blink != 0) m.write8(kStreamRequest, kBlinkSound);
      blink = blink != 0 ? 0 : kHudBlinkLit;
    }
  }
  m.write16(kHudBlink, blink);
}

void f_06011ef8(uint32_t car) { f_06011efa(car, kGearCells); }

void f_06011efa(uint32_t car, uint32_t destination) {
  orv::Machine& m = machine();
  // A gear glyph is 3 x 3 cells with characters 2 apart, hence 18 per gear: gear 2 starts at
  // kGearGlyphs + 36, and its rows at +0, +6 and +12 from there.
  const uint16_t first = uint16_t(kGearGlyphs + 18 * m.read16(car + CarRecord::kGear));
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t c = 0; c < 3; ++c)
      m.write16(destination + kHudRow * r + 2 * c, uint16_t(first + 2 * (3 * r + c)));
}

// The place is handled as BCD, so below 16 means a single digit, whose tens cells are blanked to
// remove an older digit. First place has a glyph set of its own. Place 12 gives 0x12: the tens
// glyph at r1 and the glyph for 2 two cells further on.
void f_06011f2c(uint32_t car) {
  const uint32_t b = bcd_of(machine().read8(car + CarRecord::kPlace));
  const auto [r1, r2, r3] = kPlaceRows;
  uint32_t base = kBigDigits, offset = big_glyph(b);
  if (b < 16) {
    clear_big_tens(r1, r2, r3);
    if (b == 1) base = kFirstPlace, offset = 0;
  } else {
    f_06011f76(kBigTensOne, r1, kBigDigits, r2, r3);
  }
  f_06011f76(offset, r1 + 4, base, r2 + 4, r3 + 4);
}

// Draws a digit two cells wide and three high. Its characters run row by row, 4 per row, so the
// last cell is first + 10. The rows are given separately and need not be adjacent.
void f_06011f76(uint32_t offset, uint32_t row1, uint32_t base, uint32_t row2, uint32_t row3) {
  orv::Machine& m = machine();
  const uint16_t first = uint16_t(base + offset);
  const uint32_t rows[3] = {row1, row2, row3};
  for (uint32_t r = 0; r < 3; ++r) {
    m.write16(rows[r], uint16_t(first + 4 * r));
    m.write16(rows[r] + 2, uint16_t(first + 4 * r + 2));
  }
}

void f_06011f9c(uint32_t car, uint32_t row1, uint32_t row2, uint32_t row3) {
  // The lap index counts from 0 and the display from 1, so index 9 becomes 0x10 and takes the
  // two-digit path.
  const uint32_t b = bcd_of(int16_t(machine().read16(car + CarRecord::kLapIndex)) + 1);
  if (b < 16) clear_big_tens(row1, row2, row3);
  else f_06011f76(kBigTensOne, row1, kBigDigits, row2, row3);
  f_06011f76(big_glyph(b), row1 + 4, kBigDigits, row2 + 4, row3 + 4);
}

}  // namespace kelvarn::game
