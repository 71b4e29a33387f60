#include "app/ini.h"

#include <algorithm>
#include <iterator>

namespace kelvarn::app {
namespace {

bool is_blank_line(const IniLine& line) { return trim_blanks(line.text).empty(); }

bool in_section(const IniLine& line, std::string_view section) {
  return equal_ignoring_case(line.section, section);
}

constexpr std::size_t kNoLine = std::size_t(-1);

// The index of the last key line of the section with the key, or kNoLine.
std::size_t find_key_line(const IniDocument& doc, std::string_view section, std::string_view key) {
  for (auto at = doc.key_lines.rbegin(); at != doc.key_lines.rend(); ++at) {
    const IniLine& line = doc.lines[*at];
    if (equal_ignoring_case(line.key, key) && in_section(line, section)) return *at;
  }
  return kNoLine;
}

std::string key_line_text(std::string_view key, std::string_view value) {
  std::string text(key);
  text += " = ";
  text += value;
  return text;
}

// Sorts one line into its kind; a header changes the section in force.
void classify(IniLine& line, std::string& section, int number, std::vector<IniError>& errors) {
  std::string_view t = trim_blanks(line.text);
  if (t.empty() || t.front() == ';' || t.front() == '#') {
    line.section = section;
    return;
  }
  if (t.front() == '[') {
    if (t.back() == ']') section = std::string(trim_blanks(t.substr(1, t.size() - 2)));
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
  line.key = std::string(trim_blanks(t.substr(0, eq)));
  line.value = std::string(trim_blanks(t.substr(eq + 1)));
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end + 1 - begin);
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
  std::string section;
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t lf = text.find('\n', at);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    IniLine& line = doc.lines.emplace_back();
    line.text = text.substr(at, end - at);
    // A carriage return is only ever part of a line end: a stray one inside the line is dropped
    // here as ini_text drops it, so a rewritten file reads back with the same keys and values.
    if (line.text.find('\r') != std::string::npos) std::erase(line.text, '\r');
    classify(line, section, ++number, errors);
    if (!line.key.empty()) doc.key_lines.push_back(doc.lines.size() - 1);
    at = end + 1;
  }
  return doc;
}

std::optional<std::string> ini_get(const IniDocument& doc, std::string_view section, std::string_view key) {
  std::size_t i = find_key_line(doc, section, key);
  if (i == kNoLine) return std::nullopt;
  return doc.lines[i].value;
}

void ini_set(IniDocument& doc, std::string_view section, std::string_view key, std::string_view value,
             std::string_view comment) {
  if (std::size_t i = find_key_line(doc, section, key); i != kNoLine) {
    doc.lines[i].text = key_line_text(key, value);
    doc.lines[i].value = std::string(value);
    return;
  }
  std::vector<IniLine> added;
  added.reserve(4);  // a blank line, the header, the comment and the key line at most
  auto add = [&](std::string text) { added.push_back({std::move(text), std::string(section), {}, {}}); };
  std::size_t insert_at = doc.lines.size();
  bool section_found = false;
  for (std::size_t i = doc.lines.size(); i-- > 0;) {
    if (in_section(doc.lines[i], section) && !is_blank_line(doc.lines[i])) {
      insert_at = i + 1;
      section_found = true;
      break;
    }
  }
  if (!section_found) {
    if (!doc.lines.empty() && !is_blank_line(doc.lines.back())) add("");
    add("[" + std::string(section) + "]");
  }
  if (!comment.empty()) add(std::string(comment));
  add(key_line_text(key, value));
  added.back().key = std::string(key);
  added.back().value = std::string(value);
  doc.lines.insert(doc.lines.begin() + std::ptrdiff_t(insert_at), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
  auto later = std::lower_bound(doc.key_lines.begin(), doc.key_lines.end(), insert_at);
  for (auto i = later; i != doc.key_lines.end(); ++i) *i += added.size();
  if (!key.empty()) doc.key_lines.insert(later, insert_at + added.size() - 1);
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
