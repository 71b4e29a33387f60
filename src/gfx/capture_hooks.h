#pragma once
// The capture's side of the render hooks: what the ported 3D routines tell the host is recorded
// into the capture and host drawing's frame state. No hook writes guest memory; they read it
// through the Machine. The re-draw hooks go to host drawing: cars, the helicopter, animated
// nodes, particles and whole object models.
#include <cstdint>

#include "game/render_hooks.h"

namespace kelvarn::gfx {

class CaptureHooks final : public game::NullRenderHooks {
 public:
  // Recording while the capture is on.
  CaptureHooks();

  void capture_model_begin(uint32_t kind, uint32_t model) override;
  void capture_points_begin() override;
  void capture_point_drawn() override;
  void capture_vertex(uint32_t vertex, int32_t x, int32_t y, int32_t z) override;
  void host_draw_object_model(uint32_t area, uint32_t model) override;
  void host_draw_part_model(uint32_t area, uint32_t model) override;
  void capture_polygon_index(uint32_t matrix, uint32_t model, int32_t index) override;
  void capture_polygon_begin(uint32_t work, uint32_t triangle) override;
  void capture_polygon_end() override;
  void capture_command_begin(uint32_t work, uint32_t triangle) override;
  void capture_command_commit(uint32_t work, uint32_t inserted, uint32_t refused) override;
  void capture_command(uint32_t work) override;
  void capture_list_view(uint32_t matrix, uint32_t list, int32_t near_distance) override;
  void capture_frame_end(uint32_t views) override;
  void capture_section_list(uint32_t list, uint32_t facing, uint32_t first_offset, uint32_t run,
                            uint32_t budget) override;
  void tally_near_cull(uint32_t work) override;
  void tally_facing(uint32_t work, uint32_t result) override;
  void host_draw_car_edge(uint32_t matrix, uint32_t car, int32_t part, uint32_t model_set) override;
  void note_car_models(uint32_t model_set, uint32_t car) override;
  void check_car_part(uint32_t matrix, uint32_t car) override;
  void host_draw_car_part(uint32_t matrix, uint32_t car) override;
  void clear_car_part_flag() override;
  void host_draw_car_out_of_sight(uint32_t matrix, uint32_t car) override;
  void host_draw_anim_node(uint32_t matrix, uint32_t node, uint32_t handler, int32_t radius) override;
  void substitute_anim_node(uint32_t matrix, uint32_t node, uint32_t handler) override;
  void clear_anim_flags() override;
  void host_draw_side_particles(uint32_t matrix, uint32_t particle, uint32_t rotor) override;
  void host_draw_chopper_edge(uint32_t matrix, uint32_t chopper, uint32_t part) override;
};

// The process's capture hooks, for play and run to make current.
CaptureHooks& capture_hooks();

}  // namespace kelvarn::gfx
