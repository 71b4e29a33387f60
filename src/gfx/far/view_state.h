#pragma once
// The start of a view's course drawing for the backdrop rule: which blocks the game's own visible
// list holds this frame, and whether the camera jumped since the last frame.
namespace kelvarn::gfx {

// Fills the view's BackdropState from the game's visible-section list of the view and the view's
// HostView matrix: `visible`, the camera position, `jumped` (first frame, or more than 64 units from
// the last position) and `valid`. Does nothing under KELVARN_FADE_OFF, which leaves the state alone.
void update_view_state(int view);

}  // namespace kelvarn::gfx
