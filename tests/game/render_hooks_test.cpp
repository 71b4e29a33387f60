// The render-hook sink: swapping it by scope, and the guards that close paired calls.
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/render_hooks.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

using test::HookCall;
using test::RecordingHooks;

TEST(RenderHooks, ScopesSwapTheSinkAndPutThePreviousOneBack) {
  RenderHooks* const original = &render_hooks();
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
  EXPECT_EQ(&render_hooks(), original);
  render_hooks().capture_frame_end(7);  // the default sink ignores it
  EXPECT_EQ(outer.calls, (std::vector<HookCall>{{"capture_frame_end", {0}}, {"capture_vertex", {0x06080000, -1, 2, -3}}}));
  EXPECT_EQ(inner.calls, (std::vector<HookCall>{{"capture_frame_end", {1}}}));
}

TEST(RenderHooks, GuardsCloseTheirCallsOnEveryExit) {
  RecordingHooks hooks;
  RenderHooksScope scope(hooks);
  {
    CapturedPolygonLoop loop;
    render_hooks().capture_polygon_index(0x060D1000, 0x06090000, 0);
    CapturedPolygon polygon(0x07F3FF00, 1);
  }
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
