// Host-drawn cars: the car hooks behind the game's ported car drawing, with small guest models for
// every part of a car and the game's car tables.
#include "gfx/car_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "game/car_record.h"
#include "game/geometry_records.h"
#include "game/port/page_06006000.h"
#include "game/port/page_06010000.h"
#include "game/port/page_0601d000.h"
#include "game/render_hooks.h"
#include "gfx/capture_draw_fixture.h"
#include "gfx/capture_hooks.h"
#include "gfx/car_check.h"
#include "gfx/car_drawing.h"
#include "gfx/car_models.h"
#include "gfx/far/backdrop_state.h"
#include "gfx/host_counters.h"
#include "gfx/host_environment.h"
#include "gfx/host_reset.h"
#include "support/guest_image.h"

namespace kelvarn::gfx {
namespace {

using game::CarModelSet;
using game::CarRecord;

constexpr uint32_t kView = game::kMasterMatrixStack, kCarSlot = kView + 48;
constexpr uint32_t kCar = 0x06080000, kSets = 0x06082000, kModels = 0x06084000;
constexpr uint32_t kDrawKinds = 0x060101F8, kRaceSets = 0x06010874;
constexpr int32_t kUnit = 0x10000;
constexpr int32_t fx(double v) { return int32_t(v * kUnit); }
constexpr double kWide = 16.0 / 9.0, kNarrow = 4.0 / 3.0;

// Model sets 0 near, 2 middle-far (1 and 3 their second variants, never taken here).
constexpr uint32_t set(uint32_t s) { return kSets + 0x100 * s; }
enum Part : uint32_t { kBody, kExtra, kSecondExtra, kShadow, kWheel0 };
constexpr uint32_t model(uint32_t s, uint32_t part) { return kModels + 0x1000 * s + 0x100 * part; }

class CarHooksTest : public CaptureDrawTest {
 protected:
  void SetUp() override {
    CaptureDrawTest::SetUp();
    test::plant_sine_table();
    write_matrix(kView, kIdentityRows);
    m.write32(game::kCarDistanceLimits, uint32_t(fx(20)));
    m.write32(game::kCarDistanceLimits + 4, uint32_t(fx(40)));
    m.write32(game::kCarDistanceLimits + 8, uint32_t(fx(60)));
    for (uint32_t k = 0; k < 4; ++k)
      m.write32(kDrawKinds + 4 * k, k == 1 ? 0x0601020E : k == 2 ? 0x06010214 : 0x06010208);
    for (uint32_t s = 0; s < 4; ++s) {
      const uint32_t at = set(s);
      m.write32(kRaceSets + 4 * s, at);
      m.write32(at + CarModelSet::kWheelPositions, at + 0x40);
      m.write32(at + CarModelSet::kWheels, at + 0x80);
      for (uint32_t part : {kBody, kExtra, kSecondExtra, kShadow}) m.write32(at + offset(part), model(s, part));
      for (uint32_t i = 0; i < 4; ++i) {
        m.write32(at + 0x40 + 12 * i, uint32_t(i & 1 ? fx(1) : fx(-1)));
        m.write32(at + 0x44 + 12 * i, uint32_t(fx(-0.5)));
        m.write32(at + 0x48 + 12 * i, uint32_t(i < 2 ? fx(1.5) : fx(-1.5)));
        m.write32(at + 0x80 + 4 * i, model(s, kWheel0 + i));
      }
      // A body and extra facing the eye, square wheels, a flat shadow.
      for (uint32_t part = kBody; part <= kWheel0 + 3; ++part) write_part(model(s, part), part);
    }
    m.write32(kCar + CarRecord::kZ, uint32_t(fx(10)));
    m.write32(kCar + CarRecord::kYaw, uint32_t(fx(0.3)));
    m.write32(kCar + CarRecord::kWheelAngle, uint32_t(fx(0.2)));
    m.write32(kCar + CarRecord::kWheelSpin, uint32_t(fx(1)));
    m.write16(kCar + CarRecord::kWheelKinds, 0x1111);
    for (uint32_t i = 0; i < 4; ++i) {
      m.write32(kCar + CarRecord::kCompression + 4 * i, uint32_t(0x1000 * (i + 1)));
      m.write32(kCar + CarRecord::kGroundHeight + 4 * i, uint32_t(fx(-0.8) + 0x800 * int32_t(i)));
    }
    game::f_0601d074(0x01010101);
    set_capture(true);
  }
  void TearDown() override {
    for (const char* name :
         {"KELVARN_CAR_LOD", "KELVARN_CAR_CHECK", "KELVARN_CARS", "KELVARN_CAR_EDGE", "KELVARN_FADE_OFF"})
      unsetenv(name);
    reset_environment_switches_for_tests();
    CaptureDrawTest::TearDown();
  }

