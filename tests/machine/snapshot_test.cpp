#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "machine/devices.h"
#include "machine/machine.h"
#include "machine/machine_test_support.h"
#include "machine/snapshot.h"
#include "machine/written_pages.h"

namespace kelvarn::orv {
namespace {

// A V-Blank-IN handler that changes guest memory every field, so that fields differ.
uint32_t count_fields_in_ram(uint32_t, uint32_t, uint32_t, uint32_t) {
  Machine& m = Machine::instance();
  m.write32(0x06001000, m.read32(0x06001000) + 1);
  m.write16(0x25E00000, m.read16(0x25E00000) + 3);
  m.write8(0x25A00700, 0x01);  // a sound command for the driver to serve
  m.write16(0x25D00004, 1);    // plot: capture KEX1 video RAM
  m.kex1_vram[m.field % 64] ^= 0xFF;
  return 0;
}

class SnapshotTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    attach_devices(m);
    m.add_handler(0x06000840, count_fields_in_ram, "vblank-in");
    m.vectors[0x40] = 0x06000840;
    m.jov_mask = 0xFFFFFFFE;
    m.sound.sound_driver_start();
    m.cd.status = CdState::kPlaying;
    m.cd.end = 100000;
  }
  void run_fields(int n) {
    for (int i = 0; i < n; ++i) {
      vblank_out(m);
      vblank_in(m);
    }
  }
  // Everything a restore must reproduce, as one comparable record.
  struct State {
    Snapshot snapshot;
    std::vector<int16_t> samples;
  };
  State state() { return {capture_snapshot(m), m.sound.out}; }
  static void expect_same(const State& a, const State& b) {
    for (size_t i = 0; i < a.snapshot.ram.size(); ++i) EXPECT_TRUE(a.snapshot.ram[i] == b.snapshot.ram[i]) << "image " << i;
    EXPECT_EQ(a.snapshot.device_regs, b.snapshot.device_regs);
    EXPECT_EQ(a.snapshot.kex1_displayed, b.snapshot.kex1_displayed);
    EXPECT_EQ(a.snapshot.kex1_drawing, b.snapshot.kex1_drawing);
    EXPECT_EQ(a.snapshot.kex1_frame_changes, b.snapshot.kex1_frame_changes);
    EXPECT_EQ(a.snapshot.field, b.snapshot.field);
    EXPECT_EQ(a.snapshot.cd, b.snapshot.cd);
    EXPECT_EQ(a.snapshot.sample_fraction, b.snapshot.sample_fraction);
    EXPECT_EQ(a.samples, b.samples);
  }
};

// Run, snapshot, run N fields, restore, run N fields again: the two runs end byte for byte equal.
TEST_F(SnapshotTest, RestoreReproducesTheRun) {
  run_fields(3);
  const Snapshot taken = capture_snapshot(m);
  run_fields(5);
  const State first = state();
  restore_snapshot(m, taken);
  run_fields(5);
  expect_same(first, state());
}

TEST_F(SnapshotTest, RestoreSetsCapturedStateAndKeepsTheRest) {
  m.pads = {0x8000, 0x0400};
  m.port_stack_pointer = 0x07F3FF00;
  m.frame_point = 0x06011170;
  m.one_field = true;
  m.sub = true;
  m.pad_connected = {true, false};
  m.vectors[0x10] = 0x06001234;
  m.unmapped.push_back({0x08000000, 1, false});
  const Snapshot taken = capture_snapshot(m);
  m.pads = {0, 0};
  m.port_stack_pointer = kPortStackTop;
  m.frame_point = 0;
  m.one_field = false;
  m.sub = false;
  m.pad_connected = {true, true};
  m.vectors[0x10] = 0;
  m.unmapped.clear();
  m.tick = 60;
  m.field_limit = 77;
  run_fields(2);
  m.jov_mask = 0xFFFFFFFF;
  m.trace_calls = true;
  m.per_field_hook = [](Machine&) {};
  restore_snapshot(m, taken);
  EXPECT_EQ(m.pads, (std::array<uint16_t, 2>{0x8000, 0x0400}));
  EXPECT_EQ(m.port_stack_pointer, 0x07F3FF00u);
  EXPECT_EQ(m.frame_point, 0x06011170u);
  EXPECT_TRUE(m.one_field);
  EXPECT_TRUE(m.sub);
  EXPECT_EQ(m.pad_connected, (std::array<bool, 2>{true, false}));
  EXPECT_EQ(m.vectors[0x10], 0x06001234u);
  EXPECT_EQ(m.jov_mask, 0xFFFFFFFEu);
  EXPECT_EQ(m.unmapped, (std::vector<UnmappedAccess>{{0x08000000, 1, false}}));
  EXPECT_EQ(m.field, 0u);
  EXPECT_TRUE(m.per_field_hook);  // hooks are not part of a snapshot
  EXPECT_EQ(m.tick, 60);  // not part of a snapshot
  EXPECT_EQ(m.field_limit, 77u);
  EXPECT_TRUE(m.trace_calls);
  EXPECT_EQ(m.call_count, 2u);
}

