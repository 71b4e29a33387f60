#pragma once
// The snd-song command: renders one song of the disc's sound data to a WAV file without the game.
// It loads a driver file and a sound set file into a private sound RAM, starts the native driver
// on it, sends what the game would (map, mixer, effect program, song start) and writes 44,100 Hz
// stereo 16-bit samples until the song has ended or the time is up.
#include <cstdio>
#include <string>
#include <vector>

#include "cd/iso9660.h"
#include "sound/snd_song_options.h"
#include "sound/sound_system.h"

namespace kelvarn::sound {

class SongRenderer {
 public:
  explicit SongRenderer(const SndSongOptions& options);
  // Returns the exit code: 0 written, 1 a file that cannot be read, a song that does not start or
  // an output that cannot be written (one message on err, no WAV file).
  int run(const cd::Iso9660& volume, std::FILE* out, std::FILE* err);

  SndSongOptions options;
  std::vector<uint8_t> ram = std::vector<uint8_t>(SoundSystem::kRamSize);
  SoundSystem sound{ram.data()};

 private:
  bool load(const cd::Iso9660& volume, const std::string& name, std::FILE* err);
  void command(const std::vector<uint8_t>& bytes);
  bool mark_areas_loaded();
  void load_effect_program(std::FILE* out);
  // Produces the song's frames; true when its end was seen.
  bool render();
};

// words: the command word, then its arguments. Returns 0, 1, or 2 for a usage error.
int snd_song(const cd::Iso9660& volume, const std::vector<std::string>& words, std::FILE* out = stdout,
             std::FILE* err = stderr);

}  // namespace kelvarn::sound