  static uint32_t offset(uint32_t part) {
    return part == kBody ? CarModelSet::kBody : part == kExtra ? CarModelSet::kExtra
           : part == kSecondExtra ? CarModelSet::kSecondExtra : CarModelSet::kShadow;
  }
  // One quad: upright and facing the eye for the body, extras and wheels (the wheels a quarter unit
  // square), lying flat for the shadow.
  void write_part(uint32_t at, uint32_t part) {
    const int16_t h = part >= kWheel0 ? 128 : 1024, l = int16_t(-h);
    const std::vector<std::array<int16_t, 3>> upright = {{l, l, 0}, {h, l, 0}, {h, h, 0}, {l, h, 0}};
    const std::vector<std::array<int16_t, 3>> flat = {{l, 0, l}, {h, 0, l}, {h, 0, h}, {l, 0, h}};
    test::write_model(at, {.vertices = part == kShadow ? flat : upright,
                           .polygons = {{uint16_t(part == kShadow ? 0 : 0x0010), uint16_t(part), {0, 16, 32, 48}}}});
  }

  void place_car(double z) { m.write32(kCar + CarRecord::kZ, uint32_t(fx(z))); }

  // The game's drawing of the car with the capture hooks current.
  void draw_car() {
    game::RenderHooksScope scope(capture_hooks());
    game::f_060101e8(kView, 1, kCar);
  }

