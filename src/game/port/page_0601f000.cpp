// page_0601f000.cpp: routines at 0x0601f000-0x0601ffff.
#include "game/port/page_0601f000.h"

#include <algorithm>

#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_0600e000.h"
#include "game/port/page_06016000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06024000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "game/save_odd_pads.h"
#include "game/scene_loop.h"
#include "game/screen_loops.h"
#include "game/sh2_onchip.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Runs two screens on the machine's memory: a replay of the recorded race, and the mode select
// with its countdown. The replay is set up by f_0601f048 and looped by f_0601f0a0 until a chain of
// frame hooks, which also turns the text pages, sets the scene-end flag. Its camera is looked up
// again at each camera step from car 1's track position. The mode select is set up by f_0601f978
// and looped by f_0601fac4, going from fade-in to choice, blink and fade-out through the routine
// address in MenuWork::kState. Hooks and states hand over by storing the next routine's address,
// so the order lives in those words.
orv::Machine& machine() { return orv::Machine::instance(); }
int32_t s16_at(uint32_t address) { return orv::sext16(machine().read16(address)); }

// ----- the replay race -----

constexpr uint32_t kCar1Draw = kPlayerCar1 + CarRecord::kDrawRoutine;
constexpr uint32_t kDrawWithStart = 0x060066F8, kDrawPlain = 0x06006848;
constexpr uint32_t kReplayCamera = 0x0601F4AE, kReplayCameraStep = 0x0601F4C8;
constexpr uint32_t kRecordedPads = 0x060AFE0C;       // u32: the recorded run's pad buffer
constexpr uint32_t kRecordedTime = 0x060AFE55;       // BCD minutes, seconds, hundredths
constexpr uint32_t kNextScreen = 0x060D0024;
constexpr uint32_t kHookCounter = 0x060D009C;
constexpr uint32_t kCamera1Shaking = 0x060AA9EA;     // s16: player 1's CameraState +58
constexpr uint32_t kRaceFrameCount = 0x060AA168, kStepCount = 0x060AA004;
constexpr uint32_t kSoundFlags = 0x060AA80D, kRetry = 0x060AA825;
constexpr uint32_t kCarControllers = 0x06005E84, kStartGrid = 0x06006214, kCamera1Step = 0x06005E20;
constexpr uint32_t kPositionList = 0x060067D0, kCar1Sections = 0x06006668, kPlaces = 0x0600CAD0;
constexpr uint32_t kSoundFlush = 0x06017580, kVolumeFadeStep = 0x06017374, kFieldHook = 0x0601DBE4;
constexpr uint32_t kRaceFrameStep = 0x06005B78, kVolumeFade = 0x0601734C;
// Both count thirtieths of a second: the cap is 90 seconds and the lead 3 seconds.
constexpr int32_t kTimeCap = 2700, kTimeLead = 90;
// Rounded up, so that the high word of the product does not fall one short on exact results: 10
// hundredths give 3, not 2.
constexpr int32_t kThreeTenths = 0x4CCCCCCD;  // 0.3 x 2^32

// One frame of the replay: on the second half of a halved step car 1's drawing skips the start
// sequence, and comes back after the step unless the step changed it.
void replay_frame_step() {
  orv::Machine& m = machine();
  const uint32_t draw = m.read32(kCar1Draw);
  // The lowest bit of the draw word is ignored in the comparison and carried over into the
  // replacement, so 0x060066F9 becomes 0x06006849 for the step.
  if (second_half() == 0 || (draw & ~1u) != kDrawWithStart) {
    call_guest(kRaceFrameStep);
    return;
  }
  const uint32_t plain = kDrawPlain | (draw & 1);
  m.write32(kCar1Draw, plain);
  call_guest(kRaceFrameStep);
  // If the word no longer holds the replacement, the step has chosen a new drawing routine, and
  // putting the old one back would undo that choice.
  if (m.read32(kCar1Draw) == plain) m.write32(kCar1Draw, draw);
}

// ----- the replay cameras -----

constexpr uint32_t kCameraTables = 0x002A2000;   // by course: u32 position table, u32 camera table
constexpr uint32_t kCameraCourse = 0x060D0089;   // byte
constexpr uint32_t kTrackPosition = kPlayerCar1 + CarRecord::kLapMarker;
constexpr uint32_t kCameraKinds = 0x0601F4DC;    // u32 routine by kind
constexpr uint32_t kChaseCamera = 0x0600FC5C, kLookingCamera = 0x0601F4E8, kFixedCamera = 0x0601F4F8;
constexpr uint32_t kFocalLength = 0x060D008A;    // u16: 224 to 768
constexpr uint32_t kCameraLoadList = 0x0601F3D4;
constexpr uint32_t kApplyFocal = 0x06018684;
constexpr uint32_t kShaking = 58;                // s16 of the CameraState
constexpr uint16_t kZoomHeld = 0x2010, kZoomIn = 0x0080, kZoomOut = 0x0008;

