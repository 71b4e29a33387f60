// page_06013000.cpp: routines at 0x06013000-0x06013fff.
#include "game/port/page_06013000.h"

#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/hud_glyphs.h"
#include "game/quirks.h"
#include "game/menu_work.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06011000.h"
#include "game/port/page_06012000.h"
#include "game/port/page_06016000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_0602e000.h"
#include "game/port_stop.h"
#include "game/race_finish.h"
#include "game/race_pause.h"
#include "game/sound_requests.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

// One 8 x 2 row of the pause menu with the given cell base.
void draw_pause_row(uint32_t row, uint32_t base) {
  // The two tables hold 32-bit addresses, so row 2 reads its source and its target 8 bytes in. The
  // row is not checked here and must lie within both tables.
  orv::Machine& m = machine();
  f_060056d4(m.read32(PauseMenu::kRowSources + 4 * row), m.read32(PauseMenu::kRowTargets + 4 * row), 8, 2, base);
}

// The high byte is a waiting message number and the low byte the passes left. 0x0500 asks for
// message 5; once it starts, the word becomes 45 with a zero high byte.
constexpr uint32_t kMessageRequest = 0xF2;  // u16 in the car record
constexpr uint32_t kMessageCells = 0x25E3D2A8;
constexpr uint32_t kMessageSources = 0x00298DE8;  // 16 bytes a message
constexpr uint32_t kMessageBase = 0x407A;
constexpr uint16_t kMessageShown = 45;  // the passes a message stays

constexpr uint32_t kWindowOne = 0x25F800C8;   // start x, start y, end x, end y
constexpr uint32_t kLapWindows = 0x06013B74;  // four words a lap
constexpr uint32_t kRaceFrameWord = 0x060AA004;
constexpr uint32_t kReplayBlock = 0x25E3CC3C, kReplayFirstCell = 0x41B4;

// The two-player HUD's constants.
constexpr uint32_t kMessageText = 0x80, kSecondLineText = 0xA8;  // RaceTimes: text built in RAM
// Two rows of ten 2-byte cells: the lower row starts at byte 20, and the second line's text at
// 0xA8 follows directly after these 40 bytes.
constexpr uint32_t kMessageTextBytes = 40, kMessageTextRow = 20;
constexpr uint32_t kLastShownSplit = 0x95998;
constexpr uint32_t kTwoPlayerMessages = 0x060AA307, kTwoPlayerShown = 0x060AA308;
constexpr uint32_t kBadgeOffset = 0x060AA024;  // u16: the leader badge's frame, 30 numbers each
constexpr uint32_t kBadgeFrame = 30, kBadgeLastFrame = 450;
constexpr uint32_t kPlaneSequence = 0x060AAAC4, kPlaneActive = 0x060AAAC5, kPlaneCount = 0x060AAAC6;
constexpr uint32_t kPlaneSequenceBase = 0x06013C70;
constexpr uint32_t kPlaneMessage = 0x25E3AC9C;
constexpr uint32_t kRecordBlink2 = 0x060AA304;
constexpr uint32_t kSpeedUpper1 = 0x25E3A598, kSpeedLower1 = 0x25E3A618, kGearCells1 = 0x25E3A510;

// ----- the finish sequences and the start signal -----
constexpr uint32_t kSignalModel = 0x06010710;  // (position, kind, value): the signal model
constexpr uint32_t kCdPlay = 0x0600F756, kCdSeekPaused = 0x0600F804;
// With whole steps of 2048, a wait of 0x10000 ends on step 33 (0x10800), because the limit must be
// passed and not just reached; 0x4000 ends on step 9.
constexpr uint32_t kSignalStep = 2048;         // a timer step at the 30 Hz rate
constexpr uint32_t kSignalLimit = 0x10000, kMusicLimit = 0x4000;
constexpr uint16_t kStartButton = 0x0800;
constexpr uint8_t kOnGrid = 4, kRacing = 6;
constexpr uint32_t kRacingController = 0x060062F4;
constexpr uint32_t kCourseMusic = 0x06013274, kResultMusic = 0x060133A8;  // CD track by course or choice
constexpr uint32_t kMusicChoice = 0x060AA828;  // byte
constexpr uint32_t kMusicLevel = 0x0604000C;   // byte: template 12's level for the music
constexpr uint32_t kReplayMusic = 0x060AFE00;  // byte: the replay music script's position
constexpr uint32_t kReplayTracks = 0x060140A8;  // byte per course: its CD track
constexpr uint32_t kLongerWait1 = 0x060AA01A;
constexpr uint16_t kEnableFinish = 17;

// A view of two guest words: the state at the block and the timer 4 bytes on. It caches nothing,
// so a read after a step sees the new values. The state is a byte offset into a table of 16-bit
// entries and therefore moves in twos.
struct Signal {
  uint32_t state() const { return machine().read32(block); }
  uint32_t timer() const { return machine().read32(block + 4); }
  void set(uint32_t state, uint32_t timer) const {
    machine().write32(block, state);
    machine().write32(block + 4, timer);
  }
  void set_timer(uint32_t timer) const { machine().write32(block + 4, timer); }
  uint32_t block;
};

