// The car drawing: race cars at three levels with their hooks and dust, the model set choice,
// count-only drawing, the menus' car models, the rev needle and the scaled HUD models.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "game/car_record.h"
#include "game/geometry_fixture.h"
#include "game/geometry_records.h"
#include "game/port/page_06010000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601d000.h"
#include "game/render_hooks.h"
#include "support/guest_image.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

// Draws cars from a hand-built car record, model sets and tables in machine memory, and checks
// which models come out, in what order and with what matrices. The matrix stack holds the view,
// then the car, then the race car's wheel, 48 bytes a slot, so a slot can be read while a draw is
// under way. Render hooks give that moment: draws() installs them, runs a routine and notes each
// model as its drawing begins. The expected lists use the same address scheme that filled the
// sets.
constexpr uint32_t kView = kMasterMatrixStack, kCarSlot = kView + 48, kWheelSlot = kView + 96;
constexpr uint32_t kCar = 0x06080000, kMenuView = 0x06086000;
constexpr uint32_t kDrawKinds = 0x060101F8, kRaceSets = 0x06010874, kMenuSets = 0x06010E64;
constexpr uint32_t kSets = 0x06082000, kModels = 0x06084000;
constexpr int32_t fx(double v) { return int32_t(v * 65536); }

// Model sets: 0 near, 1 near second column, 2 middle-far, 3 middle-far second column, 4 menu.
constexpr uint32_t set(uint32_t s) { return kSets + 0x100 * s; }
// The wheels come last, so that wheel i is kWheel0 + i, at most 7, and the part still fits the one
// hex digit that model() gives it.
enum Part : uint32_t { kBody, kExtra, kSecondExtra, kShadow, kWheel0 };
// An address tells its own set and part: wheel 1 (part 5) of set 2 is 0x06084250. The type is 64
// bits wide because the hooks record their arguments that way.
constexpr int64_t model(uint32_t s, uint32_t part) { return kModels + 0x100 * s + 0x10 * part; }

constexpr int32_t kWheelY = fx(0.25);
// A lift is a sixteenth of the compression word, 0x1000 giving 0x100. The far level uses the mean
// for all four wheels: 0x2800 / 16 = 0x280.
constexpr int32_t kHeights[4] = {0x1000, 0x2000, 0x3000, 0x4000};  // lifts 0x100..0x400, far 0x280

