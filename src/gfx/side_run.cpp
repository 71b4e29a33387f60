#include "gfx/side_run.h"

#include <cstddef>

#include "game/call_guest.h"
#include "game/geometry_records.h"
#include "game/port/page_06018000.h"
#include "game/slave_jobs.h"
#include "gfx/capture_state.h"
#include "gfx/host_draw_state.h"
#include "gfx/side_blocks.h"
#include "gfx/side_run_save.h"
#include "machine/fatal.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

using game::GeometryArea;

constexpr uint32_t kMasterArea = 0x060D1400, kSlaveArea = 0x060D1C00;
constexpr uint32_t kViewMatrix[2] = {0x060D1000, 0x060D1800};
constexpr uint32_t kBlockRecords = 0x06048000;
constexpr uint32_t kSeed = 0x060D0050;
constexpr uint32_t kTemplateNear = 0x06018440;
constexpr uint32_t kDrawWhole = 0x06018AB8, kDrawSide = 0x06018AE8;  // matrix-copy routines
constexpr uint32_t kMasterFirstCommand = 512, kSlaveFirstCommand = 3072;
constexpr uint32_t kMasterGouraud = 5632, kSlaveGouraud = 6144;
constexpr uint32_t kObjectBytes = 64;

struct SceneryLists {
  uint32_t entries, objects;
};
constexpr SceneryLists kScenery = {0x060D0C00, 0x060E4000}, kSecondViewScenery = {0x060D0E00, 0x060EA000};

// Sets a variable for a scope and puts its old value back however the scope ends.
template <typename T>
class Setting {
 public:
  Setting(T& variable, T value) : variable_(variable), saved_(variable) { variable_ = value; }
  ~Setting() { variable_ = saved_; }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

 private:
  T& variable_;
  T saved_;
};

// The game's drawing leaves its command counters where the last model put them; each block and
// object starts from the frame's first numbers.
void reset_command_counters(orv::Machine& m, uint32_t area, uint32_t first) {
  m.write16(area + GeometryArea::kNextCommand, first);
  m.write16(area + GeometryArea::kPolygonsBegun, 0);
  m.write16(kMasterArea + GeometryArea::kNextCommand, kMasterFirstCommand);
  m.write16(kSlaveArea + GeometryArea::kNextCommand, kSlaveFirstCommand);
  m.write16(kMasterArea + GeometryArea::kGouraudSlot, kMasterGouraud);
  m.write16(kSlaveArea + GeometryArea::kGouraudSlot, kSlaveGouraud);
}

// The machine as the side run found it, with what it watches, kept across frames so that the
// buffers are reused.
struct SideRunStart {
  SideRunSave save;
  uint32_t seed = 0;
  size_t polygons = 0;
};
SideRunStart g_start;

// Counts what the side run changed, then puts the machine back, however the run's scope ends.
class RestoreAtExit {
 public:
  explicit RestoreAtExit(orv::Machine& m) : m_(m) {
    g_start.save.save(m);
    g_start.seed = m.read32(kSeed);
    capture_state().hold_pending();
    g_start.polygons = capture_state().frame.polygons.size();
  }
  ~RestoreAtExit() {
    CaptureCounters& counters = capture_state().counters;
    if (m_.read32(kSeed) != g_start.seed) ++counters.seed_moved;
    if (g_start.save.restore(m_)) ++counters.memory_touched;
    ++counters.side_runs;
    counters.polygons += capture_state().frame.polygons.size() - g_start.polygons;
  }
  RestoreAtExit(const RestoreAtExit&) = delete;
  RestoreAtExit& operator=(const RestoreAtExit&) = delete;

 private:
  orv::Machine& m_;
};

// The capture's and host drawing's side-run switches for a scope; the pending polygon of the run
// is dropped at its end.
class SideRunSwitches {
 public:
  SideRunSwitches() : in_side_run_(capture_state().in_side_run, true) { set_host_side_run(true); }
  ~SideRunSwitches() {
    set_host_side_run(false);
    capture_state().drop_pending();
  }
  SideRunSwitches(const SideRunSwitches&) = delete;
  SideRunSwitches& operator=(const SideRunSwitches&) = delete;

 private:
  Setting<bool> in_side_run_;
};

void draw_blocks_and_objects(orv::Machine& m, uint32_t view, uint32_t views, const std::vector<uint8_t>& blocks) {
  const uint32_t area = game::f_06018660();
  const uint32_t first = area == kSlaveArea ? kSlaveFirstCommand : kMasterFirstCommand;
  const uint32_t matrix = kViewMatrix[view & 1];
  CaptureCounters& counters = capture_state().counters;
  m.write32(area + GeometryArea::kConversion, kDrawSide);
  game::f_060186a6(area, (views + 10) << 13);
  for (uint8_t block : blocks) {
    reset_command_counters(m, area, first);
    game::f_06018a10(matrix, m.read32(kBlockRecords + 4 * uint32_t(block)));
    ++counters.models;
  }
  m.write32(area + GeometryArea::kConversion, kDrawWhole);
  game::f_060186a6(area, m.read32(kTemplateNear));
  const SceneryLists& lists = views != 0 && view == 1 ? kSecondViewScenery : kScenery;
  for (uint8_t block : blocks) {
    const uint32_t entry = lists.entries + 4 * uint32_t(block & 0x7F);
    const uint32_t count = m.read16(entry + 2);
    for (uint32_t k = 0, object = lists.objects + m.read16(entry); k < count; ++k, object += kObjectBytes) {
      const uint32_t handler = m.read32(object);
      if (handler == 0) continue;
      reset_command_counters(m, area, first);
      game::call_guest(handler, matrix, object);
      ++counters.objects;
    }
  }
}

}  // namespace

void draw_side_blocks(uint32_t view, uint32_t views, const std::vector<uint8_t>& blocks) {
  if (blocks.empty()) return;
  orv::Machine& m = orv::Machine::instance();
  capture_state().counters.blocks += blocks.size();
  if ((view & 1) == 0) return draw_blocks_and_objects(m, view, views, blocks);
  // View 1 is drawn as the slave CPU, with its geometry area.
  game::SlaveScope slave;
  draw_blocks_and_objects(m, view, views, blocks);
}

void run_side_blocks(uint32_t views) {
  orv::Machine& m = orv::Machine::instance();
  std::vector<uint8_t> lists[2];
  {
    const Setting<bool> throwing(orv::throw_fatal_errors, true);
    const size_t unmapped = m.unmapped.size();
    try {
      lists[0] = neighbour_blocks(0);
      if (views != 0) lists[1] = neighbour_blocks(1);
    } catch (const orv::FatalError&) {
      lists[0].clear(), lists[1].clear();
    }
    m.unmapped.resize(unmapped);
  }
  if (lists[0].empty() && lists[1].empty()) return;
  const RestoreAtExit restore(m);
  const Setting<bool> throwing(orv::throw_fatal_errors, true);
  const SideRunSwitches switches;
  try {
    draw_side_blocks(0, views, lists[0]);
    draw_side_blocks(1, views, lists[1]);
  } catch (const orv::FatalError&) {
    // The drawing ends here; what it recorded stays in the frame.
  }
}

uint64_t machine_image_hash() {
  orv::Machine& m = orv::Machine::instance();
  const auto fnv = [](const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
  };
  return fnv(m.sound_ram) ^ 3 * fnv(m.kex1_vram) ^ 7 * fnv(m.kex2_vram) ^ 11 * fnv(m.kex2_cram);
}

}  // namespace kelvarn::gfx
