#pragma once
// page_06024000: routines at 0x06024000-0x06024fff: shared menu services.
#include <cstdint>

namespace kelvarn::game {

// State: the fade to white, then the wait for it (also the guest's 0x06026f74 and 0x060297c8).
void f_06024994();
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

}  // namespace kelvarn::game