// ----- the text pages -----

constexpr uint32_t kPageLists = 0x002BE000;    // u32 by page: the page's item list
constexpr uint32_t kGlyphs = 0x002BE3D0;       // u32 by glyph: w, h, then w x h cells
constexpr uint32_t kSecondGlyphs = 0x002BE450;
constexpr uint32_t kPageColours = 0x002BE864, kPageColours2 = 0x002BEA64;
constexpr uint32_t kTextLoadList = 0x0601F378, kWalkLoadList = 0x0600F550;
constexpr uint32_t kPageNumber = 0x060D01C0, kFieldsLeft = 0x060D01C4, kFieldsPerPage = 0x060D01C8;
constexpr uint32_t kNameTable = 0x25E3C000, kPageRowsEnd = 0x25E3CE00;  // 28 rows of 64 cells
constexpr uint32_t kRowBytes = 128;
// Rounded down, so exact multiples of 11 come out one lower: 99 gives 8, while 100 gives 9.
constexpr int32_t kEleventh = 0x1745D174;  // 2^32 / 11
constexpr int32_t kLastPage = 10;

// Writes the block's w x h cells plus a base from a cell address, rows a name-table row apart;
// twice the block's width.
uint32_t draw_block(uint32_t table, int32_t glyph, uint32_t cell, uint32_t base) {
  orv::Machine& m = machine();
  const uint32_t block = m.read32(table + 4 * uint32_t(glyph));
  const int32_t w = orv::sext16(m.read16(block)), h = orv::sext16(m.read16(block + 2));
  uint32_t source = block + 4;
  // Source cells are packed row after row, so the source runs on across rows while the destination
  // jumps 128 bytes. A width or height of zero or less writes nothing.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x, source += 2)
      m.write16(cell + kRowBytes * uint32_t(y) + 2 * uint32_t(x), m.read16(source) + base);
  // In bytes, two to a cell, so a caller can add it to the cell address to reach the place of the
  // next glyph.
  return 2 * uint32_t(w);
}

// Steps that one of the 11 pages stays up. The total from f_0601f2e8 is at most 2790, which gives
// 253.
uint32_t fields_per_page(uint32_t total) { return uint32_t(orv::dmuls_hi(int32_t(total), kEleventh)); }

}  // namespace

// ----- the ending's replay race -----

void f_0601f048() {
  orv::Machine& m = machine();
  purge_cache();
  m.write32(kCar1Draw, kDrawWithStart);
  call_guest(kCarControllers);
  call_guest(kStartGrid);
  call_guest(kCamera1Step);
  call_guest(kPositionList);
  // The replay camera goes in only after a first pass over the controllers, grid, camera and
  // position list. The calls below then repeat the controllers, camera step and position list with
  // it in place.
  m.write32(kPlayer1Camera, kReplayCamera);
  call_guest(kCarControllers);
  call_guest(kCamera1Step);
  call_guest(kCar1Sections);
  call_guest(kPositionList);
  call_guest(kPlaces);
  f_0600585c(0);
}

// The replay's loop. In a halved run the counters, the volume fade and the field hook advance on
// whole steps only, so they keep their rate, while the frame step and f_060225dc run on both
// halves.
void f_0601f0a0() {
  orv::Machine& m = machine();
  const uint32_t pads = m.read32(kRecordedPads);
  bool recorded_at_60 = false;
  // Tries the four halfword offsets 0, 2, 4 and 6 of the recorded pads and stops at the first odd
  // pad found. One hit is enough to run the loop in half steps, whatever full_step says.
  for (uint32_t k = 0; k < 8 && !recorded_at_60; k += 2) recorded_at_60 = find_odd_pad(pads + k).has_value();
  m.one_field = recorded_at_60 || m.full_step;
  m.sub = false;
  const bool halved = m.one_field;
  do {
    store_frame_word(0x2404);
    call_guest(kSoundFlush);
    // Without halving each pass counts as whole, and is_whole_step is not asked.
    const bool whole = !halved || is_whole_step();
    if (whole) {
      m.write32(kRaceFrameCount, m.read32(kRaceFrameCount) + 1);
      m.write16(kStepCount, m.read16(kStepCount) + 1);
    }
    f_060225dc();
    if (whole) {
      call_guest(kVolumeFadeStep);
      call_guest(kFieldHook);
    }
    purge_cache();
    if (halved) replay_frame_step();
    else call_guest(kRaceFrameStep);
    // Cleared after the frame step has had its chance to read them and before the wait, so this
    // pass's presses are not left over for the next one.
    m.write16(kPadPressed1, 0);
    m.write16(kPadPressed2, 0);
    // The end flag is tested after the wait, so the pass in which a hook sets it is still
    // completed.
    wait_scene_frame(halved);
  } while (!(m.read8(kSceneFlags) & kSceneEnd));
  leave_scene_loop();
  m.write8(kSoundFlags, m.read8(kSoundFlags) | 1);
  // Only the lowest bit changes in this byte and in the one before it; their other bits are kept.
  m.write8(kRetry, m.read8(kRetry) & ~1u);
  m.write8(kRaceKind, 0);
  m.write32(kModePointer, m.read32(kNextScreen));
}

