/*
 * Generates a fixed set of files, packs them into an ISO, lays that out as CD tracks and has a CHD
 * image made from them. Each stage keeps its result in a function-local static, so the work runs
 * on first request and later callers share it. Outputs go under one temporary directory, in a
 * subdirectory per image name. Build failures are reported with ADD_FAILURE, as these functions
 * return values.
 */
#include "cd/chd_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "support/temp_dir.h"

namespace kelvarn::cd::testing {
namespace {

test::TempDir& fixture_dir() {
  static test::TempDir dir;
  return dir;
}

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) b = uint8_t(rng());
  return out;
}

std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

const std::vector<test::DiscFile>& fixture_files() {
  static const std::vector<test::DiscFile> files = {
      {"README.TXT", text("A small volume for reading tests.\n")},
      {"DATA/NOISE.BIN", noise(60001, 7)},
      {"DATA/ZERO.BIN", std::vector<uint8_t>(120000, 0)},
      {"DATA/SUB/DEEP.TXT", text("three levels down\n")},
      {"EMPTY.DAT", {}},
  };
  return files;
}

const std::vector<uint8_t>& fixture_iso() {
  static const std::vector<uint8_t> iso = [] {
    std::vector<uint8_t> bytes;
    std::string error;
    const std::filesystem::path work = fixture_dir() / "iso";
    std::filesystem::create_directories(work);
    if (!test::make_iso(fixture_files(), {}, work, bytes, error)) ADD_FAILURE() << error;
    return bytes;
  }();
  return iso;
}

const BuiltImage& built_image(const ImageCase& c) {
  static std::map<std::string, std::unique_ptr<BuiltImage>> images;
  // The name alone is the key, and also names the work directory, so two cases that share a name
  // must have the same layout and options.
  auto& slot = images[c.name];
  if (slot) return *slot;
  slot = std::make_unique<BuiltImage>();
  BuiltImage& image = *slot;
  const std::vector<uint8_t>& iso = fixture_iso();
  switch (c.layout) {
    case Layout::kCooked: image.tracks = {{test::TrackMode::kMode1Cooked, iso}}; break;
    case Layout::kRaw: image.tracks = {{test::TrackMode::kMode1Raw, test::raw_mode1_track(iso, 0)}}; break;
    case Layout::kMixed: {
      // The 451 frames include the 150 stored pregap frames, while the 203 below leave out their
      // 150-frame gap.
      test::TrackImage stored{test::TrackMode::kAudio, test::audio_track(451, 1), 150, 0};
      test::TrackImage unstored{test::TrackMode::kAudio, test::audio_track(203, 2), 0, 150};
      test::TrackImage short_audio{test::TrackMode::kAudio, test::audio_track(50, 3)};
      image.tracks = {{test::TrackMode::kMode1Raw, test::raw_mode1_track(iso, 0)}, stored, unstored, short_audio};
      break;
    }
  }
  uint32_t lba = 0;
  for (const test::TrackImage& t : image.tracks) {
    // An unstored pregap takes up disc addresses but no frames. After N data frames the mixed
    // audio tracks start at N, N + 451 + 150 = N + 601 and N + 804.
    lba += t.unstored_pregap;
    image.first_lba.push_back(lba);
    lba += test::track_frames(t);
  }
  const std::filesystem::path work = fixture_dir() / c.name;
  image.chd = work / "image.chd";
  std::string error;
  if (!test::make_chd(image.tracks, c.options, work, image.chd, error)) ADD_FAILURE() << error;
  return image;
}

}  // namespace kelvarn::cd::testing
