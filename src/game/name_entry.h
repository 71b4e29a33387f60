#pragma once
// The name entry's guest state: its work words, the ring of letter slots, the countdown and the
// entered letters, shared by the screen's pages.

#include <cstdint>

namespace kelvarn::game {

struct NameEntryWork {
  static constexpr uint32_t kOffset = 0x060A8C30;    // word: ring offset in the letter; later a frame counter
  static constexpr uint32_t kBlink = 0x060A8C34;     // word: the selected slot's blink counter
  static constexpr uint32_t kState = 0x060A8C60;     // byte: 0-6
  static constexpr uint32_t kRotation = 0x060A8C64;  // word: ring rotation (turn units)
  static constexpr uint32_t kCursor = 0x060A8C68;    // word: the letter slot under the cursor
  static constexpr uint32_t kCount = 0x060A8C6C;     // byte: entered letters
  static constexpr uint32_t kFlight = 0x060A8C6D;    // signed byte: the letter flight state
  static constexpr uint32_t kTurned = 0x060A8C6E;    // byte: 1 after the automatic turn
  static constexpr uint32_t kNoScreen = 0x060A8C6F;  // byte: 1 when no name entry screen was shown
  static constexpr uint32_t kFadeValue = 0x060A8C28; // word
};

// Flight states: 1 a letter flies in, 2 it settles, 8 the countdown ended, 9 end chosen, 11 the
// ring has flown off; negative while letters fly back.
inline constexpr int32_t kFlightIn = 1, kFlightSettles = 2, kFlightTimeUp = 8, kFlightEnd = 9, kFlightRingGone = 11;

// 29 letter slots on the ring (27 takes a letter back, 28 ends), the countdown, four entered letters.
inline constexpr uint32_t kLetterSlots = 0x060E4400, kLetterSlotCount = 29;
inline constexpr uint32_t kTakeBackSlot = 0x060E5180, kEndSlot = 0x060E5200;
inline constexpr uint32_t kCountdown = 0x060E5280;
inline constexpr uint32_t kEnteredLetters = 0x060E5300, kEnteredLetterCount = 4;
inline constexpr uint32_t kLetterSlotHandler = 0x06031438, kEnteredLetterHandler = 0x0603177C;
inline constexpr uint32_t kCountdownHandler = 0x06030FF4;

struct LetterSlot {
  static constexpr uint32_t kSpriteWord = 4;  // word
  static constexpr uint32_t kImageIndex = 8;  // word: 4 x index
  static constexpr uint32_t kPosition = 12;   // three words
  static constexpr uint32_t kTilt = 24;       // word: angle
  static constexpr uint32_t kAngle = 28;      // word: 2260 x index
  static constexpr uint32_t kImage = 36;      // word
  static constexpr uint32_t kCounter = 56;    // word
  static constexpr uint32_t kWait = 60;       // word: a wait, or the fall speed of an entered letter
  static constexpr uint32_t kState = 68;      // u16
  static constexpr uint32_t kIndex = 70;      // s16
  static constexpr uint32_t kNext = 72;       // word
  static constexpr uint32_t kPrevious = 76;   // word
};

inline constexpr int32_t kLetterStep = 2260;  // turn units from one slot to the next
inline constexpr uint32_t kBlankLetter = 26, kTakeBackLetter = 27, kEndLetter = 28;

// The after-race name entry: enters the result and runs the screen when it placed.
void run_name_entry();
// The cursor moves to the neighbour at the offset (72 next, 76 previous); the new cursor slot.
uint32_t move_letter_cursor(uint32_t neighbour);
void free_object(uint32_t slot);  // state 0, handler 0
void run_entered_letters();
void run_letter_slots();
void run_car_job();

}  // namespace kelvarn::game
