// The KEX1 command walk on hand-built tables, and the native sink's lines and chunks.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gfx/kex1_lists.h"
#include "support/kex1_table.h"

namespace kelvarn::gfx {
namespace {

using test::Kex1Cmd;
using test::Kex1Table;

// What the walk handed its sink: each primitive with the vertices and gouraud colours.
struct Visit {
  Prim prim;
  // The command code, which PrimitiveFieldsAndCodesThatDrawNothing uses as an index into its kinds
  // table.
  uint32_t command;
  std::vector<Kex1Point> v;
  // Empty when the walk passed a null pointer, which is how a test tells a primitive without
  // shading from one shaded black.
  std::vector<uint16_t> gouraud;
};

// Runs the walk with a recording sink in place of the native one. The walk itself still fills the
// primitives, the command count and the ended flag in `lists`, but no lines or chunks are emitted,
// so these tests depend on the walk alone.
std::vector<Visit> visits(const Kex1Table& t, Kex1Lists& lists, int32_t limit = kKex1CommandLimit) {
  std::vector<Visit> out;
  walk_kex1_commands(t.image(), limit, lists,
                     [&out](Kex1Lists&, const Prim& p, uint32_t command, const Kex1Point (&v)[4], const uint16_t* g) {
                       // The vertices and colours are copied out here, so a Visit holds its own
                       // values and does not lean on arrays the walk may reuse for its next
                       // command.
                       Visit visit{p, command, {v, v + 4}, {}};
                       if (g != nullptr) visit.gouraud.assign(g, g + 4);
                       out.push_back(visit);
                     });
  return out;
}

// A line of colour `colr` from (colr, 0) to (colr, 1): its colour names it in the order of visits.
Kex1Cmd marker(uint32_t colr) {
  // A line reads only points A and B, so the last four coordinates are filler.
  return test::kex1_quad(6, {int32_t(colr), 0, int32_t(colr), 1, 0, 0, 0, 0}, colr);
}

// Jump mode 1 assigns, 2 calls and 3 returns. Links count 8-byte units, so slot n is written n *
// 4: in the first case 4 * 4 = 16 units is byte 128, slot 4. The walk there goes through slots 0,
// 4, 5, 1 and 2, which is five commands with the end counted. A skipped command counts too, as the
// assign case shows.
TEST(Kex1Walk, JumpsCallsAndReturnsVisitCommandsInOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, Kex1Cmd>> commands;  // slot, command
    std::vector<uint32_t> order;                         // colours of the drawn commands, in order
    int32_t commands_visited;
  };
  // In the nested case the call in slot 4 overwrites return slot 1 with slot 5. The return in slot
  // 8 uses that position up, so the return in slot 5 finds none and falls through to slot 6; slot
  // 1, colour 2, is never drawn. In the last case the link is 11 units, byte 88, which drops to
  // byte 64, slot 2.
  const Case cases[] = {
      {"a call continues after the caller at the list's return",
       {{0, marker(1).jump(2, 4 * 4)}, {1, marker(2)}, {2, test::kex1_end()}, {4, marker(5)},
        {5, marker(6).jump(3, 0)}},
       {1, 5, 6, 2},
       5},
      {"a call inside a call replaces the return position; the later return goes on",
       {{0, marker(1).jump(2, 4 * 4)}, {1, marker(2)}, {4, marker(5).jump(2, 8 * 4)}, {5, marker(6).jump(3, 0)},
        {6, marker(7)}, {7, test::kex1_end()}, {8, marker(9).jump(3, 0)}},
       {1, 5, 9, 6, 7},
       6},
      {"a return without a call goes to the next command",
       {{0, marker(1).jump(3, 4 * 4)}, {1, marker(2)}, {2, test::kex1_end()}},
       {1, 2},
       3},
      {"an assign jumps by the link in 8-byte units; a skipped command draws nothing but still jumps",
       {{0, marker(1).skip().jump(1, 3 * 4)}, {1, marker(2)}, {3, marker(4)}, {4, test::kex1_end()}},
       {4},
       3},
      {"the link is taken to a 32-byte position",
       {{0, marker(1).jump(1, 2 * 4 + 3)}, {2, marker(3)}, {3, test::kex1_end()}},
       {1, 3},
       3},
  };
  for (const Case& c : cases) {
    Kex1Table t;
    for (const auto& [slot, command] : c.commands) t.put(slot * 32, command);
    Kex1Lists lists;
    std::vector<uint32_t> order;
    for (const Visit& v : visits(t, lists)) order.push_back(v.prim.colr);
    EXPECT_EQ(order, c.order) << c.what;
    EXPECT_EQ(lists.commands, c.commands_visited) << c.what;
    EXPECT_TRUE(lists.ended) << c.what;
  }
}

// A walk stops in one of two ways, and `ended` tells them apart: true at an end command, false
// when the limit cuts it off. The end command counts as visited, hence one command for a table
// that holds nothing before it, and the marker behind it is not reached.
TEST(Kex1Walk, EndAndTheCommandLimit) {
  Kex1Table ends;
  ends.put(0, test::kex1_end());
  ends.put(32, marker(1));
  const Kex1Lists first = parse_kex1_commands(ends.image(), kKex1CommandLimit);
  EXPECT_TRUE(first.primitives.empty() && first.lines.empty() && first.chunks.empty());
  EXPECT_EQ(first.commands, 1);
  EXPECT_TRUE(first.ended);
  EXPECT_EQ(first.insertion_chunk, -1);

  Kex1Table loop;
  Kex1Cmd self;
  // Code 3 draws nothing but its jump is still followed, so this command assigns to itself until
  // the limit and leaves no primitives behind.
  self.control = 3;
  loop.put(0, self.jump(1, 0));
  const Kex1Lists looped = parse_kex1_commands(loop.image(), kKex1CommandLimit);
  EXPECT_EQ(looped.commands, kKex1CommandLimit);
  EXPECT_FALSE(looped.ended);
  EXPECT_TRUE(looped.primitives.empty());
}

// Lists walked into again hold only the new table's walk, whatever the last one left in them.
TEST(Kex1Walk, WalkingIntoUsedListsEqualsAFreshWalk) {
  Kex1Table loop;
  // A large polygon that jumps to itself, so the first walk leaves many primitives, lines and
  // chunks for the next one to clear.
  Kex1Cmd self = test::kex1_quad(4, {0, 0, 300, 0, 300, 200, 0, 200}, 1);
  loop.put(0, self.jump(1, 0));
  Kex1Table ends;
  ends.put(0, test::kex1_end());
  // The order matters: a full walk is followed by an empty one, where leftovers would show at
  // once, and the loop comes back last, after tables of other sizes.
  const Kex1Table tables[] = {loop, ends, Kex1Table::random(3), Kex1Table::random(4), loop};
  Kex1Lists used;
  // A stale value no walk has written; the first walk has to replace it as a fresh one would.
  used.insertion_chunk = 7;
  for (const Kex1Table& t : tables) {
    parse_kex1_commands(t.image(), kKex1CommandLimit, used);
    const Kex1Lists fresh = parse_kex1_commands(t.image(), kKex1CommandLimit);
    // Compares raw memory, so each field takes part, padding members such as pad0 included. sizeof
    // does not evaluate v[0], so an empty vector is fine and gives no bytes.
    const auto bytes = [](const auto& v) {
      const auto* p = reinterpret_cast<const uint8_t*>(v.data());
      return std::vector<uint8_t>(p, p + v.size() * sizeof(v[0]));
    };
    EXPECT_EQ(bytes(used.primitives), bytes(fresh.primitives));
    EXPECT_EQ(bytes(used.lines), bytes(fresh.lines));
    EXPECT_EQ(bytes(used.chunks), bytes(fresh.chunks));
    EXPECT_EQ(used.commands, fresh.commands);
    EXPECT_EQ(used.ended, fresh.ended);
    EXPECT_EQ(used.insertion_chunk, fresh.insertion_chunk);
    EXPECT_EQ(used.command_address, fresh.command_address);
  }
}

// The sprite at byte 64 is checked field by field; the five commands from byte 96 on are checked
// only for their kind. Each drawing command must give one visit and one primitive, so 1 + 5 = 6,
// while codes 3 and 7 give neither.
TEST(Kex1Walk, PrimitiveFieldsAndCodesThatDrawNothing) {
  Kex1Table t;
  Kex1Cmd nothing3, nothing7;
  nothing3.control = 3;
  nothing7.control = 7;
  t.put(0, nothing3);
  t.put(32, nothing7);
  Kex1Cmd sprite = test::kex1_sprite(0, 0, 16, 3, 0x1238, 0xBEEF).mode(0x1234).flip(2);
  sprite.size |= 0xC000;  // above the width's six bits: ignored
  t.put(64, sprite);
  // Indexed by command code: 1 and 2 are textured like the normal sprite (0), 4 is a polygon (1),
  // 5 and 6 are made of lines (2). The loop over the visits does not read entries 0 and 3.
  const uint32_t kinds[7] = {0, 0, 0, 3, 1, 2, 2};
  uint32_t at = 96;
  for (uint32_t code : {1, 2, 4, 5, 6}) {
    t.put(at, test::kex1_quad(code, {0, 0, 0, 0, 0, 0, 0, 0}, code));
    at += 32;
  }
  t.put(at, test::kex1_end());
  Kex1Lists lists;
  const auto v = visits(t, lists);
  ASSERT_EQ(v.size(), 6u);  // codes 3 and 7 appended nothing
  ASSERT_EQ(lists.primitives.size(), 6u);
  const Prim& p = v[0].prim;
  EXPECT_EQ(p.kind, 0u);
  EXPECT_EQ(p.pmod, 0x1234u);
  EXPECT_EQ(p.colr, 0xBEEFu);
  EXPECT_EQ(p.srca, 0x1238u);
  EXPECT_EQ(p.tex_w, 16u);
  EXPECT_EQ(p.tex_h, 3u);
  EXPECT_EQ(p.flip, 2u);
  EXPECT_EQ(p.pad0, 0u);
  for (size_t i = 1; i < v.size(); ++i) EXPECT_EQ(v[i].prim.kind, kinds[v[i].command]) << "code " << v[i].command;
}

// Expected points are written without the origin, which the loop adds. A normal sprite's far
// corner is inclusive, x + width - 1, but a scaled sprite with a zoom point ends at start + size.
// In the zoom point the low two bits set how much of the width is taken off x and the next two how
// much of the height off y: 1 none, 2 half, 3 all. For 0x0E with width -15, half is -7, so x
// starts at 100 + 7 = 107 and ends at 92.
TEST(Kex1Walk, VerticesOfEachCommandKind) {
  struct Case {
    const char* what;
    Kex1Cmd command;
    std::vector<Kex1Point> v;
    // 0xE005 keeps 0x0005, which is 5; 0x3FFF keeps 0x1FFF, whose top bit is the sign, so it is
    // -1. The upper three bits must not leak into the value.
    uint16_t raw_xa = 0, raw_ya = 0;  // point A's words as written, when not 0
  };
  const Case cases[] = {
      {"normal sprite 8 x 1", test::kex1_sprite(0, 0, 8, 1, 0, 0), {{0, 0}, {7, 0}, {7, 0}, {0, 0}}},
      {"normal sprite at negative 13-bit coordinates", test::kex1_sprite(-3, -4096, 16, 2, 0, 0),
       {{-3, -4096}, {12, -4096}, {12, -4095}, {-3, -4095}}},
      {"scaled sprite, zoom point 0: corners A and C", test::kex1_scaled(0, 5, 6, 20, 30, 8, 8, 0, 0),
       {{5, 6}, {20, 6}, {20, 30}, {5, 30}}},
      {"scaled sprite, zoom point 0x0A: centred", test::kex1_scaled(0x0A, 100, 50, 16, 8, 8, 8, 0, 0),
       {{92, 46}, {108, 46}, {108, 54}, {92, 54}}},
      {"scaled sprite, zoom point 0x0F: from the far corner", test::kex1_scaled(0x0F, 100, 50, 16, 8, 8, 8, 0, 0),
       {{84, 42}, {100, 42}, {100, 50}, {84, 50}}},
      {"scaled sprite, zoom point 0x05: nothing off, odd half sizes towards zero",
       test::kex1_scaled(0x05, 100, 50, -15, 9, 8, 8, 0, 0), {{100, 50}, {85, 50}, {85, 59}, {100, 59}}},
      {"scaled sprite, zoom point 0x0E with a negative odd size", test::kex1_scaled(0x0E, 100, 50, -15, 9, 8, 8, 0, 0),
       {{107, 41}, {92, 41}, {92, 50}, {107, 50}}},
      {"polygon as given", test::kex1_quad(4, {1, 2, 3, 4, 5, 6, 7, 8}, 0), {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
      {"coordinate words keep their low 13 bits", test::kex1_quad(4, {0, 0, 0, 0, 0, 0, 0, 0}, 1),
       {{5, -1}, {0, 0}, {0, 0}, {0, 0}}, 0xE005, 0x3FFF},
  };
  for (const Case& c : cases) {
    Kex1Table t;
    t.put(0, test::kex1_origin(10, 20));
    t.put(32, c.command);
    if (c.raw_xa != 0) {
      // Point A's x and y are the words at bytes 12 and 14 of the command, which sits at byte 32.
      // They are overwritten after the put, or the put would replace them.
      t.word(32 + 12, c.raw_xa);
      t.word(32 + 14, c.raw_ya);
    }
    t.put(64, test::kex1_end());
    Kex1Lists lists;
    const auto v = visits(t, lists);
    ASSERT_EQ(v.size(), 1u) << c.what;
    std::vector<Kex1Point> expected = c.v;
    // The origin is added after the sign is extended: a raw y of -1 ends at 19.
    for (Kex1Point& p : expected) p = {p.x + 10, p.y + 20};
    EXPECT_EQ(v[0].v, expected) << c.what;
  }
}

// State commands apply to the primitives after them. With the origin at (10, 20) the user clip
// must still read -5, 6, 70, 80 and not 5, 26, 80, 100. The system clip command gives only its far
// corner; the near one stays at 0, 0.
TEST(Kex1Walk, ClipsOriginAndGouraudColours) {
  Kex1Table t;
  t.put(0, test::kex1_origin(10, 20));
  t.put(32, test::kex1_system_clip(300, 200));
  t.put(64, test::kex1_user_clip(-5, 6, 70, 80));  // taken without the origin
  Kex1Cmd shaded = test::kex1_sprite(0, 0, 8, 1, 0, 0).mode(4);
  // Byte 0x1000 lies well past the six commands, so the colour table does not overwrite them.
  shaded.gouraud = 0x1000;
  t.gouraud(0x1000, 0xFFFF, 0x0001, 0x8421, 0x7FFF);
  t.put(96, shaded);
  t.put(128, test::kex1_sprite(0, 0, 8, 1, 0, 0).mode(3));
  t.put(160, test::kex1_end());
  Kex1Lists lists;
  const auto v = visits(t, lists);
  ASSERT_EQ(v.size(), 2u);
  const int32_t sys[4] = {0, 0, 300, 200}, user[4] = {-5, 6, 70, 80};
  EXPECT_TRUE(std::equal(sys, sys + 4, v[0].prim.sys_clip));
  EXPECT_TRUE(std::equal(user, user + 4, v[0].prim.user_clip));
  EXPECT_EQ(v[0].gouraud, (std::vector<uint16_t>{0x7FFF, 0x0001, 0x0421, 0x7FFF}));  // bit 15 cleared
  EXPECT_TRUE(v[1].gouraud.empty());  // draw mode 3: no gouraud

  Kex1Table plain;
  plain.put(0, test::kex1_sprite(0, 0, 8, 1, 0, 0));
  plain.put(32, test::kex1_end());
  Kex1Lists fresh;
  const auto d = visits(plain, fresh);
  // Without clip commands both clips cover the whole 512 x 256 frame buffer, with inclusive
  // corners.
  const int32_t whole[4] = {0, 0, 511, 255};
  EXPECT_TRUE(std::equal(whole, whole + 4, d[0].prim.sys_clip));
  EXPECT_TRUE(std::equal(whole, whole + 4, d[0].prim.user_clip));
}

// ---- the native sink

std::vector<Line> lines_of(const Kex1Table& t) { return parse_kex1_commands(t.image(), kKex1CommandLimit).lines; }

// The direction counts: the same line with its ends swapped does not match, so these tests also
// pin which end is drawn first.
bool same_ends(const Line& l, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return l.x0 == x0 && l.y0 == y0 && l.x1 == x1 && l.y1 == y1;
}

// The same sprite is drawn before and after an origin command, so only the second one moves. Each
// is a line of 8 pixels, which fits one chunk that starts at step 0.
TEST(Kex1NativeSink, SpriteLinesAndChunks) {
  Kex1Table t;
  t.put(0, test::kex1_sprite(0, 0, 8, 1, 0, 0));
  t.put(32, test::kex1_origin(10, 20));
  t.put(64, test::kex1_sprite(0, 0, 8, 1, 0, 0));
  t.put(96, test::kex1_end());
  const Kex1Lists lists = parse_kex1_commands(t.image(), kKex1CommandLimit);
  ASSERT_EQ(lists.lines.size(), 2u);
  EXPECT_TRUE(same_ends(lists.lines[0], 0, 0, 7, 0));
  EXPECT_TRUE(same_ends(lists.lines[1], 10, 20, 17, 20));
  EXPECT_EQ(lists.lines[1].prim, 1u);
  ASSERT_EQ(lists.chunks.size(), 2u);
  EXPECT_EQ(lists.chunks[1].line_index, 1u);
  EXPECT_EQ(lists.chunks[1].first_step, 0u);
}

// The longer edge sets the number of rows, here 4 steps and so 5 rows, and the shorter one is
// spread over them. The left edge's y would be 2, 1.5, 1, 0.5, 0; the halves go to 1 and 0, giving
// 2, 1, 1, 0, 0.
TEST(Kex1NativeSink, QuadrilateralLinesRunFromTheLeftEdgeToTheRight) {
  Kex1Table t;
  // Left edge A (0, 2) up to D (0, 0): reversed, so its steps round from D's end; right edge B-C 4 long.
  t.put(0, test::kex1_quad(4, {0, 2, 10, 0, 10, 4, 0, 0}, 1));
  t.put(32, test::kex1_end());
  const auto lines = lines_of(t);
  const int32_t expected[5][4] = {{0, 2, 10, 0}, {0, 1, 10, 1}, {0, 1, 10, 2}, {0, 0, 10, 3}, {0, 0, 10, 4}};
  ASSERT_EQ(lines.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const int32_t* e = expected[i];
    EXPECT_TRUE(same_ends(lines[i], e[0], e[1], e[2], e[3])) << "line " << i;
  }

  // Edges of length zero still give one row, not none.
  Kex1Table point;
  point.put(0, test::kex1_quad(4, {5, 5, 5, 5, 5, 5, 5, 5}, 1));
  point.put(32, test::kex1_end());
  const auto one = lines_of(point);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(same_ends(one[0], 5, 5, 5, 5));
}

// A polyline closes itself with a fourth line from D to A, and a line ignores points C and D, the
// 99s here. Quads wholly outside the clip keep their primitive but add no lines, so later lines
// still index the right primitive: 4 primitives, 4 + 1 lines.
TEST(Kex1NativeSink, PolylinesLinesAndQuadrilateralsOutsideTheClip) {
  Kex1Table t;
  t.put(0, test::kex1_quad(5, {0, 0, 9, 0, 9, 9, 0, 9}, 1));
  t.put(32, test::kex1_quad(6, {3, 4, 20, 4, 99, 99, 99, 99}, 2));
  t.put(64, test::kex1_quad(4, {-40, 0, -1, 0, -1, 30, -40, 30}, 3));   // left of x 0
  t.put(96, test::kex1_quad(2, {0, 256, 40, 256, 40, 300, 0, 300}, 4));  // below the frame buffer
  t.put(128, test::kex1_end());
  const Kex1Lists lists = parse_kex1_commands(t.image(), kKex1CommandLimit);
  EXPECT_EQ(lists.primitives.size(), 4u);
  ASSERT_EQ(lists.lines.size(), 5u);
  EXPECT_TRUE(same_ends(lists.lines[0], 0, 0, 9, 0));
  EXPECT_TRUE(same_ends(lists.lines[1], 9, 0, 9, 9));
  EXPECT_TRUE(same_ends(lists.lines[2], 9, 9, 0, 9));
  EXPECT_TRUE(same_ends(lists.lines[3], 0, 9, 0, 0));
  EXPECT_TRUE(same_ends(lists.lines[4], 3, 4, 20, 4));
  EXPECT_EQ(lists.lines[4].prim, 1u);
  EXPECT_EQ(lists.lines[4].ty, 0u);
}

// Quads far taller or wider than the frame buffer draw exactly their rows inside the clip, from the
// first to the last; the rows beyond it are passed over without being stepped one by one.
TEST(Kex1NativeSink, RowsOfHugeQuadsStopAtTheClipEdges) {
  // Clipping picks rows and does not shorten them: in the last case the ends stay at -4096 and
  // 600. Clip edges are inclusive, so y 0 to 50 is 51 rows and y 5 to 255 is 251. The wide quad's
  // long edges run along x, so its rows are columns, one for each x from 0 to 511.
  struct Case {
    const char* what;
    int32_t points[8];
    int32_t system_clip[2];  // x1, y1
    size_t lines;
    int32_t first[4], last[4];  // the first and the last line's ends
  };
  const Case cases[] = {
      {"tall", {10, -4096, 11, -4096, 11, 4095, 10, 4095}, {511, 255}, 256, {10, 0, 11, 0}, {10, 255, 11, 255}},
      {"tall upwards", {10, 4095, 11, 4095, 11, -4096, 10, -4096}, {511, 255}, 256, {10, 255, 11, 255}, {10, 0, 11, 0}},
      {"wide", {-4096, 5, -4096, 9, 4095, 9, 4095, 5}, {511, 255}, 512, {0, 5, 0, 9}, {511, 5, 511, 9}},
      {"diagonal", {-4000, -4000, -3994, -4000, 4006, 4000, 4000, 4000}, {511, 255}, 256, {0, 0, 6, 0},
       {255, 255, 261, 255}},
      {"system clip", {10, -4096, 11, -4096, 11, 4095, 10, 4095}, {100, 50}, 51, {10, 0, 11, 0}, {10, 50, 11, 50}},
      {"right edge outside", {-4096, 5, 600, 5, 600, 300, -4096, 300}, {511, 255}, 251, {-4096, 5, 600, 5},
       {-4096, 255, 600, 255}},
  };
  for (const Case& c : cases) {
    Kex1Table t;
    t.put(0, test::kex1_system_clip(c.system_clip[0], c.system_clip[1]));
    t.put(32, test::kex1_quad(4, c.points, 1));
    t.put(64, test::kex1_end());
    const auto lines = lines_of(t);
    ASSERT_EQ(lines.size(), c.lines) << c.what;
    EXPECT_TRUE(same_ends(lines.front(), c.first[0], c.first[1], c.first[2], c.first[3])) << c.what;
    EXPECT_TRUE(same_ends(lines.back(), c.last[0], c.last[1], c.last[2], c.last[3])) << c.what;
  }
}

// Rows whose lines need more chunks than the budget has left are passed over, but a later shorter row
// of the same quad still takes what is left, and a budget one chunk short refuses a row exactly.
TEST(Kex1NativeSink, TheBudgetRefusesLongRowsButTakesLaterShortOnes) {
  // A row of n pixels lists n / 8 chunks rounded up but is accepted only if n / 8 rounded down,
  // plus 1, are left. With one chunk left the limit is 7 pixels, first met by crossed row 29 (64 -
  // 58 + 1 = 7); with two it is 15, met by row 25. Sheared rows use 2 and need 3: of five chunks,
  // row 0 leaves 3 and row 1 leaves 1, so row 2 is refused.
  struct Case {
    const char* what;
    int32_t points[8];
    uint64_t budget;
    std::vector<std::array<int32_t, 4>> lines;  // their ends
  };
  // Crossed: row i runs from (i, i) to (64 - i, i), |64 - 2i| + 1 pixels long, shortest in the middle.
  // Sheared: row i runs from (i, i) to (i + 15, i), 16 pixels: 2 chunks that need 3 left.
  const Case cases[] = {
      {"crossed, one chunk", {0, 0, 64, 0, 0, 64, 64, 64}, 1, {{29, 29, 35, 29}}},
      {"crossed, two chunks", {0, 0, 64, 0, 0, 64, 64, 64}, 2, {{25, 25, 39, 25}}},
      {"sheared, two chunks", {0, 0, 15, 0, 79, 64, 64, 64}, 2, {}},
      {"sheared, three chunks", {0, 0, 15, 0, 79, 64, 64, 64}, 3, {{0, 0, 15, 0}}},
      {"sheared, five chunks", {0, 0, 15, 0, 79, 64, 64, 64}, 5, {{0, 0, 15, 0}, {1, 1, 16, 1}}},
  };
  for (const Case& c : cases) {
    Prim prim;
    prim.kind = 1;
    const int32_t clip[4] = {0, 0, kKex1XLimit, kKex1YLimit};
    std::copy(clip, clip + 4, prim.sys_clip);
    Kex1Point v[4];
    for (int32_t i = 0; i < 4; ++i) v[i] = {c.points[2 * i], c.points[2 * i + 1]};
    Kex1Lists lists;
    // The quad's lines refer to the last primitive in the lists, so it must be there before they
    // are emitted.
    lists.primitives.push_back(prim);
    kex1_quad_lines(lists, prim, v, nullptr, Kex1Rows::kNative, kKex1XLimit, kKex1YLimit, c.budget);
    ASSERT_EQ(lists.lines.size(), c.lines.size()) << c.what;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const auto& e = c.lines[i];
      EXPECT_TRUE(same_ends(lists.lines[i], e[0], e[1], e[2], e[3])) << c.what << ", line " << i;
    }
  }
}

TEST(Kex1NativeSink, TextureRowsOfScaledSprites) {
  struct Case {
    const char* what;
    // The lower corner, inclusive, so the sprite is yc + 1 lines high.
    int32_t yc;
    uint32_t flip;
    std::vector<uint32_t> rows;
  };
  const Case cases[] = {
      {"16 lines drawn 8 high", 7, 0, {1, 3, 5, 7, 9, 11, 13, 15}},
      {"16 lines drawn 8 high, flipped", 7, 2, {15, 13, 11, 9, 7, 5, 3, 1}},
      {"16 lines drawn 32 high",
       31,
       0,
       {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15}},
      {"16 lines drawn 32 high, flipped",
       31,
       2,
       {15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0}},
      {"16 lines drawn 16 high", 15, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) {
    Kex1Table t;
    t.put(0, test::kex1_scaled(0, 0, 0, 7, c.yc, 8, 16, 0, 0).flip(c.flip));
    t.put(32, test::kex1_end());
    std::vector<uint32_t> rows;
    for (const Line& l : lines_of(t)) rows.push_back(l.ty);
    EXPECT_EQ(rows, c.rows) << c.what;
  }
  Kex1Table polygon;
  polygon.put(0, test::kex1_quad(4, {0, 0, 7, 0, 7, 7, 0, 7}, 0));
  polygon.put(32, test::kex1_end());
  for (const Line& l : lines_of(polygon)) EXPECT_EQ(l.ty, 0u) << "a polygon has no texture rows";
}

// The left edge runs from A to D, black to white, and the right edge from B to C, white to black,
// so g1 is g0 in reverse. Four rows split the 32 levels into bands of 8 and each row takes its
// band's middle, so pure black and white are not reached.
TEST(Kex1NativeSink, GouraudColoursAlongTheEdges) {
  Kex1Table t;
  Kex1Cmd c = test::kex1_quad(4, {0, 0, 5, 0, 5, 3, 0, 3}, 0x8000);
  c.pmod = 4;
  c.gouraud = 0x2000;
  t.gouraud(0x2000, 0x0000, 0x7FFF, 0x0000, 0x7FFF);  // A black, B white, C black, D white
  t.put(0, c);
  t.put(32, test::kex1_end());
  const auto lines = lines_of(t);
  ASSERT_EQ(lines.size(), 4u);
  const uint32_t up[4] = {0x1084, 0x318C, 0x5294, 0x739C};  // 4, 12, 20, 28 in every channel
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].g0, up[i]) << "line " << i;
    EXPECT_EQ(lines[i].g1, up[3 - i]) << "line " << i;
  }
}

