#include "machine/snapshot_buffers.h"

#include <mutex>

namespace kelvarn::orv {

namespace {

// Two snapshots' worth of images and captures.
constexpr size_t kKeptBuffers = 24;

struct BufferPool {
  std::mutex lock;
  std::vector<std::vector<uint8_t>> free;
};

// Never destroyed: snapshots held by other static objects may die after it would have.
BufferPool& pool() {
  static BufferPool* p = new BufferPool;
  return *p;
}

}  // namespace

std::vector<uint8_t> recycled_copy(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> buffer;
  if (bytes.empty()) return buffer;
  {
    BufferPool& p = pool();
    std::lock_guard guard(p.lock);
    auto best = p.free.end();
    for (auto it = p.free.begin(); it != p.free.end(); ++it)
      if (it->capacity() >= bytes.size() && (best == p.free.end() || it->capacity() < best->capacity())) best = it;
    if (best != p.free.end()) {
      buffer = std::move(*best);
      p.free.erase(best);
    }
  }
  buffer.assign(bytes.begin(), bytes.end());
  return buffer;
}

void recycle_buffer(std::vector<uint8_t>&& buffer) {
  if (buffer.capacity() == 0) return;
  BufferPool& p = pool();
  std::lock_guard guard(p.lock);
  if (p.free.size() < kKeptBuffers) p.free.push_back(std::move(buffer));
}

}  // namespace kelvarn::orv
