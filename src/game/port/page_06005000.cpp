// page_06005000.cpp: routines at 0x06005000-0x06005fff
#include "game/port/page_06005000.h"

#include "game/boot_restart.h"
#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/cell_blocks.h"
#include "game/frame_words.h"
#include "game/guest_blocks.h"
#include "game/half_step.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06036000.h"
#include "game/port/page_06038000.h"
#include "game/port_stop.h"
#include "game/sh2_onchip.h"
#include "game/slave_jobs.h"
#include "game/start_fade.h"
#include "machine/bios.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

// Routines of other guest pages that these call; they are reached through the registry.
constexpr uint32_t kScrollToRegisters = 0x060159DC;
constexpr uint32_t kWindowsToRegisters = 0x06015B08;
constexpr uint32_t kSoundStreamStep = 0x060170C4;
constexpr uint32_t kSoundStop = 0x06017514;
constexpr uint32_t kWenkCommand25 = 0x0601798C;
constexpr uint32_t kSoundEntryWord = 0x060179E0;
constexpr uint32_t kWenkCommand3 = 0x06017A2E;

// Pad block in work RAM.
constexpr uint32_t kPadRecordPointer = 0x060AA988;  // u32: the records of this field
constexpr uint32_t kPadStatusPointer = 0x060AA98C;  // u32: the status long
constexpr uint32_t kPad1Held = 0x060AA990, kPad1Newly = 0x060AA992, kPad1Pressed = 0x060AA994;
constexpr uint32_t kPad2Held = 0x060AA996, kPad2Newly = 0x060AA998, kPad2Pressed = 0x060AA99A;
constexpr uint32_t kPad1Extra = 0x060AA99C;  // byte
constexpr uint32_t kPad2Extra = 0x060AA9A0;  // u16: byte 4 << 8
constexpr uint32_t kPad1Id = 0x060AA9A4, kPad2Id = 0x060AA9A6;
constexpr uint32_t kPadStatusCopy = 0x060AA9A8;  // bytes +1 and +3: record counts of ports 1, 2
constexpr uint32_t kPadBuffer = 0x060AFF00;      // the peripheral library's 7-byte records
constexpr uint32_t kPadRecordSize = 7;
constexpr uint32_t kMostPadRecords = 12;
constexpr uint32_t kNoPadId = 0xF00F;
constexpr uint32_t kRecordTaken = 0x0F;  // byte 1 of a record a pad read has taken
constexpr uint32_t kResetCombination = 0x0F00;  // Start, A, C and B held and nothing else
constexpr uint32_t kSoundWord = 0x060AA960;
constexpr uint32_t kClockPointer = 0x0603DA9C;
constexpr uint32_t kClockCopy = 0x06040000;  // seven bytes, stored last byte first

// KEX2 register list in low work RAM: u32 count, then {u32 source, s16 offset, s16 words}.
constexpr uint32_t kKex2RegisterList = 0x00298000;
constexpr uint32_t kBackColourOff = 0x7BDE;
constexpr uint32_t kBackColourOn = 0x0421;
constexpr uint32_t kFadePresets = 0x0600588C;  // 20 bytes a preset
constexpr uint32_t kFadePresetSize = 20;

void load_kex2_register_list() {
  orv::Machine& m = machine();
  const uint32_t count = m.read32(kKex2RegisterList);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = kKex2RegisterList + 4 + 8 * i;
    const uint32_t source = m.read32(entry);
    const uint32_t target = kKex2Regs + uint32_t(orv::sext16(m.read16(entry + 4)));
    const int32_t words = orv::sext16(m.read16(entry + 6));
    for (int32_t w = 0; w < words; ++w) m.write16(target + 2 * uint32_t(w), m.read16(source + 2 * uint32_t(w)));
  }
}

// The display's back-screen colour word and the display bit of the KEX2 TV mode register.
void set_display(bool on) {
  orv::Machine& m = machine();
  const uint32_t mode = m.read16(kKex2TvMode);
  m.write16(kKex2TvMode, on ? mode | 0x8000 : mode & 0x7FFF);
}

void blank_in_wait_two() {
  machine().write8(kFrameWait, 2);
  finish_blank_in_wait();
}

// Twice: a blank-in wait with selector 2, then a blank-out wait (the pad set-up's pacing).
void double_wait() {
  for (int i = 0; i < 2; ++i) {
    blank_in_wait_two();
    f_060051fc();
  }
}

