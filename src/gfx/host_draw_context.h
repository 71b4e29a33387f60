#pragma once
// The parameters of one host re-draw of a guest model, and the tests made with them: the light of
// a normal and whether the eye lies inside the model.
#include <cstdint>
#include <vector>

#include "gfx/cached_model.h"
#include "gfx/host_maths.h"

namespace kelvarn::gfx {

struct HostDrawContext {
  HostMatrix matrix{};     // the model's camera-space matrix
  uint32_t shift = 6;      // left shift of the rotation entries (6 or 11, as the game's matrix copies)
  uint32_t depth_mode = 1;  // 0, 1 or 2: the near-plane, vertex-order and depth-limit rules
  int32_t scale = 1;       // point models: x multiplier, or with card_scale a 16.16 factor of y
  uint32_t area = 0;       // the geometry area whose tables are used
  int32_t near_limit = 0;  // a vertex whose quantised z is below it is near
  int32_t depth_limit = 0;  // deeper polygons are dropped unless full_distance
  int16_t focal = 0;
  uint8_t slave = 0;
  uint8_t list_byte = 0;
  uint8_t full_distance = 0;
  const std::vector<uint8_t>* skip = nullptr;  // polygon i is skipped when byte i is nonzero
  std::vector<uint32_t>* emitted = nullptr;    // gets the index of every polygon made
  uint8_t whole = 0;        // every polygon: no near, facing or depth tests
  uint8_t car_test = 0;     // float facing test, vertex lights and the car near limit
  uint8_t car_set_flag = 0;  // fill not_car
  uint8_t card_scale = 0;   // point models: x at the fixed scale 64, y scaled by scale
  uint8_t card = 0;
};

// The geometry area of the CPU running now: the slave's when bit 15 of BCR1 is set.
uint32_t running_geometry_area();

// A context for the geometry area's tables: the master template's near distance, the area's depth
// limit, focal length and list byte, and no depth limit at full draw distance.
HostDrawContext init_draw_context(uint32_t area);

struct HostView;

// A context for a model of a view's model list, drawn as the game's list draw places it: the view's
// matrix with its rotation shifted left by 11, depth mode 0, its area's tables, its near distance
// as near limit, its depth limit and focal length; slave, list byte and the flags 0.
HostDrawContext view_list_context(const HostView& view);

// The light index (-16..15) of a model-space normal turned by the context's rotation, against the
// area's light vector.
int32_t vertex_light(const HostDrawContext& context, const std::array<int32_t, 3>& normal, uint32_t area);

// Whether the eye lies inside the model's bounding box, shrunk by a margin in units on every side;
// false for a singular rotation.
bool camera_inside_model(const HostDrawContext& context, const CachedModel& model, double margin);

}  // namespace kelvarn::gfx
