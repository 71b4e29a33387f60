/*
 * Collects a course in host vectors and then writes it into the emulated machine's memory. The add
 * functions convert car units to fixed-point words, put corners in a common winding and return the
 * index that becomes the polygon's number. Guest memory changes only in write(), which clears the
 * grids, stores the polygons while noting which cells they span, and then emits the cell lists,
 * models, route and poses. straight() and oval() use the same calls to build two complete courses,
 * which still need write().
 */
#include "support/mini_course.h"

#include <cmath>
#include <map>

#include "game/course_data.h"
#include "machine/machine.h"

namespace kelvarn::test {
namespace {

using game::GroundPolygon;
using game::SectionPolygon;
using game::TrackPolygon;

constexpr double kPi = 3.14159265358979323846;

orv::Machine& m() { return orv::Machine::instance(); }

// Twice the area by the shoelace sum, positive when the inside is on the left: (0,0), (1,0),
// (1,1), (0,1) gives 2.
double signed_area(const CoursePoint* p, size_t n) {
  double a = 0;
  for (size_t i = 0; i < n; ++i) a += p[i].x * p[(i + 1) % n].z - p[(i + 1) % n].x * p[i].z;
  return a;
}

// The quad with the inside on the left of every edge; a flip keeps edge 0-1 the same segment.
CourseQuad left_turning(const CourseQuad& q) {
  // Swapping within each pair reverses the winding. Reversing the whole list would put edge 3-2
  // first and so move a wall's face to its far side.
  return signed_area(q.data(), 4) >= 0 ? q : CourseQuad{q[1], q[0], q[3], q[2]};
}

std::array<std::array<int32_t, 2>, 4> ground_vertices(const CourseQuad& q) {
  std::array<std::array<int32_t, 2>, 4> v{};
  for (size_t i = 0; i < 4; ++i) v[i] = {ground(q[i].x), ground(q[i].z)};
  return v;
}

// Ground normals are 8.24 words, as the game's course data holds them.
int32_t unit(double value) { return int32_t(std::lround(value * (1 << 24))); }
constexpr std::array<int32_t, 3> kUp{0, 1 << 24, 0};

// The plane word of a flat height y (car units): d 2^22 / 2^24 = 16 y in 16.16 ground units.
int32_t flat_plane(double y) { return int32_t(std::lround(y * (1 << 22))); }

// Grid cells (index row * 64 + column) that the box of the points spans; the cell of a value is
// (value + half) >> shift, rows counted from high z.
std::vector<uint32_t> cells_of(const std::vector<std::array<int32_t, 2>>& points, uint32_t half, uint32_t shift) {
  // 64-bit bounds keep the additions of half below from overflowing.
  int64_t lo_x = INT64_MAX, hi_x = INT64_MIN, lo_z = INT64_MAX, hi_z = INT64_MIN;
  for (const auto& p : points) {
    lo_x = std::min<int64_t>(lo_x, p[0]);
    hi_x = std::max<int64_t>(hi_x, p[0]);
    lo_z = std::min<int64_t>(lo_z, p[1]);
    hi_z = std::max<int64_t>(hi_z, p[1]);
  }
  // In both grids used here a cell is 32 car units wide and 0 falls in column and row 32. A road
  // from x = -8 to 8 therefore spans columns 31 and 32.
  const auto column = [&](int64_t x) { return (x + half) >> shift; };
  const auto row = [&](int64_t z) { return (int64_t(half) - z) >> shift; };
  std::vector<uint32_t> out;
  // Rows count down from high z, so the box's highest z gives the first row. Clamping to 0 to 63
  // leaves a box wholly outside the grid with no cells. The box may also take in cells that a
  // slanted polygon does not touch.
  for (int64_t r = std::max<int64_t>(0, row(hi_z)); r <= std::min<int64_t>(63, row(lo_z)); ++r)
    for (int64_t c = std::max<int64_t>(0, column(lo_x)); c <= std::min<int64_t>(63, column(hi_x)); ++c)
      out.push_back(uint32_t(r * 64 + c));
  return out;
}

// Section and track corners are stored in car units, not in the ground units that ground polygons
// use.
void write_quad_words(uint32_t at, const CourseQuad& q) {
  for (uint32_t i = 0; i < 4; ++i) {
    m().write32(at + 8 * i, uint32_t(fx(q[i].x)));
    m().write32(at + 8 * i + 4, uint32_t(fx(q[i].z)));
  }
}

// Writes cell lists from `at` and their addresses into the grid; returns the end.
template <typename Entry>
uint32_t write_cell_lists(uint32_t grid, uint32_t at, const std::map<uint32_t, std::vector<uint32_t>>& cells) {
  // A list is its count followed by the polygon numbers, all of Entry's size. Cells without
  // polygons are absent from the map, so their grid words keep the zero that write() put there.
  for (const auto& [cell, polygons] : cells) {
    m().write32(grid + 4 * cell, at);
    if constexpr (sizeof(Entry) == 2) m().write16(at, uint32_t(polygons.size()));
    else m().write8(at, uint32_t(polygons.size()));
    for (size_t i = 0; i < polygons.size(); ++i) {
      if constexpr (sizeof(Entry) == 2) m().write16(at + 2 + 2 * uint32_t(i), polygons[i]);
      else m().write8(at + 1 + uint32_t(i), polygons[i]);
    }
    // Rounds up to the next 4-byte boundary: a byte list of five numbers takes 6 bytes, and the
    // next list starts 8 bytes on.
    at = (at + sizeof(Entry) * (1 + uint32_t(polygons.size())) + 3) & ~3u;
  }
  return at;
}

}  // namespace

// The value must stay inside the 16.16 range of about -32768 to 32768, which limits ground() to
// car units below 2048 in size.
int32_t fx(double value) { return int32_t(std::lround(value * 65536)); }

uint32_t MiniCourse::add_ground_words(const GroundPolygonWords& words) {
  ground_.push_back(words);
  // The index is also the polygon's slot in guest memory and its number in the cell lists.
  return uint32_t(ground_.size() - 1);
}

uint32_t MiniCourse::add_road(const CourseQuad& quad, double y, uint16_t kind) {
  return add_ground_words({kind, 0, ground_vertices(left_turning(quad)), kUp, flat_plane(y)});
}

uint32_t MiniCourse::add_triangle(const std::array<CoursePoint, 3>& t, double y, uint16_t kind) {
  // Swapping the first two corners is enough to reverse a triangle.
  const bool flip = signed_area(t.data(), 3) < 0;
  const CourseQuad q{flip ? t[1] : t[0], flip ? t[0] : t[1], t[2], t[2]};
  GroundPolygonWords w{kind, GroundPolygon::kTriangle, ground_vertices(q), kUp, flat_plane(y)};
  // The repeated third corner only filled the quad for ground_vertices. The triangle flag makes
  // write() leave this zeroed corner out of the cell search, where it would stretch the box to the
  // course's origin.
  w.vertices[3] = {0, 0};
  return add_ground_words(w);
}

uint32_t MiniCourse::add_sloped(const CourseQuad& quad, double y0, double slope_x, double slope_z, uint16_t kind) {
  // In ground units the plane is Y - sx X - sz Z = 16 y0; its unit normal n and n . P = D, with
  // the plane word D 2^40 / 2^22.
  const double k = 1 / std::sqrt(1 + slope_x * slope_x + slope_z * slope_z);
  // With no slope k is 1 and the plane word is 16 * y0 * 2^18, or 2^22 for y0 = 1, the same as
  // flat_plane gives.
  return add_ground_words({kind, 0, ground_vertices(left_turning(quad)),
                           {unit(-slope_x * k), unit(k), unit(-slope_z * k)},
                           int32_t(std::lround(16 * y0 * k * (1 << 18)))});
}

uint32_t MiniCourse::add_wall(const CourseQuad& quad) {
  const CourseQuad q = left_turning(quad);
  // The first two corners must differ, because length divides the normal. For the face x = 8 of a
  // wall reaching to x = 10, the turned edge runs toward -z, so the normal is (-1, 0, 0), toward
  // the road. A face 32 long is 512 ground units, and its divisor is 8.0.
  const double ex = q[1].x - q[0].x, ez = q[1].z - q[0].z, length = std::hypot(ex, ez);
  // The inside lies left of the face, so its right-hand normal points out of the wall. The
  // divisor is the face's length in ground units / 64, which makes the depth ground units.
  return add_ground_words({0, 0, ground_vertices(q), {unit(ez / length), 0, unit(-ex / length)},
                           int32_t(std::lround(16 * length * 65536 / 64))});
}

uint32_t MiniCourse::add_section(const CourseQuad& quad, SectionSpans spans) {
  return add_section_as_given(left_turning(quad), spans);
}

uint32_t MiniCourse::add_section_as_given(const CourseQuad& quad, SectionSpans spans) {
  sections_.push_back({quad, spans});
  return uint32_t(sections_.size() - 1);
}

uint32_t MiniCourse::add_track(uint32_t section, const CourseQuad& quad, uint8_t checkpoint, uint8_t split,
                               CoursePoint direction) {
  // The direction needs a length above 0, as it is scaled to a unit vector here.
  const double length = std::hypot(direction.x, direction.z);
  track_polygons_.push_back({section, left_turning(quad), checkpoint, split, {direction.x / length, direction.z / length}});
  // Keeps the quad after left_turning, so tracks() reports the corner order that write() stores.
  tracks_.push_back({section, uint32_t(track_polygons_.size() - 1), track_polygons_.back().quad});
  return tracks_.back().number;
}

// at() throws for a section beyond the 128 costs held.
void MiniCourse::set_section_cost(uint32_t section, uint16_t cost) { costs_.at(section) = cost; }

void MiniCourse::set_route(std::vector<CourseRoutePoint> route) { route_ = std::move(route); }

void MiniCourse::write() const {
  // Clears room for two 64 by 64 grids from the ground grid's start, then the track list table.
  // Later steps fill only the entries that have polygons, so anything left from an earlier course
  // would otherwise still be followed.
  for (uint32_t i = 0; i < 2 * 64 * 64; ++i) m().write32(game::kGroundGrid + 4 * i, 0);
  for (uint32_t i = 0; i < game::kSectionCount; ++i) m().write32(game::kTrackLists + 4 * i, 0);

  // Polygons are visited in rising order, so the numbers in each list rise too.
  std::map<uint32_t, std::vector<uint32_t>> ground_cells, section_cells, track_lists;
  for (uint32_t k = 0; k < ground_.size(); ++k) {
    const GroundPolygonWords& w = ground_[k];
    const uint32_t at = game::kGroundPolygons + GroundPolygon::kSize * k;
    m().write16(at + GroundPolygon::kKind, w.kind);
    m().write16(at + GroundPolygon::kFlags, w.flags);
    for (uint32_t i = 0; i < 4; ++i) {
      m().write32(at + GroundPolygon::kVertices + 8 * i, uint32_t(w.vertices[i][0]));
      m().write32(at + GroundPolygon::kVertices + 8 * i + 4, uint32_t(w.vertices[i][1]));
    }
    for (uint32_t i = 0; i < 3; ++i) m().write32(at + GroundPolygon::kNormal + 4 * i, uint32_t(w.normal[i]));
    m().write32(at + GroundPolygon::kPlane, uint32_t(w.plane));
    const size_t corners = (w.flags & GroundPolygon::kTriangle) ? 3 : 4;
    // Ground corners are 16 times car units, hence a shift of 25 here against 21 for sections:
    // both make cells of 32 car units.
    for (uint32_t cell : cells_of({w.vertices.begin(), w.vertices.begin() + corners}, 0x40000000, 25))
      ground_cells[cell].push_back(k);
  }
  for (uint32_t k = 0; k < sections_.size(); ++k) {
    const Section& s = sections_[k];
    const uint32_t at = game::kSectionPolygons + SectionPolygon::kSize * k;
    m().write8(at + SectionPolygon::kSpans, s.spans.one_view);
    m().write8(at + SectionPolygon::kSecondSpans, s.spans.second);
    m().write8(at + SectionPolygon::kTwoPlayerSpans, s.spans.two_player);
    // A section's number is its index, which add_track callers pass back and which also keys the
    // track lists below.
    m().write8(at + SectionPolygon::kSection, k);
    write_quad_words(at + SectionPolygon::kVertices, s.quad);
    std::vector<std::array<int32_t, 2>> points;
    for (const CoursePoint& p : s.quad) points.push_back({fx(p.x), fx(p.z)});
    for (uint32_t cell : cells_of(points, 0x04000000, 21)) section_cells[cell].push_back(k);
  }
  for (uint32_t k = 0; k < track_polygons_.size(); ++k) {
    const Track& t = track_polygons_[k];
    const uint32_t at = game::kTrackPolygons + TrackPolygon::kSize * k;
    m().write8(at + TrackPolygon::kCheckpoint, t.checkpoint);
    m().write8(at + TrackPolygon::kSplitPoint, t.split);
    m().write8(at + 2, 0);
    m().write8(at + TrackPolygon::kNumber, k);
    write_quad_words(at + TrackPolygon::kVertices, t.quad);
    m().write32(at + TrackPolygon::kDirectionX, uint32_t(fx(t.direction.x)));
    m().write32(at + TrackPolygon::kDirectionZ, uint32_t(fx(t.direction.z)));
    track_lists[t.section].push_back(k);
  }
  // Ground lists need 16-bit entries because numbers can pass 255: the oval alone has 384 ground
  // polygons. Section and track lists use bytes, so their numbers and counts must fit in 8 bits.
  write_cell_lists<uint16_t>(game::kGroundGrid, kGroundLists, ground_cells);
  write_cell_lists<uint8_t>(game::kSectionGrid, kSectionLists, section_cells);
  // The track table is filled like a grid, with the section number in place of the cell.
  write_cell_lists<uint8_t>(game::kTrackLists, kTrackListBodies, track_lists);

  // Every section slot gets a model, including those with no section polygon. costs_ has 128
  // entries, so kSectionCount must not exceed that.
  for (uint32_t k = 0; k < game::kSectionCount; ++k) {
    m().write32(game::kSectionModels + 4 * k, kModels + 4 * k);
    m().write16(kModels + 4 * k, 0);
    m().write16(kModels + 4 * k + 2, costs_[k]);
  }
  for (uint32_t i = 0; i < route_.size(); ++i) {
    const uint32_t at = kRoute + game::RoutePoint::kSize * i;
    m().write32(at + game::RoutePoint::kX, uint32_t(fx(route_[i].x)));
    m().write32(at + game::RoutePoint::kY, uint32_t(fx(route_[i].y)));
    m().write32(at + game::RoutePoint::kZ, uint32_t(fx(route_[i].z)));
    m().write8(at + game::RoutePoint::kFlags, route_[i].flags);
  }
  // The course table of the game's code names this route for every course.
  for (uint32_t course = 0; course < 4; ++course) m().write32(game::kCourseRoutes + 4 * course, kRoute);
  // Every course and player starts at the same point, with height and the fourth word 0.
  for (uint32_t table : {game::kStartTable, game::kStartTablePlayer1, game::kStartTablePlayer2})
    for (uint32_t course = 0; course < 4; ++course) {
      const uint32_t at = table + game::kStartEntrySize * course;
      m().write32(at, uint32_t(fx(start_.x)));
      m().write32(at + 4, 0);
      m().write32(at + 8, uint32_t(fx(start_.z)));
      m().write32(at + 12, 0);
    }
  for (uint32_t table : {game::kFinishPoses, game::kFinishPosesPlayer1, game::kFinishPosesPlayer2})
    for (uint32_t course = 0; course < 4; ++course) {
      const uint32_t at = table + game::kFinishPoseSize * course;
      // All nine words are zeroed before x and z go in; the other order would wipe the position.
      for (uint32_t i = 0; i < 9; ++i) m().write32(at + 4 * i, 0);
      m().write32(at, uint32_t(fx(start_.x)));
      m().write32(at + 8, uint32_t(fx(start_.z)));
    }
}

MiniCourse MiniCourse::straight() {
  MiniCourse c;
  for (uint32_t k = 0; k < 16; ++k) {
    const double z0 = -256.0 + 32 * k, z1 = z0 + 32;
    c.add_road({{{-8, z0}, {8, z0}, {8, z1}, {-8, z1}}});
    // Both walls list the road-side edge first, since add_wall takes that edge as the face.
    c.add_wall({{{8, z0}, {8, z1}, {10, z1}, {10, z0}}});
    c.add_wall({{{-8, z1}, {-8, z0}, {-10, z0}, {-10, z1}}});
    const CourseQuad area{{{-10, z0}, {10, z0}, {10, z1}, {-10, z1}}};
    const uint32_t section = c.add_section(area);
    // Section 8, which begins at z = 0, carries the checkpoint byte; sections 4 and 12 carry split
    // points 1 and 2.
    c.add_track(section, area, k == 8 ? 0x80 : 0, k == 4 ? 1 : k == 12 ? 2 : 0, {0, 1});
  }
  std::vector<CourseRoutePoint> route;
  // Dividing by 302 places point 0 at z = -250 and point 302 at z = 250.
  for (uint32_t i = 0; i < game::kRouteStoredPoints; ++i) route.push_back({0, 0, -250 + 500.0 * i / 302, 0});
  c.set_route(std::move(route));
  c.start_ = {0, -240};
  return c;
}

namespace {

// The oval's centreline at station s (0 to 128, fractions between) and its outward unit vector.
struct Station {
  CoursePoint centre, out;
  bool curve;
};
Station oval_station(double s) {
  // Station 128 folds onto station 0, so the last section's far edge meets the first section's
  // near edge exactly. One subtraction is enough for the stations used here.
  if (s >= 128) s -= 128;
  if (s <= 32) return {{100, -128 + 8 * s}, {1, 0}, false};
  if (s < 64) {
    // The first half circle sweeps from angle 0 to pi: station 48 is at pi / 2, which gives (0,
    // 228). The second continues from pi, and station 112 gives (0, -228).
    const double a = kPi * (s - 32) / 32;
    return {{100 * std::cos(a), 128 + 100 * std::sin(a)}, {std::cos(a), std::sin(a)}, true};
  }
  if (s <= 96) return {{-100, 128 - 8 * (s - 64)}, {-1, 0}, false};
  const double a = kPi + kPi * (s - 96) / 32;
  return {{100 * std::cos(a), -128 + 100 * std::sin(a)}, {std::cos(a), std::sin(a)}, true};
}

// A positive w lies outside the centreline and a negative one inside; at station 0, w = 8 gives x
// = 108.
CoursePoint across(double s, double w) {
  const Station st = oval_station(s);
  return {st.centre.x + w * st.out.x, st.centre.z + w * st.out.z};
}

CourseQuad band(uint32_t k, double inner, double outer) {
  // On this loop these corners turn right, so callers rely on the add functions to reorder them.
  return {across(k, inner), across(k + 1, inner), across(k + 1, outer), across(k, outer)};
}

}  // namespace

MiniCourse MiniCourse::oval() {
  MiniCourse c;
  for (uint32_t k = 0; k < 128; ++k) {
    c.add_road(band(k, -8, 8));
    // The edge at 8 or -8 comes first in each wall, which makes the road side its face.
    c.add_wall({across(k, 8), across(k + 1, 8), across(k + 1, 10), across(k, 10)});
    c.add_wall({across(k, -8), across(k + 1, -8), across(k + 1, -10), across(k, -10)});
    const CourseQuad area = band(k, -10, 10);
    const uint32_t section = c.add_section(area);
    // The course direction is the chord between the section's two end stations; add_track scales
    // it to unit length.
    const Station a = oval_station(k), b = oval_station(k + 1);
    c.add_track(section, area, k == 64 ? 0x80 : 0, k == 32 ? 1 : k == 96 ? 2 : 0,
                {b.centre.x - a.centre.x, b.centre.z - a.centre.z});
  }
  std::vector<CourseRoutePoint> route;
  for (uint32_t i = 0; i < game::kRouteStoredPoints; ++i) {
    // Spreads kRoutePoints points over the 128 stations, and the modulo makes stored points beyond
    // that repeat the lap's beginning. Spacing is even in stations, not distance: a station is 8
    // units on a straight and about 9.8 on a curve.
    const Station st = oval_station(128.0 * (i % game::kRoutePoints) / game::kRoutePoints);
    route.push_back({st.centre.x, 0, st.centre.z, uint8_t(st.curve ? 0x81 : 0)});
  }
  c.set_route(std::move(route));
  // Halfway along section 0, which runs from z = -128 to -120.
  c.start_ = {100, -124};
  return c;
}

}  // namespace kelvarn::test