// The start signal's timers: this field's share of a 30 Hz step, and the limit a step ends past,
// so that a step takes the same number of 30 Hz steps at either rate.
uint32_t advance_signal(Signal s) {
  const uint32_t timer = s.timer() + uint32_t(half_step(int32_t(kSignalStep)));
  s.set_timer(timer);
  return timer;
}
bool past_limit(uint32_t timer, uint32_t limit) {
  // The limit grows by the part of a step that this field did not add. With a half step of 1024,
  // the 0x10000 wait needs a timer above 0x10400, reached on field 66, which is the same 33 whole
  // steps.
  return timer > limit + kSignalStep - uint32_t(half_step(int32_t(kSignalStep)));
}

// One of the signal's counted waits: past the limit the next state with a new timer.
bool wait_to(Signal s, uint32_t next_state) {
  if (!past_limit(advance_signal(s), kSignalLimit)) return false;
  // The timer goes back to 0 because the next wait counts up from there; a leftover value would
  // shorten it.
  s.set(next_state, 0);
  return true;
}

void draw_signal(uint32_t position, uint32_t kind, uint32_t value) { call_guest(kSignalModel, position, kind, value); }

// A car routine word replaced, keeping its bit 0 (the second CPU).
void give_routine(uint32_t car, uint32_t field, uint32_t routine) {
  machine().write32(car + field, routine | (machine().read32(car + field) & 1));
}

void set_scene_bits(uint8_t set, uint8_t clear) {
  orv::Machine& m = machine();
  // Bits are cleared before others are set, so a bit named in both arguments ends up set. The
  // remaining scene flags keep their values.
  m.write8(kSceneFlags, uint8_t((m.read8(kSceneFlags) & ~clear) | set));
}

// The first wait's end: pausing allowed and the Start press that would pause now used up.
void allow_pause(uint32_t pressed) {
  set_scene_bits(kScenePauseAllowed, 0);
  machine().write16(pressed, uint16_t(machine().read16(pressed) & ~kStartButton));
}

// The go: the car moves, takes its racing controller and the race starts.
void give_go(uint32_t car, Signal s, uint32_t controller) {
  orv::Machine& m = machine();
  m.write16(car + CarRecord::kMoving, 1);
  // State 10 starts with an empty timer, since the music wait that follows counts from 0 to its
  // own limit.
  s.set(10, 0);
  give_routine(car, CarRecord::kController, controller);
  m.write8(car + CarRecord::kRaceState, kRacing);
}

void play_music(uint32_t track) {
  call_guest(kCdPlay, track, 15);
  f_06016fa4(machine().read8(kMusicLevel));
  f_06016f24(0);
}


// The first step of a two-player finish: pausing ends and the result screen and its CD track.
void start_two_player_finish(uint32_t timer, uint32_t track) {
  orv::Machine& m = machine();
  set_scene_bits(0, kScenePauseAllowed);
  f_06016f10(16);
  // Positions are byte offsets into a table of 16-bit entries, so 2 selects the second step. The
  // next pass continues there and this setup runs once.
  m.write32(FinishScript::kPosition, 2);
  m.write32(FinishScript::kTimer, timer);
  set_display_enable(kEnableFinish);
  call_guest(kCdPlay, track, 0);
  f_06016fa4(192);
}

void next_finish_step() { machine().write32(FinishScript::kPosition, machine().read32(FinishScript::kPosition) + 2); }

// The closing wait of a finish sequence: at the end of its timer the fade and the music's fade.
void finish_fade_wait() {
  orv::Machine& m = machine();
  // The timer is lowered before the test, so a value of 1 ends the wait in this pass. It must not
  // be 0 on entry: it would wrap to 0xFFFFFFFF and the wait would go on.
  const uint32_t left = m.read32(FinishScript::kTimer) - 1;
  m.write32(FinishScript::kTimer, left);
  if (left != 0) return;
  next_finish_step();
  f_0600585c(2);
  f_0601734c(1);
}

void end_once_faded() {
  // The script position stays where it is, so this step is polled each pass until the fade bit
  // drops, and only then is the end of the scene requested.
  if (!(machine().read8(kSceneFlags) & kSceneFade)) set_scene_bits(kSceneEnd, 0);
}

// State 8 and everything above it count as finished here, which is wider than the tests for one
// exact state elsewhere.
bool car_finished(uint32_t car) { return machine().read8(car + CarRecord::kRaceState) > 7; }

// Courses 1 to 3 have their own CD track in the replay.
bool course_track(uint32_t course) { return course >= 1 && course <= 3; }

// The message-plane sequence's two-phase timer: 0 on its first call (the count set), then 1 each
// pass, and 2 when the count ran out (the sequence's state then ends).
uint32_t plane_phase(uint16_t passes) {
  orv::Machine& m = machine();
  if (m.read8(kPlaneActive) == 0) {
    m.write8(kPlaneActive, 1);
    m.write16(kPlaneCount, passes);
    return 0;
  }
  const uint16_t left = uint16_t(m.read16(kPlaneCount) - 1);
  m.write16(kPlaneCount, left);
  if (left != 0) return 1;
  m.write8(kPlaneActive, 0);
  // Going back to sequence 0 makes the next pass of f_06013c64 run its resting state without help
  // from the caller.
  m.write8(kPlaneSequence, 0);
  return 2;
}

}  // namespace