// First link of the hook chain: it works out the page time, draws page 0 and hands over to
// f_0601f25e. That hook turns the pages, f_0601f27a starts the fades, and f_0601f29c waits and
// ends the scene.
void f_0601f230() {
  orv::Machine& m = machine();
  m.write32(kHookCounter, 0);
  f_0601f3f0(f_0601f2e8());
  m.write32(kFrameHook, 0x0601F25E);
}

void f_0601f25e() {
  // The page timer stands still while player 1's camera shakes, so the pages then last longer than
  // the computed total.
  if (s16_at(kCamera1Shaking) != 0) return;
  if (f_0601f404() != 0) machine().write32(kFrameHook, 0x0601F27A);
}

void f_0601f27a() {
  orv::Machine& m = machine();
  f_0602253c(0, 255, 12);
  call_guest(kVolumeFade, 10);
  m.write32(kFrameHook, 0x0601F29C);
  // f_0601f29c adds one before it compares, so starting from 1 it sets the scene-end flag on its
  // 59th call, when the count reaches 60.
  m.write32(kHookCounter, 1);
}

void f_0601f29c() {
  orv::Machine& m = machine();
  const auto count = int32_t(m.read32(kHookCounter) + 1);
  m.write32(kHookCounter, uint32_t(count));
  if (count > 59) m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
}

// Length of the text in thirtieths of a second, from the recorded time. The cap applies before the
// lead is added: 0:45.50 gives 1350 + 15 + 90 = 1455, while 1:30.50 gives 2715, capped to 2700,
// plus 90 = 2790.
uint32_t f_0601f2e8() {
  orv::Machine& m = machine();
  const int32_t minutes = int32_t(f_0601d740(uint8_t(m.read8(kRecordedTime))));
  const int32_t seconds = int32_t(f_0601d740(uint8_t(m.read8(kRecordedTime + 1))));
  const int32_t hundredths = int32_t(f_0601d740(uint8_t(m.read8(kRecordedTime + 2))));
  const int32_t fields = minutes * 1800 + seconds * 30 + orv::dmuls_hi(hundredths, kThreeTenths);
  return uint32_t(std::min(fields, kTimeCap) + kTimeLead);
}

void f_0601f32a() {
  call_guest(kWalkLoadList, kTextLoadList);
  f_0601d694(kPageColours, 0x060B8200, 128);
  f_0601d694(kPageColours2, 0x060B8400, 32);
}

void f_0601f3f0(uint32_t total) {
  orv::Machine& m = machine();
  const uint32_t per_page = fields_per_page(total);
  m.write32(kFieldsPerPage, per_page);
  m.write32(kFieldsLeft, per_page);
  // The page number has to be stored before the call below, which reads it to find the page to
  // draw.
  m.write32(kPageNumber, 0);
  f_0601f42a();
}

// Counts one step of the current page and returns 1 once page 10 has had its time. With 132 steps
// a page, the page turns on the 132nd call and the result becomes 1 on the 1452nd.
uint8_t f_0601f404() {
  orv::Machine& m = machine();
  const int32_t left = int32_t(m.read32(kFieldsLeft) - 1);
  if (left <= 0) {
    m.write32(kFieldsLeft, m.read32(kFieldsPerPage));
    m.write32(kPageNumber, m.read32(kPageNumber) + 1);
    // The turn past page 10 is drawn as well, so entry 11 of the page lists is read before the
    // caller learns that the pages are over.
    f_0601f42a();
  } else {
    m.write32(kFieldsLeft, uint32_t(left));
  }
  return int32_t(m.read32(kPageNumber)) > kLastPage ? 1 : 0;
}

