#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/ket_device.h"

// One backup device as a partition image in the console's backup-memory layout: block 0 starts with
// "BackUpRam Format", blocks 0 and 1 are kept as they are, and blocks 2 on hold the saves, each a byte
// stream laid over the data bytes of a chain of blocks.
namespace kelvarn::game {

enum class PartitionLoad { loaded, unformatted };

// Reads the saves of an image of device.block_count blocks into device (saves and kept blocks).
// unformatted: no signature, device untouched. A damaged save (a block list that leaves the device's
// save blocks, repeats a block or shares one with a save before it, a size its blocks cannot hold)
// is dropped: dropped gains one line naming it and the damage, and the other saves load.
PartitionLoad parse_partition(std::span<const uint8_t> image, Device& device, std::vector<std::string>& dropped);

// Renders the device into out (block_size x block_count bytes): zeros for an absent device, else the
// kept blocks and the saves packed from block 2 in name order. False when the saves do not fit.
bool render_partition(const Device& device, std::span<uint8_t> out);

}  // namespace kelvarn::game
