/*
 * Builds a one-file disc image in a temporary directory on first use and keeps it open; a failed
 * step leaves the later members empty.
 */
#include "bench_disc.h"

#include "machine/guest_math.h"
#include "support/disc_builder.h"

namespace kelvarn::bench {

BenchDisc::BenchDisc() {
  test::DiscOptions options;
  // Sixteen sectors of 2,048 bytes, zeroed so that bytes not stored below stay 0.
  options.system_area.assign(16 * 2048, 0);
  const std::string hardware = "QUAV QUAVORVANE ";
  std::copy(hardware.begin(), hardware.end(), options.system_area.begin());
  orv::store_be32(options.system_area.data() + 0xE0, 0x1000);
  orv::store_be32(options.system_area.data() + 0xF0, 0x06004000);
  const auto chd = test::make_disc_chd({{"0MURVO.DAT", std::vector<uint8_t>(0x3000, 9)}}, dir.path(), error, options);
  if (!chd.empty()) disc = cd::open_chd(chd.string(), error);
  if (disc) files = cd::open_iso9660(*disc, error);
}

const BenchDisc& bench_disc() {
  static BenchDisc built;
  return built;
}

}  // namespace kelvarn::bench
