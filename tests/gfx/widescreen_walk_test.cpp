// The widescreen walk on hand-built command tables: the race HUD's classes and grid, the fixed and
// stretched HUD, the side columns, the hidden and re-clipped commands, and the modern polygons' placements.
#include "gfx/widescreen_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gfx/hud_clusters.h"
#include "support/kex1_table.h"

namespace kelvarn::gfx {
namespace {

using test::Kex1Cmd;
using test::Kex1Table;

constexpr int32_t kExtra = 40;  // a 320-dot picture widened to 400

// What the walk handed its sink, in order. The sink makes one chunk a command, so chunk counts are
// command counts.
struct Drawn {
  Prim prim;
  uint32_t code = 0;
  std::vector<Kex1Point> v;
  std::vector<uint16_t> gouraud;
};

struct Walked {
  Kex1Lists lists;
  std::vector<Drawn> drawn;
};

Walked walk(const Kex1Table& t, Captured3DFrame& frame) {
  Walked w;
  w.lists = widescreen_walk(t.image(), frame, kKex1CommandLimit,
                            [&w](Kex1Lists& l, const Prim& p, uint32_t code, const Kex1Point (&v)[4], const uint16_t* g) {
                              Drawn d{p, code, {v, v + 4}, {}};
                              if (g != nullptr) d.gouraud.assign(g, g + 4);
                              w.drawn.push_back(d);
                              l.chunks.push_back({uint32_t(l.lines.size()), 0});
                            });
  return w;
}

Captured3DFrame wide_frame(int32_t hud) {
  Captured3DFrame f;
  f.extra_columns = kExtra;
  f.hud = hud;
  return f;
}

// An untextured polygon over the box, its colour naming it.
Kex1Cmd box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colr) {
  return test::kex1_quad(4, {x0, y0, x1, y0, x1, y1, x0, y1}, colr);
}

WideCommand wide(uint32_t address, const Kex1Cmd& c) {
  Kex1Table t;
  t.put(0, c);
  WideCommand w;
  w.address = address;
  std::copy_n(t.vram.begin(), w.command.size(), w.command.begin());
  return w;
}

std::vector<int32_t> xs(const Drawn& d) {
  std::vector<int32_t> out;
  for (const Kex1Point& p : d.v) out.push_back(p.x);
  return out;
}

std::vector<uint32_t> colours(const Walked& w) {
  std::vector<uint32_t> out;
  for (const Drawn& d : w.drawn) out.push_back(d.prim.colr);
  return out;
}

TEST(WidescreenWalk, FixedHudMovesEveryCommandByTheExtraColumnsWithoutARegionPass) {
  Kex1Table t;
  t.put(0, box(8, 10, 40, 20, 1));
  t.put(32, test::kex1_sprite(300, 30, 16, 4, 0x1000, 2));
  t.put(64, test::kex1_end());
  Captured3DFrame f = wide_frame(1);
  f.plane_covers = {{0, 0, 15, 15}};
  f.hud_regions = {{0, 0, 319, 223, kHudStretched}};
  const Walked w = walk(t, f);
  ASSERT_EQ(w.drawn.size(), 2u);
  EXPECT_EQ(xs(w.drawn[0]), (std::vector<int32_t>{48, 80, 80, 48}));
  EXPECT_EQ(xs(w.drawn[1]), (std::vector<int32_t>{340, 355, 355, 340}));
  EXPECT_EQ(w.drawn[1].v[2].y, 33);
  EXPECT_EQ(f.hud_grid, std::vector<int32_t>(kHudGridCells, kHudGridEmpty));
  EXPECT_EQ(f.anchor_counts, (std::array<int32_t, 4>{}));
  EXPECT_EQ(w.lists.insertion_chunk, -1);
  EXPECT_TRUE(w.lists.ended);
  EXPECT_EQ(w.lists.commands, 3);
}

TEST(WidescreenWalk, StretchedHudScalesXFromTheDisplayToTheNativeWidthRoundingDown) {
  // floor((2 x 400 x x + 320) / 640): 0 -> 0, 160 -> 200, 319 -> 399, -1 -> -1 (truncation would give 0).
  Kex1Table t;
  t.put(0, test::kex1_quad(2, {0, 0, 160, 0, 319, 5, -1, 5}, 1));
  t.put(32, test::kex1_end());
  Captured3DFrame f = wide_frame(2);
  const Walked w = walk(t, f);
  ASSERT_EQ(w.drawn.size(), 1u);
  EXPECT_EQ(xs(w.drawn[0]), (std::vector<int32_t>{0, 200, 399, -1}));
  EXPECT_EQ(w.drawn[0].v[2].y, 5);
}

TEST(WidescreenWalk, RaceHudElementsKeepTheirEdgeOrCentre) {
  struct Case {
    const char* what;
    int32_t x0, x1;
    int32_t moved;  // how far x moved
  };
  const Case cases[] = {
      {"a lap counter at 8-40 stays at the left edge", 8, 40, 0},
      {"a message at 120-200 is centred", 120, 200, kExtra},
      {"a speed readout at 260-312 keeps its distance to the right edge", 260, 312, 2 * kExtra},
  };
  Kex1Table t;
  for (size_t i = 0; i < std::size(cases); ++i)
    t.put(uint32_t(32 * i), box(cases[i].x0, int32_t(40 * i), cases[i].x1, int32_t(40 * i) + 16, uint32_t(i)));
  t.put(96, box(0, 200, 319, 210, 3));  // a bar over the whole width is stretched
  t.put(128, test::kex1_end());
  Captured3DFrame f = wide_frame(0);
  const Walked w = walk(t, f);
  ASSERT_EQ(w.drawn.size(), 4u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(xs(w.drawn[i]), (std::vector<int32_t>{c.x0 + c.moved, c.x1 + c.moved, c.x1 + c.moved, c.x0 + c.moved}))
        << c.what;
  }
  EXPECT_EQ(xs(w.drawn[3]), (std::vector<int32_t>{0, 399, 399, 0}));
  EXPECT_EQ(f.anchor_counts, (std::array<int32_t, 4>{1, 1, 1, 1}));
  // No plane cover: the grid stays empty.
  EXPECT_EQ(f.hud_grid, std::vector<int32_t>(kHudGridCells, kHudGridEmpty));
}

TEST(WidescreenWalk, HudRegionsDecideBeforeTheEdges) {
  // The lap counter would stay left; the first region holding its centre stretches it. A region with an
  // anchor outside 0 to 3 is passed over.
  Kex1Table t;
  t.put(0, box(8, 10, 40, 20, 1));
  t.put(32, box(120, 100, 200, 110, 2));
  t.put(64, test::kex1_end());
  Captured3DFrame f = wide_frame(0);
  f.hud_regions = {{100, 90, 220, 120, 7}, {0, 0, 50, 30, kHudStretched}, {0, 0, 50, 30, kHudRight},
                   {100, 90, 220, 120, kHudLeft}};
  const Walked w = walk(t, f);
  ASSERT_EQ(w.drawn.size(), 2u);
  EXPECT_EQ(w.drawn[0].v[0].x, 10);  // floor((800 x 8 + 320) / 640)
  EXPECT_EQ(w.drawn[1].v[0].x, 120);
  EXPECT_EQ(f.anchor_counts, (std::array<int32_t, 4>{1, 0, 0, 1}));
}

TEST(HudClusters, BoxesWithinEightDotsJoinTransitively) {
  struct Case {
    const char* what;
    std::vector<ScreenBox> boxes;
    std::vector<int32_t> placements;  // by box
    int32_t elements;
  };
  // Alone, 150-157 is centred and the others keep to the right edge; joined, the element 150-300 does too.
  const Case cases[] = {
      {"ending at 157 and starting at 165 join", {{150, 0, 157, 5}, {165, 0, 300, 5}}, {2, 2}, 1},
      {"starting at 166 they do not", {{150, 0, 157, 5}, {166, 0, 300, 5}}, {1, 2}, 2},
      {"the same in y: 8 rows apart join", {{150, 0, 157, 5}, {160, 13, 300, 20}}, {2, 2}, 1},
      {"9 rows apart do not", {{150, 0, 157, 5}, {160, 14, 300, 20}}, {1, 2}, 2},
      {"near on one axis only is not enough", {{150, 0, 157, 5}, {160, 40, 300, 50}}, {1, 2}, 2},
      {"a chain joins its ends", {{150, 0, 157, 5}, {240, 0, 300, 5}, {160, 0, 235, 5}}, {2, 2, 2}, 1},
  };
  for (const Case& c : cases) {
    std::vector<HudBox> boxes;
    for (size_t i = 0; i < c.boxes.size(); ++i) boxes.push_back({uint32_t(32 * i), c.boxes[i]});
    std::array<int32_t, 4> counts{};
    const std::vector<HudClass> classes = classify_hud(boxes, 320, {}, counts);
    ASSERT_EQ(classes.size(), c.boxes.size()) << c.what;
    for (size_t i = 0; i < classes.size(); ++i) {
      EXPECT_EQ(classes[i].key, 32 * i) << c.what;
      EXPECT_EQ(classes[i].placement, c.placements[i]) << c.what << ", box " << i;
    }
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], c.elements) << c.what;
  }
}

