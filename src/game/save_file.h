#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The save file: the internal backup memory's partition image (32 KB), the cartridge's (512 KB) and a
// 12-byte trailer that is carried through unchanged.
namespace kelvarn::game {

constexpr size_t kInternalImageSize = 0x8000;
constexpr size_t kCartridgeImageSize = 0x80000;
constexpr size_t kSaveRamSize = kInternalImageSize + kCartridgeImageSize;  // 0x88000
constexpr size_t kTrailerSize = 12;
constexpr size_t kSaveFileSize = kSaveRamSize + kTrailerSize;  // 557,068

using SaveTrailer = std::array<uint8_t, kTrailerSize>;
SaveTrailer& save_trailer();

// Loads the image into both devices and the trailer. An image that is short or whose internal memory
// is not formatted is refused with error, the devices left empty (internal present, cartridge without
// saves). A damaged save is dropped alone: dropped gains a line naming its device, the save and the
// damage, and the other saves load.
bool parse_save_image(std::span<const uint8_t> image, std::string& error, std::vector<std::string>& dropped);
// Renders both devices and the trailer into a kSaveFileSize image; false when a device's saves do not fit.
bool build_save_image(std::vector<uint8_t>& image, std::string& error);
enum class SaveFileLoad { nothing_there, loaded, unreadable, refused };
// What a read of the save file found besides the saves: the bytes read, and one warning per dropped
// save, beginning with the path.
struct SaveFileRead {
  std::vector<uint8_t> image;
  std::vector<std::string> dropped;
};
// Loads the save file at path (at most kSaveFileSize bytes of it). Only a missing file loads nothing;
// a file that exists but cannot be read, and an image that is refused, give error beginning with the path.
SaveFileLoad read_save_file(const std::string& path, std::string& error, SaveFileRead& read);
// read_save_file as a flag: false when it is unreadable or refused; dropped holds its warnings.
bool load_save_file(const std::string& path, std::string& error, std::vector<std::string>& dropped);

// The hook KET_Write, KET_Format and KET_Delete call after every change; may be empty.
void set_backup_changed_hook(std::function<void()> hook);
// What those entries do after a change: the hook, then the odd-pads side file.
void backup_changed();

}  // namespace kelvarn::game
