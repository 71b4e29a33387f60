/*
 * Moves the backup saves between one file image and the device table: the internal memory comes
 * first, then the cartridge, then a trailer. Loading goes from read_save_file through
 * parse_save_image into the shared devices and trailer, and build_save_image lays the same state
 * out again. A change of the backups is announced through backup_changed.
 */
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

bool parse_save_image(std::span<const uint8_t> image, std::string& error, std::vector<std::string>& dropped) {
  if (image.size() < kSaveRamSize) {
    error = "shorter than a save-RAM image (32 KB + 512 KB)";
    return false;
  }
  // The size test comes before the clearing, so a short image leaves the devices as they were.
  auto& devices = save_devices();
  for (Device& d : devices) d.saves.clear();
  devices[kCartridgeDevice].kept_blocks.clear();
  std::vector<std::string> internal_dropped, cartridge_dropped;
  if (parse_partition(image.first(kInternalImageSize), devices[kInternalDevice], internal_dropped) ==
      PartitionLoad::unformatted) {
    error = "the internal backup memory is not formatted";
    return false;
  }
  const PartitionLoad cart =
      parse_partition(image.subspan(kInternalImageSize, kCartridgeImageSize), devices[kCartridgeDevice], cartridge_dropped);
  // Unlike the internal memory, a cartridge part that does not load is no error: the device just
  // counts as absent.
  devices[kCartridgeDevice].present = cart == PartitionLoad::loaded;
  for (const std::string& line : internal_dropped) dropped.push_back(std::string(device_label(kInternalDevice)) + ": " + line);
  for (const std::string& line : cartridge_dropped) dropped.push_back(std::string(device_label(kCartridgeDevice)) + ": " + line);
  SaveTrailer& trailer = save_trailer();
  // Zeroed first because the tail may be short: 10 bytes past the save RAM fill 10 trailer bytes
  // and the rest stay 0.
  trailer.fill(0);
  const auto tail = image.subspan(kSaveRamSize);
  std::copy_n(tail.begin(), std::min(tail.size(), kTrailerSize), trailer.begin());
  return true;
}

// On false the image is already resized and may be partly filled, so use it only after true.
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

SaveFileLoad read_save_file(const std::string& path, std::string& error, SaveFileRead& read) {
  read = {};
  switch (read_file_start(path, kSaveFileSize, read.image, error)) {
    case FileRead::missing:
      return SaveFileLoad::nothing_there;
    case FileRead::failed:
      return SaveFileLoad::unreadable;
    case FileRead::read:
      break;
  }
  std::string why;
  if (!parse_save_image(read.image, why, read.dropped)) {
    error = path + ": " + why;
    return SaveFileLoad::refused;
  }
  for (std::string& line : read.dropped) line = path + ": " + line + "; it is dropped, the other saves load";
  return SaveFileLoad::loaded;
}

bool load_save_file(const std::string& path, std::string& error, std::vector<std::string>& dropped) {
  SaveFileRead read;
  const SaveFileLoad result = read_save_file(path, error, read);
  dropped = std::move(read.dropped);
  // A missing file counts as success, with the device table left untouched.
  return result == SaveFileLoad::nothing_there || result == SaveFileLoad::loaded;
}

void set_backup_changed_hook(std::function<void()> hook) { backup_changed_hook() = std::move(hook); }

void backup_changed() {
  // Calling an empty std::function throws, hence the test; the odd pads are written with or
  // without a hook, after it has run.
  if (backup_changed_hook()) backup_changed_hook()();
  write_odd_pads();
}

}  // namespace kelvarn::game
