#pragma once
#include <cstdint>
#include <string>

namespace kelvarn::orv {
class Machine;
}

// The native backup library: the entry routines the game reaches through the Ket vector, working on
// the two in-memory backup devices (ket_device.h).
namespace kelvarn::game {

// Guest word holding the address of the Ket vector.
constexpr uint32_t kKetVector = 0x06000354;

// Results of the entries (r0).
constexpr uint32_t kKetDone = 0;
constexpr uint32_t kKetNoDevice = 1;  // device number above 1, or a device that is not present
constexpr uint32_t kKetNoRoom = 4;    // KET_Write: the save does not fit the device's free blocks
constexpr uint32_t kKetNoSave = 5;    // no save of that name on the device
constexpr uint32_t kKetExists = 6;    // a save of that name exists and the caller refused to overwrite it

// KetStatus, six u32 words written by KET_Stat.
struct KetStatus {
  static constexpr uint32_t kTotalBytes = 0;
  static constexpr uint32_t kTotalBlocks = 4;
  static constexpr uint32_t kBlockSize = 8;
  static constexpr uint32_t kFreeBytes = 12;
  static constexpr uint32_t kFreeBlocks = 16;
  static constexpr uint32_t kSavesThatFit = 20;  // saves of the asked data size the free blocks hold
};

// KetDate, read by KET_SetDate, one byte each.
struct KetDate {
  static constexpr uint32_t kYear = 0;  // years since 1980
  static constexpr uint32_t kMonth = 1;
  static constexpr uint32_t kDay = 2;
  static constexpr uint32_t kHour = 3;
  static constexpr uint32_t kMinute = 4;
};

// ----- ket_init.cpp -----
// Registers the eleven entries at library_area + 0x200 + 4i, writes the vector of their addresses at
// library_area + 0x100, publishes it in kKetVector and writes the 12-byte device table. The work area
// is not used.
void ket_init(uint32_t library_area, uint32_t work_area, uint32_t device_table);
// The registration step of ket_init.
void register_ket_handlers(orv::Machine& m, uint32_t library_area);
// The word at (word kKetVector) + offset: the address of the entry a caller of the library jumps to.
uint32_t ket_vector_entry(uint32_t offset);

// ----- ket_entries.cpp -----
// The name at a guest address: bytes up to a NUL, at most 11.
std::string read_save_name(uint32_t address);
uint32_t ket_sel_part(uint32_t device);
uint32_t ket_format(uint32_t device);
uint32_t ket_stat(uint32_t device, uint32_t data_size, uint32_t status);
uint32_t ket_write(uint32_t device, uint32_t record, uint32_t data, uint32_t refuse_overwrite);
uint32_t ket_read(uint32_t device, uint32_t name, uint32_t destination);
uint32_t ket_delete(uint32_t device, uint32_t name);
uint32_t ket_set_date(uint32_t date);
// Dir, Verify and GetDate: no ported routine calls them; a call stops the run.
[[noreturn]] void ket_unprovided();

}  // namespace kelvarn::game
