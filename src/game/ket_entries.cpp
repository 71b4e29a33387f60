/*
 * Implements the backup-library entries on the in-memory devices. Each entry that takes a device
 * number first resolves it with present_device, then works on that device's save map and on guest
 * memory. Format, write and delete also keep the side records (a data hash and odd-pad entries,
 * stored apart from the devices) in step with the saves, then call backup_changed. Read uses the
 * side record to put the pads back beside the copied data.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/ket_device.h"
#include "game/ket_library.h"
#include "game/lom_guest_io.h"
#include "game/save_file.h"
#include "game/save_odd_pads.h"
#include "machine/format_text.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The device of a number, or null for a number above 1 (taken unsigned) or an absent device.
Device* present_device(uint32_t number) {
  // Checked before indexing, since there are just two devices; a negative guest number arrives as
  // a large unsigned one and is refused too.
  if (number > kCartridgeDevice) return nullptr;
  Device& d = save_devices()[number];
  return d.present ? &d : nullptr;
}

uint64_t free_blocks(const Device& d, uint64_t used) {
  const uint64_t area = save_area_blocks(d);
  // The test keeps the unsigned subtraction from wrapping when a device holds more than its save
  // area.
  return used < area ? area - used : 0;
}

}  // namespace

std::string read_save_name(uint32_t address) { return guest_string(address, kSaveNameMax); }

uint32_t ket_sel_part(uint32_t device) { return present_device(device) ? kKetDone : kKetNoDevice; }

uint32_t ket_format(uint32_t device) {
  Device* d = present_device(device);
  if (!d) return kKetNoDevice;
  d->saves.clear();
  const std::string prefix = save_side_key(device, "");
  auto& sides = save_sides();
  // Side records live outside the Device, so clearing its saves leaves them behind; those whose
  // key starts with this device's prefix are dropped here.
  std::erase_if(sides, [&](const auto& side) { return side.first.starts_with(prefix); });
  backup_changed();
  return kKetDone;
}

uint32_t ket_stat(uint32_t device, uint32_t data_size, uint32_t status) {
  const Device* d = present_device(device);
  if (!d) return kKetNoDevice;
  // deviation: a device left holding more than fits reports no free blocks, never a negative count.
  const uint64_t free = free_blocks(*d, used_blocks(*d));
  const uint32_t block_size = uint32_t(d->block_size);
  orv::Machine& m = orv::Machine::instance();
  m.write32(status + KetStatus::kTotalBytes, block_size * uint32_t(d->block_count));
  m.write32(status + KetStatus::kTotalBlocks, uint32_t(d->block_count));
  m.write32(status + KetStatus::kBlockSize, block_size);
  // Free bytes count whole blocks, headers included: an empty internal device has 512 - 2 = 510
  // free blocks and reports 510 x 64 = 32640 bytes.
  m.write32(status + KetStatus::kFreeBytes, uint32_t(free) * block_size);
  m.write32(status + KetStatus::kFreeBlocks, uint32_t(free));
  // Each save takes whole blocks, so the division is by blocks, not bytes: 510 free blocks and
  // 100-byte saves of 3 blocks give 170. A data size of 0 reports 0.
  m.write32(status + KetStatus::kSavesThatFit, data_size ? uint32_t(free / save_blocks(data_size, d->block_size)) : 0);
  return kKetDone;
}

uint32_t ket_write(uint32_t device, uint32_t record, uint32_t data, uint32_t refuse_overwrite) {
  Device* d = present_device(device);
  if (!d) return kKetNoDevice;
  const std::string name = read_save_name(record);
  auto old = d->saves.find(name);
  // All refusals return before anything is changed, so a failed write leaves the old save and its
  // side record as they were.
  if (refuse_overwrite != 0 && old != d->saves.end()) return kKetExists;
  orv::Machine& m = orv::Machine::instance();
  const uint32_t size = m.read32(record + KetDirRecord::kSize);
  // deviation: a save that does not fit the free blocks (counting the blocks of the save it replaces)
  // is refused before its data is read, so the device always renders into the save file.
  const uint64_t replaced = old == d->saves.end() ? 0 : save_blocks(uint32_t(old->second.data.size()), d->block_size);
  // The subtraction cannot go below zero, because used_blocks already counted the old save by the
  // same formula. With 508 of 510 blocks used and 3 of them replaced, 5 are free.
  if (save_blocks(size, d->block_size) > free_blocks(*d, used_blocks(*d) - replaced)) {
    std::fprintf(stderr, "ket: save \"%s\" of %u bytes does not fit %s; not stored\n", name.c_str(), size,
                 device_label(device));
    return kKetNoRoom;
  }
  SaveEntry entry;
  entry.record.resize(KetDirRecord::kBytes);
  for (uint32_t i = 0; i < KetDirRecord::kBytes; ++i) entry.record[i] = uint8_t(m.read8(record + i));
  entry.data.resize(size);
  for (uint32_t i = 0; i < size; ++i) entry.data[i] = uint8_t(m.read8(data + i));
  // The hash ties the pads to exactly these bytes; ket_read compares it before using them. It must
  // be taken before entry is moved into the map.
  SaveSide side{fnv1a64(entry.data), odd_pads_in(data, size)};
  const std::string key = save_side_key(device, name);
  // Without pads the key is erased, so an overwritten save does not leave its old side record
  // behind.
  if (side.pad_entries.empty())
    save_sides().erase(key);
  else
    save_sides()[key] = std::move(side);
  d->saves[name] = std::move(entry);
  backup_changed();
  return kKetDone;
}

uint32_t ket_read(uint32_t device, uint32_t name_address, uint32_t destination) {
  const Device* d = present_device(device);
  if (!d) return kKetNoDevice;
  const std::string name = read_save_name(name_address);
  auto it = d->saves.find(name);
  if (it == d->saves.end()) return kKetNoSave;
  const std::vector<uint8_t>& data = it->second.data;
  const auto length = uint32_t(data.size());
  // An empty save copies nothing, so its destination is not checked against guest RAM.
  if (length > 0) {
    // deviation: the copy must lie in one RAM image; a save running past it stops the run before any
    // byte is written, rather than spilling into whatever lies beyond.
    uint8_t* host = orv::Machine::instance().host_pointer(destination, length);
    if (!host)
      orv::raise_fatal(orv::format_text("KET_Read: save \"%s\" of %u bytes does not fit guest RAM at 0x%08X",
                                        name.c_str(), length, destination));
    std::memcpy(host, data.data(), length);
  }
  // Runs before the save's own pads are added below; the other way round it could remove them
  // again.
  erase_odd_pads(destination, length);
  auto side = save_sides().find(save_side_key(device, name));
  // On a hash mismatch the side record describes other data, so its pads are skipped, while the
  // read itself still succeeds.
  if (side != save_sides().end() && side->second.hash == fnv1a64(data)) {
    for (const SidePad& e : side->second.pad_entries)
      if (e.offset < length) odd_pads()[destination + e.offset] = {e.pad.half_pad, e.pad.carried, false};
  }
  return kKetDone;
}

uint32_t ket_delete(uint32_t device, uint32_t name_address) {
  Device* d = present_device(device);
  if (!d) return kKetNoDevice;
  const std::string name = read_save_name(name_address);
  // A missing name returns before backup_changed, as nothing was altered.
  if (d->saves.erase(name) == 0) return kKetNoSave;
  save_sides().erase(save_side_key(device, name));
  backup_changed();
  return kKetDone;
}

uint32_t ket_set_date(uint32_t date) {
  static constexpr uint32_t kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  orv::Machine& m = orv::Machine::instance();
  const uint32_t years = m.read8(date + KetDate::kYear);
  const uint32_t month = m.read8(date + KetDate::kMonth);
  const uint32_t day = m.read8(date + KetDate::kDay);
  uint32_t days = 0;
  for (uint32_t y = 0; y < years; ++y) days += y % 4 == 0 ? 366 : 365;  // 1980 + y is a leap year
  // The table holds the days before each month of a common year; the leap day is added from March
  // on. Year 4, month 3, day 1 at 00:00 gives 1461 + 59 + 1 = 1521 days, or 2190240 minutes. A
  // month outside 1 to 12 adds no days.
  if (month >= 1 && month <= 12) days += kMonthStart[month - 1] + (years % 4 == 0 && month > 2 ? 1 : 0);
  // Days count from 1, and a day of 0 is taken like day 1.
  if (day != 0) days += day - 1;
  return (days * 24 + m.read8(date + KetDate::kHour)) * 60 + m.read8(date + KetDate::kMinute);
}

void ket_unprovided() {
  orv::raise_fatal(
      "the game called a backup-library function the port does not provide yet (Dir, Verify or GetDate)");
}

}  // namespace kelvarn::game
