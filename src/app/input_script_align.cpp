#include "app/input_script_align.h"

#include <algorithm>
#include <string_view>

#include "files/file_io.h"

namespace kelvarn::app {

namespace {

// Blanks as a stream skips them before a number or a word: space, tab, line and form feeds, carriage return.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void skip_blanks(std::string_view& line) {
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
}

// The field read as a stream reads an unsigned number: blanks, a sign, decimal digits; a minus
// sign wraps the value. False without a digit or past 2^64 - 1.
bool read_field(std::string_view& line, uint64_t& field) {
  skip_blanks(line);
  const bool negative = !line.empty() && line.front() == '-';
  if (!line.empty() && (negative || line.front() == '+')) line.remove_prefix(1);
  uint64_t value = 0;
  bool digits = false;
  bool overflow = false;
  for (; !line.empty() && line.front() >= '0' && line.front() <= '9'; line.remove_prefix(1)) {
    const uint64_t digit = uint64_t(line.front() - '0');
    digits = true;
    if (value > (UINT64_MAX - digit) / 10) overflow = true;
    value = value * 10 + digit;
  }
  if (!digits || overflow) return false;
  field = negative ? 0 - value : value;
  return true;
}

// The next word: blanks skipped, then up to the next blank. False at the end of the line.
bool read_word(std::string_view& line, std::string_view& word) {
  skip_blanks(line);
  std::size_t end = 0;
  while (end < line.size() && !is_blank(line[end])) ++end;
  word = line.substr(0, end);
  line.remove_prefix(end);
  return end != 0;
}

}  // namespace

// Each line is read in place, and the key is built in one string kept from line to line, so a
// known event costs no allocation.
void parse_align_log(const std::string& text, int words, const std::string& prefix, AlignEvents& events) {
  std::string_view rest(text);
  const std::size_t header_end = rest.find('\n');
  if (header_end == std::string_view::npos) return;
  rest.remove_prefix(header_end + 1);
  std::string key = prefix;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    uint64_t field = 0;
    std::string_view first, second;
    if (!read_field(line, field) || !read_word(line, first)) continue;
    if (words == 2 && !read_word(line, second)) continue;
    key.resize(prefix.size());
    key += words == 2 ? second : first;
    events[key].push_back(field);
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
