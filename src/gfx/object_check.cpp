/*
 * Compares the polygons the game made for object models with those the host made for the same
 * models, and sorts the outcome into process-wide counts. A captured polygon is matched, has no
 * host polygon of its model, or is unmatched; an unmatched one is then put through the game's
 * facing test in float to find a likely reason. The counts accumulate over frames until they are
 * reset, and they also limit how many details are printed.
 */
#include "gfx/object_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "gfx/facing_test.h"
#include "gfx/host_counters.h"
#include "gfx/host_environment.h"
#include "gfx/host_readers.h"
#include "gfx/polygon_match.h"

namespace kelvarn::gfx {
namespace {

ObjectCheckCounts g_counts;

constexpr double kTolerance = 1.0 / 256;
constexpr uint32_t kSignTest = 0x06018DAA;  // the game's self-patched facing test
constexpr uint16_t kFacingTest = 0x0010;
// Rounding moves a point by at most half a dot in x and in y, so by at most the square root of
// 0.5, about 0.70711; the constant lies just above that.
constexpr double kRoundingBound = 0.7072;  // half a dot's diagonal, per unit of the perimeter
constexpr uint64_t kPrintedFloatCulls = 5, kPrintedLargeCrosses = 9, kPrintedFailures = 6, kSummaryEvery = 100;

using ull = unsigned long long;

// Vertices are required because explain and print_failure read them. The model is looked up by its
// serial, not by its address, so a polygon whose serial is not in the list is left out even if the
// host drew the same model.
bool examined(const CapturePolygon& p, const std::vector<uint32_t>& objects) {
  return !p.part_model && !p.point_list && p.has_vertices && !p.host_drawn && p.cut_serial == 0 &&
         std::find(objects.begin(), objects.end(), p.model_serial) != objects.end();
}

// Slot k's screen point as the game holds it: x in the high half, y in the low half.
int64_t screen_x(const CapturePolygon& p, size_t k) { return int16_t(p.screen_words[k] >> 16); }
// The 16-bit casts keep the sign: the word 0x0005FFF0 gives x 5 and y -16.
int64_t screen_y(const CapturePolygon& p, size_t k) { return int16_t(p.screen_words[k]); }

// The game kept a polygon of a model the host drew, the host did not make it and the float facing
// test drops it: how far the game's whole-dot cross is from zero, and whether rounding explains it.
void count_float_cull(const CapturePolygon& p, double cross, const std::array<std::array<double, 3>, 3>& corners,
                      uint16_t sign_test) {
  ++g_counts.float_culls;
  // Twice the signed area of the triangle in whole dots: (0,0), (4,0), (4,3) give 0 * 0 + 3 * 4 =
  // 12, and corners on one line give 0. The 64-bit operands hold any product of two 16-bit
  // differences.
  const int64_t game_cross = (screen_x(p, 2) - screen_x(p, 1)) * (screen_y(p, 0) - screen_y(p, 1)) +
                             (screen_y(p, 2) - screen_y(p, 1)) * (screen_x(p, 1) - screen_x(p, 0));
  const uint64_t size = uint64_t(game_cross < 0 ? -game_cross : game_cross);
  ++g_counts.game_cross[std::min<uint64_t>(size, 4)];
  g_counts.largest_cross = std::max(g_counts.largest_cross, cross);
  double sx[3], sy[3];
  for (size_t k = 0; k < 3; ++k) {
    // Dividing by z cancels the 16.16 scale, so raw values give dots: x 2.0 and z 10.0 at focal
    // 200 give 40. explain has already turned away z at or below zero.
    sx[k] = corners[k][0] * p.focal / corners[k][2];
    sy[k] = -corners[k][1] * p.focal / corners[k][2];
  }
  double perimeter = 0;
  for (size_t k = 0; k < 3; ++k) perimeter += std::hypot(sx[(k + 1) % 3] - sx[k], sy[(k + 1) % 3] - sy[k]);
  // The tolerated cross grows with the triangle's outline, since moving a corner changes the area
  // in proportion to the edge opposite it. A perimeter of 20 dots allows 0.7072 * 21, about 14.85.
  if (std::fabs(cross) > kRoundingBound * (perimeter + 1)) {
    ++g_counts.past_rounding_bound;
    std::fprintf(stderr, "object check: a whole-dot-safe float cull the game keeps: model %08x cross %.3f\n", p.model,
                 cross);
  }
  // Both counts already include this polygon. After the first five culls, only those with a game
  // cross of 4 or more are printed, and only while their bucket holds fewer than nine.
  if (g_counts.float_culls <= kPrintedFloatCulls || (size > 3 && g_counts.game_cross[4] < kPrintedLargeCrosses))
    std::fprintf(stderr,
                 "float cull (game keeps): model %08x attr %04x test %04x focal %.0f cross_f %.3f game cross %lld; "
                 "screen game (%d,%d) (%d,%d) (%d,%d), float (%.2f,%.2f) (%.2f,%.2f) (%.2f,%.2f)\n",
                 p.model, unsigned(p.attribute), unsigned(sign_test), double(p.focal), cross,
                 static_cast<long long>(game_cross), int(screen_x(p, 0)), int(screen_y(p, 0)), int(screen_x(p, 1)),
                 int(screen_y(p, 1)), int(screen_x(p, 2)), int(screen_y(p, 2)), sx[0], sy[0], sx[1], sy[1], sx[2],
                 sy[2]);
}

// Why the host may not have made a polygon the game kept: the game's facing test on vertex slots
// 0 to 2, redone in float.
void explain(const CapturePolygon& p) {
  // The reasons are tried in order and each return ends the search, so a polygon adds to at most
  // one of the three reason counts. One that the float test would also keep adds to none, so the
  // reasons may sum to less than not_matched.
  if (!(p.attribute & kFacingTest)) {
    ++g_counts.no_cull_bit;
    return;
  }
  std::array<std::array<double, 3>, 3> corners;
  for (size_t k = 0; k < 3; ++k) {
    const CaptureVertex& v = p.vertices[k];
    // A corner with z at or below zero cannot be projected, so the test stops before any division.
    // Only slots 0 to 2 are looked at, as in the facing test.
    if (v.z <= 0) {
      ++g_counts.behind;
      return;
    }
    corners[k] = {v.x, v.y, v.z};
  }
  // The test is read from the game's work RAM at each use because the game patches it; the value
  // is the one standing when the check runs.
  const uint16_t sign_test = uint16_t(read_work16(kSignTest));
  const double cross = float_facing_cross(corners, p.focal);
  if (faces_away(cross, sign_test)) count_float_cull(p, cross, corners, sign_test);
}

// The captured corners go through the pattern, which maps drawing corners to vertex slots: with
// pattern 3210, A is slot 3 and C is slot 1. The mask keeps the index within the four slots. Host
// vertices are taken in their own order.
void print_failure(const CapturePolygon& p, const HostPolygon& h) {
  const auto corner = [&](size_t k) { return p.vertices[p.pattern[k] & 3]; };
  const CaptureVertex a = corner(0), c = corner(2);
  std::fprintf(stderr,
               "object check: model %08x captured poly (clipped %d, tri %d, attr %04x, pattern %d%d%d%d) A %.3f %.3f "
               "%.3f, host A %.3f %.3f %.3f; C %.3f %.3f %.3f, host C %.3f %.3f %.3f\n",
               p.model, p.clipped, p.tri, unsigned(p.attribute), p.pattern[0], p.pattern[1], p.pattern[2], p.pattern[3],
               a.x / 65536.0, a.y / 65536.0, a.z / 65536.0, h.vertices[0][0], h.vertices[0][1], h.vertices[0][2],
               c.x / 65536.0, c.y / 65536.0, c.z / 65536.0, h.vertices[2][0], h.vertices[2][1], h.vertices[2][2]);
}

void print_summary() {
  const ObjectCheckCounts& n = g_counts;
  std::fprintf(stderr,
               "object check (cumulative): captured %llu, matched %llu, no host polygon of its model %llu, not matched "
               "%llu (float culls %llu, behind %llu, no cull bit %llu)\n",
               ull(n.captured), ull(n.matched), ull(n.no_host_polygon), ull(n.not_matched), ull(n.float_culls),
               ull(n.behind), ull(n.no_cull_bit));
  std::fprintf(stderr,
               "object check: float culls by the game's |cross| 0: %llu, 1: %llu, 2: %llu, 3: %llu, >=4: %llu; largest "
               "float cross %.3f; past the dot rounding bound %llu\n",
               ull(n.game_cross[0]), ull(n.game_cross[1]), ull(n.game_cross[2]), ull(n.game_cross[3]),
               ull(n.game_cross[4]), n.largest_cross, ull(n.past_rounding_bound));
}

}  // namespace

const ObjectCheckCounts& object_check_counts() { return g_counts; }

void reset_object_check_for_tests() { g_counts = ObjectCheckCounts{}; }

void check_objects(const FrameCapture& frame) {
  if (!object_check_enabled()) return;
  // The lists point into the frame's host polygons, which stay unchanged during the check. A model
  // gets an entry only together with its first polygon, so no list found here is empty.
  std::unordered_map<uint32_t, std::vector<const HostPolygon*>> by_model;
  for (const HostPolygon& h : frame.host_polygons)
    if (h.model != 0 && !h.part) by_model[h.model].push_back(&h);
  for (const CapturePolygon& p : frame.polygons) {
    if (!examined(p, frame.host_objects)) continue;
    ++g_counts.captured;
    const auto model = by_model.find(p.model);
    // Counted apart from not_matched, so that captured equals matched plus no_host_polygon plus
    // not_matched.
    if (model == by_model.end()) {
      ++g_counts.no_host_polygon;
      continue;
    }
    const auto& host = model->second;
    // One agreeing host polygon is enough, and it is not used up: several captured polygons may
    // match the same one.
    if (std::any_of(host.begin(), host.end(),
                    [&](const HostPolygon* h) { return corners_match(*h, p, kTolerance, Bound::strict); })) {
      ++g_counts.matched;
      continue;
    }
    ++g_counts.not_matched;
    explain(p);
    // The host polygon printed is simply the first of the model, not the closest candidate, so a
    // large difference in the corners does not by itself show how near a match was.
    if (g_counts.not_matched <= kPrintedFailures) print_failure(p, *host.front());
  }
  if (host_draw_counters().at[0] % kSummaryEvery == 0) print_summary();
}

}  // namespace kelvarn::gfx