TEST(HudClusters, TheJoinDistanceIsEightDots) {
  // Boxes ending at 7 and starting at 15 (same rows) form one element; starting at 16, two.
  for (const auto& [start, elements] : {std::pair{15, 1}, std::pair{16, 2}}) {
    std::array<int32_t, 4> counts{};
    classify_hud({{0, {0, 50, 7, 60}}, {32, {start, 50, 30, 60}}}, 320, {}, counts);
    EXPECT_EQ(counts[0], elements) << "second box from " << start;
  }
}

TEST(WidescreenWalk, PlaneCoversFillTheirGridCellsWithTheirClass) {
  Kex1Table t;
  t.put(0, box(270, 0, 300, 6, 1));  // joins the right-hand cover: both keep to the right edge
  t.put(32, test::kex1_end());
  Captured3DFrame f = wide_frame(0);
  f.plane_covers = {{-5, 4, 15, 11}, {280, 8, 311, 15}};
  const Walked w = walk(t, f);
  ASSERT_EQ(w.drawn.size(), 1u);
  EXPECT_EQ(w.drawn[0].v[0].x, 270 + 2 * kExtra);
  EXPECT_EQ(f.anchor_counts, (std::array<int32_t, 4>{1, 0, 1, 0}));
  for (int32_t row = 0; row < 64; ++row) {
    for (int32_t column = 0; column < 192; ++column) {
      int32_t expected = kHudGridEmpty;
      if (row >= 1 && row <= 2 && column <= 3) expected = kHudLeft;
      if (row >= 2 && row <= 3 && column >= 70 && column <= 77) expected = kHudRight;
      ASSERT_EQ(f.hud_grid[size_t(row * 192 + column)], expected) << "cell " << column << ", " << row;
    }
  }
}

