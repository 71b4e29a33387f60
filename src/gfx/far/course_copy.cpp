/*
 * Rebuilds the list of course models from guest memory when the course table changes, then draws
 * that list for a view. host_course_copy fills course.models and, at the same indices,
 * course.cached, plus the map from a model to its owning block. draw_course_view walks both lists,
 * culls each model by its bounding sphere, draws the rest and notes the owner's polygon range and
 * far candidacy. Those notes go to fade_course_view once the loop is over. Camera-space values are
 * 16.16, so one unit is 65536.
 */
#include "gfx/far/course_copy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/cached_model.h"
#include "gfx/draw_model.h"
#include "gfx/far/backdrop_state.h"
#include "gfx/far/block_fades.h"
#include "gfx/far/course_statistics.h"
#include "gfx/far/course_view_blocks.h"
#include "gfx/far/far_survey.h"
#include "gfx/far/view_state.h"
#include "gfx/host_counters.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"
#include "gfx/host_maths.h"
#include "gfx/host_readers.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kCourseTable = 0x06048000;
constexpr size_t kRebuilds = 2, kListedSum = 3, kModelsEntered = 4, kCoursePolygons = 5, kCulled = 7;
constexpr uint32_t kCourseShift = 11;
constexpr double kShiftUnit = 2048.0 / 65536;  // a rotation entry shifted left by 11, in 16.16
constexpr double kFarElevation = 12.0;         // dots above the horizon

// A model address whose header lies wholly in high or low work RAM, in any cache alias.
bool model_in_work_ram(uint32_t address) {
  // The mask drops the top four address bits, so aliases compare alike. Each upper bound leaves 20
  // bytes to the end of its range: 0x060FFFEC + 0x14 = 0x06100000.
  const uint32_t a = address & 0x0FFFFFFF;
  return (a >= 0x06000000 && a <= 0x060FFFEC) || (a >= 0x00200000 && a <= 0x002FFFEC);
}

// The view's matrix with its rotation shifted left by 11 applied to a model-space point, in 16.16.
std::array<double, 3> to_camera(const HostMatrix& m, double x, double y, double z) {
  // A model coordinate is worth 1/32 unit: a rotation entry of 1.0 (65536) times 32 times
  // kShiftUnit gives 65536, one unit. The translation is 16.16 already and is added unscaled.
  std::array<double, 3> c;
  for (size_t row = 0; row < 3; ++row)
    c[row] = (m[4 * row] * x + m[4 * row + 1] * y + m[4 * row + 2] * z) * kShiftUnit + m[4 * row + 3];
  return c;
}

// A block model's bounding sphere in camera space, 16.16, widened for the cull.
struct BlockSphere {
  std::array<double, 3> centre{};
  double radius = 0;

  // The factor 2048 is the scale to_camera applies, so radius and centre compare directly; 1% and
  // one unit of slack follow. A radius of 320 becomes 10 x 1.01 + 1 = 11.1 units.
  BlockSphere(const HostMatrix& m, const CachedModel& model)
      : centre(to_camera(m, model.centre[0], model.centre[1], model.centre[2])),
        radius(double(model.radius) * 2048 * 1.01 + 65536) {}
};

// The view's window widened to host drawing's aspect, as slopes of its side and bottom planes.
struct SphereCull {
  // Members initialise in declaration order, so h and k must stay ahead of the two factors
  // computed from them.
  double near = 0, h = 0, k = 0, h_factor = 0, k_factor = 0;

  explicit SphereCull(const HostView& view)
      : near(view.near_distance),
        h((std::max(1.0, host_draw_state().aspect / (4.0 / 3.0)) * view.half_width + 4) / view.focal),
        k((view.half_height + 4.0) / view.focal),
        h_factor(std::sqrt(h * h + 1)),
        k_factor(std::sqrt(k * k + 1)) {}

  bool off_screen(const BlockSphere& sphere) const {
    const std::array<double, 3>& c = sphere.centre;
    const double r = sphere.radius;
    // The distance from the plane |x| = h z is (|x| - h z) / sqrt(h * h + 1); multiplying through
    // avoids the division. With h = 1, a sphere is dropped once |x| - z exceeds about 1.414 r.
    return near > r + c[2] || std::fabs(c[0]) - h * c[2] > h_factor * r || std::fabs(c[1]) - k * c[2] > k_factor * r;
  }
};

double vertex_elevation(int view, const CachedModel& model, uint32_t vertex) {
  const int16_t* p = &model.vertices[3 * size_t(vertex)];
  const std::array<double, 3> c = to_camera(host_draw_state().views[size_t(view)].matrix, p[0], p[1], p[2]);
  return elevation(view, c[0], c[1], c[2]);
}

