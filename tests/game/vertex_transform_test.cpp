// The three vertex transforms against a host reference of their formulas, and the clip-code
// edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "game/geometry_fixture.h"
#include "game/port/page_06019000.h"
#include "support/guest_image.h"
#include "support/maths_reference.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kModel = 0x06080000;
constexpr uint8_t kStale = 0xA5;  // what every ScreenVertex byte holds before a transform

struct RefScreenVertex {
  std::array<uint8_t, 16> bytes;
};

int64_t ref_factor(int32_t focal, int32_t z) {
  if (z == 0) return focal >= 0 ? INT32_MAX : INT32_MIN;
  const __int128 q = (__int128(focal) << 32) / z;
  return q > INT32_MAX ? INT32_MAX : q < INT32_MIN ? INT32_MIN : int64_t(q);
}

void put16(std::array<uint8_t, 16>& b, int at, uint32_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
void put32(std::array<uint8_t, 16>& b, int at, uint32_t v) {
  put16(b, at, v >> 16);
  put16(b, at + 2, v);
}

// The bytes a vertex's slot must hold. kind 0 plain, 1 plain with the screen offset, 2 near-plane.
RefScreenVertex reference(const test::RefMatrix& mx, std::array<int16_t, 3> v, int kind, int32_t focal,
                          int32_t near, int32_t side, int32_t w, int32_t h, int16_t ox, int16_t oy) {
  RefScreenVertex out;
  out.bytes.fill(kStale);
  int32_t view[3];
  for (int r = 0; r < 3; ++r)
    view[r] = int32_t(uint32_t(mx[r][3]) + uint32_t(test::ref_mac({{mx[r][0], v[0]}, {mx[r][1], v[1]}, {mx[r][2], v[2]}}, 16)));
  const int32_t z = int32_t(uint32_t(view[2]) & ~0xFFu);
  const auto screen = [&](int32_t c) { return int32_t((int64_t(c) * ref_factor(focal, view[2])) >> 32); };
  const int32_t sx = screen(view[0]), sy = screen(int32_t(0u - uint32_t(view[1])));
  uint32_t code = 0;
  if (kind == 2) {
    put32(out.bytes, 8, uint32_t(view[0]));
    put32(out.bytes, 12, uint32_t(view[1]));
    if (z <= 0x80000 && (view[0] > side || view[1] > side || view[0] < -side || view[1] < -side)) code = 1;
  }
  if (code == 0 && z < near) code = 2;
  if (code == 0) {
    put16(out.bytes, 0, uint32_t(sx + (kind == 1 ? ox : 0)));
    put16(out.bytes, 2, uint32_t(sy + (kind == 1 ? oy : 0)));
    if (kind == 2 && (sx > w || sx < -w || sy > h || sy < -h)) code = 4;
  }
  put32(out.bytes, 4, uint32_t(z) + code);
  return out;
}

class VertexTransformTest : public GeometryTest {
 protected:
  void set_converted(const test::RefMatrix& mx) {
    write_matrix(kMaster + 512, {mx[0], mx[1], mx[2]});
  }
  void stale_buffer(uint32_t slots) {
    for (uint32_t i = 0; i < 16 * slots; ++i) m.write8(kMasterBuffer + i, kStale);
  }
  std::array<uint8_t, 16> slot_bytes(uint32_t i) {
    std::array<uint8_t, 16> b;
    for (uint32_t k = 0; k < 16; ++k) b[k] = m.read8(kMasterBuffer + 16 * i + k);
    return b;
  }
  void transform(int kind) {
    if (kind == 0) f_060194fc(kMaster, kModel);
    else if (kind == 1) f_06019590(kMaster, kModel);
    else f_06019634(kMaster, kModel);
  }
};

// Models of 24 vertices go through the near-plane transform four at a time; rounds from 60 on
// put the near distance at or below 0, so that vertices at z of 0 and below, and factors past the
// int32 range, are projected too (the vector divide leaves those groups to the one-vertex form).
TEST_F(VertexTransformTest, SeededModelsMatchTheReferenceByteForByte) {
  std::mt19937 rng(1515);
  for (int round = 0; round < 120; ++round) {
    const int kind = round % 3;
    const int32_t near = round < 60 ? kNearTemplate : round % 2 ? 0 : -0x40000;
    m.write32(kMaster, uint32_t(near));
    std::uniform_int_distribution<int32_t> element(-0x400000, 0x400000), translation(-0x800000, 0x800000);
    std::uniform_int_distribution<int32_t> coordinate(-32768, 32767), focal_dist(-300, 300);
    test::RefMatrix mx;
    for (auto& row : mx) row = {element(rng), element(rng), element(rng), translation(rng)};
    mx[2][3] = std::uniform_int_distribution<int32_t>(-0x40000, 0x2000000)(rng);
    const int32_t focal = focal_dist(rng);
    const int16_t ox = int16_t(coordinate(rng)), oy = int16_t(coordinate(rng));
    m.write16(kMaster + 140, uint32_t(focal));
    m.write16(kMaster + 160, uint16_t(ox));
    m.write16(kMaster + 162, uint16_t(oy));
    test::ModelData model;
    for (int i = 0; i < 24; ++i)
      model.vertices.push_back({int16_t(coordinate(rng)), int16_t(coordinate(rng)), int16_t(coordinate(rng))});
    test::write_model(kModel, model);
    set_converted(mx);
    stale_buffer(25);
    transform(kind);
    for (uint32_t i = 0; i < 24; ++i)
      ASSERT_EQ(slot_bytes(i), reference(mx, model.vertices[i], kind, focal, near, kSideTemplate, kHalfWidth,
                                         kHalfHeight, ox, oy).bytes)
          << "round " << round << " vertex " << i;
    std::array<uint8_t, 16> stale;
    stale.fill(kStale);
    EXPECT_EQ(slot_bytes(24), stale) << "round " << round;
  }
}

// A vertex table lying under the slots it is transformed into: each vertex is read after the slots
// before it are written, so a vertex the previous slots overwrote is transformed as overwritten.
TEST_F(VertexTransformTest, AVertexTableUnderItsSlotsIsReadAsTheSlotsAreWritten) {
  constexpr uint32_t kCount = 6, kTableOffset = 8;  // the table from slot 0's view x on
  const test::RefMatrix mx{{{0x100, 0x80, 0, 0x10000}, {0, 0x100, 0x40, -0x8000}, {0x20, 0, 0x100, 0xC00000}}};
  for (int kind = 0; kind < 3; ++kind) {
    set_converted(mx);
    m.write16(kMaster + 140, uint32_t(kFocalTemplate));
    stale_buffer(kCount + 2);
    std::vector<uint8_t> host(16 * (kCount + 2), kStale);
    std::mt19937 rng(77 + kind);
    for (uint32_t i = 0; i < 6 * kCount; ++i) host[kTableOffset + i] = uint8_t(rng());
    for (uint32_t i = 0; i < 6 * kCount; ++i) m.write8(kMasterBuffer + kTableOffset + i, host[kTableOffset + i]);
    m.write16(kModel, kCount);
    m.write32(kModel + 4, kMasterBuffer + kTableOffset);
    for (uint32_t i = 0; i < kCount; ++i) {
      const auto at = [&](uint32_t k) {
        const uint8_t* p = host.data() + kTableOffset + 6 * i + 2 * k;
        return int16_t(p[0] << 8 | p[1]);
      };
      const RefScreenVertex slot = reference(mx, {at(0), at(1), at(2)}, kind, kFocalTemplate, kNearTemplate,
                                             kSideTemplate, kHalfWidth, kHalfHeight, 0, 0);
      // The z word always, view x and y in the near-plane transform, the point when projected.
      const bool projected = (slot.bytes[7] & 3) == 0;
      for (uint32_t b = projected ? 0 : 4; b < (kind == 2 ? 16u : 8u); ++b) host[16 * i + b] = slot.bytes[b];
    }
    transform(kind);
    for (uint32_t i = 0; i < kCount; ++i) {
      const std::array<uint8_t, 16> expected = [&] {
        std::array<uint8_t, 16> e;
        std::copy_n(host.begin() + 16 * i, 16, e.begin());
        return e;
      }();
      EXPECT_EQ(slot_bytes(i), expected) << "kind " << kind << " vertex " << i;
    }
  }
}

struct EdgeCase {
  const char* name;
  int kind;
  int32_t x, y, z;
  int16_t offset_x = 0, offset_y = 0;
  uint32_t word0;   // expected packed point (the stale pattern when it is kept)
  uint32_t z_word;  // expected +4
  int32_t side = kSideTemplate;
};

constexpr uint32_t kStaleWord = 0xA5A5A5A5;
constexpr int32_t kUnitZ = 0xC00000;  // 192.0 with focal 192: the factor is 2^16, a screen unit per 1.0
constexpr int32_t kNearZ = 0x18000;   // 1.5: the factor is 2^23
constexpr int32_t unit(int32_t v) { return int32_t(uint32_t(v) << 16); }

class TransformEdgeTest : public VertexTransformTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(TransformEdgeTest, ClipCodeAndPoint) {
  const EdgeCase& c = GetParam();
  // Five vertices at the origin, four of them a group of the near-plane transform's vector form
  // and one left to its one-vertex form: each view point is the matrix's translation.
  set_converted({{{0, 0, 0, c.x}, {0, 0, 0, c.y}, {0, 0, 0, c.z}}});
  test::write_model(kModel, {.vertices = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
  m.write16(kMaster + 160, uint16_t(c.offset_x));
  m.write16(kMaster + 162, uint16_t(c.offset_y));
  m.write32(kMaster + 8, uint32_t(c.side));
  stale_buffer(5);
  transform(c.kind);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(m.read32(kMasterBuffer + 16 * i), c.word0) << "vertex " << i;
    EXPECT_EQ(m.read32(kMasterBuffer + 16 * i + 4), c.z_word) << "vertex " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, TransformEdgeTest,
    ::testing::Values(
        EdgeCase{"coarse_8_wide_is_code_1", 2, kSideTemplate + 1, 0, 0x800FF, 0, 0, kStaleWord, 0x80001},
        EdgeCase{"coarse_8_wide_y_below_is_code_1", 2, 0, -kSideTemplate - 1, 0x80000, 0, 0, kStaleWord, 0x80001},
        EdgeCase{"coarse_above_8_is_not_code_1", 2, kSideTemplate + 1, 0, 0x80100, 0, 0, 0x017F0000, 0x80104},
        EdgeCase{"side_limit_itself_is_inside", 2, kSideTemplate, 0, 0x80000, 0, 0, 0x01800000, 0x80004},
        EdgeCase{"near_distance_is_projected", 2, 0, 0, kNearTemplate, 0, 0, 0, kNearTemplate},
        EdgeCase{"plain_near_distance_is_projected", 0, 0, 0, kNearTemplate + 0xFF, 0, 0, 0, kNearTemplate},
        EdgeCase{"below_near_is_code_2", 2, 0, 0, kNearTemplate - 1, 0, 0, kStaleWord, kNearTemplate - 0x100 + 2},
        EdgeCase{"plain_below_near_is_code_2", 0, 0, 0, kNearTemplate - 1, 0, 0, kStaleWord, kNearTemplate - 0x100 + 2},
        EdgeCase{"screen_x_of_w_is_on", 2, unit(kHalfWidth), unit(-kHalfHeight), kUnitZ, 0, 0, 0x00B00070, kUnitZ},
        EdgeCase{"screen_x_of_w_plus_1_is_off", 2, unit(kHalfWidth + 1), 0, kUnitZ, 0, 0, 0x00B10000, kUnitZ + 4},
        EdgeCase{"screen_y_of_h_plus_1_is_off", 2, 0, unit(-kHalfHeight - 1), kUnitZ, 0, 0, 0x00000071, kUnitZ + 4},
        EdgeCase{"screen_x_below_minus_w_is_off", 2, unit(-kHalfWidth - 1), 0, kUnitZ, 0, 0, 0xFF4F0000, kUnitZ + 4},
        EdgeCase{"off_screen_though_16_bits_fit", 2, 0x1000A << 9, 0, kNearZ, 0, 0, 0x000A0000, kNearZ + 4, 0x7FFFFFFF},
        EdgeCase{"variant_1_offsets_wrap", 1, unit(1), unit(-5), kUnitZ, 0x7FFF, -1, 0x80000004, kUnitZ},
        EdgeCase{"variant_0_ignores_the_offset", 0, unit(1), unit(-5), kUnitZ, 0x7FFF, -1, 0x00010005, kUnitZ}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VertexTransformTest, NearPlaneTransformKeepsViewXAndY) {
  set_converted({{{0, 0, 0, -0x12345}, {0, 0, 0, 0x6789A}, {0, 0, 0, 0x100000}}});
  test::write_model(kModel, {.vertices = {{0, 0, 0}}});
  f_06019634(kMaster, kModel);
  EXPECT_EQ(m.read32(kMasterBuffer + 8), uint32_t(-0x12345));
  EXPECT_EQ(m.read32(kMasterBuffer + 12), 0x6789Au);
}

TEST_F(VertexTransformTest, ACountOfZeroOrLessTransformsNothing) {
  for (int16_t count : {int16_t(0), int16_t(-1), int16_t(-32768)}) {
    test::write_model(kModel, {.vertices = {{0, 0, 0}}});
    m.write16(kModel, uint16_t(count));
    set_converted({{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, kUnitZ}}});
    stale_buffer(1);
    for (int kind = 0; kind < 3; ++kind) transform(kind);
    EXPECT_EQ(m.read32(kMasterBuffer + 4), kStaleWord) << count;
  }
}

}  // namespace
}  // namespace kelvarn::game
