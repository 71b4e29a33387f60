#include "gfx/menu_polys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "gfx/capture_state.h"
#include "gfx/host_draw_state.h"
#include "gfx/menu_dump.h"
#include "gfx/modern_conversion.h"
#include "gfx/shown_capture.h"

namespace kelvarn::gfx {
namespace {

// The one quiet NaN the renderer reads as "derive the centre from corner A".
const float kNoCentre = std::bit_cast<float>(0x7FC00000u);

std::optional<bool> g_captured_only;

// KELVARN_MENU_CAPTURED: the menu cars stay as the game captured them.
bool captured_only() {
  if (!g_captured_only) g_captured_only = std::getenv("KELVARN_MENU_CAPTURED") != nullptr;
  return *g_captured_only;
}

int32_t command_x(const CapturePolygon& p, size_t k) { return command_point(p, k)[0]; }
int32_t command_y(const CapturePolygon& p, size_t k) { return command_point(p, k)[1]; }

uint32_t first_command(const CapturePolygon& p) { return uint32_t(p.command_number) * 8; }

// A model serial's projection centre in console dots, estimated from each corner in front of the
// camera: where the game put its point less where the corner projects about a centre of 0.
struct Centre {
  double sum_x = 0, sum_y = 0;
  uint32_t count = 0;
  double x() const { return sum_x / count; }
  double y() const { return sum_y / count; }
};

void add_corners(const CapturePolygon& p, Centre& c) {
  const double f = p.focal;
  for (size_t k = 0; k < 4; ++k) {
    const auto v = captured_corner(p, k);
    if (!(v[2] > 0)) continue;
    const double x = v[0], y = v[1], z = v[2];
    c.sum_x += command_x(p, k) + 0.5 - x * f / z;
    c.sum_y += y * f / z + command_y(p, k) + 0.5;
    ++c.count;
  }
}

using MenuGroup = std::vector<const CapturePolygon*>;
using HostGroup = std::vector<const HostPolygon*>;

// A host polygon without a twin is a sliver when all its corners lie in front of the camera and a
// quarter of its longest side on screen exceeds its area there.
bool sliver(const HostPolygon& h, const Centre& centre) {
  std::array<std::array<double, 2>, 4> pt;
  bool in_front = true;
  for (size_t k = 0; k < 4; ++k) {
    const double x = h.vertices[k][0], y = h.vertices[k][1], z = h.vertices[k][2];
    pt[k] = {x * h.focal / z + centre.x(), centre.y() - y * h.focal / z};
    in_front = in_front && z > 0;
  }
  double cross = 0, longest = 0;
  for (size_t k = 0; k < 4; ++k) {
    const auto& a = pt[k];
    const auto& b = pt[(k + 1) % 4];
    cross += a[0] * b[1] - b[0] * a[1];
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    longest = std::max(longest, std::sqrt(dx * dx + dy * dy));
  }
  const double area = cross / 2;
  if (menu_dump_set()) dump_menu_host(h, area, pt);
  return in_front && longest / 4 > std::fabs(area);
}

// The host's re-drawing of one menu car: markers on the captured polygons' commands, then each host
// polygon in front of the camera at the captured polygon it re-draws, or at the last one found.
void place_host_group(const MenuGroup& menu, const HostGroup& hosts, const Centre& centre,
                      std::vector<ModernPolygon>& out) {
  for (const CapturePolygon* p : menu) {
    ModernPolygon marker;
    marker.kind = -1;
    marker.anchor = first_command(*p);
    out.push_back(marker);
  }
  const CapturePolygon* reference = menu.front();
  size_t start = 0;
  for (const HostPolygon* h : hosts) {
    if (!(h->vertices[0][2] > 0)) continue;
    ModernPolygon mp;
    if (!convert_host_polygon_shape(*h, mp)) continue;
    const CapturePolygon* twin = nullptr;
    for (size_t i = 0; i < menu.size() && !twin; ++i) {
      const size_t j = (start + i) % menu.size();
      if (is_twin(*h, *menu[j])) {
        twin = menu[j];
        start = j + 1;
      }
    }
    if (twin) {
      reference = twin;
    } else if (sliver(*h, centre)) {
      continue;
    }
    mp.solid() = 1.0f;
    mp.seen = 1;
    mp.anchor = first_command(*reference);
    mp.cx = float(centre.x() - command_x(*reference, 0));
    mp.cy = float(centre.y() - command_y(*reference, 0));
    out.push_back(mp);
  }
}

}  // namespace

void menu_polys(std::span<const uint8_t> kex1_vram, std::vector<ModernPolygon>& polygons) {
  polygons.clear();
  const ShownCapture shown = find_shown_capture(capture_ring(), kex1_vram);
  if (!shown.frame) return;
  const FrameCapture& frame = *shown.frame;
  dump_menu_frame(frame);

  std::map<uint32_t, MenuGroup> menu_by_serial;
  std::map<uint32_t, Centre> centres;
  MenuGroup menu;
  for (const CapturePolygon& p : frame.polygons) {
    if (!p.in_table || !p.part_model || !p.has_vertices || p.cut_serial != 0) continue;
    menu.push_back(&p);
    menu_by_serial[p.model_serial].push_back(&p);
    add_corners(p, centres[p.model_serial]);
  }

  std::map<uint32_t, HostGroup> hosts_by_serial;
  if (!captured_only() && float_geometry_active()) {
    for (const HostPolygon& h : frame.host_polygons) {
      const uint32_t kind = h.control & 0xFu;
      if (h.part && h.model_serial != 0 && (kind == 2 || kind == 4)) hosts_by_serial[h.model_serial].push_back(&h);
    }
  }
  for (auto it = hosts_by_serial.begin(); it != hosts_by_serial.end();) {
    const auto menu_group = menu_by_serial.find(it->first);
    if (menu_group == menu_by_serial.end()) {
      ++it;
      continue;
    }
    const Centre& centre = centres[it->first];
    // Without a corner in front of the camera there is no centre to place the host's drawing by.
    if (centre.count == 0) {
      it = hosts_by_serial.erase(it);
      continue;
    }
    place_host_group(menu_group->second, it->second, centre, polygons);
    ++it;
  }

  for (const CapturePolygon* p : menu) {
    if (hosts_by_serial.count(p->model_serial) != 0) continue;
    ModernPolygon mp;
    if (!convert_captured_polygon(*p, mp)) continue;
    mp.anchor = first_command(*p);
    mp.seen = 1;
    if (!p->point_list) mp.solid() = 1.0f;
    const Centre& centre = centres[p->model_serial];
    mp.cx = centre.count > 0 ? float(centre.x() - command_x(*p, 0)) : kNoCentre;
    mp.cy = centre.count > 0 ? float(centre.y() - command_y(*p, 0)) : kNoCentre;
    polygons.push_back(mp);
  }
  std::stable_sort(polygons.begin(), polygons.end(),
                   [](const ModernPolygon& a, const ModernPolygon& b) { return a.anchor < b.anchor; });
}

void reset_menu_switches_for_tests() {
  g_captured_only.reset();
  reset_menu_dump_for_tests();
}

}  // namespace kelvarn::gfx
