/*
 * Builds what a run needs without real media: a disc image that passes the boot's checks and a
 * tiny game loop in place of the real program. RunFixture ties them together by calling the run
 * command with captured output streams. Discs are costly to make, so they are cached for the life
 * of the process, while the machine is reset around each test. The game keeps its progress in
 * guest memory, which lets snapshots and repeated runs work.
 */
#include "run_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <map>
#include <sstream>

#include "app/run_command.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "machine/machine.h"
#include "rhi/lavapipe.h"
#include "support/disc_builder.h"

namespace kelvarn::app {

namespace {

// Sector 0 of the data track: the boot header with its IP.BIN size and first-read address.
std::vector<uint8_t> system_area(uint32_t first_read) {
  // Sixteen sectors of 2048 bytes, 32768 in all. Apart from the three fields filled in below, it
  // stays zero.
  std::vector<uint8_t> area(16 * 2048, 0);
  const std::string hardware = "QUAV QUAVORVANE ";
  std::copy(hardware.begin(), hardware.end(), area.begin());
  orv::store_be32(area.data() + 0xE0, 0x1000);
  orv::store_be32(area.data() + 0xF0, first_read);
  return area;
}

constexpr uint32_t kModePointer = 0x060A001C;
constexpr uint32_t kFrameCounter = 0x060AA168;
constexpr uint32_t kFrameWait = 0x060AA800;
constexpr uint32_t kPlayerPad = 0x060B0114;

// The game's whole state lives in guest memory, so a restored snapshot goes on where it was.
void play_frames(uint32_t fatal_at, const std::function<void(uint32_t frame)>& each_frame) {
  orv::Machine& m = orv::Machine::instance();
  // There is no exit condition: the loop ends when one of the calls in it throws or ends the
  // process.
  for (;;) {
    const uint32_t frame = m.read32(kFrameCounter);
    if (fatal_at != 0 && frame == fatal_at) orv::raise_fatal("0x06004000: synthetic game stops");
    if (each_frame) each_frame(frame);
    m.write32(kModePointer, frame < 5 ? 0x06004000 : 0x06011170);
    m.write16(kPlayerPad, m.pads[0]);
    m.write8(kFrameWait, frame & 1);
    // Together with the wait byte this marks where a snapshot may resume: never in the menu
    // frames, where it is 0, and in race frames when the wait byte is 0, which is at even frames.
    m.frame_point = frame < 5 ? 0 : 0x06011170;
    // Counted before the blank, so state saved during the blank already holds the next frame's
    // number and a restored run does not play this frame twice.
    m.write32(kFrameCounter, frame + 1);
    orv::vblank_out(m);
    orv::vblank_in(m);
  }
}

// The images' folder, removed at exit only by the process that made it: a forked death test that
// ends through exit must not take the images away from the tests after it.
struct DiscFolder {
  // A plain pointer, so that the destructor can choose to leave the folder alone. A member object
  // would be deleted in a forked child too.
  test::TempDir* dir = new test::TempDir;
  pid_t owner = getpid();
  ~DiscFolder() {
    if (getpid() == owner) delete dir;
  }
};

}  // namespace

const SyntheticDisc& synthetic_disc(uint32_t first_read) { return synthetic_disc_with({}, first_read); }

const SyntheticDisc& synthetic_disc_with(const std::vector<test::DiscFile>& extra_files, uint32_t first_read) {
  static std::map<std::pair<uint32_t, size_t>, SyntheticDisc> discs;
  static DiscFolder folders;
  const test::TempDir& work = *folders.dir;
  // The key holds the number of extra files, not their contents: a second list of the same length
  // gets the disc of the first. Entries of a map do not move, so references handed out earlier
  // stay valid.
  SyntheticDisc& d = discs[{first_read, extra_files.size()}];
  // An entry without a disc is a new one or an earlier failure, and both are built from here.
  if (d.disc) return d;
  std::string error;
  std::vector<test::DiscFile> files = {{"0MURVO.DAT", std::vector<uint8_t>(0x3000, 0x09)},
                                       {"DATA/TRACK.BIN", std::vector<uint8_t>(100, 1)}};
  files.insert(files.end(), extra_files.begin(), extra_files.end());
  test::DiscOptions options;
  options.system_area = system_area(first_read);
  // The address is written in decimal: 0x06004000 without extra files gives 100679680-0.
  const std::filesystem::path folder = work / (std::to_string(first_read) + "-" + std::to_string(extra_files.size()));
  std::filesystem::create_directories(folder);
  d.path = test::make_disc_chd(files, folder, error, options);
  EXPECT_FALSE(d.path.empty()) << error;
  d.disc = cd::open_chd(d.path.string(), error);
  EXPECT_TRUE(d.disc) << error;
  // The expectations here do not stop the function, so a disc that failed to open is skipped and
  // returned incomplete. Callers have to check disc and files.
  if (d.disc) d.files = cd::open_iso9660(*d.disc, error);
  EXPECT_TRUE(d.files) << error;
  return d;
}

game::GameEntry synthetic_game(uint32_t fatal_at, std::function<void(uint32_t frame)> each_frame) {
  const auto frames = [fatal_at, each_frame] { play_frames(fatal_at, each_frame); };
  // The same loop serves as both of the first two functions, because it finds its place from the
  // frame counter in guest memory.
  return {frames, frames, [] {}};
}

void use_software_gpu() {
  tovrel::rhi::test::useLavapipe();
  // The driver asks for a display server; without a runtime folder it says so on standard error.
  setenv("XDG_RUNTIME_DIR", std::filesystem::temp_directory_path().c_str(), 0);
}

void RunFixture::SetUp() {
  use_software_gpu();
  // Some tests call SetUp again between runs. That gives a fresh machine but keeps the same
  // temporary folder.
  orv::Machine::reset_for_tests();
  out = temp / "out";
}

void RunFixture::TearDown() { orv::Machine::reset_for_tests(); }

int RunFixture::run(std::vector<std::string> words, const game::GameEntry& entry) {
  return run(std::move(words), entry, run_picture_seam());
}

int RunFixture::run(std::vector<std::string> words, const game::GameEntry& entry, const PictureSeam& seam) {
  const SyntheticDisc& d = synthetic_disc();
  // -1 is none of the exit codes the tests expect, so a broken disc cannot pass for a result of
  // the command.
  if (!d.disc || !d.files) return -1;
  words.insert(words.begin(), {"run", "--saveram", (temp / "no-saveram.bin").string()});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = run_command(*d.disc, *d.files, words, entry, seam);
  stderr_text = testing::internal::GetCapturedStderr();
  stdout_text = testing::internal::GetCapturedStdout();
  return code;
}

int RunFixture::run_shell(const std::string& command) {
  // The redirections are added to the end of the text, so command should be a single command: of
  // "a; b" they would cover b alone.
  const std::string redirected = command + " >" + test::shell_quote((temp / "stdout").string()) + " 2>" +
                                 test::shell_quote((temp / "stderr").string());
  const int status = std::system(redirected.c_str());
  stdout_text = file(temp / "stdout");
  stderr_text = file(temp / "stderr");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path RunFixture::kelvarn_program() {
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "app" / "kelvarn";
  EXPECT_TRUE(std::filesystem::exists(program)) << program << " is built with the kelvarn target";
  return program;
}

std::string RunFixture::file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string and no error, so callers cannot tell it
  // from an empty file.
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kelvarn::app
