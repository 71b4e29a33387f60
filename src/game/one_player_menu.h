#pragma once
// What the one-player menu's routines on pages 0x06024 to 0x06026 share (and, for the clears,
// the colour cycle and the slides, the car-setting screen's): its stage word, the displacement of
// its lists, the cell clears of its texts and the starts of its animations and panel slides.

#include <cstdint>

namespace kelvarn::game {

inline constexpr uint32_t kOnePlayerStage = 0x060A88D6;  // u16: 0 car, 1 setup, 2 transmission,
                                                         // 3 course, 4 race kind

// The source displacement of the menu's lists: 0xFDA35000 when they come from disc files.
uint32_t one_player_base();
// A placement list of the menu's texts through the 16-bit tile-map writer.
uint32_t write_one_player_list(uint32_t list);
// w x h 16-bit cells from an address cleared to 0.
void clear_menu_cells(uint32_t at, uint32_t w, uint32_t h);
// An animation routine started: the routine word set and one more animation pending.
void start_menu_animation(uint32_t routine);
// The menus' ColourCycle record at 0x060E5980: three palettes blended in turn into the colour
// buffer's last 256 colours, from the first phase and weight.
void set_menu_colour_cycle(uint32_t first, uint32_t second, uint32_t third);
// The way back of a panel slide: the state, the step 1 - step and one row moving.
void turn_panel_slide(uint32_t state);

}  // namespace kelvarn::game
