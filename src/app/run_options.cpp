/*
 * Parses the arguments of a run against one table of option rows. parse_run_options looks up each
 * name, takes the next argument when the row wants a value, and lets the row write straight into
 * RunOptions; the first failure ends the parse with its message. Two kinds of failure are kept
 * apart because the caller answers them differently: a malformed value also prints the usage text,
 * while a refused one prints only its message. Limits that span several options are checked after
 * the loop, since options may come in any order.
 */
#include "app/run_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "app/run_items.h"
#include "app/run_numbers.h"
#include "app/settings_values.h"

namespace kelvarn::app {

namespace {

// Reads one option's value into the options. For ParseResult::refused the message is the text
// to report; for ParseResult::usage it names what was wrong.
using Apply = ParseResult (*)(RunOptions& o, std::string_view value, std::string& message);

// A row either applies its value itself or names a settings parser that reads a picture value
// word into its picture option, with the text that refuses any other word.
struct OptionRow {
  std::string_view name;
  // When false, the row's function gets an empty value and the next argument is read as an option
  // of its own.
  bool takes_value;
  // Null in the rows that name a settings parser; those must then fill all three members below,
  // because the parser loop uses them without a check.
  Apply apply;
  bool (*picture_word)(std::string_view, int32_t&) = nullptr;
  const char* refusal = nullptr;
  // Names the member to store into, so one line in the parser loop serves every picture word.
  int32_t PictureOptions::*picture_code = nullptr;
};

// The message quotes the value given here; the list readers pass only the bad item, which points
// the user at it inside a long list.
ParseResult usage(std::string& message, std::string_view what, std::string_view value) {
  message = "run: bad " + std::string(what) + " value " + std::string(value);
  return ParseResult::usage;
}

// For values whose allowed forms fit in one sentence: the text tells the user what to type,
// without the usage listing.
ParseResult refuse(std::string& message, const char* text) {
  message = text;
  return ParseResult::refused;
}

// A resolution for pictures: the window's own is not one.
bool parse_picture_resolution(std::string_view text, int32_t& out) {
  // parse_resolution also accepts the window's own resolution, as a code below 0. The code may
  // already stand in out when this returns false, but the refusal ends the parse.
  return parse_resolution(text, out) && out >= 0;
}

// A leading decimal integer with anything after it, as atol reads it; false beyond 32 bits.
bool leading_int(std::string_view value, int32_t& out) {
  return parse_leading_int_in(value, std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max(), out);
}

// Appends to the list, so repeating the option adds fields. "100,200," gives two fields, while
// "100,,200" is refused for its empty middle item.
ParseResult decimals(std::string_view what, std::string_view value, std::vector<uint64_t>& out,
                     std::string& message) {
  for (std::string_view item : split_items(value)) {
    const auto field = parse_decimal(item);
    if (!field) return usage(message, what, item);
    out.push_back(*field);
  }
  return ParseResult::ok;
}

// Exactly two decimal items "A,B".
ParseResult decimal_pair(std::string_view what, std::string_view value, uint64_t& a, uint64_t& b,
                         std::string& message) {
  // The count is tested before either item is touched, since items[1] does not exist for a single
  // number. One trailing comma is still allowed: "5,9," splits into two items.
  const auto items = split_items(value);
  const auto first = items.size() == 2 ? parse_decimal(items[0]) : std::nullopt;
  const auto second = items.size() == 2 ? parse_decimal(items[1]) : std::nullopt;
  if (!first || !second) return usage(message, what, value);
  // Stored only once both have parsed, so a bad second number leaves both outputs as they were.
  a = *first;
  b = *second;
  return ParseResult::ok;
}

// Reads "ADDR:W" items, the address always in hexadecimal. Whether the address is mapped is not
// decided here but by run_command, which has the Machine.
ParseResult parse_watch(RunOptions& o, std::string_view value, std::string& message) {
  for (std::string_view item : split_items(value)) {
    const size_t colon = item.find(':');
    const auto address = parse_hex32(item.substr(0, colon));
    // An item without a colon has no width and is refused below, although its address may parse.
    const auto width = colon == std::string_view::npos ? std::nullopt : parse_decimal(item.substr(colon + 1));
    if (!address || !width) return usage(message, "--watch", item);
    // Width 1 and 2 are kept and every other number becomes 4, so "80001000:3" watches four bytes.
    // parse_hold is stricter, since it writes.
    o.watches.push_back({*address, *width == 1 || *width == 2 ? int32_t(*width) : 4});
  }
  return ParseResult::ok;
}

// Reads "ADDR:W=VALUE" items. The address is always hexadecimal but the value follows C notation:
// in "100:2=100" the address is 0x100 and the value is decimal 100, while "0x100" or "0400" would
// give 256.
ParseResult parse_hold(RunOptions& o, std::string_view value, std::string& message) {
  for (std::string_view item : split_items(value)) {
    const size_t colon = item.find(':');
    // Searched from the colon on, so the equals sign can only come after it and the length of the
    // width text below cannot go under zero.
    const size_t equals = item.find('=', colon == std::string_view::npos ? 0 : colon);
    const bool formed = colon != std::string_view::npos && equals != std::string_view::npos;
    const auto address = formed ? parse_hex32(item.substr(0, colon)) : std::nullopt;
    const auto width = formed ? parse_decimal(item.substr(colon + 1, equals - colon - 1)) : std::nullopt;
    const auto held = formed ? parse_c_number(item.substr(equals + 1)) : std::nullopt;
    // The width must be exactly 1, 2 or 4 before the shift below uses it. At width 1 the value 255
    // shifts down to 0 and passes, while 256 leaves 1 and is refused. Width 4 skips that test
    // because shifting a 32-bit value by 32 is undefined.
    if (!address || !width || (*width != 1 && *width != 2 && *width != 4) || !held)
      return usage(message, "--hold", item);
    // A value wider than its write would be cut silently: refused as a mistyped item.
    if (*width < 4 && *held >> (8 * *width) != 0) return usage(message, "--hold", item);
    o.holds.push_back({*address, int32_t(*width), *held});
  }
  return ParseResult::ok;
}

// Reads "EVENT+OFFSET" items; the offset is optional. Event names are stored as typed, without a
// check here.
ParseResult parse_dump_events(RunOptions& o, std::string_view value, std::string& message) {
  for (std::string_view item : split_items(value)) {
    const size_t plus = item.find('+');
    // No plus means offset 0, but a plus with nothing after it is refused. The first plus splits
    // the item, so "a+b+3" fails on the offset "b+3".
    const auto offset = plus == std::string_view::npos ? std::optional<uint64_t>(0)
                                                       : parse_decimal(item.substr(plus + 1));
    if (!offset) return usage(message, "--dump-at-event", item);
    o.dumps.events.push_back({std::string(item.substr(0, plus)), *offset});
  }
  return ParseResult::ok;
}

ParseResult parse_tick_at(RunOptions& o, std::string_view value, std::string& message) {
  const auto items = split_items(value);
  int32_t tick = 0;
  // The form and the tick are judged before the field, so "x,50" gets this text and "x,60" the
  // usage error.
  if (items.size() != 2 || !parse_tick(items[1], tick)) return refuse(message, "run: --tick-at is F,30 or F,60");
  const auto field = parse_decimal(items[0]);
  if (!field) return usage(message, "--tick-at", value);
  // The field is the key: a second --tick-at for the same field replaces the first, and other
  // fields add up.
  o.tick_at[*field] = tick;
  return ParseResult::ok;
}

// Reads the whole value as a floating-point number, unlike the leading-integer options, so "4x" is
// an error here.
ParseResult parse_crt_phases(RunOptions& o, std::string_view value, std::string& message) {
  double phases = 0;
  const auto [at, ec] = std::from_chars(value.data(), value.data() + value.size(), phases);
  // from_chars also accepts "inf" and "nan", hence the test for a finite number; a NaN would pass
  // through the clamp below unchanged.
  if (value.empty() || ec != std::errc() || at != value.data() + value.size() || !std::isfinite(phases))
    return usage(message, "--crt-phases", value);
  // Only the gap between off and the smallest count is refused. Outside it the value is clamped:
  // -3 becomes 0 and 40 becomes 16.
  if (phases > 0 && phases < 1) return refuse(message, "run: --crt-phases is 1..16 (0: off)");
  o.pictures.crt_phases = std::clamp(phases, 0.0, 16.0);
  return ParseResult::ok;
}

constexpr int32_t kLargestPicture = 16384;  // rows or columns of the largest picture a GPU texture holds

// The lambdas cannot capture, because Apply is a plain function pointer; all they work on comes in
// as arguments. A row with a null function has its parser, refusal text and target member filled
// instead.
const OptionRow kOptions[] = {
    // Run control and diagnostics.
    {"--fields", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       const auto n = parse_decimal(v);
       if (!n) return usage(m, "--fields", v);
       o.fields = *n;
       return ParseResult::ok;
     }},
    {"--tick", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       // parse_tick writes into the options directly; the run's later uint8_t copy relies on the
       // value being 30 or 60.
       return parse_tick(v, o.tick) ? ParseResult::ok : refuse(m, "run: --tick is 30 or 60");
     }},
    {"--tick-at", true, parse_tick_at},
    {"--field-log", false, [](RunOptions& o, std::string_view, std::string&) { o.field_log = true; return ParseResult::ok; }},
    {"--full-step", false, [](RunOptions& o, std::string_view, std::string&) { o.full_step = true; return ParseResult::ok; }},
    {"--trace-calls", false, [](RunOptions& o, std::string_view, std::string&) { o.trace_calls = true; return ParseResult::ok; }},
    {"--cars-log", false, [](RunOptions& o, std::string_view, std::string&) { o.cars_log = true; return ParseResult::ok; }},
    {"--out", true, [](RunOptions& o, std::string_view v, std::string&) { o.out = v; return ParseResult::ok; }},
    {"--saveram", true, [](RunOptions& o, std::string_view v, std::string&) { o.saveram = v; return ParseResult::ok; }},
    {"--quirks", true, [](RunOptions& o, std::string_view v, std::string&) { o.quirks = v; return ParseResult::ok; }},
    {"--watch", true, parse_watch},
    {"--hold", true, parse_hold},
    {"--snapcheck", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       return decimal_pair("--snapcheck", v, o.snapcheck_field, o.snapcheck_delay, m);
     }},
    {"--dump-at", true,
     [](RunOptions& o, std::string_view v, std::string& m) { return decimals("--dump-at", v, o.dumps.fields, m); }},
    {"--dump-at-event", true, parse_dump_events},

    // Input.
    {"--input", true, [](RunOptions& o, std::string_view v, std::string&) { o.input = v; return ParseResult::ok; }},
    {"--input-offset", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       // Signed, unlike the field numbers, so the offset can be negative.
       const auto n = parse_signed(v);
       if (!n) return usage(m, "--input-offset", v);
       o.input_offset = *n;
       return ParseResult::ok;
     }},
    {"--input-align", true, [](RunOptions& o, std::string_view v, std::string&) { o.input_align = v; return ParseResult::ok; }},
    {"--autodrive", true, [](RunOptions& o, std::string_view v, std::string&) { o.autodrive = v; return ParseResult::ok; }},
    // Only a second driver beside "--autodrive": alone it makes no driver at all.
    {"--autodrive-p2", false, [](RunOptions& o, std::string_view, std::string&) { o.autodrive_p2 = true; return ParseResult::ok; }},
    {"--record", true, [](RunOptions& o, std::string_view v, std::string&) { o.record = v; return ParseResult::ok; }},
    {"--autodrive-tuning", true, [](RunOptions& o, std::string_view v, std::string&) { o.autodrive_tuning = v; return ParseResult::ok; }},

    // Pictures.
    {"--shot-every", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       const auto every = parse_decimal(v);
       if (!every) return usage(m, "--shot-every", v);
       o.pictures.shot_every = *every;
       return ParseResult::ok;
     }},
    {"--shot-range", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       return decimal_pair("--shot-range", v, o.pictures.shot_from, o.pictures.shot_to, m);
     }},
    {"--resolution", true, nullptr, parse_picture_resolution, "run: --resolution is original or 1x..8x",
     &PictureOptions::resolution},
    {"--aspect", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       // Written as "not above 0" so that a NaN would be refused as well as 0, which the run
       // treats as no aspect.
       if (!parse_aspect(v, o.pictures.aspect) || !(o.pictures.aspect > 0)) return refuse(m, "run: --aspect is W:H");
       return ParseResult::ok;
     }},
    {"--hud", true, nullptr, parse_hud, "run: --hud is race, fixed or stretch", &PictureOptions::hud},
    {"--renderer", true, nullptr, parse_renderer, "run: --renderer is orvane or modern", &PictureOptions::renderer},
    {"--draw-distance", true, nullptr, parse_draw_distance, "run: --draw-distance is game or full",
     &PictureOptions::draw_distance},
    {"--geometry", true, nullptr, parse_geometry, "run: --geometry is game or float", &PictureOptions::geometry},
    {"--depth", true, nullptr, parse_depth, "run: --depth is auto, rov or fallback", &PictureOptions::depth},
    {"--texture-filter", true, nullptr, parse_texture_filter,
     "run: --texture-filter is nearest, bilinear or anisotropic", &PictureOptions::texture_filter},
    {"--anisotropy", true, nullptr, parse_anisotropy, "run: --anisotropy is 2..16", &PictureOptions::anisotropy},
    {"--hw", false, [](RunOptions& o, std::string_view, std::string&) { o.pictures.hardware = true; return ParseResult::ok; }},
    {"--height", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       // The reference lets leading_int store before the range is checked; an out-of-range height
       // does stay in the options, but the refusal stops the run.
       int32_t& height = o.pictures.height;
       if (!leading_int(v, height) || height < 0 || height > kLargestPicture) return refuse(m, "run: --height is 0..16384");
       return ParseResult::ok;
     }},
    {"--display", true, nullptr, parse_display, "run: --display is sharp or crt", &PictureOptions::display},
    {"--crt-mask", true, nullptr, parse_crt_mask, "run: --crt-mask is aperture, slot, shadow or none",
     &PictureOptions::crt_mask},
    {"--crt-strength", true, nullptr, parse_crt_strength, "run: --crt-strength is 0..100",
     &PictureOptions::crt_strength},
    {"--crt-output", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       int32_t& height = o.pictures.crt_output;
       if (!leading_int(v, height) || height > kLargestPicture) return refuse(m, "run: --crt-output is at most 16384");
       // Too small is raised, too large is refused: 10 and even -5 become 64, while 16385 fails.
       // The width that results is checked after the loop, when the aspect is known.
       height = std::max(height, 64);
       return ParseResult::ok;
     }},
    {"--crt-phases", true, parse_crt_phases},
    {"--crt-miss", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       int32_t& every = o.pictures.crt_miss;
       if (!leading_int(v, every)) return usage(m, "--crt-miss", v);
       // Negative counts become 0 instead of an error.
       every = std::max(every, 0);
       return ParseResult::ok;
     }},
    {"--crt-beam-brightness", true, nullptr, parse_beam_brightness, "run: --crt-beam-brightness is 25..100",
     &PictureOptions::crt_beam_brightness},

    // Pair test.
    {"--pairtest", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       const auto field = parse_decimal(v);
       if (!field) return usage(m, "--pairtest", v);
       // Only this row switches the pair test on; the other --pairtest rows just fill its
       // settings.
       o.pairtest = true;
       o.pair.start_field = *field;
       return ParseResult::ok;
     }},
    {"--pairtest-ticks", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       if (!leading_int(v, o.pair.ticks)) return usage(m, "--pairtest-ticks", v);
       // At least one tick: 0 and negative numbers become 1.
       o.pair.ticks = std::max(o.pair.ticks, 1);
       return ParseResult::ok;
     }},
    {"--pairtest-whole", false, [](RunOptions& o, std::string_view, std::string&) { o.pair.whole = true; return ParseResult::ok; }},
    {"--pairtest-windows", false, [](RunOptions& o, std::string_view, std::string&) { o.pair.windows = true; return ParseResult::ok; }},
    {"--pairtest-pad-shift", true,
     [](RunOptions& o, std::string_view v, std::string& m) {
       // Read into a local first, so an unreadable value leaves the setting untouched.
       int32_t shift = 0;
       if (!leading_int(v, shift)) return usage(m, "--pairtest-pad-shift", v);
       o.pair.pad_shift = shift;
       return ParseResult::ok;
     }},
};

}  // namespace

