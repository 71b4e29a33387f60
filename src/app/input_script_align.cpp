#include "app/input_script_align.h"

#include <sstream>

#include "files/file_io.h"

namespace kelvarn::app {

namespace {

// Calls take(field, words) for every line after the first that starts with a number and has at
// least `words` more words; other lines are skipped. False with the cause when the file cannot
// be read.
template <class Take>
bool read_log_lines(const std::filesystem::path& path, int words, std::string& cause, Take take) {
  std::string text;
  if (!files::read_file(path.string(), kAlignLogLimit, text, cause)) return false;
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
                  std::map<std::string, std::vector<uint64_t>>& events, std::string& cause) {
  return read_log_lines(path, 2, cause, [&](uint64_t field, const std::string& key) {
    events[prefix + key].push_back(field);
  });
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
  read_log_lines(folder / "counters.tsv", 1, cause, [&](uint64_t field, const std::string& key) {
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
