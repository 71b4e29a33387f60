#pragma once
// The KEX1 command table walked on the CPU: links, calls and returns, clipping and local-coordinate
// commands, and for every drawing command a primitive record handed to a sink. The native sink cuts
// each quadrilateral into the lines the KEX1 itself draws and each line into chunks of 8 pixels, the
// GPU's unit of work. The three records are the shaders' own layout: little-endian, 32-bit fields.
#include <bit>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kelvarn::gfx {

static_assert(std::endian::native == std::endian::little, "the GPU records are little-endian");

struct Prim {
  uint32_t kind = 0;   // 0 normal, scaled or distorted sprite; 1 polygon; 2 polyline or line
  uint32_t pmod = 0;   // draw mode
  uint32_t colr = 0;   // colour bank or look-up table address
  uint32_t srca = 0;   // character byte address in video RAM
  uint32_t tex_w = 0;  // character width in pixels
  uint32_t tex_h = 0;  // character height in lines
  uint32_t flip = 0;   // bit 0 horizontal, bit 1 vertical
  uint32_t pad0 = 0;
  int32_t sys_clip[4] = {};   // x0, y0, x1, y1
  int32_t user_clip[4] = {};  // x0, y0, x1, y1
};

struct Line {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint32_t prim = 0;  // index of its primitive
  uint32_t ty = 0;    // texture row
  uint32_t g0 = 0;    // gouraud colour at the start (15-bit RGB, 0 without gouraud)
  uint32_t g1 = 0;    // at the end
};

struct Chunk {
  uint32_t line_index = 0;
  uint32_t first_step = 0;  // first pixel along the line, a multiple of 8
};

static_assert(sizeof(Prim) == 64 && sizeof(Line) == 32 && sizeof(Chunk) == 8);

struct Kex1Lists {
  std::vector<Prim> primitives;
  std::vector<Line> lines;
  std::vector<Chunk> chunks;
  int32_t commands = 0;          // commands visited, the skipped ones and the end command among them
  bool ended = false;            // the walk stopped at a command with the end bit
  int32_t insertion_chunk = -1;  // where the 3D scene goes; set only by the widescreen walk
  uint32_t command_address = 0;  // byte address of the command the walk last handed its sink
};

// Command codes: the control word's low four bits. 3, 7 and 11 to 15 draw nothing.
struct Kex1Code {
  static constexpr uint32_t kNormalSprite = 0;
  static constexpr uint32_t kScaledSprite = 1;
  static constexpr uint32_t kDistortedSprite = 2;
  static constexpr uint32_t kPolygon = 4;
  static constexpr uint32_t kPolyline = 5;
  static constexpr uint32_t kLineCommand = 6;
  static constexpr uint32_t kUserClip = 8;
  static constexpr uint32_t kSystemClip = 9;
  static constexpr uint32_t kLocalOrigin = 10;
};

struct Kex1Point {
  int32_t x = 0, y = 0;
  bool operator==(const Kex1Point&) const = default;
};

// The frame buffer's limits and the chunk budget at native resolution.
inline constexpr int32_t kKex1XLimit = 511;
inline constexpr int32_t kKex1YLimit = 255;
inline constexpr uint64_t kKex1ChunkBudget = 0x400000;
inline constexpr int32_t kKex1CommandLimit = 20000;

// What the walk gives a sink for one drawing command: its primitive (already appended), the vertices
// A to D with the local origin added, and the four gouraud colours (null without gouraud).
using Kex1Sink = std::function<void(Kex1Lists& lists, const Prim& prim, uint32_t command, const Kex1Point (&v)[4],
                                    const uint16_t* gouraud)>;

// Walks the command table at offset 0 of the video RAM image, visiting at most `limit` commands; reads
// past the image's end give zero.
void walk_kex1_commands(std::span<const uint8_t> vram, int32_t limit, Kex1Lists& lists, const Kex1Sink& sink);

// The walk with the native sink.
Kex1Lists parse_kex1_commands(std::span<const uint8_t> vram, int32_t limit);
// The same into `lists`, emptied first but keeping the room of its vectors, for a caller that walks one
// table after another without growing its lists again each time.
void parse_kex1_commands(std::span<const uint8_t> vram, int32_t limit, Kex1Lists& lists);

// The native sink's handling of one drawing command, at the given limits and budget.
void kex1_native_lines(Kex1Lists& lists, const Prim& prim, uint32_t command, const Kex1Point (&v)[4],
                       const uint16_t* gouraud, int32_t x_limit, int32_t y_limit, uint64_t budget);

// A polyline's four lines or a line command's one, from the points as given, without texture row or colours.
void kex1_outline_lines(Kex1Lists& lists, const Prim& prim, uint32_t command, const Kex1Point (&v)[4],
                        int32_t x_limit, int32_t y_limit, uint64_t budget);

// How a sprite's lines pick their texture rows: the KEX1's own rule, or at an output resolution the row
// under each line's centre.
enum class Kex1Rows { kNative, kScaled };

// A quadrilateral's lines from its left edge A-D to its right edge B-C, one for every step of its longest
// edge, with texture rows by `rows` and gouraud colours along both edges.
void kex1_quad_lines(Kex1Lists& lists, const Prim& prim, const Kex1Point (&v)[4], const uint16_t* gouraud,
                     Kex1Rows rows, int32_t x_limit, int32_t y_limit, uint64_t budget);

// Appends the line from a to b of the last primitive with its chunks, unless it lies outside the
// primitive's system clip and the limits or its chunks would pass the budget.
void emit_kex1_line(Kex1Lists& lists, const Prim& prim, Kex1Point a, Kex1Point b, uint32_t row, uint32_t g0,
                    uint32_t g1, int32_t x_limit, int32_t y_limit, uint64_t budget);

// Appends the chunks of a line of `pixels` pixels: one for every 8, in order.
void append_kex1_chunks(std::vector<Chunk>& chunks, uint32_t line_index, uint32_t pixels);

// The point at `step` along the line from s to e, stepping its major axis.
Kex1Point kex1_edge_point(Kex1Point s, Kex1Point e, int32_t step);

// The 15-bit colour at `step` of an edge of `length` from colour a to colour b.
uint32_t kex1_gouraud(uint32_t a, uint32_t b, int32_t step, int32_t length);

}  // namespace kelvarn::gfx
