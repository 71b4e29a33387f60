#pragma once
// The KEX1 command table walked for a layer drawn at an output resolution: the same walk, with every
// native coordinate turned into output pixels. A native pixel covers a run of output pixels; a vertex
// takes the first or the last of them by the side of the shape it lies on, so that shapes keep their
// whole area and neighbouring shapes still meet.
#include <cstdint>
#include <span>

#include "gfx/kex1_lists.h"
#include "gfx/scale_info.h"

namespace kelvarn::gfx {

// The first and the last output pixel of native pixel x, with `native` pixels shown over `output`.
int32_t first_output_pixel(int32_t x, int32_t output, int32_t native);
int32_t last_output_pixel(int32_t x, int32_t output, int32_t native);

// The output vertices of a quadrilateral's native A to D: per axis, a vertex beyond the four's mean takes
// the last pixel, one short of it the first; on the mean B and C take the last x, C and D the last y.
void scale_kex1_quad(const Kex1Point (&native)[4], const ScaleInfo& scale, Kex1Point (&out)[4]);

// The scaled sink's handling of one drawing command: the primitive's clip rectangles (the last primitive
// of the lists) mapped to output pixels, then its lines at the output size.
void kex1_scaled_lines(Kex1Lists& lists, uint32_t command, const Kex1Point (&v)[4], const uint16_t* gouraud,
                       const ScaleInfo& scale);

// The scaled sink, for any walk of the commands.
Kex1Sink scaled_kex1_sink(const ScaleInfo& scale);

// The walk with the scaled sink.
Kex1Lists parse_scaled_kex1_commands(std::span<const uint8_t> vram, const ScaleInfo& scale, int32_t limit);

}  // namespace kelvarn::gfx
