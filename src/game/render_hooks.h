#pragma once
// The hooks through which the ported 3D routines tell the host renderer what the game draws: the
// capture of models, vertices, polygons, commands and frames, and the host drawing of what the
// game leaves out. No hook changes guest memory or gives the game a value, so the game draws the
// same with every hook empty; what counts is the order and the arguments of the calls. Each call
// is one indirect call on the current sink, which is host state that no snapshot holds.

#include <cstdint>

namespace kelvarn::game {

class RenderHooks {
 public:
  virtual ~RenderHooks() = default;

  // False while the sink ignores the recording hooks (capture_vertex, capture_polygon_begin, the
  // three command hooks, the two tallies, capture_list_view, capture_frame_end and
  // capture_section_list): the callers then leave those calls out. A sink that records only at
  // times points this at its own switch; by default it always records.
  bool recording() const { return *recording_; }

  // A model draw or point object starts (kind 0 object model, 1 car part).
  virtual void capture_model_begin(uint32_t kind, uint32_t model) = 0;
  virtual void capture_points_begin() = 0;
  virtual void capture_point_drawn() = 0;
  // A transformed vertex slot and its view x, y, z (16.16), before its clip code is decided.
  virtual void capture_vertex(uint32_t vertex, int32_t x, int32_t y, int32_t z) = 0;
  virtual void host_draw_object_model(uint32_t area, uint32_t model) = 0;
  virtual void host_draw_part_model(uint32_t area, uint32_t model) = 0;
  // The polygon loop's running index; (0, 0, -1) closes the loop.
  virtual void capture_polygon_index(uint32_t matrix, uint32_t model, int32_t index) = 0;
  // Around a near-plane cut routine; triangle is 0 for a quadrilateral, 1 for a triangle.
  virtual void capture_polygon_begin(uint32_t work, uint32_t triangle) = 0;
  virtual void capture_polygon_end() = 0;
  // Around the 2D clip decision of a polygon's command.
  virtual void capture_command_begin(uint32_t work, uint32_t variant) = 0;
  virtual void capture_command_commit(uint32_t work, uint32_t inserted, uint32_t nothing_drawn) = 0;
  virtual void capture_command(uint32_t work) = 0;
  virtual void tally_near_cull(uint32_t work) = 0;
  virtual void tally_facing(uint32_t work, uint32_t result) = 0;
  virtual void capture_list_view(uint32_t matrix, uint32_t list, int32_t near_distance) = 0;
  // The command-table finish's first call: 0 for one view, 1 for two.
  virtual void capture_frame_end(uint32_t views) = 0;
  // part -1 is the whole car, 0 to 3 a wheel, 4 the shadow.
  virtual void host_draw_car_edge(uint32_t matrix, uint32_t car, int32_t part, uint32_t model_set) = 0;
  virtual void note_car_models(uint32_t model_set, uint32_t car) = 0;
  virtual void check_car_part(uint32_t matrix, uint32_t car) = 0;
  virtual void host_draw_car_part(uint32_t matrix, uint32_t car) = 0;
  virtual void clear_car_part_flag() = 0;
  // A CPU car outside the visible sections, which the game does not draw.
  virtual void host_draw_car_out_of_sight(uint32_t view, uint32_t car) = 0;
  virtual void host_draw_anim_node(uint32_t matrix, uint32_t entry, uint32_t handler, int32_t radius) = 0;
  virtual void substitute_anim_node(uint32_t matrix, uint32_t entry, uint32_t handler) = 0;
  virtual void clear_anim_flags() = 0;
  // kind 0 a dust particle, 1 a rotor-wash slot.
  virtual void host_draw_side_particles(uint32_t matrix, uint32_t particle, uint32_t kind) = 0;
  // part 0 the helicopter's shadow, 1 its body.
  virtual void host_draw_chopper_edge(uint32_t matrix, uint32_t record, uint32_t part) = 0;
  // A view's visible-section request: its model list, the facing sector, the section number x 4,
  // the two 4-bit section spans and the polygon budget.
  virtual void capture_section_list(uint32_t models, uint32_t facing, uint32_t section4, uint32_t spans,
                                    uint32_t budget) = 0;