// A draw seen at the moment it starts: the model and the wheel slot's lift and turns.
struct Draw {
  int64_t model;
  int32_t lift = 0;  // the wheel slot's y less the wheel's own, for wheel models
  bool steered = false, spun = false;
  bool operator==(const Draw&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Draw& d) {
  return os << std::hex << d.model << " lift " << d.lift << (d.steered ? " steered" : "") << (d.spun ? " spun" : "");
}

class CarDrawingTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    test::plant_sine_table();
    test::write_matrix(kView, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}});
    // With the identity view above, the car's z is its depth. The near level ends just before the
    // first limit, while a depth equal to the second is still middle and one equal to the third
    // still far; beyond that nothing is drawn.
    m.write32(kCarDistanceLimits, uint32_t(fx(20)));
    m.write32(kCarDistanceLimits + 4, uint32_t(fx(40)));
    m.write32(kCarDistanceLimits + 8, uint32_t(fx(80)));
    // Kinds 0 and 3 on the second CPU, 1 at once, 2 counted only, 4 outside the table.
    for (uint32_t k = 0; k < 5; ++k)
      m.write32(kDrawKinds + 4 * k, k == 1 ? 0x0601020E : k == 2 ? 0x06010214 : k == 4 ? 0x06010000 : 0x06010208);
    for (uint32_t s = 0; s < 5; ++s) {
      const uint32_t at = set(s);
      m.write32(at + CarModelSet::kWheelPositions, at + 0x40);
      m.write32(at + CarModelSet::kWheels, at + 0x80);
      m.write32(at + CarModelSet::kBody, uint32_t(model(s, kBody)));
      m.write32(at + CarModelSet::kExtra, uint32_t(model(s, kExtra)));
      m.write32(at + CarModelSet::kSecondExtra, uint32_t(model(s, kSecondExtra)));
      m.write32(at + CarModelSet::kShadow, uint32_t(model(s, kShadow)));
      for (uint32_t i = 0; i < 4; ++i) {
        // Even wheels lie at x = -1 and odd ones at 1. Wheels 0 and 1 are in front at z = 1.5,
        // which is why only these two can come out steered.
        m.write32(at + 0x40 + 12 * i, uint32_t(i & 1 ? fx(1) : fx(-1)));
        m.write32(at + 0x44 + 12 * i, uint32_t(kWheelY));
        m.write32(at + 0x48 + 12 * i, uint32_t(i < 2 ? fx(1.5) : fx(-1.5)));
        m.write32(at + 0x80 + 4 * i, uint32_t(model(s, kWheel0 + i)));
      }
    }
    // Four consecutive words: the near set and its second column, then the same pair for middle
    // and far. Set 4 is reached only through the menu table.
    for (uint32_t s = 0; s < 4; ++s) m.write32(kRaceSets + 4 * s, set(s));
    m.write32(kCar + CarRecord::kZ, uint32_t(fx(10)));
    m.write32(kCar + CarRecord::kWheelAngle, uint32_t(fx(0.5)));
    m.write32(kCar + CarRecord::kWheelSpin, uint32_t(fx(1)));
    m.write16(kCar + CarRecord::kWheelKinds, 0x1111);
    for (uint32_t i = 0; i < 4; ++i) m.write32(kCar + CarRecord::kCompression + 4 * i, uint32_t(kHeights[i]));
    m.write32(kCar + CarRecord::kSpeedCopy, 0x8000);  // dust strength; ground 1 makes no particle
    f_0601d074(0x01010101);
  }

  // Runs f with the hooks recorded, each model draw with its wheel slot's state.
  std::vector<Draw> draws(test::RecordingHooks& hooks, const std::function<void()>& f,
                          uint32_t wheel_slot = kWheelSlot) {
    std::vector<Draw> out;
    // The slot is read inside the hook because the four wheels share it, each overwriting the one
    // before; after f returns only the last wheel's matrix would be left.
    hooks.on_call = [&](const test::HookCall& c) {
      if (c.name != "capture_model_begin") return;
      Draw d{c.args[1]};
      if (((c.args[1] >> 4) & 0xF) >= kWheel0) {
        d.lift = int32_t(m.read32(wheel_slot + Matrix34::translation(1))) - kWheelY;
        // Under an identity view a turn about y fills element (0, 2) and a turn about x fills
        // element (1, 2), which tells steering from spin.
        d.steered = m.read32(wheel_slot + Matrix34::element(0, 2)) != 0;
        d.spun = m.read32(wheel_slot + Matrix34::element(1, 2)) != 0;
      }
      out.push_back(d);
    };
    const RenderHooksScope scope(hooks);
    f();
    return out;
  }
  std::vector<Draw> race_car(test::RecordingHooks& hooks, uint32_t kind = 1) {
    return draws(hooks, [&] { f_060101e8(kView, kind, kCar); });
  }
  bool dust_made() { return m.read32(kCar + CarDust::kStrength) == 0x8000; }
};

