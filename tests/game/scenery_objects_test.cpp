// The scenery objects' handlers: banners and their flags, the flag, the gate, the scaled objects
// and billboards, and the leading car.
#include <gtest/gtest.h>

#include <vector>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/geometry_fixture.h"
#include "game/geometry_records.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601c000.h"
#include "game/port/page_0601d000.h"
#include "game/render_hooks.h"
#include "game/sound_requests.h"
#include "support/guest_image.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t E = 0x06074000;  // the entry
constexpr uint32_t kView = kMasterMatrixStack;
constexpr uint32_t kBannerRecords = 0x0601C190, kBannerKinds = 0x0601C0C4;
constexpr uint32_t kBannerModel = 0x06090000, kLastLapModel = 0x06090100;
// 16.16 fixed point, truncated toward zero: fx(0.5) is 0x8000. The value must stay within the
// 32768 either side that int32_t can hold.
constexpr int32_t fx(double v) { return int32_t(v * 65536); }

class SceneryObjectsTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    test::plant_sine_table();
    // With a unit matrix and no translation an entry's position is also its position in view, so
    // the tests move it in or out of view by its z.
    test::write_matrix(kView, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}});
    m.write32(E + SceneryEntry::kZ, uint32_t(fx(100)));  // straight ahead: in view
    // Banner record 0 of kind 0 (lap banner), 1 of kind 1 (plain), 2 of kind 2 (last lap).
    for (uint32_t k = 0; k < 3; ++k) {
      m.write32(kBannerRecords + 16 * k, 0x10000);
      m.write32(kBannerRecords + 16 * k + 12, k);
    }
    // The table has three kinds: the fourth long lies at 0x0601C0D0, the very address kind 0
    // points to, so a kind of 3 reads past the table.
    m.write32(kBannerKinds, 0x0601C0D0), m.write32(kBannerKinds + 4, 0x0601C0F0);
    m.write32(kBannerKinds + 8, 0x0601C116), m.write32(kBannerKinds + 12, 0x0601C000);
    m.write32(0x0601C290, kBannerModel);
    m.write32(0x0601C298, kLastLapModel);
  }
  void out_of_view() { m.write32(E + SceneryEntry::kZ, uint32_t(fx(-100))); }
  std::vector<int64_t> drawn_models(const test::RecordingHooks& hooks) {
    std::vector<int64_t> out;
    for (const test::HookCall& c : hooks.named("capture_model_begin")) out.push_back(c.args[1]);
    return out;
  }
};

TEST_F(SceneryObjectsTest, TheLeaderIsPlayerCar2OnlyWhenStrictlyAheadInTheTwoPlayerGame) {
  struct Case {
    uint16_t mode;
    int8_t place1, place2;
    uint32_t leader;
  };
  // A lower place is further ahead. Places 2 and 1 make car 2 the leader in mode 10; equal places,
  // or the same 2 and 1 in mode 0, leave it to car 1.
  for (const Case& c : {Case{10, 2, 1, kSecondCar}, Case{10, 1, 1, kPlayerCar1}, Case{10, 1, 2, kPlayerCar1},
                        Case{0, 2, 1, kPlayerCar1}}) {
    m.write16(kGameMode, c.mode);
    m.write8(kPlayerCar1 + CarRecord::kPlace, uint8_t(c.place1));
    m.write8(kSecondCar + CarRecord::kPlace, uint8_t(c.place2));
    EXPECT_EQ(f_0601c7d8(), c.leader) << c.mode << " " << int(c.place1) << " " << int(c.place2);
  }
}

