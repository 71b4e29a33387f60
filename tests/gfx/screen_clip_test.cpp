// The host re-run of the game's screen clip: the crossing arithmetic, the clip's cases against the
// game's tables, and the check of captured commands against it.
#include <gtest/gtest.h>

#include <vector>

#include "clip_fixture.h"
#include "gfx/game_patterns.h"
#include "gfx/reclip.h"
#include "gfx/screen_clip.h"
#include "machine/guest_math.h"

namespace kelvarn::gfx {
namespace {

using Point = std::pair<int32_t, int32_t>;

// Turns a packed point back into signed coordinates, so that a failed comparison shows x and y and
// not one 32-bit word.
Point unpack(uint32_t p) { return {point_x(p), point_y(p)}; }

// The four corners of the command at byte `at` of a buffer.
std::vector<Point> corners_at(const CommandArea& b, size_t at) {
  // The corners take bytes 12 to 27 of a command, four bytes each in big-endian order. Commands
  // lie 32 bytes apart, so `at` is 0, 32 or 64 for the first, second and third.
  std::vector<Point> out;
  for (size_t i = 0; i < 4; ++i) out.push_back(unpack(orv::load_be32(&b[at + 12 + 4 * i])));
  return out;
}

// One cut of the line from p to q. `edge` is a y for the horizontal cuts and an x for the vertical
// ones, and that coordinate of `expected` equals it.
struct CutCase {
  const char* name;
  Point p, q;
  int32_t edge;
  Point expected;
};

// The ordinary case is 300 + (200 - 300) * (120 - 50) / (300 - 50) = 300 - 28 = 272. In the
// wrapping case the x difference 60000 becomes -5536 in 16 bits; -5536 * 60 / 100 truncates to
// -3321, and -30000 - 3321 wraps to 32215. Equal y leaves nothing to divide by: the sign of (p.y -
// edge) * (q.x - p.x) decides, giving p.x - 1 for zero or above and p.x below zero. The three
// cases have the products 150, 0 and -300.
TEST(ClipCutTest, HorizontalCutsFollowTheGamesArithmetic) {
  const CutCase cases[] = {
      {"ordinary", {300, 50}, {200, 300}, 120, {272, 120}},
      {"ends swapped", {200, 300}, {300, 50}, 120, {272, 120}},
      {"quotient truncated toward zero", {0, 0}, {7, 3}, 2, {4, 2}},    // 14 / 3
      {"negative quotient truncated", {10, 0}, {0, 3}, 2, {4, 2}},      // 10 - 20 / 3
      {"16-bit differences and result wrap", {-30000, 0}, {30000, 100}, 60, {32215, 60}},
      {"equal y, product above 0", {10, 5}, {0, 5}, 20, {9, 20}},
      {"equal y, product 0", {10, 5}, {30, 5}, 5, {9, 5}},
      {"equal y, product below 0", {10, 5}, {30, 5}, 20, {10, 20}},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unpack(cut_at_y(pack_point(c.p.first, c.p.second), pack_point(c.q.first, c.q.second), c.edge)), c.expected);
  }
}

// The starting end matters because the quotient is truncated. From (-300, 0) the cut at -176 is
// 124 * -50 / 300 = -20; from (0, -50) it would be -50 + 29 = -21. Sorting the ends first makes
// both argument orders agree, so two polygons sharing an edge get the same cut.
TEST(ClipCutTest, VerticalCutsReckonFromTheSmallerPackedPoint) {
  const CutCase cases[] = {
      {"ordinary", {100, 50}, {300, 50}, 176, {176, 50}},
      {"quotient truncated toward zero", {0, -50}, {-300, 0}, -176, {-176, -20}},  // -20.67
      {"ends swapped", {-300, 0}, {0, -50}, -176, {-176, -20}},
      // Equal x: the packed order puts (100, 5) first although its y is the larger.
      {"equal x, product below 0", {100, -5}, {100, 5}, 50, {50, 5}},
      {"equal x, product above 0", {100, -5}, {100, 5}, 150, {150, 4}},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unpack(cut_at_x(pack_point(c.p.first, c.p.second), pack_point(c.q.first, c.q.second), c.edge)), c.expected);
  }
}

