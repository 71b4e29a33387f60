#include "game/save_file.h"

#include <algorithm>

#include "game/ket_device.h"
#include "game/save_host_files.h"
#include "game/save_partition.h"
#include "game/save_side_file.h"

namespace kelvarn::game {
namespace {

std::function<void()>& backup_changed_hook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

SaveTrailer& save_trailer() {
  static SaveTrailer trailer{};
  return trailer;
}

bool parse_save_image(std::span<const uint8_t> image, std::string& error) {
  if (image.size() < kSaveRamSize) {
    error = "shorter than a save-RAM image (32 KB + 512 KB)";
    return false;
  }
  auto& devices = save_devices();
  for (Device& d : devices) d.saves.clear();
  devices[kCartridgeDevice].kept_blocks.clear();
  // Both devices are read into copies and taken over only when the whole image is accepted.
  Device internal = devices[kInternalDevice];
  Device cartridge = devices[kCartridgeDevice];
  std::string why;
  switch (parse_partition(image.first(kInternalImageSize), internal, why)) {
    case PartitionLoad::unformatted:
      error = "the internal backup memory is not formatted";
      return false;
    case PartitionLoad::refused:
      error = std::string(device_label(kInternalDevice)) + ": " + why;
      return false;
    case PartitionLoad::loaded:
      break;
  }
  const PartitionLoad cart = parse_partition(image.subspan(kInternalImageSize, kCartridgeImageSize), cartridge, why);
  if (cart == PartitionLoad::refused) {
    error = std::string(device_label(kCartridgeDevice)) + ": " + why;
    return false;
  }
  cartridge.present = cart == PartitionLoad::loaded;
  devices[kInternalDevice] = std::move(internal);
  devices[kCartridgeDevice] = std::move(cartridge);
  SaveTrailer& trailer = save_trailer();
  trailer.fill(0);
  const auto tail = image.subspan(kSaveRamSize);
  std::copy_n(tail.begin(), std::min(tail.size(), kTrailerSize), trailer.begin());
  return true;
}

bool build_save_image(std::vector<uint8_t>& image, std::string& error) {
  image.assign(kSaveFileSize, 0);
  const auto& devices = save_devices();
  if (!render_partition(devices[kInternalDevice], std::span(image).first(kInternalImageSize))) {
    error = "the internal backup memory's saves do not fit";
    return false;
  }
  if (!render_partition(devices[kCartridgeDevice], std::span(image).subspan(kInternalImageSize, kCartridgeImageSize))) {
    error = "the backup cartridge's saves do not fit";
    return false;
  }
  std::copy(save_trailer().begin(), save_trailer().end(), image.begin() + kSaveRamSize);
  return true;
}

SaveFileLoad read_save_file(const std::string& path, std::string& error) {
  std::vector<uint8_t> image;
  switch (read_file_start(path, kSaveFileSize, image, error)) {
    case FileRead::missing:
      return SaveFileLoad::nothing_there;
    case FileRead::failed:
      return SaveFileLoad::unreadable;
    case FileRead::read:
      break;
  }
  std::string why;
  if (!parse_save_image(image, why)) {
    error = path + ": " + why;
    return SaveFileLoad::refused;
  }
  return SaveFileLoad::loaded;
}

bool load_save_file(const std::string& path, std::string& error) {
  const SaveFileLoad result = read_save_file(path, error);
  return result == SaveFileLoad::nothing_there || result == SaveFileLoad::loaded;
}

void set_backup_changed_hook(std::function<void()> hook) { backup_changed_hook() = std::move(hook); }

void backup_changed() {
  if (backup_changed_hook()) backup_changed_hook()();
  write_odd_pads();
}

}  // namespace kelvarn::game
