// A typical field's whole 3D path on one view, against a memcpy of the 0xD000-byte command table
// (BM_CommandTableCopy, same run): the per-frame resets, a 16-model course list split between the
// CPUs, four lit gouraud models on the second CPU, 40 point objects and the one-view finish, with
// the do-nothing sink; and the same path with the capture hooks, the capture off and on. The race
// field adds what stands and moves on a course: four cars at the near and middle levels with their
// dust, a scenery run of 60 objects, both dust lists full and the flying helicopter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "game/car_record.h"
#include "game/geometry_records.h"
#include "game/port/page_06010000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port_registry.h"
#include "game/render_hooks.h"
#include "bench_timing.h"
#include "game/slave_jobs.h"
#include "machine/devices.h"
#include "machine/machine.h"
#include "gfx/capture_hooks.h"
#include "gfx/capture_state.h"
#include "gfx/host_draw_state.h"
#include "support/chain_walker.h"
#include "support/drawing_data.h"
#include "support/guest_image.h"

namespace {

using kelvarn::orv::Machine;
namespace game = kelvarn::game;
namespace test = kelvarn::test;

constexpr uint32_t kCamera = 0x06083000, kCourseList = 0x06082000, kCourseModels = 0x06084000;
constexpr uint32_t kLitModels = 0x0608C000, kNormals = 0x06081000, kPointMatrices = 0x06080000;
constexpr uint32_t kPointModel = 0x06080800;
constexpr uint32_t kCourseModelCount = 16, kCourseQuads = 24, kLitModelCount = 4, kLitQuads = 40;
constexpr uint32_t kPointObjects = 40;
constexpr uint16_t kCourseAttribute = 0x0050;  // outer-window mode, facing test, flat mesh
constexpr uint16_t kLitAttribute = 0x00C0;     // gouraud from the vertices' light

using Vertex = std::array<int16_t, 3>;

// A rectangle facing the eye at view (x, y, z), half extents (w, h), scale model units to a view
// unit. Reversed, it faces away.
void add_rectangle(test::ModelData& model, double x, double y, double z, double w, double h, double scale,
                   uint16_t attribute, bool reversed = false) {
  const auto at = [&](double vx, double vy, double vz) {
    return Vertex{int16_t(vx * scale), int16_t(vy * scale), int16_t(vz * scale)};
  };
  const int16_t first = int16_t(16 * model.vertices.size());
  model.vertices.push_back(at(x - w, y + h, z));
  model.vertices.push_back(at(x + w, y + h, z));
  model.vertices.push_back(at(x + w, y - h, z));
  model.vertices.push_back(at(x - w, y - h, z));
  // Top left, bottom left, bottom right, top right: the facing test's order towards the eye.
  std::array<int16_t, 4> corners{first, int16_t(first + 48), int16_t(first + 32), int16_t(first + 16)};
  if (reversed) std::swap(corners[1], corners[3]);
  model.polygons.push_back({attribute, 0x2D6B, corners, {}});
}

// A floor piece from z 0.6 (in front of the course's near distance of 1.25) to z 4, below the eye.
void add_near_floor(test::ModelData& model, double x, double scale) {
  const int16_t first = int16_t(16 * model.vertices.size());
  for (const auto& [vx, vz] : {std::pair{x - 1.5, 4.0}, {x - 1.5, 0.6}, {x + 1.5, 0.6}, {x + 1.5, 4.0}})
    model.vertices.push_back({int16_t(vx * scale), int16_t(-1.0 * scale), int16_t(vz * scale)});
  model.polygons.push_back({kCourseAttribute, 0x2D6B, {first, int16_t(first + 16), int16_t(first + 32),
                                                       int16_t(first + 48)}, {}});
}

// The course: in every ten quads one crossing the near plane, one across the screen's edge within
// the outer window, one reaching past the outer window, one off screen, one facing away and five
// inside the screen, at depths from 6 to 56 (a course vertex unit is 1/32).
void write_course() {
  constexpr double kScale = 32;
  std::vector<uint32_t> models;
  for (uint32_t k = 0; k < kCourseModelCount; ++k) {
    test::ModelData model;
    for (uint32_t q = 0; q < kCourseQuads; ++q) {
      const uint32_t n = k * kCourseQuads + q;
      const double z = 6 + (n * 37 % 500) * 0.1, side = (n % 2 ? 1 : -1), lift = (int32_t(n * 7 % 9) - 4) * 0.05 * z;
      switch (n % 10) {
        case 0: add_near_floor(model, side * 0.5 * (n % 3), kScale); break;
        case 1: add_rectangle(model, side * 0.92 * z, lift, z, 0.1 * z, 0.08 * z, kScale, kCourseAttribute); break;
        case 2: add_rectangle(model, side * 1.43 * z, lift, z, 0.91 * z, 0.1 * z, kScale, kCourseAttribute); break;
        case 3: add_rectangle(model, side * 3.0 * z, lift, z, 0.1 * z, 0.1 * z, kScale, kCourseAttribute); break;
        case 4: add_rectangle(model, 0, lift, z, 0.1 * z, 0.08 * z, kScale, kCourseAttribute, true); break;
        default:
          add_rectangle(model, side * 0.12 * (n % 5) * z, lift, z, 0.08 * z, 0.06 * z, kScale, kCourseAttribute);
      }
    }
    models.push_back(kCourseModels + 0x800 * k);
    test::write_model(models.back(), model);
  }
  test::write_model_list(kCourseList, models);
}

// Four models of 40 lit quads each, an 8 x 5 grid sharing its 54 vertices, tilted from depth 12
// to 20 (a model unit is 1/1024), every vertex with a normal towards the eye.
void write_lit_models() {
  constexpr double kScale = 1024;
  constexpr uint32_t kColumns = 8, kRows = 5;
  for (uint32_t k = 0; k < kLitModelCount; ++k) {
    test::ModelData model{.vertices = {}, .polygons = {}, .normals = int32_t(kNormals)};
    for (uint32_t j = 0; j <= kRows; ++j)
      for (uint32_t i = 0; i <= kColumns; ++i) {
        const double z = 12 + 2 * k + 0.02 * (i + (kColumns + 1) * j);
        model.vertices.push_back({int16_t((int32_t(i) - 4) * 0.1 * z * kScale),
                                  int16_t((int32_t(j) - 2.5) * 0.1 * z * kScale), int16_t(z * kScale)});
      }
    const auto at = [](uint32_t i, uint32_t j) { return int16_t(16 * (i + (kColumns + 1) * j)); };
    for (uint32_t j = 0; j < kRows; ++j)
      for (uint32_t i = 0; i < kColumns; ++i)
        model.polygons.push_back({kLitAttribute, 0x2D6B, {at(i, j + 1), at(i, j), at(i + 1, j), at(i + 1, j + 1)}, {}});
    test::write_model(kLitModels + 0x1000 * k, model);
  }
  for (uint32_t v = 0; v < (kColumns + 1) * (kRows + 1); ++v)
    Machine::instance().write16(kNormals + 6 * v + 4, uint16_t(-0x3000 - int32_t(v % 16) * 0x100));
}

// One small point model, drawn at 40 places.
void write_point_objects() {
  Machine& m = Machine::instance();
  test::write_model(kPointModel, {.vertices = {{-2, -3, 0}, {2, -3, 0}, {2, 3, 0}, {-2, 3, 0}},
                                  .polygons = {{0x0000, 0x4444, {0, 16, 32, 48}}}});
  m.write16(kPointModel, 4);
  for (uint32_t k = 0; k < kPointObjects; ++k) {
    const int32_t z = 0x80000 + 0x20000 * int32_t(k % 10);
    test::write_matrix(kPointMatrices + 48 * k, {{{0x10000, 0, 0, (int32_t(k % 8) - 4) * z / 8},
                                                  {0, 0x10000, 0, (int32_t(k / 8) - 2) * z / 10},
                                                  {0, 0, 0x10000, z}}});
  }
}

// The machine with the drawing's data and the scene; the outer window 400 x 300.
void set_up_field() {
  Machine::reset_for_tests();
  Machine& m = Machine::instance();
  kelvarn::orv::attach_devices(m);
  game::register_port_handlers(m);
  game::register_slave_job(m);
  test::plant_drawing_data();
  test::plant_cut_and_clip_tables();
  for (uint32_t area : {test::kMasterArea, test::kSlaveArea}) {
    m.write32(area + 16, 400);
    m.write32(area + 20, 300);
    m.write32(area + 80, 0);
    m.write32(area + 84, 0);
    m.write32(area + 88, 0x10000);
  }
  test::write_matrix(kCamera, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}});
  write_course();
  write_lit_models();
  write_point_objects();
}

