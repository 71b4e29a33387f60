// The race cameras: angle conversions, the fly-in and countdown, the mode tables of the five
// dispatchers, the view matrices against the slow reference, the orbit and the replay race's
// view switching.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "camera_fixture.h"
#include "game/camera_view.h"
#include "game/geometry_records.h"
#include "game/menu_work.h"
#include "game/frame_words.h"
#include "game/port/page_0600d000.h"
#include "game/port/page_0600e000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06010000.h"
#include "game/port/page_06017000.h"
#include "game/start_fade.h"

namespace kelvarn::game {
namespace {

using test::RefMatrix;

constexpr uint32_t kState = kPlayer1Camera;
constexpr uint32_t kCar = kPlayerCar1;
constexpr uint32_t kMatrix = kMasterMatrixStack;

// Mode bytes and the mode each one selects in the planted tables.
constexpr uint8_t kDrivingMode = 0, kOrbitMode = 2, kFlyInMode = 4, kCountdownMode = 6;

// Plants in guest memory what the camera routines read: dispatch tables, camera vectors, fade
// presets and a placed car. The reference helpers then rebuild the expected position and view from
// the words a routine left in the camera state, so they must run after it.
class RaceCameraTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    plant_mode_tables();
    put_vector(0x0600FDE4, 0x100, 0x28000, -0x60000);  // chase arm
    put_vector(0x0600FDA0, 0x2000, 0x9000, 0x3000);    // in-car pivot, third word not 0
    put_vector(0x0600FAE4, 0x11, 0x22, 0x33);          // initial arm
    put_vector(0x0600FF04, 0x1000, 0x18000, -0x50000);  // orbit offset
    // Fade presets 0 and 3, told apart by their periods.
    m.write16(0x0600588C, 0x0101);
    // Presets are 20 bytes apart, so preset 3 starts at 0x0600588C + 60 = 0x060058C8.
    m.write16(0x0600588C + 3 * 20, 0x0303);
    place_car(kCar);
  }

  // A mode byte is a byte offset into a table of signed 16-bit displacements, hence the even
  // modes. The displacement is added to a base just below the table. For orbit, 0x0600FB1A + 18,
  // 0x0600FBEE - 194 and 0x0600FC1E - 242 all give 0x0600FB2C, so the three controllers share one
  // routine.
  void plant_mode_tables() {
    const auto entry = [&](uint32_t table, uint8_t mode, int16_t e) { m.write16(table + mode, uint16_t(e)); };
    entry(0x0600FB24, kOrbitMode, 18), entry(0x0600FB24, kFlyInMode, 30);
    entry(0x0600FB24, kCountdownMode, 86), entry(0x0600FB24, kDrivingMode, 126);
    entry(0x0600FBF0, kOrbitMode, -194), entry(0x0600FBF0, kFlyInMode, -182);
    entry(0x0600FBF0, kCountdownMode, -126), entry(0x0600FBF0, kDrivingMode, -86);
    entry(0x0600FC20, kOrbitMode, -242), entry(0x0600FC20, kDrivingMode, -134);
    // Player 2 has its own fly-in and countdown: 0x0600FC1E + 10 = 0x0600FC28 and + 46 =
    // 0x0600FC4C. Its orbit and driving entries lead to the shared routines.
    entry(0x0600FC20, kFlyInMode, 10), entry(0x0600FC20, kCountdownMode, 46);
    entry(0x0600FBA4, 0, 6), entry(0x0600FBA4, 2, 22);
    // The last entry leads to 0x0600FCAA + 54 = 0x0600FCE0, the pad switch that PadSwitch calls
    // directly.
    entry(0x0600FCC0, 0, 30), entry(0x0600FCC0, 2, 34), entry(0x0600FCC0, 4, 54);
  }

  // Angles are 16.16 radians: yaw 0xFFFE2000 is -1.875. The three angles and the three coordinates
  // all differ, so a swapped axis changes the result.
  void place_car(uint32_t car) {
    m.write32(car + CarView::kPitch, 0x3000);
    m.write32(car + CarView::kYaw, 0xFFFE2000);
    m.write32(car + CarView::kRoll, 0x1800);
    put_vector(car + CarView::kX, 0x123456, -0x8000, 0x7654321);
    m.write32(car + CarView::kViewHeading, 0x00014000);
  }

