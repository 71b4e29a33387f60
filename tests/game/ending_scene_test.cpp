// The ending scene around its hooks: the start with its three tasks and the car's pose, the loop
// paced at 30 and 60 Hz, the camera along its B-spline segment, the car and its kind's extra
// model, the articulated model, the tumbling objects, the background job, and the replay race
// set up after it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/menu_work.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_0601e000.h"
#include "game/sh2_onchip.h"
#include "screen_fixture.h"
#include "support/guest_image.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kCar = kPlayerCar1;
// The articulated model's key frame in 16.16, which the camera task reads as its clock: key frame
// 105 is stored as 105 << 16.
constexpr uint32_t kEndingFrame = 0x060D0118;
// A matrix is twelve 32-bit words, 48 bytes, so kPushed is the slot right after the view on the
// master's stack.
constexpr uint32_t kView = kMasterMatrixStack, kPushed = kMasterMatrixStack + 48;
constexpr uint32_t kKeyPoints = 0x0601E940, kDrift = 0x0601EC4C;
constexpr uint32_t kDrawCar = 0x060101E8, kDrawModel = 0x06018908, kDrawModelCut = 0x06018A10;
constexpr uint32_t kDrawArticulated = 0x0601CF44, kCameraSlaveJob = 0x0601D5B8;
constexpr uint32_t kTask = 0x060E4000;
constexpr int32_t kOne = 0x10000;

// Routines of other subsystems the ending and the replay set-up call.
constexpr std::array<uint32_t, 20> kEndingForeign = {
    0x06005560, 0x0600553C, 0x0600460C, 0x06015B80, 0x060047C4, 0x06004770, 0x06018DB4,
    0x0601AB6C, 0x0601AE4C, 0x06015F6C, 0x06004844, 0x060043C0, 0x0601151C, 0x0601F048,
    0x0600F756, 0x060101B8, kDrawCar,   kDrawModel, kDrawModelCut, kCameraSlaveJob,
};
// Makes one keeping_stub instance per address, so a stub knows which routine it stands in for
// without being passed the address. The array keeps the order of kEndingForeign, and SetUp relies
// on that when it pairs the two by index.
template <size_t... I>
constexpr std::array<orv::GuestFunction, sizeof...(I)> ending_stubs(std::index_sequence<I...>) {
  return {&keeping_stub<kEndingForeign[I]>...};
}

// What a stub saw of guest memory when it was called.
std::vector<uint32_t>& seen() {
  // One list shared by the stubs and the test bodies. Some stubs append to it, others replace it,
  // and draw_car_stub takes its first entry as input. The static outlives a test, so SetUp empties
  // it.
  static std::vector<uint32_t> s;
  return s;
}

// Fixture for the scene tests: the routines in kEndingForeign are replaced by recording stubs,
// while the matrix and angle routines run for real. A test can put its own stub over one of these
// when it needs to look at memory during the call or to leave a result behind.
class EndingSceneTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    static constexpr auto stubs = ending_stubs(std::make_index_sequence<kEndingForeign.size()>{});
    for (size_t i = 0; i < stubs.size(); ++i) m.add_handler(kEndingForeign[i], stubs[i], "stub");
    seen().clear();
    // Turns and angles are really computed here, so both tables have to be in guest memory before
    // a test body runs.
    test::plant_sine_table();
    test::plant_atan_table();
    // The master's focal length and half screen, as the visibility test reads them.
    m.write16(kMasterGeometryArea + GeometryArea::kFocal, 256);
    m.write16(kMasterGeometryArea + GeometryArea::kHalfWidth, 176);
    m.write16(kMasterGeometryArea + GeometryArea::kHalfHeight, 112);
    // The view starts as the identity, so a world position is also a view position, and a test can
    // put a model in front of or behind the camera by the sign of its z alone.
    f_06017d24(kView);
  }

  // Reads a word as signed, so that negative 16.16 values compare directly with negative literals.
  int32_t word(uint32_t a) { return int32_t(m.read32(a)); }
  void put(uint32_t a, int32_t v) { m.write32(a, uint32_t(v)); }
  void put3(uint32_t a, std::array<int32_t, 3> v) {
    for (uint32_t i = 0; i < 3; ++i) put(a + 4 * i, v[i]);
  }
  // Copies a 3x4 matrix out row by row. The translation is the last word of each row: indexes 3, 7
  // and 11, or byte offsets 12, 28 and 44.
  std::array<int32_t, 12> matrix(uint32_t a) {
    std::array<int32_t, 12> out{};
    for (uint32_t i = 0; i < 12; ++i) out[i] = word(a + 4 * i);
    return out;
  }
  // An unturned matrix with translation t. Passing -kOne as xx gives the mirrored view, whose X
  // axis is flipped.
  static std::array<int32_t, 12> translated(std::array<int32_t, 3> t, int32_t xx = kOne, int32_t zz = kOne) {
    return {xx, 0, 0, t[0], 0, kOne, 0, t[1], 0, 0, zz, t[2]};
  }
  // Sets up half-stepping at 60 Hz on the first (sub 0) or second half, or 30 Hz.
  void rate(bool sixty, bool second = false) {
    // The three fields must agree: one_field marks a step split over two frames, and sub says
    // which half is running. rate(true, true) is thus the second half at 60 Hz, and rate(false) a
    // whole step.
    m.tick = sixty ? 60 : 30;
    m.one_field = sixty;
    m.sub = second;
  }
};

