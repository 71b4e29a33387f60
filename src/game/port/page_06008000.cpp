// page_06008000.cpp: routines at 0x06008000-0x06008fff.
#include "game/port/page_06008000.h"

#include "game/car_record.h"
#include "game/course_data.h"
#include "game/course_polygon.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/menu_work.h"
#include "game/port/page_06007000.h"
#include "game/port_stop.h"
#include "game/render_hooks.h"
#include "game/save_odd_pads.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kOneViewBudget = 1500;
constexpr uint32_t kTwoViewBudget = 1200;
constexpr uint32_t kCourse0TwoViewBudget = 768;

constexpr uint32_t kControlCases = 0x06008578;  // s16 case offset by state
constexpr uint32_t kButtonMaps = 0x060086C8;
constexpr uint32_t kPressed1 = 0x060AA00A, kPressed2 = 0x060AA00C;
constexpr uint32_t kView1Byte = 0x060AA01B, kView2Byte = 0x060AA01F;
constexpr int32_t kLagTarget = 0xD70A, kLagRate = 0xE666;

// The ground cell walk over a list (u16 count, u16 polygon numbers; 0 an empty list): the first
// polygon that holds (x, z) in ground units, or 0 after a reversed polygon. After the last one
// every record above player car 1 (the other cars, objects) gets 0; player car 1 stops the run.
uint32_t walk_ground_list(uint32_t car, uint32_t x, uint32_t z, uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = list == 0 ? 0 : m.read16(list);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t polygon = kGroundPolygons + GroundPolygon::kSize * m.read16(list + 2 + 2 * i);
    const bool triangle = (m.read16(polygon + GroundPolygon::kFlags) & GroundPolygon::kTriangle) != 0;
    switch (point_side(polygon + GroundPolygon::kVertices, x, z, triangle)) {
      case PolygonSide::inside: return polygon;
      case PolygonSide::reversed: return 0;
      case PolygonSide::outside: break;
    }
  }
  if (car > kPlayerCar1) return 0;
  m.write32(car + CarRecord::kSpeedCopy, kOutsideGroundTrap);
  orv::raise_fatal("0x060080a8: point outside every listed ground polygon (trapa #9)");
}

uint32_t cell_list(uint32_t cell_word) {
  return cell_word == 0 ? 0 : orv::Machine::instance().read32(cell_word);
}

// The polygon's normal to out +0..+8.
void copy_normal(uint32_t polygon, uint32_t out) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 12; i += 4) m.write32(out + i, m.read32(polygon + GroundPolygon::kNormal + i));
}

// (d 2^22 - nx x - nz z) / ny: the plane's height at (x, z), all in ground units.
int32_t plane_height(uint32_t polygon, int32_t x, int32_t z) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t nx = int32_t(m.read32(polygon + GroundPolygon::kNormal));
  const int32_t ny = int32_t(m.read32(polygon + GroundPolygon::kNormal + 4));
  const int32_t nz = int32_t(m.read32(polygon + GroundPolygon::kNormal + 8));
  const int32_t d = int32_t(m.read32(polygon + GroundPolygon::kPlane));
  const uint64_t numerator = (uint64_t(int64_t(d)) << 22) - mac_term(nx, x) - mac_term(nz, z);
  return div_saturate(int64_t(numerator), ny);
}

// The visible-section walk: from the facing sector's pattern, the models and section numbers
// around the car's section, as many as its span nibble allows and the polygon budget holds.
uint32_t visible_sections(uint32_t car, uint32_t models, uint32_t sections, uint32_t budget) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t facing = m.read8(car + CarRecord::kFacingSector);
  const uint32_t section4 = 4 * m.read8(car + CarRecord::kSection);
  const uint32_t spans = m.read8(car + CarRecord::kSectionSpans);
  render_hooks().capture_section_list(models, facing, section4, spans, budget);
  const uint32_t pattern = m.read32(kSectionPatterns + 4 * facing);
  const uint32_t limit = (m.read8(pattern) != 0 ? spans >> 4 : spans) & 15;
  uint32_t count = 0, cost = 0;
  for (uint32_t at = pattern + 1;; ++at) {
    const uint32_t offset = m.read8(at);
    if (offset == 0xFF) break;
    const uint32_t index = (section4 + uint32_t(orv::sext8(offset))) & 0x1FC;
    const uint32_t model = m.read32(kSectionModels + index);
    cost += m.read16(model + 2);
    if (cost > budget) break;
    m.write32(models + 4 * count, model);
    m.write8(sections + count, index >> 2);
    ++count;
    if (count == limit) break;
  }
  return count;
}

