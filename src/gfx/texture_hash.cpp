/*
 * Walks the polygons of each course block model, follows the textured ones to their byte ranges in
 * KEX1 video RAM and folds those bytes into one count and one hash. A range named by several
 * polygons is counted and hashed each time.
 */
#include "gfx/texture_hash.h"

#include <algorithm>
#include <vector>

#include "gfx/cached_model.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_readers.h"
#include "machine/format_text.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

// The mask keeps an even byte offset from 0 to 30, so the table is read as 16 entries.
constexpr uint32_t kPolygonKinds = 0x06018F50;  // u16 by (attribute >> 4) & 0x1E
constexpr uint64_t kFnvStart = 0x14650FB0739D0383ull, kFnvPrime = 0x100000001B3ull;

bool textured_kind(uint32_t kind) { return kind == 122 || kind == 150 || kind == 182; }

}  // namespace

std::string texture_hash_line(uint64_t frame_stamp) {
  const std::vector<uint8_t>& vram = orv::Machine::instance().kex1_vram;
  uint64_t bytes = 0, hash = kFnvStart;
  for (const uint32_t address : host_draw_state().course.models) {
    const CachedModel& model = cached_model(address, false);
    for (const CachedPolygon& polygon : model.polygons) {
      if (!textured_kind(read_work16(kPolygonKinds + ((polygon.attribute >> 4) & 0x1E)))) continue;
      // The colour word is signed: 0xFFFF gives the address one below the texture base.
      const uint32_t texture = uint32_t(int32_t(int16_t(polygon.colour_word))) + model.texture_base;
      const uint64_t source = uint64_t(read_work16(texture + 4)) * 8;
      const uint32_t size = read_work16(texture + 6);
      // A size word of 0x0420 gives 4 * 32 * 8 / 2 = 512 bytes.
      const uint64_t length = ((size >> 8) & 0x3F) * (size & 0xFF) * 8 / 2;
      // Both ends are clamped, so a source past the memory gives an empty range.
      const uint64_t begin = std::min<uint64_t>(source, vram.size());
      const uint64_t end = std::min<uint64_t>(source + length, vram.size());
      for (uint64_t at = begin; at < end; ++at) hash = (hash ^ vram[at]) * kFnvPrime;
      bytes += end - begin;
    }
  }
  return orv::format_text("host textures: frame %llu: %llu bytes, hash %016llx\n",
                          static_cast<unsigned long long>(frame_stamp), static_cast<unsigned long long>(bytes),
                          static_cast<unsigned long long>(hash));
}

}  // namespace kelvarn::gfx
