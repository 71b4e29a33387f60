#pragma once
// The host's copy of the course: at full draw distance every course block model is drawn for every
// view the game announced, not only the blocks the game picks, culled against the widened screen
// with no depth limit. Polygons the game drew itself stay the game's (unless float geometry
// re-draws them all), and the backdrop rule fades out far blocks that would hang over the sky.
namespace kelvarn::gfx {

// Rebuilds the course data when the game's course table (0x06048000, a model address per block)
// or the first word of one of its models changed: the model cache and both views' backdrop states
// are emptied with it. Host drawing counters 2 to 4; with KELVARN_HOST_DEBUG set, a statistics line
// of the models to standard error.
void host_course_copy();

// Draws the course block list into the current list for view 0 or 1, with the backdrop rule and
// its fades, and the far survey's block statistics while it is on. Host drawing counters 5 and 7
// (and 41, 42 by the fades).
void draw_course_view(int view);

}  // namespace kelvarn::gfx
