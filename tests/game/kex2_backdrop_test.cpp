// KEX2 set-ups, the scroll and window copies and the backdrop from the camera.
#include <algorithm>
#include <memory>
#include <vector>

#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06006000.h"
#include "game/port/page_06013000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_06016000.h"
#include "machine/device.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

// Angles passed to the sine stub, in call order. The vector outlives a single test, so SetUp
// empties it.
std::vector<uint32_t> sine_angles;

// The sine table routine: writes the sine and cosine of the angle; 0 gives (0, 1.0).
uint32_t sine_stub(uint32_t angle, uint32_t destination, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  sine_angles.push_back(angle);
  // Any angle but 0 gives the same made-up pair, so the tests can follow the sign and place of
  // sine and cosine in a record without real trigonometry.
  m.write32(destination, angle == 0 ? 0 : 0x3000);
  m.write32(destination + 4, angle == 0 ? 0x10000 : 0xE000);
  return 0;
}

class Kex2BackdropTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    stub(0x06018058, sine_stub);
    sine_angles.clear();
  }
  void camera(uint32_t at, uint16_t heading, uint16_t roll) {
    m.write16(at + 22, heading);
    m.write16(at + 24, roll);
  }
  std::vector<uint32_t> rotation(uint32_t record) {
    return {m.read32(record + 12), m.read32(record + 16), m.read32(record + 20)};
  }
};

TEST_F(Kex2BackdropTest, RollOfZeroOrOneIsTheIdentity) {
  constexpr uint32_t kRecord = BackdropState::kPlayer1;
  camera(kCamera1, 0, 0);
  f_06015f6c(kRecord);
  // Roll 0 skips the sine routine altogether, while roll 1 below calls it with angle 0; both must
  // end in the same three words.
  EXPECT_TRUE(sine_angles.empty());
  EXPECT_EQ(rotation(kRecord), (std::vector<uint32_t>{0x10000, 0, 0}));
  camera(kCamera1, 0, 1);
  f_06006bbc(0, kRecord);
  EXPECT_EQ(sine_angles, std::vector<uint32_t>{0});  // halved to 0 before the sine
  EXPECT_EQ(rotation(kRecord), (std::vector<uint32_t>{0x10000, 0, 0}));
}

TEST_F(Kex2BackdropTest, HeadingScrollsAndRollTurnsTheOtherWayWhenMirrored) {
  constexpr uint32_t kRecord = BackdropState::kPlayer2;
  m.write32(kRecord + BackdropState::kOffset, 0x00050000);
  camera(kCamera2, 0x1234, 0x0101);
  f_06006bdc(0, kRecord);
  // The heading contributes 0x1234 >> 6 = 72, and 5 + 72 = 77 = 0x4D in the upper half.
  EXPECT_EQ(m.read32(kRecord + BackdropState::kPosition), 0x004D0000u);
  EXPECT_EQ(sine_angles.back(), 0xFFFFFF80u);  // -(roll >> 1)
  // The three words are the cosine, the negated sine and the sine.
  EXPECT_EQ(rotation(kRecord), (std::vector<uint32_t>{0xE000, 0xFFFFD000, 0x3000}));
  m.write8(kMirrorFlag, 1);
  f_06015f6e(kCamera2, kRecord);
  // Mirrored, the heading is negated before the shift: -0x1234 >> 6 rounds down to -73, and 5 - 73
  // = -68 wraps at 1024 to 956 = 0x3BC.
  EXPECT_EQ(m.read32(kRecord + BackdropState::kPosition), 0x03BC0000u);
  EXPECT_EQ(sine_angles.back(), 0x81u);  // the negated roll -0x101 halves to -0x81
}

