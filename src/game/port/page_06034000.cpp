// page_06034000.cpp: routines at 0x06034000-0x06034fff.
#include "game/port/page_06034000.h"

#include "game/call_guest.h"
#include "game/ket_device.h"
#include "game/ket_library.h"
#include "game/options_screen.h"
#include "game/port/page_06033000.h"
#include "game/port/page_0602f000.h"
#include "game/port_stack.h"
#include "game/save_image.h"
#include "game/sound_requests.h"
#include "machine/machine.h"

namespace kelvarn::game {

// ----- the options screen's pad page and font -----

void f_06034280() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t p = 0; p < 2; ++p) {
    const uint32_t chosen = m.read8(kButtonLayouts) >> (4 * p) & 0x0F;
    const bool has_pad = m.read8(OptionsWork::kPad1 + p) != 0;
    for (uint32_t layout = 0; layout < 4; ++layout)
      place_options_cells16(OptionsTables::kPadPage + OptionsPlacement::kBytes * (4 * p + layout),
                            layout == chosen && has_pad ? 0x7000 : 0x3000);
  }
}

// The layout pictures follow the eight layout choices, four per player.
void f_060342f4() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t p = 0; p < 2; ++p) {
    const uint32_t chosen = m.read8(kButtonLayouts) >> (4 * p) & 0x03;
    place_options_cells16(OptionsTables::kPadPage + OptionsPlacement::kBytes * (8 + 4 * p + chosen), 0x5000);
  }
}

// Each character takes a column of two cells, the lower one 74 glyphs on; characters below 'A'
// (digits and signs) lie 14 further into the font; a space leaves both cells empty.
void f_0603436c(uint32_t string, uint32_t cells, uint32_t base) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t c = m.read8(string); c != 0; c = m.read8(++string), cells += 4) {
    if (c == ' ') {
      m.write32(cells, 0);
      m.write32(cells + 256, 0);
      continue;
    }
    const uint32_t top = base + 1682 + 2 * c + (c < 'A' ? 14 : 0);
    m.write32(cells, top);
    m.write32(cells + 256, top + 74);
  }
}

// ----- the backup layer -----

namespace {

// Offsets of the Ket vector's entries.
constexpr uint32_t kFormat = 8, kStat = 12, kWrite = 16, kRead = 20, kDelete = 24, kSetDate = 40;
constexpr uint32_t kNotFormatted = 2;
constexpr uint32_t kReadNoDevice = 1, kReadNoFile = 5, kReadDamaged = 8;

constexpr uint32_t kShowMessage = 0x0602FDEC;
constexpr uint32_t kClockRecord = 0x0603DA9C;  // pointer to the BCD clock record

struct BackupFile {
  uint32_t name, comment, size;
  uint32_t (*check)();  // 0 when the data read are whole
};
constexpr BackupFile kSaveFile = {0x0603D97C, 0x0603D994, kSaveImageBytes, &f_0602f5bc};
constexpr BackupFile kRunFile = {0x0603D988, 0x0603D9A0, kRunFileBytes, &f_0602f5e8};

orv::Machine& machine() { return orv::Machine::instance(); }

uint32_t ket(uint32_t entry, uint32_t r4, uint32_t r5 = 0, uint32_t r6 = 0) {
  return call_guest(ket_vector_entry(entry), r4, r5, r6);
}

void show_message(uint32_t n) { call_guest(kShowMessage, n); }

// KET_Stat for a data size: its result, and how many files of that size still fit.
uint32_t ket_stat_free_blocks(uint32_t device, uint32_t size, uint32_t* result = nullptr) {
  const PortStackFrame status(24);
  const uint32_t r = ket(kStat, device, size, status.address());
  if (result) *result = r;
  return machine().read32(status.address() + KetStatus::kSavesThatFit);
}

bool fits(uint32_t device, uint32_t size) { return ket_stat_free_blocks(device, size) != 0; }

// KET_Read copies what the device stores and the game gives no size: a file of another size under
// the game's name would run past its destination, so it counts as damaged and nothing is read.
uint32_t read_file(uint32_t device, const BackupFile& file, uint32_t destination) {
  if (device < save_devices().size()) {
    const Device& d = save_devices()[device];
    const auto it = d.saves.find(read_save_name(file.name));
    if (d.present && it != d.saves.end() && it->second.data.size() != file.size) return kReadDamaged;
  }
  return ket(kRead, device, file.name, destination) & 0xFF;
}

// Up to three reads, each checked; 0, or the result of the last failing attempt.
uint32_t ket_read_retry(uint32_t device, const BackupFile& file, uint32_t destination) {
  uint32_t failed = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    failed = read_file(device, file, destination);
    if (failed == 0) failed = file.check() & 0xFF;
    if (failed == 0) return 0;
  }
  return failed;
}

// 0 formatted (the success message shown), 1 three failures (the failure message shown).
uint32_t ket_format_retry(uint32_t device, uint32_t done_message, uint32_t failed_message) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (ket(kFormat, device) == 0) {
      show_message(done_message);
      return 0;
    }
  }
  show_message(failed_message);
  return 1;
}

uint32_t from_bcd(uint32_t b) { return (b >> 4) * 10 + (b & 0x0F); }