// Sets one blink word for both halves of the screen from the two cars' quadrant fields, which is
// why the car argument is unused and one call a pass is enough.
void f_06013830(uint32_t) {
  orv::Machine& m = machine();
  const bool off1 = m.read8(kPlayerCar1 + CarRecord::kCourseQuadrant) != 0;
  const bool off2 = m.read8(kSecondCar + CarRecord::kCourseQuadrant) != 0;
  uint16_t blink = 0;
  if (!(off1 && off2)) {
    // Bit 256 belongs to player 1 and bit 512 to player 2, each lit while that car's quadrant is
    // 0; 768 is both together.
    const uint16_t lit = off1 ? 512 : off2 ? 256 : 768;
    blink = uint16_t(m.read16(kHudBlink));
    // The word toggles when the counter's low five bits are 31, so once in 32 counts. In between
    // it keeps its old value: if one car drops out while 768 is lit, its bit stays until the next
    // toggle. Sound 30 goes with switching on only.
    if ((m.read32(kRaceFrameCounter) & 31) == 31) {
      if (blink == 0) m.write8(kStreamRequest, 30);
      blink = blink != 0 ? 0 : lit;
    }
  }
  m.write16(kHudBlink, blink);
}

void f_06013a84(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t lap = uint16_t(m.read16(car + CarRecord::kLapIndex));
  // Each lap has four 16-bit words, so lap 2 reads from 16 bytes into the table. The lap index
  // must have a row there.
  for (uint32_t i = 0; i < 4; ++i) m.write16(kWindowOne + 2 * i, m.read16(kLapWindows + 8 * lap + 2 * i));
  const bool finished = m.read8(car + CarRecord::kRaceState) == 8;
  const bool view = m.read8(kRaceViewFlag) != 0;
  // Bit 3 of the frame word picks one of two phases, each 8 values long. One clears the replay
  // block and the other draws it, and the window control changes in step. A finished car turns the
  // window off in both phases.
  if (m.read16(kRaceFrameWord) & 0x08) {
    m.write16(kWindowControl, finished ? 0 : view ? 136 : 10);
    f_06005840(0, kReplayBlock, 12, 3, kHudRow);
  } else {
    m.write16(kWindowControl, (view || finished) ? 0 : 130);
    f_0600571c(kReplayFirstCell, kReplayBlock, 12, 3, 0);
  }
}

void f_0601308c(uint32_t car) {
  orv::Machine& m = machine();
  const uint16_t request = uint16_t(m.read16(car + kMessageRequest));
  // While the mirror flag is set the request is left alone, so neither a waiting message nor a
  // running countdown moves on.
  if (m.read8(kMirrorFlag) != 0 || request == 0) return;
  if (m.read8(car + CarRecord::kCourseQuadrant) == 0) {
    // Dropping the low byte ends a message being shown, since its high byte is already 0. A
    // waiting one such as 0x0500 survives and starts once the quadrant is no longer 0.
    m.write16(car + kMessageRequest, request & 0xFF00);
    f_060130e4();
  } else if ((request & 0xFF) == 0) {
    const uint32_t message = request >> 8;
    m.write8(kStreamRequest, uint8_t(message));
    // This overwrites the message number. The cells drawn below stay on screen by themselves until
    // the countdown clears them 45 passes later.
    m.write16(car + kMessageRequest, kMessageShown);
    f_0600575c(kMessageSources + 16 * message, kMessageCells, 4, 4, 128, kMessageBase);
  } else {
    // Only the low byte is above zero here, so the subtraction cannot borrow from the high byte. A
    // word of 0x0501 becomes 0x0500: the cells are cleared and message 5 starts on the next pass.
    m.write16(car + kMessageRequest, uint16_t(request - 1));
    if ((request & 0xFF) == 1) f_060130e4();
  }
}

void f_060130e4() { f_06005840(0, kMessageCells, 4, 4, 128); }

void f_0601310c(uint32_t car, uint32_t block, uint32_t signal) {
  const Signal s{block};
  // The state picks a 16-bit distance from 0x06013118, and the cases below are those distances. A
  // distance with no case stops with the address it leads to.
  const uint32_t entry = uint16_t(machine().read16(0x06013120 + s.state()));
  uint32_t kind = 0;
  switch (entry) {
    case 20: return draw_signal(signal, f_0601312c(car, block), 0);
    case 64:
      f_06013158(block);
      return draw_signal(signal, 3, 0);
    case 108: kind = f_06013184(block); break;
    case 140: kind = f_060131a4(block); break;
    case 172:
      f_060131c4(car, block);
      kind = 1;
      break;
    case 232: kind = f_06013200(car, block); break;
    default: raise_unported(0x06013118 + uint32_t(int16_t(entry)));
  }
  // The kind is worked out in an earlier statement because the step also changes the timer. Inside
  // one call the order of the arguments is not fixed, and the old timer could be drawn.
  draw_signal(signal, kind, s.timer());
}

uint32_t f_0601312c(uint32_t car, uint32_t block) {
  orv::Machine& m = machine();
  f_06016a10();
  m.write8(car + CarRecord::kRaceState, kOnGrid);
  // The wait is 25 whole steps, or 104 when the longer wait is flagged; f_06013158 counts it down.
  Signal{block}.set(2, m.read8(kLongerWait1) ? 104 : 25);
  return 3;
}

