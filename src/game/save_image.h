#pragma once
// Where the game keeps its lasting data in work RAM and how the save image and the run blocks lie.
#include <cstdint>

#include "game/menu_work.h"  // kProgressFlags

namespace kelvarn::game {

// Best-time tables: list pointers, split pointers (272 bytes on), the entries and the split words.
inline constexpr uint32_t kListPointers = 0x06041000;
inline constexpr uint32_t kSplitPointers = 0x06041110;
inline constexpr uint32_t kPointerWords = 68;
inline constexpr uint32_t kBestTimeEntries = 0x06041220;
inline constexpr uint32_t kEntryCount = 384;
inline constexpr uint32_t kSplitWords = 0x06041E20;
inline constexpr uint32_t kSplitWordCount = 770;

inline constexpr uint32_t kProgressKept = 0x16;         // the bits the save image keeps
inline constexpr uint32_t kSetupArea = 0x06040063;      // slot mask, one byte, four 8-byte setups
inline constexpr uint32_t kSetupAreaBytes = 33;
inline constexpr uint32_t kSetupSlots = 0x06040065;
inline constexpr uint32_t kOptionBytes = 0x06042A38;
inline constexpr uint32_t kStoredOptions = 14;
inline constexpr uint32_t kSecondPage = 0x06042A40;  // its first row is mirrored in progress bit 5

// SaveControl, beside the options.
inline constexpr uint32_t kSaveControl = 0x06042A30;
inline constexpr uint32_t kSaveDevice = 0x06042A32;
inline constexpr uint32_t kSaveMode = 0x06042A33;

// The save image, the save file's data.
inline constexpr uint32_t kSaveImage = 0x060EEC00;
inline constexpr uint32_t kSaveImageBytes = 0x13C0;
inline constexpr uint32_t kImageSplits = kSaveImage + 0x0780;
inline constexpr uint32_t kImageFlags = kSaveImage + 0x1388;
inline constexpr uint32_t kImageOptions = kSaveImage + 0x13AA;
inline constexpr uint32_t kImageChecksum = kSaveImage + 0x13BC;
inline constexpr uint32_t kChecksumSeed = 9;
inline constexpr uint32_t kDamagedSave = 99;

// The time-attack runs: one block per course in low work RAM, the four written as the run file.
inline constexpr uint32_t kRunBlocks = 0x002C0000;
inline constexpr uint32_t kRunBlockBytes = 0x3D00;
inline constexpr uint32_t kRunBlockCount = 4;
inline constexpr uint32_t kRunFileBytes = kRunBlockBytes * kRunBlockCount;
inline constexpr uint32_t kRunRecording = 0x68;       // offset of the pad recording in a block
inline constexpr uint32_t kRecordingBytes = 15512;
inline constexpr uint32_t kPadRecording = 0x002CF800;  // the race's own recording

}  // namespace kelvarn::game
