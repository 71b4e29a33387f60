#pragma once
// A polygon host drawing made from the game's own data, in camera space and floating point, with
// the KEX1 words the game would have written for it. The picture build reads its fields with these
// widths, in this order.
#include <array>
#include <cstdint>

namespace kelvarn::gfx {

struct HostPolygon {
  uint16_t control = 0;
  uint16_t draw_mode = 0;
  uint16_t colour = 0;
  uint16_t source = 0;  // texture address in 8-byte units; textured polygons only
  uint16_t size = 0;    // texture size word; textured polygons only
  uint8_t gouraud = 0;  // gouraud_colours hold the corner colours
  uint8_t point = 0;    // drawn as a point model
  uint8_t card = 0;     // a point model drawn as a particle card
  std::array<uint16_t, 4> gouraud_colours{};
  std::array<std::array<float, 3>, 4> vertices{};  // corners A-D in camera space, in units
  int16_t focal = 0;
  int32_t near = 0;   // 16.16
  int32_t depth = 0;  // by the game's depth method, 16.16
  int32_t order = 0;  // the frame's creation count with bit 31 inverted: creation order, signed
  uint8_t slave = 0;
  uint8_t list_byte = 0;
  uint32_t model = 0;         // guest address of the model
  uint32_t model_serial = 0;  // the capture's model serial of object and part models, else 0
  uint16_t half_height = 0;
  uint8_t not_car = 0;  // the model is in no car model set (asked for by the context)
  float fade = 0;       // 0 opaque; at 1 or more the polygon is not drawn
  uint8_t part = 0;     // of a part model the host re-drew
};
static_assert(sizeof(HostPolygon) == 112);

}  // namespace kelvarn::gfx