// The pattern bits act as a byte offset into a table of 16-bit words. The write at +8 therefore
// changes the answer for 0x08 and leaves 0x0A, the next word, as it was. A mapping kept from an
// earlier read would fail the check after the write.
TEST_F(ClipTest, PatternTablesAreReadFromGuestMemory) {
  EXPECT_EQ(capture_pattern(0x00), kPlainPattern);
  EXPECT_EQ(capture_pattern(0x03), (CornerPattern{0, 0, 1, 2}));  // bit 0 is no pattern bit
  EXPECT_EQ(capture_pattern(0x08), (CornerPattern{0, 1, 2, 0}));
  EXPECT_EQ(second_window_pattern(0x04), (CornerPattern{0, 1, 1, 2}));
  EXPECT_EQ(second_window_pattern(0x06), (CornerPattern{0, 1, 2, 2}));
  m.write16(0x06018D78 + 8, 44);  // the game's table changed: the mapping follows
  EXPECT_EQ(capture_pattern(0x08), (CornerPattern{0, 1, 2, 2}));
  EXPECT_EQ(capture_pattern(0x0A), kPlainPattern);
}

constexpr uint16_t kSecondWindow = 0x40;  // attribute bit 6

// `units` counts four for each 32-byte command, so 4, 8 and 12 mean one, two and three commands,
// and 0 means that nothing is to be drawn.
struct ReclipResult {
  uint32_t units;
  CommandArea buffer;
};

// Clips with the game's window unless told otherwise, and in exact mode, the final `true`. The
// buffer goes in zeroed and still equals the template when no command results, so tests can
// compare untouched bytes with clip_template().
ReclipResult reclip(const CapturePolygon& p, int32_t wx = kGameWindowX, int32_t wy = kGameWindowY,
                    int32_t second_x = 300, int32_t second_y = 200) {
  ReclipResult r{0, {}};
  r.units = reclip_polygon(p, wx, wy, second_x, second_y, r.buffer, true);
  return r;
}

// The window's edges belong to it: (176, 120) and (-176, -120) lie exactly on its corners and
// count as inside.
TEST_F(ClipTest, PolygonInsideIsOneCommandWithPreClippingOff) {
  const ReclipResult r = reclip(clipped_polygon({{-10, -10}, {10, -10}, {176, 120}, {-176, -120}}));
  EXPECT_EQ(r.units, 4u);
  EXPECT_EQ(r.buffer[4], 0x08);  // bits 1 and 2 cleared, bit 3 set
  EXPECT_EQ(corners_at(r.buffer, 0), (std::vector<Point>{{-10, -10}, {10, -10}, {176, 120}, {-176, -120}}));
  EXPECT_EQ(r.buffer[0], 0x35);
}

// A command always has four corners, so a triangle must repeat one. This pattern repeats A as the
// fourth.
TEST_F(ClipTest, TriangleInsideIsWrittenThroughThePointPattern) {
  const ReclipResult r = reclip(clipped_polygon({{10, 10}, {20, 10}, {15, 20}}, 0x0800));  // pattern word 58
  EXPECT_EQ(r.units, 4u);
  EXPECT_EQ(corners_at(r.buffer, 0), (std::vector<Point>{{10, 10}, {20, 10}, {15, 20}, {10, 10}}));
}

// The first polygon ends one dot left of the window, at -177. The triangle starts one dot below
// it, at 121; two of its corners are within the 300 by 200 second window, but that does not make
// it visible.
TEST_F(ClipTest, PolygonWhollyOutsideGivesNothingAndKeepsTheTemplate) {
  for (const CapturePolygon& p : {clipped_polygon({{-400, 0}, {-177, 0}, {-177, 50}, {-400, 50}}),
                                  clipped_polygon({{0, 121}, {50, 121}, {50, 300}}, 0x0040)}) {
    const ReclipResult r = reclip(p);
    EXPECT_EQ(r.units, 0u);
    EXPECT_EQ(r.buffer, clip_template());
  }
}