std::vector<Draw> wheels(uint32_t s, const int32_t (&lift)[4], bool steer, bool spin) {
  std::vector<Draw> out;
  for (uint32_t i = 0; i < 4; ++i) out.push_back({model(s, kWheel0 + i), lift[i], steer && i < 2, spin});
  return out;
}
std::vector<Draw> operator+(std::vector<Draw> a, const std::vector<Draw>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr int32_t kOwnLift[4] = {0x100, 0x200, 0x300, 0x400}, kFarLift[4] = {0x280, 0x280, 0x280, 0x280};

TEST_F(CarDrawingTest, TheCarsDepthPicksItsLevelAndOnlyTheNearAndMiddleLevelsMakeDust) {
  // Detail falls with depth. Near has the extra part, spinning wheels and a shadow; middle drops
  // these but still steers and lifts each wheel by its own amount; far keeps the wheels straight
  // at one mean lift. Middle and far share set 2.
  const std::vector<Draw> near = std::vector<Draw>{{model(0, kBody)}, {model(0, kExtra)}} +
                                 wheels(0, kOwnLift, true, true) + std::vector<Draw>{{model(0, kShadow)}};
  const std::vector<Draw> middle = std::vector<Draw>{{model(2, kBody)}} + wheels(2, kOwnLift, true, false);
  const std::vector<Draw> far = std::vector<Draw>{{model(2, kBody)}} + wheels(2, kFarLift, false, false);
  struct Case {
    double z;
    std::vector<Draw> drawn;
    uint32_t set;  // given to note_car_models
    bool dust;
  };
  const Case cases[] = {
      {10, near, set(0), true},   {20, middle, set(2), true}, {40, middle, set(2), true},
      {30, middle, set(2), true}, {60, far, set(2), false},   {80, far, set(2), false}, {81, {}, 0, false},
  };
  for (const Case& c : cases) {
    m.write32(kCar + CarRecord::kZ, uint32_t(fx(c.z)));
    // The record is kept between passes, so without this the dust of a nearer depth would count
    // for the next case.
    m.write32(kCar + CarDust::kStrength, 0);
    test::RecordingHooks hooks;
    EXPECT_EQ(race_car(hooks), c.drawn) << c.z;
    EXPECT_EQ(dust_made(), c.dust) << c.z;
    const auto notes = hooks.named("note_car_models");
    ASSERT_EQ(notes.size(), c.set != 0 ? 1u : 0u) << c.z;
    if (c.set != 0) EXPECT_EQ(notes[0].args, (std::vector<int64_t>{c.set, kCar}));
    EXPECT_EQ(hooks.named("clear_car_part_flag").size(), c.set != 0 ? 1u : 0u) << c.z;
    // The part check and host_draw_car_part come once at each depth, even at 81 where nothing is
    // drawn. The note and the flag clearing go only with a drawn level.
    const auto checks = hooks.named("check_car_part");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].args, (std::vector<int64_t>{kCarSlot, kCar}));
    EXPECT_EQ(hooks.named("host_draw_car_part").size(), 1u);
    EXPECT_EQ(m.read32(kCar + CarRecord::kDrawKindRoutine), uint32_t(kDrawAtOnce));
    EXPECT_EQ(m.read32(kCar + CarRecord::kDrawKind), 1u);
  }
}

TEST_F(CarDrawingTest, WhatFailsTheVisibilityTestGoesToTheHostAlone) {
  {  // the whole car: nothing drawn, no part hooks, no dust
    m.write32(kCar + CarRecord::kZ, uint32_t(fx(-10)));
    test::RecordingHooks hooks;
    EXPECT_TRUE(race_car(hooks).empty());
    // The third argument says what failed the test: -1 for the whole car, a wheel's number, or 4
    // for the shadow. The last is the model set, or 0 for the whole car.
    EXPECT_EQ(hooks.calls, (std::vector<test::HookCall>{{"host_draw_car_edge", {kCarSlot, kCar, -1, 0}}}));
    EXPECT_FALSE(dust_made());
  }
  m.write32(kCar + CarRecord::kZ, uint32_t(fx(10)));
  {  // wheel 1 far behind: skipped alone
    m.write32(set(0) + 0x40 + 12 + 8, uint32_t(fx(-100)));
    test::RecordingHooks hooks;
    std::vector<Draw> drawn = race_car(hooks);
    std::vector<Draw> expected = std::vector<Draw>{{model(0, kBody)}, {model(0, kExtra)}} +
                                 wheels(0, kOwnLift, true, true) + std::vector<Draw>{{model(0, kShadow)}};
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(drawn, expected);
    const auto edges = hooks.named("host_draw_car_edge");
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].args, (std::vector<int64_t>{kWheelSlot, kCar, 1, set(0)}));
    EXPECT_TRUE(dust_made());
    // Put back so that the block below sees one edge call, the shadow's, and not this wheel's as
    // well.
    m.write32(set(0) + 0x40 + 12 + 8, uint32_t(fx(1.5)));
  }
  {  // the shadow far below the view
    for (uint32_t i = 0; i < 4; ++i) m.write32(kCar + CarRecord::kGroundHeight + 4 * i, uint32_t(fx(-1000)));
    test::RecordingHooks hooks;
    const std::vector<Draw> drawn = race_car(hooks);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().model, model(0, kWheel0 + 3));
    const auto edges = hooks.named("host_draw_car_edge");
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].args, (std::vector<int64_t>{kCarSlot, kCar, 4, set(0)}));
  }
}

