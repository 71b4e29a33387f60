#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarn::app {

// Re-synchronises a script recorded against an earlier run to the events of this run: from the
// n-th time this run meets an event on, the script is looked up at this run's field plus the
// difference between the fields of that event's n-th occurrence in the two runs.
// Event key -> the fields at which it happened, in log order. Hashed: every event of a run looks
// its key up, and an ordered map would compare it with a dozen keys each time.
using AlignEvents = std::unordered_map<std::string, std::vector<uint64_t>>;

struct InputAlign {
  bool valid = false;
  AlignEvents earlier;                               // event key -> fields in the earlier run
  std::unordered_map<std::string, uint64_t> counts;  // event key -> times met in this run
  int64_t offset = 0;                      // added to the field for the script lookup
};

// The largest log read for an alignment: a log line for every event of hours of play.
constexpr std::size_t kAlignLogLimit = std::size_t(256) << 20;

// Reads an earlier run's log (normally its scenes.tsv) and the handlers.tsv and counters.tsv
// beside it. False with "cannot read PATH: CAUSE" when the given log cannot be read (also when it
// is not a regular file or is over kAlignLogLimit).
bool align_input_script(InputAlign& align, const std::string& path, std::string& error);

// Appends the field of every "FIELD OLD NEW" line after the header to the list of prefix + NEW.
// False with the cause when the file cannot be read.
bool read_run_tsv(const std::filesystem::path& path, const std::string& prefix, AlignEvents& events,
                  std::string& cause);

// Appends the events of a log's text: after the header line, every line that starts with a field
// number and has at least `words` more words (1: "FIELD KEY", 2: "FIELD OLD NEW") adds its field
// to the list of prefix + its last of those words; other lines are skipped.
void parse_align_log(const std::string& text, int words, const std::string& prefix, AlignEvents& events);

// Counts an event of this run at a field and moves the offset to the earlier run's occurrence.
void align_event(InputAlign& align, const std::string& key, uint64_t field);

}  // namespace kelvarn::app
