#include "gfx/object_models.h"

#include <algorithm>

#include "gfx/capture_state.h"
#include "gfx/draw_model.h"
#include "gfx/host_draw_scope.h"
#include "gfx/host_readers.h"

namespace kelvarn::gfx {
namespace {

// The area's words: its near distance, depth limit, matrix address, list word, focal length and
// the matrix copy routine of the model being drawn.
constexpr uint32_t kNear = 0, kDepthLimit = 4, kMatrixAddress = 44, kListWord = 36, kFocal = 140;
constexpr uint32_t kMatrixRoutine = 148;
constexpr uint32_t kCopyShift6 = 0x06018AB8, kCopyShift11 = 0x06018AE8;
constexpr uint32_t kSlaveArea = 0x060D1C00;
constexpr size_t kHostPolygons = 9;

bool redrawing() {
  const HostDrawState& host = host_draw_state();
  return host.float_geometry && host.full_distance && capture_enabled() && !host.part_drawn;
}

bool at_a_view_matrix(uint32_t matrix) {
  return std::any_of(host_draw_state().views.begin(), host_draw_state().views.end(),
                     [&](const HostView& v) { return v.valid && v.matrix_address == matrix; });
}

// The whole model at the area's matrix into the current list; false when the area's matrix copy
// is not one of the game's two, or (an object) the matrix is a view's.
bool draw_whole(uint32_t area, uint32_t model, bool object) {
  const uint32_t routine = read_work32(area + kMatrixRoutine);
  if (routine != kCopyShift6 && routine != kCopyShift11) return false;
  const uint32_t matrix = read_work32(area + kMatrixAddress);
  if (object && at_a_view_matrix(matrix)) return false;
  HostDrawContext c;
  for (uint32_t k = 0; k < 12; ++k) c.matrix[k] = int32_t(read_work32(matrix + 4 * k));
  c.shift = routine == kCopyShift6 ? 6 : 11;
  c.depth_mode = 0;
  c.scale = 1;
  const uint32_t running = running_geometry_area();
  c.area = running;
  c.near_limit = int32_t(read_work32(area + kNear));
  c.depth_limit = int32_t(read_work32(area + kDepthLimit));
  c.focal = int16_t(read_work16(area + kFocal));
  c.slave = running == kSlaveArea;
  c.list_byte = uint8_t(read_work32(running + kListWord));
  c.full_distance = 1;
  c.car_test = 1;
  c.car_set_flag = object;
  draw_model(c, model, false);
  return true;
}

}  // namespace

void host_draw_object_model(uint32_t area, uint32_t model) {
  if (!redrawing()) return;
  HostDrawScope draw(host_draw_state().polygons, false);
  if (!draw_whole(area, model, true)) return;
  std::vector<HostPolygon>& list = host_draw_state().polygons;
  const uint32_t serial = capture_model_serial();
  for (size_t i = draw.first(); i < list.size(); ++i) list[i].model_serial = serial;
  host_draw_counters().at[kHostPolygons] += draw.added();
  if (serial != 0) host_draw_state().host_objects.push_back(serial);
}

void host_draw_part_model(uint32_t area, uint32_t model) {
  if (!redrawing()) return;
  HostDrawScope draw(host_draw_state().polygons, false);
  if (!draw_whole(area, model, false)) return;
  std::vector<HostPolygon>& list = host_draw_state().polygons;
  for (size_t i = draw.first(); i < list.size(); ++i) {
    list[i].model_serial = capture_model_serial();
    list[i].part = 1;
  }
}

}  // namespace kelvarn::gfx
