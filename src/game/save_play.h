#pragma once
#include <string>

// Play's handling of the save file: what it loads before the boot and the writer it hands to the
// backup library.
namespace kelvarn::game {

// Loads the save file at save_path, or the baseline image when nothing exists there; opens the side
// file beside the save path and installs write_saves as the backup-changed hook. A save file that cannot
// be read stops play (false) before the game can overwrite it; one whose image is refused is moved aside
// (kelvarn.sav.bad, ...) so that the next start begins without it, and also stops play. error then
// holds the whole message. A damaged save is dropped alone, with one "play: " warning naming it; the
// first write then keeps the file as it was read beside it (the first free of kelvarn.sav.bad, .bad2
// ...) before it replaces the file, and writes nothing while that copy cannot be made.
bool open_play_saves(const std::string& save_path, const std::string& baseline_path, std::string& error);

// Play's backup-changed hook: renders both devices and writes the save file atomically; a failure is
// reported as "play: saves not written: %s" and play goes on.
void write_saves(const std::string& save_path);

}  // namespace kelvarn::game
