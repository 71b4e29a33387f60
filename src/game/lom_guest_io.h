#pragma once
// Moving host bytes and strings across to guest memory, for the native libraries.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvarn::game {

// lom_guest_io.cpp
// The guest string at an address, read byte by byte up to a 0 byte or `limit` bytes.
std::string guest_string(uint32_t address, uint32_t limit);
// Copies count host bytes to guest memory: one block copy when the span lies in one RAM image,
// else byte by byte through the bus. A span that would run past the top of the address space is
// a fatal error before anything is written.
void copy_to_guest(uint32_t address, const uint8_t* bytes, size_t count);

}  // namespace kelvarn::game
