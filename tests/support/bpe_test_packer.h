#pragma once
// Test-side byte-pair packer: makes packed data in the game's layout (uint32 L, then blocks of
// pair table, uint16 count and packed bytes) from plain bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvarn::game::testing {

// Packs the data in blocks of at most block_bytes input bytes, replacing frequent pairs by free codes.
std::vector<uint8_t> pack_byte_pairs(std::span<const uint8_t> data, size_t block_bytes = 4096);

// The big-endian words the decoders leave at an even destination: byte pairs with the parameter added,
// an unpaired last byte as (byte << 8) + parameter.
std::vector<uint8_t> expected_words(std::span<const uint8_t> data, uint16_t parameter);

}  // namespace kelvarn::game::testing
