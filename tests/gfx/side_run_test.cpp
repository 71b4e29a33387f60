// Side runs on a course of eight blocks: which blocks the neighbouring facing sectors add, that the
// game's drawing of them is recorded as replayed polygons, and that guest memory, the devices and
// the switches are as before however the drawing ends.
#include "gfx/side_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "game/render_hooks.h"
#include "gfx/capture_draw_fixture.h"
#include "gfx/capture_hooks.h"
#include "gfx/capture_state.h"
#include "gfx/host_draw_state.h"
#include "gfx/side_blocks.h"
#include "gfx/side_run_save.h"
#include "machine/fatal.h"
#include "machine/written_pages.h"
#include "support/guest_image.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kModels = 0x06084000, kModelBytes = 0x100;
constexpr uint32_t kSectorLists = 0x06085000;
constexpr uint32_t kObjects = 0x060E4000, kEntries = 0x060D0C00;
constexpr uint32_t kHandler = 0x06070000;  // the scenery objects' routine
constexpr uint32_t kSeed = 0x060D0050;
constexpr uint32_t kNowhere = 0x04F00000;  // no memory or device

using Blocks = std::vector<uint8_t>;

// What a scenery object's routine does, chosen by the test.
enum class ObjectAction { nothing, touch_memory, stop_run, out_of_memory };
ObjectAction g_action = ObjectAction::nothing;

uint32_t object_routine(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(0x06002000, 0xDEAD);  // work RAM, put back by the restore
  switch (g_action) {
    case ObjectAction::nothing: break;
    case ObjectAction::touch_memory:
      m.write32(kSeed, m.read32(kSeed) + 1);
      m.sound_ram[5] ^= 1;
      m.kex2_cram[7] ^= 1;
      break;
    case ObjectAction::stop_run: throw orv::Machine::StopRun{};
    case ObjectAction::out_of_memory: throw std::bad_alloc{};
  }
  return 0;
}

class SideRunTest : public CaptureDrawTest {
 protected:
  void SetUp() override {
    CaptureDrawTest::SetUp();
    g_action = ObjectAction::nothing;
    m.add_handler(kHandler, object_routine, "scenery object");
    write_matrix(0x060D1000, kIdentityRows);
    write_matrix(0x060D1800, kIdentityRows);
    // Block b: one quad ahead of the eye as the side run draws it (rotation shifted by 11), its
    // polygon count the selection's cost.
    for (uint32_t b = 0; b < 8; ++b) {
      const uint32_t model = kModels + kModelBytes * b;
      test::write_model(model, {.vertices = {{-16, -16, 128}, {16, -16, 128}, {16, 16, 128}, {-16, 16, 128}},
                                .polygons = {{0x0000, uint16_t(0x1000 + b), {0, 16, 32, 48}}}});
      m.write32(0x06048000 + 4 * b, model);
    }
    m.write32(0x06048000 + 4 * 127, kModels);  // block 127 shares block 0's model
    // Sector 3 takes the low nibble and blocks +0, +1, +2 from the first; sector 5 the high nibble
    // and +2, +3, -1.
    write_sector(3, {0x00, 0, 4, 8, 0xFF});
    write_sector(5, {0x01, 8, 12, 0xFC, 0xFF});
    select_game_blocks(0, {2, 3});
    set_capture(true);  // before the selection: the switch forgets selections
    set_selection(0, {.valid = 1, .facing_sector = 4, .run = 0x33, .first_offset = 8, .budget = 100});
    orv::throw_fatal_errors = false;
  }

  void write_sector(uint32_t sector, const std::vector<uint8_t>& list) {
    const uint32_t at = kSectorLists + 0x10 * sector;
    m.write32(0x0600821C + 4 * sector, at);
    test::write_bytes(at, list);
  }
  void select_game_blocks(uint32_t view, const Blocks& blocks) {
    m.write16(view ? 0x060AA022 : 0x060AA002, uint32_t(blocks.size()));
    test::write_bytes(view ? 0x060AA1D4 : 0x060AA140, blocks);
  }
  void set_selection(uint32_t view, BlockSelection s) { capture_state().selections[view] = s; }
  // One scenery object of the routine for a block, in view 0's lists or a two-view frame's second.
  void give_object(uint32_t block, bool second_view = false) {
    const uint32_t entries = second_view ? 0x060D0E00 : kEntries, objects = second_view ? 0x060EA000 : kObjects;
    m.write16(entries + 4 * block, 0x40 * block);
    m.write16(entries + 4 * block + 2, 2);
    m.write32(objects + 0x40 * block, kHandler);
    m.write32(objects + 0x40 * block + 0x40, 0);  // a handler of 0 is no object
  }
  Blocks models_drawn() const {
    Blocks blocks;
    for (const CapturePolygon& p : capture_state().frame.polygons) {
      EXPECT_EQ(p.replayed, 1);
      EXPECT_EQ(p.in_table, 0);
      blocks.push_back(uint8_t((p.model - kModels) / kModelBytes));
    }
    return blocks;
  }

