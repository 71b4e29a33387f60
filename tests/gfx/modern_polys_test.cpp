// The per-field modern polygon build: finding the race capture being shown, what a build without
// one leaves in the frame, the replaced commands, and the HD picture's widening.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "clip_fixture.h"
#include "gfx/modern_polys.h"
#include "gfx/modern_timing.h"
#include "gfx/shown_capture.h"
#include "machine/guest_math.h"
#include "support/kex2_state.h"

namespace kelvarn::gfx {
namespace {

using Point = std::pair<int32_t, int32_t>;
using Quad = std::array<Point, 4>;
using Counts = std::array<uint64_t, 7>;

// calls, builds, replaced_commands, inserted, inserted_replayed, reclipped, failures.
Counts counts(const ModernPolysCounters& c) {
  return {c.calls, c.builds, c.replaced_commands, c.inserted, c.inserted_replayed, c.reclipped, c.failures};
}

constexpr int32_t kExtra = 58;  // a 16:9 picture of 352 dots
constexpr uint8_t kGameList = 1;
constexpr uint32_t kBucket = 2048;

uint32_t address(uint32_t command) { return command * 8; }

// A clipped polygon of the game's list at `command`, its commands' bytes its own.
CapturePolygon game_polygon(uint16_t command, uint32_t bucket, const Quad& c, uint16_t attribute = 0) {
  CapturePolygon p = clipped_polygon({c[0], c[1], c[2], c[3]}, attribute);
  p.command_number = command;
  p.bucket_depth = bucket * kBucket;
  p.list_byte = kGameList;
  p.second_window_x = 300;
  p.second_window_y = 200;
  for (size_t i = 0; i < p.commands.size(); ++i) p.commands[i] = uint8_t(command * 3 + i * 7 + 1);
  return p;
}

// A side-run polygon of the game's list, not clipped: its one command goes in as it stands.
CapturePolygon side_polygon(uint32_t bucket, const Quad& corners, uint8_t list = kGameList) {
  CapturePolygon p = game_polygon(uint16_t(0x7000 + bucket), bucket, corners);  // commands of its own
  p.clipped = 0;
  p.in_table = 0;
  p.replayed = 1;
  p.list_byte = list;
  p.gouraud = 1;
  p.gouraud_colours = {0x111, 0x222, 0x333, 0x444};
  return p;
}

const Quad kCentre = {{{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}};
const Quad kRightSide = {{{150, -10}, {200, -10}, {200, 10}, {150, 10}}};

class ModernPolysTest : public ClipTest {
 protected:
  // The race frame: 20 clipped in-table polygons in the centre of the screen, at commands 0x100 +
  // 8 i, in buckets 2 (i + 1); the nearest, first, is two commands long.
  void SetUp() override {
    ClipTest::SetUp();
    race = {};
    vram.assign(kKex1VramBytes, 0);
    show_ring = true;
    counters = {};
    for (uint16_t i = 0; i < 20; ++i) add(game_polygon(uint16_t(0x100 + 8 * i), 2 * (i + 1u), kCentre));
    race.polygons[0].units = 8;
  }

  CapturePolygon& add(CapturePolygon p) {
    p.index = uint32_t(race.polygons.size());
    race.polygons.push_back(p);
    return race.polygons.back();
  }

  // Video RAM showing the in-table commands of the frames, with link words of the game's own.
  void show(const FrameCapture& frame) {
    for (const CapturePolygon& p : frame.polygons) {
      if (!p.in_table || p.units > 12 || address(p.command_number) + p.units * 8u > vram.size()) continue;
      std::memcpy(&vram[address(p.command_number)], p.commands.data(), p.units * 8u);
      for (uint32_t c = 0; c < p.units / 4u; ++c) vram[address(p.command_number) + 32 * c + 2] ^= 0x5A;
    }
  }

  bool build(bool modern = false) {
    if (state.ring.empty()) state.ring = {race};
    if (show_ring)
      for (const FrameCapture& f : state.ring) show(f);
    return modern_polys(vram.data(), kex2.picture(), 352, 224, kExtra, 0, frame, &counters, modern);
  }

  FrameCapture race;
  bool show_ring = true;  // build() shows the ring's frames first
  std::vector<uint8_t> vram = std::vector<uint8_t>(kKex1VramBytes, 0);
  test::Kex2State kex2;
  Captured3DFrame frame;
  ModernPolysCounters counters;
};

TEST_F(ModernPolysTest, WithoutARaceCaptureTheFrameHoldsOnlyItsStart) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool found;
  };
  const std::vector<Case> cases = {
      {"the capture shown, link words aside", [] {}, true},
      {"an empty ring", [this] { state.ring = {FrameCapture{}}; }, false},
      {"byte 12 differs",
       [this] {
         show(race);
         show_ring = false;
         race.polygons[7].commands[12] ^= 1;
       },
       false},
      {"a car part does not count towards the twenty", [this] { race.polygons[3].part_model = 1; },
       false},
      {"the newest frame has 19, an older 25",
       [this] {
         FrameCapture older = race;
         for (uint16_t i = 0; i < 5; ++i) {
           CapturePolygon p = game_polygon(uint16_t(0x400 + 4 * i), 1, kCentre);
           p.index = uint32_t(older.polygons.size());
           older.polygons.push_back(p);
         }
         FrameCapture newer = race;
         newer.polygons.pop_back();
         state.ring = {newer, older};
       },
       false},
      {"every polygon replayed",
       [this] {
         for (CapturePolygon& p : race.polygons) {
           p.in_table = 0;
           p.replayed = 1;
         }
       },
       false},
      {"a polygon of 16 units", [this] { race.polygons[5].units = 16; }, false},
      {"commands past the end of video RAM",
       [this] {
         race.polygons[5].command_number = 0xFFFC;
         race.polygons[5].units = 8;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.change();
    frame.replaced = {8};
    frame.insert_after.resize(1);
    const int64_t serial_before = frame.serial;
    EXPECT_EQ(build(), c.found);
    EXPECT_EQ(frame.serial, serial_before + 1);
    EXPECT_EQ(frame.width, 352);
    EXPECT_EQ(frame.extra_columns, kExtra);
    EXPECT_EQ(frame.hud_regions.size(), 2u);
    EXPECT_FALSE(frame.modern);
    if (c.found) {
      EXPECT_EQ(counts(counters), (Counts{1, 1, 21, 0, 0, 0, 0}));
      continue;
    }
    EXPECT_EQ(counts(counters), (Counts{1, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(frame.replaced.empty());
    EXPECT_TRUE(frame.insert_after.empty());
  }
}

TEST_F(ModernPolysTest, NoVideoRamMatchesNothing) {
  state.ring = {race};
  show(race);
  EXPECT_FALSE(modern_polys(nullptr, kex2.picture(), 320, 240, 0, 1, frame, &counters, true));
  EXPECT_EQ(counts(counters), (Counts{1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(frame.hud_regions, (std::vector<HudRegion>{{87, 188, 154, 239, 0}, {87, 68, 154, 118, 0}}));
  EXPECT_FALSE(modern_polys(nullptr, kex2.picture(), 320, 240, 0, 1, frame, nullptr, false)) << "without counters";
}

TEST_F(ModernPolysTest, ReplacedHoldsEveryCommandOfTheGamesOwnPolygonsAscending) {
  // Added in descending command order, one of three commands, a car part and a side-run polygon.
  race.polygons.clear();
  for (uint16_t i = 0; i < 20; ++i) add(game_polygon(uint16_t(0x300 - 4 * i), 2, kCentre));
  add(game_polygon(0x10, 2, kCentre)).units = 12;
  add(game_polygon(0x40, 2, kCentre)).part_model = 1;
  add(game_polygon(0x50, 2, kCentre)).clipped = 0;
  add(side_polygon(2, kCentre));
  ASSERT_TRUE(build());
  std::vector<uint32_t> expected = {address(0x10), address(0x14), address(0x18), address(0x50)};
  for (uint32_t i = 0; i < 20; ++i) expected.push_back(address(0x300 - 4 * 19 + 4 * i));
  EXPECT_EQ(frame.replaced, expected);
  EXPECT_EQ(counts(counters), (Counts{1, 1, 24, 0, 0, 0, 0}));
}

// The command a polygon wholly inside its window becomes: the template with pre-clipping off and
// the corners in order.
WideCommand inside_command(const CapturePolygon& p, const Quad& corners) {
  WideCommand w;
  w.address = address(p.command_number);
  std::memcpy(w.command.data(), clip_template().data(), 32);
  w.command[4] = 0x08;
  size_t at = 12;
  for (const auto& [x, y] : corners) {
    orv::store_be32(&w.command[at], pack_point(x, y));
    at += 4;
  }
  w.gouraud = p.gouraud;
  w.gouraud_colours = p.gouraud_colours;
  return w;
}

TEST_F(ModernPolysTest, GamePolygonsReachingIntoTheSidesAreClippedAgainstTheWideWindow) {
  struct Case {
    const char* what;
    Quad corners;
    uint16_t attribute;
    uint8_t part_model;
    size_t commands;  // re-clipped commands; 0 passed over
  };
  const std::vector<Case> cases = {
      {"within the game's window sideways", Quad{{{-176, -130}, {176, -130}, {176, 130}, {-176, 130}}}, 0, 0, 0},
      {"wholly below the window", Quad{{{150, 121}, {200, 121}, {200, 140}, {150, 140}}}, 0, 0, 0},
      {"wholly above the window", Quad{{{150, -140}, {200, -140}, {200, -121}, {150, -121}}}, 0, 0, 0},
      {"inside the widened window", kRightSide, 0, 0, 1},
      {"past the widened window too", Quad{{{200, -10}, {300, -10}, {300, 100}, {200, 100}}}, 0, 0, 1},
      {"inside the second window", kRightSide, 0x40, 0, 0},
      {"a car part", kRightSide, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    counters = {};
    CapturePolygon& p = add(game_polygon(0x800, 1, c.corners, c.attribute));
    p.units = 8;  // the game cut it in two
    p.part_model = c.part_model;
    p.gouraud = 1;
    p.gouraud_colours = {1, 2, 3, 4};
    const CapturePolygon wide = p;
    ASSERT_TRUE(build());
    EXPECT_EQ(frame.replacing.size(), c.commands);
    EXPECT_TRUE(frame.insert_before.empty());
    EXPECT_TRUE(frame.insert_after.empty());
    if (c.commands == 0) {
      EXPECT_TRUE(frame.reclipped.empty());
      EXPECT_EQ(counters.reclipped, 0u);
      continue;
    }
    EXPECT_EQ(frame.reclipped, (std::vector<uint32_t>{address(0x800), address(0x804)}));
    EXPECT_EQ(counters.reclipped, 1u);
    for (const WideCommand& w : frame.replacing) EXPECT_EQ(w.address, address(0x800));
    if (std::string(c.what) == "inside the widened window")
      EXPECT_EQ(frame.replacing[0], inside_command(wide, kRightSide));
    else
      EXPECT_EQ(orv::load_be32(&frame.replacing[0].command[12 + 4]) >> 16, 234u) << "cut at the widened edge";
  }
}

TEST_F(ModernPolysTest, PolygonsOutsideTheTableGoBesideTheGamesPolygonsOfTheirList) {
  // The game's polygons lie in buckets 2 (nearest, index 0, two commands) to 40 (farthest).
  const CapturePolygon deepest = side_polygon(60, kRightSide);
  add(deepest);
  const CapturePolygon deep = add(side_polygon(50, kRightSide));  // after the deepest, before the farthest game polygon
  const CapturePolygon nearest = add(side_polygon(0, kRightSide));  // after the nearest game polygon
  const CapturePolygon middle = add(side_polygon(13, kRightSide));  // between buckets 12 and 14
  add(side_polygon(60, kCentre));                     // inside the game's window: passed over
  add(side_polygon(60, kRightSide, 2));               // a list without game polygons
  add(side_polygon(60, kRightSide)).view = 1;         // the other view's list
  CapturePolygon refused = game_polygon(0x7100, 0, kRightSide);
  refused.in_table = 0;  // its depth bucket was refused: clipped, but not in the table
  add(refused);
  ASSERT_TRUE(build());

  auto side = [](const CapturePolygon& p, uint32_t at) {
    WideCommand w;
    w.address = at;
    std::memcpy(w.command.data(), p.commands.data(), 32);
    w.gouraud = p.gouraud;
    w.gouraud_colours = p.gouraud_colours;
    return w;
  };
  const uint32_t farthest_game = address(0x100 + 8 * 19), bucket_12 = address(0x100 + 8 * 5);
  EXPECT_EQ(frame.insert_before, (std::vector<WideCommand>{side(middle, bucket_12), side(deepest, farthest_game),
                                                           side(deep, farthest_game)}));
  // The first game polygon is the nearest: the others go after its second command.
  ASSERT_EQ(frame.insert_after.size(), 2u);
  EXPECT_EQ(frame.insert_after[0], side(nearest, address(0x104)));
  WideCommand refused_command = inside_command(refused, kRightSide);
  refused_command.address = address(0x104);
  EXPECT_EQ(frame.insert_after[1], refused_command);
  EXPECT_TRUE(frame.reclipped.empty());
  EXPECT_EQ(counts(counters), (Counts{1, 1, 21, 5, 4, 0, 0}));
}

TEST_F(ModernPolysTest, WithoutAClipOfItsOwnASidePolygonTakesTheFirstGamePolygonsWindow) {
  const Quad corners = {{{150, -10}, {170, -10}, {170, 10}, {150, 10}}};
  add(side_polygon(0, corners));
  ASSERT_TRUE(build());
  EXPECT_TRUE(frame.insert_after.empty()) << "within the game's 176 dots";

  SetUp();
  race.polygons[0].clip_extent = pack_point(160, 112);
  add(side_polygon(0, corners));
  counters = {};
  ASSERT_TRUE(build());
  EXPECT_EQ(frame.insert_after.size(), 1u);
  EXPECT_EQ(counters.inserted_replayed, 1u);
}

TEST(ModernTimingTest, EveryTenthBuildPrintsTheMedianP99AndMaximum) {
  BuildTimes times;
  const std::array<double, 10> first = {7, 1, 9, 3, 10, 5, 2, 8, 6, 4};
  for (size_t i = 0; i < 9; ++i) EXPECT_FALSE(times.add(first[i]).has_value());
  EXPECT_EQ(times.add(first[9]), "modern_polys: 10 builds, median 6.000 ms, p99 10.000 ms, max 10.000 ms\n");
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(times.add(0.25).has_value());
  EXPECT_EQ(times.add(0.0005), "modern_polys: 20 builds, median 1.000 ms, p99 10.000 ms, max 10.000 ms\n");
}

}  // namespace
}  // namespace kelvarn::gfx
