#pragma once
// KEX1 registers at 0x05D00000 (24 bytes). The device keeps the copies of KEX1 video RAM that
// the host picture is drawn from: the frame now displayed and the one being drawn.
//   +2 u16  frame-buffer change: bit 1 change only on request; bits 0 and 1 both set request one
//   +4 u16  plot trigger: low two bits 1 draw now, 2 draw at every frame change
//   +6 u16  erase/write colour
#include <cstdint>
#include <vector>

#include "machine/device.h"

namespace kelvarn::orv {

class Machine;

// One KEX1 picture: a copy of the whole KEX1 video RAM (empty before the first capture) and
// the erase/write colour at the time of the copy.
struct Kex1Capture {
  std::vector<uint8_t> vram;
  uint16_t erase_colour = 0;

  bool operator==(const Kex1Capture&) const = default;
};

class Kex1Device : public Device {
 public:
  static constexpr uint32_t kBase = 0x05D00000;
  static constexpr uint32_t kSize = 24;
  static constexpr uint32_t kFrameChange = 2;
  static constexpr uint32_t kPlotTrigger = 4;
  static constexpr uint32_t kEraseColour = 6;

  explicit Kex1Device(Machine& machine);

  void write(uint32_t offset, uint32_t size, uint32_t value) override;
  // The V-Blank-OUT frame change: shows the picture just drawn unless changes wait for a request.
  void frame_change();

  uint64_t frame_changes = 0;
  Machine* machine;
  Kex1Capture displayed;
  Kex1Capture drawing;
  bool change_requested = false;

 private:
  void capture_drawing();
};

}  // namespace kelvarn::orv