  struct Image {
    std::vector<uint8_t> wram_h, wram_l, sound_ram, kex1_vram, kex2_vram, kex2_cram;
    std::vector<std::vector<uint8_t>> regs;
    uint32_t sp;
    size_t unmapped;
    bool operator==(const Image&) const = default;
  };
  Image image() const {
    Image i{m.wram_h, m.wram_l, m.sound_ram, m.kex1_vram, m.kex2_vram, m.kex2_cram, {}, m.port_stack_pointer,
            m.unmapped.size()};
    for (const auto& d : m.devices) i.regs.push_back(d->regs);
    return i;
  }
  void expect_switches_clear() const {
    EXPECT_FALSE(capture_state().in_side_run);
    EXPECT_FALSE(capture_state().has_pending);
    EXPECT_FALSE(host_draw_state().side_run);
    EXPECT_FALSE(orv::throw_fatal_errors);
  }

  // The side run as the capture's frame close makes it, the capture hooks current.
  void side_run(uint32_t views) {
    game::RenderHooksScope scope(capture_hooks());
    run_side_blocks(views);
  }
};

TEST_F(SideRunTest, NeighbourSectorsGiveTheBlocksTheGameLeftOut) {
  struct Case {
    const char* what;
    uint8_t run;
    uint32_t first_offset, budget;
    Blocks sector3, sector5, neighbours;
  };
  for (const Case& c : std::vector<Case>{
           {"both sectors, block 4 once", 0x33, 8, 100, {2, 3, 4}, {4, 5, 1}, {4, 5, 1}},
           {"the nibbles count blocks", 0x21, 8, 100, {2}, {4, 5}, {4, 5}},
           {"a count of 0 walks to the list's end", 0x00, 8, 100, {2, 3, 4}, {4, 5, 1}, {4, 5, 1}},
           {"the budget stops the walk before a block", 0x33, 8, 2, {2, 3}, {4, 5}, {4, 5}},
           {"a first block over budget adds nothing", 0x33, 8, 0, {}, {}, {}},
           {"offsets wrap within the 128 blocks", 0x33, 0, 100, {0, 1, 2}, {2, 3, 127}, {0, 1, 127}},
       }) {
    const BlockSelection s{.valid = 1, .facing_sector = 4, .run = c.run, .first_offset = c.first_offset,
                           .budget = c.budget};
    EXPECT_EQ(sector_blocks(s, 3), c.sector3) << c.what;
    EXPECT_EQ(sector_blocks(s, 5 + 16), c.sector5) << c.what;
    set_selection(0, s);
    EXPECT_EQ(neighbour_blocks(0), c.neighbours) << c.what;
  }
}

TEST_F(SideRunTest, StaleOrMissingSelectionsGiveNoBlocks) {
  struct Case {
    bool half_stepping, valid;
    uint32_t age;
    bool blocks;
  };
  for (const Case& c : std::vector<Case>{{false, true, 2, true},
                                         {false, true, 3, false},
                                         {true, true, 4, true},
                                         {true, true, 5, false},
                                         {false, false, 0, false}}) {
    m.one_field = c.half_stepping;
    m.full_step = false;
    m.whole_step = false;
    set_selection(1, {.valid = c.valid, .facing_sector = 4, .run = 0x33, .first_offset = 8, .budget = 100,
                      .age = c.age});
    EXPECT_EQ(!neighbour_blocks(1).empty(), c.blocks) << c.half_stepping << " " << c.age;
  }
}

