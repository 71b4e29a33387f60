#include "game/save_play.h"

#include <cstdio>
#include <vector>

#include "files/file_io.h"
#include "game/save_file.h"
#include "game/save_host_files.h"
#include "game/save_side_file.h"

namespace kelvarn::game {

bool open_play_saves(const std::string& save_path, const std::string& baseline_path, std::string& error) {
  switch (read_save_file(save_path, error)) {
    case SaveFileLoad::loaded:
      break;
    case SaveFileLoad::unreadable:
      return false;
    case SaveFileLoad::nothing_there:
      if (!load_save_file(baseline_path, error)) return false;
      break;
    case SaveFileLoad::refused: {
      std::string kept_as, why;
      if (set_file_aside(save_path, kept_as, why))
        error += "; the file was moved to " + kept_as + " and the next start begins without it";
      else
        error += "; the file was left as it is (" + why + ")";
      return false;
    }
  }
  open_odd_pads_file(odd_pads_path(save_path));
  set_backup_changed_hook([save_path] { write_saves(save_path); });
  return true;
}

void write_saves(const std::string& save_path) {
  std::vector<uint8_t> image;
  std::string error;
  if (!build_save_image(image, error) || !files::write_file_atomically(save_path, image.data(), image.size(), error))
    std::fprintf(stderr, "play: saves not written: %s\n", error.c_str());
}

}  // namespace kelvarn::game