TEST(WidescreenWalk, SideColumnCommandsAreDrawnOnceIntoEachColumn) {
  Kex1Table t;
  t.put(0, box(100, 10, 120, 20, 1));
  t.put(32, box(130, 10, 150, 20, 2));
  t.put(64, test::kex1_end());
  Captured3DFrame f = wide_frame(1);
  Kex1Cmd side = box(-30, 50, -10, 60, 10);
  side.pmod = 0x0200;  // user clipping outside: forced to inside
  f.insert_before = {wide(32, side), wide(32, box(0, 0, 5, 5, 11).skip())};
  f.insert_after = {wide(0, box(330, 50, 350, 60, 12))};
  const Walked w = walk(t, f);
  EXPECT_EQ(colours(w), (std::vector<uint32_t>{1, 12, 12, 10, 10, 2}));
  const Drawn& left = w.drawn[3];
  const Drawn& right = w.drawn[4];
  EXPECT_EQ(xs(left), (std::vector<int32_t>{10, 30, 30, 10}));
  EXPECT_EQ(xs(right), xs(left));
  EXPECT_EQ(left.prim.user_clip[0], 0);
  EXPECT_EQ(left.prim.user_clip[2], kExtra - 1);
  EXPECT_EQ(right.prim.user_clip[0], kExtra + 320);
  EXPECT_EQ(right.prim.user_clip[2], 399);
  for (const Drawn* d : {&left, &right}) {
    EXPECT_EQ(d->prim.pmod & 0x600, 0x400u);
    EXPECT_EQ(d->prim.user_clip[1], 0);
    EXPECT_EQ(d->prim.user_clip[3], 255);
  }
  EXPECT_EQ(w.drawn[0].prim.user_clip[2], 399);  // the table's own command: the whole wide picture
}

