#pragma once
// A data track held in memory, for tests of everything that reads 2048-byte sectors.
#include <cstdint>
#include <string>
#include <vector>

#include "cd/sector_source.h"

namespace kelvarn::test {

class MemorySectorSource final : public cd::SectorSource {
 public:
  explicit MemorySectorSource(uint32_t sectors) : bytes_(size_t(sectors) * cd::kUserSectorBytes) {}

  uint32_t sector_count() const override { return uint32_t(bytes_.size() / cd::kUserSectorBytes); }
  bool read_sector(uint32_t n, std::span<uint8_t, cd::kUserSectorBytes> out) override;

  // The bytes of sector n onwards, to be filled by the test.
  uint8_t* sector(uint32_t n) { return bytes_.data() + size_t(n) * cd::kUserSectorBytes; }
  // Sectors read so far, in order.
  const std::vector<uint32_t>& reads() const { return reads_; }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> reads_;
};

}  // namespace kelvarn::test