TEST_F(CarDrawingTest, TheShadowLiesOnTheMeanGroundTiltedByTheFrontToRearDifference) {
  const int32_t g[4] = {fx(0.5), fx(0.5), fx(0.1), fx(0.1)};  // front higher: a tilt about x only
  for (uint32_t i = 0; i < 4; ++i) m.write32(kCar + CarRecord::kGroundHeight + 4 * i, uint32_t(g[i]));
  m.write32(kCar + CarRecord::kY, uint32_t(fx(3)));  // the shadow ignores the car's own height
  test::RecordingHooks hooks;
  // These starting values fail the checks below if the shadow is never drawn.
  int32_t y = 0, xy = 1, yz = 0;
  hooks.on_call = [&](const test::HookCall& c) {
    // The shadow is built in the car's own slot, which the body draw uses too, so the model
    // address is needed to pick the right moment.
    if (c.name != "capture_model_begin" || c.args[1] != model(0, kShadow)) return;
    y = int32_t(m.read32(kCarSlot + Matrix34::translation(1)));
    xy = int32_t(m.read32(kCarSlot + Matrix34::element(0, 1)));
    yz = int32_t(m.read32(kCarSlot + Matrix34::element(1, 2)));
  };
  const RenderHooksScope scope(hooks);
  f_060101e8(kView, 1, kCar);
  // The mean ground is (0.5 + 0.5 + 0.1 + 0.1) / 4 = 0.3, and the shadow's y is 1310, about 0.02,
  // less than that.
  EXPECT_EQ(y, fx(0.3) - 1310);
  EXPECT_EQ(xy, 0);  // no roll: wheels 0 and 2 against 1 and 3 are level
  EXPECT_NE(yz, 0);
}

TEST_F(CarDrawingTest, TheModelSetTakesItsSecondColumnByDrawKindOrAWheelGroundOutsideOneToEight) {
  struct Case {
    uint32_t kind;
    uint16_t grounds;
    bool second;
  };
  // Each hex digit of the grounds is one wheel, and a single 0 or 9 is enough for the second
  // column. Draw kind 2 takes that column even when all four grounds are 1.
  for (const Case& c : {Case{0, 0x1111, false}, Case{0, 0x8888, false}, Case{2, 0x1111, true}, Case{1, 0x1011, true},
                        Case{0, 0x9111, true}, Case{3, 0x1118, false}, Case{0, 0x0000, true}}) {
    m.write32(kCar + CarRecord::kDrawKind, c.kind);
    m.write16(kCar + CarRecord::kWheelKinds, c.grounds);
    EXPECT_EQ(f_06010630(kCar, kRaceSets), c.second ? set(1) : set(0)) << c.kind << " " << std::hex << c.grounds;
  }
  m.write8(kCar + CarRecord::kCarModel, 2);
  // A car model takes 16 bytes of the table, so model 2 adds 32. Passing kRaceSets + 8 asks for
  // the middle and far pair, which makes this the word at 32 + 8.
  m.write32(kRaceSets + 32 + 8, 0x06012345);
  m.write16(kCar + CarRecord::kWheelKinds, 0x1111);
  EXPECT_EQ(f_06010630(kCar, kRaceSets + 8), 0x06012345u);
}

