#pragma once
// page_06026000: routines at 0x06026000-0x06026fff: the menus' car models, line-scroll steppers
// and sprite movers.
#include <cstdint>

#include "game/menu_work.h"

namespace kelvarn::game {

// CarModelView, a car model display record.
struct CarModelView {
  static constexpr uint32_t kMenuPlayer1 = 0x060E5180, kMenuPlayer2 = 0x060E5580;
  static constexpr uint32_t kTilt = 12;      // s32
  static constexpr uint32_t kTurn = 16;      // s32, turn units
  static constexpr uint32_t kAngle3 = 20;    // s32
  static constexpr uint32_t kAngle4 = 24;    // s32
  static constexpr uint32_t kHeight = 28;    // s32, 16.16
  static constexpr uint32_t kDistance = 32;  // s32, 16.16
  static constexpr uint32_t kCar = 92;       // byte: car model kind
  static constexpr uint32_t kNotChosen = 94; // byte: 1 when the view's car is not the current choice
};

// Line-scroll tables of the menu panels: one long per line, the high half written.
inline constexpr uint32_t kNbg0LineScroll = 0x25E7FC00, kNbg1LineScroll = 0x25E7FE00;

// The one-player menu's clears: the race-kind text, the saved-setup marker, the empty setup rows,
// the extra-course marker.
void f_0602608c();
void f_060260b4();
void f_060260f6();
void f_06026144();
void f_06026162();      // the result and menu background layouts
void f_060262a4();      // the one-player menu again after a race
uint32_t f_06026510();  // both menu car views to their start values
void f_06026574();      // the main menu's car models
void f_060265ba();      // second-CPU job: the main menu's second car model
// Turns a car view by a step and draws it at the sprite word's position.
void f_060266fc(uint32_t view, uint32_t step, uint32_t sprite_word);
void f_0602672c(uint32_t view);  // player 1's car into the view
void f_06026734(uint32_t view);  // player 2's car into the view
void f_0602674c();               // both players' car models
void f_06026780();               // second-CPU job: player 2's car model

// Line-scroll entries a, a - 1, ..., a - n + 1 of NBG1 (f_060267a8) or NBG0 (f_060267b4) set.
void f_060267a8(uint32_t first, uint32_t count, uint32_t value);
void f_060267b4(uint32_t first, uint32_t count, uint32_t value);
// The same entries stepped by d up (f_060267c6 NBG1, f_060267d8 NBG0) or down (f_06026808,
// f_06026818) without passing the limit; 1 when the last entry then equals it.
uint8_t f_060267c6(uint32_t first, uint32_t count, uint32_t step, uint32_t limit);
uint8_t f_060267d8(uint32_t first, uint32_t count, uint32_t step, uint32_t limit);
uint8_t f_06026808(uint32_t first, uint32_t count, uint32_t step, uint32_t limit);
uint8_t f_06026818(uint32_t first, uint32_t count, uint32_t step, uint32_t limit);
// A sprite word's x moved by d up (f_06026848) or down (f_0602686e) toward a limit; 1 when clamped.
uint8_t f_06026848(uint32_t step, uint32_t sprite_word, uint32_t limit);
uint8_t f_0602686e(uint32_t step, uint32_t sprite_word, uint32_t limit);

// ----- the car-setting screen -----
void f_06026894();  // set-up, the loop's first state
void f_06026a30();  // loop
void f_06026b54();  // state: slot list
void f_06026c8a();  // state: the new car's texts, then its choice
void f_06026c9e();  // state: the car of a new setup
void f_06026d6e();  // state: editor
void f_06026ee8();  // state set-up: the store's confirmation blink
void f_06026f22();  // state: after the blink, the exit row
void f_06026f54();  // state: leave from the exit row, saving
void f_06026f8e();  // slide states from the slot list to the editor
void f_06026fa4();  // from the editor back to the slot list
void f_06026fd2();  // animation: the value column out, first frame
void f_06026ff2();

// ----- panel row steppers -----
// A sliding panel's words: the state word it runs in, its active rows, panel step and step
// repeats. The menus' single panel and player 1's of the two-player menu use kPanelWords1.
struct PanelWords {
  uint32_t state, rows, step, repeats;
};
inline constexpr PanelWords kPanelWords1 = {MenuWork::kState, MenuWork::kActiveRows, MenuWork::kPanelStep,
                                            MenuWork::kRepeats};

// Each returns 16 bits: the high byte 1 when some row reached its limit, the low byte 1 when the
// last row stepped did.
using LineStepper = uint8_t (*)(uint32_t first, uint32_t count, uint32_t step, uint32_t limit);
uint32_t step_menu_panel_rows(bool up, int32_t limit, int32_t per_row);
uint32_t step_menu_panel(bool up, int32_t limit, int32_t per_row);
uint32_t step_setting_panel_rows(bool up, uint32_t first, int32_t step, int32_t per_row, int32_t limit);
uint32_t step_panel_row_pairs(LineStepper stepper, uint32_t first, int32_t step, int32_t per_row, int32_t limit,
                              uint32_t rows, const PanelWords& panel = kPanelWords1);
uint32_t step_panel_rows_from(LineStepper stepper, uint32_t width, int32_t step, int32_t per_row, int32_t limit,
                              const PanelWords& panel = kPanelWords1);
// The end of a slide frame: the step slows while no row has arrived and one more row moves.
void advance_panel_slide(uint32_t result, bool always, const PanelWords& panel = kPanelWords1);
// The same with a slide's own cap of moving rows: below slowing_from rows the count only grows;
// from there on the step also slows by 1 in a frame in which no row arrived.
void count_panel_rows(uint32_t result, uint32_t cap, uint32_t slowing_from, const PanelWords& panel = kPanelWords1);
// A slide back: the state, the step negated and one row moving.
void start_panel_slide(uint32_t state, const PanelWords& panel = kPanelWords1);

// A car view to its start values: kind, turn angle, the other angles 0, height and distance.
void init_model_view(uint32_t view, uint32_t kind, uint32_t turn);
// One pass of a car view: shown as chosen or not, turned by this field's share of the step, and
// drawn at the position word with the given matrix stack.
void turn_model_view(uint32_t view, bool current, int32_t step, uint32_t position, uint32_t matrix_stack);

}  // namespace kelvarn::game
