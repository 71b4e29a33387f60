#pragma once
// Recycled byte buffers for snapshots: a snapshot's RAM copies and KEX1 captures are megabytes,
// and fresh memory costs a page fault per 4 KB, many times the copy itself. Buffers of dead
// snapshots are kept (a bounded number) and reused by the next capture.
#include <cstdint>
#include <vector>

namespace kelvarn::orv {

// A copy of bytes, in a recycled buffer when one is large enough.
std::vector<uint8_t> recycled_copy(const std::vector<uint8_t>& bytes);

// Keeps the buffer for a later recycled_copy (or frees it when enough are kept).
void recycle_buffer(std::vector<uint8_t>&& buffer);

}  // namespace kelvarn::orv