TEST_F(CarDrawingTest, CountOnlyDrawingRaisesTheMastersBudgetByTheSecondColumnsModels) {
  // Vertex count high, polygon count low; the counters are 16 bits.
  for (uint32_t s : {1u, 3u})
    for (uint32_t part = kBody; part <= kWheel0 + 3; ++part)
      m.write32(uint32_t(model(s, part)), (part + 1) << 16 | (10 * s + part));
  // Each model claims part + 1 vertices and 10 x set + part polygons, so the sums show which parts
  // were counted. The second extra, part 2, is in none of them.
  struct Case {
    double z;
    uint32_t set, vertices, polygons;
  };
  // near: body, extra, wheels and shadow of set 1; middle and far: body and wheels of set 3.
  for (const Case& c : {Case{10, set(1), 1 + 2 + 4 + 5 + 6 + 7 + 8, 10 * 7 + 0 + 1 + 3 + 4 + 5 + 6 + 7},
                        Case{30, set(3), 1 + 5 + 6 + 7 + 8, 30 * 5 + 0 + 4 + 5 + 6 + 7},
                        Case{80, set(3), 1 + 5 + 6 + 7 + 8, 30 * 5 + 0 + 4 + 5 + 6 + 7}}) {
    // Starting from 0xFFFF makes the 16-bit counter wrap: the near car adds 33 vertices and ends
    // at 0x0020. Its polygons go from 100 to 100 + 70 + 26 = 196.
    m.write16(kMasterGeometryArea + GeometryArea::kVerticesBegun, 0xFFFF);
    m.write16(kMasterGeometryArea + GeometryArea::kPolygonsBegun, 100);
    m.write32(kCar + CarRecord::kZ, uint32_t(fx(c.z)));
    test::RecordingHooks hooks;
    EXPECT_TRUE(race_car(hooks, 2).empty()) << c.z;
    EXPECT_EQ(m.read16(kMasterGeometryArea + GeometryArea::kVerticesBegun), (0xFFFF + c.vertices) & 0xFFFF) << c.z;
    EXPECT_EQ(m.read16(kMasterGeometryArea + GeometryArea::kPolygonsBegun), 100 + c.polygons) << c.z;
    ASSERT_EQ(hooks.named("note_car_models").size(), 1u);
    EXPECT_EQ(hooks.named("note_car_models")[0].args[0], c.set) << c.z;
    EXPECT_EQ(m.read32(kCar + CarRecord::kDrawKindRoutine), uint32_t(kDrawCountOnly));
  }
}

TEST_F(CarDrawingTest, TheDrawKindMapsToItsRoutineOrIsFatal) {
  const uint32_t routines[4] = {kDrawOnSecondCpu, kDrawAtOnce, kDrawCountOnly, kDrawOnSecondCpu};
  for (uint32_t kind = 0; kind < 4; ++kind) {
    f_060101e8(kView, kind, kCar);
    EXPECT_EQ(m.read32(kCar + CarRecord::kDrawKindRoutine), routines[kind]) << kind;
    EXPECT_EQ(m.read32(kCar + CarRecord::kDrawKind), kind);
  }
  // The fixture has planted a word for kind 4 right behind the table's four, yet the kind must end
  // in the fatal message and that word must not be used.
  EXPECT_EQ(fatal_text([&] { f_060101e8(kView, 4, kCar); }), "0x060101e8: draw kind outside its table");
}

TEST_F(CarDrawingTest, TheExtraPartFollowsTheCarsExtraByte) {
  struct Case {
    uint8_t extra_byte;
    uint32_t second_extra;
    std::vector<Draw> drawn;
  };
  for (const Case& c : {Case{0, 1, {{model(0, kExtra)}}}, Case{1, 1, {{model(0, kSecondExtra)}}}, Case{1, 0, {}}}) {
    m.write8(kCar + CarRecord::kBrakeLight, c.extra_byte);
    // With the car's byte at 1 and no second extra in the set, nothing is drawn; the first extra
    // does not take its place.
    m.write32(set(0) + CarModelSet::kSecondExtra, c.second_extra != 0 ? uint32_t(model(0, kSecondExtra)) : 0);
    m.write32(kCar + CarRecord::kDrawKindRoutine, kDrawAtOnce);
    test::RecordingHooks hooks;
    EXPECT_EQ(draws(hooks, [&] { f_0601039c(kCarSlot, set(0), kCar); }), c.drawn) << int(c.extra_byte);
  }
}

// Any draw routine but the three known goes through the registry with (matrix, model).
std::vector<std::pair<uint32_t, uint32_t>> guest_draws;
// A plain function with no captured state, so it logs to a file-level list that a test has to
// clear before its own call.
uint32_t guest_draw(uint32_t matrix, uint32_t model, uint32_t, uint32_t) {
  guest_draws.emplace_back(matrix, model);
  return 0;
}

