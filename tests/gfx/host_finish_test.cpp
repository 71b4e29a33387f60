// The close of a game frame of host drawing: what it hands over to the frame, when it draws the
// course, the diagnostic lines it writes, the time it keeps and what it forgets; and the reset at
// a capture switch.
#include "gfx/host_finish.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/anim_state.h"
#include "gfx/capture_state.h"
#include "gfx/far/course_fixture.h"
#include "gfx/host_reset.h"
#include "gfx/penetration.h"
#include "gfx/texture_hash.h"

namespace kelvarn::gfx {
namespace {

// The tests lean on the state the course fixture sets up: host drawing and full distance are on
// and view 0 has a focal length of 200, so a test changes only what it needs different.
class HostFinishTest : public CourseCopyTest {
 protected:
  // The variable goes before the switches are looked up again, or the penetration check would stay
  // on for later tests. Its totals are cumulative and need a reset of their own.
  void TearDown() override {
    unsetenv("KELVARN_PEN");
    reset_environment_switches_for_tests();
    reset_penetration_for_tests();
    CourseCopyTest::TearDown();
  }
  HostDrawState& host = host_draw_state();
  HostDrawCounters& counters = host_draw_counters();
};

TEST_F(HostFinishTest, WithHostDrawingOffTheFrameIsOnlyForgotten) {
  set_host_drawing(false, false, 0);
  host.polygons.resize(3);
  host.car_check.resize(1);
  host.views[1].valid = 1;
  host.emitted[{0, 0x06080000}] = {1};
  host.note = {.active = true, .view = 1, .model = 0x06080000, .index = 4};
  host.order = 3;
  host.draw_ms = 2;
  FrameCapture frame;
  // One polygon is put in the frame beforehand, which tells a frame left alone from one that was
  // given an empty list.
  frame.host_polygons.resize(1);
  finish_host_field(frame, 0);
  EXPECT_EQ(frame.host_polygons.size(), 1u);
  // The frame stamp does not advance and no time is recorded, although the host had 2 ms on its
  // clock.
  EXPECT_EQ(counter(0), 0u);
  EXPECT_TRUE(counters.frame_ms.empty());
  EXPECT_TRUE(host.polygons.empty());
  EXPECT_TRUE(host.car_check.empty());
  EXPECT_EQ(host.views[0].valid | host.views[1].valid, 0);
  EXPECT_EQ(host.views[0].focal, 200);  // only the valid flags go
  EXPECT_TRUE(host.emitted.empty());
  EXPECT_FALSE(host.note.active);
  EXPECT_EQ(host.note.index, -1);
  EXPECT_EQ(host.order, 0u);
  EXPECT_EQ(host.draw_ms, 0);
}

TEST_F(HostFinishTest, WithoutFullDistanceTheListIsHandedOverAndTimed) {
  set_host_drawing(true, false, kWide);
  // There is a course model to draw, so the zero copy and view counts below come from full
  // distance being off and not from an empty course.
  write_quad_model(0, upright(0, 0, 100));
  set_block(0, model_at(0));
  host.polygons.resize(2);
  host.polygons[1].model = 7;
  host.host_objects = {4};
  host.part_drawn = true;
  // The address is kept to prove that the list is handed over by exchanging storage and not by
  // copying the polygons.
  const HostPolygon* storage = host.polygons.data();
  FrameCapture frame;
  frame.host_polygons.resize(5);
  frame.host_objects = {1, 2};
  m.field = 41;
  // Time already spent drawing in this frame; the close adds its own, hence the lower bound of
  // 1000. The large value also makes sure that the second, nearly empty frame is the shorter one.
  host.draw_ms = 1000;
  finish_host_field(frame, 0);
  // The frame takes the list's storage; what it held is gone.
  ASSERT_EQ(frame.host_polygons.size(), 2u);
  EXPECT_EQ(frame.host_polygons.data(), storage);
  EXPECT_EQ(frame.host_polygons[1].model, 7u);
  EXPECT_EQ(frame.host_objects, std::vector<uint32_t>{4});
  EXPECT_TRUE(host.polygons.empty());
  EXPECT_TRUE(host.host_objects.empty());
  EXPECT_FALSE(host.part_drawn);
  // No course copy, no view drawn; the stamp and the time kept.
  EXPECT_EQ(counter(0), 1u);
  EXPECT_EQ(counter(1), 0u);
  EXPECT_EQ(counter(2), 0u);
  ASSERT_EQ(counters.frame_ms.size(), 1u);
  EXPECT_GE(counters.frame_ms[0], 1000.0f);
  EXPECT_EQ(counters.longest_ms, counters.frame_ms[0]);
  EXPECT_EQ(counter(31), 41u);

  // A shorter frame keeps the longest one's field; the time list stops at a million entries.
  counters.frame_ms.resize(1'000'000);
  // Counter 31 holds the field of the longest frame, so 42 would appear there if the shorter frame
  // replaced it.
  m.field = 42;
  finish_host_field(frame, 0);
  EXPECT_EQ(counters.frame_ms.size(), 1'000'000u);
  EXPECT_EQ(counter(31), 41u);
  EXPECT_EQ(counter(0), 2u);
}

TEST_F(HostFinishTest, FullDistanceDrawsTheCourseForEachValidViewOnlyWithViewZero) {
  write_quad_model(0, upright(0, 0, 100));
  set_block(0, model_at(0));
  struct Case {
    bool view0, view1;
    uint64_t copies, views, polygons;
  };
  // The counters run on through the cases, so each row gives what it adds: copies go 1, 1, 1 and
  // views 2, 3, 3.
  uint64_t copies = 0, views = 0;
  // The last row has a valid view 1 but draws nothing, because view 0 decides whether the course
  // is drawn at all.
  for (const Case& c : {Case{true, true, 1, 2, 2}, Case{true, false, 0, 1, 1}, Case{false, true, 0, 0, 0}}) {
    SCOPED_TRACE(c.view0 * 2 + c.view1);
    host.views[0].valid = c.view0;
    // View 1 takes the same matrix and focal length, so each view sees the one quad and adds one
    // polygon. The flags are set in every round because the close clears them.
    host.views[1] = host.views[0];
    host.views[1].valid = c.view1;
    FrameCapture frame;
    finish_host_field(frame, 1);
    copies += c.copies;
    views += c.views;
    EXPECT_EQ(counter(2), copies);  // the course table is read only once
    EXPECT_EQ(counter(1), views);
    EXPECT_EQ(frame.host_polygons.size(), c.polygons);
  }
}

// One scenery object in block 3 of each scenery set, none of whose blocks the game drew; with
// two views, view 1 draws the second set's.
TEST_F(HostFinishTest, EachViewDrawsTheSceneryOfTheBlocksTheGameLeftOut) {
  // Each pair is a set's block table and its object list. The count for block 3 is the second
  // half-word of its four-byte entry, at 4 x 3 + 2 = 14 bytes.
  constexpr uint32_t kSets[][2] = {{0x060D0C00, 0x060E4000}, {0x060D0E00, 0x060EA000}};
  for (uint32_t set = 0; set < 2; ++set) {
    // Each set gets a model of its own, so the model of a drawn polygon tells which set it came
    // from.
    write_quad_model(1 + set, upright(0, 0, 0));
    m.write16(kSets[set][0] + 4 * 3 + 2, 1);
    m.write32(kSets[set][1], 0x0601C2AE);
    m.write32(kSets[set][1] + 28, 30 * kUnit);
    m.write32(kSets[set][1] + 44, model_at(1 + set));
  }
  host.views[1] = host.views[0];
  struct Case {
    uint32_t two_views;
    uint32_t view1_model;
  };
  // Without the two-view argument both views draw from the first set, even though both are valid.
  // View 0's polygon stands first in the list.
  for (const Case& c : {Case{1, model_at(2)}, Case{0, model_at(1)}}) {
    SCOPED_TRACE(c.two_views);
    host.views[0].valid = host.views[1].valid = 1;
    FrameCapture frame;
    finish_host_field(frame, c.two_views);
    ASSERT_EQ(frame.host_polygons.size(), 2u);
    EXPECT_EQ(frame.host_polygons[0].model, model_at(1));
    EXPECT_EQ(frame.host_polygons[1].model, c.view1_model);
  }
}

TEST_F(HostFinishTest, BucketRefusedGamePolygonsAreCountedAtFullDistance) {
  struct Flags {
    uint8_t clipped, in_table, clip_refused, replayed;
  };
  FrameCapture frame;
  // Only a clipped polygon that is not in the table, not refused by the clip and not a replay
  // counts. The first two rows qualify; each of the others differs in one flag, so the total is 2.
  for (const Flags& f : {Flags{1, 0, 0, 0}, Flags{1, 0, 0, 0}, Flags{0, 0, 0, 0}, Flags{1, 1, 0, 0},
                         Flags{1, 0, 1, 0}, Flags{1, 0, 0, 1}}) {
    CapturePolygon p;
    p.clipped = f.clipped, p.in_table = f.in_table, p.clip_refused = f.clip_refused, p.replayed = f.replayed;
    frame.polygons.push_back(p);
  }
  host.views[0].valid = 0;
  finish_host_field(frame, 0);
  EXPECT_EQ(counter(32), 2u);
  set_host_drawing(true, false, kWide);
  // The same polygons are closed again without full distance, and the count must not move.
  finish_host_field(frame, 0);
  EXPECT_EQ(counter(32), 2u);
}

TEST_F(HostFinishTest, TheTextureHashLineEveryThreeHundredFramesWithTheDebugSwitchAndViewZero) {
  struct Case {
    uint64_t stamp;
    bool debug, view0;
    bool line;
  };
  host_course_copy();  // the empty course, taken before the switch (its rebuild writes a line of its own)
  // The line falls on stamps divisible by 300, 0 included; 299 and 301 guard both sides. The last
  // row has the right stamp and the switch, but only view 1 is valid.
  for (const Case& c : {Case{0, true, true, true}, Case{300, true, true, true}, Case{600, true, true, true},
                        Case{299, true, true, false}, Case{301, true, true, false}, Case{0, false, true, false},
                        Case{300, true, false, false}}) {
    SCOPED_TRACE(c.stamp);
    // The switch is set without resetting the remembered ones, so the close has to look this
    // variable up each time.
    if (c.debug) setenv("KELVARN_HOST_DEBUG", "1", 1);
    else unsetenv("KELVARN_HOST_DEBUG");
    host.views[0].valid = c.view0;
    host.views[1] = host.views[0];
    host.views[1].valid = 1;
    // The close prints and tests the stamp as it stood before moving it on, so the stamp set here
    // is the one expected in the line.
    counters.at[0] = c.stamp;
    FrameCapture frame;
    testing::internal::CaptureStderr();
    finish_host_field(frame, 0);
    // The course is empty, so no bytes enter the hash and its value is the same for each stamp.
    const std::string line = "host textures: frame " + std::to_string(c.stamp) + ": 0 bytes, hash 14650fb0739d0383\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line ? line : "");
  }
}

TEST_F(HostFinishTest, TheTextureHashCoversTheTexturedPolygonsBytesUpToTheEndOfVideoRam) {
  // The model's texture entries are 8 bytes each and start here; the polygons pick one by its byte
  // offset, 0 or 8.
  constexpr uint32_t kTextures = 0x06090000, kBase = kTextures + 8;
  test::ModelData model{.vertices = upright(0, 0, 100),
                        .polygons = {{0x0080, 0, {0, 16, 32, 48}},    // kind 122
                                     {0x0000, 8, {0, 16, 32, 48}},    // kind 62: untextured
                                     {0x0100, 8, {0, 16, 32, 48}}},   // kind 182
                        .texture_table = kTextures};
  test::write_model(model_at(0), model);
  m.write16(kBase + 4, 2);           // 16 bytes in
  m.write16(kBase + 6, 0x0104);      // 1 x 4 x 8 / 2 = 16 bytes
  // Texture addresses count in units of 8 bytes: 0xFFFF x 8 = 0x7FFF8, which leaves 8 bytes of
  // video RAM.
  m.write16(kBase + 8 + 4, 0xFFFF);  // 8 bytes before the end
  m.write16(kBase + 8 + 6, 0x0204);  // 32 bytes, 8 of them in video RAM
  // Both ranges get distinct values, so hashing the wrong bytes or the wrong order changes the
  // result.
  for (uint32_t i = 0; i < 16; ++i) m.kex1_vram[16 + i] = uint8_t(i);
  for (uint32_t i = 0; i < 8; ++i) m.kex1_vram[m.kex1_vram.size() - 8 + i] = uint8_t(0xA0 + i);
  set_block(0, model_at(0));
  set_block(1, model_at(0));  // listed once
  host_course_copy();
  // 16 bytes of the first texture and the 8 that remain of the last make 24. The same model stands
  // in two blocks but is hashed once.
  EXPECT_EQ(texture_hash_line(7), "host textures: frame 7: 24 bytes, hash 279ec1467e1f0483\n");
}

// A course triangle 10 units ahead over the screen centre and a car quad whose first corner lies
// 0.3 units behind it.
TEST_F(HostFinishTest, PenetrationCountsACarCornerBehindTheCourseEveryHundredFrames) {
  setenv("KELVARN_PEN", "1", 1);
  // This switch is remembered after its first look, so setting the variable has no effect until
  // the reset.
  reset_environment_switches_for_tests();
  constexpr uint32_t kCar = 0x06070000;
  // Membership in this set is what makes a polygon a car's; the others serve as course surfaces.
  host.car_models.all.insert(kCar);
  HostPolygon course;
  course.focal = 100;
  course.model = model_at(0);
  // A triangle is stored as a quad whose last corner repeats the third.
  course.vertices = {{{-10, -10, 10}, {10, -10, 10}, {0, 10, 10}, {0, 10, 10}}};
  HostPolygon car;
  car.focal = 100;
  car.model = kCar;
  // The first corner is 10.3 - 10 = 0.3 units behind the triangle and lands in the bin below 0.5.
  // The other three, at depth 9, are in front of it.
  car.vertices = {{{0, 0, 10.3f}, {1, 0, 9}, {1, 1, 9}, {0, 1, 9}}};
  HostPolygon point = course;  // a point model's card gives no plane
  point.point = 1;
  // The card lies at depth 9. If it were taken as a surface, the first corner would be 1.3 units
  // behind it and the worst value would show that.
  point.vertices = {{{-10, -10, 9}, {10, -10, 9}, {0, 10, 9}, {0, 10, 9}}};
  host.views[0].valid = 0;
  std::string printed;
  // 101 closes give two lines, at the first and at the hundredth after it. The totals are 4 and
  // then 8 corners, so the frames between are not measured at all.
  for (int frame_number = 0; frame_number <= 100; ++frame_number) {
    // Filled again for each frame, because the close hands the list away.
    host.polygons = {course, point, car};
    FrameCapture frame;
    testing::internal::CaptureStderr();
    finish_host_field(frame, 0);
    printed += testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(printed,
            "penetration (units, cumulative): car corners 4, behind the course 1; <0.25 0, <0.5 1, <1 0, <2 0, <4 0, "
            ">=4 0; worst 0.300\n"
            "penetration (units, cumulative): car corners 8, behind the course 2; <0.25 0, <0.5 2, <1 0, <2 0, <4 0, "
            ">=4 0; worst 0.300\n");
}

// Two kind-6 (bobbing) states, of which only the first was touched in the frame being closed.
TEST_F(HostFinishTest, TheStatesTouchedThisFrameTakeOneGameStep) {
  host.views[0].valid = 0;
  counters.at[0] = 50;
  AnimState bob{.kind = 6, .angle = 100, .last_touch = 50, .last_seen = 50};
  AnimState idle = bob;
  idle.last_touch = 49;
  anim_states()[0x060E4000] = bob;
  anim_states()[0x060E4040] = idle;
  FrameCapture frame;
  finish_host_field(frame, 0);
  // One step adds 91 to the angle, 100 to 191. The idle state was touched at 49, not at the stamp
  // 50, and keeps its angle.
  EXPECT_EQ(anim_states().at(0x060E4000).angle, 191);
  EXPECT_EQ(anim_states().at(0x060E4040).angle, 100);
  EXPECT_EQ(counter(35), 1u);
  finish_host_field(frame, 0);  // the stamp has moved on: no touch, no step
  EXPECT_EQ(anim_states().at(0x060E4000).angle, 191);
  EXPECT_EQ(counter(35), 1u);
}

TEST_F(HostFinishTest, StatesUnseenTooLongAreRemovedLaterWhileHalfStepping) {
  struct Case {
    bool half_stepping;
    int64_t unseen;
    bool kept;
  };
  constexpr int64_t kStamp = 1000;
  constexpr uint32_t kNode = 0x060E4000;
  host.views[0].valid = 0;
  // A state lasts 120 frames unseen and goes at 121. While half stepping the limit doubles to 240,
  // so 121 is kept and 241 is not.
  for (const Case& c : {Case{false, 120, true}, Case{false, 121, false}, Case{true, 121, true},
                        Case{true, 240, true}, Case{true, 241, false}}) {
    SCOPED_TRACE(testing::Message() << c.half_stepping << " " << c.unseen);
    m.one_field = c.half_stepping;
    m.full_step = !c.half_stepping;
    m.whole_step = false;
    // Set again for each case, since every close moves the stamp on and would shift the ages.
    counters.at[0] = kStamp;
    anim_states().clear();
    anim_states()[kNode] = AnimState{.kind = 5, .last_seen = kStamp - c.unseen};
    // Seen in this very frame, so it must survive; it shows that the sweep removes single states
    // and does not empty the map.
    anim_states()[kNode + 64] = AnimState{.kind = 5, .last_seen = kStamp};
    FrameCapture frame;
    finish_host_field(frame, 0);
    EXPECT_EQ(anim_states().count(kNode), c.kept ? 1u : 0u);
    EXPECT_EQ(anim_states().count(kNode + 64), 1u);
  }
}

// The game drew node tag 1 with one polygon; the host's check list for it has one too.
TEST_F(HostFinishTest, WithTheAnimCheckTheFinishChecksTheNodesAndForgetsTheFramesLists) {
  host.views[0].valid = 0;
  set_anim_check(true);
  FrameCapture frame;
  CapturePolygon game;
  game.anim_tag = 1;
  frame.polygons = {game};
  // The step counters may already hold counts, so the test compares differences from these values.
  const uint64_t made_again = step1_counters()[6], same_count = step1_counters()[7];
  // The key is the node tag, and the one polygon matches the one the game drew with tag 1, so both
  // counters rise.
  host.anim.check_lists[1] = {HostPolygon{}};
  host.anim.tag = 1;
  host.part_drawn = true;
  finish_host_field(frame, 0);
  EXPECT_EQ(step1_counters()[6], made_again + 1);
  EXPECT_EQ(step1_counters()[7], same_count + 1);
  EXPECT_TRUE(host.anim.check_lists.empty());
  EXPECT_EQ(host.anim.tag, 0u);
  EXPECT_FALSE(host.part_drawn);
  finish_host_field(frame, 0);  // a frame that made no node again counts none
  EXPECT_EQ(step1_counters()[6], made_again + 1);
  set_anim_check(false);
  // With the check off, the list is not compared but is still dropped, so it cannot be checked
  // against a later frame.
  host.anim.check_lists[1] = {HostPolygon{}};
  finish_host_field(frame, 0);
  EXPECT_EQ(step1_counters()[6], made_again + 1);
  EXPECT_TRUE(host.anim.check_lists.empty());
}

TEST_F(HostFinishTest, TheResetEmptiesTheCourseAndTheFrameButKeepsSwitchesAndCounters) {
  write_quad_model(0, upright(0, 0, 100));
  set_block(0, model_at(0));
  host_course_copy();
  // Copying and drawing fill the course, the model cache and the polygon list, so finding them
  // empty afterwards means something.
  draw_course_view(0);
  host.views[1].valid = 1;
  host.views[1].focal = 9;
  host.block_selection[1].valid = 1;
  host.emitted[{0, 1}] = {1};
  host.order = 5;
  host.draw_ms = 4;
  host.part_drawn = true;
  anim_states()[0x060E4000] = AnimState{.kind = 5};
  host.anim.check_lists[3] = {HostPolygon{}};
  host.anim.tag = 3;
  counters.at[0] = 12;
  reset_host_drawing();
  EXPECT_TRUE(anim_states().empty());
  EXPECT_TRUE(host.anim.check_lists.empty());
  EXPECT_EQ(host.anim.tag, 0u);
  EXPECT_TRUE(host.polygons.empty());
  EXPECT_TRUE(host.emitted.empty());
  EXPECT_TRUE(host.models.empty());
  EXPECT_TRUE(course().models.empty());
  EXPECT_TRUE(course().saved_table.empty());
  EXPECT_TRUE(course().block_of_model.empty());
  EXPECT_EQ(backdrop_state(0), BackdropState{});
  // Unlike the close of a frame, which clears only the valid flag, this reset puts the whole view
  // back to its defaults: focal length 0 and half width 176.
  EXPECT_EQ(host.views[1].focal, 0);
  EXPECT_EQ(host.views[1].half_width, 176);
  EXPECT_EQ(host.block_selection[1].valid, 0);
  EXPECT_EQ(host.order, 0u);
  EXPECT_EQ(host.draw_ms, 0);
  EXPECT_FALSE(host.part_drawn);
  EXPECT_EQ(counter(0), 12u);
  EXPECT_EQ(counter(5), 1u);
  EXPECT_TRUE(host.host_drawing && host.full_distance);
}

// The frame dropped from the ring gives its list's storage to the next hand-over.
TEST_F(HostFinishTest, TheMainListKeepsItsCapacityThroughTheRing) {
  host.views[0].valid = 0;
  CaptureState& s = capture_state();
  // One frame more than the ring holds, so the last close drops the oldest frame and its storage
  // comes back to the current one.
  for (size_t k = 0; k <= kCaptureRingFrames; ++k) {
    host.polygons.resize(1000);
    finish_host_field(s.frame, 0);
    s.close_frame();
  }
  EXPECT_TRUE(s.frame.host_polygons.empty());
  // This hand-over exchanges the host's list for the recycled one, so the next frame can fill 1000
  // polygons without allocating.
  finish_host_field(s.frame, 0);
  EXPECT_GE(host.polygons.capacity(), 1000u);
  EXPECT_EQ(s.ring.size(), kCaptureRingFrames);
  // The oldest frame left in the ring still has its polygons; only the dropped frame's storage was
  // reused.
  EXPECT_EQ(s.ring.front().host_polygons.size(), 1000u);
}

}  // namespace
}  // namespace kelvarn::gfx