void clear_pad_words() {
  orv::Machine& m = machine();
  for (uint32_t a : {kPad2Held, kPad1Newly, kPad1Pressed, kPad2Newly, kPad2Pressed}) m.write16(a, 0);
  m.write32(kPad1Extra, 0);
  m.write32(kPad2Extra, 0);
}

void set_no_pads() {
  orv::Machine& m = machine();
  m.write32(kPad1Id, kNoPadId << 16 | kNoPadId);
  for (uint32_t a = kPad1Held; a < kPad1Held + 20; a += 4) m.write32(a, 0);
}

void set_no_pad2() {
  orv::Machine& m = machine();
  m.write16(kPad2Id, kNoPadId);
  m.write16(kPad2Held, 0);
  m.write32(kPad2Newly, 0);
  m.write32(kPad2Extra, 0);
}

// The player's words from a decoded record; held, newly and pressed are three words apart.
PadRecord take_record(uint32_t record, uint32_t held_word) {
  orv::Machine& m = machine();
  const PadRecord pad = decode_pad_record(record, uint16_t(m.read16(held_word)), uint16_t(m.read16(held_word + 4)));
  m.write16(held_word, pad.held);
  m.write16(held_word + 2, pad.newly);
  m.write16(held_word + 4, pad.pressed);
  m.write8(record + 1, kRecordTaken);
  return pad;
}

}  // namespace

// ----- blank-in states -----

// State: scroll and colour refresh, then the frame word 0x2006.
void f_06005000() {
  store_frame_word(0x2006);
  refresh_scroll_and_colours(0x06005000);
}

// State: ends KEX1 drawing; a pending command-table copy starts now, else the wait goes on.
uint32_t f_06005008() {
  store_frame_word(0x1E04);
  return plot_or_wait(0x22);
}

// State: a pending command-table copy starts with word 0x1E0A, else word 0x2202.
GuestWord f_0600504c() { return {copy_or_wait(0x1E0A, 0x2202)}; }

// State: the screen refresh that ends a wait, with the CD check that halts on an open tray.
void f_06005074() {
  orv::Machine& m = machine();
  store_frame_word(0x0002);
  call_guest(kScrollToRegisters);
  m.write32(kJovLevel2 + kJovRead, m.read32(kLevel2Source));
  m.write32(kJovLevel2 + kJovEnable, kJovStart);
  wait_jov_idle(0x06005074, kJovLevel2Busy);
  start_colour_copy();
  wait_jov_idle(0x06005074, kJovLevel1Busy);
  start_command_table_copy();
  m.write16(kKex2PlaneEnable, m.read16(kPlaneEnableShadow));
  f_06005934();
  call_guest(kWindowsToRegisters);
}

// ----- V-Blank-OUT handler and its states -----

// V-Blank-OUT: the state at blank_out_wait and the pad read, then the sound stream step.
uint32_t f_06005148() {
  orv::Machine& m = machine();
  const uint32_t state = m.read8(kBlankOutWait);
  if (state != 0) {
    call_guest(jump_target(0x0600518C, state, 0x06005166));
    if (m.read8(kSceneFlags) & kScenePads) f_06005a18();
  }
  call_guest(kSoundStreamStep);
  m.write32(kJovInterruptMask, kBlankInterruptMask);
  return 0;
}

// Blank-out state: the wait is over.
void f_06005198() { machine().write8(kBlankOutWait, 0); }

// Blank-out state: over, with a frame-buffer change requested.
void f_0600519c() {
  f_06005198();
  machine().write16(kKex1FrameChange, 3);
}

// Blank-out state: over, frame-buffer changes only on request.
void f_060051a8() {
  f_06005198();
  machine().write16(kKex1FrameChange, 2);
}

// Blank-out state: as f_060051a8, and the next frame waits with selector 8.
void f_060051b4() {
  f_060051a8();
  machine().write8(kFrameWait, 8);
  machine().write8(kMainLoopFields, 8);
}

// Blank-out state: over, KEX1 draws now.
void f_060051c8() {
  f_06005198();
  machine().write16(kKex1PlotTrigger, 1);
}

// ----- frame waits -----

// Blank-out wait: V-Blank-OUT steps until the blank-out state brings blank_out_wait to 0.
void f_060051fc() {
  orv::Machine& m = machine();
  m.write8(kBlankOutWait, 2);
  while (m.read8(kBlankOutWait) != 0) orv::vblank_out(m);
}

// Blank-in wait with selector 2.
void f_06005208() { blank_in_wait_two(); }

// Frame wait: the blank-in states from the selector on, until they bring frame_wait to 0.
uint32_t f_0600520c(uint8_t selector) {
  machine().write8(kFrameWait, selector);
  finish_blank_in_wait();
  return 0;
}

