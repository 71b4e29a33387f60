// "kex1 cs", "kex1 vs" and "kex1 ps": the KEX1 layer in two passes that keep command order per pixel without
// rasterizing the chunks. The marking pass runs one thread for each step of each chunk: the step's own pixel
// and its gap pixel, where the chunk draws them, take the larger of their mark and 1 + the chunk's number, so
// that each pixel ends with the last chunk in command order that draws it. The resolve pass draws the tiles
// of 16 x 16 pixels that chunks reach (listed on the CPU), works out each marked pixel's word from its chunk
// and clears the mark for the next picture; an unmarked pixel keeps the erase colour the target was cleared to.
#define KEX1_MARK 1
#include "kex1.hlsl"

// Per pixel of the target, row by row: 0, or 1 + the last chunk that draws it.
RHI_U(0) RWByteAddressBuffer marks;
// The tiles the resolve draws, numbered row by row.
RHI_T(4) StructuredBuffer<uint> tiles;

// The marking pass's groups of 64 threads (8 chunks) are numbered x + 4096 y.
static const uint kMarkGroupsX = 4096;
static const uint kTile = 16;

uint mark_address(int2 pixel) { return (uint(pixel.y) * uint(target_size().x) + uint(pixel.x)) * 4u; }

void mark(uint chunk, Chunk c, Line l, Prim p, Steps s, int2 pixel, int2 low, int2 high) {
  uint word;
  if (any(pixel < low) || any(pixel > high) || !chunk_pixel_word(c, l, p, s, pixel, false, word)) return;
  uint ignored;
  marks.InterlockedMax(mark_address(pixel), chunk + 1u, ignored);
}

[numthreads(64, 1, 1)]
void cs_mark(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID) {
  const uint index = (group.y * kMarkGroupsX + group.x) * 64u + thread.x, chunk = index / 8u;
  if (chunk >= scaled.chunk_count) return;
  const Chunk c = chunks[chunk];
  const Line l = lines[c.line_index];
  const Prim p = prims[l.prim];
  const Steps s = line_steps(l);
  const int j = int(c.first_step + index % 8u);
  if (j > s.big) return;
  int r;
  const int major = s.major0 + s.major_sign * j, minor = s.minor0 + s.minor_sign * minor_offset(j, s.big, s.small, r);
  const int4 sc = p.sys_clip;
  const int2 low = max(sc.xy, int2(0, 0)), high = min(sc.zw, target_size() - 1);
  mark(chunk, c, l, p, s, s.x_major ? int2(major, minor) : int2(minor, major), low, high);
  // The gap pixel takes the minor coordinate of the step before (when the line steps towards the same side on
  // both axes and is x-major, or the opposite) or else its major coordinate; the step's word decides whether
  // the pixel is one.
  const bool minor_before = s.x_major == (s.major_sign == s.minor_sign);
  int gap_major = major, gap_minor = minor;
  if (minor_before)
    gap_minor = s.minor0 + s.minor_sign * minor_offset(j - 1, s.big, s.small, r);
  else
    gap_major -= s.major_sign;
  mark(chunk, c, l, p, s, s.x_major ? int2(gap_major, gap_minor) : int2(gap_minor, gap_major), low, high);
}

// Vertex v is corner v % 6 of listed tile v / 6: two triangles, corners (0,0) (1,0) (0,1) and (1,0) (1,1) (0,1),
// cut at the target's edge.
float4 vs_resolve(uint vertex : SV_VertexID) : SV_Position {
  const uint corner = vertex % 6u, tile = tiles[vertex / 6u];
  const int2 size = target_size();
  const uint across = (uint(size.x) + kTile - 1u) / kTile;
  const uint2 at = uint2(tile % across, tile / across);
  const bool right = corner == 1u || corner == 3u || corner == 4u;
  const bool bottom = corner == 2u || corner == 4u || corner == 5u;
  const float x = float(min(int((at.x + (right ? 1u : 0u)) * kTile), size.x));
  const float y = float(min(int((at.y + (bottom ? 1u : 0u)) * kTile), size.y));
  return float4(x / (0.5 * float(size.x)) - 1.0, 1.0 - y / (0.5 * float(size.y)), 0, 1);
}

uint ps_resolve(float4 position : SV_Position) : SV_Target0 {
  const int2 pixel = int2(position.xy);
  const uint address = mark_address(pixel);
  const uint marked = marks.Load(address);
  if (marked == 0u) discard;
  marks.Store(address, 0u);
  uint word;
  pixel_word(marked - 1u, pixel, word);
  return word;
}
