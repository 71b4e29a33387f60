#pragma once
// Files read or written in one piece: whole-file reads, and replacing a file so that a reader
// never sees it half-written (the settings file, the save file and its side file).
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvarn::files {

// Reads every byte of the file into out. Only a regular file of at most limit bytes is read: a
// device, a pipe or a folder is refused before anything is read from it (a pipe without a writer
// would block for ever, a device may never end), and so is a file that holds or grows to more.
// On failure, error is the cause alone ("No such file or directory", "not a regular file", "larger
// than N bytes"): the caller names the file in its own words.
bool read_file(const std::string& path, std::size_t limit, std::string& out, std::string& error);

// Creates or truncates the file, writes the bytes, forces them to the disk and closes it.
bool write_whole_file(const std::string& path, const void* data, std::size_t size, std::string& error);

// Replaces the file's content with the bytes: they go to a fresh temporary file beside it, which is
// synced and then renamed over the file, and the folder is synced. Missing folders of the path are
// created. On failure no temporary file is left and error says why; the old file is unchanged,
// except when only the folder's sync failed: the new bytes are then in place but may not survive
// a power loss, so the write still counts as failed.
bool write_file_atomically(const std::string& path, const void* data, std::size_t size, std::string& error);

inline bool write_file_atomically(const std::string& path, std::string_view bytes, std::string& error) {
  return write_file_atomically(path, bytes.data(), bytes.size(), error);
}

// The same for a file that must not exist yet: the bytes appear at path whole or not at all, and
// a file already there is never replaced (exists, nothing written). On failure error says why.
enum class NewFile { written, exists, failed };
NewFile write_new_file_atomically(const std::string& path, const void* data, std::size_t size, std::string& error);

// Writes every byte to an open file descriptor, going on after interruptions; false with errno set
// when it cannot. Async-signal-safe, so the crash reporter writes through it too.
bool write_fully(int fd, std::string_view bytes);

// The folder of the running executable; empty when the system cannot tell.
std::string executable_folder();

}  // namespace kelvarn::files