// ----- the start and the loop -----

uint32_t course_file_stub(uint32_t, uint32_t, uint32_t, uint32_t) {
  // Reads the word at the moment of the call. The test fills the course words with 9 beforehand,
  // so a 0 here shows that they were cleared before the file was loaded.
  seen().push_back(orv::Machine::instance().read16(kCourseOffset4));
  return 0;
}

// Runs the whole start once over memory planted with marker values, so that both what it writes
// and what it must leave alone can be told from the result.
TEST_F(EndingSceneTest, StartSetsUpTheSceneTasksPoseAndObjects) {
  stub(0x060047C4, course_file_stub);
  // Bit 6 is planted to show that the start sets bits 0 and 1 without losing the others: 0x40
  // becomes 0x43.
  m.write8(0x060AA804, 0x40);
  m.write16(kGameMode, 6);
  for (uint32_t w = kCourseNumber; w <= 0x060AA884; w += 2) m.write16(w, 9);
  m.write8(kMirrorFlag, 1);
  // Nine entries of 64 bytes. The start clears eight of them, 0x200 bytes, and the ninth keeps its
  // marker to show that clearing stops there.
  for (uint32_t a = kTask; a < kTask + 0x240; a += 4) m.write32(a, 0xDEADBEEF);
  m.write8(kCar + CarRecord::kCarModel, 0x77);
  // Model pointers for the eight object kinds, from which the start fills in the objects.
  for (uint32_t k = 0; k < 8; ++k) m.write32(0x0601EB74 + 4 * k, 0x06080000 + k);
  f_0601e4e8();
  EXPECT_EQ(m.read32(kModePointer), 0x0601E664u);
  EXPECT_EQ(m.read32(kFrameHook), 0x0601E6DAu);
  EXPECT_EQ(m.read8(0x060AA804), 0x43);
  EXPECT_EQ(m.read16(kGameMode), 0);
  for (uint32_t w = kCourseNumber; w <= 0x060AA884; w += 2) EXPECT_EQ(m.read16(w), 0) << std::hex << w;
  EXPECT_EQ(seen(), std::vector<uint32_t>{0});  // the course file loaded after the words
  EXPECT_EQ(calls_to(0x060173AC).at(0)[0], 5u);
  EXPECT_EQ(calls_to(0x060173AC).at(0)[1], 82u);
  EXPECT_EQ(calls_to(0x06018DB4).at(0)[0], 1u);
  EXPECT_EQ(calls_to(0x0601A750).at(0), (std::array<uint32_t, 4>{0xE000, 0xE000, 0, 0}));
  for (uint32_t a : {0x0600460Cu, 0x06015B80u, 0x060183D4u, 0x0601AB6Cu, 0x0601AE4Cu, 0x0600553Cu})
    EXPECT_EQ(calls_to(a).size(), 1u) << std::hex << a;
  // Three tasks in the cleared pool, in order; the ninth entry keeps its words.
  EXPECT_EQ(m.read32(0x060D0078), kTask);
  // The second pool pointer names the third entry, the last one filled: 2 * 64 = 0x80.
  EXPECT_EQ(m.read32(0x060D007C), kTask + 0x80);
  const uint32_t handlers[] = {0x0601E7B4, 0x0601E9B6, 0x0601ED1C};
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(m.read32(kTask + 64 * k), handlers[k]);
  EXPECT_EQ(m.read32(kTask + 0xC0), 0u);
  EXPECT_EQ(m.read32(kTask + 0x1FC), 0u);
  EXPECT_EQ(m.read32(kTask + 0x200), 0xDEADBEEFu);
  EXPECT_EQ(m.read32(kEndingFrame), 0u);
  // The pose, and the objects around it.
  EXPECT_EQ(word(kCar + CarRecord::kX), 27525);
  EXPECT_EQ(m.read8(kCar + CarRecord::kCarModel), 0x77);
  // The first and the last of the 70 objects. Their x is measured from the pose's 27525, not from
  // the car's earlier position, and lies from -8.0 up to, but not including, 8.0 in 16.16.
  for (uint32_t n : {0u, 69u}) {
    const int32_t dx = word(EndingObject::kBase + 64 * n + EndingObject::kX) - 27525;
    EXPECT_TRUE(dx >= -0x80000 && dx < 0x80000) << n;
  }
  EXPECT_NE(m.read8(kSceneFlags) & kSceneFade, 0);
  EXPECT_EQ(m.read16(kKex2PlaneEnable), 16);
  EXPECT_EQ(m.read16(kPlaneEnableShadow), 16);
}

