#pragma once
// The disc of the run and search benchmarks: a boot header and first program that pass the
// boot's checks, made once per process.
#include <memory>
#include <optional>
#include <string>

#include "cd/chd_disc.h"
#include "cd/iso9660.h"
#include "support/temp_dir.h"

namespace kelvarn::bench {

struct BenchDisc {
  BenchDisc();
  test::TempDir dir;
  std::unique_ptr<cd::ChdDisc> disc;
  std::optional<cd::Iso9660> files;
  std::string error;
};

const BenchDisc& bench_disc();

}  // namespace kelvarn::bench
