#pragma once
// A small synthetic course written as guest images into work RAM low, in the layouts the car code
// reads: ground grid, cell lists and ground polygons; section grid, section polygons and their
// visible-section counts; track lists and track polygons; the section models with their polygon
// counts; a 303-point route; the start tables and finish poses. Shapes are given in car units and
// turned into the game's 16.16 words; vertices are put in the order the edge tests want (the
// inside on the left of every edge), so a shared edge is the same words in both polygons.
#include <array>
#include <cstdint>
#include <vector>

namespace kelvarn::test {

struct CoursePoint {
  double x = 0, z = 0;  // car units
};
using CourseQuad = std::array<CoursePoint, 4>;

// A 16.16 word of a car-unit or ground-unit value, rounded to nearest.
int32_t fx(double value);
// A point's ground units (car units x 16).
inline int32_t ground(double car_units) { return fx(16 * car_units); }

struct SectionSpans {
  uint8_t one_view = 0, second = 0, two_player = 0;
};

struct CourseRoutePoint {
  double x = 0, y = 0, z = 0;
  uint8_t flags = 0;
};

// The raw words of one ground polygon, written as they are.
struct GroundPolygonWords {
  uint16_t kind = 1;
  uint16_t flags = 0;
  std::array<std::array<int32_t, 2>, 4> vertices{};  // (x, z) ground units
  std::array<int32_t, 3> normal{0, 1 << 24, 0};  // 8.24
  int32_t plane = 0;
};

class MiniCourse {
 public:
  // A flat road quad at height y (car units); returns its ground polygon number.
  uint32_t add_road(const CourseQuad& quad, double y = 0, uint16_t kind = 1);
  uint32_t add_triangle(const std::array<CoursePoint, 3>& triangle, double y = 0, uint16_t kind = 1);
  // A quad on the plane y = y0 + slope_x x + slope_z z (car units).
  uint32_t add_sloped(const CourseQuad& quad, double y0, double slope_x, double slope_z, uint16_t kind = 1);
  // A wall quad whose first edge (quad[0] to quad[1]) is its face; the depth is measured from it
  // in ground units, and the normal is horizontal, pointing out of the wall across that face.
  uint32_t add_wall(const CourseQuad& quad);
  // A ground polygon exactly as given, listed in the cells its vertices span (a reversed one).
  uint32_t add_ground_words(const GroundPolygonWords& words);

  // A section polygon with its visible-section counts; sections are numbered in the order added.
  uint32_t add_section(const CourseQuad& quad, SectionSpans spans = {2, 3, 1});
  // A section polygon exactly as given (vertex order kept), for a reversed one.
  uint32_t add_section_as_given(const CourseQuad& quad, SectionSpans spans = {2, 3, 1});
  // A track polygon of a section: its checkpoint byte, split point and course direction; byte +3
  // is its number. Returns the number.
  uint32_t add_track(uint32_t section, const CourseQuad& quad, uint8_t checkpoint, uint8_t split,
                     CoursePoint direction);
  // The polygon count of a section's model (100 unless set).
  void set_section_cost(uint32_t section, uint16_t cost);
  void set_route(std::vector<CourseRoutePoint> route);  // 303 points

  // Writes everything into guest memory; the start tables and finish poses hold `start` for
  // every course, facing yaw (16.16 radians).
  void write() const;

  // A straight walled road along +z: 16 sections of 32.0 from z = -256 to 256, road |x| <= 8,
  // walls 8 <= |x| <= 10, one track polygon a section.
  static MiniCourse straight();
  // A closed walled oval of 128 sections (one track polygon each, one checkpoint and two split
  // points a lap): straight sides of 32 sections along z at x = +-100, half circles of 32
  // sections between them, road 16.0 wide with walls 2.0 thick; driven counter-clockwise from
  // (100, 0, -124) toward +z.
  static MiniCourse oval();

  struct TrackInfo {
    uint32_t section, number;
    CourseQuad quad;
  };
  const std::vector<TrackInfo>& tracks() const { return tracks_; }
  const std::vector<CourseRoutePoint>& route() const { return route_; }
  CoursePoint start() const { return start_; }

  // Where the pieces are written.
  static constexpr uint32_t kGroundLists = 0x00200000;
  static constexpr uint32_t kSectionLists = 0x00210000;
  static constexpr uint32_t kTrackListBodies = 0x00218000;
  static constexpr uint32_t kRoute = 0x00220000;
  static constexpr uint32_t kModels = 0x06048400;  // 4 bytes a section: u16 0, u16 polygon count

 private:
  struct Section {
    CourseQuad quad;
    SectionSpans spans;
  };
  struct Track {
    uint32_t section;
    CourseQuad quad;
    uint8_t checkpoint, split;
    CoursePoint direction;
  };
  std::vector<GroundPolygonWords> ground_;
  std::vector<Section> sections_;
  std::vector<Track> track_polygons_;
  std::vector<TrackInfo> tracks_;
  std::array<uint16_t, 128> costs_ = [] {
    std::array<uint16_t, 128> c{};
    c.fill(100);
    return c;
  }();
  std::vector<CourseRoutePoint> route_;
  CoursePoint start_;
};

}  // namespace kelvarn::test
