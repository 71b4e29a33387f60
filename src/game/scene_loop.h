#pragma once
// Pieces shared by the loops of the unattended scenes (title and demo, fly-through, replay race).

namespace kelvarn::game {

// The end of a frame: with one_field set at the loop's entry one blank, sub toggled while
// half-stepping; else the game's frame wait with selector 38.
void wait_scene_frame(bool one_field_at_entry);
// The loop's end: one_field and sub cleared, the end bit of scene_flags cleared.
void leave_scene_loop();

}  // namespace kelvarn::game
