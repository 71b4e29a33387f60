/*
 * Turns field timings into comma-separated text and appends them to a file. open_frame_log hands
 * out a log only once its header has been flushed without error. After that each row is formatted
 * by frame_log_line and gathers in the stream's buffer until a batch is full or the log is
 * destroyed.
 */
#include "app/frame_log.h"

#include <cinttypes>
#include <cstdio>

namespace kelvarn::app {

namespace {

// The column order must match the arguments in frame_log_line, and kBeamHeader those of its beam
// part.
constexpr const char* kHeader =
    "field,start_ns,game_ns,events_ns,present_ns,deadline_ns,wake_ns,late_ns,interval_ns,resync,shown_ns,"
    "spin_ns,missed,presents";
constexpr const char* kBeamHeader = ",lock,phase,span,restart,audio_q";
constexpr int32_t kLinesPerFlush = 60;

}  // namespace

FrameLog::FrameLog(std::string path, bool beam_columns) : path_(std::move(path)), beam_columns_(beam_columns) {
  // Set before the file is opened, since libstdc++ ignores a buffer given later. 65536 bytes over
  // 60 lines leaves 1092 each, above the 512 a line can take.
  file_.rdbuf()->pubsetbuf(buffer_.data(), std::streamsize(buffer_.size()));
}

FrameLog::~FrameLog() { file_.flush(); }

void FrameLog::write_frame_log_row(const FrameTiming& timing) {
  file_ << frame_log_line(timing, beam_columns_) << '\n';
  if (++unflushed_ >= kLinesPerFlush) {
    file_.flush();
    unflushed_ = 0;
  }
  // The stream's error state is never cleared, so one failure silences all later rows and is
  // reported once.
  if (!file_ && !failure_reported_) {
    std::fprintf(stderr, "play: frame log write failed: %s\n", path_.c_str());
    failure_reported_ = true;
  }
}

std::unique_ptr<FrameLog> open_frame_log(const std::string& path, std::string& error, bool beam_columns) {
  auto log = std::make_unique<FrameLog>(path, beam_columns);
  std::ofstream& file = log->file_;
  file.open(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    error = "cannot create the frame log " + path;
    return nullptr;
  }
  file << kHeader << (beam_columns ? kBeamHeader : "") << '\n';
  file.flush();
  if (!file) {
    error = "cannot write the frame log " + path;
    return nullptr;
  }
  return log;
}

std::string frame_log_line(const FrameTiming& t, bool beam_columns) {
  char line[512];
  int n = std::snprintf(line, sizeof line,
                        "%" PRIu64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64
                        ",%" PRId64 ",%" PRId64 ",%d,%" PRId64 ",%" PRId64 ",%d,%d",
                        t.field, t.start_ns, t.game_ns, t.events_ns, t.present_ns, t.deadline_ns, t.wake_ns,
                        t.late_ns, t.interval_ns, t.resync ? 1 : 0, t.shown_ns, t.spin_ns, t.missed, t.presents);
  // The beam columns start at n, over the first part's terminating null.
  if (beam_columns) {
    std::snprintf(line + n, sizeof line - size_t(n), ",%d,%.4f,%.4f,%d,%d", t.lock, t.phase, t.span,
                  t.restart ? 1 : 0, int(t.audio_q));
  }
  return line;
}

}  // namespace kelvarn::app
