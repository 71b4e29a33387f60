#pragma once
// A diagnostic of the course's textures: which bytes of KEX1 video RAM the textured polygons of
// the course block models name, counted and hashed, so that two runs can tell whether the course
// copy reads the same texture data.
#include <cstdint>
#include <string>

namespace kelvarn::gfx {

// "host textures: frame F: N bytes, hash H\n" over the course block list's textured polygons (the
// kinds 122, 150 and 182 of the game's kind table), in list and polygon order: each texture's
// bytes from its source address on, as many as its size word names, cut at the end of video RAM;
// 64-bit FNV-1a.
std::string texture_hash_line(uint64_t frame_stamp);

}  // namespace kelvarn::gfx