// Player 1's and player 2's pad sources: analogue flag bit of scene_flags, analogue word, map
// byte, pressed and held buttons.
struct PadSource {
  uint32_t analogue_bit, analogue, map, pressed, held;
};
constexpr PadSource kPad1{4, 0x060AA99C, 0x060AA80F, kPressed1, kPadHeld1};
constexpr PadSource kPad2{8, 0x060AA9A0, 0x060AA814, kPressed2, kPadHeld2};

void translate(uint32_t car, const PadSource& p) {
  orv::Machine& m = orv::Machine::instance();
  f_0600862c(car, p.analogue_bit, m.read32(p.analogue), m.read8(p.map), m.read16(p.pressed), m.read16(p.held));
}

// Case 14: player 1 drives while the replay buffer records one word per 30 Hz step. At 60 Hz the
// second half-field's shift presses wait in the low byte for the next word, and the odd-pad map
// keeps the second half-field's word beside the recorded one.
void record_pad(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t carried = half_stepping() ? m.read8(car + CarRecord::kPad + 3) & 0x30 : 0;
  translate(car, kPad1);
  const uint32_t upper = m.read16(car + CarRecord::kPad);
  const uint32_t pointer_word = car + CarRecord::kRaceTimes + RaceTimes::kReplayStart;
  const uint32_t pointer = m.read32(pointer_word);
  if (!is_whole_step()) {
    m.write8(car + CarRecord::kPad + 3, upper & 0x30);
    settle_odd_pad(pointer - 2, uint16_t(upper));
    return;
  }
  if (pointer >= m.read32(car + CarRecord::kRaceTimes + RaceTimes::kReplayEnd)) return;
  m.write16(pointer, upper | carried);
  m.write32(pointer_word, pointer + 2);
  if (half_stepping()) set_odd_pad(pointer, uint16_t(carried), uint16_t(upper & 0xFFCF));
  else erase_odd_pads(pointer, 2);
}

// Case 62: the replay buffer drives the car. Shifts a 60 Hz recording carried into a word were
// applied on the previous second half-field and are not applied again.
void play_back_pad(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t pointer_word = car + CarRecord::kRaceTimes + RaceTimes::kReplayStart;
  const uint32_t pointer = m.read32(pointer_word);
  if (!is_whole_step()) {
    const std::optional<OddPad> odd = find_odd_pad(pointer - 2);
    m.write16(car + CarRecord::kPad, odd ? odd->half_pad : m.read16(pointer - 2) & 0xFFCF);
    return;
  }
  // deviation: the game has no end check and reads on past the buffer into whatever follows;
  // at the end nothing is read, the pointer stays and the controls are released.
  if (pointer >= m.read32(car + CarRecord::kRaceTimes + RaceTimes::kReplayEnd)) {
    m.write16(car + CarRecord::kPad, 0);
    return;
  }
  uint32_t word = m.read16(pointer);
  if (half_stepping()) {
    if (const std::optional<OddPad> odd = find_odd_pad(pointer)) word &= ~uint32_t(odd->carried);
  }
  m.write16(car + CarRecord::kPad, word);
  m.write32(pointer_word, pointer + 2);
}

// When any view button is pressed the view byte alternates between 0 and 2.
uint32_t view_button(uint32_t car, uint32_t view_byte) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t pad = m.read32(car + CarRecord::kPad);
  if ((pad & 0x7000) != 0) m.write8(view_byte, (m.read8(view_byte) - 2) & 2);
  return pad >> 8;
}

}  // namespace

// The ground polygon under (x, z), in ground units: the walk of the point's ground grid cell.
uint32_t f_06008008(uint32_t car, uint32_t x, uint32_t z) {
  return walk_ground_list(car, x, z, cell_list(ground_cell_word(x, z)));
}

// The plane height of a ground polygon at (x, z); its normal to out.
uint32_t f_0600802c(uint32_t x, uint32_t z, uint32_t polygon, uint32_t out) {
  const int32_t height = plane_height(polygon, int32_t(x), int32_t(z));
  copy_normal(polygon, out);
  return uint32_t(height);
}

