// The saves survive whatever ends play: a game that writes a new save every field is killed at
// random moments, and stops with a fatal error, and the save file left behind always loads and
// holds one whole save the game wrote.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "app/crash_report.h"
#include "game/ket_library.h"
#include "machine/guest_math.h"
#include "play_fixture.h"
#include "support/disc_builder.h"

namespace kelvarn::app {
namespace {

constexpr uint32_t kRecord = 0x060C0000;
constexpr uint32_t kData = 0x060C0100;
constexpr uint32_t kDataSize = 600;

uint8_t data_byte(uint32_t frame, uint32_t i) { return uint8_t(frame * 31 + i * 7); }

// Writes the save "FRAMES" through the backup library: the frame number, then bytes made from it.
void write_frame_save(uint32_t frame) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < game::KetDirRecord::kBytes; ++i) m.write8(kRecord + i, 0);
  const std::string name = "FRAMES";
  for (size_t i = 0; i < name.size(); ++i) m.write8(kRecord + uint32_t(i), uint8_t(name[i]));
  m.write32(kRecord + game::KetDirRecord::kSize, kDataSize);
  m.write32(kData, frame);
  for (uint32_t i = 4; i < kDataSize; ++i) m.write8(kData + i, data_byte(frame, i));
  ASSERT_EQ(game::ket_write(game::kInternalDevice, kRecord, kData, 0), game::kKetDone);
}

class PlaySavesTest : public PlayFixture {
 protected:
  // Loads the save file into the backup library and checks that it is one the game wrote;
  // returns that save's frame, -1 when it is not one.
  int64_t saved_frame() {
    std::vector<uint8_t> bytes;
    if (!test::read_bytes(save_file(), bytes)) return -1;
    reset_saves();
    std::string error;
    std::vector<std::string> dropped;
    EXPECT_TRUE(game::parse_save_image(bytes, error, dropped)) << error;
    EXPECT_TRUE(dropped.empty());
    const auto& saves = game::save_devices()[game::kInternalDevice].saves;
    const auto save = saves.find("FRAMES");
    if (saves.size() != 1 || save == saves.end() || save->second.data.size() != kDataSize) return -1;
    const std::vector<uint8_t>& data = save->second.data;
    const uint32_t frame = orv::load_be32(data.data());
    for (uint32_t i = 4; i < kDataSize; ++i)
      if (data[i] != data_byte(frame, i)) return -1;
    std::vector<uint8_t> again;
    EXPECT_TRUE(game::build_save_image(again, error)) << error;
    EXPECT_TRUE(again == bytes) << "the file is the whole image of that save";
    return frame;
  }

  // play in this process as the program would run it, without a field limit unless given.
  int play_here(std::vector<std::string> words) {
    words.insert(words.begin(), {"play", "--settings", settings_file(), "--saveram", (temp / "none.bin").string()});
    PlaySettings settings = load_play_settings(words);
    const SyntheticDisc& disc = synthetic_disc();
    return app::play(*disc.disc, *disc.files, words, std::move(settings), {"kelvarn"}, fake_host());
  }
};

TEST_F(PlaySavesTest, SavesSurviveAKillAtAnyMoment) {
  const SyntheticDisc& disc = synthetic_disc();
  ASSERT_TRUE(disc.disc && disc.files);
  entry = synthetic_game(0, write_frame_save);
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 20; ++round) {
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      _exit(play_here({}) == 0 ? 10 : 11);
    }
    // Kill it at a random moment once it has written its first save.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(save_file()) && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int wait_us = int(random() % 30'000);
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(wait_us) + " us");
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
    EXPECT_GE(saved_frame(), 0);
  }
}

TEST_F(PlaySavesTest, AFatalErrorAfterASaveEndsWithThreeAndKeepsTheSave) {
  const SyntheticDisc& disc = synthetic_disc();
  ASSERT_TRUE(disc.disc && disc.files);
  entry = synthetic_game(7, write_frame_save);
  const std::filesystem::path work = temp.path();
  EXPECT_EXIT(
      {
        if (chdir(work.c_str()) != 0) std::_Exit(9);
        install_machine_crash_reports();  // as the program's main does
        play_here({});
        std::_Exit(8);
      },
      testing::ExitedWithCode(3), "kelvarn: 0x06004000: synthetic game stops\ncrash report: ");
  EXPECT_EQ(saved_frame(), 6);
  std::vector<std::filesystem::path> reports;
  for (const auto& item : std::filesystem::directory_iterator(work / "local" / "logs")) reports.push_back(item.path());
  ASSERT_EQ(reports.size(), 1u);
  std::vector<uint8_t> report;
  ASSERT_TRUE(test::read_bytes(reports[0], report));
  EXPECT_NE(std::string(report.begin(), report.end()).find("field: 7\nrecent calls:"), std::string::npos);
}

}  // namespace
}  // namespace kelvarn::app
