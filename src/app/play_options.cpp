/*
 * Walks the command line from index 1, taking an option and its value together. Words in the key
 * table go through set_option_key into the running settings; the rest fill PlayOptions, except
 * "--scale", which is clamped straight into the settings. Both ways record settings keys in
 * command_line_keys, and apply_crt_rule decides from that list, so it has to run after the parse.
 * Parsing stops at the first bad word and does not undo what earlier words changed.
 */
#include "app/play_options.h"

#include <algorithm>
#include <charconv>

#include "app/input_script_reader.h"

namespace kelvarn::app {

namespace {

// The options that set one key of the settings file, with the key they set.
struct KeyOption {
  const char* option;
  const char* key;
};
// A row is all a further key needs here, because set_setting judges the value. "--scale" stays out
// since it is clamped, never refused.
constexpr KeyOption kKeyOptions[] = {
    {"--frame-log", "frame_log"},         {"--resolution", "resolution"},
    {"--renderer", "renderer"},           {"--draw-distance", "draw_distance"},
    {"--depth", "depth"},                 {"--texture-filter", "texture_filter"},
    {"--anisotropy", "anisotropy"},       {"--geometry", "geometry"},
    {"--display", "display"},             {"--crt-resolution", "crt_resolution"},
    {"--crt-mask", "crt_mask"},           {"--crt-strength", "crt_strength"},
    {"--crt-beam", "crt_beam"},           {"--crt-beam-brightness", "crt_beam_brightness"},
    {"--tick", "tick"},
};

// A whole word as one number of the type; false for anything else, a sign or one that does not fit.
template <typename T>
bool whole_number(const char* first, const char* last, T& value) {
  // A minus is left to from_chars, which takes it for signed types, so "-640x480" parses and is
  // turned down by window_value's lower bound.
  if (first == last || *first == '+') return false;
  const auto [end, ec] = std::from_chars(first, last, value);
  // The end test refuses trailing text: "12a" stops at the "a" and fails, though value already
  // holds 12.
  return ec == std::errc() && end == last;
}

template <typename T>
bool whole_number(const std::string& word, T& value) {
  return whole_number(word.data(), word.data() + word.size(), value);
}

// The scale's leading digits clamped to 1..8; a word without them reads as 0, so as 1.
int32_t scale_value(const std::string& word) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // On overflow from_chars leaves value at 0, which would clamp to 1. The sign picks the end
  // instead, so a 30-digit number gives 8.
  if (ec == std::errc::result_out_of_range) value = word[0] == '-' ? 1 : 8;
  // "3x" gives 3, "12" gives 8 and "-5" gives 1.
  return int32_t(std::clamp<int64_t>(value, 1, 8));
}

// "WxH" with both numbers at least 1.
bool window_value(const std::string& word, int32_t& width, int32_t& height) {
  const char* first = word.data();
  const char* last = first + word.size();
  // The split is at the first x, so "640x480x2" leaves "480x2" as the height and is refused.
  // Testing x against last comes first because x + 1 would otherwise pass the end of the word.
  const char* x = std::find(first, last, 'x');
  return x != last && whole_number(first, x, width) && whole_number(x + 1, last, height) && width >= 1 &&
         height >= 1;
}

}  // namespace

bool set_option_key(const std::vector<std::string>& args, Settings& running, std::vector<std::string>& keys,
                    const std::string& key, size_t& index) {
  // A failure returns before index moves or the key is listed.
  if (index + 1 >= args.size() || !set_setting(key, args[index + 1], running)) return false;
  index += 1;
  keys.push_back(key);
  return true;
}

PlayParse parse_play_options(const std::vector<std::string>& args, const std::filesystem::path& settings_file,
                             Settings& running, PlayOptions& o, std::string& error) {
  // Set before the loop so that "--save" can replace it.
  o.save_path = (settings_file.parent_path() / "kelvarn.sav").string();
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    const auto key = std::find_if(std::begin(kKeyOptions), std::end(kKeyOptions),
                                  [&](const KeyOption& k) { return word == k.option; });
    if (key != std::end(kKeyOptions)) {
      if (!set_option_key(args, running, o.command_line_keys, key->key, i)) return PlayParse::usage;
      // word refers to the element in args, so it still names the option after i has moved to the
      // value.
      if (word == "--frame-log") o.menu_may_open = false;
      continue;
    }
    if (i + 1 >= args.size()) return PlayParse::usage;  // every other option takes a value
    // The value is taken as it is, even when it looks like an option: "--save --fields" saves to
    // "--fields".
    const std::string& value = args[++i];
    if (word == "--settings") continue;  // read before the disc was found
    if (word == "--save") {
      o.save_path = value;
    } else if (word == "--saveram") {
      o.baseline_path = value;
    } else if (word == "--scale") {
      running.scale = scale_value(value);
      o.command_line_keys.push_back("scale");
    } else if (word == "--window") {
      if (!window_value(value, o.window_width, o.window_height)) return PlayParse::usage;
      o.menu_may_open = false;
    } else if (word == "--fields") {
      if (!whole_number(value, o.fields)) return PlayParse::usage;
      o.menu_may_open = false;
    } else if (word == "--settings-shot") {
      if (!whole_number(value, o.shot_field)) return PlayParse::usage;
      // 0 in shot_field stands for no shot, so a requested field 0 becomes field 1.
      o.shot_field = std::max<uint64_t>(o.shot_field, 1);
      o.menu_may_open = false;
    } else if (word == "--settings-row") {
      if (!whole_number(value, o.shot_row)) return PlayParse::usage;
    } else if (word == "--settings-shot-out") {
      o.shot_file = value;
    } else if (word == "--input") {
      if (!read_input_script(value, o.script, error)) return PlayParse::refused;
      o.script_loaded = true;
      o.menu_may_open = false;
    } else {
      return PlayParse::usage;
    }
  }
  return PlayParse::ok;
}

void apply_crt_rule(Settings& running, std::vector<std::string>& keys) {
  const auto has = [&keys](const char* key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
  // The resolution may come from the settings file when only "--display" was given. Values other
  // than 1 and 2 are not carried over.
  if (running.display == 1 && (has("resolution") || has("display")) && !has("crt_resolution") &&
      (running.resolution == 1 || running.resolution == 2)) {
    running.crt_resolution = running.resolution;
    // Listing the key also makes a second call change nothing.
    keys.push_back("crt_resolution");
  }
}

}  // namespace kelvarn::app
