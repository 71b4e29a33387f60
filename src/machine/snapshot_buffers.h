#pragma once
// Recycled byte buffers for snapshots: a snapshot's RAM copies and KEX1 captures are megabytes,
// and fresh memory costs a page fault per 4 KB, many times the copy itself. Buffers of dead
// snapshots are kept (a bounded number per slot) with what is known of them, and reused by the
// next capture of the same slot, which then copies only the 4 KB blocks that changed since that
// buffer was taken (of those written since, where the system can tell which were).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/block_copy.h"

namespace kelvarn::orv {

// The slots of a snapshot's large buffers: the nine RAM images, then the two KEX1 captures.
inline constexpr size_t kSnapshotBufferSlots = 11;

struct SavedBuffer {
  std::vector<uint8_t> bytes;
  CopyMark known;
};

// A copy of image at mark now, in the slot's most recently recycled buffer when there is one.
SavedBuffer recycled_copy(size_t slot, const std::vector<uint8_t>& image, uint64_t now);

// Keeps the buffer for a later recycled_copy of the slot (or frees it when enough are kept).
void recycle_buffer(size_t slot, SavedBuffer&& buffer);

}  // namespace kelvarn::orv