// Clears the 28 rows two cells at a time, then draws the page's items. An item is a signed byte
// offset into the name table, a cell base and glyph codes up to a zero byte; an offset of -1 ends
// the list.
void f_0601f42a() {
  orv::Machine& m = machine();
  for (uint32_t a = kNameTable; a < kPageRowsEnd; a += 4) m.write32(a, 0);
  uint32_t item = m.read32(kPageLists + 4 * m.read32(kPageNumber));
  for (;;) {
    const int32_t offset = orv::sext16(m.read16(item));
    if (offset == -1) break;
    const uint32_t end = f_0601f460(item, kNameTable + uint32_t(offset));
    // An item starts with a halfword, so an odd end is rounded up: a header, two glyphs and the
    // zero take 7 bytes, and the next item begins at 8.
    item = (end + 1) & ~1u;
  }
}

// Draws one item from left to right and returns the address after its zero byte. Glyph codes are
// signed bytes, so 0x80 and above would index below the table. An empty text draws nothing and
// returns item + 5.
uint32_t f_0601f460(uint32_t item, uint32_t cell) {
  orv::Machine& m = machine();
  const uint32_t base = m.read16(item + 2);
  uint32_t at = item + 4;
  for (int32_t glyph = orv::sext8(m.read8(at)); glyph != 0; glyph = orv::sext8(m.read8(++at)))
    cell += draw_block(kGlyphs, glyph, cell, base);
  return at + 1;
}

uint32_t f_0601f484(uint32_t glyph, uint32_t cell, uint32_t base) {
  return draw_block(kSecondGlyphs, int32_t(glyph), cell, base);
}

// ----- the replay cameras and the zoom -----

void f_0601f3ac() { call_guest(kWalkLoadList, kCameraLoadList); }

// The replay camera's first call: it points the camera at the car whatever kind the table gives,
// then stores the step routine so that later calls start there. The inner scope releases its stack
// word before the step takes one of its own.
void f_0601f4ae(uint32_t matrix, uint32_t state) {
  orv::Machine& m = machine();
  m.write16(kFocalLength, 512);
  {
    const PortStackFrame out(4);
    f_0601f51c(out.address());
    f_0601f542(m.read32(out.address()), state);
  }
  m.write32(state, kReplayCameraStep);  // the CameraState's routine word
  // f_0601f25e holds the page timer while this word is not zero.
  m.write16(state + kShaking, 0);
  f_0601f4c8(matrix, state);
}

// Looks the camera up anew on each call, so the view cuts as soon as car 1's position selects
// another entry. The routine address read from the table is matched against the three known ones,
// and another value is reported as unported.
void f_0601f4c8(uint32_t, uint32_t state) {
  orv::Machine& m = machine();
  f_0601f66c();
  const PortStackFrame out(4);
  const uint32_t kind = f_0601f51c(out.address());
  const uint32_t params = m.read32(out.address());
  const uint32_t routine = m.read32(kCameraKinds + 4 * kind);
  if (routine == kChaseCamera) call_guest(kChaseCamera, state);
  else if (routine == kLookingCamera) f_0601f4e8(params, state);
  else if (routine == kFixedCamera) f_0601f4f8(params, state);
  else raise_unported(routine);
}

// Aims again at the car's present position on each call. The matrix comes last because f_0601f56e
// takes the position and angles from the state.
void f_0601f4e8(uint32_t params, uint32_t state) {
  f_0601f542(params, state);
  f_0600ebe4(state);
  f_0601f56e(state);
}

// The parameters hold three position words and, from +12, three angle halfwords, all copied
// unchanged, so the view does not follow the car.
void f_0601f4f8(uint32_t params, uint32_t state) {
  orv::Machine& m = machine();
  for (uint32_t k = 0; k < 12; k += 4) m.write32(state + CameraState::kX + k, m.read32(params + k));
  for (uint32_t k = 0; k < 6; k += 2) m.write16(state + CameraState::kPitch + k, m.read16(params + 12 + k));
  f_0600ebe4(state);
  f_0601f56e(state);
}

// Finds the camera for car 1's track position: returns its kind and stores its parameters' address
// in *out. A position byte of 5 picks the entry at cameras + 20, with the kind at +0 and an offset
// at +2. That offset counts from the start of the camera table, not from the entry.
uint32_t f_0601f51c(uint32_t out) {
  orv::Machine& m = machine();
  const uint32_t course = kCameraTables + 8 * m.read8(kCameraCourse);
  const uint32_t positions = m.read32(course), cameras = m.read32(course + 4);
  const uint32_t entry = cameras + 4 * m.read8(positions + m.read16(kTrackPosition));
  m.write32(out, cameras + m.read16(entry + 2));
  return uint32_t(s16_at(entry));
}

