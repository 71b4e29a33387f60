#pragma once
// A fresh Machine with every routine registered, the 3D bench's data, both geometry areas set up
// from templates of known values, and the game's dispatch tables, patch words and colour table
// holding the entry values the drawing knows.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/port/page_06018000.h"
#include "game/port_registry.h"
#include "game/port_test_support.h"
#include "game/slave_jobs.h"
#include "support/guest_image.h"

namespace kelvarn::game {

inline constexpr uint32_t kMaster = 0x060D1400, kSlave = 0x060D1C00;
inline constexpr uint32_t kMasterBuffer = 0x060A0000, kSlaveBuffer = 0x060A4000;
inline constexpr int32_t kNearTemplate = 0x10000, kFarTemplate = 0x400000, kSideTemplate = 0x100000;
inline constexpr int16_t kHalfWidth = 176, kHalfHeight = 112, kFocalTemplate = 192;
inline constexpr uint16_t kMasterLimit = 2048, kSlaveLimit = 5120, kFlatControl = 0x1004;

// The dispatch tables of the game's code.
inline constexpr uint32_t kPointPatternTable = 0x06018D78, kQuadDepthTable = 0x06018EAC;
inline constexpr uint32_t kTriangleDepthTable = 0x06018EB4, kKindTable = 0x06018F50;
inline constexpr uint32_t kColourPatternTable = 0x060190A8, kColourTable = 0x0601974C;

// The light colour of level v (-16 to 15) in the planted colour table.
constexpr uint16_t light_colour(int32_t v) { return uint16_t(0x7C00 + 0x21 * (v + 16)); }

class GeometryTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    register_port_handlers(m);
    register_slave_job(m);
    test::plant_3d_data();
    write_template(0x06018440, kMasterBuffer, kMasterLimit);
    write_template(0x06018500, kSlaveBuffer, kSlaveLimit);
    // Each table entry index i (a byte offset 2i) holds the i-th known value.
    const int16_t points[] = {0, 16, 30, 44, 58, 0, 0, 0};
    // The triangle's depth table is the last four entries of the quadrilateral's.
    const int16_t quad_depths[] = {0, 38, 58, 12, 0, 12, 26, 40};
    // Kinds with a face normal (bit 5 of the attribute, so odd indexes) are the lit ones.
    const int16_t kinds[] = {62, 94, 78, 150, 122, 62, 166, 62, 182, 62, 62, 62, 62, 62, 62, 62};
    for (uint32_t i = 0; i < 8; ++i) {
      m.write16(kPointPatternTable + 2 * i, uint16_t(points[i]));
      m.write16(kColourPatternTable + 2 * i, uint16_t(points[i]));
      m.write16(kQuadDepthTable + 2 * i, uint16_t(quad_depths[i]));
    }
    for (uint32_t i = 0; i < 16; ++i) m.write16(kKindTable + 2 * i, uint16_t(kinds[i]));
    for (uint32_t i = 0; i < 5; ++i) {
      m.write16(0x06018DD4 + 2 * i, i == 0 ? 0x4011 : 0x0009);
      m.write16(0x06018DE0 + 2 * i, i == 0 ? 0x4015 : 0x000B);
    }
    m.write16(0x06018DDE, 0x6863);
    m.write16(0x06018DEA, 0x686B);
    for (int32_t v = -16; v < 16; ++v) m.write16(kColourTable + 2 * uint32_t(v + 16), light_colour(v));
    for (uint32_t i = 0; i < 3; ++i) m.write32(0x060101DC + 4 * i, 0x100000 * (i + 1));
    f_060183d4();
    f_06018634();
    f_0601864a();
  }

  void write_template(uint32_t at, uint32_t buffer, uint16_t limit) {
    m.write32(at + 0, uint32_t(kNearTemplate));
    m.write32(at + 4, uint32_t(kFarTemplate));
    m.write32(at + 8, uint32_t(kSideTemplate));
    m.write16(at + 24, uint16_t(kHalfWidth));
    m.write16(at + 26, uint16_t(kHalfHeight));
    m.write32(at + 28, buffer);
    m.write16(at + 138, limit);
    m.write16(at + 140, uint16_t(kFocalTemplate));
    m.write16(at + 146, kFlatControl);
    m.write32(at + 148, 0x06018AB8);
  }

  // A matrix at an address: rows of (m0, m1, m2, t).
  void write_matrix(uint32_t at, const std::array<std::array<int32_t, 4>, 3>& rows) {
    for (uint32_t r = 0; r < 3; ++r)
      for (uint32_t c = 0; c < 4; ++c) m.write32(at + 16 * r + 4 * c, uint32_t(rows[r][c]));
  }
};

}  // namespace kelvarn::game
