// Records through their host bytes: work RAM-H, the port stack and work RAM-L at their own
// addresses; every other place, the images' ends and the aliases through the bus.
#include <cstdint>
#include <ios>

#include "game/guest_span.h"
#include "game/guest_vector.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

using NearRecordTest = PortTest;

constexpr uint32_t kWramHEnd = orv::kWramHBase + orv::kWramHSize;
constexpr uint32_t kCacheThrough = 0x20000000;

TEST_F(NearRecordTest, OnlyARecordWhollyInsideOneOfTheNearImagesTakesHostBytes) {
  struct Case {
    uint32_t address, size;
    bool host;
  };
  const Case cases[] = {
      {orv::kWramHBase, 16, true},
      {kWramHEnd - 16, 16, true},                         // ends on the image's last byte
      {kWramHEnd - 15, 16, false},                        // one byte past it
      {orv::kWramHBase - 4, 16, false},                   // starts below the image
      {orv::kPortStackTop - 64, 64, true},
      {orv::kPortStackTop - 63, 64, false},
      {orv::kWramHBase + 0x100 + kCacheThrough, 16, false},  // the cache-through alias
      {orv::kWramLBase + 0x40, 16, true},                 // work RAM-L
      {orv::kWramLBase + orv::kWramLSize - 15, 16, false},  // one byte past its end
      {orv::kWramHBase, orv::kWramHSize, true},           // the whole image
      {orv::kWramHBase, orv::kWramHSize + 1, false},      // longer than the image
      {orv::kWramHBase + 1, 0xFFFFFFFF, false},           // a size whose end wraps
  };
  for (const Case& c : cases)
    EXPECT_EQ(near_host_bytes(c.address, c.size) != nullptr, c.host) << std::hex << c.address;
}

TEST_F(NearRecordTest, ReadsAndWritesMatchTheBusOnEitherPath) {
  for (uint32_t address : {kWramHEnd - 8, orv::kPortStackBase, orv::kWramHBase + 0x100 + kCacheThrough,
                           orv::kWramLBase + 0x40}) {
    const GuestRecord r = near_record(address, 8);
    r.write32(0, 0x11223344);
    r.write16(4, 0xA5B6);
    r.write8(7, 0xC7);
    EXPECT_EQ(m.read32(address), 0x11223344u) << std::hex << address;
    EXPECT_EQ(m.read16(address + 4), 0xA5B6u) << std::hex << address;
    EXPECT_EQ(m.read8(address + 7), 0xC7u) << std::hex << address;
    m.write32(address + 4, 0xDEADBEEF);
    EXPECT_EQ(r.read32(4), 0xDEADBEEFu) << std::hex << address;
    EXPECT_EQ(r.read16(6), 0xBEEFu) << std::hex << address;
    EXPECT_EQ(r.read8(4), 0xDEu) << std::hex << address;
  }
}

TEST_F(NearRecordTest, VectorsOfARecordMatchTheBusOnEitherPath) {
  for (uint32_t address : {kWramHEnd - 12, orv::kPortStackBase, orv::kWramHBase + 0x100 + kCacheThrough,
                           orv::kWramLBase + 0x40}) {
    const GuestRecord r = near_record(address - 4, 16);
    write_vec3(r, 4, {0x11223344, -2, int32_t(0x80000001)});
    EXPECT_EQ(m.read32(address), 0x11223344u) << std::hex << address;
    EXPECT_EQ(m.read32(address + 4), 0xFFFFFFFEu) << std::hex << address;
    EXPECT_EQ(m.read32(address + 8), 0x80000001u) << std::hex << address;
    m.write32(address + 4, 0xDEADBEEF);
    m.write32(address + 8, 7);
    EXPECT_EQ(read_vec3(r, 4), (Vec3{0x11223344, int32_t(0xDEADBEEF), 7})) << std::hex << address;
  }
}

TEST_F(NearRecordTest, AFieldPastTheImageEndFaultsAsTheBusDoes) {
  const uint32_t address = kWramHEnd - 2;
  const GuestRecord r = near_record(address, 8);
  m.write16(address, 0x1234);
  EXPECT_EQ(r.read16(0), 0x1234u);
  EXPECT_EQ(fatal_text([&] { r.read32(2); }), "unmapped read of 4 bytes at 0x06100000");
  EXPECT_EQ(fatal_text([&] { r.write32(4, 1); }), "unmapped write of 4 bytes at 0x06100002");
}

}  // namespace
}  // namespace kelvarn::game