void draw_field() {
  game::f_06018634();
  game::f_0601864a();
  game::f_060187c0(kCamera, kCourseList, kCourseModelCount);
  for (uint32_t k = 0; k < kLitModelCount; ++k) game::f_060186fc(kCamera, kLitModels + 0x1000 * k);
  for (uint32_t k = 0; k < kPointObjects; ++k) game::f_06019936(kPointMatrices + 48 * k, kPointModel, 0x10000);
  game::f_0601b284();
}

// The commands both CPUs made this field, from their next command numbers.
uint32_t commands_made() {
  Machine& m = Machine::instance();
  return (m.read16(test::kMasterArea + 136) - 512u) / 4 + (m.read16(test::kSlaveArea + 136) - 3072u) / 4;
}

void BM_Field(benchmark::State& state) {
  set_up_field();
  draw_field();
  uint32_t walked = 0;
  for (uint32_t n : test::walk_chain()) walked += n >= 512;
  const uint32_t made = commands_made();
  if (walked != made) state.SkipWithError("the finished table does not draw every command made");
  state.counters["commands"] = made;
  state.counters["polygons"] = kCourseModelCount * kCourseQuads + kLitModelCount * kLitQuads + kPointObjects;
  for (auto _ : state) draw_field();
}
BENCHMARK(BM_Field)->Name("field 3D path");