TEST_F(SceneryObjectsTest, TheLapBannerMarksTheLeadersLastLapByA16BitCompare) {
  struct Case {
    uint16_t laps, leader_laps;
    bool last_lap;
  };
  // The last lap is when the leader's lap index plus one equals the lap count, in 16 bits: 2 + 1 =
  // 3 matches, 1 + 1 doesn't, and 0xFFFF + 1 wraps to 0 and matches a count of 0.
  for (const Case& c : {Case{3, 2, true}, Case{3, 1, false}, Case{0, 0xFFFF, true}}) {
    m.write8(kLeaderOnLastLap, 0);
    m.write16(0x060AA006, c.laps);
    m.write16(kPlayerCar1 + CarRecord::kLapIndex, c.leader_laps);
    m.write16(E + SceneryEntry::kSecond, 0);
    // The start routine replaces the entry's handler with 0x0601C078 and draws in the same call,
    // so each case has to plant the start address again.
    m.write32(E, 0x0601C06C);
    test::RecordingHooks hooks;
    const RenderHooksScope scope(hooks);
    f_0601c06c(kView, E);
    EXPECT_EQ(m.read32(E), 0x0601C078u);
    EXPECT_EQ(m.read8(kLapBannerPresent), 1u);
    EXPECT_EQ(m.read8(kLeaderOnLastLap), c.last_lap ? 1u : 0u) << c.laps << " " << c.leader_laps;
    EXPECT_EQ(m.read8(kPlainBannerDrawn), 1u);
    EXPECT_EQ(drawn_models(hooks), std::vector<int64_t>{kBannerModel});
  }
}

TEST_F(SceneryObjectsTest, TheLastLapBannerShowsItsPictureByTheFlags) {
  struct Case {
    uint8_t present, last_lap;
    std::vector<int64_t> models;
  };
  m.write16(E + SceneryEntry::kSecond, 2);
  for (const Case& c : {Case{1, 1, {kLastLapModel}}, Case{1, 0, {kBannerModel}}, Case{0, 0, {}}}) {
    m.write8(kLapBannerPresent, c.present);
    m.write8(kLeaderOnLastLap, c.last_lap);
    test::RecordingHooks hooks;
    const RenderHooksScope scope(hooks);
    f_0601c078(kView, E);
    EXPECT_EQ(drawn_models(hooks), c.models) << int(c.present) << int(c.last_lap);
  }
  // Out of view the host is handed the banner even though the flags were last set to 0 and 0, for
  // which nothing is drawn in view. The third argument, 0x0601C116, is kind 2's address in the
  // kinds table.
  out_of_view();
  test::RecordingHooks hooks;
  const RenderHooksScope scope(hooks);
  f_0601c078(kView, E);
  const std::vector<test::HookCall> edges = hooks.named("host_draw_anim_node");
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_EQ(edges[0].args, (std::vector<int64_t>{kView + 48, E, 0x0601C116, 0x40000}));
}

TEST_F(SceneryObjectsTest, ABannerKindOutsideTheTableIsFatal) {
  m.write32(kBannerRecords + 16 * 3 + 12, 3);
  m.write16(E + SceneryEntry::kSecond, 3);
  EXPECT_EQ(fatal_text([&] { f_0601c078(kView, E); }), "0x0601c078: banner kind outside its table");
}

TEST_F(SceneryObjectsTest, AFlagWithItsSecondParameterIsDrawnAfterAPlainBanner) {
  m.write8(kPlainBannerDrawn, 1);
  out_of_view();
  struct Case {
    uint16_t second;
    size_t hooks;
  };
  for (const Case& c : {Case{1, 1}, Case{0, 0}}) {
    m.write16(E + SceneryEntry::kSecond, c.second);
    // Phase is a byte offset into 32 longs, stepped by 4: 0x7C is the last frame, and 0x7C + 4
    // masked with 0x7C gives 0.
    m.write16(E + SceneryEntry::kPhase, 0x7C);
    test::RecordingHooks hooks;
    const RenderHooksScope scope(hooks);
    f_0601c326(kView, E);
    ASSERT_EQ(hooks.named("host_draw_anim_node").size(), c.hooks) << c.second;
    if (c.hooks != 0) {
      EXPECT_EQ(hooks.calls[0].args, (std::vector<int64_t>{kView + 48, E, 0x0601C326, 0x20000}));
      EXPECT_EQ(m.read16(E + SceneryEntry::kPhase), 0u);  // the 32-frame loop wraps
    } else {
      EXPECT_EQ(m.read16(E + SceneryEntry::kPhase), 0x7Cu);
    }
  }
}

