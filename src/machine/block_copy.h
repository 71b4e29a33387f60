#pragma once
// Brings a byte image up to date with another by 4 KB blocks, copying only the blocks that
// differ: comparing reads the bytes a copy would fetch anyway, and between a snapshot and the
// machine it came from most blocks of a memory image are unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvarn::orv {

inline constexpr size_t kCopyBlockBytes = 0x1000;

// Makes the n bytes at to equal the n bytes at from; whether any differed. With blocks (a flag
// a block), only the flagged blocks are compared, the others being known to be equal, and on
// return the flags say which blocks were copied.
bool copy_changed_blocks(uint8_t* to, const uint8_t* from, size_t n, std::vector<bool>* blocks = nullptr);

// Makes to equal from, block by block when the sizes match (to's bytes stay where they are),
// else by a plain copy; whether anything differed.
bool copy_changed(std::vector<uint8_t>& to, const std::vector<uint8_t>& from);

// What is known of a saved copy of a memory image: at mark `mark` (0: nothing), the saved bytes
// at `saved` equalled the image's bytes at `image`. It holds for those two buffers only.
struct CopyMark {
  uint64_t mark = 0;
  const uint8_t* image = nullptr;
  const uint8_t* saved = nullptr;
};

// Make saved equal image (a save) or image equal saved (a restore), both at mark now (see
// written_pages.h), comparing only the blocks of either written since known; a save returns what
// is known then, a restore whether any byte differed.
CopyMark save_written(std::vector<uint8_t>& saved, const std::vector<uint8_t>& image, const CopyMark& known,
                      uint64_t now);
bool restore_written(std::vector<uint8_t>& image, const std::vector<uint8_t>& saved, const CopyMark& known,
                     uint64_t now);

}  // namespace kelvarn::orv