// Counts the hook's calls outside the hook, which is a plain function. The loop test resets it for
// each case.
uint32_t& hook_calls() {
  static uint32_t n = 0;
  return n;
}
// A frame hook that ends the scene on its second call.
uint32_t ending_hook(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  // The increment comes first, so the flag is raised during the second call, and the loop has to
  // notice it after the hook returns.
  if (++hook_calls() == 2) m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
  return 0;
}

// Checks the pacing through the number of drawn frames. With split steps the hook runs on frames 1
// and 3, so its second call comes on the third frame; with whole steps, at either rate, it comes
// on the second.
TEST_F(EndingSceneTest, LoopRunsTheHookOnceAStepAndEndsIntoTheReplaySetUp) {
  m.add_handler(0x0601E800, ending_hook, "test hook");
  struct Case {
    uint8_t tick;
    bool full_step;
    size_t frames;  // drawn frames until the hook's second call
  } cases[] = {{30, false, 2}, {60, false, 3}, {60, true, 2}};
  for (const Case& c : cases) {
    screen_calls().clear();
    hook_calls() = 0;
    m.tick = c.tick;
    m.full_step = c.full_step;
    m.write32(kFrameHook, 0x0601E800);
    m.write8(kSceneFlags, 0);
    m.write32(0x060D0078, 0);  // no tasks
    // Both pads start with a button bit set, so the zero checked at the end must come from the
    // loop's exit.
    m.write16(kPadPressed1, 0x0800);
    m.write16(kPadPressed2, 0x0800);
    EXPECT_TRUE(run_screen(20, f_0601e664)) << int(c.tick);
    EXPECT_EQ(calls_to(0x0601B284).size(), c.frames) << int(c.tick) << c.full_step;
    // The background is drawn on each frame, including the half step on which the hook doesn't
    // run.
    EXPECT_EQ(calls_to(kDrawModelCut).size(), c.frames);
    EXPECT_EQ(calls_to(0x06015F6C).at(0)[0], kPlayer1Backdrop);
    EXPECT_EQ(hook_calls(), 2u);
    // The loop hands over by mode pointer to the replay set-up, which has its own test below.
    EXPECT_EQ(m.read32(kModePointer), 0x0601EF34u);
    // In the split case the loop leaves after the first half of a step, so the half-step state
    // must be dropped or the next mode would start in the middle of one.
    EXPECT_FALSE(m.one_field || m.sub);
    EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0);
    EXPECT_EQ(m.read16(kPadPressed1) | m.read16(kPadPressed2), 0);
  }
}

// ----- the camera -----

TEST_F(EndingSceneTest, CameraFollowsTheSegmentAndLooksAtTheCar) {
  // Only key point 1 is away from the origin: at t = 0 its weight is two thirds.
  put3(kKeyPoints + 12, {0, 0x18000, -0x180000});
  // The camera looks at a point 0x10000 above the car. A car height of -1 gives a target height of
  // 0xFFFF, which is the camera's own height, so the pitch comes out as 0.
  put3(kCar + CarRecord::kX, {0, -1, 0});  // the target is at the camera's height
  m.write32(kEndingFrame, 0);
  m.write16(kPlayer1Camera + CameraState::kRoll, 0x1234);
  // The port's stack pointer must be back at this value after the call, whatever the task pushed
  // while working.
  const uint32_t stack = m.port_stack_pointer;
  // The task's first handler runs a full camera step as well as installing the handler for later
  // steps, so the results can be checked after this one call.
  f_0601e7b4(0, kTask);
  EXPECT_EQ(m.read32(kTask), 0x0601E7CEu);
  // The B-spline weights at t = 0 are 1/6, 4/6, 1/6 and 0, cut down to 16.16. Because 0xAAAA is
  // just under two thirds, 0x18000 gives 0xFFFF instead of 0x10000, and -0x180000 gives -0xFFFF0.
  const int32_t weights[] = {0x2AAA, 0xAAAA, 0x2AAA, 0};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(word(kTask + 48 + 4 * k), weights[k]);
  EXPECT_EQ(word(kTask + 20), 0);
  EXPECT_EQ(word(kTask + 24), 0xFFFF);
  EXPECT_EQ(word(kTask + 28), -0xFFFF0);
  EXPECT_EQ(word(kTask + 32), 0);  // level
  EXPECT_EQ(word(kTask + 36), 0);  // straight ahead along +z
  EXPECT_EQ(m.read16(kPlayer1Camera + CameraState::kRoll), 0);
  // With no turn, the view is just the camera position negated. The slave's stack gets the same
  // matrix, so both processors draw from one camera.
  EXPECT_EQ(matrix(kView), translated({0, -0xFFFF, 0xFFFF0}));
  EXPECT_EQ(matrix(kSlaveMatrixStack), matrix(kView));
  EXPECT_EQ(m.read16(kTask + 16), 128);
  EXPECT_EQ(calls_to(kCameraSlaveJob).size(), 1u);
  EXPECT_EQ(m.port_stack_pointer, stack);
  // Mirrored, and the counter in two halves at 60 Hz.
  m.write8(kMirrorFlag, 1);
  rate(true);
  // The counter at +16 grows by 128 for a whole step and by 64 for a half, so this call takes it
  // from 128 to 192.
  f_0601e7ce(0, kTask);
  EXPECT_EQ(matrix(kView), translated({0, -0xFFFF, 0xFFFF0}, -kOne));
  EXPECT_EQ(m.read16(kTask + 16), 192);
}