// Applies the options from left to right, so a repeated option overwrites its single value while
// the list options grow. On any result but ok the options are partly filled and must not be used.
ParseResult parse_run_options(const std::vector<std::string>& args, RunOptions& options,
                              std::string& message) {
  // Starts at 1 because args[0] is the command's own name.
  for (size_t i = 1; i < args.size(); ++i) {
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptions)
      if (r.name == args[i]) row = &r;
    if (!row) {
      message = "run: unknown option " + args[i];
      return ParseResult::usage;
    }
    // Only a missing argument is caught. One that looks like an option is taken as the value:
    // "--out --hw" names a folder "--hw".
    if (row->takes_value && i + 1 == args.size()) {
      message = "run: " + args[i] + " needs a value";
      return ParseResult::usage;
    }
    // The increment steps past the value so the loop does not read it as an option. The view
    // points into args, so a row that keeps the text must copy it.
    const std::string_view value = row->takes_value ? std::string_view(args[++i]) : std::string_view();
    const ParseResult result = row->apply ? row->apply(options, value, message)
                               : row->picture_word(value, options.pictures.*row->picture_code)
                                   ? ParseResult::ok
                                   : refuse(message, row->refusal);
    if (result != ParseResult::ok) return result;
  }
  // A CRT picture is as wide as its height times the aspect: no wider than a picture can be.
  const PictureOptions& p = options.pictures;
  // Rounded as a whole number of columns: with an aspect of 2 an output of 8192 gives 16384 and
  // passes, while 8193 gives 16386 and is refused. Without the CRT display or an aspect the test
  // does not apply.
  if (p.display == 1 && p.aspect > 0 && std::lround(p.crt_output * p.aspect) > kLargestPicture)
    return refuse(message, "run: --crt-output is at most 16384");
  return ParseResult::ok;
}

}  // namespace kelvarn::app
