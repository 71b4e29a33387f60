#pragma once
// The host drawing's reset at every capture switch: host drawing keeps per-frame state that is
// stale once the capture has been switched.
namespace kelvarn::gfx {

// Host drawing keeps no state yet, so there is nothing to reset.
void reset_host_drawing();

}  // namespace kelvarn::gfx