// Finishes the wait in progress, then waits with the selector.
uint32_t f_0600521c(uint8_t selector) {
  finish_blank_in_wait();
  return f_0600520c(selector);
}

void finish_blank_in_wait() {
  orv::Machine& m = machine();
  while (m.read8(kFrameWait) != 0) orv::vblank_in(m);
}

void blank_out_wait_then_frame_change(uint16_t value) {
  f_060051fc();
  machine().write16(kKex1FrameChange, value);
}

void finish_wait_then_blank_out() {
  finish_blank_in_wait();
  f_060051fc();
}

// ----- system and pad set-up -----

// The BIOS clock service.
void f_06005254() { call_guest(machine().read32(orv::kBiosChangeClockSlot), 1); }

// Installs the blank handlers through the BIOS, sets the on-chip timers up and starts the
// second CPU.
uint32_t f_0600525c() {
  orv::Machine& m = machine();
  const uint32_t set_vector = m.read32(orv::kBiosSetCpuVectorSlot);
  call_guest(set_vector, orv::kVectorVblankIn, 0x06004CE4);
  call_guest(set_vector, orv::kVectorVblankOut, 0x06005148);
  f_060051fc();
  call_guest(kWenkCommand3);
  f_060051fc();
  m.write16(0xFFFFFEE2, 0);
  m.write16(0xFFFFFE60, 0);
  m.write8(0xFFFFFE10, 1);
  return f_06017b28();
}

// The interrupt mask through the BIOS: both blanking interrupts and the game's others open.
void f_060052a8() { call_guest(machine().read32(orv::kBiosSetJovMaskSlot), kBlankInterruptMask); }

// Peripheral set-up: pads cleared, the library started, the pads counted.
uint32_t f_060052b4() {
  f_060059b0();
  f_060051fc();
  f_060051fc();
  f_0603621c(0, 0, 0, 0, 0);
  machine().write32(kSoundWord, call_guest(kSoundEntryWord));
  f_06005310();
  call_guest(kWenkCommand25);
  f_060051fc();
  return 0;
}

// Pad set-up: reads once with room for 12 records, then asks for as many as were there.
uint32_t f_06005310() {
  orv::Machine& m = machine();
  m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kScenePads);
  double_wait();
  f_0603621c(2, kMostPadRecords, 5, kPadBuffer, 0);
  double_wait();
  f_06005a18();
  uint32_t pads = m.read8(kPadStatusCopy + 1) + m.read8(kPadStatusCopy + 3);
  if (pads > kMostPadRecords) pads = kMostPadRecords;
  if (pads == 0) pads = 1;
  double_wait();
  f_0603621c(2, uint16_t(pads), 5, kPadBuffer, 0);
  double_wait();
  f_06005a18();
  const uint8_t flags = f_060053b8() | kScenePads;
  m.write8(kSceneFlags, flags);
  return flags;
}

// Pad kind bits: bits 2 and 3 say whether each player's peripheral ID byte is 16 (a pad with
// axes); bit 0 (pad reading) is cleared.
uint8_t f_060053b8() {
  orv::Machine& m = machine();
  uint8_t flags = uint8_t(m.read8(kSceneFlags) & ~kScenePads);
  flags = m.read8(kPad1Id) == 16 ? flags | kScenePad1Axes : flags & ~kScenePad1Axes;
  flags = m.read8(kPad2Id) == 16 ? flags | kScenePad2Axes : flags & ~kScenePad2Axes;
  m.write8(kSceneFlags, flags);
  return flags;
}

// ----- video memory and display -----

// Video memory cleared (the back-screen colour kept), KEX1 set up, KEX2 registers loaded.
uint32_t f_060053ec() {
  f_06005408();
  f_060054b0();
  f_06005518();
  return 0;
}

// Clears KEX1 video RAM and KEX2 video RAM but for the back-screen colour word.
uint32_t f_06005408() {
  clear_longs(kKex1Vram, kKex1Vram + 0x80000);
  machine().write16(kBackScreenColour + 2, 0);
  clear_longs(kKex2Vram, kBackScreenColour);
  return 0;
}

// Clears the cell maps of the screens' planes.
void f_0600543c() {
  clear_longs(0x25E28000, 0x25E2C000);
  clear_longs(0x25E38000, 0x25E3A000);
  clear_longs(0x25E3A000, 0x25E3C000);
  clear_longs(0x25E3C000, 0x25E3E000);
  clear_longs(0x25E40000, 0x25E42000);
}