// ----- the race field: cars, scenery, dust and the helicopter -----

constexpr uint32_t kCarSet = 0x06090000, kCarModels = 0x06091000, kSceneryModel = 0x06094000;
constexpr uint32_t kDustModel = 0x06095000, kChopperPath = 0x06096000, kChopperParams = 0x06096800;
constexpr uint32_t kSections = 0x06097000;
constexpr uint32_t kSceneryEntries = 60, kCars = 4;
constexpr uint32_t kPlainObject = 0x0601C2AE, kBillboard = 0x0601C4F8;
constexpr int32_t kFlightProgress = 0x20000;

constexpr int32_t fx(double v) { return int32_t(v * 65536); }
uint32_t car(uint32_t k) { return game::cpu_car(k); }

// A box of six flat rectangles about the origin, half extents (w, h, d) in model units of 1/1024.
void write_box(uint32_t at, double w, double h, double d) {
  test::ModelData model;
  for (double side : {-1.0, 1.0}) {
    add_rectangle(model, 0, 0, side * d, w, h, 1024, kCourseAttribute, side > 0);
    add_rectangle(model, side * w, 0, 0, 0.2, h, 1024, kCourseAttribute);
    add_rectangle(model, 0, side * h, 0, w, 0.2, 1024, kCourseAttribute);
  }
  test::write_model(at, model);
}

