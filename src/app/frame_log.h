#pragma once
// Play's frame log: one comma-separated line of timings a field, for studying the pacing. Lines
// are flushed every 60 and at the end.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_timing.h"

namespace kelvarn::app {

class FrameLog {
 public:
  FrameLog(std::string path, bool beam_columns);
  ~FrameLog();
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  void write_frame_log_row(const FrameTiming& timing);

 private:
  friend std::unique_ptr<FrameLog> open_frame_log(const std::string&, std::string&, bool);
  // Room for more than 60 of the longest lines, so that lines reach the file only when flushed.
  std::vector<char> buffer_ = std::vector<char>(size_t(1) << 16);
  std::ofstream file_;
  std::string path_;
  int32_t unflushed_ = 0;
  bool beam_columns_;
  bool failure_reported_ = false;
};

// Creates the file and writes the header; null with "cannot create the frame log PATH" or
// "cannot write the frame log PATH" in error.
std::unique_ptr<FrameLog> open_frame_log(const std::string& path, std::string& error, bool beam_columns);

// One line without its line end.
std::string frame_log_line(const FrameTiming& timing, bool beam_columns);

}  // namespace kelvarn::app
