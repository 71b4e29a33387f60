#pragma once
// A fresh Machine with every routine registered and the drawing's game data (both geometry areas
// from templates of known values, the dispatch tables, patch words and colour table).
#include <gtest/gtest.h>

#include <cstdint>

#include "game/port/page_06018000.h"
#include "game/port_registry.h"
#include "game/port_test_support.h"
#include "game/slave_jobs.h"
#include "support/drawing_data.h"
#include "support/guest_image.h"

namespace kelvarn::game {

inline constexpr uint32_t kMaster = test::kMasterArea, kSlave = test::kSlaveArea;
using test::kColourPatternTable, test::kColourTable, test::kKindTable, test::kPointPatternTable,
    test::kQuadDepthTable, test::kTriangleDepthTable;
using test::kFarTemplate, test::kNearTemplate, test::kSideTemplate;
using test::kFlatControl, test::kMasterLimit, test::kSlaveLimit;
using test::kFocalTemplate, test::kHalfHeight, test::kHalfWidth;
using test::kMasterBuffer, test::kSlaveBuffer;
using test::light_colour;

class GeometryTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    register_port_handlers(m);
    register_slave_job(m);
    test::plant_drawing_data();
  }

  void write_matrix(uint32_t at, const std::array<std::array<int32_t, 4>, 3>& rows) { test::write_matrix(at, rows); }
};

}  // namespace kelvarn::game
