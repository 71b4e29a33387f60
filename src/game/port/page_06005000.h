#pragma once
// page_06005000: routines at 0x06005000-0x06005fff: the last blank-in states and the blank-out
// handler with its states, the frame waits, the system and pad set-up, the pad read and the
// restart, and the video-memory, display and cell-block utilities.

#include <cstdint>

#include "game/guest_entry.h"

namespace kelvarn::game {

// ----- blank-in states (reached through the blank-in table) -----
void f_06005000();
uint32_t f_06005008();
GuestWord f_0600504c();
void f_06005074();

// ----- V-Blank-OUT handler and its states -----
uint32_t f_06005148();
void f_06005198();
void f_0600519c();
void f_060051a8();
void f_060051b4();
void f_060051c8();

// ----- frame waits -----
void f_060051fc();                    // blank-out wait
void f_06005208();                    // blank-in wait with selector 2
uint32_t f_0600520c(uint8_t selector);
uint32_t f_0600521c(uint8_t selector);  // finish the running wait, then wait with the selector
// The waits that routines of several pages hold inline.
void finish_blank_in_wait();  // V-Blank-IN steps until frame_wait is 0
void blank_out_wait_then_frame_change(uint16_t value);
void finish_wait_then_blank_out();

// ----- system and pad set-up, pad read, CD check, clock copy, restart -----
void f_06005254();
uint32_t f_0600525c();
void f_060052a8();
uint32_t f_060052b4();
uint32_t f_06005310();
uint8_t f_060053b8();

// ----- video memory and display -----
uint32_t f_060053ec();
uint32_t f_06005408();
void f_0600543c();
void f_06005474(uint32_t value);
void f_06005480(uint32_t value);
uint32_t f_060054b0();
void f_06005502();
void f_06005518();
void f_0600553c();
void f_06005560();
void f_06005580();
uint32_t f_06005674(uint32_t count, uint32_t source, uint32_t destination);
void f_060056a0(uint32_t value, uint32_t count, uint32_t end);

// ----- cell-block writers: (source or start number, destination, w, h[, pitch], base) -----
uint32_t f_060056b4(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t base);
uint32_t f_060056bc(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t base);
uint32_t f_060056c4(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t base);
uint32_t f_060056d4(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t base);
uint32_t f_060056dc(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t base);
uint32_t f_06005704(uint32_t start, uint32_t destination, uint32_t w, uint32_t h, uint32_t base);
uint32_t f_0600571c(uint32_t start, uint32_t destination, uint32_t w, uint32_t h, uint32_t base);
uint32_t f_06005724(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base);
uint32_t f_06005740(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base);
uint32_t f_0600575c(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base);
uint32_t f_06005798(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base);
uint32_t f_060057b4(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base);
uint32_t f_060057d0(uint32_t source, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base);
uint32_t f_060057f0(uint32_t start, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base);
uint32_t f_0600580c(uint32_t start, uint32_t destination, uint32_t w, uint32_t h, uint32_t pitch,
                    uint32_t base);

// ----- block clears and fades -----
void f_06005828(uint32_t address, uint32_t count, uint32_t rows, uint32_t pitch);
uint32_t f_06005840(uint32_t ignored, uint32_t address, uint32_t count, uint32_t rows,
                    uint32_t pitch);
uint32_t f_0600585c(uint16_t preset);

void f_060058f0();
uint32_t f_06005934();
void f_060059b0();
uint32_t f_06005a18();
[[noreturn]] void f_06005b2a();

// One 7-byte peripheral record decoded against the player's previous held and pressed words.
struct PadRecord {
  uint32_t id;       // peripheral ID word (bytes 0 and 1)
  uint32_t held;     // buttons held, active high
  uint32_t newly;    // held now and not before
  uint32_t pressed;  // newly OR the previous pressed word
  uint32_t extra;    // byte 4, sign-extended
};
PadRecord decode_pad_record(uint32_t record, uint16_t previous_held, uint16_t previous_pressed);
// The pad read after the hand-out: player 1 takes the first untaken record among port 1's, player
// 2 the next untaken one (status: port 1's record count in bits 16-23, port 2's in bits 0-7, 12 at
// most looked at); the reset combination on player 1's pad restarts the game. 0x0F when player 2
// was read, else 0.
uint32_t read_pad_records(uint32_t first_record, uint32_t status);

// ----- the race frame step, the car and camera callers -----
// The race frame by the game mode's path: one player with CPU cars, player and second car, two
// players.
void f_06005b78();
// The two-player path: both cars, both cameras and both views' scenery and course models.
void race_frame_draw();
void f_06005e08();  // second CPU: view 2's course models
void f_06005e20();  // player 1's camera controller
void f_06005e28();  // player 1's camera controller with view 1 and car 1
void f_06005e34();  // player 2's camera controller with view 2 and car 2
void f_06005e44(uint32_t routine, uint32_t record);  // a 64-byte record started with its routine
void f_06005e54();  // view 1's backdrop handler
void f_06005e74(uint32_t routine, uint32_t record);  // a 32-byte record started with its routine
void f_06005e84();  // every car's controller
void f_06005ec4();  // clears the car records (car 1's race times kept)
void f_06005ee4();  // both cars' controllers, the second CPU's share first
void f_06005ef8();  // master calls of both cars' controllers
void f_06005f04(uint32_t car);  // master call of a car's controller
void f_06005f18();  // second CPU: both cars' controllers
void f_06005f2c(uint32_t car);  // second-CPU call of a car's controller
void f_06005f50();  // master calls of both cars' draw routines
void f_06005f5c(uint32_t car);  // master call of a car's draw routine
void f_06005f70();  // second CPU: both cars' draw routines
void f_06005f82(uint32_t car);  // second-CPU call of a car's draw routine

void f_06005ff4();  // one-view races: player car 1's first controller and draw routine

}  // namespace kelvarn::game
