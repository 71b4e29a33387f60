/*
 * Picks a view's backdrop state out of the shared host drawing state.
 */
#include "gfx/far/backdrop_state.h"

#include "gfx/host_draw_state.h"

namespace kelvarn::gfx {

BackdropState& backdrop_state(int view) { return host_draw_state().backdrop[size_t(view & 1)]; }

}  // namespace kelvarn::gfx
