#include "game/render_hooks.h"

namespace kelvarn::game {
namespace {
NullRenderHooks null_render_hooks;
}

RenderHooks* detail::current_render_hooks = &null_render_hooks;

}  // namespace kelvarn::game