  std::pair<int32_t, int32_t> table(uint32_t turns) { return test::ref_table_turns(tables, turns); }
  // Takes a 16-bit angle where 65536 is a full turn. Larger sums and negative angles are passed as
  // they are, converted to unsigned.
  RefMatrix rotate(RefMatrix r, int32_t turns, int axis) {
    const auto [s, c] = table(uint32_t(turns));
    return test::ref_rotate(r, s, c, axis);
  }
  // The same turn for an angle in 16.16 radians, the unit in which the car keeps its angles.
  RefMatrix rotate_radians(RefMatrix r, int32_t radians, int axis) {
    const auto [s, c] = test::ref_table_radians(tables, radians);
    return test::ref_rotate(r, s, c, axis);
  }

  // The camera position and view of the driving view from the state's words, composed on the
  // reference from the identity.
  test::RefVec reference_position() {
    RefMatrix r = test::ref_identity();
    // The pivot is added to the car before any turn, so it is not rotated with the camera.
    for (int i = 0; i < 3; ++i) r[i][3] = s32(kCar + CarView::kX + 4 * i) + s32(kState + CameraState::kPivot + 4 * i);
    // Each angle is the sum of two words of the state. They are negated and applied about axes 1,
    // 0, 2, the reverse of the order in reference_view, because this goes from camera to world.
    r = rotate(r, -s16(kState + 28) - s16(kState + 22), 1);
    r = rotate(r, -s16(kState + 26) - s16(kState + 20), 0);
    r = rotate(r, -s16(kState + 30) - s16(kState + 24), 2);
    // This offset comes after the turns and therefore swings with the camera.
    r = test::ref_translate(r, s32(kState + 32), s32(kState + 36), s32(kState + 40));
    return {r[0][3], r[1][3], r[2][3]};
  }
  RefMatrix reference_view(uint32_t scale, RefMatrix start = test::ref_identity()) {
    RefMatrix r = test::ref_scale(start, s32(scale), s32(scale + 4), s32(scale + 8));
    // The translation column is overwritten, not multiplied in, so the arm is neither scaled nor
    // mirrored by the start matrix.
    for (int i = 0; i < 3; ++i) r[i][3] = -s32(kState + CameraState::kArm + 4 * i);
    r = rotate(r, s16(kState + 24) + s16(kState + 30), 2);
    r = rotate(r, s16(kState + 20) + s16(kState + 26), 0);
    r = rotate(r, s16(kState + 22) + s16(kState + 28), 1);
    const int32_t p0 = s32(kState + 44), p1 = s32(kState + 48), p2 = s32(kState + 52);
    // The pivot's third word enters the vertical term and is absent from the depth term. With the
    // planted pivot and car, the vertical term is 0x3000 - 0x9000 + 0x8000 = 0x2000.
    return test::ref_translate(r, -s32(kCar + 0x18) - p0, p2 - p1 - s32(kCar + 0x1C), -s32(kCar + 0x20));
  }

  // At 60 Hz a step is split over two fields; the second argument tells whether this is the second
  // of them.
  void set_half_stepping(bool on, bool second) {
    m.one_field = on;
    m.sub = second;
  }
  // Reads 0 until a routine starts a fade, which the fly-in tests use to find the step it starts
  // on.
  uint32_t fade_period() { return m.read16(FadeState::kPeriod); }
};

TEST_F(RaceCameraTest, AngleConversionsAndThePiWrap) {
  struct Turns {
    int32_t radians;
    uint16_t turns;
  };
  // One radian is 65536 / 2π = 10430.4 units. The result rounds down, so 1 gives 10430 and -1
  // gives -10431.
  for (const Turns c : {Turns{0x10000, 10430}, Turns{-0x10000, uint16_t(-10431)}, Turns{0, 0}, Turns{-1, 0xFFFF},
                       Turns{0x40000000, 38966}})  // the last one below the matrix rotations' 38967
    EXPECT_EQ(view_turns(c.radians), c.turns) << c.radians;
  m.write32(kCar + CarView::kPitch, 0x10000);
  m.write32(kCar + CarView::kYaw, 0xFFFF0000);
  m.write32(kCar + CarView::kRoll, 0);
  car_angles_to_view(kState, kCar);
  EXPECT_EQ(m.read16(kState + CameraState::kPitch), 0xD742u);
  // The angle is converted first and negated afterwards: -10431 becomes 10431. Negating first
  // would give 10430.
  EXPECT_EQ(s16(kState + CameraState::kYaw), 10431);
  EXPECT_EQ(m.read16(kState + CameraState::kRoll), 0u);
  struct Wrap {
    int32_t in, out;
  };
  // π is 205887 in 16.16 and a full turn is 411774. One unit past half a turn wraps to the other
  // side: 205888 - 411774 = -205886.
  for (const Wrap c : {Wrap{205887, 205887}, Wrap{205888, -205886}, Wrap{-205887, -205887}, Wrap{-205888, 205886},
                       Wrap{600000, 188226}})
    EXPECT_EQ(int32_t(f_06010004(uint32_t(c.in))), c.out) << c.in;
}

