#pragma once
// page_06027000: routines at 0x06027000-0x06027fff.
#include <cstdint>

namespace kelvarn::game {

// ----- the car-setting screen -----
void f_0602714c();  // slide state: into the editor
void f_060271ce();  // animation and state: the value column out
void f_06027270();  // animation: the value column in with the row's help and value
void f_060272e4();  // slide states: back to the slot list
void f_060273b0();
void f_06027432();  // the edit buffer by the chosen entry
void f_06027484();  // with a new setup's defaults
void f_060274e8();  // from the chosen slot
void f_06027554();  // the row's byte into the value
void f_06027574();  // the value into the row's byte
void f_060275b0();  // the edit buffer stored into the slot row's slot, and saved
void f_0602765c();  // the slot row's slot's car as the model

// States that step the fade and, once it has arrived, ask the menu loop to leave: to the main
// menu (exit request 1) or to the race (2).
void f_0602767e();
void f_0602769c();

void f_060276e0();  // the car-setting screen's graphics and layouts
// Its text and panel writers.
void f_060278ec();
void f_06027980();
void f_06027a44();
void f_06027b68();
void f_06027c74();
void f_06027d34();
void f_06027f78();

}  // namespace kelvarn::game
