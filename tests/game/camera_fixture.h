#pragma once
// The race cameras' and the camera director's test bench: the sine tables, fakes at the guest
// routines of other subsystems that record their calls, the game's mode tables and guest matrices
// read back as reference matrices.
#include <array>
#include <cstdint>
#include <vector>

#include "game/camera_records.h"
#include "port_test_support.h"
#include "support/guest_image.h"
#include "support/maths_reference.h"

namespace kelvarn::game {

struct FakeCall {
  uint32_t address;
  std::array<uint32_t, 4> args;
  bool operator==(const FakeCall&) const = default;
};

inline std::vector<FakeCall>& fake_calls() {
  static std::vector<FakeCall> calls;
  return calls;
}

// The values the fake spline blend writes: x, y, z.
inline constexpr std::array<uint32_t, 3> kBlendResult{0x00012000, 0xFFFE8000, 0x00030000};

template <uint32_t Address>
uint32_t recording_fake(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7) {
  fake_calls().push_back({Address, {r4, r5, r6, r7}});
  return 0;
}

// (t, points, out): records the call and writes kBlendResult to out.
inline uint32_t fake_blend(uint32_t t, uint32_t points, uint32_t out, uint32_t r7) {
  fake_calls().push_back({kSplineBlend, {t, points, out, r7}});
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 3; ++i) m.write32(out + 4 * i, kBlendResult[i]);
  return 0;
}

class CameraTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    fake_calls().clear();
    test::plant_3d_data();
    m.add_handler(kSplineBlend, fake_blend, "fake blend");
    add_fake<kCourseSection>();
    add_fake<kFacingSector>();
    add_fake<kVisibleSections>();
    add_fake<kTurnToward>();
    add_fake<kUnitVector>();
    add_fake<kHeadingTo>();
    add_fake<kBackdropRotation>();
    add_fake<kColourFade>();
    add_fake<kSetDustOn>();
    add_fake<kFocalLength224>();
    for (uint32_t i = 0; i < 3; ++i) m.write32(0x0601013C + 4 * i, 0x10000 + 0x1000 * i);
    for (uint32_t i = 0; i < 3; ++i) m.write32(0x0600DAD0 + 4 * i, 0x10000 - 0x800 * i);
  }

  template <uint32_t Address>
  void add_fake() {
    m.add_handler(Address, recording_fake<Address>, "fake");
  }

  std::vector<uint32_t> called_addresses() const {
    std::vector<uint32_t> out;
    for (const FakeCall& c : fake_calls()) out.push_back(c.address);
    return out;
  }

  test::RefMatrix read_matrix(uint32_t at) {
    test::RefMatrix r{};
    for (uint32_t row = 0; row < 3; ++row)
      for (uint32_t col = 0; col < 4; ++col) r[row][col] = int32_t(m.read32(at + 16 * row + 4 * col));
    return r;
  }
  void put_vector(uint32_t at, int32_t x, int32_t y, int32_t z) {
    m.write32(at, uint32_t(x));
    m.write32(at + 4, uint32_t(y));
    m.write32(at + 8, uint32_t(z));
  }
  test::RefVec read_vector(uint32_t at) {
    return {int32_t(m.read32(at)), int32_t(m.read32(at + 4)), int32_t(m.read32(at + 8))};
  }
  int32_t s16(uint32_t at) { return int16_t(m.read16(at)); }
  int32_t s32(uint32_t at) { return int32_t(m.read32(at)); }

  const test::RefTables tables = test::RefTables::stand_ins();
};

}  // namespace kelvarn::game
