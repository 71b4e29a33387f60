/*
 * Dirties the Machine singleton in its handlers, memory, field count, hook and state value
 * registry, then checks that a single reset clears them without moving the object.
 */
#include <gtest/gtest.h>

#include "machine/devices.h"
#include "machine/machine.h"
#include "machine/state_value.h"

namespace kelvarn::orv {
namespace {

uint32_t returns_zero(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

// Tests start from a clean Machine at the same address, so references taken earlier stay valid.
TEST(ResetForTestsTest, GivesAFreshMachineInPlaceAndAnEmptyRegistry) {
  Machine& before = Machine::instance();
  attach_devices(before);
  before.add_handler(0x06004000, returns_zero, "f_06004000");
  // Without a dispatched call, the check for a zero call_count after the reset would prove
  // nothing.
  before.dispatch_call(0x06004000);
  before.write32(0x06000000, 1);
  before.field = 9;
  before.per_field_hook = [](Machine&) {};
  static int value = 0;
  add_state_value("lom", value);

  Machine::reset_for_tests();
  Machine& after = Machine::instance();
  EXPECT_EQ(&after, &before);
  EXPECT_TRUE(after.devices.empty());
  EXPECT_EQ(after.regions.size(), 9u);
  EXPECT_TRUE(after.handlers.empty());
  EXPECT_EQ(after.call_count, 0u);
  EXPECT_EQ(after.field, 0u);
  EXPECT_FALSE(after.per_field_hook);
  EXPECT_EQ(after.read32(0x06000000), 0u);
  // The sound system reaches its RAM through a raw pointer, which must still match the vector's
  // storage after the reset.
  EXPECT_EQ(after.sound.ram, after.sound_ram.data());
  EXPECT_TRUE(state_values().empty());
}

}  // namespace
}  // namespace kelvarn::orv
