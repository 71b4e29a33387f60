#pragma once
// What the car-setting screen's routines on pages 0x06026 to 0x06028 share: its stage, the edit
// buffer in MenuWork, the editor rows and its lists' displacement.

#include <cstdint>

#include "game/menu_work.h"

namespace kelvarn::game {

struct CarSetting {
  static constexpr uint32_t kStage = MenuWork::kBase + 0xD8;  // u16: 0 slot list, 1 new car, 2 editor
  static constexpr uint32_t kValue = MenuWork::kSecondCursor;  // s16: the row's value
  static constexpr uint32_t kPrevValue = MenuWork::kBase + 0xB0;
  // The edit buffer, bytes.
  static constexpr uint32_t kNewCar = MenuWork::kBase + 0xF1;
  static constexpr uint32_t kEntry = MenuWork::kBase + 0xF2;  // 0 a new setup, k slot k - 1
  static constexpr uint32_t kTransmission = MenuWork::kBase + 0xF3;
  static constexpr uint32_t kValues = MenuWork::kBase + 0xF4;  // four: CarSetup +0 to +3
  static constexpr uint32_t kFifthValue = MenuWork::kBase + 0xF8;
  static constexpr uint32_t kSlot = MenuWork::kBase + 0xF9;
  static constexpr uint32_t kStoreBlink = MenuWork::kBase + 0x102;  // 1 while the store blinks
  static constexpr uint32_t kListBase = MenuWork::kBase + 0x70;  // u32: the lists' displacement
  static constexpr uint32_t kSlotRow = 6, kExitRow = 7;
};

// A placement list of the screen through the 16-bit tile-map writer, with its displacement.
uint32_t write_setting_list(uint32_t list);
// The count of saved setups, recounted from the mask.
uint32_t setup_count();

}  // namespace kelvarn::game