TEST_F(RaceCameraTest, TheViewHeadingLagsBehindTheYawAndFloorsTowardMinusInfinity) {
  struct Lag {
    int32_t yaw, heading;
  };
  // The heading moves about a twentieth of the way toward the negated yaw. A yaw of 300000 is more
  // than half a turn and counts as -111774, so the heading rises by 5589 instead of falling.
  for (const Lag c : {Lag{20000, -1000}, Lag{-20000, 1001}, Lag{300000, 5589}}) {
    m.write32(kCar + CarView::kViewHeading, 0);
    m.write32(kCar + CarView::kYaw, uint32_t(c.yaw));
    f_0600ffe0(kCar);
    EXPECT_EQ(s32(kCar + CarView::kViewHeading), c.heading) << c.yaw;
  }
  // At 60 Hz two half steps close the same gap as one 30 Hz step, to a unit.
  m.write32(kCar + CarView::kViewHeading, 0);
  m.write32(kCar + CarView::kYaw, 20000);
  set_half_stepping(true, false);
  f_0600ffe0(kCar);
  const int32_t half = s32(kCar + CarView::kViewHeading);
  set_half_stepping(true, true);
  f_0600ffe0(kCar);
  EXPECT_LT(half, 0);
  EXPECT_GT(half, -1000);
  // Each half step rounds on its own, hence the tolerance of one unit.
  EXPECT_NEAR(s32(kCar + CarView::kViewHeading), -1000, 1);
}

TEST_F(RaceCameraTest, FlyInAt30HzFadesOnStep75AndCountsDownFromStep84) {
  m.write8(kPlayer1Mode, kFlyInMode);
  // The path position grows by 786 a step. Step 75 reaches 58950, where the fade starts, and step
  // 84 reaches 66024, the first value above 0xFFFF; step 83 is still at 65238.
  for (int step = 1; step <= 84; ++step) {
    f_0600fb38(kMatrix, kState, kCar);
    if (step < 75) {
      ASSERT_EQ(fade_period(), 0u) << step;
    }
    if (step == 75) {
      EXPECT_EQ(fade_period(), 0x0303u);
      m.write16(FadeState::kPeriod, 0);  // the fade starts once only
    }
    if (step > 75) {
      ASSERT_EQ(fade_period(), 0u) << step;
    }
    if (step < 84) {
      ASSERT_EQ(m.read8(kPlayer1Mode), kFlyInMode) << step;
    }
  }
  EXPECT_EQ(m.read8(kPlayer1Mode), 6u);
  // The path word is reused as the countdown's counter once the fly-in ends.
  EXPECT_EQ(m.read32(kState + CameraState::kPath), 3u);
}

TEST_F(RaceCameraTest, FlyInAt60HzFadesOnField150AndCountsDownSixFields) {
  m.write8(kPlayer1Mode, kFlyInMode);
  // The mode byte ends this loop, and the assertion inside stops it should the mode never change.
  for (int field = 1; m.read8(kPlayer1Mode) == kFlyInMode; ++field) {
    ASSERT_LE(field, 167);
    // Odd fields are the first half of a step and even ones the second. Each adds 393, so field
    // 150 reaches the same 58950 as step 75 at 30 Hz.
    set_half_stepping(true, field % 2 == 0);
    f_0600fb38(kMatrix, kState, kCar);
    if (field < 150) {
      ASSERT_EQ(fade_period(), 0u) << field;
    }
    if (field == 150) {
      EXPECT_EQ(fade_period(), 0x0303u);
    }
    if (m.read8(kPlayer1Mode) == 6) {
      EXPECT_EQ(field, 167);  // 167 x 393 passes 0xFFFF
    }
  }
  // Six fields last as long as the three steps set at 30 Hz.
  EXPECT_EQ(m.read32(kState + CameraState::kPath), 6u);
}

