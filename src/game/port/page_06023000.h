#pragma once
// page_06023000: routines at 0x06023000-0x06023fff: the main menu's confirm sequence and the
// menus' pictures, model views and sprites.
#include <cstdint>

namespace kelvarn::game {

// MenuModelView, the menus' model display record.
struct MenuModelView {
  static constexpr uint32_t kBase = 0x060E510C;
  static constexpr uint32_t kPosition = 0;  // s32 x 3, 16.16
  static constexpr uint32_t kAngleX = 12;   // s32, turn units
  static constexpr uint32_t kAngleY = 16;   // s32, turn units
  static constexpr uint32_t kAngleZ = 20;   // s32
  static constexpr uint32_t kModel = 24;    // u32: model address
};

// ----- confirm sequence: states of the main menu -----
void f_0602302c();  // the chosen screen's cars, set-up and page picture
void f_0602308c();
void f_060230b8();
void f_060231f0();
void f_06023266();
void f_060232ee();
void f_0602337e();
void f_060233d4();  // the closing wait, then the exit request
// The scroll values into the display shadow words; this frame's speed becomes the last speed.
void copy_menu_display_words();

void f_060233ec();  // the four KEX2 name tables cleared
void f_06023424();  // player 1's car from the remembered one-player choices
void f_06023458();  // both players' cars from the remembered two-player choices

// ----- pictures -----
void f_0602358c();  // the main menu's pictures
void f_060236f4();  // the main menu's ColourCycle record
void f_06023716();  // the page titles
void f_06023918();  // the page picture of the records and options entries
void f_06023a08();  // the picture set of the menu scene

// ----- model views -----
void f_06023b08();      // one-player menu
void f_06023b48();      // car-setting screen
void f_06023b88();      // two-player menu
void f_06023bc8();      // the course model
void f_06023c14();      // the model of the cursor's entry
void f_06023c70();      // the scratch vector: the unit vector turned by 40960
uint32_t f_06023c84();  // the view turned and its matrix built; the matrix

// ----- sprites -----
void f_06023cc0();  // the car name
void f_06023d44();  // the one-player choices
void f_06023e24();  // the two-player shared stage
void f_06023fc4();  // the side sprites and both car names

}  // namespace kelvarn::game