 protected:
  RenderHooks() = default;
  explicit RenderHooks(const bool& recording) : recording_(&recording) {}

 private:
  static constexpr bool kAlwaysRecording = true;
  const bool* recording_ = &kAlwaysRecording;
};

// The sink that ignores every call: the default, and what a headless run uses. A sink that
// records only some calls builds on it.
class NullRenderHooks : public RenderHooks {
 public:
  NullRenderHooks() = default;
  explicit NullRenderHooks(const bool& recording) : RenderHooks(recording) {}

  void capture_model_begin(uint32_t, uint32_t) override {}
  void capture_points_begin() override {}
  void capture_point_drawn() override {}
  void capture_vertex(uint32_t, int32_t, int32_t, int32_t) override {}
  void host_draw_object_model(uint32_t, uint32_t) override {}
  void host_draw_part_model(uint32_t, uint32_t) override {}
  void capture_polygon_index(uint32_t, uint32_t, int32_t) override {}
  void capture_polygon_begin(uint32_t, uint32_t) override {}
  void capture_polygon_end() override {}
  void capture_command_begin(uint32_t, uint32_t) override {}
  void capture_command_commit(uint32_t, uint32_t, uint32_t) override {}
  void capture_command(uint32_t) override {}
  void tally_near_cull(uint32_t) override {}
  void tally_facing(uint32_t, uint32_t) override {}
  void capture_list_view(uint32_t, uint32_t, int32_t) override {}
  void capture_frame_end(uint32_t) override {}
  void host_draw_car_edge(uint32_t, uint32_t, int32_t, uint32_t) override {}
  void note_car_models(uint32_t, uint32_t) override {}
  void check_car_part(uint32_t, uint32_t) override {}
  void host_draw_car_part(uint32_t, uint32_t) override {}
  void clear_car_part_flag() override {}
  void host_draw_car_out_of_sight(uint32_t, uint32_t) override {}
  void host_draw_anim_node(uint32_t, uint32_t, uint32_t, int32_t) override {}
  void substitute_anim_node(uint32_t, uint32_t, uint32_t) override {}
  void clear_anim_flags() override {}
  void host_draw_side_particles(uint32_t, uint32_t, uint32_t) override {}
  void host_draw_chopper_edge(uint32_t, uint32_t, uint32_t) override {}
  void capture_section_list(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {}
};

namespace detail {
extern RenderHooks* current_render_hooks;
}

// The ported routines' calls on a sink: each one indirect call, the recording hooks only while the
// sink records (a test of its switch where the capture is off costs less than a call that returns).
class RenderHookCalls {
 public:
  explicit RenderHookCalls(RenderHooks& sink) : sink_(sink) {}
  RenderHooks& sink() const { return sink_; }