TEST_F(RaceCameraTest, FlyInPositionIsMinusTheBlendPlusTheCar) {
  m.write32(kState + CameraState::kPath, 1000);
  // The returned position is already one step of 786 further, while the blend below was asked for
  // the position before the step, 1000.
  EXPECT_EQ(f_0600ff88(kState, kCar, kPlayer1FlyInPath), 1786u);
  ASSERT_EQ(fake_calls().size(), 1u);
  EXPECT_EQ(fake_calls()[0], (FakeCall{kSplineBlend, {1000, kPlayer1FlyInPath, kState + 8, 0}}));
  // The blend is written into the state and then replaced in place. Unsigned arithmetic makes the
  // negation wrap as the 32-bit words do.
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(m.read32(kState + 8 + 4 * i), 0u - (kBlendResult[i] + m.read32(kCar + 0x18 + 4 * i))) << i;
  EXPECT_EQ(s16(kState + CameraState::kPitch), -int32_t(view_turns(0x3000)));
  // Player 2's fly-in uses its own path and mode byte and never fades.
  m.write8(kPlayer2Mode, kFlyInMode);
  // One step before 58950: this call reaches the position at which player 1's fly-in would fade.
  m.write32(kPlayer2Camera + CameraState::kPath, 58950 - 786);
  f_0600fc28(kMatrix, kPlayer2Camera, kCar);
  EXPECT_EQ(fake_calls()[1].args[1], kPlayer2FlyInPath);
  EXPECT_EQ(fade_period(), 0u);
}

TEST_F(RaceCameraTest, FlyInControlPointsAreTheTurnedOffsets) {
  // Three offsets lie on one axis each, so a wrong turn order or sign shows. The fourth mixes all
  // axes.
  const test::RefVec offsets[4] = {{0x10000, 0, 0}, {0, 0x20000, 0}, {0, 0, -0x30000}, {0x5000, -0x7000, 0x9000}};
  for (uint32_t k = 0; k < 4; ++k) put_vector(0x0600FF58 + 12 * k, offsets[k].x, offsets[k].y, offsets[k].z);
  f_0600ff10(kCar, kPlayer1FlyInPath);
  for (uint32_t k = 0; k < 4; ++k) {
    // Only the car's angles enter, in the order yaw, pitch, roll. Its position is not part of the
    // control points.
    RefMatrix r = rotate_radians(test::ref_identity(), s32(kCar + CarView::kYaw), 1);
    r = rotate_radians(r, s32(kCar + CarView::kPitch), 0);
    r = rotate_radians(r, s32(kCar + CarView::kRoll), 2);
    r = test::ref_translate(r, offsets[k].x, offsets[k].y, offsets[k].z);
    // Offsets are stored point by point, but the path is stored axis by axis: four points of x,
    // then y, then z. The z of point 1 is at 16 * 2 + 4 = 36.
    for (uint32_t axis = 0; axis < 3; ++axis)
      EXPECT_EQ(s32(kPlayer1FlyInPath + 16 * axis + 4 * k), r[axis][3]) << k << " " << axis;
  }
}

// What a controller's call reached: each mode leaves its own trace.
enum class Reached { orbit, fly_in, countdown, driving };

class ModeDispatchTest : public RaceCameraTest {
 protected:
  // Runs one controller and tells the mode from what it left behind. The path word starts at 5:
  // the countdown lowers it to 4, and the orbit adds 208 to its upper half. The fly-in is
  // recognized first, by its spline call, and driving is what remains, confirmed by the chase arm.
  Reached run(int controller, uint8_t mode, uint32_t state) {
    const uint32_t mode_byte = controller == 2 ? kPlayer2Mode : kPlayer1Mode;
    m.write8(mode_byte, mode);
    m.write32(state + CameraState::kPath, 5);
    fake_calls().clear();
    if (controller == 0) f_0600faf0(0, state);
    else if (controller == 1) f_0600fbc8(kMatrix, state, kCar);
    else f_0600fbf8(kMatrix, state, kCar);
    if (!fake_calls().empty() && fake_calls()[0].address == kSplineBlend) return Reached::fly_in;
    const uint32_t path = m.read32(state + CameraState::kPath);
    if (path == 4) return Reached::countdown;
    if (path == (5u | 208u << 16)) return Reached::orbit;
    EXPECT_EQ(read_vector(state + CameraState::kArm), (test::RefVec{0x100, 0x28000, -0x60000}));
    return Reached::driving;
  }
};

