/*
 * Turns native coordinates into output pixels between the shared table walk and the line cutter.
 * The walk appends a primitive and calls the sink, which rewrites that primitive's clip rectangles
 * in place, maps its vertices and passes both on to the outline or quadrilateral code. Clips and
 * vertices go through the same two pixel functions, so they stay aligned with each other.
 */
#include "gfx/kex1_scaled_walk.h"

namespace kelvarn::gfx {

namespace {

// The ceiling of a / b for b > 0 (division truncates, which is the ceiling below zero).
int64_t ceil_div(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : a / b; }

// A clip rectangle x0, y0, x1, y1 from native to output pixels: its first and last pixels' runs included.
void scale_rectangle(int32_t (&r)[4], const ScaleInfo& s) {
  r[0] = first_output_pixel(r[0], s.output_width, s.native_width);
  r[1] = first_output_pixel(r[1], s.output_height, s.native_height);
  r[2] = last_output_pixel(r[2], s.output_width, s.native_width);
  r[3] = last_output_pixel(r[3], s.output_height, s.native_height);
}

}  // namespace

int32_t first_output_pixel(int32_t x, int32_t output, int32_t native) {
  return int32_t(ceil_div(int64_t(x) * output, native));
}

// One less than the first output pixel of x + 1, so neighbouring runs neither overlap nor leave a
// gap. With 320 shown over 800, pixel 1 covers ceil(2.5) = 3 to 5 - 1 = 4, and pixel 2 starts at
// 5.
int32_t last_output_pixel(int32_t x, int32_t output, int32_t native) {
  return int32_t(ceil_div((int64_t(x) + 1) * output, native)) - 1;
}

void scale_kex1_quad(const Kex1Point (&native)[4], const ScaleInfo& s, Kex1Point (&out)[4]) {
  int64_t sum_x = 0, sum_y = 0;
  for (const Kex1Point& p : native) {
    sum_x += p.x;
    sum_y += p.y;
  }
  for (int32_t i = 0; i < 4; ++i) {
    // Four times a coordinate against the sum compares it with the mean without a rounding
    // division. When all four x are equal, the index decides, so a quad of no native width still
    // spans its pixel's whole run.
    const int64_t x4 = 4 * int64_t(native[i].x), y4 = 4 * int64_t(native[i].y);
    const bool last_x = x4 > sum_x || (x4 == sum_x && (i == 1 || i == 2));
    const bool last_y = y4 > sum_y || (y4 == sum_y && (i == 2 || i == 3));
    out[i].x = (last_x ? last_output_pixel : first_output_pixel)(native[i].x, s.output_width, s.native_width);
    out[i].y = (last_y ? last_output_pixel : first_output_pixel)(native[i].y, s.output_height, s.native_height);
  }
}

void kex1_scaled_lines(Kex1Lists& lists, uint32_t command, const Kex1Point (&v)[4], const uint16_t* gouraud,
                       const ScaleInfo& s) {
  // The sink's own primitive is const, so the stored one is edited. Its clips must be scaled
  // before any line is emitted, because emit_kex1_line tests output coordinates against sys_clip.
  Prim& prim = lists.primitives.back();
  scale_rectangle(prim.sys_clip, s);
  scale_rectangle(prim.user_clip, s);
  Kex1Point out[4];
  if (prim.kind == 2) {
    for (int32_t i = 0; i < 4; ++i) {
      out[i] = {first_output_pixel(v[i].x, s.output_width, s.native_width),
                first_output_pixel(v[i].y, s.output_height, s.native_height)};
    }
    kex1_outline_lines(lists, prim, command, out, s.x_limit, s.y_limit, s.chunk_budget);
    return;
  }
  scale_kex1_quad(v, s, out);
  kex1_quad_lines(lists, prim, out, gouraud, Kex1Rows::kScaled, s.x_limit, s.y_limit, s.chunk_budget);
}

Kex1Sink scaled_kex1_sink(const ScaleInfo& scale) {
  // Captured by value, so the sink may outlive the caller's ScaleInfo.
  return [scale](Kex1Lists& l, const Prim&, uint32_t command, const Kex1Point (&v)[4], const uint16_t* gouraud) {
    kex1_scaled_lines(l, command, v, gouraud, scale);
  };
}

Kex1Lists parse_scaled_kex1_commands(std::span<const uint8_t> vram, const ScaleInfo& scale, int32_t limit) {
  Kex1Lists lists;
  walk_kex1_commands(vram, limit, lists, scaled_kex1_sink(scale));
  return lists;
}

}  // namespace kelvarn::gfx