TEST(WidescreenWalk, SideColumnsFollowTheUserClip) {
  // A user clip ending left of the display's right edge leaves only the left column; with no extra
  // columns a side command is not drawn at all.
  Kex1Table t;
  t.put(0, test::kex1_user_clip(0, 0, 200, 100));
  t.put(32, box(10, 10, 20, 20, 1));
  t.put(64, test::kex1_end());
  for (const auto& [extra, drawn] : {std::pair{kExtra, 1u}, std::pair{0, 0u}}) {
    Captured3DFrame f = wide_frame(1);
    f.extra_columns = extra;
    f.insert_after = {wide(32, box(-20, 0, -5, 5, 9))};
    const Walked w = walk(t, f);
    ASSERT_EQ(w.drawn.size(), drawn + 1) << "extra " << extra;
    EXPECT_EQ(w.drawn[0].prim.user_clip[2], 200 + extra);
    if (drawn == 1) {
      EXPECT_EQ(w.drawn[1].prim.user_clip[0], 0);
      EXPECT_EQ(w.drawn[1].prim.user_clip[2], kExtra - 1);
    }
  }
}

TEST(WidescreenWalk, ClipsAreMovedIntoTheWidePicture) {
  Kex1Table t;
  t.put(0, box(0, 0, 5, 5, 1));
  t.put(32, test::kex1_system_clip(319, 223));
  t.put(64, test::kex1_user_clip(10, 20, 300, 200));
  t.put(96, box(0, 0, 5, 5, 2));
  t.put(128, test::kex1_end());
  Captured3DFrame f = wide_frame(1);
  f.extra_columns = 200;  // a native width of 720, past the frame buffer's 512
  const Walked w = walk(t, f);
  ASSERT_EQ(w.drawn.size(), 2u);
  EXPECT_EQ(std::vector<int32_t>(w.drawn[0].prim.sys_clip, w.drawn[0].prim.sys_clip + 4),
            (std::vector<int32_t>{0, 0, 719, 255}));
  EXPECT_EQ(std::vector<int32_t>(w.drawn[0].prim.user_clip, w.drawn[0].prim.user_clip + 4),
            (std::vector<int32_t>{0, 0, 719, 255}));
  EXPECT_EQ(std::vector<int32_t>(w.drawn[1].prim.sys_clip, w.drawn[1].prim.sys_clip + 4),
            (std::vector<int32_t>{0, 0, 719, 223}));
  EXPECT_EQ(std::vector<int32_t>(w.drawn[1].prim.user_clip, w.drawn[1].prim.user_clip + 4),
            (std::vector<int32_t>{210, 20, 500, 200}));
}