void f_0601f542(uint32_t params, uint32_t state) {
  orv::Machine& m = machine();
  for (uint32_t k = 0; k < 12; k += 4) m.write32(state + CameraState::kX + k, m.read32(params + k));
  const PortStackFrame second(4);
  const uint32_t first = f_0601ba6c(params, kPlayerCar1 + CarRecord::kX, second.address());
  // The negated angles are cut to 16 bits, so 0x0400 is stored as 0xFC00 and f_0601f56e reads it
  // back as -1024.
  m.write16(state + CameraState::kPitch, 0u - first);
  m.write16(state + CameraState::kYaw, 0u - m.read32(second.address()));
  m.write16(state + CameraState::kRoll, 0);
}

// Builds the view matrix from the state and hands it to the slave's matrix stack. The order of
// mirror, pitch, yaw and the move by minus the position matters, as swapping a turn with the move
// gives another view. The roll is not used here.
void f_0601f56e(uint32_t state) {
  orv::Machine& m = machine();
  const uint32_t matrix = f_06017d18();
  if (m.read8(kMirrorFlag) != 0) f_06017f34(matrix);
  f_06017f76(matrix, uint32_t(s16_at(state + CameraState::kPitch)));
  f_06017fc2(matrix, uint32_t(s16_at(state + CameraState::kYaw)));
  f_06017dbc(matrix, 0u - m.read32(state + CameraState::kX), 0u - m.read32(state + CameraState::kY),
             0u - m.read32(state + CameraState::kZ));
  f_06017d88(matrix, kSlaveMatrixStack);
}

void f_0601f66c() {
  f_0601f680(kFocalLength);
  call_guest(kApplyFocal, machine().read16(kFocalLength));
}

// Changes the focal length while both kZoomHeld bits are held, on whole steps only so that halving
// does not double the speed. Zooming in wins if both directions are held. From 512, the limit of
// 768 is reached in 16 steps and 224 in 18.
void f_0601f680(uint32_t word) {
  orv::Machine& m = machine();
  const uint32_t held = m.read16(kPadHeld1);
  if ((held & kZoomHeld) != kZoomHeld || !is_whole_step()) return;
  const auto w = int32_t(int16_t(m.read16(word)));
  // The bounds keep the last step from overshooting: 752 goes to 768 by adding 16, and 753 or more
  // is set to 768.
  if (held & kZoomIn) m.write16(word, uint32_t(w < 753 ? w + 16 : 768));
  else if (held & kZoomOut) m.write16(word, uint32_t(w >= 240 ? w - 16 : 224));
}

// Applies the shortest focal length without changing the stored word.
void f_0601f6d0() { call_guest(kApplyFocal, 224); }

