/*
 * Defines the reset with an empty body, so calling it changes no state.
 */
#include "gfx/host_reset.h"

namespace kelvarn::gfx {

void reset_host_drawing() {}

}  // namespace kelvarn::gfx
