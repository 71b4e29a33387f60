#pragma once
// page_06029000: routines at 0x06029000-0x06029fff.
#include <cstdint>

namespace kelvarn::game {

// ----- two-player menu states and steps -----
void f_060290ea();  // state: player 1's transmission
void f_06029178();  // state: player 2's transmission
void f_06029308();  // state: player 1 ready
void f_0602938e();  // state: player 2 ready
void f_06029414();  // state: course
void f_060294a8();  // state: race length
void f_06029600();  // state: handicap
void f_060296b6();  // state: last choice
void f_06029734();  // state: gap seconds
void f_060297e2();  // step: player 1's panel slide to or from the setups list
void f_060298a0();  // step: player 2's
// Steps: the shared slide to or from the course, lap, handicap and last-choice stage.
void f_060298c4();
void f_060298d8();
void f_060298ec();
void f_06029900();
void f_06029914();  // step after the race length: the gap choice or back
void f_06029950();  // state: start the race

// The entry counts of the car and course choices.
void f_06029a00();  // setups exist, the extra car, the last car entry
void f_06029a28();  // the last setup entry
void f_06029a50();  // the extra course, the last course entry

// ----- two-player transmission markers -----
void f_06029a74();  // player 1's: set
void f_06029ae0();  // player 2's: set
void f_06029b5c();  // player 1's: clear
void f_06029ba0();  // player 2's: clear

// ----- two-player car-name animations and player 1's panel slides -----
void f_06029be4();  // player 1's name out
void f_06029c04();  // player 1's name back in
void f_06029c2e();  // player 2's name out
void f_06029c50();  // player 2's name back in
void f_06029c7a();  // player 1's panel out
void f_06029dd8();  // player 1's panel in
void f_06029e42();  // player 2's panel out
void f_06029f34();  // player 2's panel in
// ----- two-player shared slides -----
void f_06029f9e();  // to or from the course stage: the players' panels out, or the course panel

}  // namespace kelvarn::game