TEST_F(ModeDispatchTest, EveryModeFromEveryController) {
  // View 2 is the chase view, whose arm the driving check in run() expects.
  m.write8(kPlayer1View, 2), m.write8(kPlayer2View, 2);
  struct Case {
    uint8_t mode;
    Reached reached;
  };
  for (int controller : {0, 1, 2})
    for (const Case c : {Case{kOrbitMode, Reached::orbit}, Case{kFlyInMode, Reached::fly_in},
                         Case{kCountdownMode, Reached::countdown}, Case{kDrivingMode, Reached::driving}}) {
      const uint32_t state = controller == 2 ? kPlayer2Camera : kState;
      EXPECT_EQ(run(controller, c.mode, state), c.reached) << controller << " mode " << int(c.mode);
    }
}

TEST_F(ModeDispatchTest, AnUnknownEntryNamesTableBasePlusEntryAtTheRunsField) {
  m.field = 77;
  struct Case {
    uint32_t table;
    int16_t entry;
    int controller;
    uint32_t target;
  };
  // Each table counts from its own base: 0x0600FB24 from ten bytes below itself, the other two
  // from two bytes below.
  const Case cases[] = {{0x0600FB24, 50, 0, 0x0600FB1A + 50},
                        {0x0600FBF0, -100, 1, 0x0600FBEE - 100},
                        {0x0600FC20, 12, 2, 0x0600FC1E + 12}};
  for (const Case& c : cases) {
    // Mode 8 lies past the planted modes, so this entry disturbs none of them.
    m.write16(c.table + 8, uint16_t(c.entry));
    char expected[80];
    std::snprintf(expected, sizeof expected, "reached unported function f_%08x (field 77)", c.target);
    EXPECT_EQ(fatal_text([&] { run(c.controller, 8, c.controller == 2 ? kPlayer2Camera : kState); }), expected);
  }
  m.write8(kPlayer1View, 4);
  // The view table behaves the same way: view 4 reads this entry, and 0x0600FBA2 + 40 =
  // 0x0600FBCA.
  m.write16(0x0600FBA4 + 4, 40);
  EXPECT_EQ(fatal_text([&] { f_0600fb98(kMatrix, kState, kCar, kPlayer1View); }),
            "reached unported function f_0600fbca (field 77)");
}

TEST_F(RaceCameraTest, ChaseViewMatchesTheReferenceAndItsAngles) {
  // Offsets that are not zero make sure the second set of angles takes part in position and view.
  m.write16(kState + CameraState::kPitchOffset, 0x0300);
  m.write16(kState + CameraState::kYawOffset, 0xF100);
  m.write16(kState + CameraState::kRollOffset, 0x0040);
  m.write8(kPlayer1View, 2);
  f_06017d24(kMatrix);
  f_0600fb98(kMatrix, kState, kCar, kPlayer1View);
  EXPECT_EQ(m.read16(kState + CameraState::kPitch), view_turns(4575 - 0x1800));
  // The chase view takes its yaw from the lagging view heading, not from the car's own yaw.
  EXPECT_EQ(m.read16(kState + CameraState::kYaw), view_turns(0x14000));
  EXPECT_EQ(m.read16(kState + CameraState::kRoll), 0u);
  // Chase view has an arm and no pivot; the in-car view in the next test is the other way round.
  EXPECT_EQ(read_vector(kState + CameraState::kPivot), (test::RefVec{}));
  EXPECT_EQ(read_vector(kState + CameraState::kPosition), reference_position());
  EXPECT_EQ(read_matrix(kMatrix), reference_view(kRaceViewScale));
}

TEST_F(RaceCameraTest, InCarViewKeepsThePivotsThirdWordInTheVerticalTerm) {
  m.write8(kPlayer1View, 0);
  f_06017d24(kMatrix);
  f_0600fb98(kMatrix, kState, kCar, kPlayer1View);
  EXPECT_EQ(read_vector(kState + CameraState::kArm), (test::RefVec{}));
  EXPECT_EQ(read_vector(kState + CameraState::kPosition), reference_position());
  // Kept before the pivot is changed, so both comparisons below judge the same result.
  const RefMatrix view = read_matrix(kMatrix);
  EXPECT_EQ(view, reference_view(kRaceViewScale));
  // With the third word cleared the view would differ by the pivot's z in y and its absence in z.
  m.write32(kState + CameraState::kPivot + 8, 0);
  // Shows that the equality above really depends on the third word.
  EXPECT_NE(view, reference_view(kRaceViewScale));
}

