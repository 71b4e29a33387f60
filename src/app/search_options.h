#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/autodrive.h"
#include "app/input_script.h"

namespace kelvarn::app {

inline constexpr char kSearchUsage[] =
    "usage: kelvarn search --out OUT.inp [--races 1,2,3] [--fields N] [--seg S] [--look L] [--cands K]\n"
    "       [--seed N] [--tuning k=v,...] [--prefix IN.inp [--prefix-end F]] [--quirks FILE] [--log FILE]\n"
    "       [--tick-at F,T]\n";

// The options of `kelvarn search`.
struct SearchOptions {
  std::string out;
  std::set<int32_t> races;  // races whose segments are searched
  uint64_t fields = 0;      // between segments, stop at the first field at or above it; 0 none
  int32_t seg = 60;         // segment length, game frames
  int32_t look = 150;       // trial length, game frames (at least the segment)
  int32_t cands = 12;       // candidates per segment, the base included
  uint32_t seed = 1;
  AutoDriveTuning tuning;   // the base
  InputScript prefix;
  int64_t prefix_end = -1;  // the prefix is replayed up to this field; -1 none
  std::string log;          // OUT + ".log" when not given
  uint64_t tick_at_field = 0;
  int32_t tick_at_tick = 30;
  std::string saveram;
};

enum class SearchParse { ok, usage, failed };

// Reads args (the words after "search"). usage: print the usage text (message may hold a line to
// print first), exit 2; failed: print "search: MESSAGE", exit 1. Quirks are read into the game's
// quirk state here.
SearchParse parse_search_options(const std::vector<std::string>& args, SearchOptions& options, std::string& message);

}  // namespace kelvarn::app