// Fills the cell maps at 0x25E28000-0x25E37FFF (and f_06005480 those at 0x25E38000) with a value.
void f_06005474(uint32_t value) { fill_longs(0x25E28000, 0x25E38000, value); }

void f_06005480(uint32_t value) { fill_longs(0x25E38000, 0x25E3A000, value); }

// KEX1 set-up: an empty command table, the erase area of the whole screen, and the frame
// buffers brought into step over six fields.
uint32_t f_060054b0() {
  orv::Machine& m = machine();
  m.write16(kKex1Vram, kEndCommand);
  m.write16(kKex1TvMode, 0);
  f_060051fc();
  blank_out_wait_then_frame_change(3);
  m.write16(kKex1PlotTrigger, 2);
  m.write16(kKex1EraseData, 0);
  m.write16(kKex1EraseUpperLeft, 0);
  m.write16(kKex1EraseLowerRight, 0x58DF);  // x 352, y 223
  for (uint16_t change : {2, 3, 2, 3}) blank_out_wait_then_frame_change(change);
  return 0;
}

// A blank-out wait, then frame-buffer changes on every field.
void f_06005502() { blank_out_wait_then_frame_change(0); }

// KEX2 registers from the list in low work RAM; all four planes on.
void f_06005518() {
  load_kex2_register_list();
  machine().write16(kPlaneEnableShadow, 15);
}

// Display on after the next blank-in wait.
void f_0600553c() {
  blank_in_wait_two();
  machine().write16(kBackScreenColour, kBackColourOn);
  set_display(true);
}

// Display off after one more blank-in wait.
void f_06005560() {
  machine().write16(kBackScreenColour, kBackColourOff);
  blank_in_wait_two();
  set_display(false);
}

// Display off at once.
void f_06005580() {
  machine().write16(kBackScreenColour, kBackColourOff);
  set_display(false);
}

// Long copy.
uint32_t f_06005674(uint32_t count, uint32_t source, uint32_t destination) {
  return copy_longs(count, source, destination);
}

// Writes the value into count longs below end.
void f_060056a0(uint32_t value, uint32_t count, uint32_t end) {
  // deviation: the guest loop counts down after the body, so a count of 0 would write 2^32
  // longs; stop instead.
  if (count == 0) raise_port_fatal(0x060056a0, "fill of 0 longs (the SH-2 loop would not end)");
  fill_longs_below(end, count, value);
}

// ----- cell-block writers -----

// Cell writers: each names its cells' kind, width and row pitch.
uint32_t f_060056b4(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t base) {
  return write_cells(0x060056b4, {CellValue::signed_word, 4, 256}, source, destination, w, h, base);
}

uint32_t f_060056bc(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t base) {
  return write_cells(0x060056bc, {CellValue::byte, 4, 256}, source, destination, w, h, base);
}

uint32_t f_060056c4(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t base) {
  return write_cells(0x060056c4, {CellValue::double_byte, 4, 256}, source, destination, w, h, base);
}

uint32_t f_060056d4(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t base) {
  return f_06005740(source, destination, w, h, 128, base);
}

uint32_t f_060056dc(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t base) {
  return f_06005724(source, destination, w, h, 128, base);
}

uint32_t f_06005704(uint32_t start, uint32_t destination, uint32_t w, uint32_t h, uint32_t base) {
  return write_cells(0x06005704, {CellValue::number, 4, 256}, start, destination, w, h, base);
}

// Also serves 0x06005714, whose registry entry drops the result.
uint32_t f_0600571c(uint32_t start, uint32_t destination, uint32_t w, uint32_t h, uint32_t base) {
  return f_060057f0(start, destination, w, h, 128, base);
}

uint32_t f_06005724(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base) {
  return write_cells(0x06005724, {CellValue::signed_word, 2, pitch}, source, destination, w, h, base);
}

uint32_t f_06005740(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base) {
  return write_cells(0x06005740, {CellValue::byte, 2, pitch}, source, destination, w, h, base);
}

// Returns w to native callers; the registry entry drops it.
uint32_t f_0600575c(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base) {
  write_cells(0x0600575c, {CellValue::double_byte, 2, pitch}, source, destination, w, h, base & 0xFFFF);
  return w;
}

uint32_t f_06005798(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base) {
  return write_cells(0x06005798, {CellValue::signed_word, 4, pitch}, source, destination, w, h, base);
}

uint32_t f_060057b4(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base) {
  return write_cells(0x060057b4, {CellValue::byte, 4, pitch}, source, destination, w, h, base);
}

