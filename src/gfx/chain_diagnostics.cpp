/*
 * Prints drawing-order reports on standard error and leaves the lists it is given unchanged. The
 * chain dump sorts the chain entries by walk position and cuts them into runs. The two probe
 * reports share one switch, parsed on first use and kept in g_probe; the sign of its radius picks
 * between them, so one setting never prints both. Both pair polygons[i] with probes[i], so the
 * caller must pass the two in the same order.
 */
#include "gfx/chain_diagnostics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "gfx/kex1_command.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

using Vec = std::array<double, 3>;

uint64_t field_now() { return orv::Machine::instance().field; }

struct ProbeSwitch {
  bool on = false;
  unsigned long long first = 0, last = 0;
  double x = 0, y = 0, radius = 0;
  // Both ends count: first 10 and last 12 are due in fields 10, 11 and 12.
  bool due() const { return on && field_now() >= first && field_now() <= last; }
};

std::optional<ProbeSwitch> g_probe;

// KELVARN_PROBE = "first,last,x,y,radius": a field range and a screen point with a radius in dots
// from the projection centre; all five are needed.
const ProbeSwitch& probe_switch() {
  if (!g_probe) {
    ProbeSwitch s;
    if (const char* value = std::getenv("KELVARN_PROBE")) {
      // Text with fewer than five readable numbers is kept as switched off, so it is not parsed
      // again either.
      s.on = std::sscanf(value, "%llu,%llu,%lf,%lf,%lf", &s.first, &s.last, &s.x, &s.y, &s.radius) == 5;
    }
    g_probe = s;
  }
  return *g_probe;
}

Vec corner(const ModernPolygon& p, size_t k) { return {p.corner[k][0], p.corner[k][1], p.corner[k][2]}; }
Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Distance along the ray from the camera in direction `d` to its hit on the triangle, when it hits
// at a distance above 0.
std::optional<double> ray_hit(const Vec& d, const Vec& a, const Vec& b, const Vec& c) {
  // Möller-Trumbore test with the ray starting at the origin, which leaves tv as -a; u and v are
  // the hit's weights of b and c. With d (0, 0, 1), a (-1, -1, 4), b (3, -1, 4) and c (-1, 3, 4),
  // det is -16, u and v are 0.25 and t is 4.
  const Vec e1 = minus(b, a), e2 = minus(c, a);
  const Vec pv = cross(d, e2);
  const double det = dot(e1, pv);
  // Near 0 the ray runs along the triangle's plane or the triangle has no area. The sign is not
  // tested, so both faces can be hit.
  if (std::fabs(det) < 1e-12) return std::nullopt;
  const Vec tv = {-a[0], -a[1], -a[2]};
  const double u = dot(tv, pv) / det;
  if (u < 0 || u > 1) return std::nullopt;
  const Vec qv = cross(tv, e1);
  const double v = dot(d, qv) / det;
  if (v < 0 || u + v > 1) return std::nullopt;
  const double t = dot(e2, qv) / det;
  if (!(t > 0)) return std::nullopt;
  return t;
}

}  // namespace

bool chain_dump_due() {
  const char* value = std::getenv("KELVARN_CHAIN_DUMP");
  if (!value) return false;
  unsigned long long field = 0;
  if (std::sscanf(value, "%llu", &field) != 1) field = 0;
  return field_now() == field;
}

void dump_chain(const std::vector<ChainEntry>& entries, const Kex1Walk& walk, std::span<const uint8_t> kex1_vram) {
  for (const uint32_t address : walk.visited()) {
    const Kex1CommandBytes c = read_kex1_command(kex1_vram, address);
    if (c.code() != 0xA) continue;
    std::fprintf(stderr, "local walk %u: %d %d\n", unsigned(walk.position(address)),
                 orv::sext16(c.u16(game::Kex1Command::kPointA)), orv::sext16(c.u16(game::Kex1Command::kPointA + 2)));
  }
  struct Row {
    int32_t position;
    uint32_t chain;
    int64_t key;
  };
  std::vector<Row> rows;
  rows.reserve(entries.size());
  for (const ChainEntry& e : entries) rows.push_back({walk.position(e.address), e.chain, e.key});
  // Entries the walk never reached have position -1 and come first; equal positions fall back on
  // chain and key.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return std::tie(a.position, a.chain, a.key) < std::tie(b.position, b.chain, b.key);
  });
  // Chains 1, 1, 2, 1 in walk order give three lines. The keys printed are those of the run's
  // first and last rows, not its least and greatest.
  for (size_t begin = 0; begin < rows.size();) {
    size_t end = begin + 1;
    while (end < rows.size() && rows[end].chain == rows[begin].chain) ++end;
    const Row& a = rows[begin];
    const Row& b = rows[end - 1];
    std::fprintf(stderr, "chain %03x walk %d..%d key %lld..%lld\n", a.chain, a.position, b.position,
                 static_cast<long long>(a.key), static_cast<long long>(b.key));
    begin = end;
  }
}