// How deep (x, z) lies behind a wall polygon's first edge: the cross product of the edge's ends
// seen from the point over the polygon's divisor, its magnitude >> 6; the normal to out.
uint32_t f_06008060(uint32_t x, uint32_t z, uint32_t polygon, uint32_t out) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t v = polygon + GroundPolygon::kVertices;
  const int32_t ax = int32_t(m.read32(v) - x), az = int32_t(m.read32(v + 4) - z);
  const int32_t bx = int32_t(m.read32(v + 8) - x), bz = int32_t(m.read32(v + 12) - z);
  const int32_t q = div_saturate(int64_t(mac_term(ax, bz) - mac_term(az, bx)),
                                 int32_t(m.read32(polygon + GroundPolygon::kPlane)));
  // 0x80000000 has no positive form; its magnitude is taken as 2^31.
  const uint32_t magnitude = q < 0 ? 0u - uint32_t(q) : uint32_t(q);
  copy_normal(polygon, out);
  return magnitude >> 6;
}

// The ground cell walk of the list that the cell word at cell_word names.
uint32_t f_060080a8(uint32_t car, uint32_t x, uint32_t z, uint32_t cell_word) {
  return walk_ground_list(car, x, z, cell_list(cell_word));
}

// View 1's visible sections within a budget of 1500 polygons.
void f_060081b8(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = visible_sections(car, kView1Models, kView1Sections, kOneViewBudget);
  m.write16(kView1SectionCount, count);
  m.write16(kView1ModelCount, count);
}

// The ten near sections around the car's section, wrapping within 0-127.
void f_0600829c(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t section = m.read8(car + CarRecord::kSection);
  for (uint32_t k = 0; k < 10; ++k)
    m.write8(kNearSections + k, (section + uint32_t(orv::sext8(m.read8(kNearSectionOffsets + k)))) & 0x7F);
  m.write16(kNearSectionCount, 10);
}

// View 1's visible sections in a two-view race.
void f_060082cc(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = f_060082fc(car, kView1Models, kView1Sections);
  m.write16(kView1SectionCount, count);
  m.write16(kView1ModelCount, count);
}

// View 2's visible sections in a two-view race.
void f_060082e4(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = f_060082fc(car, kView2Models, kView2Sections);
  m.write16(kView2SectionCount, count);
  m.write16(kView2ModelCount, count);
}

// The visible sections of a two-view race into the given lists: 1200 polygons, 768 on course 0.
uint32_t f_060082fc(uint32_t car, uint32_t models, uint32_t sections) {
  const bool course0 = orv::Machine::instance().read16(kCourseNumber) == 0;
  return visible_sections(car, models, sections, course0 ? kCourse0TwoViewBudget : kTwoViewBudget);
}

// The section and track polygon of a CPU car at a position (x, y, z in car units).
void f_06008360(uint32_t car, uint32_t position) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t x = m.read32(position), z = m.read32(position + 8);
  const uint32_t section = f_06007f3c(x, z, section_cell_word(x, z), kSectionPolygons, SectionPolygon::kSize, car);
  m.write8(car + CarRecord::kSection, m.read8(section + SectionPolygon::kSection));
  enter_track_polygon(car, x, z);
}

// The ground under a CPU car's point (car units): out +16 the kind; ground: out +12 the height
// above the point in ground units and out +0..+8 the normal; wall: out +12 the wall depth.
void f_060083b4(uint32_t car, uint32_t position, uint32_t out) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t x = m.read32(position) << 4, y = m.read32(position + 4) << 4, z = m.read32(position + 8) << 4;
  const uint32_t polygon = f_06008008(car, x, z);
  // deviation: the game reads the kind of polygon 0 at guest address 0 and faults there; stop
  // with a message that says why.
  if (polygon == 0) raise_port_fatal(0x060083b4, "no ground polygon under the point");
  const uint32_t kind = m.read16(polygon + GroundPolygon::kKind);
  m.write16(out + WheelContact::kKind, kind);
  if (kind != 0) m.write32(out + WheelContact::kDepth, f_0600802c(x, z, polygon, out) - y);
  else m.write32(out + WheelContact::kDepth, f_06008060(x, z, polygon, out));
}

