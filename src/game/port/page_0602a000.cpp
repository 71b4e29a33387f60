// page_0602a000.cpp: routines at 0x0602a000-0x0602afff.
#include "game/port/page_0602a000.h"

#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_0602b000.h"
#include "game/two_player_menu.h"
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

// A player's list panel: player 1's of 32-bit cells, player 2's of 16-bit ones; its lists of the
// ready player, of the car entries with the extra car, and without it.
struct ListPanel {
  uint32_t cells;
  void (*clear)(uint32_t destination, uint32_t packed_size);
  uint32_t (*write)(uint32_t list, uint32_t base);
  uint32_t ready_list, extra_car_list, car_list;
  void (*empty_rows_clear)();
  void (*marker_clear)();
};

const ListPanel kListPanel1 = {0x25E2ED18, [](uint32_t at, uint32_t size) { f_0601d9a6(0, at, size); },
                               f_06022816, 0x0602BED4, 0x0602BF60, 0x0602BF38, f_0602b60a, f_0602b506};
const ListPanel kListPanel2 = {0x25E386B6, [](uint32_t at, uint32_t size) { f_0601d986(0, at, size); },
                               f_060227e4, 0x0602BF94, 0x0602C020, 0x0602BFF8, f_0602b65c, f_0602b5be};

void write_list_panel(const ListPanel& panel, bool ready) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t list = ready ? panel.ready_list : m.read8(MenuWork::kExtraCar) != 0 ? panel.extra_car_list : panel.car_list;
  panel.write(list, (m.read8(kSceneFlags) & kSceneDiscFiles) != 0 ? 0xFD9D5C20 : 0);
}

// The panel cleared and its list by the confirm word, then the rows it has nothing for cleared.
void redraw_list_panel(const ListPanel& panel, uint32_t confirm) {
  const bool forward = orv::Machine::instance().read16(confirm) == 1;
  panel.clear(panel.cells, 12 << 16 | 8);
  write_list_panel(panel, forward);
  (forward ? panel.empty_rows_clear : panel.marker_clear)();
}

}  // namespace

void f_0602a862() { sprite_out(MenuWork::kCourseSprite, 0x0049, 0x0602A886); }

void f_0602a886() { sprite_in(MenuWork::kCourseSprite); }

void f_0602a8b0() { sprite_out(MenuWork::kLapSprite, 0x0059, 0x0602A8D4); }

void f_0602a8d4() { sprite_in(MenuWork::kLapSprite); }

void f_0602a8fe() { apply_saved_setup(kMenuPlayer1); }

void f_0602a9a0() { apply_saved_setup(kMenuPlayer2); }

void f_0602ae38() { redraw_list_panel(kListPanel1, MenuWork::kConfirm); }

void f_0602aecc() { redraw_list_panel(kListPanel2, MenuWork::kConfirm2); }

// 15 x 8 cells: player 1's panel is of 32-bit cells, player 2's of 16-bit ones.
void f_0602af64() { f_0601d9a6(0, 0x25E2ED18, 15 << 16 | 8); }

void f_0602af78() { f_0601d986(0, 0x25E386B6, 15 << 16 | 8); }

void f_0602af8c() { write_list_panel(kListPanel1, orv::Machine::instance().read16(TwoPlayerWork::kStage) != 0); }

void f_0602aff6() { write_list_panel(kListPanel2, orv::Machine::instance().read16(TwoPlayerWork::kStage2) != 0); }

}  // namespace kelvarn::game
