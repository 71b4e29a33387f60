// Finding the disc image in real folders: the rules' order, the listing beside the executable,
// the development tree and the failure text.
#include "app/disc_search.h"

#include <gtest/gtest.h>

#include "support/disc_builder.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {
namespace fs = std::filesystem;

// Each test starts with an executable folder two levels below the temporary folder and with a
// current folder off to the side, so walking up from the executable can't pass through cwd. The
// settings folder is only named here, not created.
class DiscSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = dir / "games" / "kelvarn";
    fs::create_directories(exe);
    fs::create_directories(dir / "cwd");
    in.exe_folder = exe;
    in.current_folder = dir / "cwd";
    in.settings_folder = dir / "settings";
  }
  // One byte is enough because the search only asks whether a file is there. ASSERT_TRUE returns
  // from this helper alone, so after a failed write the calling test still runs on.
  void touch(const fs::path& p) { ASSERT_TRUE(test::write_bytes(p, {1})); }

  test::TempDir dir;
  fs::path exe;
  DiscSearchInputs in;
};

TEST_F(DiscSearchTest, NamedImageWinsEvenWhenMissing) {
  touch(exe / kDiscTitleName);
  in.disc_option = (dir / "missing.chd").string();
  // The environment names a file that exists, and the same file lies beside the executable, so
  // falling through to a later rule would show up as a found image.
  in.environment = (exe / kDiscTitleName).string();
  DiscSearch s = find_disc_image(in);
  EXPECT_FALSE(s.found);
  EXPECT_EQ(s.source, "--disc");
  EXPECT_EQ(s.message, "--disc names " + in.disc_option + ", which is not a file");
  EXPECT_EQ(s.looked_at, std::vector<fs::path>{in.disc_option});

  in.disc_option.clear();
  s = find_disc_image(in);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.source, "KELVARN_DISC");

  in.environment.clear();
  // A relative path from the settings counts from the settings folder, not the current one, and
  // comes back with its ".." resolved.
  in.settings_disc = "images/../images/game.chd";
  touch(dir / "settings" / "images" / "game.chd");
  s = find_disc_image(in);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.source, "settings");
  EXPECT_EQ(s.path, dir / "settings" / "images" / "game.chd");

  in.settings_disc = (dir / "settings").string();  // a folder is not an image
  // The title image is still beside the executable from the start of the test, so a bad name in
  // the settings isn't passed over either.
  EXPECT_FALSE(find_disc_image(in).found);
}

TEST_F(DiscSearchTest, ImagesBesideTheExecutable) {
  // A lone .chd is taken whatever its name or case. The listing adds one pattern entry to
  // looked_at, after the title name.
  touch(exe / "Game.CHD");
  DiscSearch s = find_disc_image(in);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.path, exe / "Game.CHD");
  EXPECT_EQ(s.source, "beside the exe");
  EXPECT_EQ(s.looked_at, (std::vector<fs::path>{exe / kDiscTitleName, exe / "*.chd"}));

  // With two candidates and neither carrying the title name, the search refuses to choose.
  touch(exe / "other.chd");
  s = find_disc_image(in);
  EXPECT_FALSE(s.found);
  EXPECT_EQ(s.message, std::string("2 .chd files beside kelvarn and none named ") + kDiscTitleName +
                           "; set disc= to the one to play");

  // The title name is tried before the folder is listed, so the other two images no longer matter
  // and looked_at stops at one entry.
  touch(exe / kDiscTitleName);
  s = find_disc_image(in);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.path, exe / kDiscTitleName);
  EXPECT_EQ(s.looked_at.size(), 1u);
}

TEST_F(DiscSearchTest, DevelopmentTreeAboveTheExecutable) {
  const fs::path dev = fs::path("local") / kDiscTitleName;
  // The image is two levels above the executable, so the walk tries games/kelvarn, then games,
  // then the temporary folder.
  touch(dir / dev);
  in.current_folder = exe;
  DiscSearch s = find_disc_image(in);
  ASSERT_TRUE(s.found);
  EXPECT_EQ(s.source, "dev tree");
  EXPECT_EQ(s.path, dir / dev);
  // The current folder's candidate equals the executable folder's: looked at once.
  EXPECT_EQ(s.looked_at, (std::vector<fs::path>{exe / kDiscTitleName, exe / "*.chd", exe / dev,
                                                dir / "games" / dev, dir / dev}));
}

TEST_F(DiscSearchTest, NothingFoundExplainsWhereItLooked) {
  // The parent of "/" is "/" again, so the upward walk has to end there. This searches the host's
  // real root, and the test needs it to hold no image.
  in.exe_folder = "/";
  in.current_folder = dir / "cwd";
  DiscSearch s = find_disc_image(in);
  ASSERT_FALSE(s.found);
  const fs::path dev = fs::path("local") / kDiscTitleName;
  EXPECT_EQ(s.looked_at.back(), fs::path("/") / dev);  // the root itself is the executable's folder here
  // Fixed places make the whole text comparable; the empty message gives the plain "found."
  // opening.
  s.looked_at = {"/a.chd", "/b/*.chd"};
  EXPECT_EQ(no_disc_text(s, "/home/u/kelvarn.ini"),
            "No disc image found.\nKelvarn needs your own Quav Murvo Championship (USA) disc image as a .chd file. "
            "Either put it beside kelvarn, or set its full path in /home/u/kelvarn.ini (section [game], disc = "
            "/path/to/image.chd).\nLooked at:\n  /a.chd\n  /b/*.chd\n");
  // A message goes after a colon instead. The first line is 64 characters, and its newline and
  // "Kelv" make 69.
  s.message = "settings names /x.chd, which is not a file";
  EXPECT_EQ(no_disc_text(s, "k.ini").substr(0, 69),
            "No disc image found: settings names /x.chd, which is not a file.\nKelv");
}

TEST_F(DiscSearchTest, CommandDiscPath) {
  // A path given by either argument is returned as it stands, though the test creates neither
  // file.
  EXPECT_EQ(command_disc_path("a.chd", "b.chd", exe), "a.chd");
  EXPECT_EQ(command_disc_path("", "b.chd", exe), "b.chd");
  const std::string relative = std::string("local/") + kDiscTitleName;
  EXPECT_EQ(command_disc_path("", "", exe), relative);  // nothing anywhere: the reader reports it
  fs::create_directories(dir / "local" / kDiscTitleName);  // anything at the path counts
  EXPECT_EQ(command_disc_path("", "", exe), (dir / relative).string());
}

TEST(ChdExtension, LowerCasedExtensionOnly) {
  // Only the last suffix counts: "a.chd.bak" ends in .bak, and "chd" without a dot has no
  // extension.
  EXPECT_TRUE(has_chd_extension("x/Game.CHD"));
  EXPECT_TRUE(has_chd_extension("a.chd"));
  EXPECT_FALSE(has_chd_extension("a.chd.bak"));
  EXPECT_FALSE(has_chd_extension("chd"));
}

}  // namespace
}  // namespace kelvarn::app