// The cars' one model set (body, extra part, four wheels, shadow), draw kind 0 and the limits.
void write_cars() {
  Machine& m = Machine::instance();
  const uint32_t body = kCarModels, wheel = kCarModels + 0x400, shadow = kCarModels + 0x800;
  write_box(body, 0.8, 0.4, 1.8);
  write_box(wheel, 0.15, 0.3, 0.3);
  write_box(shadow, 0.9, 0.05, 1.9);
  m.write32(kCarSet + game::CarModelSet::kWheelPositions, kCarSet + 0x40);
  m.write32(kCarSet + game::CarModelSet::kShadow, shadow);
  m.write32(kCarSet + game::CarModelSet::kWheels, kCarSet + 0x80);
  m.write32(kCarSet + game::CarModelSet::kBody, body);
  m.write32(kCarSet + game::CarModelSet::kExtra, wheel);
  for (uint32_t i = 0; i < 4; ++i) {
    m.write32(kCarSet + 0x40 + 12 * i, uint32_t(i & 1 ? fx(0.8) : fx(-0.8)));
    m.write32(kCarSet + 0x48 + 12 * i, uint32_t(i < 2 ? fx(1.3) : fx(-1.3)));
    m.write32(kCarSet + 0x80 + 4 * i, wheel);
  }
  for (uint32_t column = 0; column < 4; ++column) m.write32(0x06010874 + 4 * column, kCarSet);
  m.write32(0x060101F8, 0x06010208);  // draw kind 0: on the second CPU
  m.write32(game::kCarDistanceLimits, uint32_t(fx(20)));
  m.write32(game::kCarDistanceLimits + 4, uint32_t(fx(40)));
  m.write32(game::kCarDistanceLimits + 8, uint32_t(fx(80)));
  // Two near cars and two at the middle level, on sprays and puffs.
  const double places[kCars][2] = {{-2, 8}, {2, 14}, {-3, 26}, {3, 34}};
  for (uint32_t k = 0; k < kCars; ++k) {
    const uint32_t c = car(k);
    m.write32(c + game::CarRecord::kX, uint32_t(fx(places[k][0])));
    m.write32(c + game::CarRecord::kY, uint32_t(fx(-1)));
    m.write32(c + game::CarRecord::kZ, uint32_t(fx(places[k][1])));
    m.write32(c + game::CarRecord::kVz, uint32_t(fx(0.5)));
    m.write32(c + game::CarRecord::kWheelAngle, uint32_t(fx(0.1)));
    m.write32(c + game::CarRecord::kWheelSpin, uint32_t(fx(0.7 * k)));
    m.write32(c + game::CarRecord::kSpeedCopy, uint32_t(fx(0.5)));
    m.write16(c + game::CarRecord::kWheelKinds, k % 2 ? 0x5555 : 0x1111);
    for (uint32_t i = 0; i < 4; ++i) {
      m.write32(c + game::CarRecord::kCompression + 4 * i, 0x320);
      m.write32(c + game::CarRecord::kGroundHeight + 4 * i, uint32_t(fx(-1.4)));
    }
  }
}

// The dust: sprays on ground 1, puffs on ground 5, the wheels' points, both point sprites.
void write_dust() {
  Machine& m = Machine::instance();
  m.write16(0x0601D328 + 2, 20);
  m.write16(0x0601D328 + 10, 192);
  m.write32(0x0601D340, kCarSet + 0x40);
  test::write_model(kDustModel, {.vertices = {{-2, -3, 0}, {2, -3, 0}, {2, 3, 0}, {-2, 3, 0}},
                                 .polygons = {{0x0000, 0x4444, {0, 16, 32, 48}}}});
  m.write16(kDustModel, 4);
  for (uint32_t sprite : {0x060F91D8u, 0x060F9210u})  // puff and spray share the point data
    for (uint32_t i = 0; i < 20; i += 4) m.write32(sprite + i, m.read32(kDustModel + i));
  game::f_0601d074(0x01010101);
}

// Sixty objects of one section, plain ones and billboards, from depth 10 to 70.
void write_scenery() {
  Machine& m = Machine::instance();
  write_box(kSceneryModel, 0.5, 1.0, 0.5);
  for (uint32_t k = 0; k < kSceneryEntries; ++k) {
    const uint32_t e = game::kSceneryView1.area + game::SceneryEntry::kSize * k;
    const bool billboard = k % 4 == 3;
    m.write32(e + game::SceneryEntry::kHandler, billboard ? kBillboard : kPlainObject);
    m.write16(e + game::SceneryEntry::kParity, (k + 1) & 1);
    m.write32(e + game::SceneryEntry::kX, uint32_t(fx((k % 2 ? 1 : -1) * (4.0 + k % 5))));
    m.write32(e + game::SceneryEntry::kZ, uint32_t(fx(10 + k)));
    m.write32(e + game::SceneryEntry::kHeading, 0x1000 * k);
    m.write32(e + game::SceneryEntry::kModel, billboard ? kDustModel : kSceneryModel);
  }
  m.write16(game::kSceneryView1.heads, 0);
  m.write16(game::kSceneryView1.heads + 2, kSceneryEntries);
  m.write8(kSections, 0);  // the one visible section: number 0
}

