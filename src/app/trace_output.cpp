/*
 * Writes logs through stdio and turns the first failed write, flush or close into one report to
 * the shared OutputLosses. After that the file ignores output until it is opened again.
 */
#include "app/trace_output.h"

#include <cstdarg>

namespace kelvarn::app {

void OutputLosses::report(const std::filesystem::path& path) {
  if (paths_.insert(path.string()).second) std::fprintf(stderr, "run: cannot write %s\n", path.c_str());
}

bool LogFile::open(const std::filesystem::path& path, std::string& error) {
  // Closing first flushes an earlier file while path_ still names it, so a failure is reported
  // under the right path.
  close();
  path_ = path;
  failed_ = false;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) error = "cannot create " + path.string();
  return file_ != nullptr;
}

void LogFile::write(std::string_view bytes) {
  if (!file_ || failed_ || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail();
}

void LogFile::printf(const char* format, ...) {
  if (!file_ || failed_) return;
  std::va_list args;
  va_start(args, format);
  const int written = std::vfprintf(file_, format, args);
  va_end(args);
  if (written < 0) fail();
}

void LogFile::flush() {
  if (file_ && !failed_ && std::fflush(file_) != 0) fail();
}

void LogFile::close() {
  if (!file_) return;
  flush();
  // fclose gives up the stream even when it fails, so the pointer is cleared either way and a
  // second close does nothing.
  if (std::fclose(file_) != 0 && !failed_) fail();
  file_ = nullptr;
}

void LogFile::fail() {
  failed_ = true;
  losses_.report(path_);
}

}  // namespace kelvarn::app
