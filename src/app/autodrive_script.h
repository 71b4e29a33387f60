#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace kelvarn::app {

// The button names of a pad pair (player 1 in the low half as "P1_...", then player 2 as
// "P2_..."), bits 3 to 15 in rising order, joined by ",". Bits 0 to 2 have no name.
std::string pad_names(uint32_t pair);

// The pad log as an input script: the recorder's two header lines, then one line per run of
// consecutive fields with the same pads ("FIRST-LAST NAMES" or "FIELD NAMES"). Fields without an
// entry, and entries without a named button, write no line. The file is replaced whole, so a
// reader never sees half of it; false with "cannot write PATH".
bool write_recorded_script(const std::map<uint64_t, uint32_t>& pad_log, const std::string& path,
                           std::string& error);

}  // namespace kelvarn::app
