/*
 * Plays a song by acting as the game's side of the driver: command bytes go into the first command
 * slot of a private sound RAM, and the song reports there tell how the song is doing. run fixes
 * the order, as each step builds on the RAM left by the one before: the files, the driver start,
 * the map, the effect program, the song. render then steps the sound system, whose out buffer
 * gathers the samples for the WAV.
 */
#include "sound/snd_song.h"

#include "sound/dsp_state.h"
#include "sound/sound_set_file.h"
#include "sound/wav_file.h"

namespace kelvarn::sound {

namespace {

constexpr uint32_t kRate = 44100;
// A tenth of a second: the song's end is looked for once per step of this length.
constexpr uint32_t kStepFrames = 4410;
constexpr uint32_t kLoadFrames = 64;
constexpr uint8_t kEffectProgram0 = SoundSystem::kEffectProgram << 4;

}  // namespace

SongRenderer::SongRenderer(const SndSongOptions& options) : options(options) {}

bool SongRenderer::load(const cd::Iso9660& volume, const std::string& name, std::FILE* err) {
  std::vector<uint8_t> file;
  std::string error;
  const cd::IsoEntry* entry = volume.find_file(name);
  if (!entry || !volume.read_file(*entry, file, error)) {
    std::fprintf(err, "snd-song: cannot read %s %s\n", name.c_str(), error.c_str());
    return false;
  }
  // Both files go into the same RAM image, so where their addresses meet the file loaded last
  // wins.
  load_sound_set_file(file, ram);
  return true;
}

void SongRenderer::command(const std::vector<uint8_t>& bytes) {
  // Zeros fill the rest of the slot, so no argument of an earlier command is left in the bytes
  // this one does not give.
  for (uint32_t i = 0; i < SoundSystem::kSlotSize; ++i)
    sound.wr8(SoundSystem::kCommandSlots + i, i < bytes.size() ? bytes[i] : 0);
  sound.sound_driver_service();
}

// The areas of the map are all in the private sound RAM: each is marked loaded. Returns whether
// effect program 0 is among them.
bool SongRenderer::mark_areas_loaded() {
  bool effect_program = false;
  for (uint32_t at = SoundSystem::kAreaMap; at < SoundSystem::kAreaMap + 256; at += 8) {
    const uint8_t kind = sound.rd8(at);
    // A kind byte with bit 7 set ends the map before its 32 entries are used up.
    if (kind & 0x80) break;
    sound.set_bits(at + 4, 0x80);
    effect_program = effect_program || kind == kEffectProgram0;
  }
  return effect_program;
}

void SongRenderer::load_effect_program(std::FILE* out) {
  command({0x87, 0, options.mixer_bank, options.mixer_entry});
  command({0x83, 0, 0});
  while (sound.effect_loader.load_countdown != 0) sound.sound_field_step(kLoadFrames);
  sound.sound_field_step(1);
  // The frames made while the program loaded are dropped, so the WAV starts at the song.
  sound.out.clear();
  std::fprintf(out, "snd-song: DSP program: %s\n", dsp_program_name(sound.chip.dsp.kind));
}

bool SongRenderer::render() {
  // The time is rounded up to whole steps: 0.25 seconds give a budget of 11,025 frames, which the
  // third step passes at 13,230. A time of 0 renders nothing.
  const uint64_t budget = uint64_t(options.seconds * kRate);
  uint64_t frames = 0, end = 0;
  bool ended = false;
  while (frames < budget) {
    sound.sound_field_step(kStepFrames);
    frames += kStepFrames;
    if (!ended && sound.rd8(SoundSystem::kSongReports) == 0) {
      ended = true;
      end = frames;
    }
    // One more second is rendered after the end, so that releases and effects can ring out.
    if (ended && frames - end >= kRate) break;
  }
  return ended;
}

int SongRenderer::run(const cd::Iso9660& volume, std::FILE* out, std::FILE* err) {
  const std::string driver = !options.driver_file.empty() ? options.driver_file
                             : options.race              ? "ESDDRVS.DAT"
                                                         : "SDDRVS.DAT";
  if (!load(volume, driver, err) || !load(volume, options.set_file, err)) return 1;
  sound.variant = options.race ? 1 : 0;
  // Otherwise the buffer would be trimmed to its newest second while rendering.
  sound.keep_all = true;
  sound.sound_driver_start();
  command({0x08, 0, options.map});
  if (mark_areas_loaded()) load_effect_program(out);
  sound.chip.effects_on = !options.dry;
  command({0x01, 0, 0, options.bank, options.song, 0, 0});
  const uint8_t state = sound.rd8(SoundSystem::kSongReports), status = sound.rd8(SoundSystem::kSongReports + 1);
  // start_song reports state 1 before it checks the song's data, so a song it refuses still shows
  // state 1 and the status has to be tested too.
  if (state != 1 || status != 0) {
    std::fprintf(err, "snd-song: the song did not start (state %d, status 0x%02X, errors %02X %02X %02X %02X)\n",
                 state, status, sound.rd8(0x420), sound.rd8(SoundSystem::kError1), sound.rd8(SoundSystem::kError2),
                 sound.rd8(SoundSystem::kError3));
    return 1;
  }
  const bool ended = render();
  if (!write_wav(options.out_path, sound.out)) {
    std::fprintf(err, "snd-song: cannot write %s\n", options.out_path.c_str());
    return 1;
  }
  std::fprintf(out, "snd-song: %s map %s bank %s song %s: %.1f s%s -> %s\n", options.set_file.c_str(),
               options.map_text.c_str(), options.bank_text.c_str(), options.song_text.c_str(),
               double(sound.out.size() / 2) / kRate, ended ? " (song ended)" : "", options.out_path.c_str());
  return 0;
}

int snd_song(const cd::Iso9660& volume, const std::vector<std::string>& words, std::FILE* out, std::FILE* err) {
  const std::optional<SndSongOptions> options =
      parse_snd_song_options(std::vector<std::string>(words.begin() + (words.empty() ? 0 : 1), words.end()));
  if (!options) {
    std::fputs(kSndSongUsage, err);
    return 2;
  }
  SongRenderer renderer(*options);
  return renderer.run(volume, out, err);
}

}  // namespace kelvarn::sound
