#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/save_odd_pads.h"

// The odd-pads side file: "KELVARN-ODD-PADS 1" and a line feed, then per save side (little-endian)
// u32 key length, the key, u64 hash, u32 entry count and per entry u32 offset, u16 half_pad, u16 carried.
namespace kelvarn::game {

// The side file of a save file: the save path with the extension ".pads"; a save path that already
// ends in ".pads" gets it appended, so the two never share a name.
std::string odd_pads_path(const std::string& save_path);

enum class SideFileLoad {
  complete,  // every byte read: out holds the file's sides
  partial,   // the last key runs past the end: out holds the sides before it
  damaged,   // no header, or cut inside a hash, a count or an entry: out is to be dropped
};
SideFileLoad decode_odd_pads(std::span<const uint8_t> bytes, SideMap& out);
std::vector<uint8_t> encode_odd_pads(const SideMap& sides);

// Stores the side file's path and reads the file into the side map. A side file that cannot be used
// whole is reported on standard error and moved aside (a later write would otherwise replace it); when
// it can be neither read nor moved, the path is dropped so that this run never overwrites it.
void open_odd_pads_file(const std::string& path);
// The path set by open_odd_pads_file, empty when none.
const std::string& odd_pads_file();
// Writes the side map to the side file, or removes the file when no side has an entry.
void write_odd_pads();

}  // namespace kelvarn::game