uint32_t f_060057d0(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base) {
  return write_cells(0x060057d0, {CellValue::double_byte, 4, pitch}, source, destination, w, h, base);
}

uint32_t f_060057f0(uint32_t start, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base) {
  return write_cells(0x060057f0, {CellValue::number, 2, pitch}, start, destination, w, h, base);
}

uint32_t f_0600580c(uint32_t start, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base) {
  return write_cells(0x0600580c, {CellValue::number, 4, pitch}, start, destination, w, h, base);
}

// ----- block clears and fades -----

// Clears rows of count longs, the rows pitch bytes apart.
void f_06005828(uint32_t address, uint32_t count, uint32_t rows, uint32_t pitch) {
  // deviation: both guest loops count down after the body; a count or row count of 0 would
  // run 2^32 times, so it stops instead.
  if (count == 0 || rows == 0) raise_port_fatal(0x06005828, "clear of 0 longs or rows (the SH-2 loop would not end)");
  orv::Machine& m = machine();
  for (uint32_t r = 0; r < rows; ++r, address += pitch)
    for (uint32_t i = 0; i < count; ++i) m.write32(address + 4 * i, 0);
}

// Clears rows of count 16-bit words; a count of 0 or less writes nothing in a row.
uint32_t f_06005840(uint32_t ignored, uint32_t address, uint32_t count, uint32_t rows, uint32_t pitch) {
  // deviation: the row loop counts down after the body; 0 rows would run 2^32 times.
  if (rows == 0) raise_port_fatal(0x06005840, "clear of 0 rows (the SH-2 loop would not end)");
  orv::Machine& m = machine();
  for (uint32_t r = 0; r < rows; ++r, address += pitch)
    for (int32_t i = 0; i < int32_t(count); ++i) m.write16(address + 2 * uint32_t(i), 0);
  return 0;
}

// Starts the colour fade of a preset from the table in the game's code image.
uint32_t f_0600585c(uint16_t preset) {
  orv::Machine& m = machine();
  const uint32_t p = kFadePresets + kFadePresetSize * preset;
  uint16_t words[10];
  for (uint32_t i = 0; i < 10; ++i) words[i] = uint16_t(m.read16(p + 2 * i));
  start_fade(words[0], {words[1], words[2], words[3]}, {words[4], words[5], words[6]}, {words[7], words[8], words[9]});
  return words[9];
}

// Copies the peripheral library's clock bytes, the last one first.
void f_060058f0() {
  orv::Machine& m = machine();
  const uint32_t clock = m.read32(kClockPointer);
  for (uint32_t i = 0; i < 7; ++i) m.write8(kClockCopy + 6 - i, m.read8(clock + i));
}

// CD check: an open tray (status 6) halts the game.
uint32_t f_06005934() {
  f_06038a6a(kCdStatus);
  if ((machine().read8(kCdStatus) & 0x0F) == 6) f_06036084(0);
  return 0;
}

// Clears the pads: every button of the first four records released, the pad words zero.
void f_060059b0() {
  orv::Machine& m = machine();
  for (uint32_t r = 0; r < 4; ++r) {
    m.write8(kPadBuffer + kPadRecordSize * r + 2, 0xFF);
    m.write8(kPadBuffer + kPadRecordSize * r + 3, 0xFF);
  }
  clear_pad_words();
}

// The per-field pad read: the peripheral library's latest records to the pad words.
uint32_t f_06005a18() {
  orv::Machine& m = machine();
  f_060363b6(kPadRecordPointer, kPadStatusPointer);
  return read_pad_records(m.read32(kPadRecordPointer), m.read32(m.read32(kPadStatusPointer)));
}

uint32_t read_pad_records(uint32_t record, uint32_t status) {
  orv::Machine& m = machine();
  m.write32(kPadStatusCopy, status);
  const uint32_t port1 = status >> 16 & 0xFF;
  uint32_t left = port1 + (status & 0xFF);
  if (left > kMostPadRecords) left = kMostPadRecords;
  if (left == 0) {
    set_no_pads();
    return 0;
  }
  if (port1 != 0) {
    for (uint32_t seen = 0; m.read8(record + 1) == kRecordTaken; record += kPadRecordSize) {
      if (++seen == port1 || --left == 0) {
        set_no_pads();
        return 0;
      }
    }
    const PadRecord pad = take_record(record, kPad1Held);
    m.write8(kPad1Extra, pad.extra);
    m.write16(kPad1Id, pad.id);
    if (pad.held == kResetCombination) f_06005b2a();
    record += kPadRecordSize;
    --left;
  } else {
    m.write16(kPad1Id, kNoPadId);
    m.write32(kPad1Held, 0);
    m.write16(kPad1Pressed, 0);
    m.write32(kPad1Extra, 0);
  }
  for (; left != 0 && m.read8(record + 1) == kRecordTaken; record += kPadRecordSize) --left;
  if (left == 0) {
    set_no_pad2();
    return 0;
  }
  const PadRecord pad = take_record(record, kPad2Held);
  m.write16(kPad2Extra, pad.extra << 8);
  m.write16(kPad2Id, pad.id);
  return kRecordTaken;
}

