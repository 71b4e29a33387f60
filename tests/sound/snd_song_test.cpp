/*
 * Tests the snd-song command from its arguments to the WAV file, together with the loader for
 * sound set files and the WAV writer. The fixture builds sound RAM in memory, cuts it into a
 * driver file and a set file, puts both on a small ISO disc and mounts it; run() then executes the
 * command on that disc and captures the exit code and both output streams. mount() has to succeed
 * before run(), which dereferences the volume. The option, loader and WAV writer tests work
 * without a disc.
 */
#include "sound/snd_song.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "sound/sound_set_file.h"
#include "sound/wav_file.h"
#include "support/disc_builder.h"
#include "support/memory_sector_source.h"
#include "support/sound_fixture.h"
#include "support/temp_dir.h"

namespace kelvarn::sound {
namespace {

using test::put_bytes;

constexpr uint32_t kProgramAt = 0x50000;

// One entry of a sound set file: its guest address, its data, and the not-loaded mark.
struct TableEntry {
  uint32_t address;
  std::vector<uint8_t> data;
  bool skipped = false;
};

// A file in the table format: the 16-byte entries, then each entry's data from byte 2,048 on,
// every start rounded up to 2,048 bytes.
std::vector<uint8_t> table_file(const std::vector<TableEntry>& entries) {
  // The 2,048 zero bytes have room for 128 entries of 16 bytes. An entry left at zero ends the
  // table, so a shorter list gets its end mark from here.
  std::vector<uint8_t> file(2048);
  for (size_t i = 0; i < entries.size(); ++i) {
    const TableEntry& e = entries[i];
    const uint32_t size = uint32_t(e.data.size());
    for (int b = 0; b < 4; ++b) {
      file[16 * i + b] = uint8_t(e.address >> (24 - 8 * b));
      file[16 * i + 4 + b] = uint8_t(size >> (24 - 8 * b));
    }
    if (e.skipped) file[16 * i + 9] = 2;
    file.insert(file.end(), e.data.begin(), e.data.end());
    // Rounds up with integer division: 2,048 + 1,536 bytes become 4,096, and a size already on a
    // boundary stays.
    file.resize((file.size() + 2047) / 2048 * 2048);
  }
  return file;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& ram, uint32_t from, uint32_t to) {
  return {ram.begin() + from, ram.begin() + to};
}

// The fixture song: one note of 394 ticks (2.05 s at 96 ticks a half second), then its end.
std::vector<uint8_t> fixture_song() {
  return test::make_song(96, {{100000, 500000}}, test::SongEncoder().note(0, 60, 100, 394, 0).end());
}

// The driver fixture's sound RAM, with a map 2 that adds effect program 0 and its work area.
std::vector<uint8_t> fixture_ram() {
  std::vector<uint8_t> ram(SoundSystem::kRamSize);
  test::write_driver_image(ram);
  test::write_song_bank(ram, test::kFixtureSongBank, {fixture_song()});
  // Each map entry is 8 bytes with a 24-bit address in bytes 1 to 3, so the third one, 0x050000,
  // has to agree with kProgramAt; the single 0x80 ends the list.
  put_bytes(ram, 0xA000 + 42, {0x00, 0x02, 0x00, 0x00, 0x80, 0, 0, 0,      // tone bank 0
                               0x10, 0x03, 0x00, 0x00, 0x80, 0, 0, 0,      // song bank 0
                               0x20, 0x05, 0x00, 0x00, 0x00, 0, 0, 0,      // effect program 0
                               0x30, 0x06, 0x00, 0x00, 0x00, 0, 0x80, 0,   // work area, 32 KB
                               0x80});
  put_bytes(ram, kProgramAt + 32, {0, 0, 0, 0x10});
  // The step of 13 is odd, so the pattern runs through all 256 byte values before it repeats and a
  // shifted copy shows up. It ends at offset 64 + 1,280 = 0x540, inside the 0x600 bytes that the
  // set file carries.
  for (uint32_t i = 0; i < 1280; ++i) ram[kProgramAt + 64 + i] = uint8_t(i * 13 + 5);
  return ram;
}

class SndSongTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ram = fixture_ram();
    // The driver file carries the maps at 0xA000 and the tone bank, the set file the song bank and
    // the effect program. Sound RAM starts at guest address 0x05A00000, and 0x25A30000 must load
    // to the same place as 0x05A30000 would.
    driver = table_file({{0x05A01000, slice(ram, 0x1000, 0xB000)}, {0x05A20000, slice(ram, 0x20000, 0x21000)}});
    set = table_file({{0x25A30000, slice(ram, 0x30000, 0x31000)}, {0x05A50000, slice(ram, 0x50000, 0x50600)}});
  }
  // Mounts a disc of the files.
  bool mount(const std::vector<test::DiscFile>& files) {
    std::vector<uint8_t> iso;
    std::string error;
    if (!test::make_iso(files, {}, dir / "iso", iso, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    // A second call in the same test replaces the disc. The source is sized in sectors of 2,048
    // bytes, and the copy relies on those sectors lying one after another in memory.
    source.emplace(uint32_t(iso.size() / 2048));
    std::copy(iso.begin(), iso.end(), source->sector(0));
    volume = cd::open_iso9660(*source, error);
    return volume.has_value();
  }
  bool mount() { return mount({{"SDDRVS.DAT", driver}, {"SET.DAT", set}}); }
  // Runs the command; its output lines in out_text and err_text.
  int run(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"snd-song"};
    words.insert(words.end(), args.begin(), args.end());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = snd_song(*volume, words, out, err);
    out_text = read_all(out);
    err_text = read_all(err);
    return code;
  }
  static std::string read_all(std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
    std::fclose(f);
    return text;
  }
  std::string wav(const char* name) const { return (dir / name).string(); }
  static std::vector<uint8_t> bytes_of(const std::string& path) {
    std::vector<uint8_t> bytes;
    test::read_bytes(path, bytes);
    return bytes;
  }

  test::TempDir dir;
  std::vector<uint8_t> ram, driver, set;
  std::optional<test::MemorySectorSource> source;
  std::optional<cd::Iso9660> volume;
  std::string out_text, err_text;
};

TEST(SndSongOptions, ArgumentCases) {
  const std::vector<std::string> five = {"SET.DAT", "0", "0", "0", "10"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> w = five;
    w.insert(w.end(), more.begin(), more.end());
    return parse_snd_song_options(w);
  };
  EXPECT_FALSE(with({}));
  const std::optional<SndSongOptions> mixer = with({"out.wav", "--mixer", "3,4", "--race", "--dry"});
  ASSERT_TRUE(mixer);
  EXPECT_EQ(mixer->mixer_bank, 3);
  EXPECT_EQ(mixer->mixer_entry, 4);
  EXPECT_TRUE(mixer->race && mixer->dry);
  EXPECT_EQ(mixer->out_path, "out.wav");
  const std::optional<SndSongOptions> x = with({"--mixer", "x"});  // x is the sixth positional
  ASSERT_TRUE(x);
  EXPECT_EQ(x->out_path, "x");
  // A value that is no number pair stays a positional, so x and y make seven.
  EXPECT_FALSE(with({"--mixer", "x", "y"}));
  const std::optional<SndSongOptions> driver = with({"a.wav", "--driver", "MY.DAT"});
  ASSERT_TRUE(driver);
  EXPECT_EQ(driver->driver_file, "MY.DAT");
  const std::optional<SndSongOptions> last = with({"--driver"});  // last: positional
  ASSERT_TRUE(last);
  EXPECT_EQ(last->out_path, "--driver");
  const std::optional<SndSongOptions> seconds = parse_snd_song_options({"S", "1", "2", "3", "2.5", "o"});
  ASSERT_TRUE(seconds);
  EXPECT_EQ(seconds->seconds, 2.5);
  EXPECT_EQ(seconds->map, 1);
  EXPECT_EQ(seconds->song, 3);
  // One bad word in each row: a number above 255, a sign, hex, more than 24,000 seconds, an
  // exponent, a point without digits, and a mixer bank above 255. The limits themselves, 255 and
  // 24,000, pass below.
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"S", "256", "0", "0", "1", "o"},
           {"S", "0", "-1", "0", "1", "o"},
           {"S", "0", "0", "0x1", "1", "o"},
           {"S", "0", "0", "0", "24000.5", "o"},
           {"S", "0", "0", "0", "1e3", "o"},
           {"S", "0", "0", "0", ".", "o"},
           {"S", "0", "0", "0", "1", "o", "--mixer", "300,1"},
       })
    EXPECT_FALSE(parse_snd_song_options(bad)) << bad[1] << " " << bad[3] << " " << bad[4];
  EXPECT_TRUE(parse_snd_song_options({"S", "255", "0", "0", "24000", "o"}));
}