TEST_F(SceneryObjectsTest, AVisibleFlagDrawsItsFrameBetweenTheAnimationHooks) {
  m.write16(E + SceneryEntry::kFirst, 1);
  // The flag starts on a random frame. Drawing the number here and putting the seed back makes the
  // routine draw the same one, so the test knows which table slot needs a model. The mask 0x7C
  // keeps a multiple of 4 from 0 to 124.
  const uint32_t seed = m.read32(kRandomSeed);
  const uint32_t frame = f_0601d6cc() & 0x7C;
  m.write32(kRandomSeed, seed);
  m.write32(0x060F5F60 + frame, kBannerModel);
  test::RecordingHooks hooks;
  const RenderHooksScope scope(hooks);
  f_0601c2f4(kView, E);
  EXPECT_EQ(m.read32(E), 0x0601C326u);
  EXPECT_EQ(m.read16(E + SceneryEntry::kY), 1u);
  EXPECT_EQ(m.read32(E + SceneryEntry::kModel), 0x060F5F60u);
  EXPECT_EQ(m.read16(E + SceneryEntry::kPhase), (frame + 4) & 0x7C);
  ASSERT_FALSE(hooks.calls.empty());
  EXPECT_EQ(hooks.calls.front().name, "substitute_anim_node");
  EXPECT_EQ(hooks.calls.back().name, "clear_anim_flags");
}

TEST_F(SceneryObjectsTest, OutsideChampionshipsFlagsGatesAndItsBillboardsAreRemoved) {
  m.write16(kGameMode, 2);
  for (auto start : {f_0601c2f4, f_0601c370, f_0601c530}) {
    // The start routine must write 0 over this handler, which takes the entry out of later frames.
    m.write32(E, 0x12345678);
    start(kView, E);
    EXPECT_EQ(m.read32(E), 0u);
  }
  m.write16(kGameMode, 0);
  m.write32(E, 0x12345678);
  f_0601c470(kView, E);  // a scaled object without a model
  EXPECT_EQ(m.read32(E), 0u);
}

TEST_F(SceneryObjectsTest, TheGatePushesPlayerCar1OutOfItsBand) {
  struct Case {
    double d, f;
    int32_t push_x, push_z;
  };
  // d and f are measured from the point (-369, -296). The passage reaches 3 either side in x, and
  // a push in z aims at 33. Inside the band the shorter way out wins: d = 10 and f = 30 need 7 in
  // x or 3 in z, so z is taken; f = 26 needs 7 either way and x wins.
  const Case cases[] = {
      {3.0, 10, 0, 0},            // in the passage
      {2.0, 10, 0, 0},            // also
      {4.0, 10, fx(-1), 0},       // back into the passage
      {10.0, 26, fx(-7), 0},      // |dx| = |dz|: x taken
      {10.0, 30, 0, fx(3)},       // out past the band's edge
      {10.0, -30, 0, fx(-3)},
      {10.0, 32.5, 0, 0},         // outside the band
      {-10.0, 0.5, fx(7), 0},
  };
  f_0601c370(kView, E);
  EXPECT_EQ(m.read32(E), 0x0601C39Au);
  EXPECT_EQ(m.read32(E + SceneryEntry::kZ), uint32_t(fx(108)));
  for (const Case& c : cases) {
    m.write32(kPlayerCar1 + CarRecord::kX, uint32_t(fx(c.d - 369)));
    m.write32(kPlayerCar1 + CarRecord::kZ, uint32_t(fx(c.f - 296)));
    // Cleared because a case without a push must read 0; the 32.5 case would otherwise still show
    // the -3 before it.
    m.write32(kPlayerCar1 + CarRecord::kPush, 0);
    m.write32(kPlayerCar1 + CarRecord::kPush + 8, 0);
    f_0601c39a(kView, E);
    EXPECT_EQ(int32_t(m.read32(kPlayerCar1 + CarRecord::kPush)), c.push_x) << c.d << " " << c.f;
    EXPECT_EQ(int32_t(m.read32(kPlayerCar1 + CarRecord::kPush + 8)), c.push_z) << c.d << " " << c.f;
  }
}

