/*
 * Counts, by class, what the host draws of the course and prints the totals at exit.
 * survey_view_classes sorts a view's blocks into g_classes; survey_block and survey_scenery then
 * look a block up there and add to g_counts, so the sorting has to run first for each view.
 * far_survey_on tells callers whether to count and hooks the report to process exit.
 * far_survey_report only formats g_counts, while print_block writes a detailed line per block
 * during two chosen fields.
 */
#include "gfx/far/far_survey.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gfx/far/backdrop_state.h"
#include "gfx/far/visible_sections.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"
#include "gfx/host_maths.h"
#include "gfx/host_readers.h"
#include "machine/format_text.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

// Trivially destructible, so that it outlives the exit report.
FarSurveyCounts g_counts;
std::array<std::array<uint8_t, kCourseBlocks>, 2> g_classes{};  // by view, the last class building's

constexpr uint32_t kCourseTable = 0x06048000;
constexpr uint32_t kSectorLists = 0x0600821C;  // 16 pointers, one per facing sector
constexpr uint32_t kSectorListEnd = 0xFF, kSectorListMost = 256;
constexpr uint32_t kCourseShift = 11;
constexpr const char* kClassNames[kSurveyClasses] = {"game list", "sector list past its caps",
                                                     "neighbour sectors only", "none"};
// Ascending, as bucket() needs. far_survey_report spells these limits out in its format text, so a
// change here has to be made there too.
constexpr double kDepthLimits[kDepthBuckets - 1] = {100, 200, 300, 400, 600};
constexpr double kLowestLimits[kLowestBuckets - 1] = {-10, -2, 2, 12, 24, 28, 32, 36, 40, 48};

using ull = unsigned long long;

// The first bucket whose limit the value is below; the last when below none.
template <size_t N>
size_t bucket(double value, const double (&limits)[N]) {
  // A value equal to a limit goes to the next bucket: among the depth limits, 100 falls in bucket
  // 1 and 250 in bucket 2. A NaN is below no limit and lands in the last.
  size_t b = 0;
  while (b < N && !(value < limits[b])) ++b;
  return b;
}

// Marks the blocks of a facing sector's list: signed offsets from the selection's first block
// offset, after a byte passed over, up to the end byte.
void mark_sector(uint32_t sector, uint32_t first_offset, std::array<uint8_t, kCourseBlocks>& marks) {
  const uint32_t list = read_work32(kSectorLists + 4 * sector) + 1;
  // The cap ends the walk when no end byte turns up.
  for (uint32_t i = 0; i < kSectorListMost; ++i) {
    const uint32_t d = read_work8(list + i);
    if (d == kSectorListEnd) break;
    // Offsets count bytes in a table of 4-byte entries, and the mask wraps them within 128
    // entries: 0x1F8 (block 126) plus 0x0C is 0x204, masked to 4, so block 1 is marked.
    marks[((first_offset + uint32_t(int32_t(int8_t(d)))) & 0x1FC) >> 2] = 1;
  }
}

// The first course-table block naming the model, or -1.
int32_t table_block(uint32_t address) {
  for (uint32_t k = 0; k < kCourseBlocks; ++k)
    if (read_work32(kCourseTable + 4 * k) == address) return int32_t(k);
  return -1;
}

void print_block(int view, int32_t block, uint32_t address, size_t c, double depth, double radius,
                 const std::vector<HostPolygon>& list, size_t first, double lowest, double units_up) {
  const HostDrawState& host = host_draw_state();
  const BlockSelection& selection = host.block_selection[size_t(view)];
  const double focal = host.views[size_t(view)].focal;
  // The ranges start inverted, and the screen ranges print that way if no vertex lies ahead of the
  // camera.
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9, e0 = 1e30, e1 = -1e30;
  for (size_t i = first; i < list.size(); ++i)
    for (const auto& v : list[i].vertices) {
      const double e = elevation(view, v[0], v[1], v[2]);
      e0 = std::min(e0, e), e1 = std::max(e1, e);
      // Elevation is taken for every vertex, but the projection divides by z, so vertices level
      // with or behind the camera stay out of the screen range.
      if (!(v[2] > 0)) continue;
      const double x = v[0] * focal / v[2], y = -v[1] * focal / v[2];
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  const int64_t first_block = int64_t(selection.first_offset / 4);
  // Signed distance from the selection's first block around a ring of 128, from -64 to 63: first
  // block 120 and block 2 give 10. 999 marks a model with no block.
  const int64_t along = block < 0 ? 999 : (((block - first_block + 64) % 128 + 128) % 128) - 64;
  std::fprintf(stderr,
               "far survey: field %llu view %d slot %3d (along %+4d) model %08x class %d depth %7.1f r %6.1f polys "
               "%4zu screen x %6.0f..%6.0f y %6.0f..%6.0f elev %6.1f..%6.1f lowest vertex %6.1f (%6.1f units up) share "
               "%.2f sector %u base %u limit %02x\n",
               ull(orv::Machine::instance().field), view, int(block), int(along), address, int(c), depth, radius,
               list.size() - first, x0, x1, y0, y1, e0, e1, lowest, units_up, 0.0, unsigned(selection.facing_sector),
               unsigned(selection.first_offset / 4), unsigned(selection.run));
}

}  // namespace

