#include "app/input_script_align.h"

#include <sstream>

#include "files/file_io.h"

namespace kelvarn::app {

void parse_align_log(const std::string& text, int words, const std::string& prefix, AlignEvents& events) {
  std::istringstream file(text);
  std::string line;
  std::getline(file, line);
  while (std::getline(file, line)) {
    std::istringstream in(line);
    uint64_t field = 0;
    std::string first, second;
    if (!(in >> field >> first)) continue;
    if (words == 2 && !(in >> second)) continue;
    events[prefix + (words == 2 ? second : first)].push_back(field);
  }
}

namespace {

// Reads a log whole and appends its events; false with the cause when it cannot be read.
bool read_align_log(const std::filesystem::path& path, int words, const std::string& prefix, AlignEvents& events,
                    std::string& cause) {
  std::string text;
  if (!files::read_file(path.string(), kAlignLogLimit, text, cause)) return false;
  parse_align_log(text, words, prefix, events);
  return true;
}

}  // namespace

bool read_run_tsv(const std::filesystem::path& path, const std::string& prefix, AlignEvents& events,
                  std::string& cause) {
  return read_align_log(path, 2, prefix, events, cause);
}

bool align_input_script(InputAlign& align, const std::string& path, std::string& error) {
  std::string cause;
  if (!read_run_tsv(path, "", align.earlier, cause)) {
    error = "cannot read " + path + ": " + cause;
    return false;
  }
  // The logs beside it are optional: one that is missing or refused adds no events.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  read_run_tsv(folder / "handlers.tsv", "h:", align.earlier, cause);
  read_align_log(folder / "counters.tsv", 1, "", align.earlier, cause);
  align.valid = true;
  return true;
}

void align_event(InputAlign& align, const std::string& key, uint64_t field) {
  const uint64_t n = align.counts[key]++;
  const auto earlier = align.earlier.find(key);
  if (earlier != align.earlier.end() && earlier->second.size() > n)
    align.offset = int64_t(earlier->second[n] - field);
}

}  // namespace kelvarn::app