// Compares the view with one built by hand from the same turns, using a camera that is off the
// car's axis in all three directions.
TEST_F(EndingSceneTest, CameraViewTurnsByItsPitchThenYaw) {
  put3(kKeyPoints + 12, {0x30000, 0x60000, -0x90000});
  put3(kCar + CarRecord::kX, {0x40000, 0, 0x20000});
  f_0601e7ce(0, kTask);
  const uint32_t pitch = m.read32(kTask + 32), yaw = m.read32(kTask + 36);
  // With either angle at zero, the order of the two turns would make no difference and the
  // comparison below would prove nothing.
  ASSERT_NE(pitch & 0xFFFF, 0u);
  ASSERT_NE(yaw & 0xFFFF, 0u);
  // The task keeps the angles towards the car, while the camera record gets them negated and cut
  // to 16 bits, because the view turns the world the opposite way.
  EXPECT_EQ(m.read16(kPlayer1Camera + CameraState::kPitch), uint16_t(0u - pitch));
  EXPECT_EQ(m.read16(kPlayer1Camera + CameraState::kYaw), uint16_t(0u - yaw));
  const uint32_t expected = 0x06070000;
  f_06017d24(expected);
  f_06017f76(expected, 0u - pitch);
  f_06017fc2(expected, 0u - yaw);
  // The camera position negated, again through the weight 0xAAAA: 0x30000 gives 0x1FFFE, 0x60000
  // gives 0x3FFFC and -0x90000 gives -0x5FFFA.
  f_06017dbc(expected, uint32_t(-0x1FFFE), uint32_t(-0x3FFFC), 0x5FFFA);
  EXPECT_EQ(matrix(kView), matrix(expected));
}

// The parameter is the key frame divided by 105 and held at 1 from there on. Frame 0x348000 is
// 52.5 and gives t = 0x8000, one half; frame 300 gives the same weights as frame 105.
TEST_F(EndingSceneTest, CameraParameterReachesOneAtKeyFrame105) {
  struct Case {
    uint32_t frame;
    uint32_t t;
  } cases[] = {{0, 0}, {105u << 16, 0x10000}, {300u << 16, 0x10000}, {0x348000, 0x8000}};
  for (const Case& c : cases) {
    m.write32(kEndingFrame, c.frame);
    f_0601e7ce(0, kTask);
    // The expected weights come from the spline routine itself, so this test pins the parameter
    // and not the rounding of the weights.
    f_0601ba04(c.t, 0x06070000);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(word(kTask + 48 + 4 * k), word(0x06070000 + 4 * k)) << c.frame;
  }
}

// ----- the car and its models -----

// The car's draw routine leaves its matrix in the slot after the view, at a chosen depth.
uint32_t draw_car_stub(uint32_t matrix, uint32_t kind, uint32_t car, uint32_t r7) {
  orv::Machine& m = orv::Machine::instance();
  // Records the call first, so calls_to still finds it although this stub has replaced the plain
  // one.
  keeping_stub<kDrawCar>(matrix, kind, car, r7);
  f_06017d4c(matrix);
  // Byte 44 is the z translation. The test chooses this depth through seen(), and the car task
  // then decides from it whether the car counts as drawn.
  m.write32(matrix + 48 + 44, seen().at(0));
  return 0;
}

// The extra model's matrix is built on the view if the car was drawn, and on the matrix the car
// left behind if it wasn't. The cases cover a depth inside the limit, exactly on it, one unit past
// it, and zero.
TEST_F(EndingSceneTest, CarTaskTakesTheChosenCarAndPutsTheExtraModelByKindRow) {
  stub(kDrawCar, draw_car_stub);
  for (uint32_t row = 0; row < 3; ++row) {
    // A row is 16 bytes: three offset words, then the model pointer at +12. The x offsets 1.0, 2.0
    // and 3.0 tell the rows apart.
    put3(0x0601EA18 + 16 * row, {int32_t(row + 1) * kOne, 0, 0});
    m.write32(0x0601EA24 + 16 * row, 0x06090000 + row);
  }
  struct Case {
    uint8_t choice;
    int32_t depth, far_limit;
    uint32_t row, matrix;
  } cases[] = {
      {2, 0x100000, 0x200000, 2, kPushed},       // drawn: from the view
      {0, 0x100000, 0x100000, 0, kPushed},       // at the far limit still drawn
      {1, 0x100000, 0x0FFFFF, 1, kPushed + 48},  // beyond it: from the car's matrix
      {2, 0, 0x200000, 2, kPushed + 48},         // not in view
  };
  for (const Case& c : cases) {
    screen_calls().clear();
    seen() = {uint32_t(c.depth)};
    // The view is reset for each case, so nothing left by the previous one can affect the result.
    f_06017d24(kView);
    m.write8(0x060AA80A, c.choice);
    put(0x060D01E8, c.far_limit);
    f_0601e9b6(0, kTask);
    EXPECT_EQ(m.read32(kTask), 0x0601E9D2u);
    // Choice 2 becomes car kind 10, while 0 and 1 are kept as they are. The extra model's row
    // still follows the choice, so kind 10 uses row 2.
    EXPECT_EQ(m.read8(kCar + CarRecord::kCarModel), c.choice == 2 ? 10 : c.choice);
    EXPECT_EQ(calls_to(kDrawCar).at(0), (std::array<uint32_t, 4>{kView, 0, kCar, 0}));
    ASSERT_EQ(calls_to(kDrawModel).size(), 1u);
    EXPECT_EQ(calls_to(kDrawModel)[0][0], c.matrix) << int(c.choice) << " " << c.depth;
    EXPECT_EQ(calls_to(kDrawModel)[0][1], 0x06090000 + c.row);
    // Pushed, moved by the row's offset and turned half round about Y.
    const uint32_t q = c.matrix;
    // A half turn about Y negates the X and Z axes, the first and eleventh words of the matrix.
    EXPECT_EQ(word(q), -kOne);
    EXPECT_EQ(word(q + 40), -kOne);
    if (c.matrix == kPushed) {
      EXPECT_EQ(word(q + 12), int32_t(c.row + 1) * kOne);
    }
  }
}

