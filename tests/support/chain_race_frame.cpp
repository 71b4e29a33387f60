/*
 * Builds one captured race frame by hand together with the polygon list expected from it.
 * chain_race_frame turns kRows into captured polygons, adds seven host polygons, lays the commands
 * out in video RAM and lists the expected records. Polygons are given different shape numbers,
 * from which race_corner makes the corners, so a record's corners tell where it came from.
 * set_up_chain_race_state sets the drawing switches and car models that the expected list assumes,
 * so it has to run before the frame is converted.
 */
#include "support/chain_race_frame.h"

#include <cstring>

#include "gfx/capture_state.h"
#include "gfx/car_models.h"
#include "gfx/host_draw_state.h"
#include "machine/guest_math.h"

namespace kelvarn::test {
namespace {

using gfx::CapturePolygon;
using gfx::HostPolygon;
using gfx::ModernPolygon;

constexpr float kUnit = 65536.0f;
// A power of two, so adding it to the corners is exact in float and the twins can be compared
// without a tolerance.
constexpr float kNudge = 1.0f / 512;  // a host twin's corners lie this far off the game's
constexpr uint32_t kCutSerial = 7;

enum Flags : uint32_t {
  kClipped = 1,
  kCut = 2,
  kRefused = 4,   // clipped, but the game refused it a depth bucket
  kGouraud = 8,
  kPoint = 16,    // a point object drawn as a particle
  kRotated = 32,  // its corners A to D are vertices 1, 2, 3, 0
};

// One captured polygon: its list (0x010 or 0x120), its slot in that list's commands (-1 none),
// its depth bucket (depth / 2048), command words, model and model serial.
struct Row {
  uint32_t chain;
  int slot;
  uint32_t bucket;
  uint16_t control, pmod, colr, srca, size;
  uint32_t flags;
  uint32_t model = 0;
  uint32_t serial = 0;
};

constexpr uint32_t kListA = 0x010, kListB = 0x120;

// In frame order; A3 to A5 are the three pieces of one cut, A8 and B6 the host's re-drawn objects.
const Row kRows[] = {
    {kListA, 0, 40, 0x0004, 0x00C0, 0x1111, 0, 0, kClipped},
    {kListA, 1, 39, 0x0004, 0x00C4, 0x2222, 0, 0, kClipped | kGouraud},
    {kListA, 2, 38, 0x0012, 0x0088, 0x0400, 0x2000, 0x0810, kClipped},
    {kListA, 3, 37, 0x0004, 0x00C0, 0x3333, 0, 0, kClipped | kCut},
    {kListA, 4, 36, 0x0004, 0x00C0, 0x3333, 0, 0, kClipped | kCut},
    {kListA, 5, 35, 0x0004, 0x00C0, 0x3333, 0, 0, kClipped | kCut},
    {kListA, 6, 34, 0x0004, 0x00C4, 0x4444, 0, 0, kClipped},
    {kListA, 7, 33, 0x0022, 0x0088, 0x0500, 0x2100, 0x1020, kClipped},
    {kListA, 8, 32, 0x0004, 0x00C0, 0x5555, 0, 0, kClipped, 0, 0x51},
    {kListA, 9, 31, 0x0004, 0x00C0, 0x6666, 0, 0, kClipped},
    {kListA, -1, 31, 0x0004, 0x00C0, 0x7777, 0, 0, kClipped | kRefused},
    {kListA, 10, 30, 0x0002, 0x0088, 0x0600, 0x2200, 0x0808, kClipped, kRaceCarBody},
    {kListA, 11, 29, 0x0004, 0x00C0, 0x8000, 0, 0, kClipped, kRaceCarBody},
    {kListA, 12, 28, 0x0004, 0x00C0, 0x0999, 0, 0, 0},
    {kListA, 13, 27, 0x0002, 0x0088, 0x0700, 0x2300, 0x0410, 0},
    {kListA, 14, 26, 0x0004, 0x00C0, 0x0AAA, 0, 0, 0},
    {kListA, 15, 25, 0x1004, 0x00C0, 0x0BBB, 0, 0, 0},  // jumps to list 0x120's local coordinates
    {kListB, 0, 30, 0x0004, 0x00C0, 0x0C00, 0, 0, kClipped},
    {kListB, 1, 29, 0x0004, 0x00C0, 0x0C01, 0, 0, kClipped},
    {kListB, 2, 28, 0x0002, 0x0088, 0x0C02, 0x2400, 0x0808, kClipped, kRaceCarWheel},
    {kListB, 3, 27, 0x0004, 0x00C0, 0x0C03, 0, 0, kClipped},
    {kListB, 4, 26, 0x0004, 0x00C0, 0x0C04, 0, 0, kClipped},
    {kListB, 5, 25, 0x0004, 0x00C0, 0x0C05, 0, 0, kClipped},
    {kListB, 6, 24, 0x0004, 0x00C0, 0x0C06, 0, 0, kClipped, 0, 0x52},
    {kListB, 7, 23, 0x0004, 0x00C0, 0x0C07, 0, 0, kClipped},
    {kListB, 8, 22, 0x0004, 0x00C0, 0x0C08, 0, 0, kClipped},
    {kListB, 9, 21, 0x0002, 0x0088, 0x0C09, 0x2500, 0x0808, kClipped | kPoint},
    {kListB, 10, 20, 0x0004, 0x00C0, 0x0C0A, 0, 0, kClipped},
    {kListB, 11, 19, 0x0004, 0x00C0, 0x0C0B, 0, 0, kClipped},
    {kListB, 12, 18, 0x0004, 0x00C0, 0x0C0C, 0, 0, kRotated},
    {kListB, 13, 17, 0x0004, 0x00C0, 0x0C0D, 0, 0, 0},
    {kListB, 14, 16, 0x0004, 0x00C0, 0x0C0E, 0, 0, 0},
    {kListB, 15, 15, 0x0004, 0x00C0, 0x0C0F, 0, 0, 0},
};

// List 0x010's slot j is command 4 (j + 1) (byte 0x20 (j + 1)); list 0x120's is command 4 (j + 20).
uint16_t command_of(uint32_t chain, int slot) { return uint16_t(chain == kListA ? 4 * (slot + 1) : 4 * (slot + 20)); }

// Offset 2, the link word, is left alone here; chain_race_frame fills it in after the command has
// been copied into video RAM.
void put_words(uint8_t* c, uint16_t control, uint16_t pmod, uint16_t colr, uint16_t srca, uint16_t size) {
  orv::store_be16(c, control);
  orv::store_be16(c + 4, pmod);
  orv::store_be16(c + 6, colr);
  orv::store_be16(c + 8, srca);
  orv::store_be16(c + 10, size);
}

gfx::CaptureVertex vertex(uint32_t shape, size_t k, float nudge = 0) {
  const auto c = race_corner(shape, k);
  // Captured vertices are on the 16.16 scale, so the unit coordinates are multiplied by 65536;
  // host polygons keep theirs unscaled.
  return {(c[0] + nudge) * kUnit, (c[1] + nudge) * kUnit, (c[2] + nudge) * kUnit};
}

CapturePolygon captured(uint32_t index, const Row& r) {
  CapturePolygon p;
  p.index = index;
  // Chain 0x120 splits into view 1 and list byte 0x20, and 0x010 into 0 and 0x10. host splits its
  // chain the same way, so both kinds of polygon name their list alike.
  p.view = uint8_t(r.chain >> 8);
  p.list_byte = uint8_t(r.chain);
  p.clipped = r.flags & kClipped ? 1 : 0;
  p.in_table = r.flags & kRefused ? 0 : 1;
  p.units = 4;
  // The refused polygon has no command of its own; 0x7000 is never used as a place in video RAM
  // because in_table is 0 for it.
  p.command_number = r.slot < 0 ? 0x7000 : command_of(r.chain, r.slot);
  // The 100 puts the depth inside its bucket: bucket 40 gives 82020, and 82020 / 2048 rounds down
  // to 40 again.
  p.depth = r.bucket * 2048 + 100;
  p.bucket_depth = p.depth;
  p.half_height = 112;
  p.focal = 128;
  p.near = 0x8000;
  p.has_vertices = 1;
  p.model = r.model != 0 ? r.model : 0x06060000 + 0x100 * index;
  p.model_serial = r.serial;
  put_words(p.command_template.data(), r.control, r.pmod, r.colr, r.srca, r.size);
  for (size_t k = 0; k < 4; ++k) {
    p.vertices[k] = vertex(index + 1, k);
    orv::store_be16(p.command_template.data() + 12 + 4 * k, uint16_t(int16_t(10 * index + k)));
  }
  p.commands = p.command_template;
  // The screen clip moved the points of the clipped commands.
  if (p.clipped) orv::store_be16(p.commands.data() + 12, 0xFFF0);
  if (r.flags & kGouraud) p.gouraud = 1;
  // The first and third colours carry bit 15, which the expected ones lack: polygon 1 has 0x8001,
  // 2, 0xFFFF, 0x7FFF, and colours(2) is 1, 2, 0x7FFF, 0x7FFF. They are set even where gouraud is
  // clear.
  p.gouraud_colours = {uint16_t(0x8000 | index), uint16_t(index + 1), 0xFFFF, 0x7FFF};
  if (r.flags & kCut) {
    // The three pieces share one serial and one uncut shape, 50, so they are expected back as a
    // single record at the first piece's anchor, 0x080, with the first piece's colours.
    p.cut_serial = kCutSerial;
    p.pattern = {2, 0, 1, 3};
    for (size_t k = 0; k < 4; ++k) p.uncut_vertices[k] = vertex(50, k);
  }
  if (r.flags & kPoint) p.point_list = p.point_drawn = 1;
  // Corner k is vertex k + 1, wrapping to 0, which expect repeats for rotated records.
  if (r.flags & kRotated) p.pattern = {1, 2, 3, 0};
  return p;
}

HostPolygon host(int32_t count, uint32_t chain, int32_t depth, uint16_t control, uint16_t colr, uint32_t shape,
                 float nudge = 0) {
  HostPolygon h;
  h.control = control;
  h.draw_mode = 0x00C0;
  h.colour = colr;
  h.gouraud_colours = {0x8001, 2, 3, 4};  // not shaded: gouraud is clear
  for (size_t k = 0; k < 4; ++k) {
    const auto c = race_corner(shape, k);
    h.vertices[k] = {c[0] + nudge, c[1] + nudge, c[2] + nudge};
  }
  h.focal = 128;
  h.near = 0x8000;
  h.depth = depth;
  // Flipping the top bit makes count 0 the lowest signed value, so the order rises with count.
  h.order = int32_t(uint32_t(count) ^ 0x80000000u);
  h.slave = uint8_t(chain >> 8);
  h.list_byte = uint8_t(chain);
  h.model = 0x06080000 + 0x100 * uint32_t(count);
  // Differs from the 112 of captured polygons, so half_y in a record shows which of the two kinds
  // it was made from.
  h.half_height = 100;
  return h;
}

void put_command(std::vector<uint8_t>& vram, uint32_t at, uint16_t control, int16_t x, int16_t y) {
  orv::store_be16(&vram[at], control);
  orv::store_be16(&vram[at + 12], uint16_t(x));
  orv::store_be16(&vram[at + 14], uint16_t(y));
}

// What one expected record holds beyond the shape's corners, focal length 128 and near 0.5.
struct Want {
  // Members must stay in this order, because the designated initialisers in the expected table
  // have to follow it. The defaults describe an untextured, unshaded captured polygon.
  uint32_t srca = 0, tex_w = 0, tex_h = 0, flip = 0, gouraud_on = 0;
  std::array<uint32_t, 4> gouraud{};
  float half_y = 112, solid = 0, bias = 0, fade = 0, part = 0, nudge = 0;
  bool rotated = false;
};

ModernPolygon expect(uint32_t anchor, uint32_t shape, int32_t kind, uint32_t pmod, uint32_t colr, const Want& w) {
  ModernPolygon p;
  for (size_t k = 0; k < 4; ++k) {
    const auto c = race_corner(shape, w.rotated ? (k + 1) % 4 : k);
    for (size_t i = 0; i < 3; ++i) p.corner[k][i] = c[i] + w.nudge;
  }
  p.half_y() = w.half_y;
  p.part() = w.part;
  p.solid() = w.solid;
  p.fade() = w.fade;
  p.kind = kind;
  p.pmod = pmod;
  p.colr = colr;
  p.srca = w.srca;
  p.tex_w = w.tex_w;
  p.tex_h = w.tex_h;
  p.flip = w.flip;
  p.gouraud_on = w.gouraud_on;
  p.gouraud = w.gouraud;
  p.focal = 128;
  p.near_plane = 0.5f;
  p.bias = w.bias;
  p.anchor = anchor;
  return p;
}

// Host polygons carry the colours {1, 2, 3, 4}; captured polygon i (shape n = i + 1) {n - 1, n,
// 0x7FFF, 0x7FFF}.
constexpr std::array<uint32_t, 4> kHostColours = {1, 2, 3, 4};
constexpr std::array<uint32_t, 4> colours(uint32_t n) { return {n - 1, n, 0x7FFF, 0x7FFF}; }

}  // namespace

std::array<float, 3> race_corner(uint32_t n, size_t k) {
  // The corners run round a rectangle 2 wide and 3 high at depth 30 + n: shape 1 is (1, 1.5), (3,
  // 1.5), (3, -1.5), (1, -1.5) at depth 31.
  return {float(n) + (k == 1 || k == 2 ? 2.0f : 0.0f), k < 2 ? 1.5f : -1.5f, 30.0f + float(n)};
}

void set_up_chain_race_state() {
  // These settings are global, and nothing here sets them back.
  gfx::capture_state().enabled = true;
  gfx::set_host_drawing(true, true, 4.0 / 3.0);
  gfx::set_float_geometry(true);
  gfx::enter_car_body(kRaceCarBody, false);
  gfx::enter_car_body(kRaceCarWheel, true);
}

ChainRaceFrame chain_race_frame() {
  ChainRaceFrame out;
  gfx::FrameCapture& f = out.frame;
  f.serial = 5;
  // The index is the row's place in kRows, not its slot: the refused row takes index 10, so A10
  // has index 11 and shape 12.
  for (const Row& r : kRows) f.polygons.push_back(captured(uint32_t(f.polygons.size()), r));
  f.host_objects = {0x52, 0x51};

  f.host_polygons.push_back(host(0, kListA, 34 * 2048 + 5, 0x0004, 0x0D00, 60));   // between A6 and A7
  // It shares bucket 34 with A6, so it is drawn after A6 and takes the anchor of the next command,
  // A7 at 0x100.
  HostPolygon scenery = host(1, kListA, 40 * 2048, 0x0004, 0x0D01, 61);             // level with A0
  scenery.not_car = 1;
  scenery.fade = 0.25f;
  f.host_polygons.push_back(scenery);
  HostPolygon card = host(2, kListB, 100, 0x0002, 0x0E00, 62);  // nearer than all of list 0x120
  card.point = card.card = 1;
  card.draw_mode = 0x0088;
  card.source = 0x2600;
  card.size = 0x0808;
  f.host_polygons.push_back(card);
  // The expected list has no record of its colour, 0x0D03: without a list to join, it is left out.
  f.host_polygons.push_back(host(3, 0x130, 5000, 0x0004, 0x0D03, 63));  // no game polygon in its list
  // The twins share a serial with A8 and B6 and take their places: depth 5000 is bucket 2, yet the
  // expected record sits at A8's anchor, 0x120.
  HostPolygon twin_a8 = host(4, kListA, 5000, 0x0004, 0x0F00, 9, kNudge);
  twin_a8.model_serial = 0x51;
  f.host_polygons.push_back(twin_a8);
  HostPolygon twin_b6 = host(5, kListB, 5000, 0x0004, 0x0F01, 24, -kNudge);
  twin_b6.model_serial = 0x52;
  f.host_polygons.push_back(twin_b6);
  HostPolygon car_part = host(6, kListA, 5000, 0x0004, 0x0D06, 64);  // a car the host draws itself
  // Marks it as left out too; no expected record has its colour, 0x0D06.
  car_part.part = 1;
  f.host_polygons.push_back(car_part);

  // Video RAM: local coordinates, list 0x010, a jump over a command never drawn, local coordinates,
  // a user clip, list 0x120, the end.
  out.kex1_vram.assign(0x80000, 0);
  std::vector<uint8_t>& vram = out.kex1_vram;
  put_command(vram, 0x000, 0x000A, 176, 112);
  for (const CapturePolygon& p : f.polygons) {
    if (!p.in_table) continue;
    const uint32_t at = uint32_t(p.command_number) * 8;
    std::memcpy(&vram[at], p.commands.data(), 32);
    // A link that must not be followed. Only A15, whose control word has 0x1000 set, jumps, and
    // its real link is written after this loop because the loop would overwrite it.
    orv::store_be16(&vram[at + 2], 0x7777);
  }
  // Links count units of 8 bytes, so this one is 0x48. It passes over the command at 0x220, whose
  // local coordinates of 99, 99 must have no effect.
  orv::store_be16(&vram[0x200 + 2], 0x240 / 8);
  put_command(vram, 0x220, 0x000A, 99, 99);
  put_command(vram, 0x240, 0x000A, -20, 8);
  put_command(vram, 0x260, 0x0008, 0, 0);
  put_command(vram, 0x480, 0x8000, 0, 0);

  // In drawing order, list 0x010 before list 0x120, with the command's byte address as anchor. The
  // refused polygon has no command and takes A10's anchor, 0x160. Texture values come from the
  // command words: source 0x2000 times 8 is 0x10000, and size 0x0810 is 8 * 8 = 64 wide and 16
  // high. Controls 0x0012 and 0x0022 give flip 1 and 2.
  out.expected = {
      expect(0x020, 1, 1, 0xC0, 0x1111, {.gouraud = colours(1)}),
      expect(0x040, 61, 1, 0xC0, 0x0D01, {.gouraud = kHostColours, .half_y = 100, .bias = -2, .fade = 0.25f}),
      expect(0x040, 2, 1, 0xC4, 0x2222, {.gouraud_on = 1, .gouraud = colours(2)}),
      expect(0x060, 3, 0, 0x88, 0x0400, {.srca = 0x10000, .tex_w = 64, .tex_h = 16, .flip = 1, .gouraud = colours(3)}),
      expect(0x080, 50, 1, 0xC0, 0x3333, {.gouraud = colours(4)}),
      expect(0x0E0, 7, 1, 0xC4, 0x4444, {.gouraud = colours(7)}),
      expect(0x100, 60, 1, 0xC0, 0x0D00, {.gouraud = kHostColours, .half_y = 100}),
      expect(0x100, 8, 0, 0x88, 0x0500,
             {.srca = 0x10800, .tex_w = 128, .tex_h = 32, .flip = 2, .gouraud = colours(8)}),
      expect(0x120, 9, 1, 0xC0, 0x0F00, {.gouraud = kHostColours, .half_y = 100, .nudge = kNudge}),
      expect(0x140, 10, 1, 0xC0, 0x6666, {.gouraud = colours(10)}),
      expect(0x160, 11, 1, 0xC0, 0x7777, {.gouraud = colours(11)}),
      expect(0x160, 12, 0, 0x88, 0x0600,
             {.srca = 0x11000, .tex_w = 64, .tex_h = 8, .gouraud = colours(12), .solid = 1}),
      expect(0x180, 13, 1, 0xC0, 0x8000, {.gouraud = colours(13), .solid = 2}),
      expect(0x1A0, 14, 1, 0xC0, 0x0999, {.gouraud = colours(14)}),
      expect(0x1C0, 15, 0, 0x88, 0x0700, {.srca = 0x11800, .tex_w = 32, .tex_h = 16, .gouraud = colours(15)}),
      expect(0x1E0, 16, 1, 0xC0, 0x0AAA, {.gouraud = colours(16)}),
      expect(0x200, 17, 1, 0xC0, 0x0BBB, {.gouraud = colours(17)}),
      expect(0x280, 18, 1, 0xC0, 0x0C00, {.gouraud = colours(18)}),
      expect(0x2A0, 19, 1, 0xC0, 0x0C01, {.gouraud = colours(19)}),
      expect(0x2C0, 20, 0, 0x88, 0x0C02,
             {.srca = 0x12000, .tex_w = 64, .tex_h = 8, .gouraud = colours(20), .solid = 2}),
      expect(0x2E0, 21, 1, 0xC0, 0x0C03, {.gouraud = colours(21)}),
      expect(0x300, 22, 1, 0xC0, 0x0C04, {.gouraud = colours(22)}),
      expect(0x320, 23, 1, 0xC0, 0x0C05, {.gouraud = colours(23)}),
      expect(0x340, 24, 1, 0xC0, 0x0F01, {.gouraud = kHostColours, .half_y = 100, .nudge = -kNudge}),
      expect(0x360, 25, 1, 0xC0, 0x0C07, {.gouraud = colours(25)}),
      expect(0x380, 26, 1, 0xC0, 0x0C08, {.gouraud = colours(26)}),
      expect(0x3A0, 27, 0, 0x88, 0x0C09,
             {.srca = 0x12800, .tex_w = 64, .tex_h = 8, .gouraud = colours(27), .bias = 1.5f, .part = 1}),
      expect(0x3C0, 28, 1, 0xC0, 0x0C0A, {.gouraud = colours(28)}),
      expect(0x3E0, 29, 1, 0xC0, 0x0C0B, {.gouraud = colours(29)}),
      expect(0x400, 30, 1, 0xC0, 0x0C0C, {.gouraud = colours(30), .rotated = true}),
      expect(0x420, 31, 1, 0xC0, 0x0C0D, {.gouraud = colours(31)}),
      expect(0x440, 32, 1, 0xC0, 0x0C0E, {.gouraud = colours(32)}),
      expect(0x460, 33, 1, 0xC0, 0x0C0F, {.gouraud = colours(33)}),
      expect(0x460, 62, 0, 0x88, 0x0E00,
             {.srca = 0x13000, .tex_w = 64, .tex_h = 8, .gouraud = kHostColours, .half_y = 100, .bias = 1.5f,
              .part = 1}),
  };
  return out;
}

}  // namespace kelvarn::test
