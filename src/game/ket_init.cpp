/*
 * Installs the backup library in guest memory. Each slot's native function is registered as the
 * handler of a guest address, and that address goes into the vector, which callers find through
 * the word at kKetVector. ket_vector_entry follows the same two steps back, so ket_init has to run
 * before it.
 */
#include <array>

#include "game/guest_entry.h"
#include "game/ket_device.h"
#include "game/ket_library.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

struct KetSlot {
  const char* name;
  orv::GuestFunction fn;
};

// The Ket vector: slot k is called at vector + 4k with r4 to r7.
constexpr std::array<KetSlot, 11> kKetSlots = {{
    {"KET (none)", guest_entry<ket_unprovided>},
    {"KET_SelPart", guest_entry<ket_sel_part>},
    {"KET_Format", guest_entry<ket_format>},
    {"KET_Stat", guest_entry<ket_stat>},
    {"KET_Write", guest_entry<ket_write>},
    {"KET_Read", guest_entry<ket_read>},
    {"KET_Delete", guest_entry<ket_delete>},
    {"KET_Dir", guest_entry<ket_unprovided>},
    {"KET_Verify", guest_entry<ket_unprovided>},
    {"KET_GetDate", guest_entry<ket_unprovided>},
    {"KET_SetDate", guest_entry<ket_set_date>},
}};

// The vector's 11 words end at 0x12C, well below the entry addresses that start at 0x200.
constexpr uint32_t kVectorOffset = 0x100;
constexpr uint32_t kEntryOffset = 0x200;

}  // namespace

void register_ket_handlers(orv::Machine& m, uint32_t library_area) {
  for (uint32_t i = 0; i < kKetSlots.size(); ++i) {
    // Slot 4 (KET_Write) gets the address library_area + 0x210, stored in the vector word at
    // library_area + 0x110.
    const uint32_t entry = library_area + kEntryOffset + 4 * i;
    m.add_handler(entry, kKetSlots[i].fn, kKetSlots[i].name);
    m.write32(library_area + kVectorOffset + 4 * i, entry);
  }
}

void ket_init(uint32_t library_area, uint32_t, uint32_t device_table) {
  orv::Machine& m = orv::Machine::instance();
  register_ket_handlers(m, library_area);
  m.write32(kKetVector, library_area + kVectorOffset);
  // Three records {u16 unit, u16 partitions}: the internal memory, the cartridge when present, none.
  const bool cartridge = save_devices()[kCartridgeDevice].present;
  // Cartridge presence is sampled here once; a later change does not reach the guest's table.
  const uint16_t table[6] = {1, 1, uint16_t(cartridge ? 2 : 0), uint16_t(cartridge ? 1 : 0), 0, 0};
  for (uint32_t i = 0; i < 6; ++i) m.write16(device_table + 2 * i, table[i]);
}

uint32_t ket_vector_entry(uint32_t offset) {
  orv::Machine& m = orv::Machine::instance();
  // offset is in bytes, four per slot: 0x10 selects KET_Write.
  return m.read32(m.read32(kKetVector) + offset);
}

}  // namespace kelvarn::game
