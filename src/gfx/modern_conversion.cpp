/*
 * Turns captured and host polygons into the renderer's ModernPolygon records. Both kinds are
 * reduced to the same five command words, corners and a few scalars, and the same row writers then
 * store them, so the two sources differ only in the values they hand over. The list versions also
 * classify car models through the caller's CarClasses, while the plain versions leave class,
 * anchor and half height 0 for the caller to fill in. A conversion that returns false has written
 * nothing to the record.
 */
#include "gfx/modern_conversion.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cmath>
#include <cstring>

#include "gfx/car_models.h"
#include "machine/guest_math.h"

namespace kelvarn::gfx {
namespace {

constexpr float kUnit = 65536.0f;  // one unit of the game's space in 16.16

// The words of one KEX1 command that the modern picture keeps.
struct CommandWords {
  uint32_t control = 0, draw_mode = 0, colour = 0, source = 0, size = 0;
};

// The low four bits of the control word choose the command, and just 2 and 4 become modern
// polygons; callers must drop the rest.
bool drawn_control(uint32_t control) { return (control & 0xF) == 2 || (control & 0xF) == 4; }

// Half the larger side of the corners' x-y bounding box: a point object's size on screen.
float point_bias(const PolygonCorners& corners) {
  // Corners spanning x from 1 to 5 and y from 0 to 2 give max(4, 2) / 2 = 2.
  float x0 = corners[0][0], x1 = x0, y0 = corners[0][1], y1 = y0;
  for (const auto& c : corners) {
    x0 = std::min(x0, c[0]);
    x1 = std::max(x1, c[0]);
    y0 = std::min(y0, c[1]);
    y1 = std::max(y1, c[1]);
  }
  return std::max(x1 - x0, y1 - y0) / 2.0f;
}

// Gives 0 for a model that is not a car, 2 for a wheel or for a kind 1 polygon whose colour is 0
// in its low 15 bits, and 1 for the rest of the car. A kind 1 colour of 0x8000 therefore gives 2,
// as the top bit is ignored.
float class_in_sets(bool car, bool wheel, uint32_t kind, uint32_t colr) {
  if (!car) return 0.0f;
  if (wheel || (kind == 1 && (colr & 0x7FFFu) == 0)) return 2.0f;
  return 1.0f;
}

// The record is written as its eleven 16-byte rows, each assembled in a register and stored once:
// the builds write thousands of records a field, and a store for each field (or a clear before
// them) costs more than the rest of a conversion.
using Words = uint32_t __attribute__((vector_size(16)));
using Floats = float __attribute__((vector_size(16)));
// put_row writes by row number and not by member name, so moving, adding or resizing a member of
// ModernPolygon must fail here and not shift values silently. A change to the layout needs the row
// writers below changed with it.
static_assert(sizeof(ModernPolygon) == 11 * 16 && offsetof(ModernPolygon, kind) == 4 * 16 &&
              offsetof(ModernPolygon, tex_w) == 5 * 16 && offsetof(ModernPolygon, gouraud) == 6 * 16 &&
              offsetof(ModernPolygon, focal) == 7 * 16 && offsetof(ModernPolygon, clip) == 8 * 16 &&
              offsetof(ModernPolygon, bias) == 9 * 16 && offsetof(ModernPolygon, native_clip) == 10 * 16);

template <typename Row>
void put_row(ModernPolygon& out, size_t row, Row value) {
  std::memcpy(reinterpret_cast<unsigned char*>(&out) + 16 * row, &value, 16);
}

// Rows 4 to 6: kind, CMDPMOD, CMDCOLR, texture address and size, flip, gouraud switch and colours.
// Returns the record's kind.
uint32_t put_command_rows(const CommandWords& w, bool gouraud, const std::array<uint16_t, 4>& colours,
                          ModernPolygon& out) {
  const uint32_t kind = (w.control & 0xF) == 4 ? 1 : 0;
  put_row(out, 4, Words{kind, w.draw_mode, w.colour, w.source * 8});
  // Needs both the draw mode's low three bits to be exactly 4 and colours present in the polygon;
  // a mode of 5 leaves the switch off.
  const uint32_t gouraud_on = (w.draw_mode & 7) == 4 && gouraud ? 1 : 0;
  // The width is held in units of 8 dots: a size word of 0x0410 gives 4 * 8 = 32 wide and 0x10 =
  // 16 high. The flip is bits 4 and 5 of the control word.
  put_row(out, 5, Words{(w.size >> 8 & 0x3F) * 8, w.size & 0xFF, w.control >> 4 & 3, gouraud_on});
  put_row(out, 6, Words{colours[0] & 0x7FFFu, colours[1] & 0x7FFFu, colours[2] & 0x7FFFu, colours[3] & 0x7FFFu});
  return kind;
}

// Rows 0 to 3: the corners with the fourth values half_y, part, solid and fade.
void put_corner_rows(const PolygonCorners& c, float half_y, float part, float solid, float fade, ModernPolygon& out) {
  put_row(out, 0, Floats{c[0][0], c[0][1], c[0][2], half_y});
  put_row(out, 1, Floats{c[1][0], c[1][1], c[1][2], part});
  put_row(out, 2, Floats{c[2][0], c[2][1], c[2][2], solid});
  put_row(out, 3, Floats{c[3][0], c[3][1], c[3][2], fade});
}

// Rows 7 to 10: focal length, centre 0, near distance, the renderer's clips and flags 0.
void put_tail_rows(float focal, float near_plane, float bias, uint32_t anchor, ModernPolygon& out) {
  put_row(out, 7, Floats{focal, 0.0f, 0.0f, near_plane});
  put_row(out, 8, Words{0, 0, 0, 0});
  // The row mixes a float with integers, so the bias goes in as its bit pattern; a plain
  // conversion to uint32_t would change its value.
  put_row(out, 9, Words{std::bit_cast<uint32_t>(bias), 0, anchor, 0});
  put_row(out, 10, Words{0, 0, 0, 0});
}

PolygonCorners captured_corners(const CapturePolygon& polygon) {
  return {captured_corner(polygon, 0), captured_corner(polygon, 1), captured_corner(polygon, 2),
          captured_corner(polygon, 3)};
}

CommandWords host_words(const HostPolygon& polygon) {
  return {polygon.control, polygon.draw_mode, polygon.colour, polygon.source, polygon.size};
}

// A captured polygon's record; `half_y` and `classes` (null: solid 0) as the caller draws it.
bool write_captured(const CapturedListInput& polygon, float half_y, CarClasses* classes, uint32_t anchor,
                    ModernPolygon& out) {
  const CommandWords words = {polygon.words[0], polygon.words[1], polygon.words[2], polygon.words[3],
                              polygon.words[4]};
  // Tested before the first row is stored, so a refused polygon leaves `out` as it was.
  if (!drawn_control(words.control)) return false;
  const uint32_t kind = put_command_rows(words, polygon.gouraud != 0, polygon.gouraud_colours, out);
  const float part = polygon.point_list && polygon.point_drawn ? 1.0f : 0.0f;
  // Point objects are not looked up and keep solid 0, even when their model is a car's.
  const float solid = classes && !polygon.point_list ? classes->of(polygon.model, kind, words.colour) : 0.0f;
  put_corner_rows(polygon.corners, half_y, part, solid, 0.0f, out);
  const float bias = polygon.point_list ? point_bias(polygon.corners) : 0.0f;
  put_tail_rows(float(polygon.focal), float(polygon.near) / kUnit, bias, anchor, out);
  return true;
}

}  // namespace

bool drawn_kind(const CapturePolygon& polygon) {
  return drawn_control(orv::load_be16(polygon.command_template.data()));
}

bool drawn_kind(const HostPolygon& polygon) { return drawn_control(polygon.control); }

std::array<float, 3> captured_corner(const CapturePolygon& polygon, size_t k) {
  // A polygon cut at the near plane gives its corners from before the cut, so it is converted
  // whole. The mask keeps the pattern's index within the four vertices.
  const CaptureVertex& v = polygon.cut_serial != 0 ? polygon.uncut_vertices[polygon.uncut_pattern[k] & 3]
                                                   : polygon.vertices[polygon.pattern[k] & 3];
  return {v.x / kUnit, v.y / kUnit, v.z / kUnit};
}

std::array<int32_t, 2> command_point(const CapturePolygon& polygon, size_t k) {
  // The points start at byte 12 of the command, x then y, as signed big-endian halfwords; corner 2
  // is at byte 20.
  const uint8_t* xy = polygon.commands.data() + 12 + 4 * k;
  return {orv::sext16(orv::load_be16(xy)), orv::sext16(orv::load_be16(xy + 2))};
}

void gather_list_input(const CapturePolygon& polygon, CapturedListInput& out) {
  for (size_t k = 0; k < 4; ++k) out.corners[k] = captured_corner(polygon, k);
  out.model = polygon.model;
  out.near = polygon.near;
  constexpr size_t kWordAt[5] = {0, 4, 6, 8, 10};  // CMDCTRL, CMDPMOD, CMDCOLR, CMDSRCA, CMDSIZE
  for (size_t w = 0; w < 5; ++w) out.words[w] = uint16_t(orv::load_be16(polygon.command_template.data() + kWordAt[w]));
  out.focal = polygon.focal;
  out.half_height = polygon.half_height;
  out.gouraud_colours = polygon.gouraud_colours;
  out.gouraud = polygon.gouraud;
  out.point_list = polygon.point_list;
  out.point_drawn = polygon.point_drawn;
}

// Goes through the same gathered input as the list version, so both read a capture alike. Half
// height, solid and anchor come out 0.
bool convert_captured_polygon(const CapturePolygon& polygon, ModernPolygon& out) {
  CapturedListInput input;
  gather_list_input(polygon, input);
  return write_captured(input, 0.0f, nullptr, 0, out);
}

bool convert_captured_in_list(const CapturedListInput& polygon, uint32_t anchor, CarClasses& classes,
                              ModernPolygon& out) {
  return write_captured(polygon, float(polygon.half_height), &classes, anchor, out);
}

// Unlike convert_host_polygon, this leaves out the class, fade, point size and half height, and
// needs no CarClasses.
bool convert_host_polygon_shape(const HostPolygon& polygon, ModernPolygon& out) {
  const CommandWords words = host_words(polygon);
  if (!drawn_control(words.control)) return false;
  put_command_rows(words, polygon.gouraud != 0, polygon.gouraud_colours, out);
  put_corner_rows(polygon.vertices, 0.0f, 0.0f, 0.0f, 0.0f, out);
  put_tail_rows(float(polygon.focal), float(polygon.near) / kUnit, 0.0f, 0, out);
  return true;
}

bool convert_host_polygon(const HostPolygon& polygon, uint32_t anchor, CarClasses& classes, ModernPolygon& out) {
  const CommandWords words = host_words(polygon);
  if (!drawn_control(words.control)) return false;
  const uint32_t kind = put_command_rows(words, polygon.gouraud != 0, polygon.gouraud_colours, out);
  const float part = polygon.point && polygon.card ? 1.0f : 0.0f;
  const float solid = polygon.point ? 0.0f : classes.of(polygon.model, kind, words.colour);
  put_corner_rows(polygon.vertices, float(polygon.half_height), part, solid, polygon.fade, out);
  // For a point the bias holds half its size; otherwise it is -2 for a polygon marked not_car and
  // 0 for the rest. The point test comes first, so a point marked not_car still gets its size.
  const float bias = polygon.point ? point_bias(polygon.vertices) : polygon.not_car ? -2.0f : 0.0f;
  put_tail_rows(float(polygon.focal), float(polygon.near) / kUnit, bias, anchor, out);
  return true;
}

// Takes kind and colour back from a finished record, so it must run after the command rows are
// written. It follows the same rule as CarClasses::of but looks the model up on each call.
float car_class(uint32_t model, const ModernPolygon& polygon) {
  return class_in_sets(is_car_model(model), is_wheel_model(model), uint32_t(polygon.kind), polygon.colr);
}

float CarClasses::of(uint32_t model, uint32_t kind, uint32_t colr) {
  // The top eight bits of the wrapped 32-bit product choose a slot from 0 to 255.
  Slot& slot = slots_[(model * 0x9E3779B9u) >> 24];
  // Models that share a slot replace each other, which costs a new lookup but never gives a wrong
  // class, since the stored model is compared in full. `known` keeps an unfilled slot from passing
  // for the model number it happens to hold.
  if (!slot.known || slot.model != model) slot = {model, 1, is_car_model(model), is_wheel_model(model)};
  return class_in_sets(slot.car, slot.wheel, kind, colr);
}

bool is_twin(const HostPolygon& host, const CapturePolygon& captured) {
  return is_twin(host, captured_corners(captured));
}

bool is_twin(const HostPolygon& host, const PolygonCorners& captured) {
  constexpr double kTolerance = 1.0 / 256.0;
  for (size_t k = 0; k < 4; ++k) {
    for (size_t i = 0; i < 3; ++i) {
      // Written as a negated <= so that a NaN in either corner counts as a difference. A gap of
      // exactly 1/256 still matches, and corners are compared in order, so the same shape starting
      // from another corner is no twin.
      if (!(std::fabs(double(host.vertices[k][i]) - double(captured[k][i])) <= kTolerance)) return false;
    }
  }
  return true;
}

}  // namespace kelvarn::gfx
