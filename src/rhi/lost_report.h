#pragma once
// The device-lost report: built at most once per lost device, under one process-wide lock, and shared by every
// later Error of that device.
#include <cstdint>
#include <memory>
#include <string>

#include "rhi/rhi_error.h"

namespace tovrel::rhi {

// What the report asks of the device that is registered for it.
class LossSource {
 public:
  virtual ~LossSource() = default;
  // The device's removal reason: a failure code (negative) once the device is lost, else 0.
  virtual int32_t removalReason() const = 0;
  // The device's own diagnostics lines, each ended by a line feed.
  virtual std::string lossDiagnostics() const = 0;
};

// Registering a device forgets any report made before; unregistering forgets the report's device when it is this one.
void registerLossSource(const LossSource* device);
void unregisterLossSource(const LossSource* device);

// The report for a failing call that returned `failingCode`.
std::shared_ptr<const std::string> deviceLostReport(int32_t failingCode);

// The name of a result code in the report.
const char* resultName(int32_t code);

// A failed system call: its result code and the call's text. A lost device sets `deviceLost` and attaches the report;
// `bytes` is the size asked for when an allocation failed.
[[noreturn]] void throwCall(int32_t code, const char* text, uint64_t bytes = 0,
                            CallPlace at = CallPlace::current());

// Whether a result code tells that the device was lost.
bool isDeviceLost(int32_t code);

}  // namespace tovrel::rhi
