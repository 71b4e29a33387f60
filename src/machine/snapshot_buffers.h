#pragma once
// Recycled byte buffers for snapshots: a snapshot's RAM copies and KEX1 captures are megabytes,
// and fresh memory costs a page fault per 4 KB, many times the copy itself. Buffers of dead
// snapshots are kept (a bounded number per slot) and reused by the next capture of the same
// slot, which then copies only the 4 KB blocks that changed since that buffer was taken.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvarn::orv {

// The slots of a snapshot's large buffers: the nine RAM images, then the two KEX1 captures.
inline constexpr size_t kSnapshotBufferSlots = 11;

// A copy of bytes, in the slot's most recently recycled buffer when there is one.
std::vector<uint8_t> recycled_copy(size_t slot, const std::vector<uint8_t>& bytes);

// Keeps the buffer for a later recycled_copy of the slot (or frees it when enough are kept).
void recycle_buffer(size_t slot, std::vector<uint8_t>&& buffer);

}  // namespace kelvarn::orv
