#pragma once
// page_06006000: routines at 0x06006000-0x06006fff.
#include <cstdint>

namespace kelvarn::game {

void f_0600602c();

// ----- car controllers (called with an ignored word and the car) and draw routines (view area, car) -----
void f_0600600c();  // the ghost car's first controller into the second slot
void f_06006014();  // the two-player controllers and draw routines, player 2's on the second CPU
void f_06006030(uint32_t, uint32_t car);  // one view, first step
void f_06006078(uint32_t, uint32_t car);  // the ghost car, first step
void f_0600609c(uint32_t car, uint32_t table);  // car reset at its start position
void f_0600619c(uint32_t, uint32_t car);  // two players, player 1, first step
void f_060061dc(uint32_t, uint32_t car);  // two players, player 2, first step
void f_06006214();                        // the CPU cars' start grid
void f_06006228(uint32_t, uint32_t car);  // one view, running
void f_06006254(uint32_t, uint32_t car);  // the ghost car, running (also at 0x06006340)
void f_06006274(uint32_t, uint32_t car);
void f_060062b4(uint32_t, uint32_t car);
void f_060062f4(uint32_t, uint32_t car);  // one view, racing
void f_06006360(uint32_t, uint32_t car);  // two players, racing
void f_060063a8(uint32_t, uint32_t car);
void f_060063f0(uint32_t, uint32_t car);  // a stopped car
void f_0600640c(uint32_t, uint32_t car);  // one view, finish
void f_06006470(uint32_t, uint32_t car);  // one view, finished
void f_06006490(uint32_t, uint32_t car);  // two players, finish and finished
void f_060064be(uint32_t, uint32_t car);
void f_060064e0(uint32_t, uint32_t car);
void f_0600650e(uint32_t, uint32_t car);
void f_06006530(uint32_t car);  // stops a two-player car's race clock
void f_06006638(uint32_t view, uint32_t car);
void f_06006668(uint32_t view, uint32_t car);
void f_06006680(uint32_t view, uint32_t car);
void f_060066bc(uint32_t view, uint32_t car);
void f_060066f8(uint32_t view, uint32_t car);
void f_06006710(uint32_t view, uint32_t car);
void f_06006754(uint32_t view, uint32_t car);
void f_06006784(uint32_t view, uint32_t car);  // the ghost car
void f_060067a4();                             // the ghost car's hand-over at the start
void f_060067d0();                             // position list
void f_0600680c(uint32_t view, uint32_t car);
void f_06006848(uint32_t view, uint32_t car);
void f_06006858(uint32_t view, uint32_t car);
void f_0600689c(uint32_t view, uint32_t car);
void f_060068e0(uint32_t view, uint32_t car);
void f_06006920(uint32_t view, uint32_t car);
void f_06006954(uint32_t view, uint32_t car);
void f_06006988(uint32_t view, uint32_t car);  // a CPU car
void f_06006990(uint32_t view, uint32_t car);  // a CPU car out of the visible sections
void f_06006a18();                             // end of race: the next screen
void f_06006b58();                             // race results store
void f_06006ba8();                             // race left from the pause menu
// Engine sounds of the two-player cars (with their sound block) and of the one-view car.
void car_sound_half_step(uint32_t car, uint32_t block);
void car_sound_half_step2(uint32_t car);
void car_skid_flag(uint32_t car);  // bit 2 of the sound flags on a deep wall scrape
// Backdrop handlers the race frame calls with (0, record).
void f_06006bbc(uint32_t unused, uint32_t record);  // from player 1's camera
void f_06006bc4(uint32_t unused, uint32_t record);  // the same, then kept as the second record
void f_06006bd4(uint32_t unused, uint32_t record);  // the second record's view of player 1
void f_06006bdc(uint32_t unused, uint32_t record);  // from player 2's camera
void f_06006c4c(uint32_t car);
void f_06006dac(uint32_t car);
void f_06006df4(uint32_t car);
void f_06006e24(uint32_t car);
void f_06006ee4(uint32_t car);
void f_06006f60(uint32_t car);
void f_06006fa4(uint32_t car);

}  // namespace kelvarn::game
