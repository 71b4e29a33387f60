#pragma once
// page_0601c000: routines at 0x0601c000-0x0601cfff: the scenery objects' handlers (banners, plain
// and scaled objects, the flag, the gate and the billboards).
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

}  // namespace kelvarn::game
