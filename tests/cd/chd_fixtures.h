#pragma once
// CD images made once per test run with genisoimage and chdman, shared by the tests that read
// them: the same files and tracks under several codecs and hunk sizes.
#include <filesystem>
#include <string>
#include <vector>

#include "support/disc_builder.h"

namespace kelvarn::cd::testing {

enum class Layout {
  kCooked,  // one MODE1 track made from the ISO
  kRaw,     // one MODE1_RAW track: the ISO's sectors wrapped with sync, header and parity
  kMixed,   // raw data track, audio with a stored pregap, audio with an unstored one, short audio
};

struct ImageCase {
  const char* name;
  Layout layout;
  test::ChdOptions options;
};

struct BuiltImage {
  std::filesystem::path chd;
  std::vector<test::TrackImage> tracks;  // as written into the cue sheet
  std::vector<uint32_t> first_lba;       // disc address of each track's first stored frame
};

// The files on every fixture's data track.
const std::vector<test::DiscFile>& fixture_files();
// The ISO image of fixture_files().
const std::vector<uint8_t>& fixture_iso();

// The image for the case, built on first use; fails the calling test when it cannot be built.
const BuiltImage& built_image(const ImageCase& c);

}  // namespace kelvarn::cd::testing
