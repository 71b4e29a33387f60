#pragma once
// The rendering interface's one exception, and the ways of making it.
#include <cstdint>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>

namespace tovrel::rhi {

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
[[noreturn]] void throwRule(const std::string& text, std::source_location at = std::source_location::current());

}  // namespace tovrel::rhi
