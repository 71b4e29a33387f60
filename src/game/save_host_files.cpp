/*
 * Reads host files up to a size limit and preserves a file under a free side name, either by
 * renaming it or by writing a copy of its bytes. Failures come back through the return value and
 * error. The two preserving functions walk the same numbered series of names and skip each one
 * that is occupied, so what already lies there stays as it is.
 */
#include "game/save_host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "files/file_io.h"

namespace kelvarn::game {

namespace fs = std::filesystem;

FileRead read_file_start(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  // symlink_status does not follow links, so a link without a target is not missing; it fails the
  // regular-file test below instead. This test comes before the one on ec because a library may
  // set ec for an absent path too.
  if (status.type() == fs::file_type::not_found) return FileRead::missing;
  if (ec) {
    error = path + ": cannot be read (" + ec.message() + ")";
    return FileRead::failed;
  }
  if (fs::is_directory(path, ec)) {
    error = path + ": is a folder, not a file";
    return FileRead::failed;
  }
  // A pipe would block the open until a writer comes, a device may never end.
  if (!fs::is_regular_file(path, ec)) {
    error = path + ": is not a regular file";
    return FileRead::failed;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return FileRead::failed;
  }
  // A chunk at a time, so that a small file never costs the whole limit.
  constexpr size_t kChunk = 64 * 1024;
  while (bytes.size() < limit) {
    const size_t at = bytes.size();
    // Grown by a chunk, then cut back to what arrived: with a limit of 100,000 the sizes asked for
    // are 65,536 and 34,464.
    bytes.resize(at + std::min(kChunk, limit - at));
    const size_t got = std::fread(bytes.data() + at, 1, bytes.size() - at, file.get());
    bytes.resize(at + got);
    // Zero bytes means the end of the file or an error; ferror below tells which.
    if (got == 0) break;
  }
  if (std::ferror(file.get())) {
    bytes.clear();
    error = path + ": cannot be read (read error)";
    return FileRead::failed;
  }
  return FileRead::read;
}

namespace {

constexpr int kMaxAsideNames = 1000;

// path + ".bad", ".bad2", ".bad3" ... for n = 1, 2, 3 ...
std::string aside_name(const std::string& path, int n) { return path + ".bad" + (n == 1 ? "" : std::to_string(n)); }

std::string all_aside_names_taken(const std::string& path) {
  return "every name up to " + aside_name(path, kMaxAsideNames) + " is taken";
}

}  // namespace

bool set_file_aside(const std::string& path, std::string& kept_as, std::string& error) {
  for (int n = 1; n <= kMaxAsideNames; ++n) {
    const std::string candidate = aside_name(path, n);
    std::error_code ec;
    // A status that cannot be read counts as taken too. The test matters because a POSIX rename
    // silently replaces an existing file.
    if (fs::symlink_status(candidate, ec).type() != fs::file_type::not_found) continue;
    fs::rename(path, candidate, ec);
    if (ec) {
      error = "cannot rename " + path + " to " + candidate + " (" + ec.message() + ")";
      return false;
    }
    kept_as = candidate;
    return true;
  }
  error = "cannot rename " + path + ": " + all_aside_names_taken(path);
  return false;
}

bool keep_copy_aside(const std::string& path, std::span<const uint8_t> bytes, std::string& kept_as,
                     std::string& error) {
  for (int n = 1; n <= kMaxAsideNames; ++n) {
    const std::string candidate = aside_name(path, n);
    std::error_code ec;
    if (fs::symlink_status(candidate, ec).type() != fs::file_type::not_found) continue;
    switch (files::write_new_file_atomically(candidate, bytes.data(), bytes.size(), error)) {
      case files::NewFile::written:
        kept_as = candidate;
        return true;
      // The name was taken between the status test and the write, so the next number is tried.
      case files::NewFile::exists:
        continue;
      case files::NewFile::failed:
        return false;
    }
  }
  error = "cannot keep a copy of " + path + ": " + all_aside_names_taken(path);
  return false;
}

}  // namespace kelvarn::game
