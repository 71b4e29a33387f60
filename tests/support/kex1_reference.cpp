/*
 * Draws the KEX1 layer on the CPU from the chunks, lines and primitives of a parsed command table.
 * `draw_lists` takes the chunks in order and, for every step, finds the pixel with Walk and
 * MinorSteps, tests it against the clips, then works out its word from the colour or texel and the
 * shading. Later writes replace earlier ones, so the order of the chunks decides what is seen, and
 * `drawn_by` remembers the last writer. The plain and scaled entry points differ in the parser,
 * the buffer size and the column rule, and share the rest.
 */
#include "support/kex1_reference.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "gfx/kex1_scaled_walk.h"
#include "support/kex2_reference.h"

namespace kelvarn::test {

namespace {

using gfx::Chunk;
using gfx::Line;
using gfx::Prim;

// May lie outside the frame, even at negative positions; only kept_by_clips makes it fit to index
// the buffers.
struct Pixel {
  int64_t x, y;
};

// The geometry of one line: its sign per axis, which axis is major, the major and minor lengths.
struct Walk {
  int64_t sx, sy;
  bool x_major;
  int64_t big, small;

  explicit Walk(const Line& l) {
    // Widened before subtracting, so the difference is taken in 64 bits.
    const int64_t dx = int64_t(l.x1) - l.x0, dy = int64_t(l.y1) - l.y0;
    sx = dx < 0 ? -1 : 1;
    sy = dy < 0 ? -1 : 1;
    // A tie goes to x, so an exact diagonal is walked along x.
    x_major = std::llabs(dx) >= std::llabs(dy);
    big = std::max(std::llabs(dx), std::llabs(dy));
    small = std::min(std::llabs(dx), std::llabs(dy));
  }
  // j * small / big rounded to nearest, with exact halves going down. For (0, 0)-(3, 1) the steps
  // 0 to 3 give 2/6, 4/6, 6/6 and 8/6, so y is 0, 0, 1, 1. A one-pixel line has big = 0 and must
  // not reach the division.
  int64_t minor(int64_t j) const { return big == 0 ? 0 : (2 * j * small + big - 1) / (2 * big); }
  // The pixel of step j whose minor-axis offset is m.
  Pixel at(const Line& l, int64_t j, int64_t m) const {
    if (x_major) return {l.x0 + sx * j, l.y0 + sy * m};
    return {l.x0 + sx * m, l.y0 + sy * j};
  }
};

// minor(j) for j = first, first + 1, ...: the quotient stepped on with its remainder, as the minor axis
// moves at most one pixel a step.
class MinorSteps {
 public:
  MinorSteps(const Walk& w, int64_t first) : add_(2 * w.small), divisor_(2 * w.big) {
    // A one-pixel line leaves the divisor at 0; its value is 0 and only holds before the first
    // next(), which is enough for its single step.
    if (w.big == 0) return;
    const int64_t numerator = first * add_ + w.big - 1;
    minor_ = numerator / divisor_;
    remainder_ = numerator % divisor_;
  }
  int64_t minor() const { return minor_; }
  void next() {
    remainder_ += add_;
    // One subtraction is enough, as add_ (2 * small) never exceeds divisor_ (2 * big).
    if (remainder_ >= divisor_) {
      remainder_ -= divisor_;
      ++minor_;
    }
  }