TEST_F(SndSongTest, UsageErrorsGiveTwo) {
  ASSERT_TRUE(mount());
  EXPECT_EQ(run({"SET.DAT", "0", "0", "0", "1"}), 2);
  EXPECT_EQ(err_text, kSndSongUsage);
  EXPECT_EQ(run({"SET.DAT", "0", "0", "0", "1", wav("a.wav"), "--mixer", "x"}), 2);  // x: a seventh positional
}

TEST_F(SndSongTest, MissingFilesAndASongThatDoesNotStartGiveOneAndNoFile) {
  ASSERT_TRUE(mount({{"SET.DAT", set}}));
  EXPECT_EQ(run({"SET.DAT", "0", "0", "0", "1", wav("a.wav")}), 1);
  EXPECT_EQ(err_text, "snd-song: cannot read SDDRVS.DAT \n");
  ASSERT_TRUE(mount());
  EXPECT_EQ(run({"NONE.DAT", "0", "0", "0", "1", wav("a.wav")}), 1);
  EXPECT_EQ(err_text, "snd-song: cannot read NONE.DAT \n");
  EXPECT_EQ(run({"SET.DAT", "0", "0", "0", "1", wav("a.wav"), "--race"}), 1);
  EXPECT_EQ(err_text, "snd-song: cannot read ESDDRVS.DAT \n");
  EXPECT_EQ(run({"SET.DAT", "0", "0", "1", "1", wav("a.wav")}), 1);  // song 1 of a bank of one
  EXPECT_EQ(err_text, "snd-song: the song did not start (state 0, status 0x00, errors 00 04 00 00)\n");
  EXPECT_FALSE(std::ifstream(wav("a.wav")).good());
  EXPECT_EQ(run({"SET.DAT", "0", "0", "0", "1", (dir / "no" / "a.wav").string()}), 1);
  EXPECT_EQ(err_text, "snd-song: cannot write " + (dir / "no" / "a.wav").string() + "\n");
}

