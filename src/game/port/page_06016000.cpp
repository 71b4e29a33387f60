// page_06016000.cpp: routines at 0x06016000-0x06016fff.
#include "game/port/page_06016000.h"

#include "game/port/page_06015000.h"

namespace kelvarn::game {

void f_06016044() {
  f_06015fec();
  blend_backdrop_scroll(0x060B909C, BackdropState::kPlayer2);
}

}  // namespace kelvarn::game
