/*
 * Exercises the file helpers on real files in a temporary folder: replacing atomically, writing in
 * place, creating without overwriting, and reading up to a limit. The tests compare the returned
 * result and error text with what is then on disk; listing the folder as well as reading the
 * target exposes a leftover temporary file. The permission test needs a forked child, whose
 * verdict comes back as an exit code.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "files/file_io.h"
#include "support/host_temp_folder.h"

namespace kelvarn::files {
namespace {

using FileIo = HostTempFolder;

// Runs the check in a child process that may not write where the folder's mode forbids it, even
// when the tests run as root; returns the child's exit code.
int run_unprivileged(const std::function<int()>& check) {
  // The child leaves through _exit, so it neither returns into the test runner nor runs the exit
  // handlers it shares with the parent.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first: once the user id is given up, the process may no longer change its
    // group. Code 99 sets a failed switch apart from the check's own results.
    if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
      ::_exit(99);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, so a crash cannot pass for the 0 of success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileIo, WriteCreatesFoldersReplacesAndLeavesNoTemporaryFile) {
  const std::string target = path("local/run/x.bin");
  std::string error;
  // The explicit length keeps the zero byte and what follows it; without it the string would end
  // after "a".
  const std::string bytes("a\0b\r\n", 5);
  ASSERT_TRUE(write_file_atomically(target, bytes, error)) << error;
  EXPECT_EQ(contents(target), bytes);
  ASSERT_TRUE(write_file_atomically(target, "new", error)) << error;
  EXPECT_EQ(contents(target), "new");
  ASSERT_TRUE(write_file_atomically(target, "", error)) << error;
  EXPECT_EQ(contents(target), "");
  EXPECT_EQ(names_in(path("local/run")), std::vector<std::string>{"x.bin"});
}

TEST_F(FileIo, WriteWithoutFolderPartUsesTheCurrentFolder) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(root_);
  std::string error;
  // The result is only stored here: a failing ASSERT returns at once and would leave the process
  // in the temporary folder for later tests.
  bool written = write_file_atomically("plain.ini", "x = 1\n", error);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(names_in(root_.string()), std::vector<std::string>{"plain.ini"});
}

TEST_F(FileIo, FolderThatCannotBeMadeWritesNothing) {
  // A regular file named like the needed parent folder makes creating local/logs fail.
  put(path("local"), "a file in the way");
  const std::string target = path("local/logs/a.ini");
  std::string error;
  EXPECT_FALSE(write_file_atomically(target, "x", error));
  EXPECT_TRUE(error.starts_with("cannot make the folder of " + target + ": ")) << error;
  EXPECT_EQ(contents(path("local")), "a file in the way");
  EXPECT_EQ(names_in(root_.string()), std::vector<std::string>{"local"});
}

TEST_F(FileIo, FailedReplaceRemovesTheTemporaryFile) {
  // A folder cannot be replaced by a file: the rename fails after the temporary file is complete.
  const std::string target = path("kelvarn.ini");
  std::filesystem::create_directory(target);
  put(path("kelvarn.ini/inner"), "kept");
  std::string error;
  EXPECT_FALSE(write_file_atomically(target, "x", error));
  EXPECT_EQ(error, "cannot replace " + target + ": Is a directory");
  EXPECT_EQ(names_in(root_.string()), std::vector<std::string>{"kelvarn.ini"});
  EXPECT_EQ(contents(path("kelvarn.ini/inner")), "kept");
}

TEST_F(FileIo, ReadOnlyFolderKeepsTheOldFile) {
  const std::string folder = path("ro");
  const std::string target = folder + "/kelvarn.sav";
  std::filesystem::create_directory(folder);
  put(target, "old save");
  ::chmod(folder.c_str(), 0555);
  // The exit code tells the failures apart: 1 means the write went through, 2 that the error text
  // was wrong.
  int code = run_unprivileged([&] {
    std::string error;
    if (write_file_atomically(target, "new save", error)) return 1;
    bool named = error.starts_with("cannot open " + target + ".tmp");
    return named && error.ends_with(" to write: Permission denied") ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(contents(target), "old save");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"kelvarn.sav"});
}

TEST_F(FileIo, WholeFileWriteTruncatesInPlace) {
  const std::string target = path("dump.bin");
  // The old content is longer than the new, so a write that did not truncate would leave its tail
  // behind.
  put(target, "a much longer old content");
  std::string error;
  ASSERT_TRUE(write_whole_file(target, "new", 3, error)) << error;
  EXPECT_EQ(contents(target), "new");
  // Unlike the atomic writers, this one does not create missing folders.
  EXPECT_FALSE(write_whole_file(path("none/dump.bin"), "x", 1, error));
  EXPECT_EQ(error, "cannot open " + path("none/dump.bin") + " to write: No such file or directory");
}

TEST_F(FileIo, ANewFileIsWrittenWholeAndNeverOverAnOlderOne) {
  std::string error;
  EXPECT_EQ(write_new_file_atomically(path("copy.bad"), "first", 5, error), NewFile::written) << error;
  EXPECT_EQ(write_new_file_atomically(path("copy.bad"), "second", 6, error), NewFile::exists);
  EXPECT_EQ(contents(path("copy.bad")), "first");
  EXPECT_EQ(write_new_file_atomically(path("none/sub/copy.bad"), "x", 1, error), NewFile::written) << error;
  EXPECT_EQ(names_in(root_.string()), (std::vector<std::string>{"copy.bad", "none"}));  // no temporary file left
}

TEST_F(FileIo, ReadFileReadsOnlyRegularFilesWithinTheLimit) {
  // With "end" the file has 100003 bytes, exactly the limit passed below; "end!" makes it one too
  // many.
  const std::string bytes(100000, '\0');
  put(path("empty"), "");
  put(path("big"), bytes + "end");
  put(path("over"), bytes + "end!");
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);  // no writer: an open that waits never returns
  struct Case {
    std::string file;
    bool read;
    std::string result;  // the bytes, or the cause
  };
  const Case cases[] = {
      {path("empty"), true, ""},
      {path("big"), true, bytes + "end"},  // exactly the limit
      {path("over"), false, "larger than 100003 bytes"},
      {path("missing.ini"), false, "No such file or directory"},
      {root_.string(), false, "not a regular file"},
      {path("fifo"), false, "not a regular file"},
      {"/dev/zero", false, "not a regular file"},
  };
  for (const Case& c : cases) {
    // The stale text shows that a successful read replaces the output, even with nothing for the
    // empty file, and that a refused one leaves it alone.
    std::string out = "stale", error;
    EXPECT_EQ(read_file(c.file, 100003, out, error), c.read) << c.file;
    EXPECT_EQ(c.read ? out : error, c.result) << c.file;
    if (!c.read) EXPECT_EQ(out, "stale") << c.file;
  }
}

}  // namespace
}  // namespace kelvarn::files
