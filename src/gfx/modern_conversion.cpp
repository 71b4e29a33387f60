#include "gfx/modern_conversion.h"

#include <algorithm>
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

// Zeroes the record with plain 16-byte stores: the string instruction a compiler makes of a
// 176-byte clear costs more than the rest of a conversion.
void clear_record(ModernPolygon& record) {
  static_assert(sizeof(ModernPolygon) % 16 == 0);
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&record);
  for (size_t at = 0; at < sizeof record; at += 16) std::memset(bytes + at, 0, 16);
}

bool drawn_control(uint32_t control) { return (control & 0xF) == 2 || (control & 0xF) == 4; }

bool set_command_words(const CommandWords& w, bool gouraud, const std::array<uint16_t, 4>& colours,
                       ModernPolygon& out) {
  if (!drawn_control(w.control)) return false;
  const uint32_t kind = w.control & 0xF;
  out.kind = kind == 4 ? 1 : 0;
  out.pmod = w.draw_mode;
  out.colr = w.colour;
  out.srca = w.source * 8;
  out.tex_w = (w.size >> 8 & 0x3F) * 8;
  out.tex_h = w.size & 0xFF;
  out.flip = w.control >> 4 & 3;
  out.gouraud_on = (w.draw_mode & 7) == 4 && gouraud ? 1 : 0;
  for (size_t i = 0; i < 4; ++i) out.gouraud[i] = colours[i] & 0x7FFFu;
  return true;
}

// Half the larger side of the corners' x-y bounding box: a point object's size on screen.
float point_bias(const ModernPolygon& p) {
  float x0 = p.corner[0][0], x1 = x0, y0 = p.corner[0][1], y1 = y0;
  for (const auto& c : p.corner) {
    x0 = std::min(x0, c[0]);
    x1 = std::max(x1, c[0]);
    y0 = std::min(y0, c[1]);
    y1 = std::max(y1, c[1]);
  }
  return std::max(x1 - x0, y1 - y0) / 2.0f;
}

float class_in_sets(bool car, bool wheel, const ModernPolygon& polygon) {
  if (!car) return 0.0f;
  if (wheel || (polygon.kind == 1 && (polygon.colr & 0x7FFFu) == 0)) return 2.0f;
  return 1.0f;
}

}  // namespace

bool drawn_kind(const CapturePolygon& polygon) {
  return drawn_control(orv::load_be16(polygon.command_template.data()));
}

bool drawn_kind(const HostPolygon& polygon) { return drawn_control(polygon.control); }

std::array<float, 3> captured_corner(const CapturePolygon& polygon, size_t k) {
  const CaptureVertex& v = polygon.cut_serial != 0 ? polygon.uncut_vertices[polygon.uncut_pattern[k] & 3]
                                                   : polygon.vertices[polygon.pattern[k] & 3];
  return {v.x / kUnit, v.y / kUnit, v.z / kUnit};
}

std::array<int32_t, 2> command_point(const CapturePolygon& polygon, size_t k) {
  const uint8_t* xy = polygon.commands.data() + 12 + 4 * k;
  return {orv::sext16(orv::load_be16(xy)), orv::sext16(orv::load_be16(xy + 2))};
}

bool convert_captured_polygon(const CapturePolygon& polygon, ModernPolygon& out) {
  clear_record(out);
  const uint8_t* t = polygon.command_template.data();
  const CommandWords words{orv::load_be16(t), orv::load_be16(t + 4), orv::load_be16(t + 6), orv::load_be16(t + 8),
                           orv::load_be16(t + 10)};
  if (!set_command_words(words, polygon.gouraud != 0, polygon.gouraud_colours, out)) return false;
  for (size_t k = 0; k < 4; ++k) {
    const auto c = captured_corner(polygon, k);
    std::copy(c.begin(), c.end(), out.corner[k].begin());
  }
  if (polygon.point_list) {
    out.bias = point_bias(out);
    if (polygon.point_drawn) out.part() = 1.0f;
  }
  out.focal = float(polygon.focal);
  out.near_plane = float(polygon.near) / kUnit;
  return true;
}

bool convert_host_polygon_shape(const HostPolygon& polygon, ModernPolygon& out) {
  clear_record(out);
  const CommandWords words{polygon.control, polygon.draw_mode, polygon.colour, polygon.source, polygon.size};
  if (!set_command_words(words, polygon.gouraud != 0, polygon.gouraud_colours, out)) return false;
  for (size_t k = 0; k < 4; ++k) std::copy(polygon.vertices[k].begin(), polygon.vertices[k].end(), out.corner[k].begin());
  out.focal = float(polygon.focal);
  out.near_plane = float(polygon.near) / kUnit;
  return true;
}

bool convert_host_polygon(const HostPolygon& polygon, ModernPolygon& out, CarClasses& classes) {
  if (!convert_host_polygon_shape(polygon, out)) return false;
  out.half_y() = float(polygon.half_height);
  if (!polygon.point) out.solid() = classes.of(polygon.model, out);
  out.fade() = polygon.fade;
  if (polygon.point) {
    out.bias = point_bias(out);
    if (polygon.card) out.part() = 1.0f;
  } else if (polygon.not_car) {
    out.bias = -2.0f;
  }
  return true;
}

float car_class(uint32_t model, const ModernPolygon& polygon) {
  return class_in_sets(is_car_model(model), is_wheel_model(model), polygon);
}

float CarClasses::of(uint32_t model, const ModernPolygon& polygon) {
  Slot& slot = slots_[(model * 0x9E3779B9u) >> 24];
  if (!slot.known || slot.model != model) slot = {model, 1, is_car_model(model), is_wheel_model(model)};
  return class_in_sets(slot.car, slot.wheel, polygon);
}

bool is_twin(const HostPolygon& host, const CapturePolygon& captured) {
  constexpr double kTolerance = 1.0 / 256.0;
  for (size_t k = 0; k < 4; ++k) {
    const auto c = captured_corner(captured, k);
    for (size_t i = 0; i < 3; ++i) {
      if (!(std::fabs(double(host.vertices[k][i]) - double(c[i])) <= kTolerance)) return false;
    }
  }
  return true;
}

}  // namespace kelvarn::gfx
