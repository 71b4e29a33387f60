/*
 * Turns logged pads into script text. write_recorded_script walks the map in field order and
 * merges neighbours with equal pads into runs; append_line names each run's buttons through
 * pad_names, and the whole text is then written in one call.
 */
#include "app/autodrive_script.h"

#include "files/file_io.h"

namespace kelvarn::app {

namespace {

// Indexed by bit number; the null entries are never read because pad_names starts at bit 3.
constexpr const char* kBitNames[16] = {nullptr, nullptr, nullptr, "L",     "Z",  "Y",    "X",    "R",
                                       "B",     "C",     "A",     "Start", "Up", "Down", "Left", "Right"};

constexpr char kHeader[] =
    "# Recorded by kelvarn run --autodrive (src/app/autodrive), in port fields: one line per run of\n"
    "# fields with the same pads. Oracle: align-oracle -InputFile <this> -AlignPort <the port run's --out>.\n";

void append_line(std::string& text, uint64_t first, uint64_t last, uint32_t pair) {
  const std::string names = pad_names(pair);
  if (names.empty()) return;
  text += std::to_string(first);
  if (last != first) text += "-" + std::to_string(last);
  text += " " + names + "\n";
}

}  // namespace

std::string pad_names(uint32_t pair) {
  std::string names;
  for (int port = 0; port < 2; ++port) {
    const uint32_t pad = pair >> (16 * port) & 0xFFFF;
    for (int bit = 3; bit < 16; ++bit) {
      if (!(pad >> bit & 1)) continue;
      if (!names.empty()) names += ',';
      names += port == 0 ? "P1_" : "P2_";
      names += kBitNames[bit];
    }
  }
  return names;
}

bool write_recorded_script(const std::map<uint64_t, uint32_t>& pad_log, const std::string& path,
                           std::string& error) {
  std::string text = kHeader;
  auto entry = pad_log.begin();
  while (entry != pad_log.end()) {
    const uint64_t first = entry->first;
    const uint32_t pair = entry->second;
    uint64_t last = first;
    // A gap ends a run just as a changed pair does: equal pads at fields 5, 6, 7 and 9 give "5-7"
    // and "9". The loop leaves entry on the first field of the next run.
    for (++entry; entry != pad_log.end() && entry->first == last + 1 && entry->second == pair; ++entry) last = entry->first;
    append_line(text, first, last, pair);
  }
  std::string cause;
  if (files::write_file_atomically(path, text, cause)) return true;
  error = "cannot write " + path;
  return false;
}

}  // namespace kelvarn::app