 private:
  int64_t add_, divisor_;
  int64_t minor_ = 0, remainder_ = 0;
};

// Addresses wrap at 512 KB, so the span must hold at least 0x80000 bytes.
uint32_t be8(std::span<const uint8_t> vram, uint32_t a) { return vram[a & 0x7FFFF]; }
uint32_t be16(std::span<const uint8_t> vram, uint32_t a) {
  // Dropping bit 0 makes an odd address read the word that contains it and keeps a + 1 inside the
  // memory.
  a &= 0x7FFFE;
  return uint32_t(vram[a]) << 8 | vram[a + 1];
}

bool kept_by_clips(const Prim& p, Pixel px, int64_t width, int64_t height) {
  // The system clip is narrowed to the frame as well, so a pixel that passes is a valid index
  // whatever the clip command held.
  if (px.x < std::max(p.sys_clip[0], 0) || px.y < std::max(p.sys_clip[1], 0) ||
      px.x > std::min<int64_t>(p.sys_clip[2], width - 1) || px.y > std::min<int64_t>(p.sys_clip[3], height - 1))
    return false;
  if (p.pmod & 0x400) {
    const bool inside = px.x >= p.user_clip[0] && px.x <= p.user_clip[2] && px.y >= p.user_clip[1] &&
                        px.y <= p.user_clip[3];
    const bool draw_outside = (p.pmod & 0x200) != 0;
    // Drops inside pixels when drawing outside, and outside pixels when drawing inside.
    if (inside == draw_outside) return false;
  }
  return (p.pmod & 0x100) == 0 || (px.x + px.y) % 2 == 0;
}

// Texture column u of pixel i of a sprite line of big + 1 pixels (unsigned, wrapping); at scale the column
// under the pixel's centre.
uint32_t column(const Prim& p, uint32_t i, uint32_t big, bool scaled) {
  const uint32_t n = big + 1, w = p.tex_w;
  // The inner max keeps a width of 0 from wrapping to a huge limit.
  if (scaled) return std::min(std::max(w, 1u) - 1, (2 * i + 1) * w / (2 * n));
  if ((p.pmod & 0x1000) && n < w) {
    const uint32_t half = w / 2;
    // Bit 12 samples half as many columns and doubles the result, so only even columns are read.
    if (n < half) return 2 * ((2 * i + 1) * half / (2 * n));
    if (big == 0) return 0;
    return 2 * (((2 * half - 2) * i + big - 1) / (2 * big));
  }
  if (n < w) return (2 * i + 1) * w / (2 * n);
  if (big == 0) return 0;
  // Spreads the columns so that both ends match: i = 0 gives 0 and i = big gives w - 1. With w = 8
  // and 16 pixels, i = 1 gives (14 + 14) / 30 = 0 and i = 2 gives 42 / 30 = 1.
  return ((2 * w - 2) * i + big - 1) / (2 * big);
}

// The word of a sprite's texel t, or nothing where the texel is not drawn.
std::optional<uint32_t> texel_word(std::span<const uint8_t> vram, const Prim& p, uint32_t t) {
  const uint32_t mode = (p.pmod >> 3) & 7;
  const bool spd = p.pmod & 0x40, ecd = p.pmod & 0x80;
  switch (mode) {
    case 0:
    case 1: {
      const uint32_t b = be8(vram, p.srca + t / 2);
      // Two texels share a byte, the even one in the high half.
      const uint32_t nibble = t % 2 == 0 ? b >> 4 : b & 0xF;
      if ((nibble == 0 && !spd) || (nibble == 0xF && !ecd)) return std::nullopt;
      if (mode == 0) return (p.colr & 0xFFF0) | nibble;
      // The colour field is the table's address in 8-byte units; the drawn-or-not test above looks
      // at the nibble, not at the entry found here.
      return be16(vram, p.colr * 8 + nibble * 2);
    }
    case 2:
    case 3:
    case 4: {
      const uint32_t b = be8(vram, p.srca + t);
      if ((b == 0 && !spd) || (b == 0xFF && !ecd)) return std::nullopt;
      const uint32_t mask = mode == 2 ? 0x3F : mode == 3 ? 0x7F : 0xFF;
      return (p.colr & ~mask & 0xFFFF) | (b & mask);
    }
    default: {
      const uint32_t w = be16(vram, p.srca + 2 * t);
      if ((!(w & 0x8000) && !spd) || (w == 0x7FFF && !ecd)) return std::nullopt;
      return w;
    }
  }
}

// The word drawn at step `step` of the line, before gouraud, or nothing.
std::optional<uint32_t> step_word(std::span<const uint8_t> vram, const Prim& p, const Line& l, const Walk& w,
                                  int64_t step, bool scaled) {
  if (p.kind != 0) return p.colr & 0xFFFF;
  // A flip mirrors only the texture column. Shading goes by the unflipped step, so the gouraud
  // colours stay with the corners.
  const auto i = uint32_t(p.flip & 1 ? w.big - step : step);
  const uint32_t t = column(p, i, uint32_t(w.big), scaled) + p.tex_w * l.ty;
  return texel_word(vram, p, t);
}

uint32_t shaded(uint32_t word, const Line& l, int64_t step, int64_t big) {
  uint32_t out = word & 0x8000;
  const uint32_t g = gfx::kex1_gouraud(l.g0, l.g1, int32_t(step), int32_t(big));
  for (uint32_t shift : {0u, 5u, 10u}) {
    // 16 is the neutral gouraud value. A channel of 20 with 31 gives 35, held at 31; 4 with 0
    // gives -12, held at 0, so no channel spills into its neighbour.
    const int32_t c = int32_t((word >> shift) & 31) + int32_t((g >> shift) & 31) - 16;
    out |= uint32_t(std::clamp(c, 0, 31)) << shift;
  }
  return out;
}

// The lists drawn chunk by chunk into a frame buffer of the reference's size.
void draw_lists(std::span<const uint8_t> vram, uint16_t erase, bool scaled, Kex1Reference& ref) {
  // `ref` must already hold its lists and size; the words and writers are set afresh from them.
  const size_t width = size_t(ref.width);
  ref.words.assign(width * size_t(ref.height), erase);
  ref.drawn_by.assign(width * size_t(ref.height), -1);
  for (const Chunk& c : ref.lists.chunks) {
    const Line& l = ref.lists.lines[c.line_index];
    const Prim& p = ref.lists.primitives[l.prim];
    const Walk w(l);
    const int64_t first = c.first_step;
    // A chunk can start in the middle of a line, so the offset of the step before comes from the
    // closed formula: a chunk at step 8 needs minor(7) to know whether step 8 has a gap pixel.
    int64_t before_minor = first > 0 ? w.minor(first - 1) : 0;
    MinorSteps minor(w, first);
    for (int64_t step = first; step < first + 8 && step <= w.big; ++step, minor.next()) {
      // The step's word, the same for its gap pixel and its own: worked out once, where a pixel is kept.
      bool worked_out = false;
      // An empty word means a texel that is not drawn, so a separate flag records that the work is
      // done.
      std::optional<uint32_t> word;
      auto plot = [&](Pixel px) {
        if (!kept_by_clips(p, px, ref.width, ref.height)) return;
        if (!worked_out) {
          worked_out = true;
          word = step_word(vram, p, l, w, step, scaled);
          // Shading needs colour calculation 4 and bit 15 set; other words are stored as they are.
          if (word && (p.pmod & 7) == 4 && (*word & 0x8000)) word = shaded(*word, l, step, w.big);
        }
        if (!word) return;
        const size_t at = size_t(px.y) * width + size_t(px.x);
        ref.words[at] = uint16_t(*word);
        ref.drawn_by[at] = int32_t(l.prim);
      };
      const int64_t here_minor = minor.minor();
      const Pixel here = w.at(l, step, here_minor);
      // Kind 2 gets no gap pixels, and there is a gap only where the minor axis has just moved.
      if (step > 0 && p.kind != 2 && before_minor != here_minor) {
        const Pixel before = w.at(l, step - 1, before_minor);
        // The side depends on the slope: (0, 0)-(3, 1) goes from (1, 0) to (2, 1) and fills (2,
        // 0), while (0, 1)-(3, 0) goes from (1, 1) to (2, 0) and fills (1, 0).
        plot(w.sx == w.sy ? Pixel{here.x, before.y} : Pixel{before.x, here.y});
      }
      plot(here);
      before_minor = here_minor;
    }
  }
}

}  // namespace

Kex1Reference reference_kex1_frame(std::span<const uint8_t> vram, uint16_t erase) {
  Kex1Reference ref;
  ref.lists = gfx::parse_kex1_commands(vram, gfx::kKex1CommandLimit);
  draw_lists(vram, erase, false, ref);
  return ref;
}

Kex1Reference reference_scaled_kex1(std::span<const uint8_t> vram, uint16_t erase, const gfx::ScaleInfo& scale) {
  return reference_scaled_kex1_lists(vram, erase, scale,
                                     gfx::parse_scaled_kex1_commands(vram, scale, gfx::kKex1CommandLimit));
}

Kex1Reference reference_scaled_kex1_lists(std::span<const uint8_t> vram, uint16_t erase, const gfx::ScaleInfo& scale,
                                          gfx::Kex1Lists lists) {
  Kex1Reference ref;
  // The limits are the last column and row, hence the + 1. The lists must have been walked for
  // this same scale.
  ref.width = scale.x_limit + 1;
  ref.height = scale.y_limit + 1;
  ref.lists = std::move(lists);
  draw_lists(vram, erase, true, ref);
  return ref;
}

std::string drawn_by(const Kex1Reference& ref, size_t i) {
  // `i` counts row by row, y * width + x, and must lie inside the frame.
  if (ref.drawn_by[i] < 0) return "the erase colour";
  const Prim& p = ref.lists.primitives[size_t(ref.drawn_by[i])];
  std::ostringstream drawn;
  drawn << "drawing command " << ref.drawn_by[i] << " (kind " << p.kind << ", mode 0x" << std::hex << p.pmod
        << ", colour 0x" << p.colr << ")";
  return drawn.str();
}

gfx::RgbPicture reference_console_picture(const gfx::OrvanePicture& kex2, const gfx::Kex1Frame& kex1) {
  // Of `kex1` only the memory and the erase colour are used; the layer is drawn at console size.
  const Kex1Reference layer = reference_kex1_frame(kex1.vram, kex1.erase_colour);
  return reference_kex2_picture(kex2.kex2_regs, kex2.kex2_vram, kex2.kex2_cram, layer.words.data());
}

}  // namespace kelvarn::test
