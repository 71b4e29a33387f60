/*
 * Turns failed Vulkan calls into Errors and builds the text that explains a lost device. throwCall
 * asks for the report only when the code means device loss; deviceLostReport then returns the
 * stored text or builds it from the registered LossSource. The registration, the report and the
 * device it belongs to share one process-wide state behind one mutex.
 */
#include "rhi/lost_report.h"

#include <cstdio>
#include <mutex>

#include "rhi/rhi_error.h"

namespace tovrel::rhi {
namespace {

constexpr int32_t kDeviceLost = -4;          // VK_ERROR_DEVICE_LOST
constexpr size_t kLineLimit = 399;

struct ReportState {
  std::mutex lock;
  const LossSource* registered = nullptr;
  const LossSource* reportedFor = nullptr;
  std::shared_ptr<const std::string> report;
};

// A function-local static is constructed on first use, so the state is ready whenever the first
// caller arrives.
ReportState& state() {
  static ReportState s;
  return s;
}

void addLine(std::string& out, std::string line) {
  if (line.size() > kLineLimit) line.resize(kLineLimit);
  out += line;
  out += '\n';
}

std::string codeLine(const char* format, int32_t code) {
  char line[512];
  std::snprintf(line, sizeof line, format, resultName(code), uint32_t(code));
  return line;
}

}  // namespace

const char* resultName(int32_t code) {
  switch (code) {
    case kDeviceLost: return "VK_ERROR_DEVICE_LOST";
    case -1: return "VK_ERROR_OUT_OF_HOST_MEMORY (the memory ran out)";
    case -2: return "VK_ERROR_OUT_OF_DEVICE_MEMORY (the memory ran out)";
    case -3: return "VK_ERROR_INITIALIZATION_FAILED (the driver failed)";
    default: return "an unknown reason";
  }
}

bool isDeviceLost(int32_t code) { return code == kDeviceLost; }

void registerLossSource(const LossSource* device) {
  ReportState& s = state();
  std::lock_guard guard(s.lock);
  s.registered = device;
  s.reportedFor = nullptr;
  s.report.reset();
}

// The report text itself stays, so while no device is registered later errors still get it. Taking
// the lock also makes this wait for a report that is still reading the device.
void unregisterLossSource(const LossSource* device) {
  ReportState& s = state();
  std::lock_guard guard(s.lock);
  if (s.registered == device) s.registered = nullptr;
  if (s.reportedFor == device) s.reportedFor = nullptr;
}

// Calls the source's methods with the lock held, and the mutex is not recursive: removalReason and
// lossDiagnostics must not register, unregister or raise a device-lost error through throwCall.
std::shared_ptr<const std::string> deviceLostReport(int32_t failingCode) {
  ReportState& s = state();
  std::lock_guard guard(s.lock);
  if (s.report && (s.reportedFor == s.registered || !s.registered)) return s.report;
  int32_t reason = s.registered ? s.registered->removalReason() : 0;
  // Without a negative removal reason the failing code stands in, and the second line is then left
  // out. Reason -3 with failing code -4 gives both lines, the second ending in (0xFFFFFFFC).
  if (reason >= 0) reason = failingCode;
  std::string text;
  addLine(text, codeLine("the device was lost: %s (0x%08X)", reason));
  if (reason != failingCode) addLine(text, codeLine("the failing call returned %s (0x%08X)", failingCode));
  if (s.registered) {
    std::string diagnostics = s.registered->lossDiagnostics();
    size_t start = 0;
    while (start < diagnostics.size()) {
      size_t end = diagnostics.find('\n', start);
      // A last line without a line feed is still added.
      if (end == std::string::npos) end = diagnostics.size();
      addLine(text, diagnostics.substr(start, end - start));
      start = end + 1;
    }
    s.reportedFor = s.registered;
  }
  s.report = std::make_shared<const std::string>(std::move(text));
  return s.report;
}

void throwCall(int32_t code, const char* text, uint64_t bytes, CallPlace at) {
  bool lost = isDeviceLost(code);
  throw Error(errorMessage(text, code, at.file_name(), int(at.line())), code, lost, bytes,
              lost ? deviceLostReport(code) : nullptr);
}

}  // namespace tovrel::rhi
