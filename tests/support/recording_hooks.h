/*
 * Turns each render hook into a HookCall and appends it to one list, which a test then compares or
 * filters. Every override hands its own name and its arguments, in parameter order, to add(),
 * which stores them and then runs the test's callback. Nothing is drawn, and nothing goes back to
 * the caller.
 */
#pragma once
// A render-hook sink that records every call in order, with its name and arguments.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/render_hooks.h"

namespace kelvarn::test {

// One recorded call, comparable as a whole, so a test can match it against a literal name and
// argument list.
struct HookCall {
  std::string name;
  // An int64_t holds both 32-bit kinds without loss: int32_t -1 is stored as -1, while uint32_t
  // 0xFFFFFFFF is stored as 4294967295. Expected values must be written the same way.
  std::vector<int64_t> args;  // unsigned arguments zero-extended, signed ones sign-extended

  // Equal only when the name, the argument count and every argument match.
  bool operator==(const HookCall&) const = default;
};

class RecordingHooks final : public game::RenderHooks {
 public:
  RecordingHooks() = default;
  // Recording only while the switch is on.
  explicit RecordingHooks(const bool& recording) : RenderHooks(recording) {}

  // Grows for as long as the recorder lives, as no method here clears it; a test that wants one
  // stretch of calls clears it itself.
  std::vector<HookCall> calls;
  // Called with each call as it is recorded: a test can look at guest memory at that moment.
  std::function<void(const HookCall&)> on_call;

  // The recorded calls of one hook.
  std::vector<HookCall> named(const std::string& name) const;

  // The string must equal the method's name, because named() finds calls by that text alone.
  void capture_model_begin(uint32_t kind, uint32_t model) override { add("capture_model_begin", {kind, model}); }
  // A hook without arguments records an empty list, not a placeholder value.
  void capture_points_begin() override { add("capture_points_begin", {}); }
  void capture_point_drawn() override { add("capture_point_drawn", {}); }
  void capture_vertex(uint32_t vertex, int32_t x, int32_t y, int32_t z) override {
    add("capture_vertex", {vertex, x, y, z});
  }
  void host_draw_object_model(uint32_t area, uint32_t model) override { add("host_draw_object_model", {area, model}); }
  void host_draw_part_model(uint32_t area, uint32_t model) override { add("host_draw_part_model", {area, model}); }
  void capture_polygon_index(uint32_t matrix, uint32_t model, int32_t index) override {
    add("capture_polygon_index", {matrix, model, index});
  }
  void capture_polygon_begin(uint32_t work, uint32_t triangle) override {
    add("capture_polygon_begin", {work, triangle});
  }
  void capture_polygon_end() override { add("capture_polygon_end", {}); }
  void capture_command_begin(uint32_t work, uint32_t variant) override {
    add("capture_command_begin", {work, variant});
  }
  void capture_command_commit(uint32_t work, uint32_t inserted, uint32_t nothing_drawn) override {
    add("capture_command_commit", {work, inserted, nothing_drawn});
  }
  void capture_command(uint32_t work) override { add("capture_command", {work}); }
  void tally_near_cull(uint32_t work) override { add("tally_near_cull", {work}); }
  void tally_facing(uint32_t work, uint32_t result) override { add("tally_facing", {work, result}); }
  // near_distance is signed and keeps its sign in the record, unlike the two words before it.
  void capture_list_view(uint32_t matrix, uint32_t list, int32_t near_distance) override {
    add("capture_list_view", {matrix, list, near_distance});
  }
  void capture_frame_end(uint32_t views) override { add("capture_frame_end", {views}); }
  void host_draw_car_edge(uint32_t matrix, uint32_t car, int32_t part, uint32_t model_set) override {
    add("host_draw_car_edge", {matrix, car, part, model_set});
  }
  void note_car_models(uint32_t model_set, uint32_t car) override { add("note_car_models", {model_set, car}); }
  void check_car_part(uint32_t matrix, uint32_t car) override { add("check_car_part", {matrix, car}); }
  void host_draw_car_part(uint32_t matrix, uint32_t car) override { add("host_draw_car_part", {matrix, car}); }
  void host_draw_car_out_of_sight(uint32_t view, uint32_t car) override {
    add("host_draw_car_out_of_sight", {view, car});
  }
  void clear_car_part_flag() override { add("clear_car_part_flag", {}); }
  void host_draw_anim_node(uint32_t matrix, uint32_t entry, uint32_t handler, int32_t radius) override {
    add("host_draw_anim_node", {matrix, entry, handler, radius});
  }
  void substitute_anim_node(uint32_t matrix, uint32_t entry, uint32_t handler) override {
    add("substitute_anim_node", {matrix, entry, handler});
  }
  void clear_anim_flags() override { add("clear_anim_flags", {}); }
  void host_draw_side_particles(uint32_t matrix, uint32_t particle, uint32_t kind) override {
    add("host_draw_side_particles", {matrix, particle, kind});
  }
  void host_draw_chopper_edge(uint32_t matrix, uint32_t record, uint32_t part) override {
    add("host_draw_chopper_edge", {matrix, record, part});
  }
  void capture_section_list(uint32_t models, uint32_t facing, uint32_t section4, uint32_t spans,
                            uint32_t budget) override {
    add("capture_section_list", {models, facing, section4, spans, budget});
  }

 private:
  // The single way into `calls`; an override that skipped it would be missing from both the list
  // and the callback.
  void add(const char* name, std::vector<int64_t> args) {
    calls.push_back({name, std::move(args)});
    // The call is already in the list when the callback runs, so the callback can count it. The
    // reference points into `calls` and holds only until that vector grows or is cleared.
    if (on_call) on_call(calls.back());
  }
};

}  // namespace kelvarn::test
