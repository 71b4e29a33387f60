#pragma once
// The game's load-progress bytes and the work areas of its file loaders. The loaders write the
// progress bytes exactly as the game does; nothing in the port reads them back.
#include <cstdint>

namespace kelvarn::game {

struct LoadProgress {
  static constexpr uint32_t kStageCodes = 0x0603D9AD;       // 2 bytes: the current stage's codes
  static constexpr uint32_t kName = 0x0603D9B0;             // 12 bytes: the name being loaded
  static constexpr uint32_t kListKindCode = 0x0603D9BC;     // u8: code of the load-list kind
  static constexpr uint32_t kMethodCode = 0x0603D9BD;       // u8: code of the load method
  static constexpr uint32_t kListDestination = 0x0603D9C4;  // u32: destination of the list entry
  static constexpr uint32_t kSectorBytes = 0x0603D9C8;      // u32: 2048 before multi-sector reads
  static constexpr uint32_t kReadDestination = 0x0603D9CC;  // u32: destination of the current read
  static constexpr uint32_t kReadSize = 0x0603D9D0;         // u32: its size
  static constexpr uint32_t kMethodCodes = 0x0603D9D4;      // the game's table: a code per method
  static constexpr uint32_t kListKindCodes = 0x0603D9D9;    // the game's table: a code per list kind
  static constexpr uint32_t kStageTable = 0x0603D9DB;       // the game's table: two codes per stage
  static constexpr uint32_t kListIndex = 0x0603DA08;        // u32: load-list entry being processed
};

// Stages of a load, each an even offset into the game's stage table.
enum LoadStage : uint32_t {
  kStageDone = 0,
  kStageSetUp = 2,
  kStageOpen = 4,
  kStageClose = 6,
  kStageLookup = 8,
  kStageTransferMode = 10,
  kStageSectorBytes = 12,
  kStageExtraSetting = 14,
  kStageFileSize = 16,
  kStageRead = 18,
  kStageListLookup = 20,
  kStageListCount = 22,
  kStageUnpack = 24,
  kStageSectorChange = 26,
  kStagePlainRead = 28,
};

// Two 2048-byte buffers a file is read through: even sectors into the first, odd into the second.
inline constexpr uint32_t kSectorBufferEven = 0x060A6000;
inline constexpr uint32_t kSectorBufferOdd = 0x060A6800;
inline constexpr uint32_t kLoadSectorBytes = 2048;

constexpr uint32_t sector_buffer(uint32_t sector) { return sector & 1 ? kSectorBufferOdd : kSectorBufferEven; }

// file_load_progress.cpp
// Copies the stage's two codes from the game's stage table to the progress bytes.
void set_load_stage(uint32_t stage);
// Reads the file's next sector (at the handle's position) into the buffer of the sector number's parity.
void read_load_sector(uint32_t handle, uint32_t sector);
// The first steps of every load by name, each after its stage: look the name up, open the file,
// set its transfer mode and store its size in the guest word size_word. The open handle, or 0
// with the loader's result in `failure` (the negative id, or -1 when no handle is free).
uint32_t open_file_to_load(uint32_t name, uint32_t mode, uint32_t size_word, uint32_t& failure);

}  // namespace kelvarn::game