  void capture_model_begin(uint32_t kind, uint32_t model) const { sink_.capture_model_begin(kind, model); }
  void capture_points_begin() const { sink_.capture_points_begin(); }
  void capture_point_drawn() const { sink_.capture_point_drawn(); }
  void capture_vertex(uint32_t vertex, int32_t x, int32_t y, int32_t z) const {
    if (sink_.recording()) sink_.capture_vertex(vertex, x, y, z);
  }
  void host_draw_object_model(uint32_t area, uint32_t model) const { sink_.host_draw_object_model(area, model); }
  void host_draw_part_model(uint32_t area, uint32_t model) const { sink_.host_draw_part_model(area, model); }
  void capture_polygon_index(uint32_t matrix, uint32_t model, int32_t index) const {
    sink_.capture_polygon_index(matrix, model, index);
  }
  void capture_polygon_begin(uint32_t work, uint32_t triangle) const {
    if (sink_.recording()) sink_.capture_polygon_begin(work, triangle);
  }
  void capture_polygon_end() const { sink_.capture_polygon_end(); }
  void capture_command_begin(uint32_t work, uint32_t variant) const {
    if (sink_.recording()) sink_.capture_command_begin(work, variant);
  }
  void capture_command_commit(uint32_t work, uint32_t inserted, uint32_t nothing_drawn) const {
    if (sink_.recording()) sink_.capture_command_commit(work, inserted, nothing_drawn);
  }
  void capture_command(uint32_t work) const {
    if (sink_.recording()) sink_.capture_command(work);
  }
  void tally_near_cull(uint32_t work) const {
    if (sink_.recording()) sink_.tally_near_cull(work);
  }
  void tally_facing(uint32_t work, uint32_t result) const {
    if (sink_.recording()) sink_.tally_facing(work, result);
  }
  void capture_list_view(uint32_t matrix, uint32_t list, int32_t near_distance) const {
    if (sink_.recording()) sink_.capture_list_view(matrix, list, near_distance);
  }
  void capture_frame_end(uint32_t views) const {
    if (sink_.recording()) sink_.capture_frame_end(views);
  }
  void host_draw_car_edge(uint32_t matrix, uint32_t car, int32_t part, uint32_t model_set) const {
    sink_.host_draw_car_edge(matrix, car, part, model_set);
  }
  void note_car_models(uint32_t model_set, uint32_t car) const { sink_.note_car_models(model_set, car); }
  void check_car_part(uint32_t matrix, uint32_t car) const { sink_.check_car_part(matrix, car); }
  void host_draw_car_part(uint32_t matrix, uint32_t car) const { sink_.host_draw_car_part(matrix, car); }
  void clear_car_part_flag() const { sink_.clear_car_part_flag(); }
  void host_draw_car_out_of_sight(uint32_t view, uint32_t car) const { sink_.host_draw_car_out_of_sight(view, car); }
  void host_draw_anim_node(uint32_t matrix, uint32_t entry, uint32_t handler, int32_t radius) const {
    sink_.host_draw_anim_node(matrix, entry, handler, radius);
  }
  void substitute_anim_node(uint32_t matrix, uint32_t entry, uint32_t handler) const {
    sink_.substitute_anim_node(matrix, entry, handler);
  }
  void clear_anim_flags() const { sink_.clear_anim_flags(); }
  void host_draw_side_particles(uint32_t matrix, uint32_t particle, uint32_t kind) const {
    sink_.host_draw_side_particles(matrix, particle, kind);
  }
  void host_draw_chopper_edge(uint32_t matrix, uint32_t record, uint32_t part) const {
    sink_.host_draw_chopper_edge(matrix, record, part);
  }
  void capture_section_list(uint32_t models, uint32_t facing, uint32_t section4, uint32_t spans,
                            uint32_t budget) const {
    if (sink_.recording()) sink_.capture_section_list(models, facing, section4, spans, budget);
  }

 private:
  RenderHooks& sink_;
};

// The current sink.
inline RenderHookCalls render_hooks() { return RenderHookCalls(*detail::current_render_hooks); }

// Makes a sink current for the length of a scope and puts the previous one back on every exit.
// Scopes nest in stack order.
class RenderHooksScope {
 public:
  explicit RenderHooksScope(RenderHooks& sink) : saved_(detail::current_render_hooks) {
    detail::current_render_hooks = &sink;
  }
  ~RenderHooksScope() { detail::current_render_hooks = saved_; }
  RenderHooksScope(const RenderHooksScope&) = delete;
  RenderHooksScope& operator=(const RenderHooksScope&) = delete;

 private:
  RenderHooks* saved_;
};

// capture_polygon_begin now, capture_polygon_end on every exit of the scope.
class CapturedPolygon {
 public:
  CapturedPolygon(uint32_t work, uint32_t triangle) { render_hooks().capture_polygon_begin(work, triangle); }
  ~CapturedPolygon() { render_hooks().capture_polygon_end(); }
  CapturedPolygon(const CapturedPolygon&) = delete;
  CapturedPolygon& operator=(const CapturedPolygon&) = delete;
};

// The closing capture_polygon_index (0, 0, -1) of a polygon loop, on every exit of the scope.
class CapturedPolygonLoop {
 public:
  CapturedPolygonLoop() = default;
  ~CapturedPolygonLoop() { render_hooks().capture_polygon_index(0, 0, -1); }
  CapturedPolygonLoop(const CapturedPolygonLoop&) = delete;
  CapturedPolygonLoop& operator=(const CapturedPolygonLoop&) = delete;
};

}  // namespace kelvarn::game
