#pragma once
// The rendering interface's one exception, and the ways of making it.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace tovrel::rhi {

// Where a failing call was made, taken by a default argument at the caller: the file and line
// that CallPlace gives, from the builtins that both g++ and clang have (clang 14 with
// libstdc++ 12 has no CallPlace).
class CallPlace {
 public:
  static constexpr CallPlace current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return CallPlace(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr int line() const { return line_; }

 private:
  constexpr CallPlace(const char* file, int line) : file_(file), line_(line) {}
  const char* file_;
  int line_;
};

inline constexpr int32_t kUnspecifiedFailure = int32_t(0x80004005u);

class Error : public std::runtime_error {
 public:
  Error(const std::string& message, int32_t code, bool deviceLost, uint64_t bytes,
        std::shared_ptr<const std::string> report);

  int32_t code() const { return code_; }
  bool deviceLost() const { return deviceLost_; }
  uint64_t bytes() const { return bytes_; }
  // The device-lost report: empty unless the device was lost.
  const std::shared_ptr<const std::string>& report() const { return report_; }

 private:
  int32_t code_;
  bool deviceLost_;
  uint64_t bytes_;
  std::shared_ptr<const std::string> report_;
};

// "%s failed: 0x%08X (%s:%d)", cut to 511 characters.
std::string errorMessage(const char* text, int32_t code, const char* file, int line);

// A failed check of the interface's own rules: code 0x80004005, no report.
[[noreturn]] void throwRule(const std::string& text, CallPlace at = CallPlace::current());

}  // namespace tovrel::rhi