void f_06013158(uint32_t block) {
  const Signal s{block};
  if (!is_whole_step()) return;
  const uint32_t left = s.timer() - 1;
  s.set_timer(left);
  if (left != 0) return;
  allow_pause(kPadPressed1);
  machine().write8(kStreamRequest, 32);
  // Only the state is written, as the timer has just reached the 0 that the next wait needs.
  machine().write32(block, 4);
}

uint32_t f_06013184(uint32_t block) {
  if (wait_to(Signal{block}, 6)) machine().write8(kStreamRequest, 33);
  return 3;
}

uint32_t f_060131a4(uint32_t block) {
  if (wait_to(Signal{block}, 8)) machine().write8(kStreamRequest, 34);
  return 2;
}

void f_060131c4(uint32_t car, uint32_t block) {
  const Signal s{block};
  if (!past_limit(advance_signal(s), kSignalLimit)) return;
  machine().write16(kSignalPhase, 2);
  give_go(car, s, kRacingController);
  machine().write8(kStreamRequest, 35);
}

uint32_t f_06013200(uint32_t car, uint32_t block) {
  orv::Machine& m = machine();
  const Signal s{block};
  if (!past_limit(advance_signal(s), kMusicLimit)) return 0;
  s.set(10, 0);
  // A nonzero game mode takes the track by the music choice, otherwise by the course number. Both
  // index the same byte table without a range check.
  const uint32_t index = m.read16(kGameMode) != 0 ? m.read8(kMusicChoice) : uint16_t(m.read16(kCourseNumber));
  play_music(m.read8(kCourseMusic + index));
  m.write16(kSignalPhase, 6);
  give_routine(car, CarRecord::kDrawRoutine, 0x06006754);
  // This replaces the state 10 set above, so the block is left at state 0 with timer 0, while the
  // car's draw routine is changed in the same pass.
  m.write32(block, 0);
  return 0;
}

// Runs one step of the start signal for either player and returns what to draw, leaving the
// drawing to the caller. The config supplies the addresses, pad word and waits that differ between
// the players.
SignalDraw run_post_finish_control(const StartSignalConfig& config, uint32_t car, uint32_t block) {
  orv::Machine& m = machine();
  const Signal s{block};
  // The table entry becomes a full code address so that both players' tables can be matched
  // against the config. The two middle waits are matched by fixed addresses because they are the
  // same for both.
  const uint32_t target = config.code_base + uint32_t(int16_t(m.read16(config.states + s.state())));
  if (target == config.start) {
    if (config.course_effect) f_06016a10();
    m.write8(car + CarRecord::kRaceState, kOnGrid);
    // The extra wait counts only together with the longer wait: an extra of 20 gives 124 steps
    // when the flag is set, and 25 when it is not.
    s.set(2, m.read8(config.longer_wait) ? 104 + uint16_t(m.read16(config.wait_extra)) : 25);
    return {3, 0};
  }
  if (target == config.first_wait) {
    if (is_whole_step()) {
      // The last step is recognised at 1, before the count is lowered. The state moves to 4 and
      // the line after the block brings the timer to 0 in the same pass.
      if (s.timer() == 1) {
        allow_pause(config.pressed);
        m.write8(kStreamRequest, 32);
        m.write32(block, 4);
      }
      s.set_timer(s.timer() - 1);
    }
    return {3, 0};
  }
  if (target == 0x06013184) {
    const uint32_t kind = f_06013184(block);
    return {kind, s.timer()};
  }
  if (target == 0x060131A4) {
    const uint32_t kind = f_060131a4(block);
    return {kind, s.timer()};
  }
  if (target == config.go) {
    if (past_limit(advance_signal(s), kSignalLimit)) {
      give_go(car, s, config.controller);
      m.write8(kStreamRequest, 35);
    }
    return {1, s.timer()};
  }
  if (target == config.music) {
    if (past_limit(advance_signal(s), kMusicLimit)) {
      s.set(10, 0);
      const bool bit = m.read8(0x060AA826) & 2;
      const bool no_extra = m.read16(config.wait_extra) == 0;
      // With the bit set, either config starts the music only if its extra wait is 0. With the bit
      // clear, a config without music_when_set starts it whatever the extra wait is, and one with
      // it does not.
      if (config.music_when_set ? (bit && no_extra) : (!bit || no_extra)) f_06013374();
      give_routine(car, CarRecord::kDrawRoutine, config.draw);
      m.write32(block, 0);
    }
    return {0, s.timer()};
  }
  raise_unported(target);
}

void f_0601327c(uint32_t car, uint32_t block, uint32_t signal) {
  const SignalDraw d = run_post_finish_control(kStartSignalPlayer1, car, block);
  draw_signal(signal, d.kind, d.value);
}

void f_06013374() { play_music(machine().read8(kResultMusic + machine().read8(kMusicChoice))); }

void f_060133b0(uint32_t car, uint32_t block, uint32_t signal) {
  const SignalDraw d = run_post_finish_control(kStartSignalPlayer2, car, block);
  draw_signal(signal, d.kind, d.value);
}

