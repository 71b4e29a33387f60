// The chain pass on frames built by hand: where each captured and host polygon is anchored in the
// chip's drawing order, what is left out, and the whole list of a small race frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "capture_fixture.h"
#include "gfx/car_models.h"
#include "gfx/chain_anchors.h"
#include "gfx/chain_pass.h"
#include "gfx/host_draw_state.h"
#include "gfx/modern_conversion.h"
#include "machine/guest_math.h"
#include "support/chain_race_frame.h"

namespace kelvarn::gfx {
namespace {

// Builds small frames by hand, runs the chain pass on them and compares the result as ordered
// pairs of anchor and colour, so that a colour stands for one polygon. Helpers make captured
// polygons, host polygons and a command table, and the fixture's pass() feeds them through. In the
// expected lists a polygon from the table is anchored at its own command, and the others get a
// place from their list's depth buckets, larger buckets first, or from a twin. The last tests take
// the car class and the command walk on their own. Captured corners are 65536 times host corners,
// hence kUnit.
constexpr float kUnit = 65536.0f;

class ChainPassTest : public CaptureTest {
 protected:
  // The host draw state, the switches and the environment outlive a test, so all three are put
  // back both here and in TearDown; otherwise one test's settings would reach the next.
  void SetUp() override {
    CaptureTest::SetUp();
    reset_host_draw_state_for_tests();
    reset_chain_switches_for_tests();
    unsetenv("KELVARN_ANCHOR_CHAIN");
  }
  void TearDown() override {
    unsetenv("KELVARN_ANCHOR_CHAIN");
    reset_chain_switches_for_tests();
    reset_host_draw_state_for_tests();
    CaptureTest::TearDown();
  }

