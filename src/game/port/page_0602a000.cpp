// page_0602a000.cpp: routines at 0x0602a000-0x0602afff.
#include "game/port/page_0602a000.h"

#include "game/menu_work.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06026000.h"
#include "game/two_player_players.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kOffLeft = 0xFEB8;  // x -328: where a sprite re-enters from

// The sprite moves left by 25 to -160, then re-enters from the far left with its y.
void sprite_out(uint32_t sprite_word, uint32_t y, uint32_t next) {
  orv::Machine& m = orv::Machine::instance();
  if (!f_0602686e(uint32_t(-25), sprite_word, uint32_t(-160))) return;
  m.write32(sprite_word, kOffLeft << 16 | y);
  m.write32(MenuWork::kAnimation, next);
}

// The sprite moves right by 25 to -128; there one pending animation is done.
void sprite_in(uint32_t sprite_word) {
  orv::Machine& m = orv::Machine::instance();
  if (f_06026848(25, sprite_word, uint32_t(-128))) m.write16(MenuWork::kAnimating, m.read16(MenuWork::kAnimating) - 1);
}

}  // namespace

void f_0602a862() { sprite_out(MenuWork::kCourseSprite, 0x0049, 0x0602A886); }

void f_0602a886() { sprite_in(MenuWork::kCourseSprite); }

void f_0602a8b0() { sprite_out(MenuWork::kLapSprite, 0x0059, 0x0602A8D4); }

void f_0602a8d4() { sprite_in(MenuWork::kLapSprite); }

void f_0602a8fe() { apply_saved_setup(kMenuPlayer1); }

void f_0602a9a0() { apply_saved_setup(kMenuPlayer2); }

// 15 x 8 cells: player 1's panel is of 32-bit cells, player 2's of 16-bit ones.
void f_0602af64() { f_0601d9a6(0, 0x25E2ED18, 15 << 16 | 8); }

void f_0602af78() { f_0601d986(0, 0x25E386B6, 15 << 16 | 8); }

}  // namespace kelvarn::game
