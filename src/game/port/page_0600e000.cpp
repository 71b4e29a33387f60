// page_0600e000.cpp: routines at 0x0600e000-0x0600efff.
#include "game/port/page_0600e000.h"

#include <algorithm>

#include "game/camera_records.h"
#include "game/camera_view.h"
#include "game/file_load_progress.h"
#include "game/port/page_06037000.h"
#include "game/port_stack.h"
#include "machine/machine.h"

namespace kelvarn::game {

void f_0600ebe4(uint32_t state) {
  orv::Machine& m = orv::Machine::instance();
  probe_ground(m.read32(state + CameraState::kX), m.read32(state + CameraState::kZ));
}

void f_0600ee8e() {
  orv::Machine& m = orv::Machine::instance();
  m.write32(0x0603D9FC, 1);
  m.write32(0x0603DA00, 255);
  m.write32(0x0603DA04, 0x002A4E08);
  set_load_stage(kStageSetUp);
  f_06037094(1, 0x002A4100);
  f_06037e74(0x0600EE88);
  m.write32(0x0603DA0C, 3);
}

uint32_t f_0600ef00(uint32_t name, uint32_t destination, int16_t mode) {
  orv::Machine& m = orv::Machine::instance();
  PortStackFrame frame(4);  // the file size
  uint32_t failure = 0;
  const uint32_t handle = open_file_to_load(name, uint32_t(std::min<int32_t>(mode, 3)), frame.address(), failure);
  if (handle == 0) return failure;
  const uint32_t size = m.read32(frame.address());
  const uint32_t sectors = f_060375d2(handle, size);
  set_load_stage(kStageRead);
  m.write32(LoadProgress::kReadDestination, destination);
  m.write32(LoadProgress::kReadSize, size);
  m.write32(LoadProgress::kSectorBytes, size);
  f_060377b0(handle, sectors, destination, size);
  set_load_stage(kStageClose);
  f_06037488(handle);
  set_load_stage(kStageDone);
  return size;
}

}  // namespace kelvarn::game