TEST_F(RaceCameraTest, CarMountedViewUsesItsOwnScale) {
  f_06017d24(kMatrix);
  f_0600da3c(kMatrix, kState, kCar);
  EXPECT_EQ(read_vector(kState + CameraState::kPivot), (test::RefVec{0, 0xC000, 0}));
  // The conversion result is unsigned, so it is narrowed to 16 bits with its sign before it is
  // negated.
  EXPECT_EQ(s16(kState + CameraState::kYaw), -int32_t(int16_t(view_turns(int32_t(0xFFFE2000)))));
  EXPECT_EQ(read_matrix(kMatrix), reference_view(0x0600DAD0));
}

TEST_F(RaceCameraTest, OneViewControllerDrawsCarOneMirroredIntoBothMatrices) {
  m.write8(kPlayer1Mode, kDrivingMode);
  m.write8(kPlayer1View, 2);
  for (bool mirrored : {false, true}) {
    m.write8(kMirrorFlag, mirrored);
    m.write32(kCar + CarView::kViewHeading, 0x00014000);
    // The marker covers the 12 words of one matrix, so a matrix left by the first pass cannot
    // satisfy the second.
    for (uint32_t a = kSlaveMatrixStack; a < kSlaveMatrixStack + 48; a += 4) m.write32(a, 0xDEAD);
    f_0600faf0(0, kState);
    // Mirroring goes into the start matrix, ahead of scale and turns. The camera state's own
    // angles and arm are used as they are.
    const RefMatrix start = mirrored ? test::ref_mirror(test::ref_identity()) : test::ref_identity();
    EXPECT_EQ(read_matrix(kMatrix), reference_view(kRaceViewScale, start)) << mirrored;
    EXPECT_EQ(read_matrix(kSlaveMatrixStack), read_matrix(kMatrix)) << mirrored;
  }
}

TEST_F(RaceCameraTest, OrbitPhaseGrowsByHalfStep208AndTheBackdropByteLowersIt) {
  f_0600fe84(kState, kCar);
  // The phase is the upper half of the path word, which a 16-bit read at its address returns. A
  // half step adds 104, giving 312 further down.
  EXPECT_EQ(s16(kState + CameraState::kPath), 208);
  EXPECT_EQ(s16(kState + CameraState::kYaw), 0x7FFF);  // from the phase before the step
  set_half_stepping(true, false);
  f_0600fe84(kState, kCar);
  EXPECT_EQ(s16(kState + CameraState::kPath), 312);
  set_half_stepping(true, true);
  m.write16(kState + CameraState::kPath, 1000);
  f_0600fe84(kState, kCar);
  const int32_t y = s32(kState + CameraState::kY);
  EXPECT_EQ(s16(kState + CameraState::kPath), 1104);
  // The phase is set back to 1000 so that the lift byte is the only difference between the two
  // runs.
  m.write16(kState + CameraState::kPath, 1000);
  m.write8(kState + CameraState::kBackdropLift, 1);
  f_0600fe84(kState, kCar);
  EXPECT_EQ(s32(kState + CameraState::kY), y - 45875);
  // The matrix is the one the orbit's angles and offset give, about the car.
  RefMatrix r = rotate(test::ref_identity(), -(1000 + 0x7FFF), 1);
  r = rotate(r, -s16(kState + CameraState::kPitch), 0);
  r = test::ref_translate(r, 0x1000, 0x18000, -0x50000);
  // The expected matrix uses phase 1000, the value before the step. It has no translation by the
  // car, whose x is subtracted separately in the check below.
  EXPECT_EQ(read_matrix(kCar + CarView::kScratchMatrix), r);
  EXPECT_EQ(s32(kState + CameraState::kX), r[0][3] - s32(kCar + CarView::kX));
}

