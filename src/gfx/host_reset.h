#pragma once
// The host drawing's reset at every capture switch: host drawing keeps per-frame state that is
// stale once the capture has been switched.
namespace kelvarn::gfx {

// Empties the frame's views, notes and lists, the model cache, the course copy and both views'
// backdrop states and forgets the block selections; the switches stay.
void reset_host_drawing();

}  // namespace kelvarn::gfx
