// boot_and_run over a synthetic game disc made with genisoimage and chdman: the first-program
// check, what the loop prepares before it enters the game, and the real entry running until the
// first routine without a port stops it.
#include <cstring>

#include "cd/chd_disc.h"
#include "game/boot_and_run.h"
#include "machine/devices.h"
#include "port_test_support.h"
#include "support/game_disc.h"
#include "support/temp_dir.h"

namespace kelvarn::game {
namespace {

class BootAndRunTest : public PortTest {
 protected:
  // A CHD game disc: the IP.BIN in its system area and the first program as its first root file.
  bool open_disc(const std::string& first_file, uint32_t first_read, std::vector<uint8_t> program) {
    std::string error;
    test::DiscOptions options;
    options.system_area = test::make_ip_bin(0x1000, first_read);
    const auto path = test::make_disc_chd({{first_file, std::move(program)}, {"SOUND.BIN", {9, 9}}}, work.path(),
                                          error, options);
    if (path.empty()) return ADD_FAILURE() << error, false;
    disc = cd::open_chd(path.string(), error);
    if (!disc) return ADD_FAILURE() << error, false;
    files = cd::open_iso9660(*disc, error);
    if (!files) return ADD_FAILURE() << error, false;
    return true;
  }
  bool run(std::string& error, const GameEntry& entry) {
    return boot_and_run(m, disc->tracks(), *disc, *files, error, entry);
  }

  test::TempDir work;
  std::unique_ptr<cd::ChdDisc> disc;
  std::optional<cd::Iso9660> files;
};

GameEntry never_entered() {
  return {[] { ADD_FAILURE() << "entered"; }, [] {}, [] {}};
}

TEST_F(BootAndRunTest, RefusesAFirstProgramThatIsNotTheGames) {
  struct Case {
    const char* file;
    uint32_t first_read;
    const char* error;
  };
  for (const Case& c : {Case{"0MURVO.DAT", 0x06010000, "unexpected first program 0MURVO.DAT (this port is for Quav Murvo Championship USA)"},
                        Case{"0GAME.BIN", 0x06004000, "unexpected first program 0GAME.BIN (this port is for Quav Murvo Championship USA)"}}) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(open_disc(c.file, c.first_read, {1, 2, 3, 4}));
    std::string error;
    EXPECT_FALSE(run(error, never_entered()));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(BootAndRunTest, PreparesTheMachineThenEntersTheGame) {
  std::vector<uint8_t> program(0x3000);
  for (size_t i = 0; i < program.size(); ++i) program[i] = uint8_t(i ^ 0x5A);
  ASSERT_TRUE(open_disc("0MURVO.DAT", 0x06004000, program));
  bool entered = false;
  GameEntry entry{[&] {
                    entered = true;
                    EXPECT_EQ(std::memcmp(m.host_pointer(0x06004000, 0x3000), program.data(), program.size()), 0);
                    EXPECT_EQ(m.devices.size(), 10u);
                    EXPECT_EQ(m.cd.toc[1].start, 150u);
                    EXPECT_EQ(m.cd.toc[1].end, 150u + disc->tracks().front().frames);
                    EXPECT_STREQ(m.handlers.at(0x06004000).name, "f_06004000");
                    EXPECT_STREQ(m.handlers.at(0x060A0000).name, "f_060a0000");
                    EXPECT_STREQ(m.handlers.at(0x1100).name, "bios-set-jov-vector");
                    EXPECT_TRUE(m.handlers.count(0x0601DB62));
                    throw orv::Machine::StopRun{};
                  },
                  [] {}, [] {}};
  std::string error;
  EXPECT_TRUE(run(error, entry)) << error;
  EXPECT_TRUE(entered);
}

TEST_F(BootAndRunTest, RealEntryRunsUntilTheFirstRoutineWithoutAPort) {
  // The game's V-Blank-OUT state table gives selector 2 its ending state (0x06005198).
  std::vector<uint8_t> program(0x2000);
  program[0x118F] = 0x06005198 - 0x06005166;
  ASSERT_TRUE(open_disc("0MURVO.DAT", 0x06004000, program));
  std::string error;
  try {
    boot_and_run(m, *disc, *files, error);
    ADD_FAILURE() << "the run ended: " << error;
  } catch (const orv::FatalError& e) {
    // Past the sound stream reset, the first blank-out wait, the replay cameras' data load and the
    // power-on defaults, into the main loop: its first V-Blank-IN state is looked up in this
    // program's empty jump table, which sends it to the table's base.
    EXPECT_EQ(e.message, "call to unported code at 0x06004D04 (field 3)");
  }
  EXPECT_EQ(m.read32(0x06040008), 0x70776F6Eu);  // the power-on defaults wrote "pwon"
}

}  // namespace
}  // namespace kelvarn::game
