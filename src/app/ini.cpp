#include "app/ini.h"

#include <algorithm>

namespace kelvarn::app {
namespace {

bool is_blank_line(const IniLine& line) { return trim_blanks(line.text).empty(); }

bool in_section(const IniLine& line, std::string_view section) {
  return equal_ignoring_case(line.section, section);
}

constexpr std::size_t kNoLine = std::size_t(-1);

// The index of the last key line of the section with the key, or kNoLine.
std::size_t find_key_line(const IniDocument& doc, std::string_view section, std::string_view key) {
  const std::size_t* key_lines = doc.key_lines.data();
  for (std::size_t k = doc.key_lines.size(); k-- > 0;) {
    const IniLine& line = doc.lines[key_lines[k]];
    if (equal_ignoring_case(line.key, key) && in_section(line, section)) return key_lines[k];
  }
  return kNoLine;
}

void append_key_line(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(" = ").append(value);
}

// The line with its carriage returns dropped in place: one is only ever part of a line end, so a
// stray one inside the line is dropped here as ini_text drops it, and a rewritten file reads back
// with the same keys and values.
std::string_view without_carriage_returns(char* begin, std::size_t size) {
  std::size_t first = std::string_view(begin, size).find('\r');
  if (first == std::string_view::npos) return {begin, size};
  return {begin, std::size_t(std::remove(begin + first, begin + size, '\r') - begin)};
}

// Sorts one line into its kind; a header changes the section in force.
void classify(IniLine& line, std::string_view& section, int number, std::vector<IniError>& errors) {
  std::string_view t = trim_blanks(line.text);
  if (t.empty() || t.front() == ';' || t.front() == '#') {
    line.section = section;
    return;
  }
  if (t.front() == '[') {
    if (t.back() == ']') section = trim_blanks(t.substr(1, t.size() - 2));
    else errors.push_back({number, "a section line must end with ]"});
    line.section = section;
    return;
  }
  line.section = section;
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    errors.push_back({number, "not a section, a comment or key = value"});
    return;
  }
  line.key = trim_blanks(t.substr(0, eq));
  line.value = trim_blanks(t.substr(eq + 1));
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  // Plain loops: a line has a blank or two at either end, and this runs on every line and key.
  const char* t = text.data();
  const std::size_t size = text.size();
  std::size_t begin = 0;
  while (begin < size && (t[begin] == ' ' || t[begin] == '\t')) ++begin;
  if (begin == size) return {};
  std::size_t end = size;  // one past the last character that is not a blank or a carriage return
  while (end > 0 && (t[end - 1] == ' ' || t[end - 1] == '\t' || t[end - 1] == '\r')) --end;
  // Only carriage returns from `begin` on: the text from there, or none when it starts with one.
  return {t + begin, std::min(end - begin, size - begin)};
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

IniDocument parse_ini(std::string_view text, std::vector<IniError>& errors) {
  IniDocument doc;
  std::size_t first_lf = text.find('\n');
  doc.crlf = first_lf != std::string_view::npos && first_lf > 0 && text[first_lf - 1] == '\r';
  std::size_t line_ends = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1)) ++line_ends;
  doc.lines.reserve(line_ends + 1);
  doc.key_lines.reserve(line_ends + 1);
  std::string& copy = doc.texts.emplace_front(text);
  std::string_view section;
  int number = 0;
  std::size_t at = 0;
  while (at < copy.size()) {
    std::size_t lf = copy.find('\n', at);
    std::size_t end = lf == std::string::npos ? copy.size() : lf;
    IniLine& line = doc.lines.emplace_back();
    line.text = without_carriage_returns(copy.data() + at, end - at);
    classify(line, section, ++number, errors);
    if (!line.key.empty()) doc.key_lines.push_back(doc.lines.size() - 1);
    at = end + 1;
  }
  return doc;
}

std::optional<std::string> ini_get(const IniDocument& doc, std::string_view section, std::string_view key) {
  std::size_t i = find_key_line(doc, section, key);
  if (i == kNoLine) return std::nullopt;
  return std::string(doc.lines[i].value);
}

void ini_set(IniDocument& doc, std::string_view section, std::string_view key, std::string_view value,
             std::string_view comment) {
  if (std::size_t i = find_key_line(doc, section, key); i != kNoLine) {
    std::string& text = doc.texts.emplace_front();
    append_key_line(text, key, value);
    doc.lines[i].text = text;
    doc.lines[i].value = doc.lines[i].text.substr(text.size() - value.size());
    return;
  }
  std::size_t insert_at = doc.lines.size();
  bool section_found = false;
  for (std::size_t i = doc.lines.size(); i-- > 0;) {
    if (in_section(doc.lines[i], section) && !is_blank_line(doc.lines[i])) {
      insert_at = i + 1;
      section_found = true;
      break;
    }
  }
  // The added lines' texts and their section in one stored text: the section, its header, the
  // comment and the key line.
  std::string& store = doc.texts.emplace_front();
  store.reserve(2 * section.size() + comment.size() + key.size() + value.size() + 5);
  store.append(section).append("[").append(section).append("]").append(comment);
  append_key_line(store, key, value);
  std::string_view stored = store;
  std::string_view added_section = stored.substr(0, section.size());
  std::string_view header = stored.substr(section.size(), section.size() + 2);
  std::string_view comment_text = stored.substr(2 * section.size() + 2, comment.size());
  std::string_view key_text = stored.substr(2 * section.size() + 2 + comment.size());
  IniLine added[4];  // a blank line, the header, the comment and the key line at most
  std::size_t count = 0;
  auto add = [&](std::string_view text) { added[count++] = {text, added_section, {}, {}}; };
  if (!section_found) {
    if (!doc.lines.empty() && !is_blank_line(doc.lines.back())) add({});
    add(header);
  }
  if (!comment.empty()) add(comment_text);
  add(key_text);
  added[count - 1].key = key_text.substr(0, key.size());
  added[count - 1].value = key_text.substr(key_text.size() - value.size());
  doc.lines.insert(doc.lines.begin() + std::ptrdiff_t(insert_at), added, added + count);
  auto later = std::lower_bound(doc.key_lines.begin(), doc.key_lines.end(), insert_at);
  for (auto i = later; i != doc.key_lines.end(); ++i) *i += count;
  if (!key.empty()) doc.key_lines.insert(later, insert_at + count - 1);
}

std::string ini_text(const IniDocument& doc) {
  const char* line_end = doc.crlf ? "\r\n" : "\n";
  std::size_t size = 0;
  for (const IniLine& line : doc.lines) size += line.text.size() + 2;
  std::string out;
  out.reserve(size);
  for (const IniLine& line : doc.lines) {
    // Copies each run up to the next line feed or carriage return whole.
    for (std::string_view rest = line.text; !rest.empty();) {
      std::size_t stop = std::min(rest.find('\n'), rest.find('\r'));
      out += rest.substr(0, stop);
      if (stop == std::string_view::npos) break;
      if (rest[stop] == '\n') out += line_end;
      rest.remove_prefix(stop + 1);
    }
    out += line_end;
  }
  return out;
}

}  // namespace kelvarn::app
