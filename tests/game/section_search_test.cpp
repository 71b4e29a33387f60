// The listed polygon walk, the section searches of driven and CPU cars, the visible and near
// sections, and the bench's own check that its stock courses have no gaps.
#include <gtest/gtest.h>

#include "game/car_record.h"
#include "game/course_data.h"
#include "game/frame_words.h"
#include "game/port/page_06007000.h"
#include "game/port/page_06008000.h"
#include "game/car_bench_fixture.h"
#include "game/render_hooks.h"
#include "support/car_image.h"
#include "support/game_data.h"
#include "support/mini_course.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

using test::CarImage;
using test::fx;
using test::MiniCourse;

// Address of the three-word point (x, y, z, four bytes apart) handed to the CPU car search.
constexpr uint32_t kPoint = 0x06080040;

// Sections are numbered in the order they were added, so the reversed one of two_section_course is
// 1 and the second of the first cell is 2.
uint32_t section_at(uint32_t k) { return kSectionPolygons + SectionPolygon::kSize * k; }

class SectionSearchTest : public CarBenchTest {
 protected:
  // The cell word is computed from the same point, so the walk gets the list of the cell the point
  // falls in. The car takes no part in the search: on a fatal end it receives a word in its
  // kSpeedCopy field, which is why a test can choose any car.
  uint32_t walk_sections(double x, double z, uint32_t car = kSecondCar) {
    const uint32_t px = uint32_t(fx(x)), pz = uint32_t(fx(z));
    return f_06007f3c(px, pz, section_cell_word(px, pz), kSectionPolygons, SectionPolygon::kSize, car);
  }
};

// Two sections side by side in one cell, and a reversed (clockwise) one at x 40..48 in the next.
MiniCourse two_section_course() {
  // Section 0 holds two track polygons that meet at z = 8 and have different directions, so z
  // alone decides which track a car in it gets. Section 2 has one track and section 1 none.
  MiniCourse c;
  c.add_section({{{0, 0}, {16, 0}, {16, 16}, {0, 16}}}, {0x25, 0x03, 0x07});
  // add_section_as_given keeps the corner order as written, which the reversed polygon needs to
  // stay clockwise.
  c.add_section_as_given({{{40, 0}, {40, 8}, {48, 8}, {48, 0}}});
  c.add_section({{{16, 0}, {32, 0}, {32, 16}, {16, 16}}});
  c.add_track(0, {{{0, 0}, {16, 0}, {16, 8}, {0, 8}}}, 0x81, 2, {0, 1});
  c.add_track(0, {{{0, 8}, {16, 8}, {16, 16}, {0, 16}}}, 0x05, 0xFE, {1, 0});  // split point -2
  c.add_track(2, {{{16, 0}, {32, 0}, {32, 16}, {16, 16}}}, 0, 0, {-1, 0});
  return c;
}

// A found polygon comes back as its address. Both fatal ends are told apart twice, by the text and
// by the word left in the car.
TEST_F(SectionSearchTest, ListedWalkFindsThePolygonOrStops) {
  two_section_course().write();
  EXPECT_EQ(walk_sections(4, 4), section_at(0));
  EXPECT_EQ(walk_sections(16, 4), section_at(0));  // the shared edge: the first listed
  EXPECT_EQ(walk_sections(20, 4), section_at(2));  // the second of its cell
  struct Case {
    double x, z;
    const char* text;
    uint32_t word;
  };
  // x = 44 lies within the reversed section's 40..48. z = 24 is beyond the z = 16 edge of the
  // listed sections, so the walk runs to the end of its list.
  const Case fatals[] = {
      {44, 4, "0x06007f3c: point inside a reversed ground polygon (trapa #9)", 0x06007FE4},
      {4, 24, "0x06007f3c: point outside every listed ground polygon (trapa #9)", 0x06008000},
      {4, 200, "0x06007f3c: point outside every listed ground polygon (trapa #9)", 0x06008000},   // empty cell
      {-1500, 4, "0x06007f3c: point outside every listed ground polygon (trapa #9)", 0x06008000},  // off the grid
  };
  for (const Case& c : fatals) {
    SCOPED_TRACE(c.x);
    for (uint32_t car : {kPlayerCar1, cpu_car(3)}) {
      // Three rows expect the same word, so the field is cleared before each walk; otherwise the
      // value of the row before could pass for a new one.
      m.write32(car + CarRecord::kSpeedCopy, 0);
      EXPECT_EQ(fatal_text([&] { walk_sections(c.x, c.z, car); }), c.text);
      EXPECT_EQ(m.read32(car + CarRecord::kSpeedCopy), c.word);
    }
  }
}