namespace {

// MenuWork words of the countdown and the mode select's blink.
constexpr uint32_t kPeriod = MenuWork::kBase + 0xBA;       // u16: the countdown's step length
// The countdown and the blink share this word and MenuWork::kTimer, which works because the
// countdown is not stepped in the blink states.
constexpr uint32_t kOnesDigit = MenuWork::kBase + 0xC0;    // u16; the blink phase during the blink
constexpr uint32_t kBlinkDestination = MenuWork::kBase + 0x60;
constexpr uint32_t kBlinkWords = MenuWork::kBase + 0x64;
constexpr uint32_t kBlinkSourceA = MenuWork::kBase + 0x68, kBlinkSourceB = MenuWork::kBase + 0x6C;
constexpr uint32_t kBlinkBase = MenuWork::kBase + 0x70;
constexpr uint32_t kAfterBlink = MenuWork::kBase + 0x74;   // u32: the state when the blink is done
constexpr uint32_t kBlinkKind = MenuWork::kBase + 0x78;    // u16: 2 the second pair of steps
constexpr uint32_t kPad16 = MenuWork::kBase + 0x10;        // u16 half of kPad the screen start clears
constexpr uint32_t kLastEntry = MenuWork::kBase + 0xEE;    // byte: entry chosen last time
constexpr uint32_t kKeepDigits = MenuWork::kBase + 0x102;  // byte: 1 the digits stay lit

constexpr uint32_t kChosenEntry = 0x06040010;  // u16, kept across games
constexpr uint32_t kPad1Axis = 0x060AA99C;     // byte: player 1's first axis, 127 the centre
constexpr uint32_t kDigitBlocks = 0x0601F81C;  // u32 per digit: its tile block before relocation
// Added with 32-bit wrap-around, it lowers an address by 0x021BFE00: 0x0240DF54 becomes
// 0x0024E154.
constexpr uint32_t kScreenBase = 0xFDE40200;   // relocation of the screen data read from disc
constexpr uint32_t kTensCells = 0x25E3A0CA, kOnesCells = 0x25E3A0D0;
constexpr uint32_t kDigitSize = 0x00030003;    // 3 x 3 cells

constexpr uint32_t kDisplayOff = 0x06005560, kPadSetUp = 0x06005310, kDisplayInit = 0x0600460C,
                   kFrontEndKex2 = 0x06015E40, kSongStart = 0x060173AC, kClearCommands = 0x060181B8,
                   kDisplayOn = 0x0600553C;
constexpr uint32_t kScreenPictures = 0x0602169C, kFramePicture = 0x060215DC;
constexpr uint32_t kFadeStep = 0x060225DC;
constexpr uint32_t kModeSelectLoop = 0x0601FAC4, kFadeInState = 0x0601FB44, kChoiceState = 0x0601FB6E,
                   kBlinkStart = 0x0601FEA4, kBlinkState = 0x0601FF0C;
constexpr uint32_t kMainMenu = 0x06022894, kCarSelect = 0x06020010;
// The same byte as kSoundFlags: the replay's end sets its lowest bit and keeps the rest, while the
// mode select writes the whole byte.
constexpr uint32_t kMenuReturn = 0x060AA80D;  // byte: 1 the main menu is entered from a screen
constexpr uint8_t kConfirmEffect = 42;

// The blink tables: the chosen entry's blink record, and the step of each phase (+8 for kind 2).
constexpr uint32_t kBlinkRecords = 0x0601FD58, kBlinkEntry0 = 0x0601FD20, kBlinkEntry1 = 0x0601FD3C;
constexpr uint32_t kBlinkSteps = 0x0601FF74;
constexpr uint32_t kCopyA = 0x0601FF88, kCopyB = 0x0601FF9C, kBlockA = 0x0601FFB0, kClearB = 0x0601FFC4;

// The race choices the screen start resets, and their values.
struct ChoiceByte {
  uint32_t address;
  uint8_t value;
};
constexpr ChoiceByte kChoiceDefaults[] = {
    {0x060AA80A, 0}, {0x060AA809, 0}, {0x060AA81B, 2}, {0x060AA820, 2}, {0x060AA811, 0}, {0x060AA82E, 0},
};

uint16_t word(uint32_t address) { return machine().read16(address); }

// Entry 0 or 1: cursor, game mode, the kept choice and the cursor frame around the entry.
void choose_entry(uint16_t entry, uint16_t game_mode, uint32_t frame, uint32_t placement) {
  orv::Machine& m = machine();
  m.write16(MenuWork::kCursor, entry);
  m.write16(kGameMode, game_mode);
  // The blink and the loop's exit read this word, not the cursor, to learn what was chosen.
  m.write16(kChosenEntry, entry);
  f_06022784(0, frame, 0x00130012);
  f_06022832(f_06022864(placement, kScreenBase), kScreenBase);
}

// Used by both the confirm button and the run-out countdown. It only prepares the blink and its
// sound; the screen is left after the blink and the fade.
void confirm() {
  f_0601fc4e();
  f_06016fbc(kConfirmEffect);
}

}  // namespace

// Starts the countdown and draws its first number at once. The period is kept in a second word
// because the timer itself counts down and has to be reloaded.
void f_0601f6e0(uint16_t steps, uint16_t period) {
  orv::Machine& m = machine();
  m.write16(MenuWork::kCountdownSteps, steps);
  m.write16(MenuWork::kTimer, period);
  m.write16(kPeriod, period);
  call_guest(kFramePicture);
  f_0601f770();
}

// Steps the countdown and returns 0xFFFFFFFF when the number 0 has had its full period, otherwise
// 0, half steps included. With 11 steps of 60 it shows 11 down to 0, so it runs out after 12 x 60
// = 720 whole steps.
uint32_t f_0601f714() {
  orv::Machine& m = machine();
  if (!is_whole_step()) return 0;
  const uint16_t timer = word(MenuWork::kTimer);
  m.write16(MenuWork::kTimer, uint16_t(timer - 1));
  if (timer != 1) return 0;
  m.write16(MenuWork::kTimer, word(kPeriod));
  const uint16_t steps = word(MenuWork::kCountdownSteps);
  if (steps == 0) return 0xFFFFFFFF;
  m.write16(MenuWork::kCountdownSteps, uint16_t(steps - 1));
  f_0601f770();
  return 0;
}

// Draws the number as two digits, so it has to stay below 100: a larger one would make the tens
// index run past digit 9.
void f_0601f770() {
  const uint16_t n = word(MenuWork::kCountdownSteps);
  f_0601f7ec(n / 10, kTensCells, kScreenBase);
  f_0601f7ec(n % 10, kOnesCells, kScreenBase);
  machine().write16(kOnesDigit, n % 10);
}

