// The render-hook sink: swapping it by scope, and the guards that close paired calls.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/render_hooks.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

using test::HookCall;
using test::RecordingHooks;

// Nests two scopes and checks from the recorders' lists which sink each call reached: the inner
// scope takes over while it lives, the outer one resumes after it, and the sink from before both
// is back at the end.
TEST(RenderHooks, ScopesSwapTheSinkAndPutThePreviousOneBack) {
  RenderHooks* const original = &render_hooks().sink();
  RecordingHooks outer, inner;
  {
    RenderHooksScope a(outer);
    render_hooks().capture_frame_end(0);
    {
      RenderHooksScope b(inner);
      render_hooks().capture_frame_end(1);
    }
    render_hooks().capture_vertex(0x06080000, -1, 2, -3);
  }
  EXPECT_EQ(&render_hooks().sink(), original);
  render_hooks().capture_frame_end(7);  // the default sink ignores it
  EXPECT_EQ(outer.calls, (std::vector<HookCall>{{"capture_frame_end", {0}}, {"capture_vertex", {0x06080000, -1, 2, -3}}}));
  EXPECT_EQ(inner.calls, (std::vector<HookCall>{{"capture_frame_end", {1}}}));
}

// Each hook once, as the ported routines call them.
void call_every_hook() {
  // Fetched anew at each run, after the test has installed its sink, so the calls go where the
  // test expects. The order below matters too: the test compares whole sequences, and its list of
  // names follows it.
  const RenderHookCalls h = render_hooks();
  h.capture_model_begin(0, 1);
  h.capture_points_begin();
  h.capture_point_drawn();
  h.capture_vertex(2, 3, 4, 5);
  h.host_draw_object_model(6, 7);
  h.host_draw_part_model(8, 9);
  h.capture_polygon_index(10, 11, 12);
  h.capture_polygon_begin(13, 1);
  h.capture_polygon_end();
  h.capture_command_begin(14, 0);
  h.capture_command_commit(15, 1, 0);
  h.capture_command(16);
  h.tally_near_cull(17);
  h.tally_facing(18, 1);
  h.capture_list_view(19, 20, 21);
  h.capture_frame_end(1);
  h.host_draw_car_edge(22, 23, -1, 24);
  h.note_car_models(25, 26);
  h.check_car_part(27, 28);
  h.host_draw_car_part(29, 30);
  h.clear_car_part_flag();
  h.host_draw_car_out_of_sight(1, 31);
  h.host_draw_anim_node(32, 33, 34, 35);
  h.substitute_anim_node(36, 37, 38);
  h.clear_anim_flags();
  h.host_draw_side_particles(39, 40, 1);
  h.host_draw_chopper_edge(41, 42, 1);
  h.capture_section_list(43, 44, 45, 46, 47);
}

std::vector<std::string> names(const std::vector<HookCall>& calls) {
  std::vector<std::string> out;
  for (const HookCall& c : calls) out.push_back(c.name);
  return out;
}

TEST(RenderHooks, ASinkThatIsNotRecordingGetsOnlyTheHooksThatAlwaysWork) {
  // Of the 28 hooks these 18 must arrive even when recording is off, capture_polygon_end among
  // them though capture_polygon_begin is held back.
  const std::vector<std::string> always = {
      "capture_model_begin", "capture_points_begin", "capture_point_drawn", "host_draw_object_model",
      "host_draw_part_model", "capture_polygon_index", "capture_polygon_end", "host_draw_car_edge",
      "note_car_models", "check_car_part", "host_draw_car_part", "clear_car_part_flag",
      "host_draw_car_out_of_sight", "host_draw_anim_node", "substitute_anim_node", "clear_anim_flags",
      "host_draw_side_particles", "host_draw_chopper_edge"};
  EXPECT_FALSE(render_hooks().sink().recording());  // the default sink, which ignores every call
  RecordingHooks every;
  bool recording = false;
  // Follows the local variable, so setting it to true later switches this sink on without a new
  // scope.
  RecordingHooks switched(recording);
  {
    RenderHooksScope scope(every);
    call_every_hook();
  }
  // A new hook has to be added to call_every_hook and to this count.
  ASSERT_EQ(every.calls.size(), 28u);
  RenderHooksScope scope(switched);
  call_every_hook();
  EXPECT_EQ(names(switched.calls), always);
  recording = true;
  // Calls accumulate in the recorder, so those of the first run have to go before the full
  // comparison.
  switched.calls.clear();
  call_every_hook();
  EXPECT_EQ(switched.calls, every.calls);  // the same calls with the same arguments
}

TEST(RenderHooks, GuardsCloseTheirCallsOnEveryExit) {
  RecordingHooks hooks;
  RenderHooksScope scope(hooks);
  {
    // Creating the loop guard records nothing; its destructor sends the closing index call (0, 0,
    // -1). The polygon guard, created later, is destroyed first, so the polygon ends before the
    // loop does.
    CapturedPolygonLoop loop;
    render_hooks().capture_polygon_index(0x060D1000, 0x06090000, 0);
    CapturedPolygon polygon(0x07F3FF00, 1);
  }
  // Unwinding destroys both guards before the exception is caught, so the closing calls come even
  // though the block never finishes, and the loop closes although no index was reported in it.
  EXPECT_THROW(
      {
        CapturedPolygonLoop loop;
        CapturedPolygon polygon(0x07F3FF00, 0);
        throw std::runtime_error("a fatal error inside the cut routine");
      },
      std::runtime_error);
  const std::vector<HookCall> expected = {
      {"capture_polygon_index", {0x060D1000, 0x06090000, 0}},
      {"capture_polygon_begin", {0x07F3FF00, 1}},
      {"capture_polygon_end", {}},
      {"capture_polygon_index", {0, 0, -1}},
      {"capture_polygon_begin", {0x07F3FF00, 0}},
      {"capture_polygon_end", {}},
      {"capture_polygon_index", {0, 0, -1}},
  };
  EXPECT_EQ(hooks.calls, expected);
}

}  // namespace
}  // namespace kelvarn::game