// One call does the section search, then the track search within that section, and shifts the old
// section and lap marker into their previous fields.
TEST_F(SectionSearchTest, DrivenCarSectionWritesTheTrackFields) {
  two_section_course().write();
  struct Case {
    uint16_t game_mode;
    double z;
    uint32_t spans, checkpoint, split, number, dir_x, dir_z;
  };
  // Both rows are in section 0. z = 4 gives track 0 with direction (0, 1) and z = 12 gives track 1
  // with direction (1, 0), where 1 is 0x10000 in 16.16 fixed point. The expected spans also
  // differ, 0x35 against 0x37.
  const Case cases[] = {
      {0, 4, 0x35, 0x81, 2, 0, 0, 0x10000},
      {10, 12, 0x37, 0x05, 0xFE, 1, 0x10000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game_mode);
    const CarImage car(kPlayerCar1);
    car.put_position(4, 0, c.z);
    // The old section and marker are values that no polygon of this course has, so finding them in
    // the previous fields shows that they were moved there before the new ones were stored.
    car.put8(CarRecord::kSection, 0x4D);
    car.put16(CarRecord::kLapMarker, 0x8123);
    car.put16(CarRecord::kPrevLapMarker, 0);
    m.write16(kGameMode, c.game_mode);
    f_06007eac(car.base());
    EXPECT_EQ(car.u8(CarRecord::kSectionSpans), c.spans);
    EXPECT_EQ(car.u8(CarRecord::kPrevSection), 0x4Du);
    EXPECT_EQ(car.u8(CarRecord::kSection), 0u);
    // All 16 bits of the old marker move over, the top bit included.
    EXPECT_EQ(car.u16(CarRecord::kPrevLapMarker), 0x8123u);
    EXPECT_EQ(car.u16(CarRecord::kLapMarker), c.number);
    EXPECT_EQ(car.u8(CarRecord::kCheckpoint), c.checkpoint);
    EXPECT_EQ(car.u8(CarRecord::kSplitPoint), c.split);
    EXPECT_EQ(car.u32(CarRecord::kCourseDirX), c.dir_x);
    EXPECT_EQ(car.u32(CarRecord::kCourseDirZ), c.dir_z);
  }
}

// The section reaches to z = 16 but its only track ends at z = 8, so at z = 12 the section search
// succeeds and the track search fails. The error names the same walk, since both searches go
// through it.
TEST_F(SectionSearchTest, DrivenCarOutsideItsSectionsTrackListStops) {
  MiniCourse c;
  c.add_section({{{0, 0}, {16, 0}, {16, 16}, {0, 16}}});
  c.add_track(0, {{{0, 0}, {16, 0}, {16, 8}, {0, 8}}}, 0, 0, {0, 1});
  c.write();
  const CarImage car(cpu_car(1));
  car.put_position(4, 0, 12);
  EXPECT_EQ(fatal_text([&] { f_06007eac(car.base()); }),
            "0x06007f3c: point outside every listed ground polygon (trapa #9)");
  EXPECT_EQ(car.u32(CarRecord::kSpeedCopy), 0x06008000u);
  EXPECT_EQ(car.u8(CarRecord::kSection), 0u);
}

