#include <gtest/gtest.h>

#include "app/trace_guest.h"
#include "app/trace_output.h"
#include "machine/format_text.h"
#include "trace_fixture.h"

namespace kelvarn::app {
namespace {

using TraceLogsTest = TraceFixture;

TEST_F(TraceLogsTest, ScenesHandlersAndCountersChangeLines) {
  start();
  set_scene(0x06004000);
  m.write32(0x060A8800, 0x0602A000);
  field();                      // field 1: first lines of all three logs
  field();                      // nothing changes
  m.write32(0x060AA168, 5);     // the game's frame counter moves
  field();                      // 3
  set_scene(0x06011170, 2);     // into the race
  m.write32(0x060A8800, 0x0602B000);
  field();                      // 4
  m.write32(0x060AA168, 6);
  set_scene(0x06004000);        // back to the first scene: its second stay
  field();                      // 5

  EXPECT_EQ(log("scenes.tsv"),
            "frame\told\tnew\n"
            "1\t-\t06004000/00\n"
            "4\t06004000/00\t06011170/02\n"
            "5\t06011170/02\t06004000/00\n");
  EXPECT_EQ(log("handlers.tsv"),
            "frame\told\tnew\n"
            "1\t-\t0602a000\n"
            "4\t0602a000\t0602b000\n");
  EXPECT_EQ(log("counters.tsv"),
            "frame\tkey\n"
            "1\t06004000/00#1@00000000\n"
            "3\t06004000/00#1@00000005\n"
            "5\t06004000/00#2@00000006\n");
  EXPECT_FALSE(std::filesystem::exists(out / "watch.tsv"));
  EXPECT_FALSE(std::filesystem::exists(out / "fields.tsv"));
  EXPECT_FALSE(std::filesystem::exists(out / "cars.bin"));
}

TEST_F(TraceLogsTest, WatchesLogFirstValueAndChangesByWidth) {
  options.watches = {{0x060A0000, 1}, {0x060A0010, 2}, {0x060A0020, 4}, {0x260A0030, 4}};
  start();
  m.write32(0x060A0000, 0x12345678);  // byte watch sees 0x12
  m.write32(0x060A0010, 0xABCD0001);  // halfword watch sees 0xabcd
  field();
  field();
  m.write8(0x060A0003, 0xFF);         // outside the byte watch: no line
  m.write32(0x060A0020, 0x10);
  m.write32(0x060A0030, 7);           // written at the cached address, watched through its alias
  field();
  EXPECT_EQ(log("watch.tsv"),
            "frame\taddress\tvalue\n"
            "1\t060a0000\t12\n"
            "1\t060a0010\tabcd\n"
            "1\t060a0020\t0\n"
            "1\t260a0030\t0\n"
            "3\t060a0020\t10\n"
            "3\t260a0030\t7\n");
}

TEST_F(TraceLogsTest, HoldsWriteOnlyInTheOnePlayerRaceLoop) {
  options.holds = {{0x060A0100, 1, 0xAB}, {0x060A0104, 2, 0x10}, {0x060A0108, 4, 0xDEADBEEF}};
  start();
  set_scene(0x06011108);  // two-player race loop: no holds
  field();
  EXPECT_EQ(m.read32(0x060A0104), 0u);
  set_scene(0x06011170);
  field();
  EXPECT_EQ(m.read32(0x060A0100), 0xAB000000u);
  EXPECT_EQ(m.read32(0x060A0104), 0x00100000u);
  EXPECT_EQ(m.read32(0x060A0108), 0xDEADBEEFu);
}

TEST_F(TraceLogsTest, FieldLineColumns) {
  options.field_log = true;
  start();
  set_scene(0x06011170, 3);
  m.write32(0x060AA168, 0x1234);
  m.write32(0x060B0018, uint32_t(-5));
  m.write32(0x060B001C, 6);
  m.write32(0x060B0020, 0x7FFFFFFF);
  m.write32(0x060B0010, 0x80000000);
  m.write16(0x060B0114, 0x8400);
  m.write16(0x060B000A, 0xFFFF);
  m.write16(0x060B0008, 2);
  m.tick = 60;
  m.one_field = true;
  field();
  const std::string expected_hash = orv::format_text("%016llx", static_cast<unsigned long long>(kex1_hash(m.kex1_vram)));
  EXPECT_EQ(log("fields.tsv"),
            "field\tscene\tmode\ttick\tone_field\tsub\tcounter\tx\ty\tz\tyaw\tpad\tmoving\tstate\tkex1\n"
            "1\t06011170\t03\t60\t1\t0\t00001234\t-5\t6\t2147483647\t-2147483648\t8400\t-1\t2\t" +
                expected_hash + "\n");
}

TEST(Kex1HashTest, EightByteLittleEndianGroups) {
  const std::vector<uint8_t> one_group = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> with_tail = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Values worked out by hand from the offset basis and prime.
  EXPECT_EQ(kex1_hash({}), 0xcbf29ce484222325u);
  EXPECT_EQ(kex1_hash(one_group), (0xcbf29ce484222325u ^ 0x0807060504030201u) * 0x100000001b3u);
  EXPECT_EQ(kex1_hash(with_tail), kex1_hash(one_group));  // a partial group is left out
  EXPECT_EQ(kex1_hash(std::vector<uint8_t>(0x80000, 0)), 0xeb05052ea5b62325u);
}

TEST_F(TraceLogsTest, CarsLogKeepsTheLastFieldOfEachRaceCounterValue) {
  options.cars_log = true;
  start();
  set_scene(0x06011170);
  m.write32(0x060AA168, 1);
  m.write8(0x060B0000, 0xA1);
  field();                       // counter 1 seen
  m.write8(0x060B0000, 0xA2);    // the same counter, later field: this one is kept
  m.write8(0x060B3FFF, 0x5A);
  field();
  m.write32(0x060AA168, 2);      // counter 2: the record of counter 1 is written
  field();
  set_scene(0x06004000);
  field();                       // out of the race: the record of counter 2 waits
  m.write32(0x060AA168, 3);
  field();                       // counter 3 outside the race: nothing buffered, nothing written
  m.write32(0x060AA168, 4);
  field();

  const std::string cars = log("cars.bin");
  ASSERT_EQ(cars.size(), 16388u);
  EXPECT_EQ(cars.substr(0, 5), std::string("\0\0\0\x01\xA2", 5));
  EXPECT_EQ(uint8_t(cars[16387]), 0x5A);
}

TEST_F(TraceLogsTest, UnwritableLogIsReportedOnceAndRemembered) {
  OutputLosses losses;
  LogFile log(losses);
  std::string error;
  ASSERT_TRUE(log.open("/dev/full", error));
  testing::internal::CaptureStderr();
  log.write(std::string(100000, 'x'));
  log.printf("%d\n", 1);
  log.close();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "run: cannot write /dev/full\n");
  EXPECT_TRUE(losses.any());

  EXPECT_FALSE(log.open(out / "missing" / "scenes.tsv", error));
  EXPECT_EQ(error, "cannot create " + (out / "missing" / "scenes.tsv").string());
}

}  // namespace
}  // namespace kelvarn::app
