/*
 * Marks each step of a file load in guest progress bytes before making the loader call, so a
 * failed open leaves the stage it stopped at.
 */
#include "game/file_load_progress.h"

#include "game/port/page_06037000.h"
#include "machine/machine.h"

namespace kelvarn::game {

void set_load_stage(uint32_t stage) {
  orv::Machine& m = orv::Machine::instance();
  // Stages are even offsets, two codes apiece: kStageRead, 18, takes the bytes at 0x0603D9ED and
  // 0x0603D9EE.
  m.write8(LoadProgress::kStageCodes, m.read8(LoadProgress::kStageTable + stage));
  m.write8(LoadProgress::kStageCodes + 1, m.read8(LoadProgress::kStageTable + stage + 1));
}

void read_load_sector(uint32_t handle, uint32_t sector) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t buffer = sector_buffer(sector);
  set_load_stage(kStageRead);
  m.write32(LoadProgress::kReadDestination, buffer);
  m.write32(LoadProgress::kReadSize, kLoadSectorBytes);
  f_060377b0(handle, 1, buffer, kLoadSectorBytes);
}

uint32_t open_file_to_load(uint32_t name, uint32_t mode, uint32_t size_word, uint32_t& failure) {
  set_load_stage(kStageLookup);
  const uint32_t id = f_06037274(name);
  failure = id;
  if (int32_t(id) < 0) return 0;
  set_load_stage(kStageOpen);
  const uint32_t handle = f_060373ee(id);
  // Set before the handle test, so failure holds -1 after a successful open too; test the returned
  // handle first.
  failure = 0xFFFFFFFF;
  if (handle == 0) return 0;
  set_load_stage(kStageTransferMode);
  f_06037c74(handle, mode);
  set_load_stage(kStageFileSize);
  f_06037680(handle, 0, 0, size_word, 0);
  return handle;
}

}  // namespace kelvarn::game
