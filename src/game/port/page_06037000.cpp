// page_06037000.cpp: routines at 0x06037000-0x06037fff.
#include "game/port/page_06037000.h"

#include <algorithm>
#include <array>
#include <utility>

#include "cd/iso9660.h"
#include "game/lom_file_system.h"
#include "game/lom_guest_io.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The longest file name the library compares.
constexpr uint32_t kLomNameLimit = 32;

// The open file's entry, or null for a handle that is not open.
const cd::IsoEntry* open_entry(uint32_t handle, LomHandle*& open) {
  open = find_lom_handle(handle);
  return open ? lom_entry(*open) : nullptr;
}

uint64_t sectors_of(uint64_t bytes) { return (bytes + kLomSectorBytes - 1) / kLomSectorBytes; }

}  // namespace

uint32_t f_06037094(uint32_t open_limit, uint32_t work_area) {
  Lom& l = lom();
  if (!l.directory) orv::raise_fatal("LOM_Init before a disc was attached");
  l.work_area = work_area;
  l.open_limit = int32_t(open_limit);
  l.handles.clear();
  return lom_entry_count() + kLomFirstFileId;
}

uint32_t f_0603717c() { return lom_entry_count() + kLomFirstFileId; }

uint32_t f_06037274(uint32_t name) {
  const std::string wanted = guest_string(name, kLomNameLimit);
  for (uint32_t i = 0; i < lom_entry_count(); ++i) {
    if (lom().directory->entries()[i].path == wanted) return i + kLomFirstFileId;
  }
  return 0xFFFFFFFF;
}

// Takes the first free slot; with an open limit below 1 one file can still be open.
uint32_t f_060373ee(uint32_t file_id) {
  Lom& l = lom();
  const int64_t id = int32_t(file_id);
  if (id < kLomFirstFileId || id >= int64_t(lom_entry_count()) + kLomFirstFileId) return 0;
  const int64_t slots = std::max<int32_t>(l.open_limit, 1);
  for (int64_t slot = 0; slot < slots; ++slot) {
    const uint32_t handle = l.work_area + 256 * uint32_t(slot + 1);
    if (l.handles.count(handle)) continue;
    l.handles[handle] = LomHandle{uint32_t(id - kLomFirstFileId), int32_t(id), 0, 0, 0};
    return handle;
  }
  return 0;
}

uint32_t f_06037488(uint32_t handle) {
  lom().handles.erase(handle);
  return 0;
}

// deviation: the byte count is widened before rounding up, so a count near 4 GB does not wrap to 0 sectors.
uint32_t f_060375d2(uint32_t handle, uint32_t bytes) {
  return find_lom_handle(handle) ? uint32_t(sectors_of(bytes)) : 0;
}

void f_06037680(uint32_t handle, uint32_t id_out, uint32_t sector_size_out, uint32_t size_out, uint32_t zero_out) {
  LomHandle* open = nullptr;
  const cd::IsoEntry* entry = open_entry(handle, open);
  if (!entry) return;
  orv::Machine& m = orv::Machine::instance();
  if (id_out) m.write32(id_out, uint32_t(open->file_id));
  if (sector_size_out) m.write32(sector_size_out, kLomSectorBytes);
  if (size_out) m.write32(size_out, entry->size);
  if (zero_out) m.write32(zero_out, 0);
}

// The position moves by the sectors asked for, not by the bytes copied, and stops at the file's
// last sector. Sizes are worked out in 64 bits so that nothing wraps past the file's end.
uint32_t f_060377b0(uint32_t handle, uint32_t sectors, uint32_t destination, uint32_t byte_limit) {
  LomHandle* open = nullptr;
  const cd::IsoEntry* entry = open_entry(handle, open);
  if (!entry || int32_t(sectors) <= 0 || int32_t(byte_limit) <= 0) return 0;
  const uint64_t size = entry->size;
  const uint64_t offset = uint64_t(open->position) * kLomSectorBytes;
  if (offset >= size) return 0;
  const uint64_t length = std::min({uint64_t(sectors) * kLomSectorBytes, uint64_t(byte_limit), size - offset});
  std::array<uint8_t, kLomSectorBytes> sector;
  for (uint64_t done = 0; done < length; done += kLomSectorBytes) {
    const uint64_t number = uint64_t(entry->first_sector) + open->position + done / kLomSectorBytes;
    if (number > UINT32_MAX || !lom().source->read_sector(uint32_t(number), sector))
      orv::raise_fatal("LOM: cannot read sector of " + entry->path);
    copy_to_guest(destination + uint32_t(done), sector.data(), size_t(std::min<uint64_t>(kLomSectorBytes, length - done)));
  }
  open->position = uint32_t(std::min(uint64_t(open->position) + sectors, sectors_of(size)));
  return uint32_t(length);
}

uint32_t f_06037c74(uint32_t handle, uint32_t mode) {
  LomHandle* open = find_lom_handle(handle);
  if (!open) return 0;
  return uint32_t(std::exchange(open->transfer_mode, int32_t(mode)));
}

uint32_t f_06037d28(uint32_t handle, uint32_t value) {
  LomHandle* open = find_lom_handle(handle);
  if (!open) return 0;
  return uint32_t(std::exchange(open->extra_setting, int32_t(value)));
}

uint32_t f_06037e74(uint32_t routine) {
  lom().registered_routine = routine;
  return 0;
}

// A track number as the disc numbers it: with the boot header's flag byte 0x060020CC at 1, the
// offset byte 0x060020CD is added.
uint32_t f_06037e9e(uint32_t track) {
  orv::Machine& m = orv::Machine::instance();
  return m.read8(0x060020CC) == 1 ? track + m.read8(0x060020CD) : track;
}

}  // namespace kelvarn::game