const FarSurveyCounts& far_survey_counts() { return g_counts; }

void reset_far_survey_for_tests() {
  g_counts = FarSurveyCounts{};
  g_classes = {};
}

bool far_survey_on() {
  if (!far_survey_enabled()) return false;
  // A local static is initialised once, so the report is registered a single time however often
  // this is called.
  static const bool registered = std::atexit(report_far_survey) == 0;
  (void)registered;
  return true;
}

void survey_view_classes(int view) {
  const int v = view & 1;
  const std::array<uint8_t, kCourseBlocks> game = visible_sections(v);
  std::array<uint8_t, kCourseBlocks> sector{}, neighbours{};
  const BlockSelection& selection = host_draw_state().block_selection[size_t(v)];
  if (selection.valid) {
    const uint32_t s = selection.facing_sector;
    mark_sector(s & 0x0F, selection.first_offset, sector);
    // The mask wraps the 16 sectors: the neighbours of sector 0 are 1 and 15.
    mark_sector((s + 1) & 0x0F, selection.first_offset, neighbours);
    mark_sector((s - 1) & 0x0F, selection.first_offset, neighbours);
  }
  // The first match wins, so a block in both the facing and a neighbouring list is class 1.
  // Without a valid selection both lists are empty, and whatever the game left out is class 3.
  for (size_t b = 0; b < kCourseBlocks; ++b) g_classes[size_t(v)][b] = game[b] ? 0 : sector[b] ? 1 : neighbours[b] ? 2 : 3;
  ++g_counts.views;
}

void survey_block(int view, uint32_t address, const CachedModel& model, double depth, double radius,
                  const std::vector<HostPolygon>& list, size_t first) {
  const int v = view & 1;
  const int32_t block = table_block(address);
  // A model not found in the course table has no block to look up and counts as class 3.
  const size_t c = block < 0 ? 3 : g_classes[size_t(v)][size_t(block)];
  ++g_counts.blocks[c];
  g_counts.polygons[c] += list.size() - first;
  ++g_counts.depth[c][bucket(depth, kDepthLimits)];
  double units_up = 0;
  const double lowest = lowest_elevation(v, model, kCourseShift, &units_up);
  ++g_counts.lowest[c][bucket(lowest, kLowestLimits)];
  // Lines are printed for fields n - 1 and n: with n = 600, during 599 and 600.
  const uint64_t field = orv::Machine::instance().field, n = far_survey_field();
  if (field <= n && n - field < 2) print_block(v, block, address, c, depth, radius, list, first, lowest, units_up);
}

void survey_scenery(int view, size_t block, size_t polygons) {
  if (!far_survey_on()) return;
  // The mask leaves a valid block number unchanged only while kCourseBlocks is a power of two.
  const size_t c = g_classes[size_t(view & 1)][block & (kCourseBlocks - 1)];
  ++g_counts.scenery_objects[c];
  g_counts.scenery_polygons[c] += polygons;
}

std::string far_survey_report() {
  const FarSurveyCounts& n = g_counts;
  std::string text = orv::format_text("far survey: %llu views\n", ull(n.views));
  for (size_t c = 0; c < kSurveyClasses; ++c) {
    const auto& d = n.depth[c];
    text += orv::format_text(
        "far survey: class %d (%s): blocks %llu, polygons %llu; depth <100 %llu, <200 %llu, <300 %llu, <400 %llu, <600 "
        "%llu, more %llu\n",
        int(c), kClassNames[c], ull(n.blocks[c]), ull(n.polygons[c]), ull(d[0]), ull(d[1]), ull(d[2]), ull(d[3]),
        ull(d[4]), ull(d[5]));
  }
  for (size_t c = 0; c < kSurveyClasses; ++c) {
    text += orv::format_text("far survey: class %d lowest vertex above the horizon (dots):", int(c));
    // The last bucket has no limit of its own, so it prints the one before it as >=.
    for (size_t b = 0; b < kLowestBuckets; ++b)
      text += b + 1 < kLowestBuckets ? orv::format_text(" <%g %llu", kLowestLimits[b], ull(n.lowest[c][b]))
                                     : orv::format_text(" >=%g %llu", kLowestLimits[b - 1], ull(n.lowest[c][b]));
    text += orv::format_text("; scenery objects %llu, polygons %llu\n", ull(n.scenery_objects[c]),
                             ull(n.scenery_polygons[c]));
  }
  return text;
}

void report_far_survey() { std::fputs(far_survey_report().c_str(), stderr); }

}  // namespace kelvarn::gfx