TEST(WidescreenWalk, HiddenAndReclippedCommandsRecordTheirBoxes) {
  // Without the modern flag: a replaced command is drawn as it is, moved by the extra columns whatever
  // the HUD mode; a hidden one is left out with its box; its re-clipped stand-in is drawn after it.
  Kex1Table t;
  t.put(0, test::kex1_origin(160, 112));
  t.put(32, box(-10, -5, 10, 5, 1));    // replaced
  t.put(64, box(-200, -5, -100, 5, 2));  // hidden
  t.put(96, box(0, 0, 5, 5, 3));         // HUD, stretched
  t.put(128, test::kex1_end());
  Captured3DFrame f = wide_frame(2);
  f.replaced = {32, 64};
  f.reclipped = {64};
  Kex1Cmd stand_in = box(-200, -5, -160, 5, 4);
  stand_in.pmod = 4;  // gouraud, with the entry's own colours
  WideCommand entry = wide(64, stand_in);
  entry.gouraud = 1;
  entry.gouraud_colours = {0x801F, 0x03E0, 0x7C00, 0x1234};
  f.replacing = {entry};
  const Walked w = walk(t, f);
  EXPECT_EQ(colours(w), (std::vector<uint32_t>{1, 4, 3}));
  EXPECT_EQ(xs(w.drawn[0]), (std::vector<int32_t>{190, 210, 210, 190}));
  EXPECT_EQ(xs(w.drawn[1]), (std::vector<int32_t>{0, 40, 40, 0}));
  EXPECT_EQ(w.drawn[1].gouraud, (std::vector<uint16_t>{0x001F, 0x03E0, 0x7C00, 0x1234}));
  EXPECT_EQ(w.drawn[2].v[0].x, 200);
  EXPECT_EQ(f.hidden_boxes, (std::vector<ScreenBox>{{-40, 107, 60, 117}, {-40, 107, 0, 117}}));
  EXPECT_EQ(w.lists.insertion_chunk, -1);
}

TEST(WidescreenWalk, InsertedEntriesWithoutOwnColoursReadTheGouraudTable) {
  Kex1Table t;
  t.gouraud(0x400, 0x8001, 2, 3, 4);
  t.put(0, box(0, 0, 5, 5, 1));
  t.put(32, test::kex1_end());
  Captured3DFrame f = wide_frame(1);
  Kex1Cmd c = box(0, 0, 5, 5, 2);
  c.pmod = 4;
  c.gouraud = 0x400;
  f.replacing = {wide(0, c)};
  const Walked w = walk(t, f);
  ASSERT_EQ(w.drawn.size(), 2u);
  EXPECT_EQ(w.drawn[1].gouraud, (std::vector<uint16_t>{1, 2, 3, 4}));
}

ModernPolygon anchored(uint32_t anchor, float half_y = 0) {
  ModernPolygon p;
  p.anchor = anchor;
  p.half_y() = half_y;
  return p;
}

TEST(WidescreenWalk, AReplacedCommandBeforeAnyChunkPlacesTheSceneFirst) {
  for (const bool hud_first : {false, true}) {
    Kex1Table t;
    uint32_t at = 0;
    if (hud_first) t.put(at, box(0, 0, 5, 5, 1)), at += 32;
    t.put(at, box(50, 50, 60, 60, 2));
    t.put(at + 32, box(0, 0, 5, 5, 3));
    t.put(at + 64, test::kex1_end());
    Captured3DFrame f = wide_frame(1);
    f.modern = true;
    f.replaced = {at};
    const Walked w = walk(t, f);
    EXPECT_EQ(w.lists.insertion_chunk, hud_first ? 1 : 0);
    EXPECT_EQ(colours(w), hud_first ? (std::vector<uint32_t>{1, 3}) : (std::vector<uint32_t>{3}));
  }
}