TEST_F(ClipTest, QuadCutByOneCornerOfTheWindowIsTwoLinkedCommands) {
  const ReclipResult r = reclip(clipped_polygon({{100, 50}, {300, 50}, {200, 300}, {50, 100}}));
  ASSERT_EQ(r.units, 8u);
  // Five points are left: (100, 50), (176, 50), (176, 120), (65, 120) and (50, 100). Counted from
  // 0, the first command takes 0, 1, 3, 4 and the second 1, 2, 3, with 3 repeated to fill its
  // fourth corner.
  EXPECT_EQ(corners_at(r.buffer, 0), (std::vector<Point>{{100, 50}, {176, 50}, {65, 120}, {50, 100}}));
  EXPECT_EQ(corners_at(r.buffer, 32), (std::vector<Point>{{176, 50}, {176, 120}, {65, 120}, {65, 120}}));
  EXPECT_EQ(r.buffer[0], 0x05);   // jump select cleared: links on to the next command
  EXPECT_EQ(r.buffer[32], 0x35);  // the last keeps the template's
  // The second command starts as a copy of the first's bytes 0-11; exact leaves its 28-31 alone.
  for (size_t i = 1; i < 12; ++i) EXPECT_EQ(r.buffer[32 + i], r.buffer[i]) << i;
  EXPECT_EQ(r.buffer[32 + 28], clip_template()[32 + 28]);
  EXPECT_EQ(r.buffer[64], clip_template()[64]);  // no third command

  // Outside exact mode the second command also shares bytes 28-31 with the first, where exact mode
  // leaves the template's.
  CommandArea loose{};
  EXPECT_EQ(reclip_polygon(clipped_polygon({{100, 50}, {300, 50}, {200, 300}, {50, 100}}), kGameWindowX,
                           kGameWindowY, 300, 200, loose, false),
            8u);
  for (size_t i = 28; i < 32; ++i) EXPECT_EQ(loose[32 + i], loose[i]) << i;
}

