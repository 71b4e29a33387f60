// page_0602a000.cpp: routines at 0x0602a000-0x0602afff.
#include "game/port/page_0602a000.h"

#include "game/two_player_players.h"

namespace kelvarn::game {

void f_0602a8fe() { apply_saved_setup(kMenuPlayer1); }

void f_0602a9a0() { apply_saved_setup(kMenuPlayer2); }

}  // namespace kelvarn::game