// The ground under a course object's x, z (car units, object +24 and +32), against its y (+28).
ObjectGround f_060083ec(uint32_t object) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t x = m.read32(object + 24), y = m.read32(object + 28), z = m.read32(object + 32);
  const uint32_t row = (0x40000000u - (z << 4)) >> 25;
  const uint32_t column = (uint32_t(int32_t(x) >> 21) + 32) & 0x7F;
  const uint32_t offset = 4 * (row * kGridSide + column);
  // Off the grid the game's mask would read past the grid: such a point lies in an empty cell.
  const uint32_t list = row < kGridSide && column < kGridSide ? m.read32(kGroundGrid + offset) : 0;
  if (list == 0) return {0, offset, 0};
  const uint32_t polygon = walk_ground_list(object, x << 4, z << 4, list);
  if (polygon == 0) return {};
  const uint32_t kind = m.read16(polygon + GroundPolygon::kKind);
  if (kind == 0) return {0, polygon, polygon};
  const uint32_t h = uint32_t(plane_height(polygon, int32_t(x << 4), int32_t(z << 4)));
  return {kind, y - uint32_t(int32_t(h) >> 4), polygon};
}

// The control word of a driven car by its state: recorded, played back, or player 1's or player
// 2's pad.
void f_06008568(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t offset = orv::sext16(m.read16(kControlCases + uint32_t(orv::sext16(m.read16(car + CarRecord::kState)))));
  switch (offset) {
    case 14: return record_pad(car);
    case 62: return play_back_pad(car);
    case 78: return translate(car, kPad1);
    case 98: return translate(car, kPad2);
    default: raise_unported(0x06008576 + uint32_t(offset));
  }
}

// The pressed buttons of the frame, player 1 and player 2.
void f_060085ec(uint32_t buttons) { orv::Machine::instance().write16(kPressed1, buttons); }
void f_060085f4(uint32_t buttons) { orv::Machine::instance().write16(kPressed2, buttons); }

// Player 2's view buttons.
uint32_t f_060085fc(uint32_t car) { return view_button(car, kView2Byte); }

// Player 1's view buttons, except in a pad playback race.
uint32_t f_06008604(uint32_t car) {
  if (orv::Machine::instance().read8(kRaceKind) == 2) return 2;
  return view_button(car, kView1Byte);
}

// A pad through its button map into the control word: the accelerator, brake and shift bits, the
// digital directions (or the analogue flag), the view buttons and the analogue steering byte.
void f_0600862c(uint32_t car, uint32_t analogue_bit, uint32_t analogue, uint32_t map, uint32_t pressed,
                uint32_t held) {
  orv::Machine& m = orv::Machine::instance();
  const bool analogue_pad = (m.read8(kSceneFlags) & analogue_bit) != 0;
  const uint32_t masks = kButtonMaps + 16 * (map & 0x7F) + (analogue_pad ? 0x40 : 0);
  const auto on = [&](uint32_t buttons, uint32_t at) { return (buttons & m.read16(masks + at)) != 0; };
  uint32_t c0 = analogue_pad ? 8 : (held >> 8) & 0xC0;
  if (on(held, 0)) c0 |= 1;
  if (on(held, 2)) c0 |= 2;
  if (on(pressed, 4)) c0 |= 0x20;
  if (on(pressed, 6)) c0 |= 0x10;
  uint32_t c1 = 0;
  if (on(pressed, 8)) c1 |= 0x40;
  if (on(pressed, 10)) c1 |= 0x20;
  if (on(pressed, 12)) c1 |= 0x10;
  m.write32(car + CarRecord::kPad, c0 << 16 | c1 << 8 | (analogue & 0xFF000000));
}

// The steering lag's target: 0.84 of the steering.
uint32_t f_0600874c(uint32_t car) {
  return uint32_t(orv::fx_mul(int32_t(orv::Machine::instance().read32(car + CarRecord::kSteering)), kLagTarget));
}

// The steering lag closes 0.9 of its distance to the target each 30 Hz step; returns -lag, the
// front wheels' angle.
uint32_t f_06008774(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t lag = int32_t(m.read32(car + CarRecord::kSteeringLag));
  const int32_t e = wrap_sub(int32_t(f_0600874c(car)), lag);
  const int32_t step = half_stepping() ? apply_half_step_factor(e, half_step_decay_factor(kLagRate)) : orv::fx_mul(e, kLagRate);
  const int32_t next = wrap_add(lag, step);
  m.write32(car + CarRecord::kSteeringLag, uint32_t(next));
  return uint32_t(wrap_neg(next));
}

// Returns its first argument unchanged (r0 = r4).
uint32_t f_06008ca4(uint32_t value) { return value; }

}  // namespace kelvarn::game