// The cell base of digit d is 0x2000 + 20d: a digit of -1 gives 0x1FEC.
void f_0601f7ec(uint32_t digit, uint32_t address, uint32_t base) {
  // Digit 3 takes its block address from 0x0601F828 and uses cell base 0x203C.
  const uint32_t block = machine().read32(kDigitBlocks + 4 * digit) + base;
  f_0601d938(block, address, 0x2000 + 20 * digit);
}

// Resets a group of settings. kChosenEntry at 0x06040010 is not among them, so the last choice
// survives.
void f_0601f844() {
  orv::Machine& m = machine();
  for (uint32_t a : {0x060A88C0u, 0x060A887Au, 0x0604001Au, 0x06040020u, 0x06040026u, 0x06040028u}) m.write16(a, 0);
  for (uint32_t a : {0x06040012u, 0x06040014u, 0x06040016u}) m.write16(a, 1);
  for (uint32_t a : {0x060A88EEu, 0x060A88EFu, 0x060A88F0u}) m.write8(a, 127);
  m.write8(0x0604002A, 0);
  for (uint32_t a = 0x0604002D; a <= 0x0604003A; ++a) m.write8(a, 0);
  m.write8(0x0604003B, 3);
  m.write8(0x0604003C, 0);
  m.write8(0x0604003D, 0);
}

// Sets up the mode select and points the mode at its loop. The countdown starts at 11 with 60
// whole steps a number, and the fade from 255 to 0 is set going before the display is turned on.
void f_0601f978() {
  orv::Machine& m = machine();
  for (uint32_t routine : {kDisplayOff, kPadSetUp, kDisplayInit, kFrontEndKex2}) call_guest(routine);
  call_guest(kSongStart, 0, 40);
  m.write32(kModePointer, kModeSelectLoop);
  call_guest(kClearCommands);
  m.write16(0x25F800F8, 0x0306);
  m.write16(0x25F800FA, 0x0606);
  m.write16(0x25F800FC, 4);
  call_guest(kScreenPictures);
  f_0601f6e0(11, 60);
  // A blink phase lasts two whole steps, so 12 of them take 24.
  m.write16(MenuWork::kBlinks, 12);
  m.write16(MenuWork::kCursor, 0);
  m.write16(kPad16, 0);
  m.write16(kBlinkKind, 0);
  m.write16(MenuWork::kExit, 0);
  m.write16(kGameMode, 0);
  m.write16(kCourseNumber, 0);
  for (const ChoiceByte& c : kChoiceDefaults) m.write8(c.address, c.value);
  // Copied now because the choice state overwrites kChosenEntry; a centred stick falls back to
  // this copy.
  m.write8(kLastEntry, uint8_t(word(kChosenEntry)));
  f_0602253c(255, 0, 0xFFDE);
  call_guest(kDisplayOn);
}

void f_0601fac4() {
  orv::Machine& m = machine();
  run_select_loop({.first_state = kFadeInState});
  if (int16_t(word(MenuWork::kExit)) == -1) {
    m.write32(kModePointer, kMainMenu);
    m.write8(kMenuReturn, 1);
    return;
  }
  const uint16_t chosen = word(kChosenEntry);
  // Entry 1 stands for game mode 2, the same pairing as in f_0601fdd0.
  m.write16(kGameMode, chosen == 1 ? 2 : chosen);
  m.write32(kModePointer, kCarSelect);
}

// The fade-in stepped here; once it has arrived the fade-out is started but not stepped, so that
// the screen's loop goes on until a state steps it.
void f_0601fb44() {
  orv::Machine& m = machine();
  f_060225dc();
  if (m.read8(kSceneFlags) & kSceneFade) return;
  f_0602253c(0, 255, 34);
  m.write32(MenuWork::kState, kChoiceState);
}

// One step of the choice. When the countdown runs out the entry chosen so far is confirmed before
// the pad is looked at.
void f_0601fb6e() {
  orv::Machine& m = machine();
  if (f_0601f714() == 0xFFFFFFFF) return confirm();
  const uint32_t pressed = uint32_t(orv::sext16(m.read16(kPadPressed1)));
  if (m.read8(kSceneFlags) & kScenePad1Axes) {
    // The axis byte gives -127 to 128. At 158 the value is 31 and picks entry 1, while 157 gives
    // 30 and changes nothing; exactly 0 goes back to the entry chosen last time.
    const int32_t v = int32_t(m.read8(kPad1Axis)) - 127;
    if (v > 30) f_0601fdd0();
    else if (v < -30) f_0601fd60();
    else if (v == 0) m.read8(kLastEntry) != 0 ? f_0601fdd0() : f_0601fd60();
    m.write32(MenuWork::kPad, pressed);
  } else {
    m.write32(MenuWork::kPad, pressed);
    // Without axes, a direction press ends the step here, so a confirm or cancel pressed in the
    // same step is not acted on.
    if (pressed & kPadRight) return f_0601fdd0();
    if (pressed & kPadLeft) return f_0601fd60();
  }
  f_06024a48();
  const uint32_t pad = m.read32(MenuWork::kPad);
  // Cancel is tested first and wins over confirm. The fade step it goes to runs the fade-out
  // already started by f_0601fb44.
  if (pad & kPadCancel) {
    m.write16(MenuWork::kExit, 0xFFFF);
    f_06016f3c(0, 0, 48);
    m.write32(MenuWork::kState, kFadeStep);
  } else if (pad & kPadConfirm) {
    confirm();
  }
}

