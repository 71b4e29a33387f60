/*
 * Tests the library that copies the host's pads and clock into guest memory through pairs of front
 * and back buffers. Set-up divides the data area into two halves and fills the back one; a
 * hand-out then swaps front and back, writes the new front addresses to the two out pointers and
 * empties the buffers that became the back ones. Set-up has to come first, since it stores the
 * mode, the interval and the sizes that later hand-outs go by. A flag outside guest memory records
 * that a request is pending, so it needs its own reset and its own place in snapshots.
 */
#include "game/peripheral_library.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/clock_record.h"
#include "game/port/page_06036000.h"
#include "game/port_test_support.h"
#include "machine/snapshot.h"

namespace kelvarn::game {
namespace {

using W = PeripheralWork;

constexpr uint32_t kDataArea = 0x060AFF00;
constexpr uint32_t kDataOut = 0x06090000;    // where a hand-out writes the data buffer pointer
constexpr uint32_t kStatusOut = 0x06090004;  // and the status buffer pointer

struct BiosCall {
  uint32_t slot, r4, r5;
  bool operator==(const BiosCall&) const = default;
};
// Global because the stubs are plain functions with no object to write to; SetUp empties it for
// each test.
std::vector<BiosCall> bios_calls;

// The slot is a template argument so that each stub knows which vector it stands behind; the call
// itself passes just the registers.
template <uint32_t Slot>
uint32_t bios_stub(uint32_t r4, uint32_t r5, uint32_t, uint32_t) {
  bios_calls.push_back({Slot, r4, r5});
  return 0;
}

class PeripheralTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    bios_calls.clear();
    per_intback_pending() = false;
    m.add_handler(0x00001100, bios_stub<0x06000300>, "bios-set-vector");
    m.add_handler(0x00001144, bios_stub<0x06000344>, "bios-change-mask");
    // The library reaches the BIOS through pointers at these two slots, so each slot must hold the
    // address of its stub.
    m.write32(0x06000300, 0x00001100);
    m.write32(0x06000344, 0x00001144);
    // A fill value that the expected entries do not contain, so bytes left at 0xEE were not
    // written.
    for (uint32_t i = 0; i < 0x100; ++i) m.write8(kDataArea + i, 0xEE);
    m.pads = {0x8400, 0x0010};  // port 1: Right and A
    m.pad_connected = {true, false};
  }

  // The game's set-up: pads and clock, 12 pads of 5 data bytes.
  void set_up(uint8_t mode = 2, uint16_t most = 12, uint8_t interval = 0) {
    f_0603621c(mode, most, 5, kDataArea, interval);
  }

  std::vector<uint8_t> bytes(uint32_t address, uint32_t count) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(uint8_t(m.read8(address + i)));
    return out;
  }

  // Hands out and returns the data and status buffers written to the out pointers.
  std::pair<uint32_t, uint32_t> hand_out() {
    // A result of 0 does not prove that buffers were handed out: a call skipped by the interval
    // returns 0 as well.
    EXPECT_EQ(f_060363b6(kDataOut, kStatusOut), 0u);
    return {m.read32(kDataOut), m.read32(kStatusOut)};
  }
};

