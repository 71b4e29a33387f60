// KELVARN_DUST_DBG on a dust card and a car polygon behind it, drawn by the chip in either order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture_fixture.h"
#include "gfx/car_models.h"
#include "gfx/chain_pass.h"
#include "gfx/host_draw_state.h"
#include "machine/guest_math.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kCarModel = 0x06070000;

// A host square of half side `half` at depth z in list 0x010's depth bucket `bucket`.
HostPolygon square(int32_t count, int32_t bucket, float half, float z) {
  HostPolygon h;
  h.control = 0x0004;
  h.focal = 128;
  h.near = 0x8000;
  h.depth = bucket * 2048;
  h.order = int32_t(uint32_t(count) ^ 0x80000000u);
  h.list_byte = 0x10;
  h.vertices = {{{half, half, z}, {-half, half, z}, {-half, -half, z}, {half, -half, z}}};
  return h;
}

class DustCompareTest : public CaptureTest {
 protected:
  void TearDown() override {
    unsetenv("KELVARN_DUST_DBG");
    reset_chain_switches_for_tests();
    reset_host_draw_state_for_tests();
    CaptureTest::TearDown();
  }

  // Two game polygons of list 0x010 without vertices (only their places count), a dust card one
  // unit across at depth 10 and a black mesh car polygon four units across at depth 20; the car's
  // bucket puts it before or after the card in the chip's order.
  std::string compare(int32_t car_bucket) {
    reset_host_draw_state_for_tests();
    enter_car_body(kCarModel, false);
    setenv("KELVARN_DUST_DBG", "0,0", 1);
    reset_chain_switches_for_tests();
    FrameCapture frame;
    for (uint32_t i = 0; i < 2; ++i) {
      CapturePolygon p;
      p.index = i;
      p.list_byte = 0x10;
      p.in_table = 1;
      p.command_number = uint16_t(4 * i);
      p.depth = (9 - 2 * i) * 2048;
      frame.polygons.push_back(p);
    }
    HostPolygon dust = square(0, 10, 1, 10);
    dust.point = dust.card = 1;
    HostPolygon car = square(1, car_bucket, 4, 20);
    car.draw_mode = 0x01C0;
    car.colour = 0x8000;
    car.model = kCarModel;
    car.model_serial = 0x77;
    frame.host_polygons = {dust, car};
    std::vector<uint8_t> vram(0x80000, 0);
    orv::store_be16(&vram[0x00], 0x0004);
    orv::store_be16(&vram[0x20], 0x0004);
    orv::store_be16(&vram[0x40], 0x8000);
    std::vector<ModernPolygon> list;
    testing::internal::CaptureStderr();
    chain_pass(frame, list, vram);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(DustCompareTest, CountsWhereTheDepthRulesAndThePainterDiffer) {
  // The car drawn after the dust: the painter shows the car, the depth rules the dust.
  std::string expected;
  for (const char* x : {"-11.2", "-8.0", "-4.8", "-1.6", "1.6", "4.8"}) {
    expected += std::string("dust_dbg   point (") + x +
                ", -11.2): modern shows dust #0 z 10.00 half 1.00; painter shows car #1 z 20.00 pmod 01c0 colr 8000 "
                "kind 1\n";
  }
  expected +=
      "dust_dbg field 0: dust points 64; modern dust where painter has the car 64 (mesh car 64), modern car where "
      "painter has the dust 0; dust over a car surface: in front 0, behind < half 0, behind > half 0 (black: 0 0 0)\n"
      "dust_dbg field 0: dust shown over a car: 2-unit rule 64 (black 64), particle rule 64 (black 64)\n";
  EXPECT_EQ(compare(8), expected);

  // The car drawn first: both orders agree, and the dust lies in front of the car's surface.
  EXPECT_EQ(compare(11),
            "dust_dbg field 0: dust points 64; modern dust where painter has the car 0 (mesh car 0), modern car "
            "where painter has the dust 0; dust over a car surface: in front 64, behind < half 0, behind > half 0 "
            "(black: 64 0 0)\n"
            "dust_dbg field 0: dust shown over a car: 2-unit rule 64 (black 64), particle rule 64 (black 64)\n");
}

}  // namespace
}  // namespace kelvarn::gfx