uint32_t articulated_stub(uint32_t matrix, uint32_t table, uint32_t task, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  // Takes the translation words while the matrix is still in its slot, along with the three
  // arguments.
  seen() = {matrix, table, task, m.read32(matrix + 12), m.read32(matrix + 28), m.read32(matrix + 44)};
  // Stands in for the real routine advancing the key frame, so the test can see that the task
  // publishes the value after the draw and not the one before it.
  m.write32(task + 12, 0x00050000);
  return 0;
}

TEST_F(EndingSceneTest, ArticulatedModelBesideTheCarByKindPublishesItsFrame) {
  stub(kDrawArticulated, articulated_stub);
  // Two pairs of lift and depth: the first is used for kinds 0 and 1, the second for kind 10.
  put(0x0601EDC8, 0x1000);
  put(0x0601EDCC, 0x2000);
  put(0x0601EDD0, 0x3000);
  put(0x0601EDD4, 0x4000);
  // Eleven tables are planted so that a direct index would show. Kind 10 has to pick entry 2, not
  // entry 10.
  for (uint32_t k = 0; k < 11; ++k) m.write32(0x0601EDD8 + 4 * k, 0x060A0000 + k);
  put3(kCar + CarRecord::kX, {0x20000, 0x10000, 0x100000});
  struct Case {
    uint8_t kind;
    int32_t lift, depth;
    uint32_t table;
  } cases[] = {{10, 0x3000, 0x4000, 0x060A0002}, {1, 0x1000, 0x2000, 0x060A0001}, {0, 0x1000, 0x2000, 0x060A0000}};
  for (const Case& c : cases) {
    seen().clear();
    f_06017d24(kView);
    m.write8(kCar + CarRecord::kCarModel, c.kind);
    // An old value that must not be published, since the draw replaces it with 0x00050000.
    m.write32(kTask + 12, 0x1234);
    f_0601ed1c(0, kTask);
    EXPECT_EQ(m.read32(kTask), 0x0601ED24u);
    EXPECT_EQ(seen(), (std::vector<uint32_t>{kPushed, c.table, kTask, 0x20000, uint32_t(0x10000 + c.lift),
                                             uint32_t(0x100000 + c.depth)}))
        << int(c.kind);
    EXPECT_EQ(m.read32(kEndingFrame), 0x00050000u);
  }
  // The car's pitch, roll and yaw (16.16 radians) turn the model in that order.
  put3(kCar + CarRecord::kPitch, {0x6000, 0x13000, 0x2800});
  f_06017d24(kView);
  f_0601ed24(0, kTask);
  const uint32_t expected = kPushed + 48;
  // Built after the task has run, in the slot after its result, so that building it doesn't
  // disturb the matrix being checked. The kind is still 0 from the last case, hence the offsets
  // 0x1000 and 0x2000.
  f_06017d24(expected);
  f_06017dbc(expected, 0x20000, 0x10000 + 0x1000, 0x100000 + 0x2000);
  f_06017f70(expected, 0x6000);
  f_0601800c(expected, 0x2800);
  f_06017fbc(expected, 0x13000);
  EXPECT_EQ(matrix(kPushed), matrix(expected));
  // Out of view: nothing drawn, the counter published as it stands.
  seen().clear();
  // With the identity view, a negative z puts the model behind the camera.
  put(kCar + CarRecord::kZ, -0x100000);
  m.write32(kTask + 12, 0x00070000);
  f_0601ed24(0, kTask);
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(m.read32(kEndingFrame), 0x00070000u);
}

