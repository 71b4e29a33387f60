#pragma once
// The options screen's guest state: its work bytes and words, and the game's tables it reads,
// shared by the screen's pages.

#include <cstdint>

namespace kelvarn::game {

struct OptionsWork {
  static constexpr uint32_t kState = 0x060A8CC0;        // byte: 0-10
  static constexpr uint32_t kRow = 0x060A8CC1;          // byte: the current row
  static constexpr uint32_t kCounter = 0x060A8CC2;      // byte: blink phase of the drawings
  static constexpr uint32_t kNextPage = 0x060A8CC3;     // byte: 0 first page, 1 second, 2 pad page
  static constexpr uint32_t kScrolledPage = 0x060A8CC4; // byte: the page the line scroll moves
  static constexpr uint32_t kSliding = 0x060A8CC5;      // byte: 1 while a page slides in
  static constexpr uint32_t kPad1 = 0x060A8CC6;         // byte: player 1's pad, 0 none, 1 or 2 by kind
  static constexpr uint32_t kPad2 = 0x060A8CC7;         // byte
  static constexpr uint32_t kPictureBase = 0x060A8CC8;  // u32: added to every picture source
  static constexpr uint32_t kPlaying = 0x060A8CCC;      // byte: what the sound test plays, 247 the menu music
  static constexpr uint32_t kFade = 0x060A8C28;         // u32: fade level
  static constexpr uint32_t kSteps = 0x060A8C30;        // u32: slide step counter
  static constexpr uint32_t kPosition = 0x060A8C34;     // s32: panel position of the sliding page
};

// The game's tables of the screen.
struct OptionsTables {
  static constexpr uint32_t kFirstCounts = 0x060332C4;   // s8 per row: values, 0 or less fixed
  static constexpr uint32_t kSecondCounts = 0x060334A0;  // s8 per row
  static constexpr uint32_t kStateRoutines = 0x060330E4; // u32 per state
  static constexpr uint32_t kPageZeroPairs = 0x060336CB; // byte per row: 1 two line-scroll words
  static constexpr uint32_t kPagePairs = 0x060336D7;
  static constexpr uint32_t kRowMarks = 0x06033D04;      // five placements, and one more at +0x28
  static constexpr uint32_t kFirstRowMark = 0x06033EC0;  // byte per row
  static constexpr uint32_t kFirstPage = 0x06033D34;     // placements
  static constexpr uint32_t kSecondPage = 0x06034094;
  static constexpr uint32_t kPadPage = 0x06033E04;
  static constexpr uint32_t kSongs = 0x06033B38;         // {s8 song + 1, CD track} per choice
  static constexpr uint32_t kSounds = 0x06033C34;        // {sound or course entry, effect} per choice
  static constexpr uint32_t kSoundSettings = 0x06033CF8; // byte per choice
};

// A placement of the screen's tables: 8 bytes, the picture's offset from the picture base (a
// cell block with its 16-bit width and height) and the cell address it goes to.
struct OptionsPlacement {
  static constexpr uint32_t kPicture = 0, kCells = 4, kBytes = 8;
};

// The option bytes the screen edits.
inline constexpr uint32_t kFirstPageOptions = 0x06042A38;  // one byte per row
inline constexpr uint32_t kButtonLayouts = 0x06042A3F;     // low nibble player 1, high player 2
inline constexpr uint32_t kSecondPageOptions = 0x06042A40;
inline constexpr uint32_t kMenuMusic = 247;

}  // namespace kelvarn::game
