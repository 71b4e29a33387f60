/*
 * Parses a guest model into host vectors on the first request for its address and mode, and
 * answers later requests from the map. The counts are checked first, then vertices, normals and
 * polygons are read, and the bounds are measured last from vertices known to be complete. Failed
 * guest reads show up in a shared error flag, which is cleared before each parse.
 */
#include "gfx/cached_model.h"

#include <algorithm>
#include <cmath>

#include "gfx/host_draw_state.h"
#include "gfx/host_readers.h"

namespace kelvarn::gfx {
namespace {

constexpr int32_t kMaxCount = 8192;
constexpr uint16_t kTriangle = 0x0001, kPolygonNormal = 0x0020;

int32_t signed16(uint32_t address) { return int16_t(read_work16(address)); }

// The polygon records of the stream; false on a corner that is not a vertex of the model.
bool read_polygons(CachedModel& model, uint32_t stream, int32_t count, size_t vertex_count) {
  model.polygons.resize(size_t(count));
  for (CachedPolygon& p : model.polygons) {
    p.attribute = uint16_t(read_work16(stream));
    p.colour_word = uint16_t(read_work16(stream + 2));
    stream += 4;
    // Records vary in length, so the stream must advance by exactly what the attribute announces:
    // a triangle with a normal takes 4 + 6 + 6 = 16 bytes, a four-cornered polygon without one 12.
    const int corners = p.attribute & kTriangle ? 3 : 4;
    for (int k = 0; k < corners; ++k, stream += 2) {
      const uint32_t offset = read_work16(stream);  // a ScreenVertex offset, 16 bytes each
      // 0x0030 is vertex 3 and 0x0038 is refused. With the top bit barred too, corners reach
      // vertex 2047 at most, even in a larger model.
      if ((offset & 0x800F) != 0 || offset / 16 >= vertex_count) return false;
      p.corners[size_t(k)] = uint16_t(offset / 16);
    }
    if (corners == 3) p.corners[3] = p.corners[2];
    if (p.attribute & kPolygonNormal) {
      for (int32_t& n : p.normal) n = signed16(stream) * 4, stream += 2;
    }
  }
  return true;
}

void measure(CachedModel& model) {
  const size_t n = model.vertices.size() / 3;
  for (size_t axis = 0; axis < 3; ++axis) {
    // Starts from vertex 0, so the model must have at least one; read_model makes sure of it.
    int16_t low = model.vertices[axis], high = low;
    for (size_t v = 0; v < n; ++v) {
      low = std::min(low, model.vertices[3 * v + axis]);
      high = std::max(high, model.vertices[3 * v + axis]);
    }
    model.centre[axis] = (float(low) + float(high)) / 2;
  }
  for (size_t v = 0; v < n; ++v) {
    const float dx = model.vertices[3 * v] - model.centre[0], dy = model.vertices[3 * v + 1] - model.centre[1],
                dz = model.vertices[3 * v + 2] - model.centre[2];
    model.radius = std::max(model.radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    if (model.vertices[3 * v + 1] < model.vertices[3 * model.lowest + 1]) model.lowest = uint32_t(v);
    if (model.vertices[3 * v + 1] > model.vertices[3 * model.highest + 1]) model.highest = uint32_t(v);
  }
}

// False, leaving a part read, when the model is not consistent.
bool read_model(CachedModel& model, uint32_t address, bool point) {
  guest_read_error() = false;
  const int32_t n = signed16(address);
  const int32_t m = point ? 1 : signed16(address + 2);
  // Checked before the counts size any vector; a negative count fails here too.
  if (n < 1 || n > kMaxCount || m < 1 || m > kMaxCount || guest_read_error()) return false;
  const uint32_t vertex_list = read_work32(address + 4);
  model.vertices.resize(3 * size_t(n));
  for (size_t k = 0; k < model.vertices.size(); ++k) model.vertices[k] = int16_t(read_work16(vertex_list + 2 * k));
  // Read as signed, so zero and addresses with the top bit set both mean no normals.
  const int32_t normal_list = int32_t(read_work32(address + 16));
  if (!point && normal_list > 0) {
    model.normals.resize(3 * size_t(n));
    for (size_t k = 0; k < model.normals.size(); ++k) model.normals[k] = signed16(uint32_t(normal_list) + 2 * k) * 4;
  }
  model.texture_base = read_work32(address + 12) + 8;
  if (!read_polygons(model, read_work32(address + 8), m, size_t(n)) || guest_read_error()) return false;
  measure(model);
  model.valid = 1;
  return true;
}

}  // namespace

const CachedModel& cached_model(uint32_t address, bool point) {
  auto& cache = host_draw_state().models;
  // The mode goes into bit 0 of the key, which keeps the two apart only for even addresses: 0x1000
  // plain, 0x1001 as points.
  const auto [entry, made] = cache.try_emplace(address | uint32_t(point));
  if (made && !read_model(entry->second, address, point)) entry->second = CachedModel{};
  return entry->second;
}

}  // namespace kelvarn::gfx