// Plants markers in fields the pose must keep and in fields it must clear, then checks both
// groups. The words at 0x3C to 0x44 get 146800, while the one at 0x48 keeps 0x5555.
TEST_F(EndingSceneTest, PoseLeavesTheKindAndTheFourthWheel) {
  m.write8(kCar + CarRecord::kCarModel, 10);
  m.write32(kCar + 0x48, 0x5555);
  m.write8(kCar + CarRecord::kPlace, 3);
  // Fills six words with junk. The table below checks the first and the last of them, the two ends
  // of the cleared range.
  for (uint32_t at = 0x24; at <= 0x38; at += 4) m.write32(kCar + at, 0x99);
  f_0601ea76();
  const std::pair<uint32_t, uint32_t> words[] = {
      {0x18, 27525},      {0x1C, 0x00021EB8}, {0x20, 0xFF9B4F5D}, {0x10, 0xFFFCDBC1}, {0x0C, 0},
      {0x14, 0},          {0x24, 0},          {0x38, 0},          {0x3C, 146800},     {0x40, 146800},
      {0x44, 146800},     {0x48, 0x5555},
  };
  for (const auto& [at, v] : words) EXPECT_EQ(m.read32(kCar + at), v) << std::hex << at;
  EXPECT_EQ(m.read16(kCar + 0xB4), 4369);
  EXPECT_EQ(m.read8(kCar + CarRecord::kPlace), 3);
  EXPECT_EQ(m.read8(kCar + CarRecord::kCarModel), 10);
}

// ----- the objects -----

class EndingObjectTest : public EndingSceneTest {
 protected:
  static constexpr uint32_t kObject = EndingObject::kBase;
  // Places the first object with zero angles, so that a drawn matrix is a pure translation and the
  // drift isn't turned unless the test sets angles afterwards.
  void object(std::array<int32_t, 3> position, std::array<int32_t, 3> spins) {
    put(kObject + EndingObject::kX, position[0]);
    put(kObject + EndingObject::kHeight, position[1]);
    put(kObject + EndingObject::kZ, position[2]);
    put3(kObject + EndingObject::kAngles, {0, 0, 0});
    put3(kObject + EndingObject::kSpins, spins);
    m.write32(kObject + EndingObject::kModel, 0x060B8000);
  }
};

// One whole step: the object is drawn first and moved afterwards, so the matrix shows the old
// position while the record holds the new one.
TEST_F(EndingObjectTest, AStepDrawsFallsTumblesAndDrifts) {
  put3(kDrift, {0x1000, -0x2000, 0x3000});
  object({0x40000, 0x50000, 0x100000}, {7, -9, 0x101});
  const uint32_t stack = m.port_stack_pointer;
  f_0601ebb0(kView, kObject);
  ASSERT_EQ(calls_to(kDrawModel).size(), 1u);
  EXPECT_EQ(calls_to(kDrawModel)[0][0], kPushed);
  EXPECT_EQ(calls_to(kDrawModel)[0][1], 0x060B8000u);
  EXPECT_EQ(matrix(kPushed), translated({0x40000, 0x50000, 0x100000}));
  EXPECT_EQ(word(kObject + EndingObject::kX), 0x41000);
  // The fall of 3932, about 0.06 in 16.16, is added to the drift's own vertical part.
  EXPECT_EQ(word(kObject + EndingObject::kHeight), 0x50000 - 0x2000 - 3932);
  EXPECT_EQ(word(kObject + EndingObject::kZ), 0x103000);
  EXPECT_EQ(word(kObject + EndingObject::kAngles), 7);
  EXPECT_EQ(word(kObject + EndingObject::kAngles + 4), -9);
  EXPECT_EQ(word(kObject + EndingObject::kAngles + 8), 0x101);
  EXPECT_EQ(m.port_stack_pointer, stack);
  // Behind the camera: not drawn, still moving.
  screen_calls().clear();
  object({0, 0x50000, -0x10000}, {0, 0, 0});
  f_0601ebb0(kView, kObject);
  EXPECT_TRUE(calls_to(kDrawModel).empty());
  // Moving doesn't depend on being drawn, so an object out of view can come back into it.
  EXPECT_EQ(word(kObject + EndingObject::kZ), -0x10000 + 0x3000);
}

// The drift is given in the object's own axes, so it has to be turned by the same matrix as the
// model before it is added to the position.
TEST_F(EndingObjectTest, TurnsAboutZThenXThenY) {
  const uint32_t ax = 0x9000, ay = 0x14000, az = 0x3000;  // 16.16 radians
  put3(kDrift, {kOne, 0x8000, 0});
  object({0, 0x50000, 0x100000}, {0, 0, 0});
  put3(kObject + EndingObject::kAngles, {int32_t(ax), int32_t(ay), int32_t(az)});
  f_0601ebb0(kView, kObject);
  // The same turns made one by one on the identity in the slot after the copy.
  const uint32_t expected = kPushed + 48;
  f_06017d24(expected);
  f_06017dbc(expected, 0, 0x50000, 0x100000);
  f_0601800c(expected, az);
  f_06017f70(expected, ax);
  f_06017fbc(expected, ay);
  EXPECT_EQ(matrix(kPushed), matrix(expected));
  // Turns the drift without adding the translation, which is why the z check below adds the
  // starting 0x100000 itself.
  f_0601b9c4(expected, kDrift, 0x06070000);
  EXPECT_EQ(word(kObject + EndingObject::kX), word(0x06070000));
  EXPECT_EQ(word(kObject + EndingObject::kZ), 0x100000 + word(0x06070008));
}

