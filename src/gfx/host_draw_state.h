#pragma once
// The state every host-drawing hook shares: the switches set by play and run, the views the game
// announces when it starts a model list, the note of the model-list polygon being drawn, which
// polygons of which model the game emitted this frame, and the views' block selections. One
// process-wide instance, never saved in snapshots.
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gfx/anim_state.h"
#include "gfx/cached_model.h"
#include "gfx/capture_records.h"
#include "gfx/far/backdrop_state.h"
#include "gfx/host_counters.h"
#include "gfx/host_polygon.h"

namespace kelvarn::gfx {

// The second view's model list: a view's list address names the view.
inline constexpr uint32_t kSecondViewList = 0x060AA198;

// One view of the current frame, taken when the game starts drawing a model list.
struct HostView {
  uint8_t valid = 0;
  uint32_t matrix_address = 0;
  std::array<int32_t, 12> matrix{};  // rows (r0 r1 r2 t), 16.16
  uint32_t area = 0x060D1400;        // the running CPU's geometry area
  int32_t near_distance = 0;
  int32_t depth_limit = 0;
  int16_t focal = 0;
  int16_t half_width = 176;
  int16_t half_height = 120;
  uint8_t slave = 0;
  uint8_t list_byte = 0;
};

// The model-list polygon the game is drawing.
struct PolygonNote {
  bool active = false;
  int8_t view = 0;
  uint32_t model = 0;
  int32_t index = -1;
};

// The guest addresses of car models seen; they only grow, for the life of the process.
struct CarModelSets {
  std::unordered_set<uint32_t> all;     // bodies, extras, wheels and shadows
  std::unordered_set<uint32_t> bodies;  // all but the shadows
  std::unordered_set<uint32_t> wheels;
};

// The host's copy of the course's block models, taken from the game's course table.
struct CourseData {
  std::vector<uint32_t> saved_table;  // per block: its model address and the model's first word
  std::vector<uint32_t> models;       // the distinct valid block models, in block order of first use
  // Each model's entry in the model cache, which keeps it while the course stands (both are
  // emptied together).
  std::vector<const CachedModel*> cached;
  std::unordered_map<uint32_t, uint32_t> block_of_model;  // the first block naming each model
};

struct HostDrawState {
  bool host_drawing = false;
  bool full_distance = false;
  double aspect = 4.0 / 3.0;
  bool anim_check = false;      // animated nodes are drawn a second time for comparison
  bool float_geometry = false;  // models are re-drawn whole in float
  bool side_run = false;
  bool part_drawn = false;  // the host drew the current part itself
  std::array<HostView, 2> views{};
  PolygonNote note;
  std::array<BlockSelection, 2> block_selection{};
  // By (view, model): 1 at each polygon index the game emitted this frame.
  std::map<std::pair<int, uint32_t>, std::vector<uint8_t>> emitted;
  std::vector<uint32_t> host_objects;  // model serials of the objects re-drawn this frame
  std::vector<HostPolygon> polygons;   // the frame's host polygons
  std::vector<HostPolygon>* redirect = nullptr;  // where drawing appends instead, when set
  uint32_t order = 0;                  // host polygons made this frame
  double draw_ms = 0;                  // time spent in hooks this frame
  // By model address OR the point flag; lives until host drawing is reset.
  std::unordered_map<uint32_t, CachedModel> models;
  std::array<BackdropState, 2> backdrop{};  // the backdrop rule's, by view
  CourseData course;
  AnimNodes anim;
  HostDrawCounters counters;
  std::array<uint64_t, kStep1CounterCount> step1{};
  std::map<uint32_t, uint64_t> model_float_keeps;  // the facing tally's, by model address
  CarModelSets car_models;
  std::vector<HostPolygon> car_check;  // the car check's own drawing of this frame's cars
};

HostDrawState& host_draw_state();
// Where host drawing appends: the redirect when set, else the frame's list.
std::vector<HostPolygon>& current_host_polygons();
// Tests: every switch off and the state as at start.
void reset_host_draw_state_for_tests();

// on switches host drawing; full draw distance needs it on; a non-finite or non-positive aspect
// is 4/3, one above 8 is 8.
void set_host_drawing(bool on, bool full, double aspect);
void set_float_geometry(bool on);
void set_anim_check(bool on);
void set_host_side_run(bool on);
bool full_draw_distance();
// Whole-model float drawing and full draw distance count only while the capture is on.
bool float_geometry_active();
bool full_distance_active();
bool host_part_drawn();

// The game starts a model list with the matrix at an address (host drawing and capture on).
void capture_list_view(uint32_t matrix_address, uint32_t list, int32_t near_distance);
// The polygon loop's index within a model; below 0 the loop has ended.
void capture_polygon_index(uint32_t matrix_address, uint32_t model, int32_t index);
// The game emitted a polygon of the noted model; a given capture record gets the note's model,
// index and view.
void note_list_polygon(CapturePolygon* polygon);
void note_block_selection(uint32_t view, uint32_t facing, uint32_t first_offset, uint32_t run, uint32_t budget);

}  // namespace kelvarn::gfx