// Runs the split message of one car in a two-player race. The text is built once in the car's own
// RAM block, and the blink states then copy it to the screen or clear the cells, so the time is
// not formatted again.
void f_06013508(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t block = car + CarRecord::kRaceTimes;
  // The cars' bits, 1 and 2, in the bytes shared by both players.
  const uint8_t own = car == kPlayerCar1 ? 1 : 2;
  const uint32_t entry = uint16_t(m.read16(0x0601351C + m.read8(block + RaceTimes::kMessageState)));
  const bool second_line = m.read8(block + RaceTimes::kLapRestarted) != 0;
  const uint32_t text = block + kMessageText, line = block + kSecondLineText;
  const uint32_t text_cells = m.read32(car + kLapMessageCells), line_cells = m.read32(car + kSecondLineCells);
  const uint8_t countdown = m.read8(block + RaceTimes::kMessageCountdown);
  switch (entry) {
    case 30: return;
    case 34: {
      m.write8(block + RaceTimes::kMessageState, 4);
      // A count of 1 makes the next pass act at once instead of waiting.
      m.write8(block + RaceTimes::kMessageCountdown, 1);
      const uint32_t split = m.read32(block + RaceTimes::kSplitDifference);
      uint32_t base = 0x107A, sign = 13;
      // Bit 31 is the sign and the rest the size of the difference, so 0x80000123 is 0x123 with a
      // minus. It selects the sign cell and the cell base; the values set above are for a
      // difference above zero.
      if (split & 0x80000000) base = 0x007A, sign = 12;
      else if (split == 0) base = 0x207A, sign = 14;
      if (m.read8(block + RaceTimes::kOverLimit) != 0 || (split & 0x7FFFFFFF) > kLastShownSplit) {
        // Zeroed text keeps the blink running unchanged but with empty cells, for a time over the
        // limit or too large to show.
        for (uint32_t i = 0; i < kMessageTextBytes; i += 4) m.write32(text + i, 0);
      } else {
        f_06012780(split, sign, base, kTallTensMask, text, text + kMessageTextRow);
      }
      if (second_line) {
        const uint32_t lap = uint16_t(m.read16(car + CarRecord::kLapIndex));
        // The second line is 8 cells of 2 bytes wide, so its lower row starts 16 bytes in, not 20
        // as in the first line.
        f_060127bc(m.read32(block + RaceTimes::kRaceTime + 4 * lap), 0x207A, kTallTensMask, line, line + 16);
      }
      const uint8_t request = m.read8(kTwoPlayerMessages);
      // The request covers both cars and is taken over by the first car to get here. The other car
      // then finds it 0 and draws its text once, but its blink still obeys the bits now held in
      // the shown byte.
      if (request != 0) {
        m.write8(kTwoPlayerShown, request);
        m.write8(kTwoPlayerMessages, 0);
      } else {
        f_060056dc(text, text_cells, 10, 2, 0);
      }
      return;
    }
    case 194:
    case 210: {
      if (countdown != 1) {
        m.write8(block + RaceTimes::kMessageCountdown, uint8_t(countdown - 1));
        return;
      }
      const bool show = entry == 194;
      // While this car's bit is set its first line is neither drawn nor cleared, so whatever else
      // occupies those cells stays. The second line blinks regardless.
      if (!(m.read8(kTwoPlayerShown) & own)) {
        if (show) f_060056dc(text, text_cells, 10, 2, 0);
        else f_06005840(0, text_cells, 10, 2, kHudRow);
      }
      if (second_line) {
        if (show) f_060056dc(line, line_cells, 8, 2, 0);
        else f_06005840(0, line_cells, 8, 2, kHudRow);
      }
      m.write8(block + RaceTimes::kMessageState, uint8_t(m.read8(block + RaceTimes::kMessageState) + 2));
      // The count belongs to the state just entered: shown text stays 10 passes, cleared text 8.
      m.write8(block + RaceTimes::kMessageCountdown, show ? 10 : 8);
      return;
    }
    case 226:
      // Only this car's bit is released; the other player's message may still be running.
      m.write8(kTwoPlayerShown, uint8_t(m.read8(kTwoPlayerShown) & ~own));
      m.write8(block + RaceTimes::kMessageCountdown, 0);
      m.write8(block + RaceTimes::kMessageState, 0);
      if (second_line) {
        m.write8(block + RaceTimes::kLapRestarted, 0);
        f_060056dc(0x06013638, line_cells, 8, 2, 0);
      }
      return;
    default: raise_unported(0x0601351A + uint32_t(int16_t(entry)));
  }
}