// Odd and negative values show how a step is split: the first half rounds down and the second
// takes the rest. A spin of 7 goes as 3 and 4, -9 as -5 and -4, and a drift of 0x1001 as 0x800 and
// 0x801, so nothing is lost.
TEST_F(EndingObjectTest, SixtyHertzHalvesAddUpToAStep) {
  put3(kDrift, {0x1001, -0x2001, 3});
  object({0, 0x50000, 0x100000}, {7, -9, 1});
  rate(true);
  f_0601ebb0(kView, kObject);
  EXPECT_EQ(word(kObject + EndingObject::kAngles), 3);
  EXPECT_EQ(word(kObject + EndingObject::kAngles + 4), -5);
  EXPECT_EQ(word(kObject + EndingObject::kX), 0x800);
  rate(true, true);
  put3(kObject + EndingObject::kAngles, {0, 0, 0});  // the drift is taken at the start angles again
  f_0601ebb0(kView, kObject);
  // The angles were zeroed in between, so these values are the second half alone, whereas the
  // position still holds the sum of both halves.
  EXPECT_EQ(word(kObject + EndingObject::kAngles + 4), -4);
  EXPECT_EQ(word(kObject + EndingObject::kAngles + 8), 1);
  EXPECT_EQ(word(kObject + EndingObject::kX), 0x1001);
  EXPECT_EQ(word(kObject + EndingObject::kZ), 0x100003);
  EXPECT_EQ(word(kObject + EndingObject::kHeight), 0x50000 - 0x2001 - 3932);
}

// At height 0 or below, the object isn't moved or turned during the second half of a split step. A
// whole step puts it back above the ground near the car.
TEST_F(EndingObjectTest, AnObjectOnTheGroundWaitsForAWholeStepToStartAgain) {
  put3(kDrift, {0, 0, 0});
  // The car is moved far from the object, so an x and z close to the car can only come from a new
  // placement.
  put(kCar + CarRecord::kX, 0x300000);
  put(kCar + CarRecord::kZ, -0x300000);
  object({0x12345, 0, 0x100000}, {5, 5, 5});
  rate(true, true);
  f_0601ebb0(kView, kObject);
  EXPECT_TRUE(calls_to(kDrawModel).empty());
  EXPECT_EQ(word(kObject + EndingObject::kX), 0x12345);
  EXPECT_EQ(word(kObject + EndingObject::kHeight), 0);
  EXPECT_EQ(word(kObject + EndingObject::kAngles), 0);
  rate(false);
  put(kObject + EndingObject::kHeight, -0x100);
  f_0601ebb0(kView, kObject);
  // The restart adds 0xA0000 to the height rather than setting it, so the -0x100 carries over, and
  // the object already falls within the same step.
  EXPECT_EQ(word(kObject + EndingObject::kHeight), 0xA0000 - 0x100 - 3932);
  const int32_t dx = word(kObject + EndingObject::kX) - 0x300000, dz = word(kObject + EndingObject::kZ) + 0x300000;
  EXPECT_TRUE(dx >= -0x80000 && dx < 0x80000 && dz >= -0x80000 && dz < 0x80000) << dx << " " << dz;
}

TEST_F(EndingObjectTest, TheSeventyObjectsRunInTheMastersView) {
  put3(kDrift, {0, 0, 0});
  // Plants one height more than there are objects. Entry 70 lies just past the end and must stay
  // untouched.
  for (uint32_t n = 0; n <= 70; ++n) put(kObject + 64 * n + EndingObject::kHeight, 0x50000);
  f_0601eb94();
  for (uint32_t n : {0u, 69u}) EXPECT_EQ(word(kObject + 64 * n + EndingObject::kHeight), 0x50000 - 3932) << n;
  EXPECT_EQ(word(kObject + 64 * 70 + EndingObject::kHeight), 0x50000);
}

// ----- the background job -----

uint32_t cut_draw_stub(uint32_t matrix, uint32_t model, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  // Captures the settings in force during the draw, since the job changes some of them again
  // before it returns. The last entry is the top bit of BCR1, which on the SH-2 tells the second
  // processor from the first.
  seen() = {matrix, model, m.read32(kSlaveGeometryArea + GeometryArea::kConversion),
            m.read32(kSlaveGeometryArea + GeometryArea::kNear), uint32_t(m.read16(kBcr1) >> 15)};
  return 0;
}

TEST_F(EndingSceneTest, BackgroundJobDrawsOnTheSecondCpuWithCourseSettings) {
  stub(kDrawModelCut, cut_draw_stub);
  // The top bit starts clear. It has to read 1 during the draw, and the word has to be 0x0010
  // again afterwards.
  m.write16(kBcr1, 0x0010);
  m.write8(kCacheControl, 0);
  f_0601ea48();
  EXPECT_EQ(seen(), (std::vector<uint32_t>{kSlaveMatrixStack, 0x06048348, 0x06018AE8, 0x18000, 1}));
  // After the draw the conversion routine and near distance differ from those seen during it:
  // 0x8000 here against 0x18000 for the background.
  EXPECT_EQ(m.read32(kSlaveGeometryArea + GeometryArea::kConversion), 0x06018AB8u);
  EXPECT_EQ(m.read32(kSlaveGeometryArea + GeometryArea::kNear), 0x8000u);
  EXPECT_EQ(m.read16(kBcr1), 0x0010);
  EXPECT_EQ(m.read8(kCacheControl), kCachePurgeEnable);
}