bool probe_due() { return probe_switch().due(); }

void probe_polygons(const std::vector<ModernPolygon>& polygons, const std::vector<ProbeRecord>& probes) {
  const ProbeSwitch& s = probe_switch();
  if (!s.due() || s.radius < 0) return;
  for (size_t i = 0; i < polygons.size(); ++i) {
    const ModernPolygon& p = polygons[i];
    const double f = p.focal;
    // Each corner is divided by its z below, so all four must lie in front of the camera.
    if (f == 0 || !std::all_of(p.corner.begin(), p.corner.end(), [](const auto& c) { return c[2] > 0; })) continue;
    Vec centre{};
    double sx = 0, sy = 0;
    for (size_t k = 0; k < 4; ++k) {
      // Camera y and screen y run opposite ways: with focal 200, corner (1, 0.5, 4) lands at (50,
      // -25). The radius test uses the mean of the projected corners, not the projected centre.
      const Vec c = corner(p, k);
      sx += c[0] * f / c[2];
      sy += -c[1] * f / c[2];
      for (size_t j = 0; j < 3; ++j) centre[j] += c[j];
    }
    sx /= 4;
    sy /= 4;
    for (double& v : centre) v /= 4;
    if (std::hypot(sx - s.x, sy - s.y) > s.radius) continue;
    const ProbeRecord& r = probes[i];
    std::fprintf(stderr,
                 "probe field %llu: %c model %08x bb %d scen %d block %d kind %u tex %ux%u srca %05x screen (%.3f, "
                 "%.3f) centre (%.4f, %.4f, %.4f) A (%.4f, %.4f, %.4f)\n",
                 static_cast<unsigned long long>(field_now()), r.source, r.model, r.bb, r.scen, r.block,
                 uint32_t(p.kind), p.tex_w, p.tex_h, p.srca, sx, sy, centre[0], centre[1], centre[2],
                 double(p.corner[0][0]), double(p.corner[0][1]), double(p.corner[0][2]));
  }
}

void probe_ray(const std::vector<ModernPolygon>& polygons, const std::vector<ProbeRecord>& probes,
               const Kex1Walk& walk) {
  const ProbeSwitch& s = probe_switch();
  if (!s.due() || s.radius >= 0) return;
  for (size_t i = 0; i < polygons.size(); ++i) {
    const ModernPolygon& p = polygons[i];
    const double f = p.focal;
    if (f == 0) continue;
    // Undoes the projection at z 1, so the distance ray_hit returns is also the hit's camera z.
    // With focal 200, point (50, -25) gives (0.25, 0.125, 1).
    const Vec d = {s.x / f, -s.y / f, 1};
    const Vec a = corner(p, 0), b = corner(p, 1), c = corner(p, 2), e = corner(p, 3);
    // The quad is split along corners 0 and 2. The second triangle is tried only when the first is
    // missed, so a polygon is reported at most once.
    int triangle = 0;
    std::optional<double> hit = ray_hit(d, a, b, c);
    if (!hit) {
      triangle = 1;
      hit = ray_hit(d, a, c, e);
    }
    if (!hit) continue;
    const ProbeRecord& r = probes[i];
    std::fprintf(stderr,
                 "ray field %llu: #%zu %c model %08x bb %d scen %d block %d kind %u anchor %05x bias %.2f solid %d "
                 "part %d tri %d z %.4f corners z %.2f %.2f %.2f %.2f near %.3f half_y %.0f key %lld/%u walk %d\n",
                 static_cast<unsigned long long>(field_now()), i, r.source, r.model, r.bb, r.scen, r.block,
                 uint32_t(p.kind), p.anchor, double(p.bias), p.solid() != 0 ? 1 : 0, p.part() != 0 ? 1 : 0, triangle,
                 *hit, a[2], b[2], c[2], e[2], double(p.near_plane), double(p.half_y()), static_cast<long long>(r.key),
                 r.serial, walk.position(p.anchor));
  }
}

void reset_probe_for_tests() { g_probe.reset(); }

}  // namespace kelvarn::gfx