void f_06013744(uint32_t car, uint32_t bit, uint32_t rows) {
  orv::Machine& m = machine();
  const uint32_t block = car + CarRecord::kRaceTimes;
  const uint32_t cells = m.read32(car + kLapMessageCells);
  const uint8_t state = m.read8(block + RaceTimes::kMessageState);
  // Worked out for every state, but stored only by the states that call step.
  const uint8_t left = uint8_t(m.read8(block + RaceTimes::kMessageCountdown) - 1);
  auto draw = [&](uint32_t time_field) {
    f_06012780(m.read32(block + time_field), 13, 0x107A, kTallTensMask, cells, cells + kHudRow);
  };
  // Counts one pass and returns true on the pass where the count runs out, after moving to the
  // next state and loading the new count. Callers draw or clear on that pass only.
  auto step = [&](uint8_t reload) {
    m.write8(block + RaceTimes::kMessageCountdown, left == 0 ? reload : left);
    if (left == 0) m.write8(block + RaceTimes::kMessageState, uint8_t(state + 2));
    return left == 0;
  };
  const uint32_t entry = uint16_t(m.read16(0x06013758 + state));
  switch (entry) {
    case 30:
      // With no message running, the best time is redrawn on each pass where this car's flash bit
      // is set.
      if (m.read8(kFlashRequests) & bit) draw(RaceTimes::kBestTimes + 4);
      return;
    case 66:
      m.write8(block + RaceTimes::kMessageState, 4);
      m.write8(block + RaceTimes::kMessageCountdown, 1);
      return draw(RaceTimes::kBestTimes + 8);
    case 78:
      if (step(10)) draw(RaceTimes::kBestTimes + 8);
      return;
    case 94:
      // deviation: the console clears 2^32 rows for a count of 0; none are cleared.
      if (step(8) && rows != 0) f_06005840(0, cells, 10, rows, kHudRow);
      return;
    case 110:
      m.write8(block + RaceTimes::kMessageCountdown, 0);
      m.write8(block + RaceTimes::kMessageState, 0);
      m.write8(block + RaceTimes::kLapRestarted, 0);
      return;
    default: raise_unported(0x06013756 + uint32_t(int16_t(entry)));
  }
}

// Runs the finish script of a two-player race from both car records, so the car argument is
// unused.
void f_06013874(uint32_t) {
  orv::Machine& m = machine();
  const uint32_t entry = uint16_t(m.read16(0x06013884 + m.read32(FinishScript::kPosition)));
  const bool done1 = m.read8(kPlayerCar1 + CarRecord::kRaceState) == kCarFinishedState;
  const bool done2 = m.read8(kSecondCar + CarRecord::kRaceState) == kCarFinishedState;
  switch (entry) {
    case 14:
      start_two_player_finish(210, 6);
      m.write8(kStreamRequest, kFinishSound);
      // The car that is still racing gets the value 2. When player 1 is done it is the second car,
      // otherwise player 1.
      if (!(done1 && done2)) m.write16((done1 ? kSecondCar : kPlayerCar1) + CarRecord::kMoving, 2);
      return;
    case 118:
    case 134: {
      next_finish_step();
      // Both of these steps also take one from the timer, so of the 210 set at the start 208 are
      // left for the fade wait when each runs once.
      m.write32(FinishScript::kTimer, m.read32(FinishScript::kTimer) - 1);
      if (entry == 118) return;
      // Player 2 comes first if player 1 is not done, or if both are done and player 2's time is
      // smaller. Equal times go to player 1.
      const bool second_first = !done1 || (done2 && m.read32(kSecondCar + CarRecord::kRaceTimes + RaceTimes::kRaceTime) <
                                                        m.read32(kPlayerCar1 + CarRecord::kRaceTimes + RaceTimes::kRaceTime));
      m.write16(kNbg0ScrollY, second_first ? 512 : 256);
      return;
    }
    case 222: return finish_fade_wait();
    case 254: return end_once_faded();
    default: raise_unported(0x06013882 + uint32_t(int16_t(entry)));
  }
}

void f_06013994(uint32_t car) {
  orv::Machine& m = machine();
  // Read as signed because the last two steps lie before this table and are shared with
  // f_06013874: 0x060139A2 - 66 and 0x06013882 + 222 are both 0x06013960.
  const int16_t entry = int16_t(m.read16(0x060139A4 + m.read32(FinishScript::kPosition)));
  switch (entry) {
    case 10:
      start_two_player_finish(90, 7);
      // The lap-count race has its winner from car 1 alone: if its time ran out the scroll is 512,
      // otherwise 256.
      m.write16(kNbg0ScrollY, m.read8(car + CarRecord::kRaceState) == kCarTimeOver ? 512 : 256);
      return;
    case -66: return finish_fade_wait();
    case -34: return end_once_faded();
    default: raise_unported(0x060139A2 + uint32_t(int32_t(entry)));
  }
}

void f_06013a4c(uint32_t car, uint32_t destination) {
  orv::Machine& m = machine();
  if (m.read8(car + CarRecord::kPlace) != 1) return f_06005828(destination, 5, 3, 256);
  // The badge moves on even counts only, which halves its speed.
  if (m.read32(kRaceFrameCounter) & 1) return;
  uint32_t offset = uint16_t(m.read16(kBadgeOffset)) + kBadgeFrame;
  // Offsets run 0, 30, up to 450, which is 16 frames; 480 goes back to 0. The offset is shared by
  // both cars and is advanced by the leader's call alone, so the animation carries on when the
  // lead changes.
  if (offset > kBadgeLastFrame) offset = 0;
  m.write16(kBadgeOffset, uint16_t(offset));
  f_06005704(0x00700002 + offset, destination, 5, 3, 0);
}

void f_06013aec() {
  orv::Machine& m = machine();
  // The last four of these words land on kWindowOne, which f_06013a84 rewrites by lap, so a call
  // here resets that window to the table's values.
  for (uint32_t i = 0; i < 8; ++i) m.write16(0x25F800C0 + 2 * i, m.read16(0x06013B6C + 2 * i));
}

