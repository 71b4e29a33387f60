/*
 * Turns the words after "search" into SearchOptions, taking them strictly as pairs of option and
 * value. Numbers are range-checked against the type of the field they fill, and a bad one is a
 * usage error, while a tuning, prefix or quirks value that its reader refuses is a failure with
 * the reader's message. Settings that depend on several options are decided after the loop, so the
 * order of the words does not matter to them. Fields set before an error keep their new values.
 */
#include "app/search_options.h"

#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "app/autodrive_tuning.h"
#include "app/input_script_reader.h"
#include "app/run_items.h"
#include "app/run_numbers.h"
#include "game/quirks.h"

namespace kelvarn::app {

namespace {

// Parses wide and narrows only after the range check, so 4294967296 for the 32-bit seed is refused
// instead of wrapping to 0.
template <typename T>
std::optional<T> number_of(std::string_view text) {
  if constexpr (std::is_signed_v<T>) {
    const auto n = parse_signed(text);
    if (!n || *n < std::numeric_limits<T>::min() || *n > std::numeric_limits<T>::max()) return std::nullopt;
    return T(*n);
  } else {
    const auto n = parse_decimal(text);
    if (!n || *n > std::numeric_limits<T>::max()) return std::nullopt;
    return T(*n);
  }
}

}  // namespace

SearchParse parse_search_options(const std::vector<std::string>& args, SearchOptions& o, std::string& message) {
  std::optional<int64_t> prefix_end;
  bool have_prefix = false;
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& option = args[i];
    // An option in last place has no value: in "--seg 60 --look" the word at index 2 is the last
    // of three.
    if (i + 1 == args.size()) {
      message.clear();
      return SearchParse::usage;
    }
    const std::string& value = args[i + 1];
    const auto bad = [&] {
      message = "search: bad " + value + " for " + option;
      return SearchParse::usage;
    };
    // The field's own type picks the range, and a refused value leaves the field as it was.
    const auto set = [&](auto& field) {
      const auto n = number_of<std::remove_reference_t<decltype(field)>>(value);
      if (n) field = *n;
      return n.has_value();
    };
    if (option == "--out") {
      o.out = value;
    } else if (option == "--races") {
      // Races collect in a set: repeats count once, and a second --races adds to the first, where
      // other options such as --seg take the last value.
      for (std::string_view item : split_items(value)) {
        const auto race = number_of<int32_t>(item);
        if (!race) return bad();
        o.races.insert(*race);
      }
    } else if (option == "--fields") {
      if (!set(o.fields)) return bad();
    } else if (option == "--seg") {
      if (!set(o.seg)) return bad();
    } else if (option == "--look") {
      if (!set(o.look)) return bad();
    } else if (option == "--cands") {
      if (!set(o.cands)) return bad();
    } else if (option == "--seed") {
      if (!set(o.seed)) return bad();
    } else if (option == "--prefix-end") {
      int64_t end = 0;
      if (!set(end)) return bad();
      prefix_end = end;
    } else if (option == "--tick-at") {
      // Exactly two items are needed: "600,60" asks for tick 60 at field 600. Field 0 reads as no
      // change in the search.
      const auto items = split_items(value);
      const auto field = items.size() == 2 ? number_of<uint64_t>(items[0]) : std::nullopt;
      const auto tick = items.size() == 2 ? number_of<int32_t>(items[1]) : std::nullopt;
      if (!field || !tick) return bad();
      o.tick_at_field = *field;
      o.tick_at_tick = *tick;
    } else if (option == "--tuning") {
      if (!parse_autodrive_tuning(value, o.tuning, message)) return SearchParse::failed;
    } else if (option == "--prefix") {
      if (!read_input_script(value, o.prefix, message)) return SearchParse::failed;
      have_prefix = true;
    } else if (option == "--quirks") {
      if (!game::read_quirks(value, message)) return SearchParse::failed;
    } else if (option == "--log") {
      o.log = value;
    } else if (option == "--saveram") {
      o.saveram = value;
    } else {
      message.clear();
      return SearchParse::usage;
    }
  }
  // An explicit --prefix-end wins on either side of --prefix. Without it the whole prefix is
  // replayed, and with neither the default -1 lets the driver steer from field 0.
  if (prefix_end) o.prefix_end = *prefix_end;
  else if (have_prefix) o.prefix_end = o.prefix.last_field();
  // Zero and negative counts become 1, the base alone. The search casts this count to size_t,
  // where a negative one would turn huge.
  if (o.cands < 2) o.cands = 1;
  return SearchParse::ok;
}

}  // namespace kelvarn::app
