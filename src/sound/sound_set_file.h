#pragma once
// The sound set and driver files of the disc: a table of up to 128 entries of 16 bytes (guest
// address, size, a not-loaded mark), then each entry's data from byte 2,048 on, every entry's
// data starting on a 2,048-byte boundary.
#include <cstdint>
#include <vector>

namespace kelvarn::sound {

// Copies the data of every loaded entry whose address lies in sound RAM into the 512 KB image
// (as much as fits). An entry whose data the file does not wholly hold is left out; the table
// ends at an address of 0, after 128 entries, or where the file ends.
void load_sound_set_file(const std::vector<uint8_t>& file, std::vector<uint8_t>& ram);

}  // namespace kelvarn::sound
