#pragma once
// page_06008000: routines at 0x06008000-0x06008fff.
#include <cstdint>

#include "game/course_polygon.h"
#include "game/guest_vector.h"

namespace kelvarn::game {

// The guest word the ground walk stores at player car 1's +0xEC before its fatal.
inline constexpr uint32_t kOutsideGroundTrap = 0x06008190;

// Visible-section lists of the two views (model addresses, section bytes, u16 counts) and the
// near-section list (ten section bytes, u16 count).
inline constexpr uint32_t kView1Models = 0x060AA104, kView1Sections = 0x060AA140;
inline constexpr uint32_t kView1ModelCount = 0x060AA000, kView1SectionCount = 0x060AA002;
inline constexpr uint32_t kView2Models = 0x060AA198, kView2Sections = 0x060AA1D4;
inline constexpr uint32_t kView2ModelCount = 0x060AA020, kView2SectionCount = 0x060AA022;
inline constexpr uint32_t kNearSections = 0x060AA154, kNearSectionCount = 0x060AA01C;

// The ground under a course object: the polygon's kind (0 for a wall or none), the object's
// height above the ground (ground kinds), and the polygon. An empty cell gives {0, the cell's
// byte offset into the grid, 0}; a wall {0, polygon, polygon}.
struct ObjectGround {
  uint32_t kind = 0;
  uint32_t height = 0;
  uint32_t polygon = 0;
  bool operator==(const ObjectGround&) const = default;
};

uint32_t f_06008008(uint32_t car, uint32_t x, uint32_t z);
uint32_t f_0600802c(uint32_t x, uint32_t z, uint32_t polygon, uint32_t out);
uint32_t f_06008060(uint32_t x, uint32_t z, uint32_t polygon, uint32_t out);
uint32_t f_060080a8(uint32_t car, uint32_t x, uint32_t z, uint32_t cell_word);
void f_060081b8(uint32_t car);
void f_0600829c(uint32_t car);
void f_060082cc(uint32_t car);
void f_060082e4(uint32_t car);
uint32_t f_060082fc(uint32_t car, uint32_t models, uint32_t sections);
void f_06008360(uint32_t car, uint32_t position);
void f_060083b4(uint32_t car, uint32_t position, uint32_t out);
// f_060083b4 of a point held in host variables.
void ground_sample(uint32_t car, Vec3 p, uint32_t out);

// The ground cells under the samples of one car: each cell's list and polygons are read once, as
// the walks first reach them, for every sample that falls in the cell. Only records held in work
// RAM at their own addresses and clear of the bytes the caller writes between its samples
// (`written`, and the port stack) are kept; the rest of a walk reads guest memory as it goes.
class GroundCells {
 public:
  GroundCells(uint32_t written, uint32_t written_size);
  // f_06008008: the ground polygon under (x, z), in ground units.
  uint32_t polygon_under(uint32_t car, uint32_t x, uint32_t z);

 private:
  static constexpr uint32_t kMostCells = 4, kMostPolygons = 16;
  struct Cell {
    uint32_t list, count, kept;  // polygons[0, kept) read
    uint32_t polygons[kMostPolygons];
    CoursePolygonCorners corners[kMostPolygons];
  };
  bool keeps(uint32_t address, uint32_t size) const;
  Cell* cell(uint32_t list);
  uint32_t walk(uint32_t car, uint32_t x, uint32_t z, uint32_t list);

  uint32_t written_, written_size_;
  bool enabled_;
  uint32_t cell_count_ = 0;
  Cell cells_[kMostCells];
};
// ground_sample with the walk through a car's cells.
void ground_sample(uint32_t car, Vec3 p, uint32_t out, GroundCells& cells);
ObjectGround f_060083ec(uint32_t object);
void f_060084d0();  // two-player places
void f_06008568(uint32_t car);
void f_060085ec(uint32_t buttons);
void f_060085f4(uint32_t buttons);
uint32_t f_060085fc(uint32_t car);
uint32_t f_06008604(uint32_t car);
void f_0600862c(uint32_t car, uint32_t analogue_bit, uint32_t analogue, uint32_t map, uint32_t pressed,
                uint32_t held);
uint32_t f_0600874c(uint32_t car);
uint32_t f_06008774(uint32_t car);
void f_0600879c(uint32_t car);
uint32_t f_06008810(uint32_t car, uint32_t slip_word);
void f_06008af8(uint32_t car, uint32_t tyre_force, uint32_t drive_force);
uint32_t f_06008b38(uint32_t car, uint32_t rpm, uint32_t throttle);
void f_06008bc0(uint32_t car);
void f_06008bcc(uint32_t car, uint32_t torque);
uint32_t f_06008ca4(uint32_t value);
uint32_t f_06008ce8(uint32_t car, uint32_t throttle);
uint32_t f_06008d64(uint32_t car);

}  // namespace kelvarn::game
