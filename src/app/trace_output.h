#pragma once
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace kelvarn::app {

// The files of a run that could not be written. Each is reported once on standard error
// ("run: cannot write PATH"); the run then cannot end as a success.
class OutputLosses {
 public:
  void report(const std::filesystem::path& path);
  bool any() const { return !paths_.empty(); }

 private:
  std::set<std::string> paths_;
};

// One text or binary log of a run, written through a buffer; a failed write or flush is reported
// to the losses and the file takes no more lines.
class LogFile {
 public:
  explicit LogFile(OutputLosses& losses) : losses_(losses) {}
  ~LogFile() { close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Creates (or truncates) the file; false with "cannot create PATH".
  bool open(const std::filesystem::path& path, std::string& error);

  void write(std::string_view bytes);
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void flush();
  // Flushes and closes; a failure is reported.
  void close();

 private:
  void fail();

  OutputLosses& losses_;
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace kelvarn::app