TEST_F(SideRunTest, DrawsTheMissingBlocksAndPutsTheMachineBack) {
  give_object(4);
  give_object(2);  // a block the game drew itself: its scenery is not drawn again
  m.write16(0xFFFFFFE2, 0x0010);
  const Image before = image();
  side_run(0);
  EXPECT_EQ(models_drawn(), (Blocks{4, 5, 1}));
  const CaptureCounters& c = capture_counters();
  EXPECT_EQ(c.side_runs, 1u);
  EXPECT_EQ(c.blocks, 3u);
  EXPECT_EQ(c.models, 3u);
  EXPECT_EQ(c.objects, 1u);
  EXPECT_EQ(c.polygons, 3u);
  EXPECT_EQ(c.seed_moved + c.memory_touched, 0u);
  EXPECT_TRUE(image() == before);
  EXPECT_EQ(m.read16(0xFFFFFFE2), 0x0010u);
  expect_switches_clear();

  // A second view drawn as the slave CPU: its polygons come from the slave's area.
  reset_capture_for_tests();
  set_capture(true);
  select_game_blocks(1, {1, 2, 3, 4});
  set_selection(1, {.valid = 1, .facing_sector = 4, .run = 0x33, .first_offset = 8, .budget = 100});
  set_selection(0, {});
  const Image second_before = image();
  side_run(1);
  EXPECT_EQ(models_drawn(), (Blocks{5}));
  EXPECT_EQ(capture_state().frame.polygons[0].view, 1);
  EXPECT_TRUE(image() == second_before);
  EXPECT_EQ(m.read16(0xFFFFFFE2), 0x0010u);
}

TEST_F(SideRunTest, SeedAndUnrestoredMemoryAreCountedAndPutBack) {
  give_object(5);
  g_action = ObjectAction::touch_memory;
  const Image before = image();
  const uint64_t hash = machine_image_hash();
  side_run(0);
  EXPECT_EQ(capture_counters().seed_moved, 1u);
  EXPECT_EQ(capture_counters().memory_touched, 1u);
  EXPECT_TRUE(image() == before);
  EXPECT_EQ(machine_image_hash(), hash);
}

TEST_F(SideRunTest, AFatalErrorKeepsWhatWasDrawnBeforeIt) {
  m.write32(kModels + kModelBytes * 5 + 4, kNowhere);  // block 5's vertices lie nowhere
  const Image before = image();
  side_run(0);
  EXPECT_EQ(models_drawn(), (Blocks{4}));
  EXPECT_EQ(capture_counters().side_runs, 1u);
  EXPECT_TRUE(image() == before);
  expect_switches_clear();
  // A fatal error in the block choice draws nothing.
  m.write32(0x0600821C + 4 * 3, kNowhere);
  reset_capture_for_tests();
  set_capture(true);
  set_selection(0, {.valid = 1, .facing_sector = 4, .run = 0x33, .first_offset = 8, .budget = 100});
  side_run(0);
  EXPECT_TRUE(capture_state().frame.polygons.empty());
  EXPECT_EQ(capture_counters().side_runs, 0u);
  EXPECT_EQ(m.unmapped.size(), before.unmapped);
  expect_switches_clear();
}

TEST_F(SideRunTest, OtherExceptionsPassOnAfterTheRestore) {
  for (ObjectAction action : {ObjectAction::stop_run, ObjectAction::out_of_memory}) {
    reset_capture_for_tests();
    set_capture(true);
    set_selection(1, {.valid = 1, .facing_sector = 4, .run = 0x33, .first_offset = 8, .budget = 100});
    give_object(4, true);
    g_action = action;
    m.write16(0xFFFFFFE2, 0x0010);
    const Image before = image();
    if (action == ObjectAction::stop_run) EXPECT_THROW(side_run(1), orv::Machine::StopRun);
    else EXPECT_THROW(side_run(1), std::bad_alloc);
    EXPECT_TRUE(image() == before);
    EXPECT_EQ(m.read16(0xFFFFFFE2), 0x0010u);
    expect_switches_clear();
  }
}

// The frame's close runs the side run before the selections age, unless host drawing draws the
// whole course itself.
TEST_F(SideRunTest, TheFrameCloseReplaysUnlessAtFullDrawDistance) {
  game::RenderHooksScope scope(capture_hooks());
  capture_state().selections[0].age = 2;
  capture_hooks().capture_frame_end(0);
  ASSERT_EQ(capture_ring().size(), 1u);
  EXPECT_EQ(capture_ring()[0].polygons.size(), 3u);
  EXPECT_EQ(capture_state().selections[0].age, 3u);
  set_host_drawing(true, true, 16.0 / 9);
  capture_state().selections[0].age = 0;
  capture_hooks().capture_frame_end(0);
  EXPECT_TRUE(capture_ring()[0].polygons.empty());
  EXPECT_EQ(capture_counters().side_runs, 1u);
}