// Unlike the driven car's search, this one must leave the spans, the previous section, the
// checkpoint and the split point alone.
TEST_F(SectionSearchTest, CpuCarSectionChangesOnlyItsFiveFields) {
  two_section_course().write();
  const CarImage car(cpu_car(2));
  // Each word gets a value of its own, so a stray write shows up in the comparison, and so does a
  // copy from a wrong field.
  for (uint32_t i = 0; i < kCpuCarSize; i += 4) car.put32(i, 0xA5000000 + i);
  car.put_position(100, 100, 100);  // the position argument is what counts
  m.write32(kPoint, uint32_t(fx(4)));
  m.write32(kPoint + 4, uint32_t(fx(50)));
  m.write32(kPoint + 8, uint32_t(fx(12)));
  // The snapshot is taken after the fill and the position, just before the call. It starts at the
  // first player car, so writes into the cars ahead of this one are caught too.
  std::vector<uint8_t> expected = CarImage::car_bytes();
  const uint32_t at = car.base() - kPlayerCar1;
  const auto put = [&](uint32_t field, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) expected[at + field + i] = bytes[i];
  };
  // The marker has to be read before the call, which overwrites it. It then goes into the expected
  // bytes high byte first, as the machine stores words.
  const uint32_t old_marker = car.u16(CarRecord::kLapMarker);
  put(CarRecord::kSection, {0});
  put(CarRecord::kPrevLapMarker, {uint8_t(old_marker >> 8), uint8_t(old_marker)});
  // The point (4, 12) is in track 1 of section 0, hence marker 1 and the direction (0x10000, 0)
  // below.
  put(CarRecord::kLapMarker, {0, 1});
  put(CarRecord::kCourseDirX, {0, 1, 0, 0});
  put(CarRecord::kCourseDirZ, {0, 0, 0, 0});
  f_06008360(car.base(), kPoint);
  EXPECT_EQ(CarImage::car_bytes(), expected);
}

class VisibleSectionsTest : public SectionSearchTest {
 protected:
  // The base set-up comes first because writing the course needs the machine to be ready.
  void SetUp() override {
    SectionSearchTest::SetUp();
    MiniCourse::straight().write();
  }
  // The section list holds one byte per section, while the model list beside it holds four.
  std::vector<uint32_t> sections_in(uint32_t list, uint32_t count) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(m.read8(list + i));
    return out;
  }
};

