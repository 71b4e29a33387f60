// Adapter forms: how r4-r7 reach a port's parameters and how its result becomes r0.
#include "game/call_guest.h"
#include "game/guest_entry.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

using AdapterTest = PortTest;

// The port functions below leave their parameters here. Nothing clears it between tests, so a test
// that expects a zero first plants 99.
uint32_t seen[11];

uint8_t byte_result(uint32_t v) { return uint8_t(v); }
int8_t signed_byte_result(uint32_t v) { return int8_t(v); }
bool flag_result(uint32_t v) { return v != 0; }
void no_result(uint32_t v) { seen[0] = v; }
GuestWord value_result() { return {0x1C02}; }
// The signed parameters are widened through int32_t so that their sign shows in all 32 bits of
// seen.
uint32_t narrow_params(uint8_t a, uint16_t b, int8_t c, int16_t d) {
  seen[0] = a, seen[1] = b, seen[2] = uint32_t(int32_t(c)), seen[3] = uint32_t(int32_t(d));
  return 7;
}
// One sum in seen[0] checks the first four parameters together; the fifth is kept apart in
// seen[4].
void five_params(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) { seen[0] = a + b + c + d, seen[4] = e; }
uint32_t eleven_params(uint32_t a, uint32_t, uint32_t, uint32_t d, uint32_t e, uint32_t, uint32_t, uint32_t,
                       uint32_t, uint32_t, uint32_t k) {
  seen[4] = e, seen[10] = k;
  return a + d;
}
uint32_t result_kept_by_natives(uint32_t v) { return v + 1; }

struct FormCase {
  const char* what;
  GuestFn adapter;
  uint32_t r4;
  uint32_t r0;
};

TEST_F(AdapterTest, ResultsReachTheCallerInTheirForm) {
  // Inputs are chosen to tell the forms apart: 0x17F keeps only its low byte 0x7F, whose top bit
  // is clear, so sign extension adds nothing. The dropped result would be 4 + 1 = 5 if it were
  // passed on, and the 32-bit one wraps to 0.
  const FormCase cases[] = {
      {"8-bit zero-extended", guest_entry<byte_result>, 0xFF, 0x000000FF},
      {"8-bit sign-extended", guest_entry<signed_byte_result>, 0xFF, 0xFFFFFFFF},
      {"8-bit sign-extended, positive", guest_entry<signed_byte_result>, 0x17F, 0x7F},
      {"bool", guest_entry<flag_result>, 5, 1},
      {"no result", guest_entry<no_result>, 9, 0},
      {"value object", guest_entry<value_result>, 0, 0x1C02},
      {"dropped result", guest_entry_dropping<result_kept_by_natives>, 4, 0},
      {"32-bit result", guest_entry<result_kept_by_natives>, 0xFFFFFFFF, 0},
  };
  for (const FormCase& c : cases) {
    // The cases share one address, so the loop relies on the newest handler replacing the one
    // before it.
    m.add_handler(0x06001000, c.adapter, "f_06001000");
    EXPECT_EQ(call_guest(0x06001000, c.r4, 0xAA, 0xBB, 0xCC), c.r0) << c.what;
  }
  // The form is chosen at compile time; bool has no form of its own and shares zero8.
  static_assert(form_of<byte_result> == Form::zero8 && form_of<flag_result> == Form::zero8);
  static_assert(form_of<signed_byte_result> == Form::sign8 && form_of<no_result> == Form::none);
  static_assert(form_of<value_result> == Form::value && form_of<result_kept_by_natives> == Form::u32);
}

TEST_F(AdapterTest, NarrowParametersTakeTheLowBitsOfTheirRegisters) {
  m.add_handler(0x06001000, guest_entry<narrow_params>, "f_06001000");
  // From r6 the low byte 0xF0 is -16, and from r7 the low half 0x8001 is negative too, so both
  // come out with their upper bits set.
  EXPECT_EQ(call_guest(0x06001000, 0x12345678, 0x12345678, 0x000000F0, 0xABCD8001), 7u);
  EXPECT_EQ(seen[0], 0x78u);
  EXPECT_EQ(seen[1], 0x5678u);
  EXPECT_EQ(seen[2], 0xFFFFFFF0u);
  EXPECT_EQ(seen[3], 0xFFFF8001u);
}

TEST_F(AdapterTest, ParametersBeyondTheFourthAreZeroThroughTheRegistry) {
  m.add_handler(0x06001000, guest_entry<five_params>, "f_06001000");
  // Without the 99, an untouched zero in seen would pass for a parameter passed as 0.
  seen[4] = 99;
  call_guest(0x06001000, 1, 2, 3, 0xFFFFFFFF);
  EXPECT_EQ(seen[0], 5u);  // 1 + 2 + 3 + 0xFFFFFFFF wraps to 5
  EXPECT_EQ(seen[4], 0u);

  m.add_handler(0x06001004, guest_entry<eleven_params>, "f_06001004");
  seen[4] = seen[10] = 99;
  // 30 is a + d, so r4 and r7 still land in the first and fourth parameters of a long list.
  EXPECT_EQ(call_guest(0x06001004, 10, 0, 0, 20), 30u);
  EXPECT_EQ(seen[4], 0u);
  EXPECT_EQ(seen[10], 0u);
}

}  // namespace
}  // namespace kelvarn::game