TEST_F(Kex2BackdropTest, BlendAveragesAcrossTheWrapAndHalvesTheRotation) {
  struct Case {
    uint32_t table, record, expected;
  };
  constexpr uint32_t kPart = 0x060B901C;
  // Positions run round a circle of 1024, and the average is taken along the shorter way: 1020 and
  // 4 meet at 0, where a plain mean would give 512.
  for (const Case& c : {Case{1020, 4, 0}, Case{100, 300, 200}, Case{4, 1020, 0}, Case{0, 512, 256}}) {
    SCOPED_TRACE(c.table);
    m.write32(kPart + 40, c.table << 16);
    m.write32(BackdropState::kPlayer1 + BackdropState::kPosition, c.record << 16);
    m.write32(kPart + 0, 0x10000);
    m.write32(kPart + 4, uint32_t(-3));
    m.write32(kPart + 12, 5);
    // With the record's rotation words at 0, averaging them with the table's values is the same as
    // halving those.
    for (uint32_t off : {12u, 16u, 20u}) m.write32(BackdropState::kPlayer1 + off, 0);
    f_06015fec();
    EXPECT_EQ(m.read32(kPart + 40), c.expected << 16);
    EXPECT_EQ(m.read32(kPart + 0), 0x8000u);
    EXPECT_EQ(m.read32(kPart + 4), uint32_t(-2));  // floored, as the arithmetic shift does
    EXPECT_EQ(m.read32(kPart + 12), 2u);
    // The test does not write this word, so its value comes from the call and matches the one at
    // offset 0.
    EXPECT_EQ(m.read32(kPart + 16), 0x8000u);
  }
  m.write32(0x060B909C + 40, 10 << 16);
  m.write32(BackdropState::kPlayer2 + BackdropState::kPosition, 20 << 16);
  f_06016044();
  EXPECT_EQ(m.read32(0x060B909C + 40), 15u << 16);
}

TEST_F(Kex2BackdropTest, SecondRecordHandlersKeepAndRestorePlayerOnesView) {
  // Distinct values make a copied word recognisable: 0x700 at offset 28 can only have come from
  // word 7 of this record.
  for (uint32_t i = 1; i < 8; ++i) m.write32(BackdropState::kPlayer1 + 4 * i, 0x100 * i);
  camera(kCamera1, 0, 0);
  f_06006bc4(0, BackdropState::kPlayer1);
  EXPECT_EQ(m.read32(BackdropState::kSecond + 28), 0x700u);
  EXPECT_EQ(m.read32(BackdropState::kSecond + 8), m.read32(BackdropState::kPlayer1 + 8));
  constexpr uint32_t kOther = 0x060F0000;
  f_06006bd4(0, kOther);
  EXPECT_EQ(m.read32(kOther + 28), 0x700u);
  EXPECT_EQ(m.read32(0x060B9044), m.read32(BackdropState::kPlayer1 + 8));
}

TEST_F(Kex2BackdropTest, TwoPlayerRaceSetUpCopiesBothTablesIntoVideoRam) {
  for (uint32_t i = 0; i < 24; ++i) m.write32(0x0029819C + 4 * i, 0xA0000000 + i);
  m.write16(kGameMode, 10);
  m.write16(kCourseOffset4, 4);
  // Each 16-byte row holds its own address, so the values checked below name the rows that were
  // picked, such as 0x06015DE0 for row 2 and 0x06015E10 for row 5.
  for (uint32_t t = 0x06015DC0; t < 0x06015E40; t += 16) m.write32(t + 4, t);
  f_06015b80();
  EXPECT_EQ(m.read32(0x060B90C4), 0x06015E10u);
  EXPECT_EQ(m.read32(0x060AAAAC), 0x06015E10u);
  EXPECT_EQ(m.read32(0x060B9044), 0x06015DE0u);
  EXPECT_EQ(m.read32(0x060B9048), 0x06015DF0u);
  EXPECT_EQ(m.read32(0x060B9000), 0xA0000000u);
  EXPECT_EQ(m.read32(0x060B9080), 0xA0000000u);
  // The second table starts 128 bytes after the first and is 96 bytes long, so the copy has to
  // cover 128 + 96 = 224 bytes.
  for (uint32_t i = 0; i < 224; i += 4) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.read32(0x25E7FF00 + i), m.read32(0x060B9000 + i));
  }
  EXPECT_EQ(m.read16(0x25F800D6), 0x0083u);
  EXPECT_EQ(m.read16(0x25F800CE), 88u);
}

