#pragma once
// page_06024000: routines at 0x06024000-0x06024fff: shared menu services.
#include <cstdint>

namespace kelvarn::game {

// ----- the one-player menu -----
void f_06024068();  // set-up
void f_0602425c();  // loop
void f_060243d6();  // state: car choice
void f_06024574();  // state: saved-setup choice
void f_060246de();  // state: transmission choice
void f_060247ce();  // state: course choice
void f_060248c6();  // state: race-kind choice

// State: the fade to white, then the wait for it (also the guest's 0x06026f74 and 0x060297c8).
void f_06024994();
// States: a panel slide begun to the saved-setup list, the course panel, the race-kind panel.
void f_060249ae();
void f_060249d0();
void f_060249fe();
void f_06024a12();  // state: the start of the race

// The hidden course code: player 1 holding exactly its two buttons mirrors the course.
void f_06024a48();
// A player's pad into the step and confirm words; kind 0 vertical, 1 horizontal, 2 both.
void f_06024a60(uint32_t kind);
void f_06024aec(uint32_t kind);
uint8_t f_06024b7c();  // 1 when the extra car is unlocked
uint8_t f_06024b8e();  // 1 when the extra course is unlocked
uint8_t f_06024ba0();  // recounts the saved setups; 1 when any exists
// The car a car-choice entry shows: the saved setup's car on the last entry while setups exist
// (the flag byte then 1), else the entry (the flag byte 0).
uint32_t pick_setup_entry(uint32_t entry, uint32_t last_entry, uint32_t flag, uint32_t slot);

// ----- the one-player menu's markers, course records, animations and slides -----
void f_06024bbe();  // the transmission markers set
void f_06024c20();  // and cleared
void f_06024c6c();  // the course records
// A BcdTime in two-cell digits into an upper and a lower row.
void f_06024caa(uint32_t upper, uint32_t lower, uint32_t time);
void f_06024ce2();  // the course records' label blocks
void f_06024d1a();  // animation: the car name out
void f_06024d3a();  // and in
void f_06024e18();  // slide state: the car panel out
void f_06024f18();  // and in
void f_06024f9a();  // slide state: to or from the course panel, out

}  // namespace kelvarn::game