TEST_F(SceneryObjectsTest, TheGateSoundsEveryFifteenStepsWhileTheCarMoves) {
  m.write8(0x060AA810, 2);
  m.write8(0x06008C9C + 1, 1);
  m.write16(kPlayerCar1 + CarRecord::kMoving, 1);
  f_0601c370(kView, E);
  // The start call counts as the first step, so 29 more make 30: two sounds, and the phase is back
  // at 0.
  for (int k = 1; k < 30; ++k) f_0601c39a(kView, E);
  EXPECT_EQ(m.read8(SoundQueues::kEffectCount), 2u);
  EXPECT_EQ(m.read8(SoundQueues::kEffectCount + 1), 2u);
  EXPECT_EQ(m.read32(E + SceneryEntry::kPhase), 0u);
  m.write8(kPlainBannerDrawn, 1);  // a drawn banner stops the gate
  // A 31st step would leave the phase off 0, so an unchanged 0 shows that the gate stood still.
  f_0601c39a(kView, E);
  EXPECT_EQ(m.read32(E + SceneryEntry::kPhase), 0u);
}

TEST_F(SceneryObjectsTest, BillboardsOutOfViewGoToTheHost) {
  m.write32(0x0601C614 + 4, kBannerModel);
  m.write16(E + SceneryEntry::kFirst, 1);
  f_0601c4e4(kView, E);
  EXPECT_EQ(m.read32(E), 0x0601C4F8u);
  EXPECT_EQ(m.read32(E + SceneryEntry::kModel), kBannerModel);
  out_of_view();
  test::RecordingHooks hooks;
  const RenderHooksScope scope(hooks);
  f_0601c530(kView, E);
  EXPECT_EQ(m.read32(E), 0x0601C554u);
  EXPECT_EQ(m.read16(E + SceneryEntry::kFirst), 0u);
  // The host call names 0x0601C4F8 although this entry's handler is now 0x0601C554: both sorts of
  // billboard reach the host under one address.
  EXPECT_EQ(hooks.calls, (std::vector<test::HookCall>{{"host_draw_anim_node", {kView + 48, E, 0x0601C4F8, 0x10000}}}));
}

TEST_F(SceneryObjectsTest, ABillboardIsMirroredWhenItsBitDiffersFromTheMirrorFlag) {
  // A point model of four points about the origin; a mirrored one draws its first point at +x.
  test::write_model(kBannerModel, {.vertices = {{-2, -3, 0}, {2, -3, 0}, {2, 3, 0}, {-2, 3, 0}},
                                   .polygons = {{0x0000, 0x4444, {0, 16, 32, 48}}}});
  m.write16(kBannerModel, 4);
  m.write32(E + SceneryEntry::kModel, kBannerModel);
  struct Case {
    uint16_t bit;
    uint8_t mirror_flag;
    int64_t first_x;
  };
  // Only bit 0 of the parameter counts: 2 has it clear, so with the flag at 1 they differ and the
  // board is mirrored. Equal bits, 0 and 0 or 1 and 1, keep the first point at -x.
  for (const Case& c : {Case{0, 0, -128}, Case{1, 1, -128}, Case{1, 0, 128}, Case{2, 1, 128}}) {
    m.write16(E + SceneryEntry::kSecond, c.bit);
    m.write8(kMirrorBillboards, c.mirror_flag);
    test::RecordingHooks hooks;
    const RenderHooksScope scope(hooks);
    f_0601c4f8(kView, E);
    ASSERT_FALSE(hooks.named("capture_vertex").empty());
    EXPECT_EQ(hooks.named("capture_vertex")[0].args[1], c.first_x) << c.bit << " " << int(c.mirror_flag);
  }
}

}  // namespace
}  // namespace kelvarn::game