TEST_F(RaceCameraTest, SetUpsInstallTheControllerKeepingBitZero) {
  // The first word of the state holds the controller's address, with bit 0 as a flag of its own.
  // The flag is set here, so race kind 2 gives 0x0601F4AE with the bit added.
  m.write32(kState, 0x0600FA5D);
  m.write8(kRaceKind, 2);
  f_0600fa5c(0, kState);
  EXPECT_EQ(m.read32(kState), 0x0601F4AFu);
  EXPECT_EQ(called_addresses(), (std::vector<uint32_t>{kSetDustOn}));
  EXPECT_EQ(fake_calls()[0].args[0], 0x01010101u);
  EXPECT_EQ(read_vector(kState + CameraState::kArm), (test::RefVec{0x11, 0x22, 0x33}));
  m.write8(kRaceKind, 0);
  // With bit 0 clear and race kind 0, the plain address is installed.
  m.write32(kState, 0x0600FA5C);
  f_0600fa5c(0, kState);
  EXPECT_EQ(m.read32(kState), kOneViewController);
  f_0600faa8(0, kState, kCar);
  EXPECT_EQ(m.read32(kState), 0x0600FBC8u);
  m.write32(kPlayer2Camera, 1);
  // The same routine picks the controller by the state it is given: 0x0600FBC8 for player 1 and
  // 0x0600FBF8 for player 2, here with bit 0 kept.
  f_0600faa8(0, kPlayer2Camera, kCar);
  EXPECT_EQ(m.read32(kPlayer2Camera), 0x0600FBF9u);
}

TEST_F(RaceCameraTest, CountdownEndsOnItsLastStepReadingTheModeByteAsTheView) {
  m.write8(kPlayer1View, 2);  // chase, but the last step reads the mode byte: in-car
  m.write8(kPlayer1Mode, kCountdownMode);
  m.write32(kState + CameraState::kPath, 2);
  f_0600fb70(kMatrix, kState, kCar);
  EXPECT_EQ(m.read8(kPlayer1Mode), kCountdownMode);
  // With the counter at 2 this step is not the last, so it still uses the view byte and gets the
  // chase view's zero pivot.
  EXPECT_EQ(read_vector(kState + CameraState::kPivot), (test::RefVec{}));
  f_0600fb70(kMatrix, kState, kCar);
  EXPECT_EQ(m.read8(kPlayer1Mode), 0u);
  EXPECT_EQ(fade_period(), 0x0101u);
  // The mode byte was just set to 0, and read as a view that means in-car, so the in-car pivot
  // appears although the view byte says chase.
  EXPECT_EQ(read_vector(kState + CameraState::kPivot), (test::RefVec{0x2000, 0x9000, 0x3000}));
}

TEST_F(RaceCameraTest, GroundProbeRunsTheThreeCourseRoutinesAtTheCamera) {
  put_vector(kState + CameraState::kPosition, 0x111, 0x222, 0x333);
  f_0600ebe4(kState);
  EXPECT_EQ(called_addresses(), (std::vector<uint32_t>{kCourseSection, kFacingSector, kVisibleSections}));
  // All three routines work on the same probe record, which is filled with the camera position
  // before they run.
  for (const FakeCall& c : fake_calls()) EXPECT_EQ(c.args[0], kGroundProbe);
  EXPECT_EQ(m.read32(kGroundProbe + 0x18), 0x111u);
  EXPECT_EQ(m.read32(kGroundProbe + 0x20), 0x333u);
}

// Race kind 2 is needed for the switching: with kind 0, f_0600fc94 leaves the backdrop word alone.
class ViewSwitchTest : public RaceCameraTest {
 protected:
  void SetUp() override {
    RaceCameraTest::SetUp();
    m.write8(kRaceKind, 2);
  }
};

