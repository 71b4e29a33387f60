#include "machine/snapshot_buffers.h"

#include <array>
#include <mutex>

#include "machine/block_copy.h"

namespace kelvarn::orv {

namespace {

// Two snapshots' worth of each slot.
constexpr size_t kKeptPerSlot = 2;

struct BufferPool {
  std::mutex lock;
  std::array<std::vector<std::vector<uint8_t>>, kSnapshotBufferSlots> free;
};

// Never destroyed: snapshots held by other static objects may die after it would have.
BufferPool& pool() {
  static BufferPool* p = new BufferPool;
  return *p;
}

}  // namespace

std::vector<uint8_t> recycled_copy(size_t slot, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> buffer;
  if (bytes.empty()) return buffer;
  {
    BufferPool& p = pool();
    std::lock_guard guard(p.lock);
    auto& kept = p.free[slot];
    if (!kept.empty()) {
      buffer = std::move(kept.back());
      kept.pop_back();
    }
  }
  copy_changed(buffer, bytes);
  return buffer;
}

void recycle_buffer(size_t slot, std::vector<uint8_t>&& buffer) {
  if (buffer.capacity() == 0) return;
  BufferPool& p = pool();
  std::lock_guard guard(p.lock);
  auto& kept = p.free[slot];
  if (kept.size() < kKeptPerSlot) kept.push_back(std::move(buffer));
}

}  // namespace kelvarn::orv
