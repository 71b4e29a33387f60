#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Host file operations of the save file and its side file: a bounded read that tells a missing file
// from one that cannot be read, and moving a refused file aside or keeping a copy of a damaged one,
// so that nothing a player had is lost.
namespace kelvarn::game {

enum class FileRead { missing, read, failed };

// Reads at most limit bytes of the file at path into bytes. missing: nothing exists at path (bytes
// empty). failed: something exists but cannot be read (a folder, a pipe or a device, no permission,
// a read error); error
// names the path and the cause.
FileRead read_file_start(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& error);

// Renames the file at path to the first free name of path + ".bad", ".bad2", ".bad3" ... (an older
// refused file is never replaced) and gives that name in kept_as. False with error when it cannot.
bool set_file_aside(const std::string& path, std::string& kept_as, std::string& error);

// Writes the bytes (the file at path as it was read) to the first free name of the same series,
// atomically and without ever replacing an older copy, and gives that name in kept_as. False with
// error when it cannot.
bool keep_copy_aside(const std::string& path, std::span<const uint8_t> bytes, std::string& kept_as, std::string& error);

}  // namespace kelvarn::game
