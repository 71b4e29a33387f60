#pragma once
// A small model of ini text that can be rewritten without losing the user's lines: every line is
// kept as written, with the section it stands in and, for "key = value" lines, its key and value.
#include <forward_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarn::app {

// The line's texts refer into the document's own copy of the file and into the texts ini_set made.
struct IniLine {
  std::string_view text;     // as in the file, without its line end or carriage returns; a line made by
                             // ini_set may hold line feeds
  std::string_view section;  // the section in force: a header line belongs to its own section
  std::string_view key;      // trimmed text before the first "=" of a key line; empty for other lines
  std::string_view value;    // trimmed text after it
};

// Its lines refer into `texts`, so a document moves but is never copied.
struct IniDocument {
  IniDocument() = default;
  IniDocument(IniDocument&&) = default;
  IniDocument& operator=(IniDocument&&) = default;

  std::vector<IniLine> lines;
  bool crlf = false;  // the file's line ends: "\r\n" or "\n"
  // The indices of the key lines in ascending order, kept by parse_ini and ini_set, so a lookup
  // passes over the key lines only and not over every blank or comment line of a long file.
  std::vector<std::size_t> key_lines;
  // The file's text and every text ini_set made; list nodes stay put as the document grows or moves.
  std::forward_list<std::string> texts;
};

struct IniError {
  int line;  // 1-based
  std::string message;
};

// Spaces and tabs off the front; spaces, tabs and carriage returns off the end.
std::string_view trim_blanks(std::string_view text);

// Equal once A-Z are folded to a-z; no other letters are folded.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// Every line is kept, lines that cannot be read included; those add an error.
IniDocument parse_ini(std::string_view text, std::vector<IniError>& errors);

// The value of the last key line of the section with the key, both matched ignoring case.
std::optional<std::string> ini_get(const IniDocument& doc, std::string_view section, std::string_view key);

// Changes the last matching key line in place, or adds the comment and the key line at the end of
// the section, or the section (after an empty line) at the end of the document.
void ini_set(IniDocument& doc, std::string_view section, std::string_view key, std::string_view value,
             std::string_view comment);

// The lines with the document's line end after each; carriage returns within lines are dropped.
std::string ini_text(const IniDocument& doc);

}  // namespace kelvarn::app