// The mask call keeps all bits but bit 7 and sets none. The entry's third and fourth bytes are the
// buttons 0x8400 inverted, 0x7BFF. The status has two bytes per port, the second being the number
// of pads: 1 and 0.
TEST_F(PeripheralTest, SetUpFillsTheBackBuffersAndTheFirstHandOutGivesThem) {
  m.field = 6000;
  set_up();
  const std::vector<BiosCall> expected_calls = {{0x06000300, 71, 0x060365AA}, {0x06000344, 0xFFFFFF7F, 0}};
  EXPECT_EQ(bios_calls, expected_calls);
  EXPECT_EQ(m.read8(W::kRequestSize), 8u);
  EXPECT_EQ(m.read8(W::kClockMode), 1u);

  const uint32_t back_data = kDataArea + 12 * 7;
  const auto [data, status] = hand_out();
  EXPECT_EQ(data, back_data);
  EXPECT_EQ(status, W::kStatusA);
  EXPECT_EQ(bytes(back_data, 8), (std::vector<uint8_t>{0x00, 0x02, 0x7B, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(bytes(status, 4), (std::vector<uint8_t>{0xF0, 0x01, 0xF0, 0x00}));
  // The clock record filled at set-up is now the front one.
  EXPECT_EQ(m.read8(W::kClockHandedOut), 1u);
  ASSERT_EQ(m.read32(W::kFrontClock), W::kClockRecordA);
  const ClockRecord clock = field_clock(6000);
  EXPECT_EQ(bytes(W::kClockRecordA, 7), std::vector<uint8_t>(clock.begin(), clock.end()));
  EXPECT_EQ(m.read32(W::kHandedData), back_data);
  EXPECT_EQ(m.read32(W::kHandedStatus), W::kStatusA);
}

TEST_F(PeripheralTest, SetUpWritesEveryWorkVariable) {
  // Every byte starts out wrong, so a variable that set-up forgets to clear cannot pass as zero.
  for (uint32_t a = W::kSetupByte; a < W::kBufferBytes + 6; ++a) m.write8(a, 0xEE);
  f_0603621c(2, 12, 5, kDataArea, 3);
  struct Word {
    uint32_t address, bytes, value;
  };
  const uint32_t buffer = 12 * 7;
  const Word words[] = {
      {W::kSetupByte, 1, 0},          {W::kFrontClock, 4, W::kClockRecordB},  {W::kHandOutByte, 1, 0},
      {W::kClockHandedOut, 1, 0},     {W::kClockMode, 1, 1},                  {W::kRequestSize, 1, 8},
      {W::kPortMark, 1, 0xF0},        {W::kBufferByte, 1, 0},                 {W::kMode, 1, 2},
      {W::kInterval, 1, 3},           {W::kMostPads, 2, 12},                  {W::kEntrySize, 1, 5},
      {W::kDataArea, 4, kDataArea},   {W::kPadsWritten, 4, 1},                {W::kIntervalCount, 4, 0},
      {W::kFrontData, 4, kDataArea},  {W::kBackData, 4, kDataArea + buffer},  {W::kDataAreaEnd, 4, kDataArea + 2 * buffer},
      {W::kClockWaiting, 1, 1},       {W::kBackClock, 4, W::kClockRecordA},   {W::kStatusB, 4, 0xF000F000},
      {W::kFrontStatus, 4, W::kStatusB}, {W::kBackStatus, 4, W::kStatusA},   {W::kSetupWord, 4, 0},
      {W::kBufferWords[0], 4, 0},     {W::kBufferWords[1], 4, 0},             {W::kBufferWords[2], 4, 0},
      {W::kBufferBytes, 4, 0},        {W::kBufferBytes + 4, 2, 0},
  };
  for (const Word& w : words) {
    // Each value is read at its own width, since a wider read would take in the neighbouring
    // variable.
    const uint32_t value = w.bytes == 1 ? m.read8(w.address) : w.bytes == 2 ? m.read16(w.address) : m.read32(w.address);
    EXPECT_EQ(value, w.value) << std::hex << "0x" << w.address;
  }
  f_0603621c(1, 2, 16, kDataArea, 0);
  EXPECT_EQ(m.read8(W::kRequestSize), 88u);
  EXPECT_EQ(m.read8(W::kClockMode), 0u);
  // Two pads of 16 + 2 bytes make 36 bytes per buffer, and the area ends after two buffers, at 72.
  EXPECT_EQ(m.read32(W::kDataAreaEnd), kDataArea + 2 * 2 * 18);
}

// The pads, connections and clock are changed after the first hand-out, and the second one already
// returns them: the pending request is filled late, from the state at that time. Filling it at the
// first hand-out would give old buttons.
TEST_F(PeripheralTest, BuffersAlternateAndRefillAtEachHandOut) {
  set_up();
  hand_out();
  m.pads[0] = 0x0000;
  m.pad_connected = {true, true};
  m.field = 100;
  const auto [data, status] = hand_out();
  EXPECT_EQ(data, kDataArea);
  EXPECT_EQ(status, W::kStatusB);
  EXPECT_EQ(bytes(data, 7), (std::vector<uint8_t>{0x00, 0x02, 0xFF, 0xFF, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(bytes(data + 7, 4), (std::vector<uint8_t>{0x00, 0x02, 0xFF, 0xEF}));  // port 2 follows port 1
  EXPECT_EQ(bytes(status, 4), (std::vector<uint8_t>{0xF0, 0x01, 0xF0, 0x01}));
  ASSERT_EQ(m.read32(W::kFrontClock), W::kClockRecordB);
  const ClockRecord clock = field_clock(100);
  EXPECT_EQ(bytes(W::kClockRecordB, 7), std::vector<uint8_t>(clock.begin(), clock.end()));
  // The buffers handed out first are the back ones again, emptied.
  EXPECT_EQ(m.read32(W::kBackStatus), W::kStatusA);
  EXPECT_EQ(bytes(W::kStatusA, 4), (std::vector<uint8_t>{0xF0, 0x00, 0xF0, 0x00}));
  EXPECT_EQ(m.read32(W::kPadsWritten), 0u);
  EXPECT_TRUE(per_intback_pending());
}

// With room for one entry each buffer is 7 bytes, and the back one starts at offset 7. A second
// entry would begin at offset 14, past the end of the whole area, while the status still counts
// the pad on port 2.
TEST_F(PeripheralTest, MostPadsLimitsTheEntriesButNotTheStatus) {
  m.pad_connected = {true, true};
  set_up(2, 1);
  const auto [data, status] = hand_out();
  EXPECT_EQ(bytes(data, 8), (std::vector<uint8_t>{0x00, 0x02, 0x7B, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(bytes(status, 4), (std::vector<uint8_t>{0xF0, 0x01, 0xF0, 0x01}));
}

// No clock record is waiting, so the hand-out has nothing to swap and record B stays in front.
TEST_F(PeripheralTest, ModeOneWritesNoClockRecord) {
  set_up(1);
  hand_out();
  EXPECT_EQ(m.read8(W::kClockHandedOut), 0u);
  EXPECT_EQ(m.read32(W::kFrontClock), W::kClockRecordB);
  EXPECT_EQ(m.read8(W::kClockMode), 0u);
}

// The hand-out reports 1 and clears the data pointer but leaves the status pointer alone, so a
// caller must check the result before using either.
TEST_F(PeripheralTest, ModeZeroSetsUpTheRequestBytesAndHandsOutNothing) {
  set_up(0);
  EXPECT_EQ(bytes(W::kModeZeroBytes, 9), (std::vector<uint8_t>{0x00, 0x04, 0x7E, 0x42, 0x00, 0x00, 0x00, 0x00, 0x80}));
  EXPECT_EQ(m.read8(W::kModeZeroReady), 1u);
  EXPECT_EQ(m.read8(W::kClockMode), 1u);
  m.write32(kDataOut, 0x12345678);
  m.write32(kStatusOut, 0x12345678);
  EXPECT_EQ(f_060363b6(kDataOut, kStatusOut), 1u);
  EXPECT_EQ(m.read32(kDataOut), 0u);
  EXPECT_EQ(m.read32(kStatusOut), 0x12345678u);
}

TEST_F(PeripheralTest, IntervalHandsOutOnEveryThirdCall) {
  set_up(2, 12, 2);
  std::vector<bool> handed;
  for (int call = 0; call < 7; ++call) {
    // Cleared before each call, so a pointer from an earlier hand-out is not counted again.
    // Interval 2 means two calls skipped between hand-outs.
    m.write32(kDataOut, 0);
    EXPECT_EQ(f_060363b6(kDataOut, kStatusOut), 0u);
    handed.push_back(m.read32(kDataOut) != 0);
  }
  EXPECT_EQ(handed, (std::vector<bool>{false, false, true, false, false, true, false}));
}

TEST_F(PeripheralTest, PendingFlagTravelsWithSnapshots) {
  // Must run before the capture, because the flag is a host variable that a copy of guest memory
  // would miss.
  register_peripheral_state();
  per_intback_pending() = true;
  const orv::Snapshot snapshot = orv::capture_snapshot(m);
  per_intback_pending() = false;
  orv::restore_snapshot(m, snapshot);
  EXPECT_TRUE(per_intback_pending());
}

// The code is taken as signed: 0x7FFFFFFF is the largest that stops normally, and 0x80000000 is
// already negative.
TEST_F(PeripheralTest, HaltStopsTheRunOrFailsOnANegativeCode) {
  EXPECT_THROW(f_06036084(0), orv::Machine::StopRun);
  EXPECT_THROW(f_06036084(0x7FFFFFFF), orv::Machine::StopRun);
  EXPECT_EQ(fatal_text([] { f_06036084(0x80000000); }), "the game halted (0x06036084 with a negative code)");
}

}  // namespace
}  // namespace kelvarn::game