TEST_F(Kex2BackdropTest, OneViewRaceAndFrontEndSetUpsCopy96Bytes) {
  for (uint32_t i = 0; i < 24; ++i) m.write32(0x0029819C + 4 * i, 0xB0000000 + i);
  m.write16(kGameMode, 1);
  m.write8(kRaceKind, 2);  // a replay: the replay window set
  for (uint32_t i = 0; i < 8; ++i) m.write16(0x06013B6C + 2 * i, 0x100 + i);
  m.write32(0x06015DC0, 0x1234);
  // Filling the register first shows that the set-up replaces its whole value.
  m.write16(0x25F8000E, 0xFFFF);
  f_06015b80();
  EXPECT_EQ(m.read16(0x25F800C0), 0x100u);
  EXPECT_EQ(m.read16(0x25F800CE), 0x107u);
  EXPECT_EQ(m.read32(0x060AAAF8), 0x1234u);
  // Offset 0x5C is word 23, the last of the 24 in the table.
  EXPECT_EQ(m.read32(0x25E7FF5C), 0xB0000017u);
  EXPECT_EQ(m.read32(0x25E7FF60), 0u);  // 96 bytes only
  EXPECT_EQ(m.read16(0x25F8000E), 0x33E0u);
  f_06015e40();
  EXPECT_EQ(m.read16(0x060B9044), 512u);
  // Only the upper half of word 17 is replaced, by 512 = 0x0200, and the lower half keeps the
  // table's 0x0011.
  EXPECT_EQ(m.read32(0x25E7FF44), 0x02000000u | (0xB0000011u & 0xFFFF));
  EXPECT_EQ(m.read16(kPlaneEnableShadow), 0x001Fu);
}

TEST_F(Kex2BackdropTest, ScrollAndWindowShadowsReachTheRegisters) {
  // The unused bits are set on purpose: the registers take 10 bits of the upper half, so 0x0ABC
  // becomes 0x2BC and 0xFC01 becomes 1.
  m.write32(0x060AA864, 0x0ABCFFFF);
  m.write32(0x060AA870, 0xFFFF8000);
  m.write32(0x060AA874, 0xFC01FFFF);
  f_060159dc();
  EXPECT_EQ(m.read32(0x25F80070), 0x02BC0000u);
  EXPECT_EQ(m.read32(0x25F80084), 0x03FF0000u);
  EXPECT_EQ(m.read16(0x25F80090), 0x001u);
  EXPECT_EQ(m.read16(0x25F80092), 0x3FFu);
  for (uint32_t i = 0; i < 12; ++i) m.write16(0x060AA8A0 + 2 * i, 0x10 + i);
  f_06015b08();
  EXPECT_EQ(m.read16(0x25F800C0), 0x10u);
  EXPECT_EQ(m.read16(0x25F800D6), 0x1Bu);
  f_06015fbc();
  EXPECT_EQ(m.read32(0x060B9044), m.read32(0x060AA9F8));
}

// A Jov whose level-2 busy bit never clears.
class StuckJov : public orv::Device {
 public:
  StuckJov() : Device("JOV", 0x100) {}
  // The answer does not depend on earlier writes, which are dropped, so a wait on this bit can end
  // only by giving up.
  uint32_t read(uint32_t offset, int32_t) override { return offset == 0x7C ? 0x1000 : 0; }
  void write(uint32_t, uint32_t, uint32_t) override {}
};

TEST_F(Kex2BackdropTest, StuckLevelTwoCopyStopsInsteadOfSpinning) {
  auto jov = std::make_unique<StuckJov>();
  // The region is copied by value, since inserting into the vector would invalidate a reference
  // into it. The copy keeps the real device's address range and changes only the device pointer.
  orv::MemoryRegion stuck = *std::find_if(m.regions.begin(), m.regions.end(),
                                          [&](const orv::MemoryRegion& r) { return r.device == m.device_at(0x25FE0000); });
  stuck.device = jov.get();
  // The copy goes in front so that a search from the start of the list meets it before the real
  // device's region.
  m.regions.insert(m.regions.begin(), stuck);
  EXPECT_EQ(fatal_text([] { f_06015e40(); }), "0x06015e40: Jov DMA level 2 still busy");
  EXPECT_EQ(fatal_text([] { f_06015b80(); }), "0x06015b80: Jov DMA level 2 still busy");
  // The region holds a plain pointer to an object that the test owns, so it has to leave the list
  // before that object is destroyed at the end of the test.
  m.regions.erase(m.regions.begin());
}

}  // namespace
}  // namespace kelvarn::game
