#pragma once
// The console SDK's file-system library (Lom) done natively: its entry points (page 0x06037) serve
// the game's file requests from the disc's ISO 9660 file list and its data sectors, copying file
// data straight into guest memory. There is no simulated drive: a read completes inside the call.
#include <cstdint>
#include <map>

namespace kelvarn::cd {
class SectorSource;
class Iso9660;
struct IsoEntry;
}  // namespace kelvarn::cd

namespace kelvarn::game {

inline constexpr uint32_t kLomSectorBytes = 2048;
// File ids are the file's index in the disc's file list plus this; ids 0 and 1 name no file.
inline constexpr int32_t kLomFirstFileId = 2;

// One open file.
struct LomHandle {
  uint32_t entry = 0;      // index in the disc's file list (an index, so snapshots hold no host pointer)
  int32_t file_id = 0;
  uint32_t position = 0;   // next sector to read, counted from the file's first sector
  int32_t transfer_mode = 0;
  int32_t extra_setting = 0;

  bool operator==(const LomHandle&) const = default;
};

// The library's whole state; snapshots carry a copy of it (the state value "lom").
struct Lom {
  cd::SectorSource* source = nullptr;        // not owned
  const cd::Iso9660* directory = nullptr;    // not owned; null until a disc is attached
  uint32_t work_area = 0;                    // guest address the handles are counted from
  int32_t open_limit = 0;                    // files open at once (at least 1 counts)
  uint32_t registered_routine = 0;           // stored by f_06037e74, never called
  std::map<uint32_t, LomHandle> handles;     // keyed by handle: work_area + 256 x (slot + 1)
};

// lom_file_system.cpp
Lom& lom();
// Resets the whole record and gives it the disc's sectors and file list.
void attach_disc(cd::SectorSource& source, const cd::Iso9660& directory);
void register_lom_state();
// The open file of a handle (exact key), or null.
LomHandle* find_lom_handle(uint32_t handle);
// The disc's entry of an open file, or null when the file list has no such entry.
const cd::IsoEntry* lom_entry(const LomHandle& handle);
// Files in the disc's list; 0 without a disc.
uint32_t lom_entry_count();

}  // namespace kelvarn::game
