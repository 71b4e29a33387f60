/*
 * Loads a table of replacement values from a text file and swaps them in for computed ones during
 * a race. Each entry is keyed by epoch, race frame, ordinal of the call within that frame, and
 * slot. The caller takes an ordinal from next_quirk_call first, then passes it to quirk_value,
 * which also matches the epoch and frame that call left in the shared QuirkState.
 */
#include "game/quirks.h"

#include <charconv>
#include <optional>
#include <sstream>
#include <string_view>

#include "files/file_io.h"
#include "machine/format_text.h"
#include "machine/machine.h"
#include "machine/state_value.h"

namespace kelvarn::game {
namespace {

std::vector<std::string_view> split_fields(std::string_view line) {
  constexpr std::string_view kSpace = " \t\r\v\f";
  std::vector<std::string_view> fields;
  size_t at = line.find_first_not_of(kSpace);
  while (at != std::string_view::npos) {
    size_t end = line.find_first_of(kSpace, at);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(at, end - at));
    at = line.find_first_not_of(kSpace, end);
  }
  return fields;
}

// The whole field as a decimal number that fits 64 bits.
std::optional<int64_t> decimal(std::string_view field) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return v;
}

// The whole field as a hexadecimal number of at most 32 bits, with an optional 0x prefix.
std::optional<uint32_t> hexadecimal(std::string_view field) {
  // from_chars does not accept a 0x prefix in base 16, so it is removed here; a bare "0x" keeps
  // its x and fails the whole-field test below.
  if (field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) field.remove_prefix(2);
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v, 16);
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return v;
}

bool fits_int32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

QuirkState& quirk_state() {
  static QuirkState state;
  return state;
}

bool read_quirks(const std::string& path, std::string& error) {
  std::string contents, cause;
  if (!files::read_file(path, kQuirksFileLimit, contents, cause)) {
    error = "cannot read " + path + ": " + cause;
    return false;
  }
  return parse_quirks(contents, path, error);
}

bool parse_quirks(const std::string& contents, const std::string& path, std::string& error) {
  std::istringstream in(contents);
  std::string text;
  while (std::getline(in, text)) {
    std::string_view line = text;
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    auto fields = split_fields(line);
    std::optional<int64_t> epoch, ordinal, slot;
    // With fewer than five fields the optionals stay empty and the line is rejected below; fields
    // after the fifth are ignored. For example, "1 0x1F 2 0 FFFFFFFF" makes the second call of
    // frame 31 in epoch 1 give -1 for slot 0.
    if (fields.size() >= 5) {
      epoch = decimal(fields[0]);
      ordinal = decimal(fields[2]);
      slot = decimal(fields[3]);
    }
    if (!epoch || !ordinal || !slot || !fits_int32(*epoch) || !fits_int32(*ordinal)) {
      error = path + ": bad line: " + orv::printable_text(line);
      return false;
    }
    if (*slot < 0 || *slot > 2) {
      error = path + ": slot out of range: " + orv::printable_text(line);
      return false;
    }
    auto frame = hexadecimal(fields[1]);
    auto value = hexadecimal(fields[4]);
    if (!frame || !value) {
      error = path + ": " + (frame ? "value" : "frame") +
              " is not a 32-bit hexadecimal number: " + orv::printable_text(line);
      return false;
    }
    quirk_state().entries.push_back({int32_t(*epoch), *frame, int32_t(*ordinal), int32_t(*slot), *value});
  }
  return true;
}

void register_quirk_state() { orv::add_state_value("quirks", quirk_state()); }

int32_t next_quirk_call() {
  QuirkState& q = quirk_state();
  // Ordinal 0 means no table is loaded, and quirk_value then hands back the computed value; real
  // ordinals start at 1.
  if (q.entries.empty()) return 0;
  int32_t frame = int32_t(orv::Machine::instance().read32(kRaceFrameCounter));
  // A frame counter that runs backwards, say from 500 to 0, starts a new epoch, as does the first
  // call. Both tests need the previous last_frame, so it is updated only after them.
  if (!q.valid || frame < q.last_frame) q.epoch += 1;
  if (!q.valid || frame != q.last_frame) q.ordinal = 0;
  q.ordinal += 1;
  q.last_frame = frame;
  q.valid = true;
  return q.ordinal;
}

int32_t quirk_value(int32_t ordinal, int32_t slot, int32_t computed) {
  if (ordinal == 0) return computed;
  const QuirkState& q = quirk_state();
  // Entries are searched in file order, so the first of two with the same key wins.
  for (const QuirkEntry& e : q.entries) {
    if (e.epoch == q.epoch && e.frame == uint32_t(q.last_frame) && e.ordinal == ordinal && e.slot == slot)
      return int32_t(e.value);
  }
  return computed;
}

}  // namespace kelvarn::game