TEST_F(SnapshotTest, RestoreKeepsTheImagesWhereTheyAre) {
  const uint8_t* sound_ram = m.sound_ram.data();
  run_fields(1);
  const Snapshot taken = capture_snapshot(m);
  restore_snapshot(m, taken);
  EXPECT_EQ(m.sound_ram.data(), sound_ram);
  EXPECT_EQ(m.sound.ram, sound_ram);
  EXPECT_EQ(m.host_pointer(0x05A00000, 1), sound_ram);
}

// A snapshot from an earlier Machine: the restored sound system works on this Machine's RAM.
TEST_F(SnapshotTest, RestoredSoundSystemPointsAtThisMachinesSoundRam) {
  const Snapshot taken = capture_snapshot(m);
  Machine::reset_for_tests();
  attach_devices(m);
  restore_snapshot(m, taken);
  EXPECT_EQ(m.sound.ram, m.sound_ram.data());
}

// Capture and restore write only the 4 KB blocks that differ (a capture into the buffers of a dead
// snapshot, a restore into the machine's images): a change in the first or last byte of a block,
// at either end of a region, must still be copied, however often the same snapshot is restored.
TEST_F(SnapshotTest, ChangesAtTheEndsOfEveryBlockAreCopiedBothWays) {
  run_fields(2);
  Kex1Device& kex1 = *kex1_device(m);
  ASSERT_FALSE(kex1.displayed.vram.empty());
  ASSERT_FALSE(kex1.drawing.vram.empty());
  const std::vector<std::vector<uint8_t>*> regions = {
      &m.wram_h,   &m.wram_l, &m.kex1_vram,  &m.kex1_fb, &m.kex2_vram, &m.kex2_cram,
      &m.sound_ram, &m.backup, &m.port_stack, &kex1.displayed.vram, &kex1.drawing.vram};
  const auto region_copies = [](const Snapshot& s) {
    std::vector<const std::vector<uint8_t>*> copies;
    for (const auto& image : s.ram) copies.push_back(&image);
    copies.push_back(&s.kex1_displayed.vram);
    copies.push_back(&s.kex1_drawing.vram);
    return copies;
  };
  // The first and last byte of the region, and of its second and next-to-last blocks.
  const auto change_ends = [&](uint8_t by) {
    for (auto* region : regions) {
      const size_t n = region->size();
      for (size_t at : {size_t(0), size_t(0xFFF), size_t(0x1000), n - 0x1001, n - 0x1000, n - 1})
        if (at < n) (*region)[at] += by;
    }
  };
  const auto expect_machine_holds = [&](const Snapshot& s, const char* when) {
    SCOPED_TRACE(when);
    const auto copies = region_copies(s);
    for (size_t i = 0; i < regions.size(); ++i) EXPECT_TRUE(*regions[i] == *copies[i]) << "region " << i;
  };

  change_ends(1);
  const Snapshot taken = capture_snapshot(m);
  expect_machine_holds(taken, "capture into fresh buffers");
  change_ends(2);
  restore_snapshot(m, taken);
  expect_machine_holds(taken, "first restore");
  change_ends(3);
  restore_snapshot(m, taken);
  expect_machine_holds(taken, "second restore");

  // Dead snapshots hand their buffers to the next capture, which finds them a block apart from
  // the machine at the same places; one of them was left a different size.
  {
    Snapshot spoiled = capture_snapshot(m);
    spoiled.ram[8].resize(10);
    spoiled.kex1_drawing.vram.clear();
    const Snapshot plain = capture_snapshot(m);
  }
  change_ends(4);
  const Snapshot recaptured = capture_snapshot(m);
  expect_machine_holds(recaptured, "capture into recycled buffers");
  restore_snapshot(m, taken);
  expect_machine_holds(taken, "restore after the recapture");
  const Snapshot after_restore = capture_snapshot(m);
  expect_machine_holds(after_restore, "capture after a restore");
}