TEST_F(ViewSwitchTest, PadSwitch) {
  struct Case {
    uint16_t pressed;
    uint8_t flag, view;
    uint8_t flag_after, view_after;
    uint32_t routine;                 // 0: unchanged
    std::vector<uint32_t> calls;
  };
  // 0x0400 turns the player camera on and 0x0100 returns to the course camera. 0x0040 and 0x0010
  // swap views 0 and 2, and 0x0008 does nothing.
  const Case cases[] = {
      {0x0400 | 0x0040, 0, 0, 1, 0, kOneViewController, {kFocalLength224, kSetDustOn}},  // A and X: camera only
      {0x0100, 1, 2, 0, 2, kCourseCamera, {kSetDustOn}},
      {0x0040, 1, 0, 1, 2, 0, {}},
      {0x0010, 1, 2, 1, 0, 0, {}},
      {0x0040, 0, 0, 0, 0, 0, {}},  // the view toggles only with the player camera on
      {0x0008, 1, 0, 1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    fake_calls().clear();
    // A marker that tells a controller left in place from one installed again.
    m.write32(kState, 0x12345678);
    m.write16(kNewButtons, c.pressed);
    m.write8(kRaceViewFlag, c.flag);
    m.write8(kPlayer1View, c.view);
    f_0600fce0();
    EXPECT_EQ(m.read8(kRaceViewFlag), c.flag_after) << c.pressed;
    EXPECT_EQ(m.read8(kPlayer1View), c.view_after) << c.pressed;
    EXPECT_EQ(m.read32(kState), c.routine ? c.routine : 0x12345678u) << c.pressed;
    EXPECT_EQ(called_addresses(), c.calls) << c.pressed;
  }
  m.write8(kRaceViewFlag, 1);
  m.write16(kNewButtons, 0x0200);
  f_0600fce0();
  // 0x0200 also ends in a call with 0x01010101, the argument that goes with the course camera's
  // set-up.
  EXPECT_EQ(fake_calls().back().args[0], 0x01010101u);
}

TEST_F(ViewSwitchTest, EveryEntryOfTheSwitchTableAndTheBackdropRoutine) {
  m.field = 3;
  // Mode 0 (entry 30): nothing but the backdrop word.
  m.write8(kPlayer1Mode, 0);
  m.write8(kRaceViewFlag, 1);
  // Any value that is no controller address will do: it has to survive, since mode 0 does not
  // touch the controller.
  m.write32(kState, 0x55);
  f_0600fc94();
  EXPECT_TRUE(fake_calls().empty());
  EXPECT_EQ(m.read32(kState), 0x55u);
  EXPECT_EQ(m.read32(kPlayer1Backdrop), 0x06006BC4u);
  // Mode 2 (entry 34): the player camera.
  m.write8(kPlayer1Mode, 2);
  m.write8(kRaceViewFlag, 0);
  f_0600fc94();
  EXPECT_EQ(m.read32(kState), kOneViewController);
  EXPECT_EQ(called_addresses(), (std::vector<uint32_t>{kFocalLength224, kSetDustOn}));
  // The argument differs from the 0x01010101 that comes with the course camera.
  EXPECT_EQ(fake_calls()[1].args[0], 0x00000101u);
  EXPECT_EQ(m.read32(kPlayer1Backdrop), 0x06006BD4u);
  // Mode 4 (entry 54): the pad switch.
  m.write8(kPlayer1Mode, 4);
  // This mode leads to the pad switch, so the button turns the player camera on.
  m.write16(kNewButtons, 0x0400);
  f_0600fc94();
  EXPECT_EQ(m.read8(kRaceViewFlag), 1u);
  EXPECT_EQ(m.read32(kPlayer1Backdrop), 0x06006BC4u);
  // Another entry, and another race kind.
  m.write8(kPlayer1Mode, 6);
  // 0x0600FCAA + 60 = 0x0600FCE6, an address without a known routine.
  m.write16(0x0600FCC0 + 6, 60);
  EXPECT_EQ(fatal_text([] { f_0600fc94(); }), "reached unported function f_0600fce6 (field 3)");
  m.write8(kRaceKind, 0);
  m.write32(kPlayer1Backdrop, 0);
  // Another race kind returns before the backdrop is chosen, so the zero planted above stays.
  f_0600fc94();
  EXPECT_EQ(m.read32(kPlayer1Backdrop), 0u);
}

TEST_F(RaceCameraTest, ReplayChaseViewProbesBetweenPositionAndView) {
  f_0600fc5c(kState);
  EXPECT_EQ(called_addresses(), (std::vector<uint32_t>{kCourseSection, kFacingSector, kVisibleSections}));
  // The probe holds the camera position this same call worked out, so the position has to be ready
  // before the course routines run.
  EXPECT_EQ(s32(kGroundProbe + 0x18), s32(kState + CameraState::kX));
  EXPECT_EQ(read_matrix(kSlaveMatrixStack), read_matrix(kMatrix));
  EXPECT_EQ(read_vector(kState + CameraState::kPosition), reference_position());
}

}  // namespace
}  // namespace kelvarn::game