TEST_F(CarDrawingTest, AnUnknownDrawRoutineIsCalledInTheGame) {
  m.add_handler(0x06031000, guest_draw, "fake draw");
  m.write32(kCar + CarRecord::kDrawKindRoutine, 0x06031000);
  guest_draws.clear();
  f_0601042c(kCarSlot, set(2), kCar);
  ASSERT_EQ(guest_draws.size(), 5u);
  EXPECT_EQ(guest_draws[0], std::make_pair(kCarSlot, uint32_t(model(2, kBody))));
  EXPECT_EQ(guest_draws[4], std::make_pair(kWheelSlot, uint32_t(model(2, kWheel0 + 3))));
}

TEST_F(CarDrawingTest, AMenuCarTakesItsSetByModelAndVariantAndItsWheelHeightByModel) {
  constexpr uint32_t kHeightsTable = 0x06010624;
  // The heights are 0.125, 0.25, 0.375 and 0.5. Model 10 expects 0.375, entry 2, so model numbers
  // past 3 wrap by fours: 10 mod 4 = 2.
  for (uint32_t k = 0; k < 4; ++k) m.write32(kHeightsTable + 4 * k, uint32_t(fx(0.125) * int32_t(k + 1)));
  m.write32(kMenuView + CarRecord::kY, uint32_t(fx(2)));
  struct Case {
    uint8_t model_byte, variant;
    uint32_t kind;
    bool shadow;
    int32_t lift;
  };
  for (const Case& c : {Case{0, 0, 0, true, fx(0.125)}, Case{0, 1, 0, true, fx(0.125)},
                        Case{10, 0, 1, false, fx(0.375)}, Case{3, 1, 0, true, fx(0.5)}}) {
    m.write8(kMenuView + CarRecord::kCarModel, c.model_byte);
    m.write8(kMenuView + 0x5E, c.variant);
    const uint32_t s = c.variant != 0 ? 4 : 2;
    m.write32(kMenuSets + 16 * c.model_byte + 4 * c.variant, set(s));
    test::RecordingHooks hooks;
    const std::vector<Draw> drawn = draws(hooks, [&] { f_060104f4(kView, c.kind, kMenuView); }, kView + 144);
    std::vector<Draw> expected{{model(s, kBody)}, {model(s, kExtra)}};
    // Kind 0 adds the shadow and kind 1 leaves it out. Here it comes before the wheels, whereas
    // the race car draws it last.
    if (c.shadow) expected.push_back({model(s, kShadow)});
    // The menu car's y of 2 is part of the lift, as draws() takes off only the wheel's own 0.25.
    const int32_t lift[4] = {fx(2) + c.lift, fx(2) + c.lift, fx(2) + c.lift, fx(2) + c.lift};
    EXPECT_EQ(drawn, expected + wheels(s, lift, false, false)) << int(c.model_byte) << " " << int(c.variant);
    EXPECT_EQ(m.read32(kMenuView + CarRecord::kDrawKind), c.kind);
  }
  // The other table, and no extra part when its word is 0.
  m.write8(kMenuView + CarRecord::kCarModel, 0), m.write8(kMenuView + 0x5E, 0);
  m.write32(set(0) + CarModelSet::kExtra, 0);
  test::RecordingHooks hooks;
  // f_060104fc finds set 0 where f_060104f4 found set 2 for the same model and variant. Without
  // extra part and shadow, the body and four wheels are left.
  const std::vector<Draw> drawn = draws(hooks, [&] { f_060104fc(kView, 1, kMenuView); }, kView + 144);
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn[0].model, model(0, kBody));
}

// The needle slot as the game builds it for an angle, built in a spare slot for comparison.
std::vector<uint32_t> needle_slot(orv::Machine& m, uint32_t at, int32_t angle, uint32_t scale) {
  f_06017d24(at);
  f_06017dd0(at, 0x06010704);
  f_06018012(at, uint32_t(angle));
  f_06017ebc(at, scale, scale, scale);
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < Matrix34::kSize; i += 4) out.push_back(m.read32(at + i));
  return out;
}

