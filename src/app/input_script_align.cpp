#include "app/input_script_align.h"

#include <sstream>

#include "app/file_io.h"

namespace kelvarn::app {

namespace {

// Calls take(field, words) for every line after the first that starts with a number and has at
// least `words` more words; other lines are skipped. False when the file cannot be read (a
// folder opens as a stream but reads nothing, so the whole file is read first).
template <class Take>
bool read_log_lines(const std::filesystem::path& path, int words, Take take) {
  std::string text, error;
  if (!read_file(path.string(), text, error)) return false;
  std::istringstream file(text);
  std::string line;
  std::getline(file, line);
  while (std::getline(file, line)) {
    std::istringstream in(line);
    uint64_t field = 0;
    std::string first, second;
    if (!(in >> field >> first)) continue;
    if (words == 2 && !(in >> second)) continue;
    take(field, words == 2 ? second : first);
  }
  return true;
}

}  // namespace

bool read_run_tsv(const std::filesystem::path& path, const std::string& prefix,
                  std::map<std::string, std::vector<uint64_t>>& events) {
  return read_log_lines(path, 2, [&](uint64_t field, const std::string& key) {
    events[prefix + key].push_back(field);
  });
}

bool align_input_script(InputAlign& align, const std::string& path, std::string& error) {
  if (!read_run_tsv(path, "", align.earlier)) {
    error = "cannot read " + path;
    return false;
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  read_run_tsv(folder / "handlers.tsv", "h:", align.earlier);
  read_log_lines(folder / "counters.tsv", 1, [&](uint64_t field, const std::string& key) {
    align.earlier[key].push_back(field);
  });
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
