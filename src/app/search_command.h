#pragma once
#include <string>
#include <vector>

namespace kelvarn::cd {
class ChdDisc;
class Iso9660;
}  // namespace kelvarn::cd

namespace kelvarn::game {
struct GameEntry;
}

namespace kelvarn::app {

// `kelvarn search`: drives the one-player race with the AutoDrive and searches the races it is
// told to, segment by segment, for faster tunings; writes the driven pads to OUT as an input
// script. args are the words after "search". Exit code: 0 success, 1 error (also a fatal error
// of the game outside a trial), 2 usage error.
int search_command(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args,
                   const std::string& default_saveram);

// The same with another game entry (tests search a synthetic race).
int search_command(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args,
                   const std::string& default_saveram, const game::GameEntry& entry);

}  // namespace kelvarn::app
