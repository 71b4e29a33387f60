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

struct PictureSeam;

// `kelvarn run`: boots the game headless and runs it field by field with scripted pads, writing
// the run logs and dumps into the output folder. args[0] is "run". Exit code: 0 success, 1 error
// (also when output was lost), 2 usage error; a fatal error in the game ends the process with 3.
int run_command(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args);

// The same with another game entry (tests run a small synthetic game), and with another
// renderer and modern renderer for the pictures.
int run_command(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args,
                const game::GameEntry& entry);
int run_command(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args,
                const game::GameEntry& entry, const PictureSeam& seam);

}  // namespace kelvarn::app
