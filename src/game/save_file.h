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

// Loads the image into both devices and the trailer. A damaged or crafted image is refused with error
// and the devices are left empty (internal present, cartridge without saves).
bool parse_save_image(std::span<const uint8_t> image, std::string& error);
// Renders both devices and the trailer into a kSaveFileSize image; false when a device's saves do not fit.
bool build_save_image(std::vector<uint8_t>& image, std::string& error);
enum class SaveFileLoad { nothing_there, loaded, unreadable, refused };
// Loads the save file at path (at most kSaveFileSize bytes of it). Only a missing file loads nothing;
// a file that exists but cannot be read, and an image that is refused, give error beginning with the path.
SaveFileLoad read_save_file(const std::string& path, std::string& error);
// read_save_file as a flag: false when it is unreadable or refused.
bool load_save_file(const std::string& path, std::string& error);

// The hook KET_Write, KET_Format and KET_Delete call after every change; may be empty.
void set_backup_changed_hook(std::function<void()> hook);
// What those entries do after a change: the hook, then the odd-pads side file.
void backup_changed();

}  // namespace kelvarn::game
