/*
 * Reads the disc's boot header, then copies two things into guest memory: IP.BIN from the leading
 * sectors and the first file of the root directory. A step that fails ends the boot at once, so
 * each later step can count on those before it. The BIOS is installed last, after both copies are
 * done.
 */
#include "game/boot_disc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "cd/iso9660.h"
#include "cd/sector_source.h"
#include "machine/bios.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr char kHardwareName[] = "QUAV QUAVORVANE ";  // 16 bytes at the head of sector 0
constexpr uint32_t kIpSizeOffset = 0xE0;
constexpr uint32_t kFirstReadOffset = 0xF0;

// Takes the first entry in list order whose path has no slash, and gives null when there is none.
const cd::IsoEntry* first_root_file(const cd::Iso9660& files) {
  for (const cd::IsoEntry& e : files.entries())
    if (e.path.find('/') == std::string::npos) return &e;
  return nullptr;
}

bool load_ip_bin(orv::Machine& m, cd::SectorSource& sectors, uint32_t ip_size, std::string& error) {
  std::array<uint8_t, cd::kUserSectorBytes> sector;
  for (uint32_t n = 0; n * cd::kUserSectorBytes < ip_size; ++n) {
    if (!sectors.read_sector(n, sector)) {
      error = "cannot read IP.BIN sector " + std::to_string(n);
      return false;
    }
    // The last sector may be used only in part: with 2048-byte sectors, a size of 5000 takes 2048,
    // 2048 and then 904 bytes.
    const uint32_t bytes = std::min(cd::kUserSectorBytes, ip_size - n * cd::kUserSectorBytes);
    std::memcpy(m.host_pointer(kIpBinAddress + n * cd::kUserSectorBytes, bytes), sector.data(), bytes);
  }
  return true;
}

}  // namespace

bool boot_disc(orv::Machine& m, cd::SectorSource& sectors, const cd::Iso9660& files, BootInfo& info,
               std::string& error) {
  std::array<uint8_t, cd::kUserSectorBytes> header;
  // Only 16 bytes are compared, which leaves out the string's terminating zero.
  if (!sectors.read_sector(0, header) || std::memcmp(header.data(), kHardwareName, 16) != 0) {
    error = "sector 0 of the data track is not a Orvane IP.BIN";
    return false;
  }
  info.ip_size = orv::load_be32(header.data() + kIpSizeOffset);
  info.first_read = orv::load_be32(header.data() + kFirstReadOffset);
  // load_ip_bin relies on this bound: at most 0x8000 bytes from 0x06002000 end at 0x0600A000.
  if (info.ip_size == 0 || info.ip_size > kIpBinMaxSize) {
    error = "IP.BIN size out of range";
    return false;
  }
  if (!load_ip_bin(m, sectors, info.ip_size, error)) return false;

  const cd::IsoEntry* first = first_root_file(files);
  if (!first) {
    error = "no file in the root directory";
    return false;
  }
  // The size is disc data: the span is checked before the file is read, so a huge size is
  // refused without reading or allocating it.
  uint8_t* target = m.host_pointer(info.first_read, first->size);
  if (!target) {
    error = "first-read address does not fit in work RAM";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!files.read_file(*first, bytes, error)) return false;
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), first->size), target);  // an empty file copies nothing
  info.first_file = first->path;
  info.first_file_size = first->size;

  orv::install_bios(m);
  return true;
}

}  // namespace kelvarn::game
