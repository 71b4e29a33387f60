#pragma once
// The far survey (KELVARN_FAR_SURVEY), a diagnostic of the course copy: it sorts the course blocks
// the host draws by why the game did or did not draw them (class 0 in the game's visible list,
// 1 only in its facing sector's block list, 2 only in the neighbouring sectors' lists, 3 in none)
// and counts their blocks, polygons, depths and heights over the horizon, with the scenery the
// host draws for left-out blocks. Totals at process exit, a line per block for two fields.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/cached_model.h"
#include "gfx/host_polygon.h"

namespace kelvarn::gfx {

inline constexpr size_t kSurveyClasses = 4, kDepthBuckets = 6, kLowestBuckets = 11;

// For the whole process, in this order.
struct FarSurveyCounts {
  std::array<uint64_t, kSurveyClasses> blocks{};
  std::array<uint64_t, kSurveyClasses> polygons{};
  uint64_t views = 0;
  std::array<std::array<uint64_t, kDepthBuckets>, kSurveyClasses> depth{};    // below 100, 200, 300, 400, 600 units, more
  std::array<std::array<uint64_t, kLowestBuckets>, kSurveyClasses> lowest{};  // by the lowest vertex's dots over the horizon
  std::array<uint64_t, kSurveyClasses> scenery_objects{};
  std::array<uint64_t, kSurveyClasses> scenery_polygons{};
};
const FarSurveyCounts& far_survey_counts();
void reset_far_survey_for_tests();

// Whether the survey is on; the first time it is found on, its report is registered for exit.
bool far_survey_on();

// At the start of a view's course drawing: the class of each block in the view.
void survey_view_classes(int view);

// A course block model the view drew, adding list[first..]: its sphere's centre depth and cull
// radius in units.
void survey_block(int view, uint32_t address, const CachedModel& model, double depth, double radius,
                  const std::vector<HostPolygon>& list, size_t first);

// A scenery node of a block the game left out of the view added polygons.
void survey_scenery(int view, size_t block, size_t polygons);

// The exit report's lines, and their writing to standard error.
std::string far_survey_report();
void report_far_survey();

}  // namespace kelvarn::gfx
