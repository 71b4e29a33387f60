// The interface's Error: its message form, and the device-lost report shared per loss.
#include <gtest/gtest.h>

#include <string>

#include "rhi/lost_report.h"
#include "rhi/rhi_error.h"

namespace tovrel::rhi {
namespace {

// The code is printed as the eight hex digits of its 32-bit two's complement, so -4 reads
// 0xFFFFFFFC. A null text or file becomes a question mark.
TEST(RhiError, MessageForms) {
  struct Case {
    const char* text;
    int32_t code;
    const char* file;
    int line;
    std::string expected;
  };
  const Case cases[] = {
      {"a rule", kUnspecifiedFailure, "src/rhi/x.cpp", 12, "a rule failed: 0x80004005 (src/rhi/x.cpp:12)"},
      {"vkQueueSubmit2(q, 1, &info, f)", -4, "q.cpp", 7, "vkQueueSubmit2(q, 1, &info, f) failed: 0xFFFFFFFC (q.cpp:7)"},
      {nullptr, 0, nullptr, 1, "? failed: 0x00000000 (?:1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorMessage(c.text, c.code, c.file, c.line), c.expected);
  std::string longText(600, 'x');
  // The message is cut at 511 characters, so a text of 600 leaves no room for the code, file or
  // line.
  EXPECT_EQ(errorMessage(longText.c_str(), 0, "f", 1).size(), 511u);
}

TEST(RhiError, RuleErrorCarriesPathLineAndNoReport) {
  try {
    throwRule("setBuffer: a rule");
    FAIL();
  } catch (const Error& e) {
    std::string message = e.what();
    EXPECT_EQ(message.rfind("setBuffer: a rule failed: 0x80004005 (", 0), 0u) << message;
    // No file is passed to throwRule, yet the message must name the place that called it.
    EXPECT_NE(message.find("error_test.cpp:"), std::string::npos) << message;
    EXPECT_EQ(e.code(), kUnspecifiedFailure);
    EXPECT_FALSE(e.deviceLost());
    EXPECT_EQ(e.bytes(), 0u);
    // Even without a loss, report() points to a string, here an empty one, so it can be
    // dereferenced.
    EXPECT_TRUE(e.report()->empty());
  }
}

// Stands in for a device with a settable removal reason, where 0 means not lost. It is registered
// by address, so each test unregisters it before the object goes out of scope.
class FakeDevice : public LossSource {
 public:
  int32_t reason = 0;
  std::string diagnostics = "device fault information: not available on this system\n";
  int32_t removalReason() const override { return reason; }
  std::string lossDiagnostics() const override { return diagnostics; }
};

Error callError(int32_t code) {
  try {
    throwCall(code, "vkWaitSemaphores(device, &info, slice)");
  } catch (const Error& e) {
    return e;
  }
  // Reached only if throwCall returns instead of throwing.
  return Error("none", 0, false, 0, nullptr);
}

TEST(RhiError, LostReportIsSharedPerLossAndFreshForTheNextDevice) {
  FakeDevice first;
  registerLossSource(&first);
  first.reason = -4;
  Error a = callError(-4), b = callError(-4);
  EXPECT_TRUE(a.deviceLost());
  // Compares the pointers, since equal text alone would not prove that both errors share one
  // report.
  EXPECT_EQ(a.report().get(), b.report().get());
  EXPECT_EQ(*a.report(),
            "the device was lost: VK_ERROR_DEVICE_LOST (0xFFFFFFFC)\n"
            "device fault information: not available on this system\n");
  unregisterLossSource(&first);

  FakeDevice second;
  second.reason = -4;
  registerLossSource(&second);
  Error c = callError(-4);
  // Error a still holds its report here, so that address cannot have been reused for the second
  // device's report.
  EXPECT_NE(c.report().get(), a.report().get());
  unregisterLossSource(&second);
}

TEST(RhiError, LostReportNamesAFailingCallThatDiffers) {
  FakeDevice device;
  device.reason = -4;
  device.diagnostics = std::string(450, 'd') + "\n";
  registerLossSource(&device);
  // The failing call's own code decides whether an error counts as a loss: with -2 it carries an
  // empty report, although the registered device gives -4 as its reason.
  Error e = callError(-2);  // out of device memory while the device was lost
  EXPECT_FALSE(e.deviceLost());
  EXPECT_TRUE(e.report()->empty());
  try {
    throwCall(-4, "call");
  } catch (const Error& lost) {
    // The reason equals the failing call's code: no second line; the long diagnostics line is cut to 399.
    EXPECT_EQ(*lost.report(), "the device was lost: VK_ERROR_DEVICE_LOST (0xFFFFFFFC)\n" + std::string(399, 'd') + "\n");
  }
  unregisterLossSource(&device);

  FakeDevice fine;  // registered, not lost: the reason is the failing call's own
  registerLossSource(&fine);
  fine.reason = 0;
  std::shared_ptr<const std::string> report = deviceLostReport(-4);
  EXPECT_EQ(report->find("the failing call returned"), std::string::npos);
  unregisterLossSource(&fine);

  FakeDevice removed;
  removed.reason = -3;
  registerLossSource(&removed);
  // The device's reason, -3, heads the report. The failing call's -4 differs from it and so gets a
  // line of its own, ahead of the diagnostics.
  EXPECT_EQ(*deviceLostReport(-4),
            "the device was lost: VK_ERROR_INITIALIZATION_FAILED (the driver failed) (0xFFFFFFFD)\n"
            "the failing call returned VK_ERROR_DEVICE_LOST (0xFFFFFFFC)\n"
            "device fault information: not available on this system\n");
  unregisterLossSource(&removed);
}

}  // namespace
}  // namespace tovrel::rhi