// A block the game's visible list does not hold, standing wholly above the horizon.
bool far_candidate(int view, size_t block, const CachedModel& model) {
  if (backdrop_state(view).visible[block] || !model.valid) return false;
  // Two single-vertex tests reject a block before lowest_elevation is asked about the model.
  // Written as a negation, they reject a NaN elevation too.
  if (!(vertex_elevation(view, model, model.lowest) > kFarElevation &&
        vertex_elevation(view, model, model.highest) > kFarElevation))
    return false;
  return lowest_elevation(view, model, kCourseShift, nullptr) > kFarElevation;
}

// The first range drawn for the block that owns the model, with its far candidacy.
void note_block_range(int view, uint32_t address, const CachedModel& model, BlockRange range,
                      CourseViewBlocks& blocks) {
  const auto& owners = host_draw_state().course.block_of_model;
  const auto owner = owners.find(address);
  if (owner == owners.end()) return;
  const size_t b = owner->second;
  if (blocks.ranges[b]) return;
  blocks.ranges[b] = range;
  blocks.far[b] = far_candidate(view, b, model);
}

HostDrawContext course_context(const HostView& view) {
  const HostDrawState& host = host_draw_state();
  HostDrawContext c = view_list_context(view);
  c.slave = view.slave;
  c.list_byte = view.list_byte;
  c.full_distance = 1;
  c.car_test = host.float_geometry && host.full_distance;
  return c;
}

}  // namespace

void host_course_copy() {
  CourseData& course = host_draw_state().course;
  std::vector<uint32_t> table(2 * kCourseBlocks);
  for (uint32_t i = 0; i < kCourseBlocks; ++i) {
    table[2 * i] = read_work32(kCourseTable + 4 * i);
    table[2 * i + 1] = read_work32(table[2 * i]);
  }
  if (table == course.saved_table) return;

  HostDrawState& host = host_draw_state();
  course.saved_table = std::move(table);
  // course.cached points at models from the cache, so it must be emptied along with host.models,
  // or draw_course_view would follow stale pointers.
  host.models.clear();
  course.models.clear();
  course.cached.clear();
  course.block_of_model.clear();
  host.backdrop = {};
  auto& counters = host_draw_counters().at;
  for (uint32_t i = 0; i < kCourseBlocks; ++i) {
    const uint32_t model = course.saved_table[2 * i];
    if (model == 0) continue;
    if (!model_in_work_ram(model)) {
      guest_read_error() = true;
      continue;
    }
    // try_emplace keeps the first block naming a model as its owner; later blocks sharing the
    // model add no second drawing and get no range of their own.
    course.block_of_model.try_emplace(model, i);
    if (std::find(course.models.begin(), course.models.end(), model) != course.models.end()) continue;
    const CachedModel& cached = cached_model(model, false);
    if (!cached.valid) continue;
    course.models.push_back(model);
    course.cached.push_back(&cached);
    ++counters[kModelsEntered];
  }
  ++counters[kRebuilds];
  counters[kListedSum] += course.models.size();
  if (std::getenv("KELVARN_HOST_DEBUG")) std::fputs(course_statistics_line(course.models).c_str(), stderr);
}

void draw_course_view(int view) {
  const int v = view & 1;
  // Must come before the loop: far_candidate reads the visible list that this call refreshes.
  update_view_state(v);
  const bool survey = far_survey_on();
  if (survey) survey_view_classes(v);
  HostDrawState& host = host_draw_state();
  const HostView& hv = host.views[size_t(v)];
  HostDrawContext context = course_context(hv);
  const SphereCull cull(hv);
  CourseViewBlocks blocks;
  std::vector<HostPolygon>& list = current_host_polygons();
  const size_t first = list.size();
  auto& counters = host_draw_counters().at;
  for (size_t i = 0; i < host.course.models.size(); ++i) {
    const uint32_t a = host.course.models[i];
    const CachedModel& model = *host.course.cached[i];
    const BlockSphere sphere(hv.matrix, model);
    if (cull.off_screen(sphere)) {
      ++counters[kCulled];
      continue;
    }
    const auto note = host.emitted.find({v, a});
    // Set anew for each model, so one model's note never carries over to the next. With car_test
    // on it stays null and nothing is skipped.
    context.skip = note != host.emitted.end() && !context.car_test ? &note->second : nullptr;
    const size_t n0 = list.size();
    draw_model(context, a, false);
    counters[kCoursePolygons] += list.size() - n0;
    if (!fade_off()) note_block_range(v, a, model, BlockRange{n0, list.size()}, blocks);
    if (survey && list.size() > n0)
      survey_block(v, a, model, sphere.centre[2] / 65536, sphere.radius / 65536, list, n0);
  }
  // Runs after the loop because removing polygons earlier would shift the indices held in
  // blocks.ranges.
  fade_course_view(v, blocks, list, first);
}

}  // namespace kelvarn::gfx