// Where the system tells which pages were written, capture and restore compare only the blocks
// written since the buffers last equalled the machine. A seeded run of captures, restores in any
// order, and every kind of write between them (fields, stores through host pointers, stores of
// the value already there, a DMA, a changed byte in a kept snapshot): each restore must leave
// the machine holding exactly the bytes its snapshot was taken with, watched or not.
TEST_F(SnapshotTest, RestoresInAnyOrderComeOutExact) {
  run_fields(2);
  Kex1Device& kex1 = *kex1_device(m);
  const std::vector<std::vector<uint8_t>*> regions = {
      &m.wram_h,   &m.wram_l, &m.kex1_vram,  &m.kex1_fb, &m.kex2_vram, &m.kex2_cram,
      &m.sound_ram, &m.backup, &m.port_stack, &kex1.displayed.vram, &kex1.drawing.vram};
  const auto saved_bytes = [](Snapshot& s) {
    std::vector<std::vector<uint8_t>*> bytes;
    for (auto& image : s.ram) bytes.push_back(&image);
    bytes.push_back(&s.kex1_displayed.vram);
    bytes.push_back(&s.kex1_drawing.vram);
    return bytes;
  };
  struct Kept {
    Snapshot snapshot;
    std::vector<std::vector<uint8_t>> bytes;  // what it must restore, copied aside
  };
  struct WatchingBack {
    ~WatchingBack() { set_write_watching(true); }
  } watching_back;
  for (bool watching : {true, false}) {
    SCOPED_TRACE(watching ? "watched" : "compared");
    set_write_watching(watching);
    std::mt19937 random(12);
    const auto pick = [&](size_t n) { return size_t(random() % n); };
    std::vector<std::unique_ptr<Kept>> kept;
    for (int step = 0; step < 300; ++step) {
      const size_t what = pick(7);
      std::vector<uint8_t>& region = *regions[pick(regions.size())];
      const size_t at = region.empty() ? 0 : pick(region.size());
      if (what == 0) {
        run_fields(1 + int(pick(2)));
      } else if (what == 1 && !region.empty()) {
        region[at] ^= uint8_t(1 + pick(255));
      } else if (what == 2 && !region.empty()) {
        const size_t n = std::min(region.size() - at, size_t(1 + pick(0x3000)));
        std::memmove(&region[at], &region[at], n);
      } else if (what == 3) {
        // Level 0 at once: 0x400 bytes from work RAM-H to a place in work RAM-L.
        m.write32(0x06000000 + uint32_t(pick(0x1000)) * 0x40, uint32_t(random()));
        m.write32(0x25FE0000, 0x06000000 + uint32_t(pick(0x1000)) * 0x40);
        m.write32(0x25FE0004, 0x00200000 + uint32_t(pick(0x3F00)) * 0x40);
        m.write32(0x25FE0008, 0x400);
        m.write32(0x25FE000C, 0x102);
        m.write32(0x25FE0014, 7);
        m.write32(0x25FE0010, 0x101);
      } else if (what == 4) {
        if (kept.size() == 4) kept.erase(kept.begin() + std::ptrdiff_t(pick(kept.size())));
        auto k = std::make_unique<Kept>(Kept{capture_snapshot(m), {}});
        for (auto* bytes : saved_bytes(k->snapshot)) k->bytes.push_back(*bytes);
        kept.push_back(std::move(k));
      } else if (what == 5 && !kept.empty()) {
        Kept& k = *kept[pick(kept.size())];
        restore_snapshot(m, k.snapshot);
        for (size_t i = 0; i < regions.size(); ++i)
          ASSERT_TRUE(*regions[i] == k.bytes[i]) << "step " << step << " region " << i;
      } else if (what == 6 && !kept.empty()) {
        Kept& k = *kept[pick(kept.size())];
        const size_t i = pick(regions.size());
        std::vector<uint8_t>& bytes = *saved_bytes(k.snapshot)[i];
        if (bytes.empty()) continue;
        const size_t where = pick(bytes.size());
        bytes[where] ^= 0x80;
        k.bytes[i][where] ^= 0x80;
      }
    }
  }
}

