/*
 * Keeps two video RAM pictures: captures fill the drawing one, and a frame change swaps it into
 * display.
 */
#include "machine/kex1_device.h"

#include <utility>

#include "machine/machine.h"

namespace kelvarn::orv {

Kex1Device::Kex1Device(Machine& machine) : Device("KEX1 regs", kSize), machine(&machine) {}

void Kex1Device::write(uint32_t offset, uint32_t size, uint32_t value) {
  store(offset, size, value);
  if (size == 0) return;
  const uint64_t last = uint64_t(offset) + size - 1;
  // Tests overlap, not equality: a 4-byte write at offset 2 covers 2 to 5 and so reaches both
  // registers.
  if (offset <= kFrameChange + 1 && last >= kFrameChange && (load(kFrameChange, 2) & 3) == 3) change_requested = true;
  if (offset <= kPlotTrigger + 1 && last >= kPlotTrigger && (load(kPlotTrigger, 2) & 3) == 1) capture_drawing();
}

void Kex1Device::frame_change() {
  if (!change_requested && (load(kFrameChange, 2) & 2) != 0) return;
  ++frame_changes;
  change_requested = false;
  std::swap(displayed, drawing);
  // Must follow the swap, so that the capture overwrites the picture just retired and not the one
  // now displayed.
  if ((load(kPlotTrigger, 2) & 3) == 2) capture_drawing();
}

void Kex1Device::capture_drawing() {
  drawing.vram = machine->kex1_vram;
  drawing.erase_colour = uint16_t(load(kEraseColour, 2));
}

}  // namespace kelvarn::orv
