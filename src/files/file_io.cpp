#include "files/file_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace kelvarn::files {
namespace {

std::string errno_text(int code) { return std::generic_category().message(code); }

int open_file(const std::string& path, int flags) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes the bytes into an open file, forces them to the disk and closes it, on every path.
bool fill_and_close(int fd, const std::string& path, const void* data, std::size_t size, std::string& error) {
  bool ok = write_fully(fd, {static_cast<const char*>(data), size}) && ::fsync(fd) == 0;
  int code = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (!ok) error = "cannot write " + path + ": " + errno_text(code);
  return ok;
}

// A name beside the target that no other writer picks: the path, ".tmp" and a random 64-bit number.
bool temporary_path(const std::string& path, std::string& out, std::string& error) {
  uint32_t halves[2];
  if (::getrandom(halves, sizeof halves, 0) != ssize_t(sizeof halves)) {
    error = "cannot pick a temporary name for " + path + ": " + errno_text(errno);
    return false;
  }
  out = path + ".tmp" + std::to_string(uint64_t(halves[0]) << 32 ^ halves[1]);
  return true;
}

// Makes the rename itself durable: the folder's entry is forced to the disk as well.
bool sync_folder(const std::filesystem::path& folder, const std::string& path, std::string& error) {
  std::string name = folder.empty() ? std::string(".") : folder.string();
  int fd = open_file(name, O_RDONLY | O_DIRECTORY);
  bool ok = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP);
  int code = errno;
  if (fd >= 0) ::close(fd);
  if (!ok) error = "cannot sync the folder of " + path + ": " + errno_text(code);
  return ok;
}

// The first half of both atomic writes: the folders of the path, then the bytes in a fresh
// temporary file beside it, on the disk. On failure no temporary file is left.
bool write_temporary(const std::string& path, const void* data, std::size_t size, std::string& temp,
                     std::string& error) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the folder of " + path + ": " + ec.message();
    return false;
  }
  if (!temporary_path(path, temp, error)) return false;
  // Created exclusively: an existing file or link of that name is never written through.
  int fd = open_file(temp, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) {
    error = "cannot open " + temp + " to write: " + errno_text(errno);
    return false;
  }
  if (!fill_and_close(fd, temp, data, size, error)) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool read_file(const std::string& path, std::size_t limit, std::string& out, std::string& error) {
  // Opened without blocking, so that a pipe without a writer is refused instead of waited on.
  int fd = open_file(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    error = errno_text(errno);
    return false;
  }
  const std::string too_large = "larger than " + std::to_string(limit) + " bytes";
  struct stat status;
  std::string refusal;
  if (::fstat(fd, &status) != 0) refusal = errno_text(errno);
  else if (!S_ISREG(status.st_mode)) refusal = "not a regular file";
  else if (uint64_t(status.st_size) > limit) refusal = too_large;
  std::string bytes;
  char chunk[65536];
  while (refusal.empty()) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refusal = errno_text(errno);
    if (n <= 0) break;
    // A file that grows while it is read is held to the same limit.
    if (std::size_t(n) > limit - bytes.size()) refusal = too_large;
    else bytes.append(chunk, std::size_t(n));
  }
  ::close(fd);
  if (!refusal.empty()) {
    error = std::move(refusal);
    return false;
  }
  out = std::move(bytes);
  return true;
}

bool write_whole_file(const std::string& path, const void* data, std::size_t size, std::string& error) {
  int fd = open_file(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) {
    error = "cannot open " + path + " to write: " + errno_text(errno);
    return false;
  }
  return fill_and_close(fd, path, data, size, error);
}

bool write_file_atomically(const std::string& path, const void* data, std::size_t size, std::string& error) {
  std::string temp;
  if (!write_temporary(path, data, size, temp, error)) return false;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + errno_text(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return sync_folder(std::filesystem::path(path).parent_path(), path, error);
}

NewFile write_new_file_atomically(const std::string& path, const void* data, std::size_t size, std::string& error) {
  std::string temp;
  if (!write_temporary(path, data, size, temp, error)) return NewFile::failed;
  // A hard link is made only where no name exists: an older file is never replaced.
  const bool linked = ::link(temp.c_str(), path.c_str()) == 0;
  const int code = errno;
  ::unlink(temp.c_str());
  if (!linked && code == EEXIST) return NewFile::exists;
  if (!linked) {
    error = "cannot create " + path + ": " + errno_text(code);
    return NewFile::failed;
  }
  return sync_folder(std::filesystem::path(path).parent_path(), path, error) ? NewFile::written : NewFile::failed;
}

bool write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

std::string executable_folder() {
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size());
    if (n < 0) return {};
    if (std::size_t(n) < target.size()) {
      target.resize(std::size_t(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  return std::filesystem::path(target).parent_path().string();
}

}  // namespace kelvarn::files
