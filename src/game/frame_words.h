#pragma once
// Guest words of the game's frame machinery and the registers its blank handlers and set-up
// routines program (work RAM and register blocks, big-endian).

#include <cstdint>

#include "game/command_table.h"

namespace kelvarn::game {

// ----- the game's work area -----
inline constexpr uint32_t kMainLoop = 0x060A0000;           // the main loop the entry copies here
inline constexpr uint32_t kMainLoopBlankOut = 0x060A0001;   // byte: blank_out_wait of every frame
inline constexpr uint32_t kMainLoopFields = 0x060A0013;     // byte: selector of the frame wait
inline constexpr uint32_t kModePointer = 0x060A001C;        // u32: the mode routine run next
inline constexpr uint32_t kFrameWord = 0x060AA800;          // u16: frame_wait, blank_out_wait
inline constexpr uint32_t kFrameWait = 0x060AA800;          // byte: next V-Blank-IN state, 0 none
inline constexpr uint32_t kBlankOutWait = 0x060AA801;       // byte: next V-Blank-OUT state, 0 none
inline constexpr uint32_t kSceneFlags = 0x060AA803;         // byte, bits below
inline constexpr uint32_t kFrameByte = 0x060AA806;          // bit 0: start the command-table copy
inline constexpr uint32_t kRaceKind = 0x060AA810;           // byte: 2 pad playback
inline constexpr uint32_t kGhostKind = 0x060AA815;          // byte: 4 a ghost car runs
inline constexpr uint32_t kFirstStartDone = 0x060AA82B;     // byte: the reset combination halts
inline constexpr uint32_t kGameMode = 0x060AA860;           // s16: 10 the two-player game
inline constexpr uint32_t kCourseNumber = 0x060AA87E;       // u16
inline constexpr uint32_t kCourseOffset4 = 0x060AA882;      // u16: course x 4
inline constexpr uint32_t kDrawnCommand = 0x060AA87C;       // u16: KEX1 command when drawing ended
inline constexpr uint32_t kPlaneEnableShadow = 0x060AA8E6;  // u16: shadow of 0x25F80020
inline constexpr uint32_t kLevel2Source = 0x060AAA10;       // u32: source of the level-2 copy
inline constexpr uint32_t kCdStatus = 0x060AAAC8;           // the CD status report
inline constexpr uint32_t kColourBuffer = 0x060B8000;       // 4 KB, copied to colour RAM
inline constexpr uint32_t kRotationBlock = 0x060B9000;      // 96 bytes, copied to KEX2 video RAM

inline constexpr uint8_t kScenePads = 0x01;       // the blank handlers read the pads
inline constexpr uint8_t kSceneEnd = 0x02;        // ends the current screen loop
inline constexpr uint8_t kScenePad1Axes = 0x04;   // player 1's peripheral ID byte is 16
inline constexpr uint8_t kScenePad2Axes = 0x08;   // player 2's peripheral ID byte is 16
inline constexpr uint8_t kSceneDiscFiles = 0x10;  // screen data comes from disc files
inline constexpr uint8_t kSceneFade = 0x20;       // a fade runs

inline constexpr uint16_t kEndCommand = 0x8000;  // first word of an empty KEX1 command table

// ----- KEX1 registers -----
inline constexpr uint32_t kKex1TvMode = 0x25D00000;
inline constexpr uint32_t kKex1FrameChange = 0x25D00002;  // 2 change on request, 3 request it
inline constexpr uint32_t kKex1PlotTrigger = 0x25D00004;  // 1 draw now, 2 draw at frame change
inline constexpr uint32_t kKex1EraseData = 0x25D00006;
inline constexpr uint32_t kKex1EraseUpperLeft = 0x25D00008;
inline constexpr uint32_t kKex1EraseLowerRight = 0x25D0000A;
inline constexpr uint32_t kKex1DrawEnd = 0x25D0000C;
inline constexpr uint32_t kKex1TransferStatus = 0x25D00010;  // bit 1: drawing has ended
inline constexpr uint32_t kKex1CurrentCommand = 0x25D00014;
inline constexpr uint32_t kKex1Vram = 0x25C00000;

// ----- KEX2 -----
inline constexpr uint32_t kKex2TvMode = 0x25F80000;  // bit 15: display on
inline constexpr uint32_t kKex2Regs = 0x25F80000;
inline constexpr uint32_t kKex2PlaneEnable = 0x25F80020;
inline constexpr uint32_t kKex2Vram = 0x25E00000;
inline constexpr uint32_t kBackScreenColour = 0x25E7FFFC;  // u16, the last long of video RAM
inline constexpr uint32_t kKex2RotationTable = 0x25E7FF00;
inline constexpr uint32_t kColourRam = 0x25F00000;

// ----- Jov: DMA level L has its six words at 0x25FE0000 + 0x20 x L -----
inline constexpr uint32_t kJovLevel0 = 0x25FE0000;
inline constexpr uint32_t kJovLevel1 = 0x25FE0020;
inline constexpr uint32_t kJovLevel2 = 0x25FE0040;
inline constexpr uint32_t kJovRead = 0x00, kJovWrite = 0x04, kJovCount = 0x08, kJovAdd = 0x0C,
                          kJovEnable = 0x10, kJovMode = 0x14;
inline constexpr uint32_t kJovStart = 0x101;  // enable word: enabled and started
inline constexpr uint32_t kJovStatus = 0x25FE007C;  // bit 0x100 level 1 busy, 0x1000 level 2
inline constexpr uint32_t kJovLevel1Busy = 0x100, kJovLevel2Busy = 0x1000;
inline constexpr uint32_t kJovInterruptMask = 0x25FE00A0;
inline constexpr uint32_t kBlankInterruptMask = 0xFFFFFF7C;  // what the blank handlers write

}  // namespace kelvarn::game
