#include "game/render_hooks.h"

namespace kelvarn::game {
namespace {
// The default sink records nothing ever: the ported routines leave the recording calls out.
constexpr bool kNeverRecording = false;
NullRenderHooks null_render_hooks(kNeverRecording);
}

RenderHooks* detail::current_render_hooks = &null_render_hooks;

}  // namespace kelvarn::game
