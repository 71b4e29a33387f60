#pragma once
// The per-CPU records of the game's 3D drawing: the matrix stacks, the geometry areas and the
// depth-bucket areas. The running CPU is the second one while BCR1 bit 15 is set.
#include <cstdint>

#include "game/sh2_onchip.h"
#include "machine/machine.h"

namespace kelvarn::game {

// Matrix34: three rows of (three rotation-and-scale elements, one translation), s32 16.16.
struct Matrix34 {
  static constexpr uint32_t kSize = 48;
  static constexpr uint32_t element(uint32_t row, uint32_t column) { return 16 * row + 4 * column; }
  static constexpr uint32_t translation(uint32_t row) { return 16 * row + 12; }
};

inline constexpr uint32_t kMasterMatrixStack = 0x060D1000;
inline constexpr uint32_t kSlaveMatrixStack = 0x060D1800;
inline constexpr uint32_t kMasterGeometryArea = 0x060D1400;
inline constexpr uint32_t kSlaveGeometryArea = 0x060D1C00;

// The GeometryArea fields the command table and the maths use.
struct GeometryArea {
  static constexpr uint32_t kListBase = 32;   // u32: depth-bucket list base
  static constexpr uint32_t kCountBase = 36;  // u32: depth-bucket count base
  static constexpr uint32_t kLight = 80;      // s32 x 3: this CPU's light vector
  static constexpr uint32_t kInserted = 134;  // u16: commands inserted this frame
};

// The per-polygon work record's pointer to its GeometryArea.
inline constexpr uint32_t kWorkArea = 56;

// A vector of three s32.
struct Vector3 {
  static constexpr uint32_t kSize = 12;
  static constexpr uint32_t kX = 0, kY = 4, kZ = 8;
};

inline bool running_slave() { return (orv::Machine::instance().read16(kBcr1) & kBcr1Slave) != 0; }
inline uint32_t running_matrix_stack() { return running_slave() ? kSlaveMatrixStack : kMasterMatrixStack; }
inline uint32_t running_geometry_area() { return running_slave() ? kSlaveGeometryArea : kMasterGeometryArea; }
inline uint32_t running_light_vector() { return running_geometry_area() + GeometryArea::kLight; }

}  // namespace kelvarn::game