  // The list goes in with two entries already there. The pass has to replace them: if it appended,
  // each comparison would start with two extra polygons.
  std::vector<ModernPolygon> pass(const FrameCapture& frame, std::span<const uint8_t> vram) {
    std::vector<ModernPolygon> out(2);  // what a previous field left
    chain_pass(frame, out, vram);
    return out;
  }
};

// A game polygon of `chain` (view x 256 + list byte) with its first command at `address`, in depth
// bucket `bucket`, told apart by its colour.
CapturePolygon game_polygon(uint32_t index, uint32_t chain, uint32_t address, uint32_t bucket, uint16_t colr) {
  CapturePolygon p;
  p.index = index;
  p.view = uint8_t(chain >> 8);
  p.list_byte = uint8_t(chain);
  p.in_table = 1;
  p.clipped = 1;
  p.units = 4;
  // Command numbers count 8-byte units, so address 0x20 is stored as 4.
  p.command_number = uint16_t(address / 8);
  // A bucket spans 2048 depth steps; bucket 9 gives 18439, and the added 7 stays inside the
  // bucket.
  p.depth = bucket * 2048 + 7;
  p.has_vertices = 1;
  p.focal = 128;
  orv::store_be16(p.command_template.data(), 0x0004);
  orv::store_be16(p.command_template.data() + 6, colr);
  for (size_t k = 0; k < 4; ++k) {
    // The index goes into y and z, so two polygons made here have different corners unless a test
    // copies them. Twins are told by their corners, which makes this matter.
    p.vertices[k] = {float(k) * kUnit, float(index) * kUnit, float(10 + index) * kUnit};
  }
  p.commands = p.command_template;
  return p;
}

HostPolygon host_polygon(uint32_t count, uint32_t chain, int32_t bucket, uint16_t colr) {
  HostPolygon h;
  h.control = 0x0004;
  h.colour = colr;
  h.focal = 128;
  h.depth = bucket * 2048 + 3;
  // Flipping the top bit keeps unsigned counts in order when they are compared as signed numbers:
  // 0 becomes the lowest int32_t and 1 the next above it.
  h.order = int32_t(count ^ 0x80000000u);
  h.slave = uint8_t(chain >> 8);
  h.list_byte = uint8_t(chain);
  h.model = 0x06090000;
  // Host corners are in whole units, without kUnit. The y of 100 and up keeps them away from the
  // corners of game_polygon, so no twin arises by accident.
  for (size_t k = 0; k < 4; ++k) h.vertices[k] = {float(k), float(100 + count), 50.0f};
  return h;
}

// Video RAM with `commands` (control words) at 32-byte steps from 0 and the end after them.
std::vector<uint8_t> table(const std::vector<uint16_t>& controls) {
  // Only the control words are filled in. The link words stay 0, and with no jump bits set the
  // walk simply goes on to the next 32 bytes until it meets the end bit, 0x8000.
  std::vector<uint8_t> vram(0x80000, 0);
  for (size_t i = 0; i < controls.size(); ++i) orv::store_be16(&vram[32 * i], controls[i]);
  orv::store_be16(&vram[32 * controls.size()], 0x8000);
  return vram;
}

using Placed = std::vector<std::pair<uint32_t, uint32_t>>;  // (anchor, colour) in list order

Placed placed(const std::vector<ModernPolygon>& list) {
  Placed out;
  for (const ModernPolygon& p : list) out.emplace_back(p.anchor, p.colr);
  return out;
}

// The high byte becomes the view and the low byte the list byte: kY is view 1 with list byte 0x20,
// kX view 0 with list byte 0x10.
constexpr uint32_t kX = 0x010, kY = 0x120;

// Two commands of one chain with a game polygon each: 0xA1 at 0x00 (bucket 9), 0xA2 at 0x20 (bucket 7).
void two_game_polygons(FrameCapture& f, std::vector<uint8_t>& vram) {
  vram = table({0x0004, 0x0004});
  f.polygons = {game_polygon(0, kX, 0x00, 9, 0xA1), game_polygon(1, kX, 0x20, 7, 0xA2)};
}

TEST_F(ChainPassTest, PlacesEachPolygonInTheGameOrder) {
  // make fills an empty frame and its video RAM; the two flags are applied before it runs.
  // expected is the whole list in order, so a polygon too many fails as surely as a missing one.
  struct Case {
    const char* what;
    std::function<void(FrameCapture&, std::vector<uint8_t>&)> make;
    bool anchor_chain;
    bool full_distance;
    Placed expected;
  };
  // Local coordinates, X1, local coordinates, Y1, X2: list X's last polygon is drawn after list Y's.
  const auto two_lists = [](FrameCapture& f, std::vector<uint8_t>& vram) {
    // The commands lie at 0x00, 0x20, 0x40, 0x60 and 0x80. The second local coordinates command,
    // at 0x40, puts Y1 and X2 into one group, although they belong to different lists.
    vram = table({0x000A, 0x0004, 0x000A, 0x0004, 0x0004});
    f.polygons = {game_polygon(0, kX, 0x20, 5, 0xA1), game_polygon(1, kY, 0x60, 1, 0xB1),
                  game_polygon(2, kX, 0x80, 4, 0xA2)};
  };
  // Bucket 3 is nearer than both polygons of list X (5 and 4) but farther than Y1 (1), so it goes
  // in at 0x60, before Y1. Bucket 0 is nearer than Y1 too and goes after X2 at 0x80. With the
  // switch set, the group is not consulted and bucket 3 also ends at 0x80.
  const auto nearer_host = [two_lists](uint32_t bucket) {
    return [two_lists, bucket](FrameCapture& f, std::vector<uint8_t>& vram) {
      two_lists(f, vram);
      f.host_polygons = {host_polygon(0, kX, int32_t(bucket), 0xC1)};
    };
  };
  const std::vector<Case> cases = {
      {"a host polygon between two of its list goes before the later one",
       [](FrameCapture& f, std::vector<uint8_t>& vram) {
         two_game_polygons(f, vram);
         // Bucket 8 comes after 9 and before 7, so the host polygon shares the anchor 0x20 and
         // stands ahead of 0xA2.
         f.host_polygons = {host_polygon(0, kX, 8, 0xC1)};
       },
       false, false, {{0x00, 0xA1}, {0x20, 0xC1}, {0x20, 0xA2}}},
      {"nearer than its list, at the list's end by the switch", nearer_host(3), true, false,
       {{0x20, 0xA1}, {0x60, 0xB1}, {0x80, 0xA2}, {0x80, 0xC1}}},
      {"nearer than its list, before the next nearer of the last one's local group", nearer_host(3), false, false,
       {{0x20, 0xA1}, {0x60, 0xC1}, {0x60, 0xB1}, {0x80, 0xA2}}},
      {"nearer than the whole local group, after its last-drawn polygon", nearer_host(0), false, false,
       {{0x20, 0xA1}, {0x60, 0xB1}, {0x80, 0xA2}, {0x80, 0xC1}}},
      {"a list the walk never reached: at its last polygon",
       [](FrameCapture& f, std::vector<uint8_t>& vram) {
         // The end command at 0x20 stops the walk long before 0x400. List Y therefore has no walk
         // positions or local group, yet its captured polygons keep their own addresses as
         // anchors.
         vram = table({0x0004});
         f.polygons = {game_polygon(0, kX, 0x00, 9, 0xA1), game_polygon(1, kY, 0x400, 9, 0xB1),
                       game_polygon(2, kY, 0x420, 8, 0xB2)};
         f.host_polygons = {host_polygon(0, kY, 1, 0xC1)};
       },
       false, false, {{0x00, 0xA1}, {0x400, 0xB1}, {0x420, 0xB2}, {0x420, 0xC1}}},
      {"a list without a game polygon in the table is dropped",
       [](FrameCapture& f, std::vector<uint8_t>& vram) {
         vram = table({0x0004});
         f.polygons = {game_polygon(0, kX, 0x00, 9, 0xA1)};
         CapturePolygon replayed = game_polygon(1, kY, 0x300, 9, 0xB1);
         // A replayed polygon has no command in the table, so it gives its list no anchor. Both it
         // and the host polygon of list Y go.
         replayed.in_table = 0;
         replayed.replayed = 1;
         f.polygons.push_back(replayed);
         f.host_polygons = {host_polygon(0, kY, 9, 0xC1)};
       },
       false, false, {{0x00, 0xA1}}},
      {"captured before host at the same anchor and key",
       [](FrameCapture& f, std::vector<uint8_t>& vram) {
         two_game_polygons(f, vram);
         // Bucket 9 equals that of 0xA1, and equal depth does not go ahead of the table's polygon:
         // both newcomers are put before 0xA2, the first nearer one.
         CapturePolygon replayed = game_polygon(2, kX, 0x300, 9, 0xB1);
         replayed.in_table = 0;
         replayed.replayed = 1;
         f.polygons.push_back(replayed);
         f.host_polygons = {host_polygon(0, kX, 9, 0xC1)};
       },
       false, false, {{0x00, 0xA1}, {0x20, 0xB1}, {0x20, 0xC1}, {0x20, 0xA2}}},
      {"refused a depth bucket: dropped without the full draw distance",
       [](FrameCapture& f, std::vector<uint8_t>& vram) {
         two_game_polygons(f, vram);
         CapturePolygon refused = game_polygon(2, kX, 0x300, 8, 0xB1);
         // Out of the table with neither replayed nor clip_refused set is what marks a polygon as
         // refused a bucket. The next case uses the same frame and changes only the draw distance.
         refused.in_table = 0;
         f.polygons.push_back(refused);
       },
       false, false, {{0x00, 0xA1}, {0x20, 0xA2}}},
      {"refused a depth bucket: kept with it",
       [](FrameCapture& f, std::vector<uint8_t>& vram) {
         two_game_polygons(f, vram);
         CapturePolygon refused = game_polygon(2, kX, 0x300, 8, 0xB1);
         refused.in_table = 0;
         f.polygons.push_back(refused);
       },
       false, true, {{0x00, 0xA1}, {0x20, 0xB1}, {0x20, 0xA2}}},
      {"a clip that found nothing, a side-run polygon and a car part",
       [](FrameCapture& f, std::vector<uint8_t>& vram) {
         two_game_polygons(f, vram);
         CapturePolygon nothing = game_polygon(2, kX, 0x300, 8, 0xB1);
         nothing.in_table = 0;
         // clip_refused keeps this polygon even without the full draw distance, unlike the refused
         // one above.
         nothing.clip_refused = 1;
         CapturePolygon side = game_polygon(3, kX, 0x300, 8, 0xB2);
         side.in_table = 0;
         side.replayed = 1;
         CapturePolygon car = game_polygon(4, kX, 0x40, 8, 0xB3);
         // The car part is in the table and still left out, because of part_model alone; an
         // address the walk does not reach would not drop it, as list Y at 0x400 shows.
         car.part_model = 1;
         f.polygons.insert(f.polygons.end(), {nothing, side, car});
       },
       false, false, {{0x00, 0xA1}, {0x20, 0xB1}, {0x20, 0xB2}, {0x20, 0xA2}}},
      {"left out: no vertices, drawn by the host, not a polygon or sprite",
       [](FrameCapture& f, std::vector<uint8_t>& vram) {
         vram = table({0x0004, 0x0004, 0x0004, 0x0004});
         f.polygons = {game_polygon(0, kX, 0x00, 9, 0xA1), game_polygon(1, kX, 0x20, 8, 0xA2),
                       game_polygon(2, kX, 0x40, 7, 0xA3), game_polygon(3, kX, 0x60, 6, 0xA4)};
         // Each of the three later polygons is spoiled in one way only, and the host line by its
         // control word, so 0xA1 is all that may remain.
         f.polygons[1].has_vertices = 0;
         f.polygons[2].host_drawn = 1;
         orv::store_be16(f.polygons[3].command_template.data(), 0x0005);  // a polyline
         HostPolygon line = host_polygon(0, kX, 9, 0xC1);
         line.control = 0x0006;
         f.host_polygons = {line};
       },
       false, false, {{0x00, 0xA1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The switches are reset and the environment set before the pass runs, so a case does not
    // inherit the setting of the one before it.
    reset_chain_switches_for_tests();
    if (c.anchor_chain) {
      setenv("KELVARN_ANCHOR_CHAIN", "1", 1);
    } else {
      unsetenv("KELVARN_ANCHOR_CHAIN");
    }
    state.enabled = true;
    set_host_drawing(true, c.full_distance, 4.0 / 3.0);
    FrameCapture frame;
    std::vector<uint8_t> vram;
    c.make(frame, vram);
    EXPECT_EQ(placed(pass(frame, vram)), c.expected);
  }
}

TEST_F(ChainPassTest, ThreePiecesOfOneCutGiveOnePolygonWithTheUncutCorners) {
  FrameCapture frame;
  for (uint32_t i = 0; i < 3; ++i) {
    CapturePolygon piece = game_polygon(i, kX, 0x20 * i, 9, uint16_t(0xA1 + i));
    piece.cut_serial = 3;
    // The pattern repeats a corner, but the expected corners are the four uncut ones in their own
    // order, not rearranged by it.
    piece.pattern = {1, 1, 2, 3};
    // The y of -2 and z of 40 differ from what game_polygon gives, so the checks at the end can
    // tell uncut corners from a piece's own.
    for (size_t k = 0; k < 4; ++k) piece.uncut_vertices[k] = {float(k) * kUnit, -2 * kUnit, 40 * kUnit};
    frame.polygons.push_back(piece);
  }
  // The same cut again after another polygon is drawn again: only a run of one cut is one polygon.
  frame.polygons.push_back(game_polygon(3, kX, 0x60, 9, 0xB1));
  // This copy has the same cut_serial as the first three, but 0xB1 stands in between, so it starts
  // a new run and gives a polygon of its own at 0x80.
  frame.polygons.push_back(frame.polygons[0]);
  frame.polygons.back().command_number = 0x80 / 8;
  // With empty video RAM the walk visits nothing; the anchors here come from the command numbers
  // alone.
  const std::vector<ModernPolygon> list = pass(frame, {});
  // An assertion rather than an expectation, since the loop below reads list[0].
  ASSERT_EQ(placed(list), (Placed{{0x00, 0xA1}, {0x60, 0xB1}, {0x80, 0xA1}}));
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(list[0].corner[k][0], float(k));
    EXPECT_EQ(list[0].corner[k][1], -2.0f);
    EXPECT_EQ(list[0].corner[k][2], 40.0f);
  }
}

TEST_F(ChainPassTest, HostTwinsTakeTheirGamePolygonsPlacesInTurn) {
  state.enabled = true;
  set_host_drawing(true, true, 4.0 / 3.0);
  set_float_geometry(true);
  FrameCapture frame;
  // Two game polygons of one re-drawn object with the same corners, and one of a list-model draw.
  frame.polygons = {game_polygon(0, kX, 0x00, 9, 0xA1), game_polygon(1, kX, 0x20, 8, 0xA2),
                    game_polygon(2, kX, 0x40, 7, 0xA3), game_polygon(3, kY, 0x60, 2, 0xA4),
                    game_polygon(4, kX, 0x80, 1, 0xA5)};
  frame.polygons[1].model_serial = frame.polygons[2].model_serial = 0x31;
  // Equal corners mean that geometry cannot tell which of the two a host polygon belongs to. The
  // twins are handed out in turn: the first takes 0x20, the second 0x40.
  frame.polygons[2].vertices = frame.polygons[1].vertices;
  frame.polygons[3].list_model = 0x06044000;
  frame.host_objects = {0x31};
  const auto twin_of = [&](uint32_t count, const CapturePolygon& p, uint16_t colr) {
    // Bucket 0 is nearer than any game polygon here, so depth alone would send the twins of list X
    // to its end. Their places at 0x20 and 0x40 can only come from the match.
    HostPolygon h = host_polygon(count, kX, 0, colr);
    for (size_t k = 0; k < 4; ++k) {
      // An offset of 1/256 in x and y still counts as the same corner; the 1/128 added to one z
      // further down does not.
      h.vertices[k] = {p.vertices[k].x / kUnit + 1.0f / 256, p.vertices[k].y / kUnit - 1.0f / 256,
                       p.vertices[k].z / kUnit};
    }
    return h;
  };
  HostPolygon first = twin_of(0, frame.polygons[1], 0xC1);
  first.model_serial = 0x31;
  HostPolygon second = first;
  second.colour = 0xC2;
  // The same encoding as in host_polygon for count 1, which puts this copy after the first.
  second.order = int32_t(1 ^ 0x80000000u);
  HostPolygon block = twin_of(2, frame.polygons[3], 0xC3);
  block.model = 0x06044000;
  // View 1 and list byte 0x20 make chain kY, the list of the polygon it replaces.
  block.slave = 1;
  block.list_byte = 0x20;
  HostPolygon off = twin_of(3, frame.polygons[1], 0xC4);  // a corner 1/128 away: no twin
  off.model_serial = 0x31;
  off.vertices[3][2] += 1.0f / 128;
  frame.host_polygons = {first, second, block, off};
  const std::vector<ModernPolygon> list = pass(frame, {});
  // The object's and the list model's own polygons are the host's to draw; the last host polygon
  // has no twin and, nearer than its whole list, follows the list's last polygon.
  EXPECT_EQ(placed(list),
            (Placed{{0x00, 0xA1}, {0x20, 0xC1}, {0x40, 0xC2}, {0x60, 0xC3}, {0x80, 0xA5}, {0x80, 0xC4}}));
}

TEST_F(ChainPassTest, TheCarClassOfAModel) {
  enter_car_body(0x06070000, false);
  enter_car_body(0x06071000, true);
  struct Case {
    uint32_t model;
    int32_t kind;
    uint32_t colr;
    float solid;
  };
  // A model that was not entered gives 0. One entered with false gives 1, or 2 when a kind 1
  // polygon has the top colour bit set. One entered with true gives 2 even for kind 0 with that
  // bit clear.
  const Case cases[] = {{0x06090000, 1, 0, 0.0f},        {0x06070000, 1, 0x1234, 1.0f}, {0x06070000, 1, 0x8000, 2.0f},
                        {0x06070000, 0, 0x0000, 1.0f},   {0x06071000, 0, 0x1234, 2.0f}};
  for (const Case& c : cases) {
    ModernPolygon p;
    p.kind = c.kind;
    p.colr = c.colr;
    EXPECT_EQ(car_class(c.model, p), c.solid) << std::hex << c.model << " colr " << c.colr;
  }
}

TEST(Kex1WalkTest, FollowsTheChipsOrder) {
  // at is a byte address, while link counts 8-byte units: 0x0010 leads to 0x80, and 0x0009 to
  // 0x48, which is masked to 0x40.
  struct Command {
    uint32_t at;
    uint16_t control, link;
  };
  // visited lists each address once, in order of first visit, while visits counts every step. A
  // loop over three commands therefore has 3 addresses and 20000 visits.
  struct Case {
    const char* what;
    std::vector<Command> commands;
    std::vector<uint32_t> visited;
    int32_t visits;
  };
  // In the case of the second call, 0x00 calls 0x80 and 0x80 calls 0x100. The return there goes to
  // 0xA0, after the second call; had the first address been kept, it would have gone to 0x20 and
  // 0xA0 would be absent.
  const std::vector<Case> cases = {
      {"the end bit stops before its command", {{0x00, 0x0004, 0}, {0x20, 0x8004, 0}}, {0x00}, 1},
      {"a link off the 32-byte grid is masked onto it",
       {{0x00, 0x1004, 0x0009}, {0x40, 0x0004, 0}, {0x60, 0x8000, 0}},
       {0x00, 0x40},
       2},
      {"the command after the last wraps to the first, which keeps its position",
       {{0x00, 0x0004, 0}, {0x20, 0x1004, 0xFFFC}, {0x7FFE0, 0x0004, 0}},
       {0x00, 0x20, 0x7FFE0},
       20000},
      {"a second call replaces the return address",
       {{0x00, 0x2004, 0x0010},
        {0x20, 0x8000, 0},
        {0x80, 0x2004, 0x0020},
        {0x100, 0x3004, 0},
        {0xA0, 0x3004, 0},
        {0xC0, 0x8000, 0}},
       {0x00, 0x80, 0x100, 0xA0},
       4},
      {"a return without a call goes on", {{0x00, 0x3004, 0}, {0x20, 0x8000, 0}}, {0x00}, 1},
      {"a table without an end stops after 20000 commands", {{0x00, 0x1004, 0}}, {0x00}, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zeroed memory carries no end bit, so a case that needs the walk to stop has to write its own
    // end command.
    std::vector<uint8_t> vram(0x80000, 0);
    for (const Command& command : c.commands) {
      orv::store_be16(&vram[command.at], command.control);
      orv::store_be16(&vram[command.at + 2], command.link);
    }
    const Kex1Walk walk(vram);
    EXPECT_EQ(walk.visited(), c.visited);
    EXPECT_EQ(walk.visits(), c.visits);
    for (size_t i = 0; i < c.visited.size(); ++i) EXPECT_EQ(walk.position(c.visited[i]), int32_t(i));
  }
  // An empty span is a valid input: nothing is walked, and even address 0 counts as not visited.
  EXPECT_EQ(Kex1Walk({}).visits(), 0);
  EXPECT_EQ(Kex1Walk({}).position(0), Kex1Walk::kNotVisited);
}

TEST(Kex1WalkTest, ALocalCoordinatesCommandStartsAGroupUnlessSkipped) {
  // Local coordinates, a polygon, skipped local coordinates, a polygon, local coordinates.
  const std::vector<uint8_t> vram = table({0x000A, 0x0004, 0x400A, 0x0004, 0x000A});
  const Kex1Walk walk(vram);
  const std::vector<int32_t> groups = {walk.local_group(0x00), walk.local_group(0x20), walk.local_group(0x40),
                                       walk.local_group(0x60), walk.local_group(0x80), walk.local_group(0x24)};
  // Here the group number is one more than the place of its local coordinates command: 1 for the
  // first, 5 for the fifth. The skipped one at 0x40 leaves group 1 running. 0 means no group, as
  // for 0x24, where no command starts.
  EXPECT_EQ(groups, (std::vector<int32_t>{1, 1, 1, 1, 5, 0}));
  // A command ahead of any local coordinates is visited but belongs to no group.
  EXPECT_EQ(Kex1Walk(table({0x0004})).local_group(0x00), 0);
}

}  // namespace
}  // namespace kelvarn::gfx
