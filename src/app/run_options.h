#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/dump_events.h"
#include "app/pair_test.h"
#include "app/picture_options.h"

namespace kelvarn::app {

// A guest value logged to watch.tsv whenever it changes.
struct WatchEntry {
  uint32_t address = 0;
  int32_t width = 4;  // 1 byte, 2 halfword, else a 32-bit word
  uint32_t last = 0;
  bool seen = false;
};

// A guest value written every field of the one-player race loop.
struct HoldEntry {
  uint32_t address = 0;
  int32_t width = 4;  // 1, 2 or 4 bytes
  uint32_t value = 0;
};

// The options of `kelvarn run`.
struct RunOptions {
  uint64_t fields = 0;  // field limit, 0 none
  int32_t tick = 30;
  std::map<uint64_t, int32_t> tick_at;  // field -> tick from that field on
  bool field_log = false;
  bool full_step = false;
  bool trace_calls = false;
  bool cars_log = false;
  std::string out = "local/run";
  std::string saveram = "local/oracle/saveram/baseline.bin";
  std::string quirks;
  std::vector<WatchEntry> watches;
  std::vector<HoldEntry> holds;
  uint64_t snapcheck_field = 0;  // 0: no check
  uint64_t snapcheck_delay = 0;
  DumpSchedule dumps;

  std::string input;
  int64_t input_offset = 0;
  std::string input_align;
  std::string autodrive;  // script the driver's pads are recorded to; empty: no driver
  bool autodrive_p2 = false;
  std::string record;  // script the recorder writes; empty: no recorder
  std::string autodrive_tuning;

  PictureOptions pictures;

  bool pairtest = false;  // "--pairtest" given
  PairTestOptions pair;
};

enum class ParseResult {
  ok,
  usage,    // print the usage text, exit code 2
  refused,  // report message, exit code 1
};

// Reads args[1..] (args[0] is "run"). For a refused value, message is the text to report
// ("run: --tick is 30 or 60"); for a usage error it may name the offending item.
ParseResult parse_run_options(const std::vector<std::string>& args, RunOptions& options,
                              std::string& message);

}  // namespace kelvarn::app
