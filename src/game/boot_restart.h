#pragma once
// The game's restart (the reset combination on player 1's pad, or the game's own restart).

namespace kelvarn::game {

// Thrown where the game would call its entry again from inside the running game: it unwinds the
// whole native call chain (every scope guard on the way puts its state back) to the boot-and-run
// loop, which enters the game afresh.
struct RestartGame {};

}  // namespace kelvarn::game
