#pragma once
// Which 4 KB blocks of long-lived byte buffers (the machine's memory images, snapshot buffers)
// may have been written since a mark, as the operating system saw it: every store through any
// pointer counts (game code, services, the sound system, the kernel), a store of the same value
// too. A block that is not reported was certainly not written, so it equals whatever it equalled
// at the mark. Where the system cannot say (no support, a refusal, a forked child), every block
// counts as written and callers compare as they would without it. A look and the copy after it
// assume that nothing else stores to the buffers meanwhile (snapshots are taken between fields).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvarn::orv {

// A mark later than every mark handed out before; 0 is never one ("nothing known").
uint64_t next_write_mark();

// Watches the n bytes at data from now on when they are not watched yet, takes in the writes
// seen since they were last looked at as made before mark now, then sets written[b] for every
// 4 KB block b (counted from data) that may have been written after mark since (all of them
// when since is 0 or the bytes cannot be watched). written has a flag for every block.
void mark_blocks_written_since(const uint8_t* data, size_t n, uint64_t since, uint64_t now,
                               std::vector<bool>& written);

// After the blocks flagged in copied were copied into the n bytes at data as part of mark now:
// those stores belong to the mark, and their pages are protected again, unless they were copied
// into a few looks before too (a buffer rewritten at every snapshot would fault on every page).
void note_blocks_copied(const uint8_t* data, size_t n, const std::vector<bool>& copied, uint64_t now);

// Turns the watching off (every block counts as written) or on again: for tests of the
// comparing path.
void set_write_watching(bool on);

}  // namespace kelvarn::orv
