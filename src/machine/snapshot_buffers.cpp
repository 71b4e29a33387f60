#include "machine/snapshot_buffers.h"

#include <array>
#include <mutex>

namespace kelvarn::orv {

namespace {

// Two snapshots' worth of each slot.
constexpr size_t kKeptPerSlot = 2;

struct BufferPool {
  std::mutex lock;
  std::array<std::vector<SavedBuffer>, kSnapshotBufferSlots> free;
};

// Never destroyed: snapshots held by other static objects may die after it would have.
BufferPool& pool() {
  static BufferPool* p = new BufferPool;
  return *p;
}

}  // namespace

SavedBuffer recycled_copy(size_t slot, const std::vector<uint8_t>& image, uint64_t now) {
  SavedBuffer buffer;
  if (image.empty()) return buffer;
  {
    BufferPool& p = pool();
    std::lock_guard guard(p.lock);
    auto& kept = p.free[slot];
    if (!kept.empty()) {
      buffer = std::move(kept.back());
      kept.pop_back();
    }
  }
  buffer.known = save_written(buffer.bytes, image, buffer.known, now);
  return buffer;
}

void recycle_buffer(size_t slot, SavedBuffer&& buffer) {
  if (buffer.bytes.capacity() == 0) return;
  BufferPool& p = pool();
  std::lock_guard guard(p.lock);
  auto& kept = p.free[slot];
  if (kept.size() < kKeptPerSlot) kept.push_back(std::move(buffer));
}

}  // namespace kelvarn::orv