// ----- the replay race after the ending -----

uint32_t first_file_stub(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  // Appends instead of replacing, so that seen() also shows that the file was loaded before the
  // race start ran.
  seen().push_back(m.read16(kCourseNumber));
  seen().push_back(m.read16(kCourseOffset4));
  return 0;
}
uint32_t replay_start_stub(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  seen().push_back(m.read32(kFrameHook));
  seen().push_back(m.read8(0x060D0089));
  return 0;
}

// Plants old values in the words the set-up must overwrite, copy or mask, then runs it once. The
// stubs record what was already in place when the course file was loaded and when the race
// started.
TEST_F(EndingSceneTest, ReplaySetUpLeavesCourse3AndTheReplayLoop) {
  stub(0x06004770, first_file_stub);
  stub(0x0601F048, replay_start_stub);
  // Only bit 0 may be cleared here, so 0x81 becomes 0x80. The frame byte below is treated alike:
  // 0x0F becomes 0x0E.
  m.write8(0x060AA825, 0x81);
  m.write16(kGameMode, 2);
  m.write8(0x060AFE02, 5);
  m.write32(0x060AFE0C, 0x00280000);
  m.write8(kFrameByte, 0x0F);
  m.write8(kRaceState, 8);
  m.write8(kMirrorFlag, 1);
  m.write32(0x060D009C, 99);
  f_0601ef34();
  // The four course words hold the course number times 1, 2, 4 and 8: 3, 6, 12 and 24.
  EXPECT_EQ(m.read16(kCourseNumber), 3);
  EXPECT_EQ(m.read16(0x060AA880), 6);
  EXPECT_EQ(m.read16(kCourseOffset4), 12);
  EXPECT_EQ(m.read16(0x060AA884), 24);
  EXPECT_EQ(m.read8(kRaceKind), 2);
  EXPECT_EQ(m.read16(kGameMode), 0);
  EXPECT_EQ(m.read8(0x060AA825), 0x80);
  EXPECT_EQ(m.read8(0x060AA300), 5);
  EXPECT_EQ(m.read32(0x060AAA5C), 0x00280000u);
  // The planted position word is copied to two places, and the car's next word gets it plus 63486.
  EXPECT_EQ(m.read32(kCar + 0x574), 0x00280000u);
  EXPECT_EQ(m.read32(kCar + 0x578), 0x00280000u + 63486);
  EXPECT_EQ(m.read32(kModePointer), 0x0601F0A0u);
  EXPECT_EQ(m.read32(kFrameHook), 0x0601F230u);
  EXPECT_EQ(m.read32(kDirectorPointer), 0x060AA9B8u);
  EXPECT_EQ(m.read8(kRaceState), 0);
  EXPECT_EQ(m.read16(kKex1PlotTrigger), 2);
  EXPECT_EQ(m.read8(kFrameByte), 0x0E);
  EXPECT_EQ(m.read8(kMainLoopBlankOut), 2);
  EXPECT_EQ(m.read8(kMainLoopFields), 2);
  EXPECT_EQ(m.read32(0x060D009C), 0u);
  EXPECT_EQ(m.read16(kKex2PlaneEnable), 31);
  EXPECT_EQ(m.read16(kPlaneEnableShadow), 31);
  // The course file after the course words; the race start after the hook and camera course.
  EXPECT_EQ(seen(), (std::vector<uint32_t>{3, 12, 0x0601F230, 3}));
  EXPECT_EQ(calls_to(0x060173AC).at(0)[0], 0u);
  EXPECT_EQ(calls_to(0x0600F756).at(0), (std::array<uint32_t, 4>{12, 15, 0, 0}));
  EXPECT_EQ(calls_to(0x06018DB4).at(0)[0], 1u);
  // The set-up routines in the order of the race start.
  std::vector<uint32_t> order;
  // Keeps just the listed routines, so other calls in between don't matter, but a repeated, absent
  // or swapped one makes the comparison fail.
  for (const ScreenCall& c : screen_calls())
    for (uint32_t a : {0x06005560u, 0x0600460Cu, 0x0601AB6Cu, 0x06004844u, 0x060043C0u, 0x0601151Cu,
                       0x060183D4u, 0x060101B8u, 0x0600553Cu})
      if (c.address == a) order.push_back(a);
  EXPECT_EQ(order, (std::vector<uint32_t>{0x06005560, 0x0600460C, 0x0601AB6C, 0x06004844, 0x060043C0,
                                          0x0601151C, 0x060183D4, 0x060101B8, 0x0600553C}));
}

}  // namespace
}  // namespace kelvarn::game