// The restore copies back only blocks that differ: bytes at either end of every image, and work
// RAM alone, which is not memory the side run is watched for.
TEST_F(SideRunTest, SaveBringsBackChangedBlocksAtTheImagesEnds) {
  SideRunSave save;
  save.save(m);
  const Image before = image();
  for (std::vector<uint8_t>* image : {&m.wram_h, &m.wram_l, &m.sound_ram, &m.kex1_vram, &m.kex2_vram, &m.kex2_cram}) {
    image->front() ^= 0x5A;
    image->back() ^= 0xA5;
  }
  m.devices[0]->regs[0] ^= 1;
  EXPECT_TRUE(save.restore(m));
  EXPECT_TRUE(image() == before);
  m.wram_h[0x1000] ^= 1;
  m.wram_l.back() ^= 1;
  EXPECT_FALSE(save.restore(m));
  EXPECT_TRUE(image() == before);
  // A later save takes what changed since the last one.
  m.wram_h[0x2345] ^= 1;
  m.kex1_vram.back() ^= 1;
  save.save(m);
  const Image second = image();
  m.wram_h[0x2345] ^= 1;
  m.kex1_vram.back() ^= 1;
  EXPECT_TRUE(save.restore(m));
  EXPECT_TRUE(image() == second);
}

// Where the system tells which pages were written, the save and the restore compare only the
// blocks written since: a seeded run of stores, stores of the value already there and saves,
// each restore putting back exactly the last save and saying whether shown memory differed,
// watched or not.
TEST_F(SideRunTest, RestoresPutBackTheLastSaveWhateverWroteBetween) {
  const std::vector<std::vector<uint8_t>*> images = {&m.wram_h,    &m.wram_l,    &m.sound_ram,
                                                     &m.kex1_vram, &m.kex2_vram, &m.kex2_cram};
  struct WatchingBack {
    ~WatchingBack() { orv::set_write_watching(true); }
  } watching_back;
  for (bool watching : {true, false}) {
    SCOPED_TRACE(watching ? "watched" : "compared");
    orv::set_write_watching(watching);
    std::mt19937 random(5);
    SideRunSave save;
    save.save(m);
    Image saved = image();
    for (int step = 0; step < 200; ++step) {
      const size_t which = random() % images.size();
      std::vector<uint8_t>& bytes = *images[which];
      const size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0:
          bytes[at] ^= uint8_t(1 + random() % 255);
          break;
        case 1:
          std::memmove(&bytes[at], &bytes[at], std::min(bytes.size() - at, size_t(0x2000)));
          break;
        case 2:
          save.save(m);
          saved = image();
          break;
        case 3: {
          const Image now = image();
          const bool shown_differs = now.sound_ram != saved.sound_ram || now.kex1_vram != saved.kex1_vram ||
                                     now.kex2_vram != saved.kex2_vram || now.kex2_cram != saved.kex2_cram;
          ASSERT_EQ(save.restore(m), shown_differs) << "step " << step;
          ASSERT_TRUE(image() == saved) << "step " << step;
          break;
        }
      }
    }
  }
}

TEST_F(SideRunTest, ImageHashWatchesSoundAndKexMemory) {
  const uint64_t fresh = machine_image_hash();
  for (std::vector<uint8_t>* image : {&m.sound_ram, &m.kex1_vram, &m.kex2_vram, &m.kex2_cram}) {
    (*image)[image->size() - 1] ^= 0x80;
    EXPECT_NE(machine_image_hash(), fresh);
    (*image)[image->size() - 1] ^= 0x80;
  }
  m.kex1_fb[0] ^= 1;  // the frame buffer is not watched
  EXPECT_EQ(machine_image_hash(), fresh);
  // FNV-1a of zero bytes: the basis times the prime, once per byte.
  uint64_t zeros = 0xCBF29CE484222325ull;
  for (size_t k = 0; k < m.sound_ram.size(); ++k) zeros *= 0x100000001B3ull;
  m.kex1_vram.assign(m.kex1_vram.size(), 0);
  m.kex2_vram.assign(m.kex2_vram.size(), 0);
  m.kex2_cram.assign(m.kex2_cram.size(), 0);
  m.sound_ram.assign(m.sound_ram.size(), 0);
  uint64_t parts[3];
  const size_t sizes[3] = {m.kex1_vram.size(), m.kex2_vram.size(), m.kex2_cram.size()};
  for (int k = 0; k < 3; ++k) {
    parts[k] = 0xCBF29CE484222325ull;
    for (size_t b = 0; b < sizes[k]; ++b) parts[k] *= 0x100000001B3ull;
  }
  EXPECT_EQ(machine_image_hash(), zeros ^ 3 * parts[0] ^ 7 * parts[1] ^ 11 * parts[2]);
}

}  // namespace
}  // namespace kelvarn::gfx
