#pragma once
// page_0601c000: routines at 0x0601c000-0x0601cfff: the scenery objects' handlers (banners, plain
// and scaled objects, the flag, the gate and the billboards), the animals and the part animations.
#include <cstdint>

namespace kelvarn::game {

// Object flags shared by the scenery handlers (bytes).
inline constexpr uint32_t kLapBannerPresent = 0x060D0100;
inline constexpr uint32_t kLeaderOnLastLap = 0x060D0101;
inline constexpr uint32_t kPlainBannerDrawn = 0x060D0102;

void f_0601c06c(uint32_t matrix, uint32_t entry);
void f_0601c078(uint32_t matrix, uint32_t entry);
void f_0601c0d0(uint32_t copy, uint32_t entry);
void f_0601c0f0(uint32_t copy, uint32_t entry);
void f_0601c116(uint32_t copy, uint32_t entry);
void f_0601c2a0(uint32_t matrix, uint32_t entry);
void f_0601c2ae(uint32_t matrix, uint32_t entry);
void f_0601c2f4(uint32_t matrix, uint32_t entry);
void f_0601c326(uint32_t matrix, uint32_t entry);
void f_0601c370(uint32_t matrix, uint32_t entry);
void f_0601c39a(uint32_t matrix, uint32_t entry);
void f_0601c470(uint32_t matrix, uint32_t entry);
void f_0601c488(uint32_t matrix, uint32_t entry);
void f_0601c4e4(uint32_t matrix, uint32_t entry);
void f_0601c4f8(uint32_t matrix, uint32_t entry);
void f_0601c530(uint32_t matrix, uint32_t entry);
void f_0601c554(uint32_t matrix, uint32_t entry);
bool f_0601c5fc(uint32_t entry);
void f_0601c684(uint32_t matrix, uint32_t entry);
uint32_t f_0601c7d8();

// AnimationTable (game data): +0 s16 last frame E (frames 0 to E - 1 shown), +2 s16 parts P, +4 u32
// the part transforms (P PartTransforms a frame), +8 P model addresses.
struct AnimationTable {
  static constexpr uint32_t kLastFrame = 0, kParts = 2, kTransforms = 4, kModels = 8;
};
struct PartTransform {
  static constexpr uint32_t kSize = 20;
  static constexpr uint32_t kX = 0, kY = 4, kZ = 8;                    // s32: the part's offset
  static constexpr uint32_t kAngleZ = 12, kAngleY = 14, kAngleX = 16;  // s16: turn units
};

// Animals, each a start and a per-frame handler of (matrix, entry): standing, grazing (with its
// walk, graze and fly-off states and the fly-off check), flying, timed and the bobbing sprite.
void f_0601c814(uint32_t matrix, uint32_t entry);
void f_0601c83c(uint32_t matrix, uint32_t entry);
void f_0601c96c(uint32_t matrix, uint32_t entry);
void f_0601c9a2(uint32_t matrix, uint32_t entry);
void f_0601c9e4(uint32_t matrix, uint32_t entry);
void f_0601ca58(uint32_t matrix, uint32_t entry);
void f_0601ca84(uint32_t matrix, uint32_t entry);
void f_0601cabe(uint32_t entry);
void f_0601cb14(uint32_t matrix, uint32_t entry);
void f_0601cb52(uint32_t matrix, uint32_t entry);
void f_0601cc2c(uint32_t matrix, uint32_t entry);
void f_0601cc46(uint32_t matrix, uint32_t entry);
void f_0601ccac(uint32_t matrix, uint32_t entry);
void f_0601cccc(uint32_t matrix, uint32_t entry);
// The movement step: the entry moved by its y and z speeds turned by its heading.
void f_0601cd40(uint32_t slot, uint32_t entry);
// Draws animation A's current frame and advances it by the end rule (0 loop, 1 there and back,
// else hold); returns the frame.
uint32_t f_0601ce8c(uint32_t matrix, uint32_t entry, uint32_t table, uint32_t rule);
// Part animation interpolated between frames by the time at the record's +12 (16.16).
void f_0601cf44(uint32_t matrix, uint32_t table, uint32_t record);

}  // namespace kelvarn::game
