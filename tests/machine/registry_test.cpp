/*
 * Exercises the registry through which guest addresses are called as C++ functions, together with
 * the fatal errors it raises. Handlers are registered by address, then dispatch_call passes up to
 * four register values, returns r0, and records the call for the counter, the recent-call list and
 * the optional trace. The closing tests cover raise_fatal itself, first as an exception and then,
 * with throwing switched off, as the end of a child process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "machine/format_text.h"
#include "machine/machine.h"
#include "machine/machine_test_support.h"
#include "support/temp_dir.h"

namespace kelvarn::orv {
namespace {

uint32_t returns_r4_plus_r7(uint32_t r4, uint32_t, uint32_t, uint32_t r7) { return r4 + r7; }
uint32_t returns_one(uint32_t, uint32_t, uint32_t, uint32_t) { return 1; }
uint32_t returns_two(uint32_t, uint32_t, uint32_t, uint32_t) { return 2; }

// A routine that calls another through the registry, as a guest function pointer would.
uint32_t calls_through_pointer(uint32_t target, uint32_t, uint32_t, uint32_t) {
  return Machine::instance().dispatch_call(target, 5, 0, 0, 6) + 100;
}

class RegistryTest : public MachineTest {};

// Registering an address again replaces its handler. The nested call gives 5 + 6 + 100 = 111 and
// counts twice, for the outer routine and the one it calls, which brings the counter to 4.
TEST_F(RegistryTest, DispatchCallsTheLatestRegistrationAndReturnsR0) {
  m.add_handler(0x06004000, returns_one, "f_06004000");
  m.add_handler(0x06004000, returns_two, "f_06004000");
  m.add_handler(0x06005000, returns_r4_plus_r7, "f_06005000");
  m.add_handler(0x06006000, calls_through_pointer, "f_06006000");
  EXPECT_EQ(m.dispatch_call(0x06004000), 2u);
  EXPECT_EQ(m.dispatch_call(0x06005000, 0xFFFFFFFF, 0, 0, 2), 1u);  // r0 wraps like the register
  EXPECT_EQ(m.dispatch_call(0x06006000, 0x06005000), 111u);
  EXPECT_EQ(m.call_count, 4u);
}

// An address registered with a null function is treated like one that was not registered at all,
// and the failure comes before the call is recorded, so neither the counter nor the list changes.
TEST_F(RegistryTest, UnregisteredOrNullRoutineIsFatalAndNotCounted) {
  m.field = 1234;
  m.add_handler(0x06007000, nullptr, "f_06007000");
  EXPECT_EQ(fatal_message([&] { m.dispatch_call(0x0600ABCD); }), "call to unported code at 0x0600ABCD (field 1234)");
  EXPECT_EQ(fatal_message([&] { m.dispatch_call(0x06007000); }), "call to unported code at 0x06007000 (field 1234)");
  EXPECT_EQ(m.call_count, 0u);
  EXPECT_EQ(m.recent_calls(), "");
}

TEST_F(RegistryTest, RecentCallsListsTheLast32OldestFirstWithNamesOfKnownAddresses) {
  m.add_handler(0x06004000, returns_one, "f_06004000");
  m.add_handler(0x060A0000, returns_one, "f_060a0000");
  m.dispatch_call(0x06004000);
  m.dispatch_call(0x060A0000);
  EXPECT_EQ(m.recent_calls(), " 06004000:f_06004000 060A0000:f_060a0000");

  for (uint32_t i = 0; i < 40; ++i) m.add_handler(0x1000 + 4 * i, returns_one, "bios");
  // With room for 32 calls, these 40 push out both earlier calls and their own first 8, so the
  // list begins at 0x1000 + 4 * 8 = 0x1020.
  for (uint32_t i = 0; i < 40; ++i) m.dispatch_call(0x1000 + 4 * i);
  std::string expected;
  for (uint32_t i = 8; i < 40; ++i) expected += " " + format_text("%08X", 0x1000 + 4 * i) + ":bios";
  EXPECT_EQ(m.recent_calls(), expected);
}

// The list stores addresses only and looks names up when it is printed; an address whose handler
// is gone appears without the colon and name.
TEST_F(RegistryTest, RecentCallsNamesOnlyAddressesRegisteredNow) {
  m.add_handler(0x06004000, returns_one, "f_06004000");
  m.dispatch_call(0x06004000);
  m.handlers.clear();
  EXPECT_EQ(m.recent_calls(), " 06004000");
}

// Arguments are traced in upper-case hex without leading zeros, after the field number in
// brackets.
TEST_F(RegistryTest, TraceWritesOneLinePerCall) {
  m.add_handler(0x06004000, returns_one, "f_06004000");
  m.field = 7;
  m.trace_calls = true;
  testing::internal::CaptureStderr();
  m.dispatch_call(0x06004000, 1, 0, 0, 0);
  m.dispatch_call(0x06004000, 0xA, 0xFFFFFFFF, 2, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[7] call 06004000 f_06004000(1, 0, 0, 0)\n"
            "[7] call 06004000 f_06004000(A, FFFFFFFF, 2, 3)\n");
}

TEST_F(RegistryTest, RaiseFatalThrowsTheExactMessageWhenAsked) {
  EXPECT_EQ(fatal_message([] { raise_fatal("0x0601c078: banner kind outside its table"); }),
            "0x0601c078: banner kind outside its table");
}

// Without an installed reporter (the program's main installs the crash reporter's), a fatal
// error names itself on standard error, leaves no file and ends the process with code 3; an
// installed reporter runs first, and one that returns still ends the process.
void note_and_return(const std::string& message) { std::fprintf(stderr, "reporter saw: %s\n", message.c_str()); }

TEST_F(RegistryTest, RaiseFatalEndsTheProcessWithCode3) {
  // The other style, "threadsafe", would run the test again from the start in the child, which
  // would then make a temporary folder of its own and leave this one untested.
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must share the folder made here
  const kelvarn::test::TempDir temp;
  const std::string folder = temp.path().string();
  throw_fatal_errors = false;
  for (const FatalReporter reporter : {FatalReporter(nullptr), FatalReporter(note_and_return)}) {
    EXPECT_EXIT(
        {
          if (chdir(folder.c_str()) != 0) _exit(99);
          set_fatal_reporter(reporter);
          try {
            // If raise_fatal threw, the catch would lead to exit code 0 and the expectation would
            // fail. The reporter is set in the child, so the parent's setting stays as it was.
            raise_fatal("port stack overflow");
          } catch (...) {
          }
          _exit(0);  // never reached: raise_fatal neither returns nor throws here
        },
        testing::ExitedWithCode(3),
        reporter ? "^reporter saw: port stack overflow\nkelvarn: port stack overflow\n$"
                 : "^kelvarn: port stack overflow\n$");
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace kelvarn::orv
