// The attract demo's camera director: the show's start and steps over camera lists, the shot
// views of every mode with fakes at the course and direction routines, the zoom distance, the
// ground probe and the two small routines of its page.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/port/page_0600d000.h"
#include "game/port/page_06017000.h"

namespace kelvarn::game {
namespace {

using test::RefVec;

// Exercises the camera director on guest memory: a test describes shots, start_show writes them as
// 32-byte records and starts the show, and then either steps are run or one view is built and the
// resulting words are read back. The fakes stand at the routines the director calls and log to two
// shared lists, one of calls and one of the vectors their arguments pointed at. Both lists keep
// growing, so a test clears them before the part it checks and then finds entries by index. The
// matrix has to be the identity before a view is built, because the expected translations are the
// camera's negated position alone.
constexpr uint32_t kList = 0x00278000;
constexpr uint32_t kState = kPlayer1Camera;
constexpr uint32_t kMatrix = kMasterMatrixStack;
constexpr uint32_t kCar1 = kPlayerCar1, kCar2 = kPlayerCar2;
constexpr int32_t kOne = 0x10000;

// One camera record as the tests spell it, with defaults that make a valid one-frame shot on car
// 1. The numbers are signed because the tests use negative lengths, points and hidden counts. In
// modes 8 and 18 place is an offset from the car, not a position on the course.
struct Shot {
  uint8_t mode = 2;
  uint8_t flags = 0;
  int16_t point = 0;
  int16_t start = 0;
  int16_t length = 1;
  int8_t hidden = 0;
  RefVec place{};
};

// What the fakes saw when they were called.
std::vector<RefVec>& seen_vectors() {
  // Shared by the whole test program, since the fakes are plain functions without access to the
  // fixture; SetUp empties it so that one test's vectors don't reach the next.
  static std::vector<RefVec> v;
  return v;
}
RefVec guest_vector(uint32_t at) {
  orv::Machine& m = orv::Machine::instance();
  return {int32_t(m.read32(at)), int32_t(m.read32(at + 4)), int32_t(m.read32(at + 8))};
}
constexpr int32_t kHeading = 0x1234;
// (matrix, direction): records the direction; the matrix is left alone.
uint32_t fake_turn(uint32_t matrix, uint32_t direction, uint32_t, uint32_t) {
  fake_calls().push_back({kTurnToward, {matrix, direction, 0, 0}});
  // The vector is copied during the call, so whatever the director later writes at that address
  // can't change what the test compares.
  seen_vectors().push_back(guest_vector(direction));
  return 0;
}
// (from, to, out): records both points, writes the heading.
uint32_t fake_heading(uint32_t from, uint32_t to, uint32_t out, uint32_t) {
  fake_calls().push_back({kHeadingTo, {from, to, out, 0}});
  // One heading call adds two entries. In an aimed or follow view the turn's direction is
  // therefore entry 0, the heading's from point entry 1 and its to point entry 2.
  seen_vectors().push_back(guest_vector(from));
  seen_vectors().push_back(guest_vector(to));
  orv::Machine::instance().write32(out, kHeading);
  return 0;
}
// (vector, out): the unit vector is always +x.
uint32_t fake_unit(uint32_t vector, uint32_t out, uint32_t, uint32_t) {
  fake_calls().push_back({kUnitVector, {vector, out, 0, 0}});
  orv::Machine& m = orv::Machine::instance();
  // 1.0 along x in 16.16, whatever the input, so a zoom moves the camera in x alone and its amount
  // can be read straight from that coordinate.
  m.write32(out, kOne), m.write32(out + 4, 0), m.write32(out + 8, 0);
  return 0;
}
// A course routine: records the probe's x and z as a vector (x, 0, z).
template <uint32_t Address>
uint32_t fake_course(uint32_t record, uint32_t, uint32_t, uint32_t) {
  // The address is a template argument because a handler isn't told which routine it stands for;
  // one body can then log as three different routines.
  fake_calls().push_back({Address, {record, 0, 0, 0}});
  orv::Machine& m = orv::Machine::instance();
  seen_vectors().push_back({int32_t(m.read32(record + 0x18)), 0, int32_t(m.read32(record + 0x20))});
  return 0;
}

// Adds to the base bench fakes that also record vectors or write results, two cars at known
// places, and helpers that write shot lists and start shows.
class DirectorTest : public CameraTest {
 protected:
  void SetUp() override {
    // Must come first: the base registers plain recorders at these same addresses, and the
    // handlers added below have to take their place.
    CameraTest::SetUp();
    seen_vectors().clear();
    m.add_handler(kTurnToward, fake_turn, "fake turn");
    m.add_handler(kHeadingTo, fake_heading, "fake heading");
    m.add_handler(kUnitVector, fake_unit, "fake unit");
    m.add_handler(kCourseSection, fake_course<kCourseSection>, "fake section");
    m.add_handler(kFacingSector, fake_course<kFacingSector>, "fake facing");
    m.add_handler(kVisibleSections, fake_course<kVisibleSections>, "fake visible");
    // Car 1 stands at (5.0, 0.5, -3.0) and car 2 at (-7.0, 1.0, 9.0). No coordinate is repeated,
    // so a mixed-up car or axis shows in the results.
    put_vector(kCar1 + 0x18, 0x50000, 0x8000, -0x30000);
    put_vector(kCar2 + 0x18, -0x70000, 0x10000, 0x90000);
  }