uint8_t ket_write_file(const BackupFile& file, uint32_t device, uint32_t data) {
  orv::Machine& m = machine();
  const PortStackFrame frame(8 + 64);
  const uint32_t date = frame.address(), record = frame.address() + 8;
  // The frame is zeroed: name and comment end in a NUL within their fields.
  for (uint32_t i = 0; i < kSaveNameMax && m.read8(file.name + i) != 0; ++i)
    m.write8(record + KetDirRecord::kName + i, m.read8(file.name + i));
  for (uint32_t i = 0; i < 10 && m.read8(file.comment + i) != 0; ++i)
    m.write8(record + KetDirRecord::kComment + i, m.read8(file.comment + i));
  const uint32_t clock = m.read32(kClockRecord);
  const uint32_t year = from_bcd(m.read8(clock + 6)) * 100 + from_bcd(m.read8(clock + 5));
  m.write8(date + KetDate::kYear, year - 1980);
  m.write8(date + KetDate::kMonth, m.read8(clock + 4) & 0x0F);
  m.write8(date + KetDate::kDay, from_bcd(m.read8(clock + 3)));
  m.write8(date + KetDate::kHour, from_bcd(m.read8(clock + 2)));
  m.write8(date + KetDate::kMinute, from_bcd(m.read8(clock + 1)));
  m.write32(record + KetDirRecord::kDate, ket(kSetDate, date));
  m.write32(record + KetDirRecord::kSize, file.size);
  issue_wenk_command(26);
  ket(kWrite, device, record, data);
  return issue_wenk_command(25);
}

// A damaged file: its message, then it is deleted.
uint32_t delete_damaged(uint32_t device, const BackupFile& file, uint32_t message, uint32_t result) {
  show_message(message);
  ket(kDelete, device, file.name);
  return result;
}

uint32_t not_formatted(uint32_t device, uint32_t message) {
  uint32_t result = 0;
  ket_stat_free_blocks(device, kSaveImageBytes, &result);
  if (result != kNotFormatted) return 0;
  show_message(message);
  return 1;
}

// No save file on internal memory: 1 when one would still fit, else the message and 2.
uint32_t internal_absent(uint32_t full_message) {
  if (fits(kInternalDevice, kSaveImageBytes)) return 1;
  show_message(full_message);
  return 2;
}

}  // namespace

int8_t f_06034614(uint32_t address, uint32_t type) {
  const uint32_t code = type & 0xFF;
  uint32_t r = 0;
  switch (code) {
    case 0: return int8_t(not_formatted(kInternalDevice, 1));
    case 10: return int8_t(not_formatted(kCartridgeDevice, 5));
    case 1: return int8_t(ket_format_retry(kInternalDevice, 3, 4));
    case 11: return int8_t(ket_format_retry(kCartridgeDevice, 6, 7));
    case 20:
      r = ket_read_retry(kCartridgeDevice, kSaveFile, address);
      if (r == 0) return 0;
      if (r == kReadNoDevice) return 1;
      if (r == kReadNoFile) return 2;
      return int8_t(delete_damaged(kCartridgeDevice, kSaveFile, 16, 3));
    case 21:
      r = ket_read_retry(kInternalDevice, kSaveFile, address);
      if (r == 0) return 0;
      if (r == kReadNoFile) return int8_t(internal_absent(9));
      return int8_t(delete_damaged(kInternalDevice, kSaveFile, 8, 3));
    case 30: return fits(kCartridgeDevice, kSaveImageBytes) ? 0 : 1;
    case 31:
      r = ket_read_retry(kInternalDevice, kSaveFile, address);
      if (r == 0) {
        show_message(11);
        return 0;
      }
      if (r == kReadNoFile) {
        if (fits(kInternalDevice, kSaveImageBytes)) {
          show_message(11);
          return 1;
        }
        show_message(12);
        return 2;
      }
      return int8_t(delete_damaged(kInternalDevice, kSaveFile, 8, 3));
    case 40:
      r = ket_read_retry(kInternalDevice, kSaveFile, address);
      if (r == 0) return 0;
      if (r == kReadNoFile) return 1;
      return int8_t(delete_damaged(kInternalDevice, kSaveFile, 8, 2));
    case 41:
      r = ket_read_retry(kCartridgeDevice, kRunFile, address);
      if (r == 0) return 0;
      if (r == kReadNoFile) {
        if (fits(kCartridgeDevice, kRunFileBytes)) return 1;
        show_message(14);
        return 2;
      }
      if (r == kReadDamaged || r == kDamagedSave) return int8_t(delete_damaged(kCartridgeDevice, kRunFile, 17, 3));
      return int8_t(r);
    default: return int8_t(code);
  }
}

uint32_t f_06034c04(uint32_t library_area, uint32_t work_area, uint32_t destination) {
  {
    const PortStackFrame devices(12);
    issue_wenk_command(26);
    ket_init(library_area, work_area, devices.address());
    issue_wenk_command(25);
  }
  for (uint32_t device : {kCartridgeDevice, kInternalDevice})
    for (int attempt = 0; attempt < 3; ++attempt)
      if (read_file(device, kSaveFile, destination) == 0 && f_0602f5bc() == 0) return 0;
  return 1;
}

uint8_t f_06034d68(uint32_t data, uint32_t device) { return ket_write_file(kSaveFile, device, data); }

uint8_t f_06034f40(uint32_t data) { return ket_write_file(kRunFile, kCartridgeDevice, data); }

}  // namespace kelvarn::game