PadRecord decode_pad_record(uint32_t record, uint16_t previous_held, uint16_t previous_pressed) {
  orv::Machine& m = machine();
  const uint32_t before = uint32_t(orv::sext16(previous_held));
  PadRecord pad;
  pad.id = uint32_t(orv::sext8(m.read8(record))) << 8 | uint32_t(orv::sext8(m.read8(record + 1)));
  pad.held = ~(uint32_t(orv::sext8(m.read8(record + 2))) << 8 | m.read8(record + 3));
  pad.newly = pad.held & (pad.held ^ before);
  pad.pressed = pad.newly | uint32_t(orv::sext16(previous_pressed));
  pad.extra = uint32_t(orv::sext8(m.read8(record + 4)));
  return pad;
}

// The restart of the reset combination: the game halts after a first start, else it starts
// again from its entry.
void f_06005b2a() {
  f_06017bac();
  call_guest(kSoundStop);
  if (machine().read8(kFirstStartDone) != 0) f_06036084(0);
  // deviation: the guest calls its entry from here, deep inside the running game; the restart
  // unwinds to the boot-and-run loop instead, which enters the game again, so repeated resets
  // do not deepen the host stack.
  throw RestartGame{};
}

namespace {

// The race frame's records and the routines of other pages it reaches through the registry.
constexpr uint32_t kMasterView = 0x060D1000, kSlaveView = 0x060D1800;
constexpr uint32_t kCamera1 = 0x060AA9B0, kCamera2 = 0x060AAA64;      // CameraState, +0 controller
constexpr uint32_t kBackdrop1 = 0x060AA9F0, kBackdrop2 = 0x060AAAA4;  // +0 handler
constexpr uint32_t kModeKindTable = 0x06005B84;
constexpr uint32_t kPathCpuCars = 0x06005B90, kPathSecondCar = 0x06005C30, kPathTwoPlayers = 0x06005CB8;
constexpr uint32_t kCpuCarController = 0x06009E8C, kCpuCarFirstStep = 0x0600C958;
constexpr uint32_t kView1Models = 0x060AA000, kView1ModelList = 0x060AA104;  // s16 count, list
constexpr uint32_t kView1Sections = 0x060AA002, kView1SectionList = 0x060AA140;
constexpr uint32_t kView2Models = 0x060AA020, kView2ModelList = 0x060AA198;
constexpr uint32_t kView2Sections = 0x060AA022, kView2SectionList = 0x060AA1D4;
constexpr uint32_t kEmptyResult = 0x060D0040;  // u16: what f_06017bac gave
constexpr uint32_t kViewSwitch = 0x0600FC94;
constexpr uint32_t kSlaveGeometryReset = 0x0601864A, kMasterGeometryReset = 0x06018634;
constexpr uint32_t kGhostHandOver = 0x060067A4, kPositionList = 0x060067D0, kPlaces = 0x0600CAD0;
constexpr uint32_t kPlayerCollision = 0x0600C628, kTwoPlayerPlaces = 0x060084D0, kCatchUp = 0x060079E8;
constexpr uint32_t kSplitCheck = 0x06015224;
constexpr uint32_t kScenery = 0x0601BCB8, kTwoViewScenery = 0x0601BE3C, kDust = 0x0601D410;
constexpr uint32_t kMasterModels = 0x060187C0, kViewModels = 0x06018750;
constexpr uint32_t kEmptyRoutine = 0x06017BAC, kSecondCpuSync = 0x0601D756;
constexpr uint32_t kFinishOneView = 0x0601B284, kFinishTwoViews = 0x0601B370;
// This page's second-CPU jobs.
constexpr uint32_t kBothControllersJob = 0x06005F18, kBothDrawsJob = 0x06005F70, kView2ModelsJob = 0x06005E08;

int32_t signed_word(uint32_t address) { return orv::sext16(machine().read16(address)); }

// A car routine word: 0 and 1 name nothing; bit 0 marks a routine of the second CPU.
bool names_routine(uint32_t word) { return word > 1; }

void master_call(uint32_t word, uint32_t car) {
  if (names_routine(word) && !(word & 1)) call_guest(word, kMasterView, car);
}
void second_cpu_call(uint32_t word, uint32_t car) {
  if (names_routine(word) && (word & 1)) call_guest(word - 1, kSlaveView, car);
}
// The one-player path calls every word on the master, at its even address.
// deviation: the guest calls car 1's words without the zero test and a CPU car's word as it
// stands, bit 0 and all; a word of 0 or 1 names no routine and an odd address no instruction, so
// those words are skipped or called at the even address.
void call_on_master(uint32_t word, uint32_t r4, uint32_t car) {
  if (names_routine(word)) call_guest(word & ~1u, r4, car);
}

uint32_t controller(uint32_t car) { return machine().read32(car + CarRecord::kController); }
uint32_t draw_routine(uint32_t car) { return machine().read32(car + CarRecord::kDrawRoutine); }

void call_record(uint32_t record, uint32_t r4, uint32_t r6 = 0) {
  call_guest(machine().read32(record), r4, record, r6);
}

// A CPU car record of the one-player path: the CPU car controllers split their own steps; any
// other controller runs once per 30 Hz step as a whole step. A record without a controller is
// not drawn either.
void run_cpu_car(uint32_t car) {
  const uint32_t c = controller(car);
  if (c == 0) return;
  const uint32_t even = c & ~1u;
  if (even == kCpuCarController || even == kCpuCarFirstStep) {
    call_on_master(c, kMasterView, car);
  } else if (is_whole_step()) {
    WholeStepScope whole;
    call_on_master(c, kMasterView, car);
  }
  call_on_master(draw_routine(car), kMasterView, car);
}

// Scenery, dust, view 1's course models, the backdrop and the command-table finish.
void one_view_tail() {
  orv::Machine& m = machine();
  call_guest(kScenery, kView1SectionList, uint32_t(signed_word(kView1Sections)));
  if (orv::sext8(m.read8(kPlayerCar1 + CarRecord::kRaceState)) < 8) call_guest(kDust);
  if (const int32_t n = signed_word(kView1Models); n != 0) call_guest(kMasterModels, kMasterView, kView1ModelList, uint32_t(n));
  call_record(kBackdrop1, 0);
  m.write16(kEmptyResult, call_guest(kEmptyRoutine));
  call_guest(kSecondCpuSync);
  call_guest(kFinishOneView);
}

void cpu_cars_frame() {
  f_06017b90(kSlaveGeometryReset);
  call_guest(kMasterGeometryReset);
  call_on_master(controller(kPlayerCar1), kSlaveGeometryReset, kPlayerCar1);
  call_guest(kViewSwitch);
  call_record(kCamera1, 0);
  call_on_master(draw_routine(kPlayerCar1), kMasterView, kPlayerCar1);
  for (uint32_t k = 0; k < kCpuCarCount; ++k) run_cpu_car(cpu_car(k));
  call_guest(kPositionList);
  call_guest(kPlaces);
  one_view_tail();
}

void second_car_frame() {
  f_06017b90(kBothControllersJob);
  f_06005ef8();
  call_guest(kViewSwitch);
  call_record(kCamera1, 0);
  f_06017b90(kSlaveGeometryReset);
  call_guest(kMasterGeometryReset);
  purge_cache();
  f_06017b90(kBothDrawsJob);
  f_06005f50();
  purge_cache();
  call_guest(kGhostHandOver);
  one_view_tail();
}

// Car 2's first 16 bytes (routine words and angles), as camera 2 must see them.
struct CarHead {
  uint32_t longs[4];
  static CarHead read() {
    CarHead h;
    for (uint32_t i = 0; i < 4; ++i) h.longs[i] = machine().read32(kSecondCar + 4 * i);
    return h;
  }
  void write() const {
    for (uint32_t i = 0; i < 4; ++i) machine().write32(kSecondCar + 4 * i, longs[i]);
  }
};

// Shows camera 2 car 2's head as it was at the frame's start, and puts the current one back on
// every exit.
class StartHeadScope {
 public:
  explicit StartHeadScope(const CarHead& start) : current_(CarHead::read()) { start.write(); }
  ~StartHeadScope() { current_.write(); }
  StartHeadScope(const StartHeadScope&) = delete;
  StartHeadScope& operator=(const StartHeadScope&) = delete;

