#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "game/ket_device.h"

// One backup device as a partition image in the console's backup-memory layout: block 0 starts with
// "BackUpRam Format", blocks 0 and 1 are kept as they are, and blocks 2 on hold the saves, each a byte
// stream laid over the data bytes of a chain of blocks.
namespace kelvarn::game {

enum class PartitionLoad { loaded, unformatted, refused };

// Reads the saves of an image of device.block_count blocks into device (saves and kept blocks).
// unformatted: no signature, device untouched. refused: the image is damaged or crafted (a size or a
// block chain that cannot be real); error says where, and the device is untouched.
PartitionLoad parse_partition(std::span<const uint8_t> image, Device& device, std::string& error);

// Renders the device into out (block_size x block_count bytes): zeros for an absent device, else the
// kept blocks and the saves packed from block 2 in name order. False when the saves do not fit.
bool render_partition(const Device& device, std::span<uint8_t> out);

}  // namespace kelvarn::game