// Fills the blink's words for the chosen entry and starts it. Only the records of entries 0 and 1
// are known; another one is reported as unported.
void f_0601fc4e() {
  orv::Machine& m = machine();
  const uint32_t record = m.read32(kBlinkRecords + 4u * word(kChosenEntry));
  uint32_t source = 0;
  if (record == kBlinkEntry0) {
    m.write32(kBlinkDestination, 0x060B8800);
    m.write32(kBlinkWords, 48);
    source = 0x0240DF54;
  } else if (record == kBlinkEntry1) {
    m.write32(kBlinkDestination, 0x060B8A00);
    m.write32(kBlinkWords, 45);
    source = 0x02410E38;
  } else {
    raise_unported(record);
  }
  m.write32(kBlinkSourceA, source);
  // The second picture lies 192 bytes after the first for both entries, although entry 1 has a
  // word count of 45 and entry 0 one of 48.
  m.write32(kBlinkSourceB, source + 192);
  m.write32(kBlinkBase, kScreenBase);
  m.write32(kAfterBlink, kFadeStep);
  m.write32(MenuWork::kState, kBlinkStart);
}

void f_0601fd60() {
  // Entry 0 puts the course number back to 0, while entry 1 leaves it as it is.
  machine().write16(kCourseNumber, 0);
  choose_entry(0, 0, 0x25E28658, 0x0601FDA8);
}

void f_0601fdd0() { choose_entry(1, 2, 0x25E2860C, 0x0601FE7C); }

void f_0601fea4() {
  orv::Machine& m = machine();
  if (m.read8(kKeepDigits) != 1) {
    f_0601d986(0, kTensCells, kDigitSize);
    f_0601d986(0, kOnesCells, kDigitSize);
  }
  m.write16(MenuWork::kTimer, 2);
  // From here the ones-digit word is the blink phase; starting at 1 makes the second step of the
  // pair run first.
  m.write16(kOnesDigit, 1);
  m.write32(MenuWork::kState, kBlinkState);
}

// One blink phase every second whole step. The step run sets the phase for the next one, so the
// two alternate until the count reaches zero and the state moves on to kAfterBlink.
void f_0601ff0c() {
  orv::Machine& m = machine();
  if (!is_whole_step()) return;
  const uint16_t timer = uint16_t(word(MenuWork::kTimer) - 1);
  m.write16(MenuWork::kTimer, timer);
  if (timer != 0) return;
  m.write16(MenuWork::kTimer, 2);
  // A phase takes 4 bytes and kind 2 adds 8, so phase 1 of kind 2 reads 0x0601FF80.
  const uint32_t step = m.read32(kBlinkSteps + 4u * word(kOnesDigit) + (word(kBlinkKind) == 2 ? 8 : 0));
  const uint32_t base = m.read32(kBlinkBase), destination = m.read32(kBlinkDestination);
  const uint32_t a = m.read32(kBlinkSourceA), b = m.read32(kBlinkSourceB), words = m.read32(kBlinkWords);
  // The words change meaning with the step: the block step uses the word count as its cell base,
  // and the clear step uses the second source as a size, so the screen base is not added to it.
  switch (step) {
    case kCopyA: f_0601d694(a + base, destination, words); m.write16(kOnesDigit, 1); break;
    case kCopyB: f_0601d694(b + base, destination, words); m.write16(kOnesDigit, 0); break;
    case kBlockA: f_0601d938(a + base, destination, words); m.write16(kOnesDigit, 1); break;
    case kClearB: f_0601d986(0, destination, b); m.write16(kOnesDigit, 0); break;
    default: raise_unported(step);
  }
  const uint16_t blinks = uint16_t(word(MenuWork::kBlinks) - 1);
  m.write16(MenuWork::kBlinks, blinks);
  if (blinks == 0) m.write32(MenuWork::kState, m.read32(kAfterBlink));
}

}  // namespace kelvarn::game
