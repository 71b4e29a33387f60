/*
 * Connects the save file to a play session: loads it, or the baseline in its place, then installs
 * the hook that writes it back. The side file and the hook are set up only once loading has
 * succeeded, as the failing paths return earlier. When saves were dropped, the bytes as read
 * travel into the hook, which keeps a copy of them before the first replacement.
 */
#include "game/save_play.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "files/file_io.h"
#include "game/save_file.h"
#include "game/save_host_files.h"
#include "game/save_side_file.h"

namespace kelvarn::game {
namespace {

// Writes the saves, first keeping the file as it was read when it held a dropped save; the copy is
// made once, and until it is made the file is not replaced.
void write_saves_keeping(const std::string& save_path, std::vector<uint8_t>& untouched) {
  // Non-empty only while a copy is still owed; a failed attempt leaves it filled, so the next
  // change tries again.
  if (!untouched.empty()) {
    std::string kept_as, error;
    if (!keep_copy_aside(save_path, untouched, kept_as, error)) {
      std::fprintf(stderr, "play: saves not written: %s\n", error.c_str());
      return;
    }
    std::fprintf(stderr, "play: the save file as it was is kept as %s\n", kept_as.c_str());
    untouched.clear();
  }
  write_saves(save_path);
}

}  // namespace

bool open_play_saves(const std::string& save_path, const std::string& baseline_path, std::string& error) {
  SaveFileRead read;
  switch (read_save_file(save_path, error, read)) {
    case SaveFileLoad::loaded:
      break;
    case SaveFileLoad::unreadable:
      return false;
    // The baseline's warnings go to a list of their own, so they do not make the hook keep a copy
    // of a save file that was not there.
    case SaveFileLoad::nothing_there: {
      std::vector<std::string> dropped;
      if (!load_save_file(baseline_path, error, dropped)) return false;
      for (const std::string& line : dropped) std::fprintf(stderr, "play: %s\n", line.c_str());
      break;
    }
    case SaveFileLoad::refused: {
      std::string kept_as, why;
      if (set_file_aside(save_path, kept_as, why))
        error += "; the file was moved to " + kept_as + " and the next start begins without it";
      else
        error += "; the file was left as it is (" + why + ")";
      return false;
    }
  }
  for (const std::string& line : read.dropped) std::fprintf(stderr, "play: %s\n", line.c_str());
  open_odd_pads_file(odd_pads_path(save_path));
  // Shared because copying a std::function copies its captures: clearing the bytes through one
  // copy must show in the others, or the file could be kept twice.
  auto untouched = std::make_shared<std::vector<uint8_t>>();
  if (!read.dropped.empty()) *untouched = std::move(read.image);
  set_backup_changed_hook([save_path, untouched] { write_saves_keeping(save_path, *untouched); });
  return true;
}

void write_saves(const std::string& save_path) {
  std::vector<uint8_t> image;
  std::string error;
  if (!build_save_image(image, error) || !files::write_file_atomically(save_path, image.data(), image.size(), error))
    std::fprintf(stderr, "play: saves not written: %s\n", error.c_str());
}

}  // namespace kelvarn::game