 private:
  CarHead current_;
};

}  // namespace

void f_06005b78() {
  const uint32_t path = jump_target(kModeKindTable, uint32_t(signed_word(kGameMode)), kModeKindTable);
  switch (path) {
    case kPathCpuCars: cpu_cars_frame(); return;
    case kPathSecondCar: second_car_frame(); return;
    case kPathTwoPlayers: race_frame_draw(); return;
    default: raise_unported(path);
  }
}

void race_frame_draw() {
  orv::Machine& m = machine();
  const CarHead start = CarHead::read();
  f_06017b90(kBothControllersJob);
  f_06005ef8();
  call_guest(kMasterGeometryReset);
  call_record(kCamera1, kMasterView, kPlayerCar1);
  f_06017b90(kSlaveGeometryReset);
  {
    StartHeadScope head(start);
    call_record(kCamera2, kSlaveView, kSecondCar);
  }
  purge_cache();
  f_06017b90(kBothDrawsJob);
  f_06005f50();
  call_guest(kPlayerCollision);
  if (is_whole_step()) {
    call_guest(kTwoPlayerPlaces);
    call_guest(kCatchUp);
  }
  call_guest(kSplitCheck);
  purge_cache();
  call_guest(kTwoViewScenery, kView1SectionList, uint32_t(signed_word(kView1Sections)), kView2SectionList,
             uint32_t(signed_word(kView2Sections)));
  if (orv::sext8(m.read8(kPlayerCar1 + CarRecord::kRaceState)) < 8) call_guest(kDust);
  f_06017b90(kView2ModelsJob);
  if (const int32_t n = signed_word(kView1Models); n != 0) call_guest(kViewModels, kMasterView, kView1ModelList, uint32_t(n));
  call_record(kBackdrop1, 0);
  call_record(kBackdrop2, 0);
  m.write16(kEmptyResult, call_guest(kEmptyRoutine));
  call_guest(kSecondCpuSync);
  call_guest(kFinishTwoViews);
}

