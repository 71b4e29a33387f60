#pragma once
// A small data track in memory holding an ISO 9660 volume of flat files, for the tests of the
// file-system library and the file loaders. Sectors can be made to fail.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cd/iso9660.h"

namespace kelvarn::game::testing {

struct TestFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

class TestDisc final : public cd::SectorSource {
 public:
  explicit TestDisc(const std::vector<TestFile>& files);

  uint32_t sector_count() const override { return uint32_t(bytes_.size() / cd::kUserSectorBytes); }
  bool read_sector(uint32_t n, std::span<uint8_t, cd::kUserSectorBytes> out) override;

  const cd::Iso9660& iso() const { return *iso_; }
  // The sector of the file's data at `offset` bytes into it.
  uint32_t sector_of(const std::string& name, uint32_t offset = 0) const;
  void fail_sector(uint32_t n) { failing_.insert(n); }
  // Called with the sector number at every read, before the sector is handed out.
  std::function<void(uint32_t)> on_read;

 private:
  std::vector<uint8_t> bytes_;
  std::set<uint32_t> failing_;
  std::optional<cd::Iso9660> iso_;
};

// Deterministic bytes that differ from position to position.
std::vector<uint8_t> counting_bytes(size_t count, uint8_t seed);

}  // namespace kelvarn::game::testing
