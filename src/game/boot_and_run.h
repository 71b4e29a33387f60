#pragma once
// The boot-and-run loop: turns an opened disc image into a running game and keeps it running
// until an exception ends the run. The game runs inside the call, field by field through its own
// frame waits; only an exception brings control back here.

#include <functional>
#include <span>
#include <string>

namespace kelvarn::cd {
class ChdDisc;
class Iso9660;
class SectorSource;
struct ChdTrack;
}  // namespace kelvarn::cd

namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::game {

// Where the loop enters the game. The real game enters at f_06004000 and re-enters a restored
// snapshot's race loop; tests put a small synthetic game here.
struct GameEntry {
  std::function<void()> start;             // the game's entry; its main loop has no exit
  std::function<void()> enter_race_loop;   // continues the race loop from its frame point
  std::function<void()> resume_main_loop;  // continues the main loop after that race ends
};

// The game this program ports.
GameEntry real_game_entry();

// Attaches the devices, fills the table of contents, boots the disc, checks that its first
// program is the game's, registers every ported routine and native service and runs the game.
// False with an English message when the disc does not boot or is not the expected game; true
// when the run ended (Machine::StopRun, the error hook's refusal, or the entry returning). A
// FatalError that no error hook takes leaves as that exception.
bool boot_and_run(orv::Machine& m, cd::ChdDisc& disc, const cd::Iso9660& files, std::string& error);
bool boot_and_run(orv::Machine& m, std::span<const cd::ChdTrack> tracks, cd::SectorSource& sectors,
                  const cd::Iso9660& files, std::string& error, const GameEntry& entry = real_game_entry());

// The run alone: enters the game and serves the exceptions that leave it (StopRun, RestoreRun,
// FatalError through the error hook, the game's restart) until the run ends.
bool run_game(orv::Machine& m, const GameEntry& entry);

}  // namespace kelvarn::game