void f_06013ba4() {
  orv::Machine& m = machine();
  // Clears byte by byte from the cursor to the flags, both included. It relies on the menu's state
  // bytes being contiguous, and a field placed between them is cleared as well.
  for (uint32_t a = PauseMenu::kCursor; a <= PauseMenu::kFlags; ++a) m.write8(a, 0);
  f_06013bb0();
}

void f_06013bb0() { f_060056d4(PauseMenu::kBlockSource, PauseMenu::kBlock, 8, 8, PauseMenu::kCellBase); }

void f_06013bc0() { f_06005840(0, PauseMenu::kBlock, 8, 8, 128); }

void f_06013bcc() {
  orv::Machine& m = machine();
  const uint8_t cursor = m.read8(PauseMenu::kCursor);
  if (cursor != m.read8(PauseMenu::kDrawnRow)) {
    // The row left behind is redrawn without the highlight; otherwise it would keep whichever look
    // the blink last gave it. Restarting the blink shows the new row highlighted at once.
    draw_pause_row(m.read8(PauseMenu::kDrawnRow), PauseMenu::kCellBase);
    m.write8(PauseMenu::kDrawnRow, cursor);
    m.write8(PauseMenu::kBlink, 0);
  }
  const uint8_t passes = m.read8(PauseMenu::kBlink);
  m.write8(PauseMenu::kBlink, uint8_t(passes + 1));
  // Bit 3 of the pass count gives 8 passes highlighted and 8 plain. The byte wraps at 256, a
  // multiple of 16, so the rhythm does not jump.
  draw_pause_row(cursor, PauseMenu::kCellBase | ((passes & 0x08) ? 0 : PauseMenu::kHighlight));
}

// One pass of the message-plane sequence. States 2, 4 and 12 time themselves and fall back to 0,
// while 0, 6, 8 and 10 write the same settings each pass until the sequence byte changes.
void f_06013c64(uint32_t x) {
  orv::Machine& m = machine();
  const uint8_t state = m.read8(kPlaneSequence);
  switch (state) {
    case 0:
      m.write16(kPlaneEnableShadow, 20);
      m.write16(kNbg0ScrollX, 512);
      m.write32(kNbg0ScrollY, 768);
      m.write16(kNbg2ScrollY, 0);
      // Bit 3 of the frame word alternates between clearing and drawing the message, so it blinks
      // in spans of 8 values.
      if (m.read16(kRaceFrameWord) & 0x08) f_06005840(0, kPlaneMessage, 16, 2, kHudRow);
      else f_0600571c(0x4228, kPlaneMessage, 16, 2, 0);
      return;
    case 2:
      // Phase 0 switches the display over and phase 2 restores it; the passes in between change
      // nothing.
      switch (plane_phase(150)) {
        case 0: return set_display_enable(24);
        case 2: return set_display_enable(20);
        default: return;
      }
    case 4:
      switch (plane_phase(150)) {
        case 0: return m.write16(kNbg2ScrollY, 256);
        case 2: return m.write16(kNbg2ScrollY, 0);
        default: return;
      }
    case 6:
      m.write16(kNbg0ScrollX, 512);
      m.write16(kNbg0ScrollY, 512);
      m.write16(kPlaneEnableShadow, 1);
      return;
    case 8:
    case 10:
      m.write32(kNbg0ScrollX, 0);
      m.write16(kNbg0ScrollY, state == 8 ? 512 : 768);
      m.write16(kPlaneEnableShadow, 1);
      return;
    case 12:
      f_0602e638();
      switch (plane_phase(255)) {
        case 0:
          m.write16(kNbg0ScrollX, 512);
          m.write32(kNbg0ScrollY, 0);
          return set_display_enable(17);
        case 2:
          m.write16(kNbg0ScrollX, 512);
          m.write32(kNbg0ScrollY, 768);
          return set_display_enable(20);
        default: return;
      }
    default:
      // States without a case run as guest code. The table's signed entries are distances from the
      // table itself, so the same base is used to read the entry and to form the address.
      call_guest(kPlaneSequenceBase + uint32_t(int16_t(m.read16(kPlaneSequenceBase + state))), x);
  }
}

void f_06013e50(uint32_t car, uint32_t block) {
  orv::Machine& m = machine();
  const Signal s{block};
  const uint32_t entry = uint16_t(m.read16(0x06013E5C + s.state()));
  // These timers advance by a whole step every pass, at either rate.
  auto advance = [&](uint32_t limit) {
    s.set_timer(s.timer() + kSignalStep);
    return s.timer() > limit;
  };
  switch (entry) {
    case 14:
      m.write8(car + CarRecord::kRaceState, kOnGrid);
      return s.set(2, 25);
    case 30:
      s.set_timer(s.timer() - 1);
      if (s.timer() != 0) return;
      // The Start press is dropped here, but pausing is not allowed as it is in allow_pause.
      m.write16(kPadPressed1, uint16_t(m.read16(kPadPressed1) & ~kStartButton));
      return m.write32(block, 4);
    case 54:
    case 78:
      if (advance(kSignalLimit)) s.set(entry == 54 ? 6 : 8, 0);
      return;
    case 102:
      if (advance(kSignalLimit)) give_go(car, s, kRacingController);
      return;
    case 146:
      if (!advance(kMusicLimit)) return;
      give_routine(car, CarRecord::kDrawRoutine, 0x06006848);
      // Only the state is reset. The timer keeps its last value, which the first step replaces
      // with 25.
      return m.write32(block, 0);
    default: raise_unported(0x06013E5A + uint32_t(int16_t(entry)));
  }
}

