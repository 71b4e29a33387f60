// Reading a whole data track of a compressed image, beside chdman's own extraction of the same
// image: the reader should be at least as fast.
#include <benchmark/benchmark.h>

#include <array>
#include <random>

#include "cd/chd_disc.h"
#include "support/disc_builder.h"
#include "support/temp_dir.h"

namespace {

using namespace kelvarn;

// About 8 MB of files, raw Mode 1 sectors, chdman's default codecs.
struct BenchImage {
  test::TempDir dir;
  std::filesystem::path chd;
  std::string error;

  BenchImage() {
    std::mt19937 rng(3);
    std::vector<test::DiscFile> files;
    for (int i = 0; i < 8; ++i) {
      std::vector<uint8_t> bytes(1 << 20);
      // Compressible text-like bytes in half the files, noise in the others.
      for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = uint8_t(i % 2 ? rng() : "kelvarn track "[b % 14]);
      files.push_back({"FILE" + std::to_string(i) + ".BIN", std::move(bytes)});
    }
    test::DiscOptions options;
    options.raw = true;
    chd = test::make_disc_chd(files, dir.path(), error, options);
  }
};

const BenchImage& image() {
  static BenchImage built;
  return built;
}

void BM_ReadEverySector(benchmark::State& state) {
  if (image().chd.empty()) return state.SkipWithError(image().error.c_str());
  std::array<uint8_t, cd::kUserSectorBytes> sector;
  uint64_t bytes = 0;
  for (auto _ : state) {
    std::string error;
    auto disc = cd::open_chd(image().chd.string(), error);
    if (!disc) return state.SkipWithError(error.c_str());
    for (uint32_t n = 0; n < disc->sector_count(); ++n) {
      if (!disc->read_sector(n, sector)) return state.SkipWithError(disc->error().c_str());
    }
    bytes += uint64_t(disc->sector_count()) * cd::kUserSectorBytes;
    benchmark::DoNotOptimize(sector);
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_ReadEverySector)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChdmanExtractcd(benchmark::State& state) {
  if (image().chd.empty()) return state.SkipWithError(image().error.c_str());
  const std::filesystem::path out = image().dir / "extracted";
  const std::string command = "chdman extractcd -f -i " + test::shell_quote(image().chd.string()) + " -o " +
                              test::shell_quote(out.string() + ".cue") + " -ob " +
                              test::shell_quote(out.string() + ".bin");
  for (auto _ : state) {
    std::string error;
    if (!test::run_tool(command, image().dir.path(), error)) return state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_ChdmanExtractcd)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