// The helicopter flying ahead along ten points at height 6.0.
void write_chopper() {
  Machine& m = Machine::instance();
  for (uint32_t k = 0; k < 10; ++k) {
    const int32_t p[4] = {fx(-5), fx(6), fx(10 + 8.0 * k), 102943};
    for (uint32_t i = 0; i < 4; ++i) m.write32(kChopperPath + 16 * k + 4 * i, uint32_t(p[i]));
  }
  m.write16(kChopperParams + game::ChopperParams::kSegments, 6);
  m.write32(kChopperParams + game::ChopperParams::kSpeed, uint32_t(fx(0.25)));
  m.write32(kChopperParams + game::ChopperParams::kPath, kChopperPath);
  const uint32_t r = game::ChopperRecord::kBase;
  m.write32(r + game::ChopperRecord::kParams, kChopperParams);
  m.write32(r + game::ChopperRecord::kPath, kChopperPath);
  m.write32(r + game::ChopperRecord::kBank, 0xA0000);
  m.write32(r + game::ChopperRecord::kHandler, game::kChopperFlying);
}

void set_up_race_field() {
  set_up_field();
  test::plant_sine_table();
  test::plant_atan_table();
  for (uint32_t stack : {game::kMasterMatrixStack, game::kSlaveMatrixStack})
    test::write_matrix(stack, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}});
  write_cars();
  write_dust();
  write_scenery();
  write_chopper();
}

// The field with both dust lists drawn and moved, the cars (their dust made on both CPUs, which
// fills the lists again for the next field) and the scenery run with the helicopter at the same
// place of its path every field.
void draw_race_field() {
  draw_field();
  game::f_0601d410();
  for (uint32_t k = 0; k < kCars; ++k) game::f_060101e8(game::kMasterMatrixStack, 0, car(k));
  {
    const game::SlaveScope slave;
    for (uint32_t k = 0; k < kCars; ++k) game::f_0601d0e6(game::kSlaveMatrixStack, car(k));
  }
  Machine::instance().write32(game::ChopperRecord::kBase + game::ChopperRecord::kProgress, kFlightProgress);
  game::f_0601bcb8(kSections, 1);
}

uint32_t active_dust(uint32_t list) { return Machine::instance().read32(list + game::DustList::kActiveCount); }

void BM_RaceField(benchmark::State& state) {
  set_up_race_field();
  for (int warm = 0; warm < 4; ++warm) draw_race_field();
  if (active_dust(game::DustList::kMaster) != game::DustList::kCapacity ||
      active_dust(game::DustList::kSlave) != game::DustList::kCapacity)
    state.SkipWithError("the dust lists are not full");
  if (Machine::instance().read32(game::ChopperRecord::kBase) != game::kChopperFlying)
    state.SkipWithError("the helicopter is not flying");
  state.counters["commands"] = commands_made();
  for (auto _ : state) draw_race_field();
}
BENCHMARK(BM_RaceField)->Name("race field 3D path");

// The median of a setting's field times.
double median(std::vector<double> times) {
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

// The capture hooks against the sink, in one run: with the capture off (held to 1.03) and the
// capture on at 4:3 without host drawing against the capture off (held to 1.5). Each field is timed
// alone and a setting's figure is the median of its fields: on this shared machine a window of
// fields takes the other processes' preemptions as often as not, which moved the window sums' ratios
// from 0.5 to 2 at a load of 50.
void BM_FieldCaptureRatio(benchmark::State& state) {
  set_up_field();
  kelvarn::gfx::set_host_drawing(false, false, 4.0 / 3);
  std::vector<double> sink, off, on;
  const auto draw_fields = [](std::vector<double>& times) {
    for (int i = 0; i < 20; ++i) times.push_back(kelvarn::bench::seconds_each(1, draw_field));
  };
  for (auto _ : state) {
    draw_fields(sink);
    game::RenderHooksScope scope(kelvarn::gfx::capture_hooks());
    draw_fields(off);
    kelvarn::gfx::set_capture(true);
    draw_fields(on);
    kelvarn::gfx::set_capture(false);
  }
  state.counters["field_us"] = median(sink) * 1e6;
  state.counters["hooks_off_ratio"] = median(off) / median(sink);
  state.counters["capture_on_ratio"] = median(on) / median(off);
}
BENCHMARK(BM_FieldCaptureRatio)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