void f_06013f30(uint32_t car, uint32_t block, uint32_t signal) {
  orv::Machine& m = machine();
  const Signal s{block};
  const uint32_t course = uint16_t(m.read16(kCourseNumber));
  const uint32_t entry = uint16_t(m.read16(0x06013F44 + s.state()));
  switch (entry) {
    case 20: {
      m.write8(car + CarRecord::kRaceState, kOnGrid);
      // Courses 1 to 3 only seek to their track here and play it at the go, while course 0 starts
      // its music at once. Other courses request no track in either place.
      if (course_track(course)) {
        call_guest(kCdSeekPaused, m.read8(kReplayTracks + course));
      } else if (course == 0) {
        call_guest(kCdPlay, 14, 15);
        f_06016fa4(192);
        m.write8(kStreamRequest, 38);
        m.write8(kReplayMusic, 6);
      }
      const bool longer = m.read8(kLongerWait1) != 0;
      s.set(2, longer ? 104 : 25);
      // The flag is used up here, after it was read, so the longer wait applies to one start.
      if (longer) m.write8(kLongerWait1, 0);
      return draw_signal(signal, 3, 0);
    }
    case 164:
      if (is_whole_step()) {
        if (s.timer() == 1) {
          allow_pause(kPadPressed1);
          m.write32(block, 4);
        }
        s.set_timer(s.timer() - 1);
      }
      return draw_signal(signal, 3, 0);
    case 200:
    case 228:
      // The result is not needed, since these waits request no sound. The kind drawn follows the
      // state on entry, and the timer is read after the step, so the pass that ends a wait draws
      // timer 0.
      wait_to(s, entry == 200 ? 6 : 8);
      return draw_signal(signal, entry == 200 ? 3 : 2, s.timer());
    case 256:
      if (past_limit(advance_signal(s), kSignalLimit)) {
        m.write16(kSignalPhase, 2);
        give_go(car, s, kRacingController);
        if (course_track(course)) {
          call_guest(kCdPlay, m.read8(kReplayTracks + course), 15);
          f_06016fa4(192);
          f_06016fbc(86);
          m.write8(kReplayMusic, 2);
        }
      }
      return draw_signal(signal, 1, s.timer());
    case 368:
      if (past_limit(advance_signal(s), kMusicLimit)) {
        s.set(0, 0);
        give_routine(car, CarRecord::kDrawRoutine, 0x0600680C);
        m.write16(kSignalPhase, 6);
      }
      return draw_signal(signal, 0, s.timer());
    default: raise_unported(0x06013F3C + uint32_t(int16_t(entry)));
  }
}

void update_two_player_hud() {
  orv::Machine& m = machine();
  const uint32_t car1 = kPlayerCar1, car2 = kSecondCar;
  const bool lap_count = m.read8(kTwoPlayerMode) != 0;
  // As soon as either car is finished the finish script takes over each pass, and none of the HUD
  // below is updated any more.
  if (car_finished(car1) || car_finished(car2)) return lap_count ? f_06013994(car1) : f_06013874(car1);
  f_06013a4c(car1, 0x25E28290);
  f_06012088(car1, kSpeedUpper1, kSpeedLower1);
  if (lap_count) {
    const bool odd = m.read32(kRaceFrameCounter) & 1;
    // The leader's message loses 3 rows on odd counts. The 0 given otherwise tells f_06013744 to
    // advance its blink without clearing.
    auto flash_rows = [&](uint32_t car) { return odd && m.read8(car + CarRecord::kPlace) == 1 ? 3u : 0u; };
    // In this mode one call draws the shared time in both halves; the other mode draws each car's
    // own time.
    f_060122dc();
    f_06011efa(car1, kGearCells1);
    f_06013744(car1, 1, flash_rows(car1));
    f_060129c4(car1, kRecordBlink, 0x25E3A644);
    f_06013830(car1);
    f_06013a4c(car2, 0x25E29090);
    f_06011ef8(car2);
    f_06012084(car2);
    f_06013744(car2, 2, flash_rows(car2));
  } else {
    f_060122bc(car1, kTopUpper, kTopLower);
    f_06011efa(car1, kGearCells1);
    f_06011f9c(car1, 0x25E3A3C6, 0x25E3A446, 0x25E3A4C6);
    f_06013508(car1);
    f_060129c4(car1, kRecordBlink, 0x25E3A644);
    f_06013830(car1);
    f_06013a4c(car2, 0x25E29090);
    f_06011ef8(car2);
    f_06012084(car2);
    f_060122bc(car2, kTopUpper2, kTopLower2);
    f_06011f9c(car2, 0x25E3AAC6, 0x25E3AB46, 0x25E3ABC6);
    f_06013508(car2);
  }
  f_060129c4(car2, kRecordBlink2, 0x25E3AD44);
}

}  // namespace kelvarn::game
