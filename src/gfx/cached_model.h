#pragma once
// The host's parsed copy of a guest polygon model, read once through the work-RAM readers and kept
// until host drawing is reset, so that re-drawing a model every frame costs no guest parsing.
#include <array>
#include <cstdint>
#include <vector>

namespace kelvarn::gfx {

struct CachedPolygon {
  uint16_t attribute = 0;
  uint16_t colour_word = 0;
  std::array<uint16_t, 4> corners{};  // vertex indices; a triangle repeats its third
  std::array<int32_t, 3> normal{};    // the guest normal times 4, zero when it has none
};

struct CachedModel {
  uint8_t valid = 0;              // read completely and consistently
  std::vector<int16_t> vertices;  // x, y, z of every vertex
  std::vector<int32_t> normals;   // x, y, z of every vertex normal times 4; empty when none
  std::vector<CachedPolygon> polygons;
  uint32_t texture_base = 0;  // the model's texture table address plus 8
  std::array<float, 3> centre{};  // middle of the vertices' bounding box
  float radius = 0;               // farthest vertex from the centre
  uint32_t lowest = 0;            // first vertex of the smallest y
  uint32_t highest = 0;           // first vertex of the largest y
};

// The model at a guest address, read as a point model (one polygon, no normals) or a plain one: two
// entries for one address. A model that cannot be read consistently stays an invalid entry; an
// entry is never read again, whatever the guest data does, until the cache is emptied.
const CachedModel& cached_model(uint32_t address, bool point);

}  // namespace kelvarn::gfx
