#pragma once
// `kelvarn run` in the test process: a synthetic disc whose IP.BIN and first program pass the
// boot's checks, and a small synthetic game in place of the real entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/picture_step.h"
#include "cd/chd_disc.h"
#include "cd/iso9660.h"
#include "game/boot_and_run.h"
#include "support/disc_builder.h"
#include "support/temp_dir.h"

namespace kelvarn::app {

// A disc image made once for the test program, opened and mounted.
struct SyntheticDisc {
  std::filesystem::path path;
  std::unique_ptr<cd::ChdDisc> disc;
  std::optional<cd::Iso9660> files;
};

// The first program at 0x06004000 as the game expects, or read to first_read.
const SyntheticDisc& synthetic_disc(uint32_t first_read = 0x06004000);
// The same disc with more files; one disc is made for each number of them.
const SyntheticDisc& synthetic_disc_with(const std::vector<test::DiscFile>& extra_files,
                                         uint32_t first_read = 0x06004000);

// The synthetic game: every frame it sets its scene, counts its frames, copies the port 1 pad
// word into the player car's pad and waits for the blank. Frames 0 to 4 are a menu scene, later
// frames the race loop, resumable at even frames. At frame fatal_at (when not 0) it stops with a
// fatal error. each_frame, when set, runs at the start of every frame with its number.
game::GameEntry synthetic_game(uint32_t fatal_at = 0, std::function<void(uint32_t frame)> each_frame = {});

// Pictures drawn on lavapipe, whatever GPUs the machine has, without the display server's note
// on a missing runtime folder.
void use_software_gpu();

class RunFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `kelvarn run` with the words after "run" and --saveram to a missing file, capturing
  // standard output and error.
  int run(std::vector<std::string> words, const game::GameEntry& entry = synthetic_game());
  // The same with the pictures' renderer and modern renderer of the seam.
  int run(std::vector<std::string> words, const game::GameEntry& entry, const PictureSeam& seam);
  // Runs a shell command with its standard output and error captured into the texts; its exit
  // code, -1 when it did not exit.
  int run_shell(const std::string& command);
  // The program beside this test program's build folder.
  static std::filesystem::path kelvarn_program();
  // The bytes of a file of an output folder.
  static std::string file(const std::filesystem::path& path);

  test::TempDir temp;
  std::filesystem::path out;
  std::string stdout_text;
  std::string stderr_text;
};

}  // namespace kelvarn::app
