#pragma once
// The two players of the two-player menu: each player's words and routines, so that the states
// both players run are written once.

#include <cstdint>

namespace kelvarn::game {

struct MenuPlayer {
  uint32_t index;  // 0 player 1, 1 player 2: the pad read and the cursor wrap
  // MenuWork words.
  uint32_t state, animation, animating, cursor, prev_cursor, transmission_cursor, step, confirm, stage;
  uint32_t rows, panel_step, repeats, marker_copies;
  // MenuMemory bytes.
  uint32_t on_setup, car_entry, slot, last_transmission, car_transmissions;
  // The race's choices.
  uint32_t race_transmission, race_car, from_setup, setup_values, markers;
  uint32_t car_view;      // CarModelView
  uint32_t marker_cells;  // 5 x 8 cells of the transmission marks
  // States and steps.
  uint32_t car_state, setup_state, transmission_state, ready_state, panel_slide;
  // Writers and animations.
  uint32_t name_animation, entry_texts, list_clear, list_texts, empty_rows_clear, marker_clear;
  uint32_t transmission_text;
  uint32_t setup_cancel_sound;
};

extern const MenuPlayer kMenuPlayer1, kMenuPlayer2;

// The player's pad (vertical only) into its step and confirm words, the confirm word first
// cleared; the step read back.
int32_t read_menu_player_pad(const MenuPlayer& p);
// The player's cursor (which 0) or transmission cursor (which 1) moved by its step with wrap-around.
int32_t move_menu_player_cursor(const MenuPlayer& p, uint32_t which, uint32_t high, uint32_t low);
// The player's car entry: the car it shows into the race choices and the car model view.
void show_menu_player_car(const MenuPlayer& p, uint32_t car);
void start_name_animation(const MenuPlayer& p);
// Queues a menu sound request.
void queue_menu_sound(uint32_t id);

// The states and steps both players run, on the player's own words.
void car_choice_state(const MenuPlayer& p);
void setup_choice_state(const MenuPlayer& p);
void transmission_state(const MenuPlayer& p);
void ready_state(const MenuPlayer& p);
// The marker words of a player: for car cursor c the two words of positions + 4c to +0 and +4,
// the two of marks + 4c to +2 and +6, in the markers and their copies.
void place_player_sprites(uint32_t cursor, uint32_t positions, uint32_t marks, uint32_t markers, uint32_t copies);
void clear_player_markers(const MenuPlayer& p);
// Applies the saved setup of the player's slot to its race choices.
void apply_saved_setup(const MenuPlayer& p);

}  // namespace kelvarn::game