// An edge takes one step per pixel of its longer axis and rounds the other axis to the nearest:
// from (0, 0) to (3, 1), y is 1/3 at step 1 and 2/3 at step 2, giving 0 and 1. Walked backwards it
// passes through the same pixels.
TEST(Kex1Lines, EdgePointsAndGouraudInterpolation) {
  struct Point {
    Kex1Point s, e;
    int32_t step;
    Kex1Point at;
  };
  const Point points[] = {
      {{0, 0}, {3, 1}, 0, {0, 0}}, {{0, 0}, {3, 1}, 1, {1, 0}},  {{0, 0}, {3, 1}, 2, {2, 1}},
      {{0, 0}, {3, 1}, 3, {3, 1}}, {{3, 1}, {0, 0}, 1, {2, 1}},  {{3, 1}, {0, 0}, 2, {1, 0}},
      {{0, 0}, {1, 3}, 2, {1, 2}}, {{0, 0}, {-1, -3}, 2, {-1, -2}}, {{5, 5}, {5, 5}, 0, {5, 5}},
      {{0, 0}, {2, 2}, 1, {1, 1}},
  };
  for (const Point& p : points) {
    EXPECT_EQ(kex1_edge_point(p.s, p.e, p.step), p.at)
        << "(" << p.s.x << ", " << p.s.y << ")-(" << p.e.x << ", " << p.e.y << ") step " << p.step;
  }

  struct Colour {
    uint32_t a, b;
    int32_t step, length;
    uint32_t out;
  };
  // With more levels than steps the ends are set inwards (4 and 28); with more steps than levels
  // they are met exactly, and the midpoint 1.5 becomes 1 in both directions. Length 0 gives the
  // middle, 16, without a division by zero. The last two rows check that a channel does not spill
  // into its neighbours.
  const Colour colours[] = {
      {0x0000, 0x7FFF, 0, 3, 0x1084}, {0x0000, 0x7FFF, 1, 3, 0x318C}, {0x0000, 0x7FFF, 2, 3, 0x5294},
      {0x0000, 0x7FFF, 3, 3, 0x739C}, {0x7FFF, 0x0000, 0, 3, 0x739C}, {0x7FFF, 0x0000, 3, 3, 0x1084},
      {0, 3, 0, 40, 0},               {0, 3, 20, 40, 1},              {0, 3, 40, 40, 3},
      {3, 0, 0, 40, 3},               {3, 0, 20, 40, 1},              {3, 0, 40, 40, 0},
      {0, 31, 0, 0, 16},              {31, 0, 0, 0, 16},              {0x4210, 0x4210, 5, 9, 0x4210},
      {3 << 10, 0, 20, 40, 1 << 10},  {0, 3 << 5, 20, 40, 1 << 5},
  };
  for (const Colour& c : colours) {
    EXPECT_EQ(kex1_gouraud(c.a, c.b, c.step, c.length), c.out)
        << std::hex << c.a << " to " << c.b << std::dec << " step " << c.step << " of " << c.length;
  }
}