TEST_F(CarDrawingTest, TheRevNeedleTurnsFromItsLeastSpeedAndBendsAt4000) {
  for (uint32_t k = 0; k < 3; ++k) m.write32(0x06010704 + 4 * k, uint32_t(fx(k + 1)));
  struct Case {
    int32_t rpm, angle;
  };
  // d = rpm x 0.909: 800 rpm gives 727.27 (1489); d = 4000.0 exactly gives 0x2000.
  for (const Case& c : {Case{0, 1489}, Case{fx(500), 1489}, Case{fx(800), 1489}, Case{-fx(100), 1489},
                        Case{0x11300371, 0x2000}, Case{0x11300370, 8191}, Case{0x1F400000, 35002}}) {
    // Up to 4000 the angle is d x 2.048, so 727.27 gives 1489; above, it grows four times as fast:
    // 8000 rpm is d = 7272.7, and 8192 + 3272.7 x 8.192 = 35002. Speeds below 800, negative ones
    // too, stay at 1489.
    m.write32(kCar + CarRecord::kRpm, uint32_t(c.rpm));
    const std::vector<uint32_t> expected = needle_slot(m, kView + 192, c.angle, 0x2000);
    test::RecordingHooks hooks;
    uint32_t offset_at_draw = 0;
    hooks.on_call = [&](const test::HookCall& call) {
      if (call.name == "capture_model_begin")
        offset_at_draw = m.read32(kMasterGeometryArea + GeometryArea::kScreenOffset);
    };
    {
      const RenderHooksScope scope(hooks);
      f_06010674(kCar, kView);
    }
    // Building the expected slot again after the draw shows that drawing left the offset vector at
    // 0x06010704 unchanged.
    EXPECT_EQ(needle_slot(m, kView + 192, c.angle, 0x2000), expected);
    std::vector<uint32_t> slot;
    for (uint32_t i = 0; i < Matrix34::kSize; i += 4) slot.push_back(m.read32(kCarSlot + i));
    EXPECT_EQ(slot, expected) << std::hex << c.rpm;
    EXPECT_EQ(offset_at_draw, 0xFF840010u);
    // The screen offset holds for the needle's draw only; left in place it would shift the models
    // drawn next.
    EXPECT_EQ(m.read32(kMasterGeometryArea + GeometryArea::kScreenOffset), 0u);
    ASSERT_EQ(hooks.named("capture_model_begin").size(), 1u);
    EXPECT_EQ(hooks.named("capture_model_begin")[0].args[1], 0x060F0890);
  }
  f_06010680(kCar, kView);
  EXPECT_EQ(m.read32(kCar + CarRecord::kNeedleColour), 0xFF840048u);
  EXPECT_EQ(m.read32(kCar + CarRecord::kNeedleScale), 0x1000u);
}

TEST_F(CarDrawingTest, AScaledModelIsSizedBySizeTimesItsFactorPlusItsBase) {
  constexpr uint32_t kFactors = 0x060107B4, kModelsTable = 0x060107D4;
  // Factor and base take 8 bytes a model, so these two words belong to model 1. Size 2 x
  // 0xC0000000 needs 33 bits and gives 0x18000 after a shift by 16, to which the base adds 0x1000;
  // a signed factor would turn the size negative.
  m.write32(kFactors + 8, 0xC0000000);  // 49152.0: the product is unsigned
  m.write32(kFactors + 12, 0x1000);
  m.write32(kModelsTable + 4, uint32_t(model(0, kBody)));
  m.write32(0x060107A8 + 8, uint32_t(fx(30)));
  test::RecordingHooks hooks;
  // Size 0 draws nothing, although the base alone would give a scale of 0x1000.
  EXPECT_TRUE(draws(hooks, [&] { f_06010710(kView, 1, 0); }).empty());
  EXPECT_EQ(draws(hooks, [&] { f_06010710(kView, 1, 2); }), std::vector<Draw>{{model(0, kBody)}});
  EXPECT_EQ(m.read32(kCarSlot + Matrix34::element(0, 0)), 0x18000u + 0x1000u);
  EXPECT_EQ(m.read32(kCarSlot + Matrix34::element(2, 2)), 0x18000u + 0x1000u);
  EXPECT_EQ(m.read32(kCarSlot + Matrix34::translation(2)), uint32_t(fx(30)));
}

}  // namespace
}  // namespace kelvarn::game