  // Writes the shots and an end marker at `at`.
  void write_list(uint32_t at, const std::vector<Shot>& shots) {
    uint32_t r = at;
    for (const Shot& s : shots) {
      // Record layout: mode at 0, flags at 1, three halfwords at 2, 4 and 6, the hidden count at 8
      // and the place at 12 to 23. The other bytes aren't written.
      m.write8(r + 0, s.mode), m.write8(r + 1, s.flags);
      m.write16(r + 2, uint16_t(s.point)), m.write16(r + 4, uint16_t(s.start)), m.write16(r + 6, uint16_t(s.length));
      m.write8(r + 8, uint8_t(s.hidden));
      put_vector(r + 12, s.place.x, s.place.y, s.place.z);
      r += 32;
    }
    // The marker sits where the next record's mode byte would be, so an ordinary mode can't be
    // 0x80.
    m.write8(r, 0x80);
  }
  void start_show(const std::vector<Shot>& shots) {
    // A course offset other than 0 makes the start pick the second pointer of the table; one that
    // ignored the offset would not find this list.
    m.write16(kCourseOffset4, 4);
    m.write32(kCameraLists + 4, kList);
    write_list(kList, shots);
    f_0600df0c();
  }
  uint32_t d(uint32_t offset) { return m.read32(kDirector + offset); }
  // Runs the show's steps until one returns 8; the number of steps taken, 8 included.
  int steps_to_end(int limit) {
    for (int n = 1; n <= limit; ++n)
      if (f_0600df6c() == 8) return n;
    // The limit keeps a show that doesn't end from hanging the test; -1 can't equal an expected
    // step count.
    return -1;
  }
  // One shot's view: starts a show of just that shot and builds its view on the identity.
  void view_of(const Shot& shot) {
    start_show({shot});
    // Cleared after the start and before the view, so entry 0 is the view's own first call.
    fake_calls().clear();
    seen_vectors().clear();
    f_06017d24(kMatrix);
    f_0600dc28(kMatrix, kState);
  }
  // The matrix has three rows of four words, and the translation is the last word of each: bytes
  // 12, 28 and 44.
  RefVec translation() { return {s32(kMatrix + 12), s32(kMatrix + 28), s32(kMatrix + 44)}; }
};

TEST_F(DirectorTest, StartFindsTheCoursesListAndSumsItsLengths) {
  m.write8(kSceneFlags, kSceneDiscFiles);
  m.write16(kCourseOffset4, 8);
  // With the disc files flag set, the stored pointer lies 0x02CB8000 above the list, and the start
  // must subtract that: 0x02F30000 becomes 0x00278000.
  m.write32(kCameraLists + 8, kList + 0x02CB8000);
  // Lengths are added as signed numbers, 40 + 25 - 5 = 60, and the replay frame comes from the
  // first record's start, 300.
  write_list(kList, {{.start = 300, .length = 40}, {.length = 25}, {.length = -5}});
  // Stale counts from an earlier show, so the zeros expected below prove that the start resets
  // them.
  m.write32(kDirector + CameraDirector::kFrameCount, 99);
  m.write32(kDirector + CameraDirector::kElapsed, 99);
  f_0600df0c();
  EXPECT_EQ(d(CameraDirector::kCurrent), kList);
  EXPECT_EQ(d(CameraDirector::kTotal), 60u);
  EXPECT_EQ(d(CameraDirector::kReplayFrame), 300u);
  EXPECT_EQ(d(CameraDirector::kFrameCount), 0u);
  EXPECT_EQ(d(CameraDirector::kElapsed), 0u);
  EXPECT_EQ(m.read8(kDirector + CameraDirector::kCar1Model), 0u);
  EXPECT_EQ(m.read8(kDirector + CameraDirector::kCar2Model), 1u);
  EXPECT_EQ(m.read8(kDirector + CameraDirector::kZoomOn), 1u);
  EXPECT_EQ(m.read8(kDirector + CameraDirector::kFollowShots), 1u);
  EXPECT_EQ(m.read32(kDirectorPointer), kDirector);
}

// The step's edge cases, each a small show and what it must do.
struct StepCase {
  const char* name;
  std::function<void()> run;
};

TEST_F(DirectorTest, StepEdgeCases) {
  const StepCase cases[] = {
      {"a list ending after its first record",
       [this] {
         start_show({{.length = 3}});
         EXPECT_EQ(d(CameraDirector::kTotal), 3u);
         // Length 3 gives three ordinary steps, and the fourth finds the end marker, returns 8 and
         // also sets the race state to 8.
         EXPECT_EQ(steps_to_end(10), 4);
         EXPECT_EQ(m.read8(kRaceState), 8u);
       }},
      {"a shot of length n is current for n + 1 steps",
       [this] {
         start_show({{.start = 10, .length = 2}, {.start = 500, .length = 7}});
         for (int step = 1; step <= 2; ++step) {
           EXPECT_EQ(f_0600df6c(), 0u);
           EXPECT_EQ(d(CameraDirector::kCurrent), kList) << step;
           EXPECT_EQ(d(CameraDirector::kReplayFrame), uint32_t(10 + step)) << step;
           // A recorded frame takes 80 bytes. On step 1 the replay frame is 10 + 1 = 11, so both
           // cars read 880 bytes into their recordings.
           EXPECT_EQ(m.read32(kCar1Replay), kCar1Recording + 80u * (10 + step));
           EXPECT_EQ(m.read32(kCar2Replay), kCar2Recording + 80u * (10 + step));
         }
         // The cut: the second shot is current from this step on, for 7 more.
         fake_calls().clear();  // the closing fade came on step 1 (total 9)
         EXPECT_EQ(f_0600df6c(), 0u);
         EXPECT_EQ(d(CameraDirector::kCurrent), kList + 32);
         EXPECT_EQ(d(CameraDirector::kReplayFrame), 500u);
         EXPECT_EQ(m.read32(kCar1Replay), kCar1Recording + 80u * 500);
         EXPECT_EQ(d(CameraDirector::kElapsed), 0u);
         EXPECT_EQ(m.read8(kDirector + CameraDirector::kCut), 1u);
         EXPECT_TRUE(called_addresses().empty());
         // The next step refreshes the backdrop's rotation once and clears the flag.
         f_0600df6c();
         EXPECT_EQ(called_addresses(), (std::vector<uint32_t>{kBackdropRotation}));
         EXPECT_EQ(m.read8(kDirector + CameraDirector::kCut), 0u);
         // The head word is a copy of the current record's first four bytes: mode, flags and
         // point.
         EXPECT_EQ(d(CameraDirector::kHead), m.read32(kList + 32));
         for (int step = 5; step <= 10; ++step) {
           EXPECT_EQ(f_0600df6c(), 0u) << step;
           EXPECT_EQ(d(CameraDirector::kCurrent), kList + 32) << step;
         }
         // The second shot is current on steps 3 to 10, which is 7 + 1 steps, so step 11 is the
         // one that meets the marker.
         EXPECT_EQ(f_0600df6c(), 8u);
       }},
      {"frames not following the shots: no cut, the frame count drives the cars",
       [this] {
         start_show({{.start = 10, .length = 1}});
         // Has to follow start_show, because the start sets this byte to 1.
         m.write8(kDirector + CameraDirector::kFollowShots, 0);
         for (int step = 0; step < 5; ++step) EXPECT_EQ(f_0600df6c(), 0u);
         // The frame count is used before it is raised: the five steps see 0 to 4, so the cars end
         // on frame 4. A followed shot of length 1 would have run out by then.
         EXPECT_EQ(m.read32(kCar1Replay), kCar1Recording + 80u * 4);
         EXPECT_EQ(d(CameraDirector::kCurrent), kList);
       }},
      {"a path shot's cars run by the frame count less its start, at least 0",
       [this] {
         start_show({{.mode = 12, .start = 3, .length = 100}});
         // The first step has frame count 0, and 0 - 3 is held at 0, so the car stays on its first
         // recorded frame.
         f_0600df6c();
         EXPECT_EQ(m.read32(kCar1Replay), kCar1Recording);
         // The last of these five steps is the sixth in all and has frame count 5, which gives
         // recorded frame 5 - 3 = 2.
         for (int step = 0; step < 5; ++step) f_0600df6c();
         EXPECT_EQ(m.read32(kCar2Replay), kCar2Recording + 80u * 2);
       }},
      {"the closing fade 8 steps before the total",
       [this] {
         start_show({{.length = 20}});
         // These calls cover frame counts 0 to 11. The thirteenth call has count 12, which is 20 -
         // 8, and starts the fade.
         for (int step = 0; step < 12; ++step) f_0600df6c();
         EXPECT_TRUE(called_addresses().empty());
         f_0600df6c();
         EXPECT_EQ(fake_calls(), (std::vector<FakeCall>{{kColourFade, {0, 255, 12, 0}}}));
       }},
      {"blink bytes at steps 449 and 899",
       [this] {
         // Long enough that neither the fade, due at count 1992, nor the end of the shot falls
         // among the steps run here.
         start_show({{.length = 2000}});
         // Counts 0 to 448 leave the byte alone and count 449 writes 12. The next 449 calls cover
         // 450 to 898, and count 899 writes 2.
         for (int step = 0; step < 449; ++step) f_0600df6c();
         EXPECT_EQ(m.read8(kMessageBlink), 0u);
         f_0600df6c();
         EXPECT_EQ(m.read8(kMessageBlink), 12u);
         for (int step = 0; step < 449; ++step) f_0600df6c();
         EXPECT_EQ(m.read8(kMessageBlink), 12u);
         f_0600df6c();
         EXPECT_EQ(m.read8(kMessageBlink), 2u);
       }},
      {"the fade wins over the blink on the same step",
       [this] {
         // 457 - 8 = 449, so the fade falls due on the same count as the first blink byte. Only
         // the fade may happen.
         start_show({{.length = 457}});
         for (int step = 0; step < 450; ++step) f_0600df6c();
         EXPECT_EQ(m.read8(kMessageBlink), 0u);
         EXPECT_EQ(called_addresses(), (std::vector<uint32_t>{kColourFade}));
       }},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh machine and empty logs. Tearing down first pairs with the
    // framework's own SetUp, and the last case's SetUp is paired with the framework's TearDown.
    TearDown();
    SetUp();
    c.run();
  }
}

TEST_F(DirectorTest, AListWithoutAnEndMarkerStopsAtTheEndOfItsRam) {
  constexpr uint32_t kNearEnd = 0x002FFF00;  // the last 256 bytes of low work RAM
  m.write32(kCameraLists, kNearEnd);
  // Eight records of length 1 fill the block up to 0x00300000. No mode byte is set to 0x80, so the
  // search has to stop at the edge of the RAM.
  for (uint32_t r = kNearEnd; r < 0x00300000; r += 32) m.write16(r + 6, 1);
  EXPECT_EQ(fatal_text([] { f_0600df0c(); }), "0x0600df0c: camera list without an end marker");
}

TEST_F(DirectorTest, AimedShotsLookFromTheirPlaceAUnitUp) {
  struct Case {
    uint8_t mode;
    RefVec target;
  };
  const RefVec place{0x20000, 0x30000, -0x40000};
  m.write32(kCameraPoints + 16 * 3, 0x11111), m.write32(kCameraPoints + 16 * 3 + 4, 0x22222);
  m.write32(kCameraPoints + 16 * 3 + 8, 0x33333);
  // Mode 2 aims at car 1, mode 4 at car 2 and mode 6 at the camera point that the record names;
  // points are 16 bytes apart, so point 3 is at offset 48.
  for (const Case c : {Case{2, {0x50000, 0x8000, -0x30000}}, Case{4, {-0x70000, 0x10000, 0x90000}},
                       Case{6, {0x11111, 0x22222, 0x33333}}}) {
    // Set to a non-zero value so that the 0 expected below shows the view wrote it.
    m.write16(kState + CameraState::kYawOffset, 0x5555);
    view_of({.mode = c.mode, .point = 3, .place = place});
    // The aim starts from the place itself, without the extra unit of height. Mode 2 gives (5.0 -
    // 2.0, 0.5 - 3.0, -3.0 + 4.0) = (3.0, -2.5, 1.0).
    const RefVec direction{c.target.x - place.x, c.target.y - place.y, c.target.z - place.z};
    EXPECT_EQ(called_addresses(), (std::vector<uint32_t>{kTurnToward, kHeadingTo})) << int(c.mode);
    EXPECT_EQ(seen_vectors()[0], direction) << int(c.mode);
    EXPECT_EQ(seen_vectors()[2], c.target) << int(c.mode);
    // Only the matrix carries the unit of height: a place with y = 3.0 gives a translation of -4.0
    // in y.
    EXPECT_EQ(translation(), (RefVec{-place.x, -place.y - kOne, -place.z})) << int(c.mode);
    EXPECT_EQ(s32(kState + CameraState::kX), place.x);
    EXPECT_EQ(s32(kState + CameraState::kZ), place.z);
    EXPECT_EQ(s16(kState + CameraState::kYaw), -kHeading);
    EXPECT_EQ(m.read16(kState + CameraState::kYawOffset), 0u);
  }
}

TEST_F(DirectorTest, FollowShotsSitAtAnOffsetFromTheirCar) {
  const RefVec offset{0x8000, -0x20000, 0x60000};
  for (uint8_t mode : {8, 18}) {
    view_of({.mode = mode, .place = offset});
    const RefVec car = mode == 8 ? RefVec{0x50000, 0x8000, -0x30000} : RefVec{-0x70000, 0x10000, 0x90000};
    // The turn is given the address of the record's own place field, so the offset serves
    // unchanged as the viewing direction.
    EXPECT_EQ(fake_calls()[0].args[1], kList + 12);
    // The offset is subtracted from the car: in mode 8 x is 5.0 - 0.5 = 4.5 and z is -3.0 - 6.0 =
    // -9.0.
    EXPECT_EQ(s32(kState + CameraState::kX), car.x - offset.x);
    EXPECT_EQ(s32(kState + CameraState::kZ), car.z - offset.z);
    EXPECT_EQ(translation(), (RefVec{offset.x - car.x, offset.y - car.y - kOne, offset.z - car.z}));
    EXPECT_EQ(seen_vectors()[2], car);
  }
}

TEST_F(DirectorTest, CarMountedShotAndOtherModes) {
  view_of({.mode = 0});
  EXPECT_TRUE(fake_calls().empty());  // no heading update
  EXPECT_EQ(s32(kState + CameraState::kPivot + 4), 0xC000);
  // Modes outside the handled set must leave both the matrix and the yaw as they were; 0x0777 is
  // there to show any write to the yaw.
  for (uint8_t mode : {1, 3, 10, 20, 0x7F}) {
    m.write16(kState + CameraState::kYaw, 0x0777);
    view_of({.mode = mode});
    test::RefMatrix r = read_matrix(kMatrix);
    EXPECT_EQ(r, test::ref_identity()) << int(mode);
    EXPECT_TRUE(fake_calls().empty()) << int(mode);
    EXPECT_EQ(m.read16(kState + CameraState::kYaw), 0x0777u) << int(mode);
  }
}

TEST_F(DirectorTest, ModelBytesAreSwappedByFlagBitSeven) {
  // The two values differ in bit 7 alone, so the low bits can't be what causes the swap.
  for (uint8_t flags : {0x03, 0x83}) {
    start_show({{.flags = flags}});
    // Written after the start, which sets these bytes to 0 and 1.
    m.write8(kDirector + CameraDirector::kCar1Model, 5);
    m.write8(kDirector + CameraDirector::kCar2Model, 9);
    f_0600dc28(kMatrix, kState);
    EXPECT_EQ(m.read8(kCar1 + 0x5C), flags & 0x80 ? 9u : 5u);
    EXPECT_EQ(m.read8(kCar2 + 0x5C), flags & 0x80 ? 5u : 9u);
  }
}

TEST_F(DirectorTest, PathCameraFollowsTheCurveAndHoldsFromFrame207) {
  start_show({{.mode = 12, .length = 1000}});
  struct Case {
    int32_t frames;
    bool second;
    bool blends;
  };
  // The curve parameter is 318 a frame plus 159 for the second field. Frame 206 gives 65508, still
  // below 0x10000, and blends; its second field gives 65667 and frame 207 gives 65826, and both
  // hold the last point.
  for (const Case c : {Case{0, false, true}, Case{10, true, true}, Case{206, false, true}, Case{206, true, false},
                       Case{207, false, false}}) {
    m.write32(kDirector + CameraDirector::kFrameCount, uint32_t(c.frames));
    m.one_field = c.second, m.sub = c.second;
    // Known values for the held cases: without a blend both vectors must come through the view
    // unchanged. In the blending cases the fake overwrites the point.
    put_vector(kDirector + CameraDirector::kPathPoint, 0x100, 0x200, 0x300);
    put_vector(kDirector + CameraDirector::kPathLook, 7, 8, 9);
    fake_calls().clear();
    f_06017d24(kMatrix);
    f_0600dc28(kMatrix, kState);
    const RefVec p = read_vector(kDirector + CameraDirector::kPathPoint);
    if (c.blends) {
      EXPECT_EQ(fake_calls()[0], (FakeCall{kSplineBlend, {uint32_t(c.frames * 318 + (c.second ? 159 : 0)), 0x0600E058,
                                                          kDirector + CameraDirector::kPathPoint, 0}}))
          << c.frames;
      EXPECT_EQ(read_vector(kDirector + CameraDirector::kPathLook),
                (RefVec{-p.x - 0x004E9C22, 1013678 - p.y, -p.z - 0x02134A8C}));
    } else {
      EXPECT_NE(fake_calls()[0].address, kSplineBlend) << c.frames;
      EXPECT_EQ(read_vector(kDirector + CameraDirector::kPathLook), (RefVec{7, 8, 9})) << c.frames;
    }
    // Unlike the aimed shots, the path camera gets no extra unit of height.
    EXPECT_EQ(translation(), (RefVec{-p.x, -p.y, -p.z}));
    EXPECT_EQ(s32(kState + CameraState::kX), p.x);
  }
}

// The zoom distance from the host's exact sum: the square root of its high word shifted back by
// 8 when that is at least 0x8000, else of its middle word; the SH-2's accumulator keeps 64 bits.
int32_t host_distance(RefVec v) {
  // Two squares of INT32_MIN already make 2^63, too much for a signed 64-bit sum. Three squares
  // stay below 2^64, so the cut to 64 bits loses nothing.
  const unsigned __int128 s = (unsigned __int128)(__int128(v.x) * v.x) + (unsigned __int128)(__int128(v.y) * v.y) +
                              (unsigned __int128)(__int128(v.z) * v.z);
  const uint64_t cut = uint64_t(s);
  // Read as signed, the high word of a sum of 2^63 or more is negative, so it fails the limit test
  // and the middle word is used.
  const auto high = int32_t(uint32_t(cut >> 32));
  // For (0x1000000, 0, 0) the sum is 2^48 and the high word 0x10000, or 1.0; its root 1.0 shifted
  // by 8 gives 0x1000000 again.
  if (high >= 0x8000) return int32_t(uint32_t(test::ref_sqrt(high)) << 8);
  // For sums below 2^63 the high word is under 0x8000 here, so the middle word fits a positive
  // int32.
  return test::ref_sqrt(int32_t(uint32_t(cut >> 16)));
}

TEST_F(DirectorTest, ZoomDistanceAgainstTheHostOnBothSidesOfTheHighWordLimit) {
  // With start -2.0 and factor 2.0 the zoom amount is -2.0 - 2R, and the camera moves 1.0 + R
  // along +x (also for the -1.0 that a sum past 2^63 gives).
  m.write32(kCameraPoints + 16, uint32_t(-2 * kOne)), m.write32(kCameraPoints + 16 + 4, 2 * kOne);
  // The first two straddle the limit: 2^46 + 2^46 = 2^47 has high word 0x8000, and making one side
  // 1 smaller drops it to 0x7FFF.
  const RefVec directions[] = {{1 << 23, 1 << 23, 0},        {1 << 23, (1 << 23) - 1, 0}, {0x1000000, 0, 0},
                               {0x800000, 0x1234, -0x5678},  {0x30000, -0x40000, 0},      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
                               {INT32_MIN, INT32_MIN, 0x1000}};  // the last two sum past 2^63
  for (const RefVec v : directions) {
    put_vector(kCar1 + 0x18, v.x, v.y, v.z);
    view_of({.mode = 14, .point = 1});
    // For (3.0, -4.0, 0) the distance is 5.0, the zoom amount -12.0 and the camera's x 6.0. The
    // place is the origin, so x is the whole movement.
    EXPECT_EQ(s32(kState + CameraState::kX), kOne + host_distance(v)) << v.x << " " << v.y;
    EXPECT_EQ(seen_vectors()[0], v);
  }
}

TEST_F(DirectorTest, ZoomOffOrNoZoomRecordKeepsThePlace) {
  const RefVec place{0x40000, 0x5000, -0x60000};
  m.write32(kCameraPoints + 32, 0), m.write32(kCameraPoints + 32 + 4, kOne);
  struct Case {
    int16_t point;
    bool zoom_on;
    bool moves;
  };
  // The same record with zoom on, with zoom off, and then point -1, which names no zoom record.
  for (const Case c : {Case{2, true, true}, Case{2, false, false}, Case{-1, true, false}}) {
    start_show({{.mode = 16, .point = c.point, .place = place}});
    m.write8(kDirector + CameraDirector::kZoomOn, c.zoom_on);
    f_06017d24(kMatrix);
    f_0600dc28(kMatrix, kState);
    const RefVec at = read_vector(kState + CameraState::kPosition);
    if (c.moves) {
      EXPECT_NE(at, place);
    } else {
      EXPECT_EQ(at, place) << c.point;
    }
    EXPECT_EQ(translation(), (RefVec{-at.x, -at.y - kOne, -at.z}));
  }
  // A start distance beyond the car: no zoom either.
  m.write32(kCameraPoints + 32, 0x7FFFFFFF);
  // view_of starts the show again and so turns zoom back on; the start distance is the only thing
  // left that can keep the camera in place.
  view_of({.mode = 16, .point = 2, .place = place});
  EXPECT_EQ(read_vector(kState + CameraState::kPosition), place);
}

TEST_F(DirectorTest, FieldViewProbesTheGroundAndHidesModels) {
  struct Case {
    uint8_t mode;
    RefVec probe;
  };
  const RefVec place{0x20000, 0x30000, -0x40000};
  // The path shot probes a fixed spot whatever its place, while an aimed shot probes under its own
  // place.
  for (const Case c : {Case{12, {int32_t(0xFFA60000), 0, int32_t(0xFDEEDF70)}}, Case{2, {place.x, 0, place.z}}}) {
    start_show({{.mode = c.mode, .length = 10, .hidden = -3, .place = place}});
    fake_calls().clear();
    seen_vectors().clear();
    // The record's hidden count is subtracted from this number: 20 - (-3) = 23.
    m.write16(kDrawnSectionModels, 20);
    // Filler in all twelve words, so the match at the end shows that the view matrix was copied to
    // the slave's stack.
    for (uint32_t a = kSlaveMatrixStack; a < kSlaveMatrixStack + 48; a += 4) m.write32(a, 0xBAD);
    f_0600d9d8(0, kState);
    std::vector<uint32_t> order = called_addresses();
    // The view's own calls come first and differ by mode; only the last three, the course
    // routines, have a fixed order to check.
    order.erase(order.begin(), order.end() - 3);
    EXPECT_EQ(order, (std::vector<uint32_t>{kCourseSection, kFacingSector, kVisibleSections}));
    for (size_t i = seen_vectors().size() - 3; i < seen_vectors().size(); ++i)
      EXPECT_EQ(seen_vectors()[i], c.probe) << int(c.mode);
    EXPECT_EQ(m.read16(kDrawnSectionModels), 23u);
    EXPECT_EQ(read_matrix(kSlaveMatrixStack), read_matrix(kMatrix));
  }
}

TEST_F(DirectorTest, WordCopyRunsUpwardAndReturnsTheLastWord) {
  for (uint32_t i = 0; i < 4; ++i) m.write32(0x06070000 + 4 * i, 0xA0 + i);
  // The destination is one word above the source, so each word written is the next one read, and
  // 0xA0 fills the block. A copy running downward would have kept the four values apart.
  EXPECT_EQ(f_0600dbf4(0x06070000, 0x06070004, 3), 0xA0u);  // overlapping: the first word runs on
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m.read32(0x06070000 + 4 * i), 0xA0u);
  EXPECT_EQ(m.read32(0x06070010), 0u);
  m.write32(0x06070100, 0xFEEDu);
  EXPECT_EQ(f_0600dbf4(0x06070100, 0x06070200, 1), 0xFEEDu);
  EXPECT_EQ(fatal_text([] { f_0600dbf4(0x06070100, 0x06070200, 0); }),
            "0x0600dbf4: word count 0 (the SH-2 loop would run 2^32 times)");
}

TEST_F(DirectorTest, CourseRotation) {
  struct Case {
    uint8_t flags;
    uint16_t course, next;
  };
  // Without the disc files flag the course number alternates between 0 and 1; with it, 2 joins the
  // cycle. 0xEF shows that the other flag bits don't lengthen the cycle.
  for (const Case c : {Case{0, 0, 1}, Case{0, 1, 0}, Case{kSceneDiscFiles, 1, 2}, Case{kSceneDiscFiles, 2, 0},
                       Case{0xEF, 1, 0}}) {
    m.write8(kSceneFlags, c.flags);
    m.write16(kCourseNumber, c.course);
    f_0600dc02();
    EXPECT_EQ(m.read16(kCourseNumber), c.next) << int(c.flags) << " " << c.course;
  }
}

}  // namespace
}  // namespace kelvarn::game