// The walk adds each pattern offset to four times the car's section, so an offset of 4 is one
// section on. It stops at the pattern's end, at the span limit, or before the entry that would
// take the summed cost over 1500.
TEST_F(VisibleSectionsTest, WalkFollowsThePatternWithinTheBudget) {
  struct Case {
    const char* name;
    uint8_t selector;
    std::vector<int8_t> offsets;
    uint8_t spans;
    std::vector<std::pair<uint32_t, uint16_t>> costs;
    std::vector<uint32_t> expected;
  };
  // In 0x42 with selector 0 the limit is the low nibble, 2, and in 0x32 with the selector set it
  // is the high one, 3. Costs of 700, 700 and 101 come to 1501, so the third is dropped, while
  // 700, 700 and 100 fit exactly. 0x8001 counts as 32769; read as signed it would be negative and
  // pass.
  const Case cases[] = {
      {"selector 0: the low nibble limits", 0, {0, 4, 8, 12}, 0x42, {}, {5, 6}},
      {"selector set: the high nibble limits", 1, {0, 4, 8, 12}, 0x32, {}, {5, 6, 7}},
      {"a nibble of 0 has no limit", 0, {0, -4, 8}, 0x40, {}, {5, 4, 7}},
      {"the end byte", 0, {0, 4}, 0x09, {}, {5, 6}},
      {"cut before the entry over budget", 0, {0, 4, 8, 12}, 0x00, {{5, 700}, {6, 700}, {7, 101}}, {5, 6}},
      {"exactly the budget", 0, {0, 4, 8}, 0x00, {{5, 700}, {6, 700}, {7, 100}}, {5, 6, 7}},
      {"a first entry over budget", 0, {0, 4}, 0x00, {{5, 1501}}, {}},
      {"a cost with its top bit set is unsigned", 0, {0, 4}, 0x00, {{5, 0x8001}}, {}},
      {"wrapping below section 0", 0, {-8, -4}, 0x00, {}, {127, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts from a new course, so costs set for one row do not carry over to the next.
    MiniCourse course = MiniCourse::straight();
    for (auto [section, cost] : c.costs) course.set_section_cost(section, cost);
    course.write();
    test::GameData::write_section_pattern(3, {c.selector, c.offsets});
    const CarImage car(kPlayerCar1);
    car.put8(CarRecord::kFacingSector, 3);
    // The row's name chooses the start: a name beginning with "wrapping" starts in section 1, the
    // others in 5. From section 1 the offset -8 gives 4 - 8 = -4, which wraps to section 127, and
    // -4 gives section 0.
    car.put8(CarRecord::kSection, std::string_view(c.name).starts_with("wrapping") ? 5 - 4 : 5);
    car.put8(CarRecord::kSectionSpans, c.spans);
    // With the counts filled beforehand, an expected count of 0 passes only if the walk writes it.
    m.write16(kView1ModelCount, 0xEEEE);
    m.write16(kView1SectionCount, 0xEEEE);
    test::RecordingHooks hooks;
    const RenderHooksScope scope(hooks);
    f_060081b8(car.base());
    const uint32_t count = uint32_t(c.expected.size());
    EXPECT_EQ(m.read16(kView1ModelCount), count);
    EXPECT_EQ(m.read16(kView1SectionCount), count);
    EXPECT_EQ(sections_in(kView1Sections, count), c.expected);
    for (uint32_t i = 0; i < count; ++i)
      EXPECT_EQ(m.read32(kView1Models + 4 * i), MiniCourse::kModels + 4 * c.expected[i]);
    ASSERT_EQ(hooks.calls.size(), 1u);
    // The hook is called once even when the list comes out empty, and gets the section already
    // multiplied by four.
    EXPECT_EQ(hooks.calls[0], (test::HookCall{"capture_section_list",
                                              {kView1Models, 3, 4 * car.u8(CarRecord::kSection), c.spans, 1500}}));
  }
}

// With two views the budget depends on the course: 768 on course 0, 1200 on courses 1 and 2 here.
TEST_F(VisibleSectionsTest, TwoViewBudgetsAndLists) {
  // On course 0 two sections of 400 would make 800, over 768, so only one stays; two of 384 make
  // exactly 768 and both stay.
  struct Case {
    uint16_t course;
    uint16_t cost;
    uint32_t budget, count;
  };
  // Three sections of the cost: 1200 holds three of 400, 768 two; 401 passes 1200 at the third.
  const Case cases[] = {{1, 400, 1200, 3}, {0, 400, 768, 1}, {0, 384, 768, 2}, {2, 401, 1200, 2}};
  for (const Case& c : cases) {
    // Budget plus cost is a different number in each row (1600, 1168, 1152, 1601), enough to tell
    // which one failed.
    SCOPED_TRACE(c.budget + c.cost);
    MiniCourse course = MiniCourse::straight();
    for (uint32_t s = 5; s < 8; ++s) course.set_section_cost(s, c.cost);
    course.write();
    test::GameData::write_section_pattern(0, {0, {0, 4, 8}});
    m.write16(kCourseNumber, c.course);
    const CarImage car(kSecondCar);
    car.put8(CarRecord::kFacingSector, 0);
    car.put8(CarRecord::kSection, 5);
    // Spans of 0 set no limit on the number of sections, so the budget alone ends the walk.
    car.put8(CarRecord::kSectionSpans, 0);
    test::RecordingHooks hooks;
    const RenderHooksScope scope(hooks);
    // This call takes the two list addresses and returns the count. The calls after it fill the
    // fixed lists of view 2 and then view 1, and the hook checks below rely on that order.
    EXPECT_EQ(f_060082fc(car.base(), 0x06081000, 0x06081100), c.count);
    f_060082e4(car.base());
    EXPECT_EQ(m.read16(kView2ModelCount), c.count);
    EXPECT_EQ(m.read16(kView2SectionCount), c.count);
    EXPECT_EQ(m.read32(kView2Models), c.count ? MiniCourse::kModels + 20 : 0);
    f_060082cc(car.base());
    EXPECT_EQ(m.read16(kView1ModelCount), c.count);
    EXPECT_EQ(m.read16(kView1SectionCount), c.count);
    ASSERT_EQ(hooks.calls.size(), 3u);
    EXPECT_EQ(hooks.calls[0].args, (std::vector<int64_t>{0x06081000, 0, 20, 0, c.budget}));
    EXPECT_EQ(hooks.calls[1].args[0], kView2Models);
    EXPECT_EQ(hooks.calls[2].args[0], kView1Models);
  }
}

// The start sections lie at both ends of 0..127. The expected value adds 128 before the remainder,
// so that a negative offset also lands in range.
TEST_F(VisibleSectionsTest, NearSectionsWrapPast127) {
  for (uint32_t section : {0u, 3u, 125u, 127u}) {
    SCOPED_TRACE(section);
    const CarImage car(kPlayerCar1);
    car.put8(CarRecord::kSection, section);
    // Clearing the count keeps the 10 of the round before from passing.
    m.write16(kNearSectionCount, 0);
    f_0600829c(car.base());
    EXPECT_EQ(m.read16(kNearSectionCount), 10u);
    for (uint32_t k = 0; k < 10; ++k)
      EXPECT_EQ(m.read8(kNearSections + k), (section + 128 + test::GameData::kNearOffsets[k]) % 128) << k;
  }
}

// The stock courses: every track polygon is found at its centre, and a car driven along the
// route from point 0 to 302 always finds its section, track polygon and ground.
TEST_F(SectionSearchTest, StockCoursesHaveNoGaps) {
  for (const MiniCourse& course : {MiniCourse::straight(), MiniCourse::oval()}) {
    course.write();
    const CarImage car(kPlayerCar1);
    for (const MiniCourse::TrackInfo& t : course.tracks()) {
      double x = 0, z = 0;
      // The centre is the mean of the four corners, built up a quarter of each at a time.
      for (const test::CoursePoint& p : t.quad) x += p.x / 4, z += p.z / 4;
      car.put_position(x, 0, z);
      f_06007eac(car.base());
      ASSERT_EQ(car.u8(CarRecord::kSection), t.section);
      ASSERT_EQ(car.u16(CarRecord::kLapMarker), t.number);
    }
    const auto& route = course.route();
    ASSERT_EQ(route.size(), kRouteStoredPoints);
    // Each leg is sampled in eighths from its start up to 7/8. The end of a leg is the start of
    // the next, so only the very last route point is not driven.
    for (size_t i = 0; i + 1 < route.size(); ++i)
      for (int step = 0; step < 8; ++step) {
        const double f = step / 8.0;
        const double x = route[i].x + f * (route[i + 1].x - route[i].x);
        const double z = route[i].z + f * (route[i + 1].z - route[i].z);
        car.put_position(x, 0, z);
        // Going through fatal_text turns a gap into a failed comparison that reports the route
        // index.
        ASSERT_EQ(fatal_text([&] { f_06007eac(car.base()); }), "<no fatal error>") << i;
        // The ground search takes x and z at 16 times the scale of the car's position, and returns
        // 0 when it finds nothing.
        ASSERT_NE(f_06008008(car.base(), uint32_t(fx(16 * x)), uint32_t(fx(16 * z))), 0u) << i;
      }
  }
}

}  // namespace
}  // namespace kelvarn::game