TEST_F(SnapshotTest, RefusedSnapshotsChangeNothing) {
  run_fields(2);
  const Snapshot good = capture_snapshot(m);
  struct Case {
    const char* what;
    void (*spoil)(Snapshot&);
    const char* message;
  };
  const Case cases[] = {
      {"last RAM image", [](Snapshot& s) { s.ram[8].resize(10); }, "snapshot: image size changed"},
      {"first RAM image", [](Snapshot& s) { s.ram[0].pop_back(); }, "snapshot: image size changed"},
      {"a register image", [](Snapshot& s) { s.device_regs[9].push_back(0); }, "snapshot: image size changed"},
      {"device count", [](Snapshot& s) { s.device_regs.pop_back(); }, "snapshot: device list changed"},
      {"unknown state value", [](Snapshot& s) { s.values.push_back({"gone", nullptr}); },
       "snapshot: state value gone is not registered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Snapshot bad = good;
    bad.field = 999;
    for (auto& image : bad.ram) std::fill(image.begin(), image.end(), 0x77);
    c.spoil(bad);
    const State before = state();
    EXPECT_EQ(fatal_message([&] { restore_snapshot(m, bad); }), c.message);
    expect_same(before, state());
  }
}

TEST_F(SnapshotTest, StateValuesAreSavedAndLoadedByName) {
  static int lom = 0;
  static std::string quirks;
  lom = 1;
  quirks = "a";
  add_state_value("lom", lom);
  add_state_value("quirks", quirks);
  const Snapshot taken = capture_snapshot(m);
  lom = 2;
  quirks = "b";
  restore_snapshot(m, taken);
  EXPECT_EQ(lom, 1);
  EXPECT_EQ(quirks, "a");
}

// The registry order at restore may differ from the order at capture (a boot that registers
// the services in another order): every value still goes to its own entry.
TEST_F(SnapshotTest, StateValuesMatchByNameNotPosition) {
  static int per_intback = 0;
  static std::string quirks;
  add_state_value("quirks", quirks);
  add_state_value("per intback", per_intback);
  quirks = "saved";
  per_intback = 5;
  const Snapshot taken = capture_snapshot(m);
  state_values().clear();
  add_state_value("per intback", per_intback);
  add_state_value("quirks", quirks);
  static int added_later = 9;
  add_state_value("search track", added_later);
  quirks.clear();
  per_intback = 0;
  added_later = 10;
  restore_snapshot(m, taken);
  EXPECT_EQ(quirks, "saved");
  EXPECT_EQ(per_intback, 5);
  EXPECT_EQ(added_later, 10);  // registered after the capture: left alone
}

TEST(StateValueRegistryTest, RegisteringANameAgainKeepsItsPlace) {
  Machine::reset_for_tests();
  static int a = 0, b = 0, c = 0;
  add_state_value("lom", a);
  add_state_value("quirks", b);
  add_state_value("quirks", c);
  ASSERT_EQ(state_values().size(), 2u);
  EXPECT_STREQ(state_values()[1].name, "quirks");
  c = 4;
  const auto saved = state_values()[1].save();
  EXPECT_EQ(*static_cast<const int*>(saved.get()), 4);  // the latest functions are kept
}

TEST_F(SnapshotTest, AtFramePointNeedsThePointAndAnEndingWait) {
  EXPECT_FALSE(at_frame_point(m));
  m.frame_point = 0x06011170;
  m.write8(0x060AA800, 2);
  EXPECT_FALSE(at_frame_point(m));
  m.write8(0x060AA800, 0);
  EXPECT_TRUE(at_frame_point(m));
}

}  // namespace
}  // namespace kelvarn::orv