void f_06005e08() {
  SlaveScope slave;
  if (const int32_t n = signed_word(kView2Models); n != 0) call_guest(kViewModels, kSlaveView, kView2ModelList, uint32_t(n));
}

void f_06005e20() { call_record(kCamera1, 0); }
void f_06005e28() { call_record(kCamera1, kMasterView, kPlayerCar1); }
void f_06005e34() { call_record(kCamera2, kSlaveView, kSecondCar); }

void f_06005e44(uint32_t routine, uint32_t record) {
  machine().write32(record, routine);
  fill_longs(record + 4, record + 64, 0);
}

void f_06005e54() { call_record(kBackdrop1, 0); }

void f_06005e74(uint32_t routine, uint32_t record) {
  machine().write32(record, routine);
  fill_longs(record + 4, record + 32, 0);
}

void f_06005e84() {
  purge_cache();
  master_call(controller(kPlayerCar1), kPlayerCar1);
  for (uint32_t k = 0; k < kCpuCarCount; ++k) master_call(controller(cpu_car(k)), cpu_car(k));
}

void f_06005ec4() {
  fill_longs(kPlayerCar1, kPlayerCar1 + 0x500, 0);
  fill_longs(kSecondCar, 0x060B2600, 0);
  fill_longs(0x060B2600, 0x060B2B00, 0);
}

void f_06005ee4() {
  f_06017b90(kBothControllersJob);
  purge_cache();
  f_06005ef8();
}

void f_06005ef8() {
  f_06005f04(kPlayerCar1);
  f_06005f04(kSecondCar);
}

void f_06005f04(uint32_t car) { master_call(controller(car), car); }

void f_06005f18() {
  SlaveScope slave;
  purge_cache();
  f_06005f2c(kPlayerCar1);
  f_06005f2c(kSecondCar);
}

void f_06005f2c(uint32_t car) { second_cpu_call(controller(car), car); }

void f_06005f50() {
  f_06005f5c(kPlayerCar1);
  f_06005f5c(kSecondCar);
}

void f_06005f5c(uint32_t car) { master_call(draw_routine(car), car); }

void f_06005f70() {
  SlaveScope slave;
  purge_cache();
  f_06005f82(kPlayerCar1);
  f_06005f82(kSecondCar);
}

void f_06005f82(uint32_t car) { second_cpu_call(draw_routine(car), car); }

// One-view races: player car 1's first controller, and its draw routine by the race kind.
void f_06005ff4() {
  orv::Machine& m = machine();
  m.write32(0x060B0004, m.read8(kRaceKind) == 2 ? 0x06006710 : 0x06006638);
  m.write32(0x060B0000, 0x06006030);
}

}  // namespace kelvarn::game
