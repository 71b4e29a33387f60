/*
 * Turns the text of an input script into ScriptRule values and adds them to an InputScript.
 * read_input_script loads the file and hands its text to parse_input_script, which splits it into
 * lines, cuts comments and passes what remains to parse_line, where a LineCursor walks the line
 * from left to right. The rules gather in a local list that reaches the script only after the last
 * line has parsed, so a failure anywhere leaves the script as it was.
 */
#include "app/input_script_reader.h"

#include <limits>
#include <vector>

#include "app/pad_word.h"
#include "app/run_items.h"
#include "files/file_io.h"
#include "machine/format_text.h"

namespace kelvarn::app {

namespace {

constexpr std::string_view kRecordedHeader = "# Recorded by kelvarn";

// The white space of a script line: blank, tab, line feed, vertical tab, form feed, carriage return.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the text of one line piece by piece. Each step either consumes what it expects or fails.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}

  bool at_end() const { return at_ == text_.size(); }
  bool take(char c) {
    if (at_end() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // Skips white space; true when there was any.
  bool skip_space() {
    const size_t from = at_;
    while (!at_end() && is_space(text_[at_])) ++at_;
    return at_ != from;
  }
  // One or more decimal digits that fit in 64 bits.
  bool number(uint64_t& out) {
    if (at_end() || !is_digit(text_[at_])) return false;
    out = 0;
    for (; !at_end() && is_digit(text_[at_]); ++at_) {
      const uint64_t digit = uint64_t(text_[at_] - '0');
      // Tests before multiplying, so out never wraps. With 1844674407370955161 read so far, a
      // further 5 gives exactly 2^64 - 1 and passes, while a 6 lowers the bound to
      // 1844674407370955160 and fails.
      if (out > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
      out = out * 10 + digit;
    }
    return true;
  }
  // One or more characters that are not white space.
  std::string_view word() {
    const size_t from = at_;
    while (!at_end() && !is_space(text_[at_])) ++at_;
    return text_.substr(from, at_ - from);
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

enum class LineError { none, bad_line, unknown_button, period_zero };

// Reads "FIRST[-LAST[/PERIODxCOUNT]] BUTTONS" with blanks around it. On an unknown button,
// bad_piece is the offending piece.
LineError parse_line(std::string_view text, ScriptRule& rule, std::string& bad_piece) {
  LineCursor in(text);
  in.skip_space();
  if (!in.number(rule.first)) return LineError::bad_line;
  rule.last = rule.first;
  // Period 1 with count 1 holds every field of the range, as any remainder modulo 1 is 0.
  // "10-50/8x2" instead holds 10, 11, 18, 19 and so on up to 50.
  rule.period = rule.count = 1;
  if (in.take('-')) {
    if (!in.number(rule.last)) return LineError::bad_line;
    if (in.take('/') && !(in.number(rule.period) && in.take('x') && in.number(rule.count)))
      return LineError::bad_line;
  }
  if (!in.skip_space()) return LineError::bad_line;
  const std::string_view buttons = in.word();
  in.skip_space();
  // A third word fails the line, so blanks cannot stand inside the button list.
  if (buttons.empty() || !in.at_end()) return LineError::bad_line;

  rule.pads = 0;
  for (const std::string_view piece : split_items(buttons)) {
    const bool p2 = piece.starts_with("P2_");
    // A piece without a port prefix gets -1 and is reported like an unknown name. Port 2 uses the
    // same bit numbers, moved up by 16.
    const int bit = piece.starts_with("P1_") || p2 ? button_bit(piece.substr(3)) : -1;
    if (bit < 0) {
      bad_piece = piece;
      return LineError::unknown_button;
    }
    rule.pads |= uint32_t(1) << (bit + (p2 ? 16 : 0));
  }
  // Checked last, so an unknown button on the same line is reported first. A zero period must not
  // get through: the lookup takes fields modulo it.
  return rule.period == 0 ? LineError::period_zero : LineError::none;
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

bool parse_input_script(std::string_view text, const std::string& path, InputScript& script,
                        std::string& error) {
  std::vector<ScriptRule> rules;
  bool recorded = false;
  uint64_t number = 0;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Must come before the cut at '#', which would remove the header itself.
    if (number == 1 && line.starts_with(kRecordedHeader)) recorded = true;
    line = line.substr(0, line.find('#'));
    if (blank(line)) continue;

    ScriptRule rule;
    std::string piece;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    switch (parse_line(line, rule, piece)) {
      case LineError::none: rules.push_back(rule); break;
      case LineError::bad_line: error = where + "bad line"; return false;
      case LineError::unknown_button: error = where + "unknown button " + orv::printable_text(piece); return false;
      case LineError::period_zero: error = where + "period 0"; return false;
    }
  }
  script.add(rules);
  // Once set, the mark stays when further scripts are added.
  script.recorded = script.recorded || recorded;
  return true;
}

bool read_input_script(const std::string& path, InputScript& script, std::string& error) {
  std::string text, cause;
  if (!files::read_file(path, kInputScriptLimit, text, cause)) {
    error = "cannot open input script " + path + ": " + cause;
    return false;
  }
  return parse_input_script(text, path, script, error);
}

}  // namespace kelvarn::app
