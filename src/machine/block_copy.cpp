#include "machine/block_copy.h"

#include <algorithm>
#include <cstring>

#include "machine/written_pages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvarn::orv {

namespace {

#if defined(__SSE2__)
// How far ahead of the compare its bytes are asked for. The compare reads two images at once,
// and the hardware's own stream prefetch stops at every 4 KB page: without requests a block
// ahead, each block would begin by waiting on memory for both.
constexpr size_t kPrefetchAhead = kCopyBlockBytes;

// Whether two whole blocks are equal, 64 bytes (one cache line of each) a step.
bool same_block(const uint8_t* a, const uint8_t* b) {
  for (size_t at = 0; at < kCopyBlockBytes; at += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(a + at + kPrefetchAhead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(b + at + kPrefetchAhead), _MM_HINT_T0);
    const auto* va = reinterpret_cast<const __m128i*>(a + at);
    const auto* vb = reinterpret_cast<const __m128i*>(b + at);
    const __m128i d0 = _mm_xor_si128(_mm_loadu_si128(va), _mm_loadu_si128(vb));
    const __m128i d1 = _mm_xor_si128(_mm_loadu_si128(va + 1), _mm_loadu_si128(vb + 1));
    const __m128i d2 = _mm_xor_si128(_mm_loadu_si128(va + 2), _mm_loadu_si128(vb + 2));
    const __m128i d3 = _mm_xor_si128(_mm_loadu_si128(va + 3), _mm_loadu_si128(vb + 3));
    const __m128i any = _mm_or_si128(_mm_or_si128(d0, d1), _mm_or_si128(d2, d3));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) return false;
  }
  return true;
}
#else
bool same_block(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, kCopyBlockBytes) == 0; }
#endif

}  // namespace

bool copy_changed_blocks(uint8_t* to, const uint8_t* from, size_t n, std::vector<bool>* blocks) {
  bool changed = false;
  for (size_t at = 0; at < n; at += kCopyBlockBytes) {
    if (blocks && !(*blocks)[at / kCopyBlockBytes]) continue;
    const size_t length = std::min(kCopyBlockBytes, n - at);
    const bool same = length == kCopyBlockBytes ? same_block(to + at, from + at)
                                                : std::memcmp(to + at, from + at, length) == 0;
    if (blocks) (*blocks)[at / kCopyBlockBytes] = !same;
    if (same) continue;
    std::memcpy(to + at, from + at, length);
    changed = true;
  }
  return changed;
}

bool copy_changed(std::vector<uint8_t>& to, const std::vector<uint8_t>& from) {
  if (to.size() == from.size()) return copy_changed_blocks(to.data(), from.data(), from.size());
  to = from;
  return true;
}

namespace {

// Brings to level with from at mark now, to and from being the image and the saved copy in
// either order: only the blocks written after mark since (as far as the system can tell) are
// compared. Whether any byte differed.
bool copy_written(std::vector<uint8_t>& to, const std::vector<uint8_t>& from, uint64_t since, uint64_t now) {
  std::vector<bool> blocks((from.size() + kCopyBlockBytes - 1) / kCopyBlockBytes);
  mark_blocks_written_since(from.data(), from.size(), since, now, blocks);
  if (to.size() != from.size()) {
    to = from;
    // Watched from here on: its bytes are the image's as of now.
    mark_blocks_written_since(to.data(), to.size(), now, now, blocks);
    return true;
  }
  mark_blocks_written_since(to.data(), to.size(), since, now, blocks);
  if (!copy_changed_blocks(to.data(), from.data(), from.size(), &blocks)) return false;
  note_blocks_copied(to.data(), to.size(), blocks, now);
  return true;
}

uint64_t known_since(const CopyMark& known, const std::vector<uint8_t>& image, const std::vector<uint8_t>& saved) {
  return known.image == image.data() && known.saved == saved.data() ? known.mark : 0;
}

}  // namespace

CopyMark save_written(std::vector<uint8_t>& saved, const std::vector<uint8_t>& image, const CopyMark& known,
                      uint64_t now) {
  copy_written(saved, image, known_since(known, image, saved), now);
  return {now, image.data(), saved.data()};
}

bool restore_written(std::vector<uint8_t>& image, const std::vector<uint8_t>& saved, const CopyMark& known,
                     uint64_t now) {
  return copy_written(image, saved, known_since(known, image, saved), now);
}

}  // namespace kelvarn::orv