TEST_F(SndSongTest, ZeroSecondsWritesTheHeaderOnly) {
  ASSERT_TRUE(mount());
  EXPECT_EQ(run({"SET.DAT", "0", "0", "0", "0", wav("z.wav")}), 0);
  EXPECT_EQ(bytes_of(wav("z.wav")), wav_header(0));
  EXPECT_EQ(out_text, "snd-song: SET.DAT map 0 bank 0 song 0: 0.0 s -> " + wav("z.wav") + "\n");
}

TEST_F(SndSongTest, ASongEndingAt2SecondsStopsASecondLaterAndRendersTheSameTwice) {
  ASSERT_TRUE(mount());
  ASSERT_EQ(run({"SET.DAT", "00", "0", "0", "10", wav("a.wav")}), 0) << err_text;
  // The map is printed as typed, 00. The song ends at 2.05 s and the extra second runs out in the
  // 31st tenth, well before the limit of 10 s.
  EXPECT_EQ(out_text, "snd-song: SET.DAT map 00 bank 0 song 0: 3.1 s (song ended) -> " + wav("a.wav") + "\n");
  const std::vector<uint8_t> a = bytes_of(wav("a.wav"));
  // A header of 44 bytes and 31 blocks of 4,410 frames, each frame two 16-bit samples: 546,884
  // bytes.
  ASSERT_EQ(a.size(), 44u + 31 * 4410 * 4);
  // The total of 273,420 samples can pass the 32-bit range, hence 64 bits. A change in the
  // rendered sound that moves the total fails the check below; samples that merely trade places do
  // not.
  int64_t sum = 0;
  for (size_t i = 44; i + 1 < a.size(); i += 2) sum += int16_t(uint16_t(a[i] | a[i + 1] << 8));
  EXPECT_EQ(sum, -9709624);  // the fixture song's render as first made
  ASSERT_EQ(run({"SET.DAT", "0", "0", "0", "10", wav("b.wav")}), 0);
  EXPECT_EQ(bytes_of(wav("b.wav")), a);

  const std::string result = (dir / "wave.txt").string();
  // Python's wave module reads the header independently of wav_header(), so the test needs python3
  // on the path and fails without it.
  const std::string script = "import wave,sys; w=wave.open(sys.argv[1]); "
                             "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())";
  ASSERT_EQ(std::system(("python3 -c " + test::shell_quote(script) + " " + test::shell_quote(wav("a.wav")) + " > " +
                         test::shell_quote(result)).c_str()),
            0);
  std::ifstream text(result);
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line, "2 2 44100 " + std::to_string(31 * 4410));
}

