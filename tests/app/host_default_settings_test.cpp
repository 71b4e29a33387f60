/*
 * Calls the default-settings command in the test's own process and checks its return code, its
 * output and the files it leaves: 0 after writing, 1 when the folder can't be made, 2 for a wrong
 * number of arguments. The streams are captured around the calls because silence or the message is
 * part of the result.
 */
#include "app/default_settings.h"
#include "host_default_ini.h"
#include "support/host_temp_folder.h"

namespace kelvarn::app {
namespace {

using DefaultSettingsCommand = HostTempFolder;

TEST_F(DefaultSettingsCommand, WritesTheDefaultFileSilently) {
  const std::string file = path("new/kelvarn.ini");
  put(path("old.ini"), "; user text\n[video]\nhud = fixed\n");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The command's own name is the first list element. The folder "new" doesn't exist yet, so the
  // command has to make it.
  EXPECT_EQ(default_settings_command({"default-settings", file}), 0);
  EXPECT_EQ(default_settings_command({"default-settings", path("old.ini")}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(contents(file), kDefaultSettingsFile);
  EXPECT_EQ(contents(path("old.ini")), kDefaultSettingsFile);  // replaced, not merged
}

TEST_F(DefaultSettingsCommand, ReportsAWriteFailure) {
  // A plain file stands where the folder is needed; its contents are checked afterwards to show it
  // was left alone.
  put(path("blocker"), "");
  const std::string file = path("blocker/kelvarn.ini");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(default_settings_command({"default-settings", file}), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("kelvarn: cannot make the folder of " + file + ": ")) << err;
  EXPECT_EQ(err.back(), '\n');
  EXPECT_EQ(contents(path("blocker")), "");
}

TEST_F(DefaultSettingsCommand, NeedsExactlyOnePath) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(default_settings_command({"default-settings"}), 2);
  EXPECT_EQ(default_settings_command({"default-settings", path("a"), path("b")}), 2);
  EXPECT_TRUE(::testing::internal::GetCapturedStderr().starts_with("usage: kelvarn "));
  // Neither refused call may create a file, not even at the first of two paths.
  EXPECT_EQ(names_in(root_.string()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelvarn::app
