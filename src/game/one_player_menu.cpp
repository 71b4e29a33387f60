/*
 * Small helpers that set the menus' shared guest words or pass work to page routines; state and
 * animation routines are stored as addresses, not called here.
 */
#include "game/one_player_menu.h"

#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {

uint32_t one_player_base() {
  // Added in 32 bits, 0xFDA35000 wraps and so moves an address back by 0x025CB000.
  return orv::Machine::instance().read8(kSceneFlags) & kSceneDiscFiles ? 0xFDA35000 : 0;
}

uint32_t write_one_player_list(uint32_t list) { return f_060227e4(list, one_player_base()); }

// Width and height share one word: 40 x 2 goes as 0x00280002, so h must stay below 65536.
void clear_menu_cells(uint32_t at, uint32_t w, uint32_t h) { f_0601d986(0, at, w << 16 | h); }

void start_menu_animation(uint32_t routine) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(MenuWork::kAnimation, routine);
  m.write16(MenuWork::kAnimating, m.read16(MenuWork::kAnimating) + 1);
}

void set_menu_colour_cycle(uint32_t first, uint32_t second, uint32_t third) {
  orv::Machine& m = orv::Machine::instance();
  constexpr uint32_t kCycle = 0x060E5980;
  m.write32(kCycle + 0, 0);
  m.write32(kCycle + 4, first);
  m.write32(kCycle + 8, second);
  m.write32(kCycle + 24, third);
  m.write32(kCycle + 12, 0x060B8E00);
  m.write32(kCycle + 16, 256);
  m.write32(kCycle + 20, 0);
  m.write32(kCycle + 28, 0);
}

void turn_panel_slide(uint32_t state) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(MenuWork::kState, state);
  // Read as signed, a step of 8 becomes -7, and a second turn gives 8 again.
  m.write16(MenuWork::kPanelStep, uint32_t(1 - orv::sext16(m.read16(MenuWork::kPanelStep))));
  m.write16(MenuWork::kActiveRows, 1);
}

}  // namespace kelvarn::game
