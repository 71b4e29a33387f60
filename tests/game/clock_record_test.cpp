#include "game/clock_record.h"

#include <gtest/gtest.h>

namespace kelvarn::game {
namespace {

TEST(ClockRecordTest, RecordsAtChosenFields) {
  struct Case {
    uint64_t field;
    ClockRecord record;
  };
  const Case cases[] = {
      {0, {0x09, 0x00, 0x00, 0x01, 0x51, 0x10, 0x20}},        // 9.25925 s after midnight of day 1
      {6000, {0x49, 0x01, 0x00, 0x01, 0x51, 0x10, 0x20}},     // 100.1 s later
      {5178266, {0x59, 0x59, 0x23, 0x01, 0x51, 0x10, 0x20}},  // the last field of day 1
      {5178267, {0x00, 0x00, 0x00, 0x02, 0x61, 0x10, 0x20}},  // day 2, weekday 6
      {10357089, {0x00, 0x00, 0x00, 0x03, 0x01, 0x10, 0x20}},   // day 3: the weekday wraps to 0
      {512702823, {0x01, 0x00, 0x00, 0x00, 0x61, 0x10, 0x20}},  // day 100 keeps two BCD digits, no month carry
  };
  for (const Case& c : cases) EXPECT_EQ(field_clock(c.field), c.record) << "field " << c.field;
}

}  // namespace
}  // namespace kelvarn::game