TEST_F(SndSongTest, EffectProgramLoadsBeforeTheSongAndDryTurnsTheEffectsOff) {
  ASSERT_TRUE(mount());
  // Uses the renderer directly because the test looks at its chip, RAM and sample buffer after the
  // run. The option parser takes the words without the command's name.
  SongRenderer renderer(*parse_snd_song_options({"SET.DAT", "2", "0", "0", "0.1", wav("e.wav"), "--dry"}));
  std::FILE* out = std::tmpfile();
  ASSERT_EQ(renderer.run(*volume, out, stderr), 0);
  EXPECT_EQ(read_all(out).substr(0, 36), "snd-song: DSP program: unknown\nsnd-s");
  EXPECT_FALSE(renderer.sound.chip.effects_on);
  // The last of the 1,280 program bytes, (1,279 * 13 + 5) mod 256 = 248, so the copy reached the
  // program's end.
  EXPECT_EQ(renderer.sound.chip.regs[0x700 + 1280 - 1], uint8_t(1279 * 13 + 5));
  EXPECT_EQ(renderer.ram[0x484], 0x10);
  EXPECT_EQ(renderer.sound.out.size(), 2u * 4410);  // the load's samples are dropped
}

TEST(SoundSetFile, LoadsTheEntriesInSoundRamInTheirPlaces) {
  std::vector<uint8_t> file = table_file({{0x05A00100, {1, 2, 3}},
                                          {0x05A00200, std::vector<uint8_t>(3000, 7), true},  // skipped
                                          {0x05A00300, {4, 5}},
                                          {0x05900000, {6}},          // below sound RAM
                                          {0x05A80000, {8}},          // past its end
                                          {0x05A7FFFF, {9, 9, 9}}});  // the part that fits
  // Entries 0 to 5 are used and entry 6 is zero, the end mark. Entry 7 gets a nonzero address,
  // which must make no difference.
  file[16 * 7] = 0x05;  // after the end mark: not read
  std::vector<uint8_t> ram(SoundSystem::kRamSize);
  load_sound_set_file(file, ram);
  EXPECT_EQ(slice(ram, 0x100, 0x103), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(ram[0x200], 0);
  EXPECT_EQ(slice(ram, 0x300, 0x302), (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(ram[0x7FFFF], 9);
  // A total of 24 over the whole of sound RAM shows that the skipped and out-of-range entries
  // wrote nothing anywhere.
  EXPECT_EQ(std::accumulate(ram.begin(), ram.end(), 0), 1 + 2 + 3 + 4 + 5 + 9);
  // The last block holds just the last entry's three bytes; without them, even the one byte that
  // would fit is not loaded.
  file.resize(file.size() - 2048);  // the last entry's data cut off
  std::vector<uint8_t> cut(SoundSystem::kRamSize);
  load_sound_set_file(file, cut);
  EXPECT_EQ(cut[0x7FFFF], 0);
  load_sound_set_file(std::vector<uint8_t>(20, 0x05), cut);  // a table cut off inside an entry
}

TEST(WavFile, HeaderByteForByteAndNoFileOnFailure) {
  // With 8 data bytes the RIFF size is 8 + 36 = 44. The rate is 0xAC44 = 44,100 and the byte rate
  // 0x2B110 = 176,400, which is 44,100 * 4.
  EXPECT_EQ(wav_header(8), (std::vector<uint8_t>{'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                                  16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0,
                                                  4, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0}));
  test::TempDir dir;
  const std::string path = (dir / "s.wav").string();
  ASSERT_TRUE(write_wav(path, {1, -2, 0x1234, -32768}));
  std::vector<uint8_t> bytes;
  test::read_bytes(path, bytes);
  EXPECT_EQ(slice(bytes, 44, 52), (std::vector<uint8_t>{1, 0, 0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80}));
  EXPECT_FALSE(write_wav((dir / "none" / "s.wav").string(), {1, 2}));
  // A disk that fills up: the file size limit makes the writes fail; no partial file is left.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Passing the file size limit raises SIGXFSZ, which ends the process by default; with the signal
  // ignored, the write fails with an error instead.
  void (*const old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = write_wav(path, std::vector<int16_t>(100000));
  // The limit and the handler go back before the checks, so the rest of the test program runs
  // without them whatever the result.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  // The first write_wav() left a good file at this path, so this also shows that the old file is
  // gone.
  EXPECT_FALSE(std::ifstream(path).good());
}

}  // namespace
}  // namespace kelvarn::sound