TEST_F(ClipTest, FinalPointsAreSplitByTheGamesTable) {
  // `flip` is XORed into the template's 0x04 in byte 1 of every command. It follows the corner the
  // clip starts from: 0 for A, 0x10 for B, 0x20 for D and 0x30 for C, so that the texture stays in
  // place when the corners are reordered.
  struct Case {
    const char* name;
    std::vector<Point> corners;
    std::vector<std::vector<Point>> commands;
    uint8_t flip;
  };
  // The split depends on the second corner as well as on the point count. With five points and B
  // off the window the commands take 0, 1, 3, 4 and 1, 2, 3, 3; with B on it they take 0, 1, 2, 4
  // and 2, 3, 4, 4. Seven and eight points need three commands.
  const Case cases[] = {
      // Every corner off: the nearest by distance (D on a tie) starts the clip.
      {"covering quad, 4 points", {{-300, -300}, {300, -300}, {300, 300}, {-300, 300}},
       {{{176, -120}, {-176, -120}, {-176, 120}, {176, 120}}}, 0x20},
      {"triangle, 5 points, B off", {{-100, -100}, {250, -100}, {100, 200}},
       {{{-100, -100}, {176, -100}, {140, 120}, {46, 120}}, {{176, -100}, {176, 48}, {140, 120}, {140, 120}}}, 0},
      {"5 points, B on", {{0, 0}, {100, 0}, {300, 50}, {0, 100}},
       {{{0, 0}, {100, 0}, {176, 19}, {0, 100}}, {{176, 19}, {176, 71}, {0, 100}, {0, 100}}}, 0},
      {"6 points, B on", {{0, 0}, {100, 0}, {300, 50}, {0, 200}},
       {{{0, 0}, {100, 0}, {176, 19}, {0, 120}}, {{0, 120}, {176, 19}, {176, 112}, {160, 120}}}, 0},
      {"7 points", {{0, -150}, {250, 0}, {0, 150}, {-100, 0}},
       {{{-100, 0}, {-20, 120}, {176, -45}, {50, -120}},
        {{-20, 120}, {50, 120}, {176, 45}, {176, -45}},
        {{-100, 0}, {50, -120}, {-20, -120}, {-20, -120}}},
       0x20},
      {"8 points", {{0, -200}, {300, 0}, {0, 200}, {-300, 0}},
       {{{-120, 120}, {-176, 82}, {120, -120}, {176, -83}},
        {{-176, 82}, {-176, -82}, {-120, -120}, {120, -120}},
        {{-120, 120}, {176, -83}, {176, 83}, {120, 120}}},
       0x30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second window as large as the screen: its clip starts from the first corner on it.
    CapturePolygon p = c.corners.size() == 3
                           ? clipped_polygon({c.corners[0], c.corners[1], c.corners[2]}, kSecondWindow)
                           : clipped_polygon({c.corners[0], c.corners[1], c.corners[2], c.corners[3]}, kSecondWindow);
    const ReclipResult r = reclip(p, kGameWindowX, kGameWindowY, kGameWindowX, kGameWindowY);
    ASSERT_EQ(r.units, 4 * c.commands.size());
    for (size_t i = 0; i < c.commands.size(); ++i) {
      EXPECT_EQ(corners_at(r.buffer, 32 * i), c.commands[i]) << i;
      EXPECT_EQ(r.buffer[32 * i], i + 1 == c.commands.size() ? 0x35 : 0x05) << i;
      EXPECT_EQ(r.buffer[32 * i + 1], 0x04 ^ c.flip) << i;
    }
  }
}

TEST_F(ClipTest, OnlyTheSecondWindowsClipStartsFromTheFirstCornerOnTheWindow) {
  // A off the window, B on it: the second window's clip runs over B, A, D, C with the texture
  // flipped; the screen's clip keeps A first, as the game's screen clip driver does.
  const ReclipResult second = reclip(clipped_polygon({{-300, 0}, {0, -50}, {50, 50}, {-50, 50}}, kSecondWindow),
                                     kGameWindowX, kGameWindowY, kGameWindowX, kGameWindowY);
  // Starting from B puts A, which is off the window, in second place, so the five points are split
  // as in the "B off" case.
  ASSERT_EQ(second.units, 8u);
  EXPECT_EQ(corners_at(second.buffer, 0), (std::vector<Point>{{0, -50}, {-176, -20}, {-50, 50}, {50, 50}}));
  EXPECT_EQ(corners_at(second.buffer, 32), (std::vector<Point>{{-176, -20}, {-176, 24}, {-50, 50}, {-50, 50}}));
  EXPECT_EQ(second.buffer[1], 0x04 ^ 0x10);
  EXPECT_EQ(second.buffer[33], 0x04 ^ 0x10);

  // The same corners without the second window attribute. A stays first and B, second, is on the
  // window, so the other five-point split applies.
  const ReclipResult screen = reclip(clipped_polygon({{-300, 0}, {0, -50}, {50, 50}, {-50, 50}}));
  ASSERT_EQ(screen.units, 8u);
  EXPECT_EQ(corners_at(screen.buffer, 0), (std::vector<Point>{{-176, -20}, {0, -50}, {50, 50}, {-176, 24}}));
  EXPECT_EQ(corners_at(screen.buffer, 32), (std::vector<Point>{{50, 50}, {-50, 50}, {-176, 24}, {-176, 24}}));
  EXPECT_EQ(screen.buffer[1], 0x04);
  EXPECT_EQ(screen.buffer[33], 0x04);
}

TEST_F(ClipTest, SecondWindowTakesWholeCommandsWithAChosenFirstCorner) {
  struct Case {
    const char* name;
    std::vector<Point> corners;
    std::vector<Point> expected;
    uint8_t flip;
  };
  // No corner passes the 300 by 200 second window, so none is cut, even those past the screen's
  // 176. In the tied case A gives 180 + 130 = 310 and D 185 + 125 = 310, and the command starts at
  // D. In the last case D gives only 275, and the command starts at A.
  const Case cases[] = {
      {"B the first corner on the window", {{-200, 0}, {0, -50}, {50, 50}, {-50, 50}},
       {{0, -50}, {-200, 0}, {-50, 50}, {50, 50}}, 0x10},
      // All off: A's distance takes its x with its sign (130 - 200), so D stays the choice.
      {"all off, D not the nearest", {{-200, -130}, {200, -130}, {200, 130}, {-170, 130}},
       {{-170, 130}, {200, 130}, {200, -130}, {-200, -130}}, 0x20},
      {"all off, D tied with the nearest", {{180, -130}, {-200, -130}, {-200, 130}, {185, 125}},
       {{185, 125}, {-200, 130}, {-200, -130}, {180, -130}}, 0x20},
      {"all off, D strictly the nearest", {{180, -130}, {-200, -130}, {-200, 130}, {150, 125}},
       {{180, -130}, {-200, -130}, {-200, 130}, {150, 125}}, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePolygon p = clipped_polygon({c.corners[0], c.corners[1], c.corners[2], c.corners[3]}, 0x0040);
    const ReclipResult r = reclip(p);
    ASSERT_EQ(r.units, 4u);
    EXPECT_EQ(corners_at(r.buffer, 0), c.expected);
    EXPECT_EQ(r.buffer[1], 0x04 ^ c.flip);
    EXPECT_EQ(r.buffer[4], 0x06);  // user clipping stays as prepared
  }
}

TEST_F(ClipTest, SecondWindowTriangleTakesTheSecondPatternTable) {
  // Pattern bits 1 in both tables: A A B C; B is the first corner on the window.
  const ReclipResult r = reclip(clipped_polygon({{-200, 0}, {0, -50}, {50, 50}}, 0x0240));
  ASSERT_EQ(r.units, 4u);
  // Corners A A B C rotated by choice 2: C D A B.
  EXPECT_EQ(corners_at(r.buffer, 0), (std::vector<Point>{{0, -50}, {50, 50}, {-200, 0}, {-200, 0}}));
  EXPECT_EQ(r.buffer[1], 0x04 ^ 0x30);
}

// B at x = 400 is past the second window, so this polygon is cut, and at that window's 300 rather
// than the screen's 176.
TEST_F(ClipTest, PolygonPastTheSecondWindowIsClippedAgainstIt) {
  const ReclipResult r = reclip(clipped_polygon({{100, 50}, {400, 50}, {300, 400}, {50, 100}}, 0x0040));
  EXPECT_EQ(r.units, 8u);
  EXPECT_EQ(corners_at(r.buffer, 0)[1], (Point{300, 50}));
}

// A convex quad cut by four edges has at most eight points, but one that crosses itself can have
// more. The work is filled by hand because the test also reads the number of final points, which
// reclip does not return.
TEST_F(ClipTest, MoreClipPointsThanTheSplitTableHoldsGiveNothing) {
  ClipWork w;
  w.out = clip_template();
  w.win_x = kGameWindowX;
  w.win_y = kGameWindowY;
  const Point bow_tie[] = {{-1323, 430}, {411, -472}, {-1789, 1443}, {973, -492}};
  for (size_t i = 0; i < 4; ++i) {
    w.points[i] = pack_point(bow_tie[i].first, bow_tie[i].second);
    w.codes[i] = kClipOffWindow;
  }
  EXPECT_EQ(clip_polygon(w, 4, 0), 0u);
  EXPECT_EQ(w.final_points.size, 9u);
}

// With the game's own table this quad gives 8 units. The changed word must make the whole polygon
// give none.
TEST_F(ClipTest, SplitWordsOutsideTheTableGiveNothing) {
  write_words(0x0601A35C, {{5, 77}});
  EXPECT_EQ(reclip(clipped_polygon({{100, 50}, {300, 50}, {200, 300}, {50, 100}})).units, 0u);
}

TEST_F(ClipTest, OtherWindowsRecomputeTheOffWindowBitOnly) {
  CapturePolygon p = clipped_polygon({{-200, 0}, {0, -50}, {300, 50}, {-50, 110}});
  p.clip_codes = {0x05, 0x02, 0x04, 0x00};
  EXPECT_EQ(clip_codes_for_window(p, kGameWindowX, kGameWindowY), p.clip_codes);
  // Bit 2 is the off-window bit. At 240 by 100, A at x = -200 comes on, 0x05 to 0x01, and D at y =
  // 110 goes off, 0x00 to 0x04. The other bits stay as captured.
  EXPECT_EQ(clip_codes_for_window(p, 240, 100), (std::array<uint8_t, 4>{0x01, 0x02, 0x04, 0x04}));
  // Wider, A is on the window: the clip starts at A and leaves the texture unflipped.
  const ReclipResult r = reclip(p, 240, 120);
  ASSERT_NE(r.units, 0u);
  EXPECT_EQ(corners_at(r.buffer, 0)[0], (Point{-200, 0}));
  EXPECT_EQ(r.buffer[1], 0x04);
}

TEST_F(ClipTest, CapturedCommandsAreCheckedAgainstTheHostClip) {
  FrameCapture frame;
  CapturePolygon base = clipped_polygon({{100, 50}, {300, 50}, {200, 300}, {50, 100}});
  // The same second window that reclip passes by default, so the stored commands and the check
  // start from equal input.
  base.second_window_x = 300;
  base.second_window_y = 200;
  base.units = uint8_t(reclip(base).units);
  base.commands = reclip(base).buffer;

  // Bytes 2 and 3 of a command hold its link, which the comparison passes over, so this polygon
  // still counts as equal.
  CapturePolygon link_differs = base;
  link_differs.commands[2] ^= 0xFF;
  link_differs.commands[32 + 3] ^= 0x01;
  CapturePolygon corner_differs = base;
  corner_differs.commands[32 + 12] ^= 0x01;
  CapturePolygon units_differ = base;
  units_differ.units = 4;
  // This polygon and `plain` keep the wrong corner but must be skipped, one for not being in the
  // table and the other for not being clipped.
  CapturePolygon not_inserted = corner_differs;
  not_inserted.in_table = 0;
  CapturePolygon plain = corner_differs;
  plain.clipped = 0;
  frame.polygons = {base, link_differs, corner_differs, units_differ, not_inserted, plain};

  const CommandCheck check = check_capture_commands(frame);
  // Compared are `base`, `link_differs`, `corner_differs` and `units_differ`; the first two are
  // equal.
  EXPECT_EQ(check.compared, 4u);
  EXPECT_EQ(check.equal, 2u);
}

}  // namespace
}  // namespace kelvarn::gfx
