#pragma once
// page_06015000: routines at 0x06015000-0x06015fff.
#include <cstdint>

namespace kelvarn::game {

// ----- lap rules -----
uint32_t f_06015014(uint32_t car);  // a completed lap: correction, lap start, best lap; the times block
uint32_t f_060150b4(uint32_t car);  // sub-frame correction in hundredths, 0-3
uint32_t f_060151a4(uint32_t car);  // a completed lap of a two-player race; the times block
uint32_t f_06015224();              // two-player split comparison; 0
void f_06015380(uint32_t car);      // stops a car whose time is over

// ----- pre-race scene -----
// The pre-race scene's second part: the race's files, then the scene's loop again.
void f_060154ec();
// The pre-race scene's start: the course picture, or with the retry bit the race start at once.
void f_06015408();
// The pre-race scene's loop; one call runs the scene until a state ends it.
void f_06015510();
void f_0601554c();  // first state: leaves for the race's files once the fade has arrived
void f_06015594();  // second pass: starts the fade-out
void f_060155a4();  // leaves for the race start once the fade-out has arrived

// Unpacks byte-pair packed data from guest memory; the bytes written (even).
uint32_t f_06015870(uint32_t source, uint32_t destination, uint32_t parameter);
// Runs up to four unpacking jobs of the game's job table, one per byte of the word (low byte first).
uint32_t f_06015978(uint32_t jobs);

// ----- KEX2 race display and backdrops -----
// BackdropState: one per view, the handler and the backdrop's position and rotation.
struct BackdropState {
  static constexpr uint32_t kPlayer1 = 0x060AA9F0, kPlayer2 = 0x060AAAA4, kSecond = 0x060AAAE0;
  static constexpr uint32_t kHandler = 0;   // u32
  static constexpr uint32_t kPosition = 8;  // u32, 16.16 with a 10-bit integer part
  static constexpr uint32_t kCos = 12;      // s32, 16.16
  static constexpr uint32_t kMinusSin = 16;
  static constexpr uint32_t kSin = 20;
  static constexpr uint32_t kOffset = 24;   // u32: added to the camera's heading
};
inline constexpr uint32_t kCamera1 = 0x060AA9B0, kCamera2 = 0x060AAA64;  // CameraState: +22 heading, +24 roll

void f_060159dc();  // scroll shadows into the scroll registers
void f_06015b08();  // window shadows into the window registers
void f_06015b80();  // KEX2 set-up of a race by the game mode
void f_06015e40();  // KEX2 set-up of the front-end screens
void f_06015f6c(uint32_t record);
void f_06015f6e(uint32_t camera, uint32_t record);
void f_06015fbc();
void f_06015fc8();
void f_06015fd4(uint32_t record);
// Moves a rotation parameter table (its address + 0x1C) half way toward a backdrop record.
void blend_backdrop_scroll(uint32_t table_part, uint32_t record);
void f_06015fec();

}  // namespace kelvarn::game
