/*
 * Prints captured and host menu polygons to standard error under the control of one environment
 * variable. The variable is parsed at first use into a cached switch, which both the query and the
 * frame dump go through. The frame dump is limited to one field and optionally to a spot on
 * screen, while the host dump prints whenever it is called and leaves the choice to its caller.
 */
#include "gfx/menu_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "gfx/modern_conversion.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

struct MenuDumpSwitch {
  bool set = false;
  bool parsed = false;
  unsigned long long field = 0;
  int x = 0, y = 0;
};

std::optional<MenuDumpSwitch> g_switch;

const MenuDumpSwitch& menu_switch() {
  // An unset variable is cached as well, with both flags false, so the environment is not read
  // again until a reset.
  if (!g_switch) {
    MenuDumpSwitch s;
    if (const char* value = std::getenv("KELVARN_MENU_DUMP")) {
      s.set = true;
      // All three numbers are needed: "120,40" leaves `parsed` false, and no frame is dumped
      // though menu_dump_set() is true.
      s.parsed = std::sscanf(value, "%llu,%d,%d", &s.field, &s.x, &s.y) == 3;
    }
    g_switch = s;
  }
  return *g_switch;
}

// (x, y) lies within the box of the polygon's points, clamped to -9999..9999, widened by one dot.
bool near_points(const CapturePolygon& p, int x, int y) {
  // The box starts inside out at the limits of the clamp, so the first point sets all four sides.
  int32_t x0 = 9999, y0 = 9999, x1 = -9999, y1 = -9999;
  for (size_t k = 0; k < 4; ++k) {
    const auto [px, py] = command_point(p, k);
    const int32_t cx = std::clamp(px, -9999, 9999);
    const int32_t cy = std::clamp(py, -9999, 9999);
    x0 = std::min(x0, cx);
    x1 = std::max(x1, cx);
    y0 = std::min(y0, cy);
    y1 = std::max(y1, cy);
  }
  // Points spanning x from 10 to 20 accept an x from 9 to 21.
  return x >= x0 - 1 && x <= x1 + 1 && y >= y0 - 1 && y <= y1 + 1;
}

}  // namespace

bool menu_dump_set() { return menu_switch().set; }

void dump_menu_frame(const FrameCapture& frame) {
  const MenuDumpSwitch& s = menu_switch();
  if (!s.parsed || orv::Machine::instance().field != s.field) return;
  std::fprintf(stderr, "menu frame %llu: %zu polygons\n", static_cast<unsigned long long>(frame.serial),
               frame.polygons.size());
  int count = 0;
  for (const CapturePolygon& p : frame.polygons) {
    // Counted before the filters, so the printed number is the polygon's place in the frame, from
    // 1, and stays the same whatever x and y are.
    ++count;
    if (!p.part_model) continue;
    // An x below -8999 switches the position filter off. Polygons outside the table are printed
    // wherever they lie.
    if (s.x >= -8999 && p.in_table && !near_points(p, s.x, s.y)) continue;
    const uint8_t* c = p.commands.data();
    std::array<std::array<int32_t, 2>, 4> pt;
    for (size_t k = 0; k < 4; ++k) pt[k] = command_point(p, k);
    std::array<double, 4> z;
    // Depths are 16.16 fixed point, so 0x00018000 prints as 1.5000.
    for (size_t k = 0; k < 4; ++k) z[k] = p.vertices[p.pattern[k] & 3].z / 65536.0;
    std::fprintf(stderr,
                 "menu #%d model %08x q %d view %d near %u clipped %d tri %d units %u pmod %04x colr %04x "
                 "pts (%d,%d) (%d,%d) (%d,%d) (%d,%d) z %.4f %.4f %.4f %.4f\n",
                 count, p.model, p.in_table, p.has_vertices, p.cut_serial, p.clipped, p.tri, unsigned(p.units),
                 orv::load_be16(c + 4), orv::load_be16(c + 6), pt[0][0], pt[0][1], pt[1][0], pt[1][1], pt[2][0],
                 pt[2][1], pt[3][0], pt[3][1], z[0], z[1], z[2], z[3]);
  }
}

void dump_menu_host(const HostPolygon& polygon, double area, const std::array<std::array<double, 2>, 4>& points) {
  std::fprintf(stderr,
               "menu host field %llu model %08x colr %04x pmod %04x area %.3f pts (%.1f,%.1f) (%.1f,%.1f) "
               "(%.1f,%.1f) (%.1f,%.1f) z %.3f %.3f %.3f %.3f\n",
               static_cast<unsigned long long>(orv::Machine::instance().field), polygon.model,
               unsigned(polygon.colour), unsigned(polygon.draw_mode), area, points[0][0], points[0][1],
               points[1][0], points[1][1], points[2][0], points[2][1], points[3][0], points[3][1],
               double(polygon.vertices[0][2]), double(polygon.vertices[1][2]), double(polygon.vertices[2][2]),
               double(polygon.vertices[3][2]));
}

// Destroys the cached switch, so a reference taken from menu_switch() earlier must not be used
// after this.
void reset_menu_dump_for_tests() { g_switch.reset(); }

}  // namespace kelvarn::gfx
