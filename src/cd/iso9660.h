#pragma once
// The ISO 9660 file system of the data track, walked once into a flat list of files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cd/sector_source.h"

namespace kelvarn::cd {

struct IsoEntry {
  std::string path;  // directories and name joined by '/', as recorded, version suffix cut
  uint32_t first_sector = 0;
  uint32_t size = 0;  // bytes
};

// The form in which paths are compared: '\' read as '/', ASCII upper case, no leading '/'.
std::string normalize_path(std::string_view path);

class Iso9660 {
 public:
  // The file whose normalised path equals the normalised `path`; the first of several; or null.
  const IsoEntry* find_file(std::string_view path) const;
  // The whole file: exactly entry.size bytes in out.
  bool read_file(const IsoEntry& entry, std::vector<uint8_t>& out, std::string& error) const;

  const std::vector<IsoEntry>& entries() const { return entries_; }
  SectorSource& source() const { return *source_; }

 private:
  friend std::optional<Iso9660> open_iso9660(SectorSource& source, std::string& error);
  explicit Iso9660(SectorSource& source) : source_(&source) {}

  SectorSource* source_;  // not owned
  std::vector<IsoEntry> entries_;
};

// Reads the primary volume descriptor in sector 16 and walks the whole directory tree; empty
// with the reason in error when the volume cannot be read.
std::optional<Iso9660> open_iso9660(SectorSource& source, std::string& error);

}  // namespace kelvarn::cd
