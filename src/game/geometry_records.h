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

// GeometryArea: one CPU's working record of the 3D drawing (bytes +0 to +191 from its template).
struct GeometryArea {
  static constexpr uint32_t kTemplateBytes = 192;
  static constexpr uint32_t kNear = 0;            // s32: a vertex nearer than this is not projected
  static constexpr uint32_t kFar = 4;             // s32: a polygon deeper than this is not drawn
  static constexpr uint32_t kSideLimit = 8;       // s32: the near-plane transform's side limit
  static constexpr uint32_t kProjection = 12;     // s32: focal length x 2^32 / near distance
  static constexpr uint32_t kOuterHalfWidth = 16; // s32: the outer window's half extents
  static constexpr uint32_t kOuterHalfHeight = 20;// s32
  static constexpr uint32_t kHalfWidth = 24;      // s16: screen half extents
  static constexpr uint32_t kHalfHeight = 26;     // s16
  static constexpr uint32_t kVertexBuffer = 28;   // u32: ScreenVertex i at +16 i
  static constexpr uint32_t kListBase = 32;       // u32: depth-bucket list base
  static constexpr uint32_t kCountBase = 36;      // u32: depth-bucket count base
  static constexpr uint32_t kTextures = 40;       // u32: the current model's texture entries
  static constexpr uint32_t kMatrix = 44;         // u32: the current matrix as given
  static constexpr uint32_t kModel = 48;          // u32: the current model
  static constexpr uint32_t kNormal = 64;         // s32 x 3: the current face or vertex normal
  static constexpr uint32_t kLight = 80;          // s32 x 3: this CPU's light vector
  static constexpr uint32_t kAttribute = 128;     // u16: the current polygon's attribute word
  static constexpr uint32_t kColour = 130;        // u16: its colour word
  static constexpr uint32_t kFrameCounts = 132;   // u32: cleared every frame (holds kInserted)
  static constexpr uint32_t kInserted = 134;      // u16: commands inserted this frame
  static constexpr uint32_t kNextCommand = 136;   // u16: the next command number
  static constexpr uint32_t kCommandLimit = 138;  // u16: no polygon starts at or beyond it
  static constexpr uint32_t kFocal = 140;         // s16: focal length
  static constexpr uint32_t kPolygonsLeft = 142;  // u16: the current model's polygon count
  static constexpr uint32_t kGouraudSlot = 144;   // u16: the next per-polygon gouraud table
  static constexpr uint32_t kFlatControl = 146;   // u16: control word of flat polygons
  static constexpr uint32_t kConversion = 148;    // u32: the matrix conversion routine
  static constexpr uint32_t kClipFirstCount = 152;  // u8: points in the clipper's first list
  static constexpr uint32_t kClipSecondCount = 153; // u8: points in its second list
  static constexpr uint32_t kClipThirdCount = 154;  // u8: points in its third list
  static constexpr uint32_t kCommandUnits = 155;  // u8: command units made for the polygon (4 each)
  static constexpr uint32_t kClipDepth = 156;     // s32: the clipped polygon's depth
  static constexpr uint32_t kScreenOffset = 160;  // s16, s16: car parts' screen offset x, y
  static constexpr uint32_t kClipOutcodes = 164;  // u32: the outcodes the clipper received
  static constexpr uint32_t kTotals = 168;        // u32: cleared every frame (the two totals)
  static constexpr uint32_t kVerticesBegun = 168; // u16: vertices begun this frame
  static constexpr uint32_t kPolygonsBegun = 170; // u16: polygons begun this frame
  static constexpr uint32_t kClipFirstList = 256;   // 5 entries of 8 bytes: point, outcode, 3 more
  static constexpr uint32_t kClipSecondList = 320;  // 8-byte entries, then a closing copy
  static constexpr uint32_t kClipThirdList = 384;   // up to 16 8-byte entries
  static constexpr uint32_t kConverted = 512;     // Matrix34: the matrix for the model's vertex scale
};

// PolygonWork: the 64-byte per-model record on the port stack that the emitters are given.
struct PolygonWork {
  static constexpr uint32_t kSize = 64;
  static constexpr uint32_t kCommand = 28;  // u32: address of the command being written
  static constexpr uint32_t kStream = 32;   // u32: position in the polygon stream
  static constexpr uint32_t kVertexA = 40;  // u32 x 4: the polygon's ScreenVertex addresses A-D
  static constexpr uint32_t vertex(uint32_t k) { return kVertexA + 4 * k; }
};

// The per-polygon work record's pointer to its GeometryArea.
inline constexpr uint32_t kWorkArea = 56;

// PolygonModel: a model in guest memory.
struct PolygonModel {
  static constexpr uint32_t kVertexCount = 0;   // u16 (the loops take it as s16)
  static constexpr uint32_t kPolygonCount = 2;  // u16
  static constexpr uint32_t kVertices = 4;      // u32: three s16 a vertex, 6 bytes apart
  static constexpr uint32_t kStream = 8;        // u32: the polygon records
  static constexpr uint32_t kTextureTable = 12; // u32
  static constexpr uint32_t kNormals = 16;      // s32: vertex normals, used when above 0
};

// ScreenVertex: one transformed vertex, 16 bytes.
struct ScreenVertex {
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kPoint = 0;   // s16 x, s16 y: the packed screen point
  static constexpr uint32_t kZ = 4;       // s32: view z, low 8 bits the clip code
  static constexpr uint32_t kViewX = 8;   // s32 (near-plane transform), or u16 gouraud colour
  static constexpr uint32_t kViewY = 12;  // s32
};

// Clip codes in the low byte of a ScreenVertex's z.
inline constexpr uint32_t kClipNearWide = 1;
inline constexpr uint32_t kClipNear = 2;
inline constexpr uint32_t kClipOffScreen = 4;

// A vector of three s32.
struct Vector3 {
  static constexpr uint32_t kSize = 12;
  static constexpr uint32_t kX = 0, kY = 4, kZ = 8;
};

inline uint32_t running_matrix_stack() { return running_slave() ? kSlaveMatrixStack : kMasterMatrixStack; }
inline uint32_t running_geometry_area() { return running_slave() ? kSlaveGeometryArea : kMasterGeometryArea; }
inline uint32_t running_light_vector() { return running_geometry_area() + GeometryArea::kLight; }

}  // namespace kelvarn::game
