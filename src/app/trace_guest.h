#pragma once
// What the run tracer reads of the game, and the keys its logs are made of.
#include <cstdint>
#include <span>
#include <string>

namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::app {

// Guest words the tracer watches (big-endian through the Machine).
struct TracedWords {
  static constexpr uint32_t kModePointer = 0x060A001C;  // u32: screen routine the main loop runs
  static constexpr uint32_t kRaceState = 0x060AA807;    // u8: the race step's jump-table index
  static constexpr uint32_t kFrameCounter = 0x060AA168; // u32: the game's frame counter
  static constexpr uint32_t kMenuState = 0x060A8800;    // u32: the current menu state routine
  static constexpr uint32_t kCars = 0x060B0000;         // the car records, 16 KB
  static constexpr uint32_t kCarsSize = 0x4000;
};

// Player car record words of fields.tsv.
struct PlayerCar {
  static constexpr uint32_t kState = 0x060B0008;   // s16
  static constexpr uint32_t kMoving = 0x060B000A;  // s16
  static constexpr uint32_t kYaw = 0x060B0010;     // s32
  static constexpr uint32_t kX = 0x060B0018;       // s32, y and z follow
  static constexpr uint32_t kY = 0x060B001C;
  static constexpr uint32_t kZ = 0x060B0020;
  static constexpr uint32_t kPad = 0x060B0114;     // u16
};

// "%08x/%02x" of mode_pointer and the race state byte.
std::string scene_key(orv::Machine& m);
// "%08x" of the menu state word.
std::string handler_key(orv::Machine& m);
// FNV-1a over 8-byte little-endian groups of the image (a partial last group is left out).
uint64_t kex1_hash(std::span<const uint8_t> image);
// One fields.tsv line of the field just ended.
std::string field_line(orv::Machine& m);

}  // namespace kelvarn::app