  static std::set<uint32_t> models_of(const std::vector<HostPolygon>& list) {
    std::set<uint32_t> out;
    for (const HostPolygon& p : list) out.insert(p.model);
    return out;
  }
  static std::set<uint32_t> near_set() {
    std::set<uint32_t> s;
    for (uint32_t part : {kBody, kExtra, kShadow}) s.insert(model(0, part));
    for (uint32_t i = 0; i < 4; ++i) s.insert(model(0, kWheel0 + i));
    return s;
  }
  std::vector<HostPolygon>& host() { return host_draw_state().polygons; }
  const CapturePolygons& captured() { return capture_state().frame.polygons; }
  uint64_t counter(size_t at) { return host_draw_counters().at[at]; }
};

TEST_F(CarHooksTest, AtFourThreeTheStripAndOutOfSightHooksDrawNothing) {
  place_car(10);
  m.write32(kCar + CarRecord::kX, uint32_t(fx(9)));  // beyond the 4:3 picture's right edge, inside 16:9
  m.write32(kCar + CarRecord::kDrawKindRoutine, game::kDrawAtOnce);
  write_matrix(kCarSlot, {{{kUnit, 0, 0, fx(9)}, {0, kUnit, 0, 0}, {0, 0, kUnit, fx(10)}}});
  for (const double aspect : {kNarrow, kWide}) {
    SCOPED_TRACE(aspect);
    set_host_drawing(true, true, aspect);
    host().clear();
    host_draw_car_edge(kCarSlot, kCar, -1, 0);
    host_draw_car_out_of_sight(kView, kCar);
    if (aspect == kNarrow) {
      EXPECT_TRUE(host().empty());
      EXPECT_EQ(counter(14) + counter(19), 0u);
    } else {
      EXPECT_EQ(models_of(host()), near_set());
      EXPECT_EQ(counter(14), 1u);
      EXPECT_EQ(counter(19), 1u);
      EXPECT_EQ(counter(16), host().size());
    }
  }
  // Nothing while a side run draws.
  set_host_side_run(true);
  host().clear();
  host_draw_car_edge(kCarSlot, kCar, -1, 0);
  host_draw_car_out_of_sight(kView, kCar);
  EXPECT_TRUE(host().empty());
  set_host_side_run(false);
  // Out of sight is drawn only at full draw distance.
  set_host_drawing(true, false, kWide);
  host().clear();
  game::RenderHooksScope scope(capture_hooks());
  game::f_06006990(kView, kCar);
  EXPECT_TRUE(host().empty());
}

TEST_F(CarHooksTest, AnOutOfSightCarIsHiddenWhileItsBlockFadesInThatView) {
  place_car(10);
  m.write32(kCar + CarRecord::kX, uint32_t(fx(9)));
  m.write8(kCar + CarRecord::kSection, 0x85);  // block 5
  set_host_drawing(true, true, kWide);
  host_draw_counters().at[0] = 7;  // the rule's last run, at the close of the last frame, stored stamp 7
  struct Case {
    const char* name;
    bool second_view;  // view 1 is valid with the car's view matrix, so its rule decides
    uint64_t stamp;
    float fade;
    bool fade_off;
    bool drawn;
  };
  const Case cases[] = {
      {"fading this field", false, 7, 0.25f, false, false},
      {"gone this field", false, 7, 1.0f, false, false},
      {"fading, KELVARN_FADE_OFF", false, 7, 0.25f, true, true},
      {"a stale stamp", false, 6, 0.25f, false, true},
      {"fade 0", false, 7, 0.0f, false, true},
      {"fading in the second view", true, 7, 0.25f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fade_off) setenv("KELVARN_FADE_OFF", "1", 1);
    else unsetenv("KELVARN_FADE_OFF");
    reset_environment_switches_for_tests();
    HostDrawState& h = host_draw_state();
    h.backdrop = {};
    h.views[1].valid = c.second_view;
    h.views[1].matrix = {kUnit, 0, 0, 0, 0, kUnit, 0, 0, 0, 0, kUnit, 0};
    BackdropState& s = backdrop_state(c.second_view ? 1 : 0);
    s.stamp[5] = c.stamp;
    s.fade[5] = c.fade;
    s.stamp[4] = 7, s.fade[4] = 1;  // a neighbouring block's fade never matters
    host().clear();
    host_draw_car_out_of_sight(kView, kCar);
    EXPECT_EQ(models_of(host()), c.drawn ? near_set() : std::set<uint32_t>{});
  }
}

TEST_F(CarHooksTest, TheHostsDetailReplacesTheGamesMiddleModelUnlessTheLevelIsTheGames) {
  set_host_drawing(true, false, kWide);
  place_car(30);  // between the near and the middle level
  for (const bool game_lod : {true, false}) {
    SCOPED_TRACE(game_lod);
    if (game_lod) setenv("KELVARN_CAR_LOD", "game", 1);
    else setenv("KELVARN_CAR_LOD", "host", 1);
    reset_environment_switches_for_tests();
    host().clear();
    capture_state().frame.polygons.clear();
    draw_car();
    ASSERT_FALSE(captured().empty());
    for (const CapturePolygon& p : captured()) {
      EXPECT_EQ(p.model & ~0xFFFu, kModels + 0x2000);  // the game's middle set
      EXPECT_EQ(p.host_drawn, game_lod ? 0 : 1);
    }
    if (game_lod) {
      EXPECT_TRUE(host().empty());
    } else {
      EXPECT_EQ(models_of(host()), near_set());
    }
    EXPECT_FALSE(host_part_drawn());  // cleared after the game's model
  }
  EXPECT_EQ(counter(20), 1u);
  EXPECT_EQ(counter(22), near_set().size());
}

TEST_F(CarHooksTest, ACarPastItsLastLevelIsDrawnByTheHostAloneWithoutSupersedingAnything) {
  set_host_drawing(true, true, kWide);
  // Levels close by, so that the host's wheels are not too small for the game's facing test.
  for (uint32_t i = 0; i < 3; ++i) m.write32(game::kCarDistanceLimits + 4 * i, uint32_t(fx(5 + i)));
  place_car(10);
  game::RenderHooksScope scope(capture_hooks());
  game::f_060101e8(kView, 1, kCar);
  EXPECT_TRUE(captured().empty());
  EXPECT_EQ(models_of(host()), near_set());
  EXPECT_EQ(counter(21), 1u);
  EXPECT_EQ(counter(20), 0u);
  // The flag stays clear, so whatever the game draws next is not marked as superseded.
  EXPECT_FALSE(host_part_drawn());
}

TEST_F(CarHooksTest, WholeCarsByDetail) {
  set_host_drawing(true, false, kWide);
  struct Case {
    const char* name;
    double z;
    bool host_detail;
    std::set<uint32_t> drawn;
  };
  const HostDrawContext context = car_draw_context(game::kDrawAtOnce);
  const HostMatrix view{kUnit, 0, 0, 0, 0, kUnit, 0, 0, 0, 0, kUnit, 0};
  const auto car_at = [&](double z) {
    HostMatrix c = view;
    c[11] = fx(z);
    return c;
  };
  const std::set<uint32_t> middle = {model(2, kBody), model(2, kWheel0), model(2, kWheel0 + 1), model(2, kWheel0 + 2),
                                     model(2, kWheel0 + 3)};
  const Case cases[] = {
      {"near level", 10, false, near_set()},
      {"middle level: no extra, no shadow", 30, false, middle},
      {"far form: no shadow", 50, false, middle},
      {"past the last level", 61, false, {}},
      {"the host's detail", 50, true, near_set()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host().clear();
    draw_whole_car(context, view, car_at(c.z), kCar, 1, true, c.host_detail);
    EXPECT_EQ(models_of(host()), c.drawn);
  }
  // A zero wheel model leaves that wheel out and the rest of the car standing.
  m.write32(set(0) + 0x84, 0);
  host().clear();
  draw_whole_car(context, view, car_at(10), kCar, 1, true, true);
  std::set<uint32_t> without = near_set();
  without.erase(model(0, kWheel0 + 1));
  EXPECT_EQ(models_of(host()), without);
  // A body that holds the eye: nothing of the car is drawn.
  test::write_model(model(0, kBody), {.vertices = {{-4096, -4096, -4096}, {4096, 4096, 4096}},
                                      .polygons = {{0x0000, 1, {0, 16, 16, 0}}}});
  reset_host_drawing();
  host().clear();
  draw_whole_car(context, view, car_at(1), kCar, 1, true, true);
  EXPECT_TRUE(host().empty());
}

TEST_F(CarHooksTest, ASphereReachingPastTheEyeIsTestedAgainstTheWidenedViewsPlanes) {
  struct Case {
    double aspect, x, z, r;
    bool on;
  };
  const Case cases[] = {
      {kNarrow, 0, -1, 3, true},  // reaches 2 units ahead, in the middle of the view
      {kNarrow, 0, -3, 3, false},  // reaches no farther than the eye
      {kNarrow, 0, -2, 3, false},  // reaches exactly the near distance
      {kNarrow, 4, -1, 3, false},  // beside the 4:3 view
      {2.4, 4, -1, 3, true},       // inside the widened one
      {kNarrow, 20, -1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x + 100 * c.z);
    set_host_drawing(true, false, c.aspect);
    HostMatrix matrix{kUnit, 0, 0, fx(c.x), 0, kUnit, 0, 0, 0, 0, kUnit, fx(c.z)};
    bool past = true;
    EXPECT_EQ(car_on_screen(matrix, uint32_t(fx(c.r)), past), c.on);
    EXPECT_FALSE(past);
  }
  // Ahead of the eye it is the screen test of every object, with its depth limit.
  HostMatrix far{kUnit, 0, 0, 0, 0, kUnit, 0, 0, 0, 0, kUnit, fx(300)};
  bool past = false;
  EXPECT_FALSE(car_on_screen(far, 0x30000, past));
  EXPECT_TRUE(past);
}

TEST_F(CarHooksTest, ModelsAreNotedIntoTheCarSets) {
  note_car_models(set(0), kCar);
  EXPECT_TRUE(is_car_model(model(0, kBody)));
  EXPECT_TRUE(is_car_model(model(0, kWheel0 + 2)));
  EXPECT_TRUE(is_wheel_model(model(0, kWheel0 + 2)));
  EXPECT_FALSE(is_wheel_model(model(0, kBody)));
  EXPECT_FALSE(is_car_model(model(0, kShadow)));  // a shadow is a car model but not a body
  EXPECT_TRUE(host_draw_state().car_models.all.contains(model(0, kShadow)));
  EXPECT_FALSE(is_car_model(model(0, kSecondExtra)));
  set_capture(false);
  note_car_models(set(2), kCar);
  EXPECT_FALSE(is_car_model(model(2, kBody)));
}

TEST_F(CarHooksTest, TheDiagnosticLinesNameEachModelOnceAndEachStripDraw) {
  setenv("KELVARN_CARS", "1", 1);
  setenv("KELVARN_CAR_EDGE", "1", 1);
  reset_environment_switches_for_tests();
  testing::internal::CaptureStderr();
  note_car_models(set(2), kCar);
  note_car_models(set(2), kCar);
  set_host_drawing(true, true, kWide);
  m.write32(kCar + CarRecord::kDrawKindRoutine, game::kDrawAtOnce);
  write_matrix(kCarSlot, {{{kUnit, 0, 0, fx(9)}, {0, kUnit, 0, 0}, {0, 0, kUnit, fx(10)}}});
  host_draw_car_edge(kCarSlot, kCar, 4, set(0));
  const std::string lines = testing::internal::GetCapturedStderr();
  for (const char* name : {"KELVARN_CARS", "KELVARN_CAR_EDGE"}) unsetenv(name);
  const std::string body = "car: object 06080000 body model 06086000\n";
  EXPECT_NE(lines.find(body), std::string::npos);
  EXPECT_EQ(lines.find(body), lines.rfind(body));
  EXPECT_NE(lines.find("car: object 06080000 shadow model 06086300\n"), std::string::npos);
  EXPECT_NE(lines.find("car: object 06080000 wheel model 06086700\n"), std::string::npos);
  EXPECT_NE(lines.find("car edge: field 0 car 06080000 part 4 x/z 0.900 z 10.00 polys 1\n"), std::string::npos);
}

TEST_F(CarHooksTest, TheCarCheckFindsEveryGamePolygonOfANearCar) {
  setenv("KELVARN_CAR_CHECK", "1", 1);
  reset_environment_switches_for_tests();
  set_host_drawing(true, false, kNarrow);
  place_car(10);
  const CarCheckCounts before = car_check_counts();
  draw_car();
  EXPECT_EQ(captured().size(), near_set().size());
  EXPECT_TRUE(host().empty());  // at the near level the game's own model stands
  capture_hooks().capture_frame_end(0);
  const CarCheckCounts& after = car_check_counts();
  EXPECT_EQ(after.captured - before.captured, near_set().size());
  EXPECT_EQ(after.equal - before.equal, after.captured - before.captured);
  EXPECT_TRUE(host_draw_state().car_check.empty());  // emptied with the frame
  // The next frame with one game polygon's colour changed and another's host twin gone.
  draw_car();
  capture_state().frame.polygons[0].command_template[7] ^= 1;
  std::vector<HostPolygon>& check = host_draw_state().car_check;
  const uint32_t lost = captured()[1].model;
  std::erase_if(check, [&](const HostPolygon& p) { return p.model == lost; });
  const CarCheckCounts second = car_check_counts();
  capture_hooks().capture_frame_end(0);
  EXPECT_EQ(car_check_counts().captured - second.captured, near_set().size());
  EXPECT_EQ(car_check_counts().equal - second.equal, near_set().size() - 2);
  EXPECT_EQ(car_check_counts().corners_only - second.corners_only, 1u);
}

}  // namespace
}  // namespace kelvarn::gfx
