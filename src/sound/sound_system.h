#pragma once
// The console's sound side as one value: the sound processor and the native sound driver that
// serves the game's command slots in sound RAM. This form keeps what the game can see of the
// driver (the start bytes, the served command slots, the handshake bit); the chip plays what its
// registers say (nothing, until a driver keys slots on).
// Every member is plain data or a standard container, so a snapshot copies it whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/yolt_chip.h"

namespace kelvarn::sound {

class SoundSystem {
 public:
  // Sound RAM offsets the game and the driver share.
  static constexpr uint32_t kSoundBusy = 0x4E0;      // bit 7: commands are waiting
  static constexpr uint32_t kHandshake = 0x4E1;      // bit 7: handshake mode
  static constexpr uint32_t kCommandSlots = 0x700;   // eight 16-byte slots, byte 0 the code
  static constexpr uint32_t kSlotCount = 8;
  static constexpr uint32_t kSlotSize = 16;
  static constexpr uint32_t kStartBytes = 0x7D8;     // written at every driver start
  static constexpr uint32_t kRamSize = 0x80000;
  static constexpr size_t kKeptValues = 88200;       // one second of stereo samples

  // Works on the 512 KB sound RAM image at ram, which must outlive it.
  explicit SoundSystem(uint8_t* ram);

  // Wenk command 6: starts the driver over the driver data the game put in sound RAM.
  void sound_driver_start();
  // Wenk command 7: stops the driver; it is silent until the next start.
  void sound_driver_stop();
  // The driver's service step: serves the non-empty command slots (see the handshake rule).
  void sound_driver_service();
  // Produces count stereo frames at 44.1 kHz into the output buffer.
  void sound_field_step(uint32_t count);
  // Moves at most max_frames buffered frames (left, right, ...) to dest; returns the frames moved.
  size_t take_samples(int16_t* dest, size_t max_frames);

  // Points the system at another sound RAM image of the same size (a snapshot copied over a
  // Machine keeps that Machine's image).
  void set_ram(uint8_t* ram) {
    this->ram = ram;
    chip.ram = ram;
  }

  uint8_t* ram;
  YoltChip chip;
  bool running = false;
  std::vector<int16_t> out;  // interleaved left, right
};

}  // namespace kelvarn::sound
