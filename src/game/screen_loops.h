#pragma once
// The two loop forms of the front-end screens, written once: the menu form (one pass a frame,
// ended by the frame wait with selector 46, left through the exit request) and the select form
// (frame word 0x0E04 each pass, stepping at 60 Hz through one_field and sub, ended by the first
// pass in which no fade runs). Each screen passes its first state and its own steps; the
// successor screen is the caller's to choose once the loop returns.

#include <cstdint>

namespace kelvarn::game {

using ScreenStep = void (*)();

struct MenuLoop {
  uint32_t first_state = 0;
  bool second_cpu_jobs = false;     // start the jobs 0x0601D5C0 and 0x0601864A each pass
  uint32_t colour_cycle = 0;        // ColourCycle record run while no animation is pending, 0 none
  bool two_players = false;         // player 2's state and animation, both pressed words cleared
  bool animations = false;          // the animation routines run while pending
  bool exit_on_any = false;         // any exit request ends the loop, else only 1
  ScreenStep before_state = nullptr;  // right before the state routine
  ScreenStep after_sounds = nullptr;  // right after the sound flush
  ScreenStep draw = nullptr;          // after the pressed words are cleared
  ScreenStep after_table = nullptr;   // after the command table is finished
};

struct SelectLoop {
  uint32_t first_state = 0;
  ScreenStep before_state = nullptr;  // before the state routine
  ScreenStep after_state = nullptr;   // after the state routine
  ScreenStep before_wait = nullptr;   // after the pressed word is cleared
};

// The end of a 60 Hz-capable screen's frame: with the rate halved at the loop's start, sub toggled
// while half-stepping and one blank; else the frame wait with the selector.
void wait_screen_frame(bool halved, uint8_t selector);

// Runs passes until bit 1 of scene_flags is set, then clears it.
void run_menu_loop(const MenuLoop& loop);
// The same for the select form; one_field and sub are cleared together at its end.
void run_select_loop(const SelectLoop& loop);

}  // namespace kelvarn::game