TEST(WidescreenWalk, PlacementsGiveThePolygonsTheirOrderCentreAndClip) {
  Kex1Table t;
  t.put(0, test::kex1_origin(160, 112));
  t.put(32, test::kex1_user_clip(20, 30, 300, 200));
  t.put(64, box(-10, -10, 10, 10, 1).mode(0x400));  // user clip inside: the clip is narrowed by it
  t.put(96, test::kex1_origin(100, 60));
  t.put(128, box(-10, -10, 10, 10, 2).jump(2, 8 * 4));  // placed, then calls 256
  Kex1Cmd call;                                         // draws nothing, calls 256 again
  call.control = 3;
  t.put(160, call.jump(2, 8 * 4));
  t.put(192, test::kex1_end());
  t.put(256, box(-10, -10, 10, 10, 3).jump(3, 0));  // placed at its first visit only
  Captured3DFrame f = wide_frame(0);
  f.modern = true;
  f.replaced = {64, 128, 256};
  f.polygons = {anchored(64), anchored(64, 40.9f), anchored(128), anchored(256), anchored(256)};
  f.polygons[4].seen = 1;  // already taken: left as it is
  f.polygons[4].order = 99;
  const Walked w = walk(t, f);
  EXPECT_TRUE(w.drawn.empty());
  EXPECT_EQ(w.lists.insertion_chunk, 0);
  struct Expect {
    uint32_t seen, order;
    float cx, cy;
    std::array<int32_t, 4> clip;
  };
  const Expect expect[] = {
      {1, 0, 200, 112, {60, 30, 340, 200}},
      {1, 1, 200, 112, {60, 72, 340, 151}},  // half_y 40: 40 lines above the origin, 40 below
      {1, 2, 140, 60, {0, 0, 511, 255}},  // the system clip reaches the frame buffer's width
      {1, 3, 140, 60, {0, 0, 511, 255}},
      {1, 99, 0, 0, {0, 0, 0, 0}},
  };
  for (size_t i = 0; i < std::size(expect); ++i) {
    const ModernPolygon& p = f.polygons[i];
    EXPECT_EQ(p.seen, expect[i].seen) << "polygon " << i;
    EXPECT_EQ(p.order, expect[i].order) << "polygon " << i;
    EXPECT_EQ(p.cx, expect[i].cx) << "polygon " << i;
    EXPECT_EQ(p.cy, expect[i].cy) << "polygon " << i;
    EXPECT_EQ(p.native_clip, expect[i].clip) << "polygon " << i;
  }
}

TEST(WidescreenWalk, RendererCountAddsThe2DCommandsBetweenPlacementsAtOneOrigin) {
  Kex1Table t;
  const Kex1Cmd commands[] = {
      box(0, 0, 5, 5, 1),  // before any placement: not counted
      test::kex1_origin(160, 112),
      box(-5, -5, 5, 5, 2),  // placement
      box(0, 0, 5, 5, 3), test::kex1_sprite(0, 0, 8, 1, 0, 4),
      test::kex1_user_clip(0, 0, 319, 223),  // not a 2D command
      box(0, 0, 5, 5, 5).skip(),             // skipped
      box(-5, -5, 5, 5, 6),                  // placement at the same origin: 2 added
      box(0, 0, 5, 5, 7),
      test::kex1_origin(100, 100),
      box(-5, -5, 5, 5, 8),  // placement at another origin: nothing added
      box(0, 0, 5, 5, 9), box(0, 0, 5, 5, 10), box(0, 0, 5, 5, 11),
      box(-5, -5, 5, 5, 12),  // same origin again: 3 added
      test::kex1_end(),
  };
  Captured3DFrame f = wide_frame(1);
  f.modern = true;
  for (size_t i = 0; i < std::size(commands); ++i) {
    t.put(uint32_t(32 * i), commands[i]);
    const uint32_t c = commands[i].colr;
    if (c == 2 || c == 6 || c == 8 || c == 12) f.replaced.push_back(uint32_t(32 * i));
  }
  const Walked w = walk(t, f);
  EXPECT_EQ(f.renderer_count, 5);
  EXPECT_EQ(w.lists.insertion_chunk, 1);
  EXPECT_EQ(colours(w), (std::vector<uint32_t>{1, 3, 4, 7, 9, 10, 11}));
}

TEST(WidescreenWalk, TheRendererFieldsAreResetBeforeEachWalk) {
  Kex1Table t;
  t.put(0, box(8, 10, 40, 20, 1));
  t.put(32, test::kex1_end());
  Captured3DFrame f = wide_frame(0);
  f.modern = true;
  f.renderer_count = 7;
  f.hidden_boxes = {{1, 2, 3, 4}};
  f.hud_grid = {1, 2, 3};
  walk(t, f);
  walk(t, f);
  EXPECT_EQ(f.anchor_counts, (std::array<int32_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(f.renderer_count, 0);
  EXPECT_TRUE(f.hidden_boxes.empty());
  EXPECT_EQ(f.hud_grid.size(), size_t(kHudGridCells));
}

}  // namespace
}  // namespace kelvarn::gfx
