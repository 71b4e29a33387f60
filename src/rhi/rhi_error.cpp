/*
 * Builds the exception that carries a result code, a byte count and a device-lost report beside
 * its text. throwRule formats that text through errorMessage and throws with the place its caller
 * supplied.
 */
#include "rhi/rhi_error.h"

#include <cstdio>

namespace tovrel::rhi {

Error::Error(const std::string& message, int32_t code, bool deviceLost, uint64_t bytes,
             std::shared_ptr<const std::string> report)
    : std::runtime_error(message), code_(code), deviceLost_(deviceLost), bytes_(bytes), report_(std::move(report)) {
  // A null report becomes an empty string, so report() can be dereferenced without a check.
  if (!report_) report_ = std::make_shared<const std::string>();
}

std::string errorMessage(const char* text, int32_t code, const char* file, int line) {
  char message[512];
  // The code prints as its 32 bits: a negative result code is 0xFFFFFFFC, not sixteen digits.
  std::snprintf(message, sizeof message, "%s failed: 0x%08X (%s:%d)", text ? text : "?", uint32_t(code),
                file ? file : "?", line);
  return message;
}

void throwRule(const std::string& text, CallPlace at) {
  throw Error(errorMessage(text.c_str(), kUnspecifiedFailure, at.file_name(), int(at.line())), kUnspecifiedFailure,
              false, 0, nullptr);
}

}  // namespace tovrel::rhi
