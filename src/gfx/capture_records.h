#pragma once
// The capture's records: one polygon the game emitted into the KEX1 command table with the state it
// came from, one closed game frame of them, the game's latest course block choice per view, and
// the counters and statistics that run reports. Multi-byte values are in host order; the two
// command areas keep the guest's bytes as they stand.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "gfx/host_polygon.h"

namespace kelvarn::gfx {

// A camera-space position in 16.16 units (65536.0 is one unit of the game's space).
struct CaptureVertex {
  float x = 0, y = 0, z = 0;
  bool operator==(const CaptureVertex&) const = default;
};

// Which captured vertex each KEX1 corner A to D takes.
using CornerPattern = std::array<uint8_t, 4>;
inline constexpr CornerPattern kPlainPattern = {0, 1, 2, 3};

// The KEX1 command area of one polygon: room for three 32-byte commands.
inline constexpr uint32_t kCommandBytes = 32;
using CommandArea = std::array<uint8_t, 3 * kCommandBytes>;

struct CapturePolygon {
  uint32_t index = 0;        // position in its frame's polygon list
  uint8_t view = 0;          // 1 drawn with the slave CPU's geometry area, 0 the master's
  uint8_t list_byte = 0;     // low byte of the area's word at offset 36; with `view` names the list
  uint8_t clipped = 0;       // came through the screen-clipping emitters
  uint8_t tri = 0;           // clipped: 1 triangle, 0 quad
  uint8_t part_model = 0;    // drawn with transform variant 1 (car parts)
  uint8_t point_list = 0;    // the model is a point-object list
  uint8_t point_drawn = 0;   // a point object of the current list has been drawn
  uint8_t in_table = 0;      // its commands stand in the game's command table
  uint8_t replayed = 0;      // made during a side run
  uint8_t gouraud = 0;       // plain gouraud shading with its table below 0x06100000
  std::array<uint16_t, 4> gouraud_colours{};
  uint8_t units = 4;         // its commands in KEX1 link units of 8 bytes
  uint16_t command_number = 0;  // its first command is at 0x060C0000 + 8 x command_number
  uint16_t attribute = 0;    // bit 0 triangle, bit 4 facing test, bit 6 second window, bits 9-11 point pattern
  uint32_t bucket_depth = 0;  // clipped: the emitter's depth (/ 2048 is the bucket)
  uint32_t depth = 0;
  uint16_t half_height = 0;  // the area's word at offset 26
  uint32_t clip_extent = 0;  // clipped: half width << 16 | half height, the window clipped against
  uint32_t second_window_x = 0, second_window_y = 0;  // clipped: the window for attribute bit 6
  std::array<uint32_t, 4> points{};  // corners A to D: x << 16 | y, signed, from the screen centre
  std::array<uint8_t, 4> clip_codes{};  // clipped: each corner's clip-code byte
  CommandArea command_template{};  // clipped: the command as prepared before the screen clip
  CommandArea commands{};          // as they stand in the command table: units x 8 bytes, rest zero
  uint8_t has_vertices = 0;
  std::array<CaptureVertex, 4> vertices{};  // zero where the vertex was never recorded
  std::array<uint32_t, 4> screen_words{};   // the first word of each corner's ScreenVertex
  CornerPattern pattern = kPlainPattern;
  int16_t focal = 0;
  uint32_t near = 0;         // the area's near distance
  uint32_t model_serial = 0;
  uint32_t model = 0;
  uint8_t clip_refused = 0;  // clipped: the screen clip found nothing to draw
  uint32_t cut_serial = 0;   // the near-plane cut it is a piece of; 0 when none
  std::array<CaptureVertex, 4> uncut_vertices{};  // a triangle repeats its third vertex
  CornerPattern uncut_pattern = kPlainPattern;
  uint32_t list_model = 0;   // the model of the model-list draw, else 0
  int32_t list_index = -1;   // index within that model; -1 when none
  uint8_t list_view = 0;
  uint8_t host_drawn = 0;    // the host drew the part this polygon belongs to itself
  uint32_t anim_tag = 0;     // anim-check tag of the animated node being drawn; 0 when none
};

// Makes a fresh record at `p` with plain 16-byte stores, unrolled: the value-initialisation a compiler
// makes of the 428 bytes is a string instruction, slow to start for every polygon the capture records.
inline void make_fresh_polygon(CapturePolygon* p) {
  unsigned char* bytes = reinterpret_cast<unsigned char*>(p);
  constexpr size_t kRows = sizeof(CapturePolygon) / 16;
#pragma GCC unroll 32
  for (size_t row = 0; row < kRows; ++row) std::memset(bytes + 16 * row, 0, 16);
  std::memset(bytes + 16 * kRows, 0, sizeof(CapturePolygon) % 16);
  p->units = 4;
  p->pattern = kPlainPattern;
  p->uncut_pattern = kPlainPattern;
  p->list_index = -1;
}
static_assert(sizeof(CapturePolygon) % 4 == 0 && std::is_trivially_copyable_v<CapturePolygon>);

// The allocator of a frame's polygon list: a record the list makes with no value given is made by
// make_fresh_polygon, anything else as the standard allocator makes it.
template <typename T>
struct FreshPolygonAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = FreshPolygonAllocator<U>;
  };
  FreshPolygonAllocator() = default;
  template <typename U>
  FreshPolygonAllocator(const FreshPolygonAllocator<U>&) {}

  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (std::is_same_v<U, CapturePolygon> && sizeof...(Args) == 0) {
      make_fresh_polygon(p);
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  }
};
using CapturePolygons = std::vector<CapturePolygon, FreshPolygonAllocator<CapturePolygon>>;

// One closed game frame.
struct FrameCapture {
  uint64_t serial = 0;  // given at the close: 1 for the first frame, one more for each after
  CapturePolygons polygons;  // in emission order
  std::vector<HostPolygon> host_polygons;  // what host drawing added to the field
  std::vector<uint32_t> host_objects;    // capture model serials of the objects the host re-drew
};

// The game's latest choice of visible course blocks for one view.
struct BlockSelection {
  uint8_t valid = 0;
  uint8_t facing_sector = 0;  // 0-15
  uint8_t run = 0;            // two 4-bit block counts; the offset list picks the nibble
  uint32_t first_offset = 0;  // the first block's number x 4
  uint32_t budget = 0;        // polygon budget of the selection
  uint32_t age = 0;           // frame ends since the selection
};

// Counters that only grow, in the order run reports them.
struct CaptureCounters {
  uint64_t side_runs = 0;
  uint64_t blocks = 0;            // course blocks drawn by side runs
  uint64_t models = 0;            // block models drawn by side runs
  uint64_t objects = 0;           // scenery objects drawn by side runs
  uint64_t polygons = 0;          // polygons side runs added to frames
  uint64_t block_selections = 0;  // recorded course block selections
  uint64_t list_builds = 0;       // closed frames
  uint64_t with_selection = 0;    // closed frames with a valid selection of either view
  uint64_t seed_moved = 0;        // side runs that moved the game's random seed before the restore
  uint64_t memory_touched = 0;    // side runs that changed sound, KEX1 or KEX2 memory
};
static_assert(sizeof(CaptureCounters) == 10 * sizeof(uint64_t));

// The host's projection of one frame's vertices against the game's screen points.
struct CaptureStatistics {
  uint64_t vertices_compared = 0;
  uint64_t vertices_within_dot = 0;
  uint64_t polygons = 0;
  uint64_t polygons_without_vertices = 0;
  uint64_t near_cuts = 0;
  bool operator==(const CaptureStatistics&) const = default;
};

}  // namespace kelvarn::gfx