// A line that only touches the clip is kept whole: from x 100 to 120 all 21 pixels are listed, in
// 3 chunks, though one is inside. The budget test is stricter than the count, so 8 pixels would
// list one chunk but are refused when one is left.
TEST(Kex1Lines, EmissionDropsLinesOutsideTheClipOrPastTheBudget) {
  Prim prim;
  const int32_t clip[4] = {0, 0, 100, 100};
  std::copy(clip, clip + 4, prim.sys_clip);
  struct Case {
    const char* what;
    Kex1Point a, b;
    uint64_t budget;
    size_t chunks;  // 0: dropped
  };
  const Case cases[] = {
      {"inside, 17 pixels", {0, 5}, {16, 5}, kKex1ChunkBudget, 3},
      {"touching the clip's right edge", {100, 5}, {120, 5}, kKex1ChunkBudget, 3},
      {"right of the clip", {101, 5}, {120, 5}, kKex1ChunkBudget, 0},
      {"touching x 0 from the left", {-10, 5}, {0, 5}, kKex1ChunkBudget, 2},
      {"left of x 0", {-10, 5}, {-1, 5}, kKex1ChunkBudget, 0},
      {"above y 0", {5, -3}, {9, -1}, kKex1ChunkBudget, 0},
      {"below the clip", {5, 101}, {5, 140}, kKex1ChunkBudget, 0},
      {"7 pixels in a budget of one chunk", {0, 0}, {6, 0}, 1, 1},
      {"8 pixels in a budget of one chunk", {0, 0}, {7, 0}, 1, 0},
  };
  for (const Case& c : cases) {
    Kex1Lists lists;
    // A new line refers to the last entry, index 2 here; the prim passed in supplies the clip.
    lists.primitives.resize(3);
    emit_kex1_line(lists, prim, c.a, c.b, 7, 1, 2, kKex1XLimit, kKex1YLimit, c.budget);
    ASSERT_EQ(lists.chunks.size(), c.chunks) << c.what;
    if (c.chunks == 0) {
      EXPECT_TRUE(lists.lines.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(lists.lines.size(), 1u) << c.what;
    EXPECT_EQ(lists.lines[0].prim, 2u) << c.what;
    EXPECT_EQ(lists.lines[0].ty, 7u);
    EXPECT_EQ(lists.lines[0].g1, 2u);
    // Chunks cover 8 steps each, so 17 pixels start at steps 0, 8 and 16.
    for (size_t i = 0; i < c.chunks; ++i) EXPECT_EQ(lists.chunks[i].first_step, 8 * i) << c.what;
  }
  // The budget counts the chunks already listed.
  Kex1Lists full;
  // Seven pixels need one chunk: with 10 listed, a budget of 10 refuses the line and 11 takes it.
  full.primitives.resize(1);
  full.chunks.resize(10);
  emit_kex1_line(full, prim, {0, 0}, {6, 0}, 0, 0, 0, kKex1XLimit, kKex1YLimit, 10);
  EXPECT_TRUE(full.lines.empty());
  emit_kex1_line(full, prim, {0, 0}, {6, 0}, 0, 0, 0, kKex1XLimit, kKex1YLimit, 11);
  EXPECT_EQ(full.lines.size(), 1u);
}

}  // namespace
}  // namespace kelvarn::gfx
