/*
 * Formats counters that were gathered elsewhere into report text and changes none of them.
 * wide_report builds its lines from its arguments and the global capture counters, and for
 * renderer 1 puts the text of host_draw_report in the middle. host_draw_report takes no counters
 * as arguments: it reads global ones, mostly by bare slot number, so these numbers must stay in
 * step with the code that fills the slots. depth_report stands apart and uses only its arguments.
 */
#include "app/wide_report.h"

#include <algorithm>
#include <vector>

#include "gfx/capture_state.h"
#include "gfx/host_counters.h"
#include "machine/format_text.h"

namespace kelvarn::app {

namespace {

using ull = unsigned long long;

// Of a sorted list of n values the element at floor((n - 1) x q); 0 when empty.
double percentile(const std::vector<float>& sorted, double q) {
  // The cast drops the fraction and nothing is interpolated: with 100 values, q 0.5 gives index 49
  // (from 49.5) and q 0.99 gives index 98 (from 98.01). The empty test has to come first, because
  // size() - 1 would wrap around on an empty list.
  return sorted.empty() ? 0.0 : double(sorted[size_t(double(sorted.size() - 1) * q)]);
}

// The polygon classes of the facing tally, in the order of its groups of four counters.
constexpr const char* kClasses[] = {"course blocks", "sprite cards", "2D (offset models)", "other 3D (objects, cars)"};

}  // namespace

std::string host_draw_report(bool full_distance) {
  const gfx::HostDrawCounters& host = gfx::host_draw_counters();
  // Widens a slot to the type that %llu expects, so slots can go straight into the argument lists
  // below. It adds no range check of its own.
  const auto at = [&host](size_t i) { return ull(host.at[i]); };
  const auto& step1 = gfx::step1_counters();
  // Sorted as a copy, since the counters are held by const reference and keep their own order.
  // Both percentile and the maximum taken from back() rely on the ascending order.
  std::vector<float> times = host.frame_ms;
  std::sort(times.begin(), times.end());
  // The arguments follow the wording and not the slot numbers: slot 9, the polygons of the culled
  // objects, is printed after slots 10 and 11. full_distance changes only the label here, not
  // which counters are read.
  std::string text = orv::format_text(
      "host draw (%s): %llu frames, %llu views; course copies %llu (%llu models); course polygons %llu, drawn by the "
      "game (skipped) %llu, blocks off the widened screen %llu; scenery objects %llu, culled objects drawn: at the "
      "sides %llu, past the depth limit %llu; their polygons %llu; lit %llu, stale vertex gouraud %llu; handlers "
      "unknown %llu, first frames %llu\n",
      full_distance ? "full" : "game", at(0), at(1), at(2), at(4), at(5), at(6), at(7), at(8), at(10), at(11), at(9),
      at(25), at(26), at(12), at(13));
  text += orv::format_text(
      "host draw: time per frame median %.3f ms, p99 %.3f ms, max %.3f ms (field %llu); bucket-refused polygons drawn "
      "%llu\n",
      percentile(times, 0.5), percentile(times, 0.99), times.empty() ? 0.0 : double(times.back()), at(31), at(32));
  text += orv::format_text(
      "host draw check: %llu game polygons made again, corners equal %llu, words equal %llu, missing %llu; game-drawn "
      "polygons the host would cull: screen test %llu, near-plane cuts %llu\n",
      ull(step1[0]), ull(step1[1]), ull(step1[2]), ull(step1[3]), ull(step1[4]), ull(step1[5]));
  // Slots are out of numeric order here too: 17 belongs to the bracket after 14, and 19 comes
  // before 16.
  text += orv::format_text(
      "host draw: race cars culled at 4:3 drawn in the strips %llu (off the widened screen %llu), wheels and shadows "
      "%llu, out of the game's sight %llu, their polygons %llu; dust and puff cards %llu\n",
      at(14), at(17), at(15), at(19), at(16), at(18));
  text += orv::format_text(
      "host draw: cars at their best detail (game's middle or far replaced) %llu, past its last distance %llu, their "
      "polygons %llu; helicopter parts in the strips %llu, their polygons %llu\n",
      at(20), at(21), at(22), at(23), at(24));
  // Each tally takes four neighbouring slots, one for each entry of kClasses, so c selects the
  // class within every group. For c = 2 the tests come from slot 47, the game's culls from 51 and
  // the flat ones from 63. A new class would shift all these bases.
  for (size_t c = 0; c < 4; ++c)
    text += orv::format_text(
        "step 1 (%s): back-face tests %llu, game culled %llu (flat %llu), float keeps %llu, float culls %llu, behind "
        "the camera %llu; near-plane drops all behind %llu, partly behind %llu\n",
        kClasses[c], at(45 + c), at(49 + c), at(61 + c), at(53 + c), at(57 + c), at(65 + c), at(77 + c), at(81 + c));
  // Each base is the first of four area buckets in a row: course blocks read slots 69 to 72 and
  // other 3D reads 73 to 76, just below the near-plane group that starts at 77.
  for (const auto& [name, first] : {std::pair{"course blocks", size_t(69)}, std::pair{"other 3D", size_t(73)}})
    text += orv::format_text(
        "step 1 (float keeps, %s, area at 4K: <1 px %llu, 1-10 px %llu, 10-100 px %llu, >=100 px %llu)\n", name,
        at(first), at(first + 1), at(first + 2), at(first + 3));
  // Adds one line for each pair returned, so an empty result leaves no trace in the report.
  for (const auto& [model, count] : gfx::top_models(8))
    text += orv::format_text("step 1 (float keeps, other 3D): model 0x%08X: %llu\n", unsigned(model), ull(count));
  text += orv::format_text("step 1 (far near-plane drops, course blocks the host draws): %llu\n", at(40));
  text += orv::format_text(
      "host draw backdrop rule: course blocks left out %llu, fading %llu; scenery objects left out %llu, fading %llu\n",
      at(41), at(42), at(43), at(44));
  // One call makes two output lines. The second takes step1 entries 6 to 10, which follow the six
  // already used by the check line above.
  text += orv::format_text(
      "host animation: clocks made %llu (most at once %llu); steps by the game %llu, by the host %llu; taken from the "
      "game unseen %llu; game-drawn objects drawn at the host's frame %llu (%llu polygons)\nhost animation check: %llu "
      "game-drawn animated objects made again at the game's frame, same polygon count %llu; polygons %llu, corners "
      "equal %llu, words equal %llu\n",
      at(33), at(38), at(34), at(35), at(39), at(36), at(37), ull(step1[6]), ull(step1[7]), ull(step1[8]),
      ull(step1[9]), ull(step1[10]));
  return text;
}

// Appends the lines in a fixed order. The capture and picture lines appear for any renderer, while
// the block in the middle depends on the options.
std::string wide_report(const PictureOptions& options, const WideCaptureCounts& capture, const PictureSums& sums,
                        const gfx::ModernPolysCounters& statistics) {
  const bool modern = options.renderer == 1;
  // The commands are given as equal of checked, so two matching numbers mean that no compared
  // command differed; 0 of 0 means that none was compared.
  std::string text = orv::format_text(
      "wide: %llu frames, %llu polygons captured; host clip at the game's extents: %llu of %llu equal\n",
      ull(capture.captures), ull(capture.polygons), ull(capture.commands_equal), ull(capture.commands_checked));
  const gfx::CaptureStatistics& v = capture.views;
  text += orv::format_text(
      "wide: 3D data: %llu polygons (%llu without), %llu near-plane cuts; vertices projected again on the host: %llu "
      "of %llu within a dot of the game's\n",
      ull(v.polygons), ull(v.polygons_without_vertices), ull(v.near_cuts), ull(v.vertices_within_dot),
      ull(v.vertices_compared));
  if (modern) {
    text += orv::format_text("wide: modern: 3D polygons drawn %llu; 2D commands between 3D commands of one view %llu\n",
                             ull(sums.polygons_drawn), ull(sums.commands_between));
    // A draw_distance of 1 is reported as "full" and any other value as "game".
    text += host_draw_report(options.draw_distance == 1);
  }
  // The labels differ from the field names: builds is printed as widened, failures as 2D or
  // unmatched, and inserted as side commands.
  text += orv::format_text(
      "wide: pictures %llu, widened %llu (2D or unmatched %llu); side commands %llu; 4:3 centre equal to the scaled "
      "4:3 picture: %llu of %llu\n",
      ull(statistics.calls), ull(statistics.builds), ull(statistics.failures), ull(statistics.inserted),
      ull(sums.equal), ull(sums.compared));
  const gfx::CaptureCounters& c = gfx::capture_counters();
  // Three sources are mixed here: the global capture counters, the renderer's statistics and the
  // picture sums. All arguments have the same type, so a swapped pair would still format and only
  // put a number under the wrong label.
  text += orv::format_text(
      "wide: side runs %llu: blocks %llu, models %llu, objects %llu, polygons %llu; commands in pictures %llu; seed "
      "moved before the restore in %llu, sound/KEX memory touched in %llu\nwide: cut polygons redrawn whole %llu; "
      "centre dots they changed %llu\nwide: block selections %llu, list builds %llu (%llu with a selection)\n",
      ull(c.side_runs), ull(c.blocks), ull(c.models), ull(c.objects), ull(c.polygons), ull(statistics.inserted_replayed),
      ull(c.seed_moved), ull(c.memory_touched), ull(statistics.reclipped), ull(sums.masked_changed),
      ull(c.block_selections), ull(c.list_builds), ull(c.with_selection));
  return text;
}

std::string depth_report(const char* command, const gfx::DepthStats& depth) {
  // Any mode other than 2 gets the short line, and the counts in depth are then not read at all.
  if (depth.mode != 2) return orv::format_text("%s: depth: rov\n", command);
  return orv::format_text(
      "%s: depth: fallback; pictures %llu, fragments %llu (most in a picture %llu, buffer %llu), most in one pixel "
      "%llu, pixels sorted the slow way %llu, pictures over the buffer %llu\n",
      command, ull(depth.pictures), ull(depth.fragments), ull(depth.most_in_picture), ull(depth.buffer_capacity),
      ull(depth.most_in_pixel), ull(depth.slow_sorted_pixels), ull(depth.pictures_over_buffer));
}

}  // namespace kelvarn::app
