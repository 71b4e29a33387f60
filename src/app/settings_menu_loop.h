#pragma once
// The settings menu's own loop while the game is frozen under it.
namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::app {

class Presenter;

// Runs menu frames of 8 ms (input, changes applied at once, the menu drawn over the last picture)
// until the menu closes, then puts the field clock, the beam's refresh clock and the held buttons
// right for the game to go on. Throws Machine::StopRun when the window closes, after a shot, or
// when a restart asked for has started the program again.
void settings_menu_loop(Presenter& presenter, orv::Machine& machine, bool intro);

}  // namespace kelvarn::app
