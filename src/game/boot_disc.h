#pragma once
// The console BIOS's disc boot done from the user's disc image: the boot header check, IP.BIN to
// work RAM, the first file of the root directory to the header's first-read address, and the
// BIOS service table with its native routines.

#include <cstdint>
#include <string>

namespace kelvarn::cd {
class SectorSource;
class Iso9660;
}  // namespace kelvarn::cd

namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::game {

// What the boot found, filled in this order.
struct BootInfo {
  uint32_t ip_size = 0;     // IP.BIN size from the header
  uint32_t first_read = 0;  // guest address the first program is loaded to
  std::string first_file;   // path of the first root file as the file list gives it
  uint32_t first_file_size = 0;
};

inline constexpr uint32_t kIpBinAddress = 0x06002000;
inline constexpr uint32_t kIpBinMaxSize = 0x8000;

// Boots the disc into the Machine (its devices attached); false with an English message in
// error. A failure leaves whatever the steps before it wrote.
bool boot_disc(orv::Machine& m, cd::SectorSource& sectors, const cd::Iso9660& files, BootInfo& info,
               std::string& error);

}  // namespace kelvarn::game
