/*
 * Copies a frame by value, giving the copy its own lists.
 */
#include "gfx/captured_frame.h"

namespace kelvarn::gfx {

Captured3DFrame copy_captured_frame(const Captured3DFrame& source) { return source; }

}  // namespace kelvarn::gfx
