// The race sound updates: engine words, skids, flag and speed-band effects, the surface sound,
// tyre and surface end effects, the long engine effect, the restart after a pause, the race
// sound start and the replay music script, over the game's dispatch tables written into the code
// image.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06016000.h"
#include "game/race_sound.h"
#include "sound_fixture_game.h"

namespace kelvarn::game {
namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

// Drives the race sound updates one call at a time and checks what they leave in three queues
// (templates, effects and requests), in the engine words and in the per-player sound block. Each
// test sets the car record, the frame phase and the player states, calls an update, and reads the
// queues back in order. Queues, block state and edited templates carry over between calls, so a
// test clears the queues where it needs a fresh list. The surface sound and the replay music
// script are state machines whose state is a byte offset into a dispatch table.
constexpr uint32_t kCar = kPlayerCar1;
constexpr uint32_t kBlock = RaceSoundBlock::kPlayer1;
constexpr uint32_t kSurfaceTable = 0x06016700;  // surface kind 1's states

// Players of the effects the updates ask about, each its own.
constexpr uint32_t kEffect2Player = 2, kEffect3Player = 3, kEffect4Player = 4, kEffect7Player = 5,
                   kEffect30Player = 6;

// Builds the dispatch and effect tables the updates read. Each effect asked about gets its own
// player, so marking one busy does not silence another.
class RaceSoundTest : public SoundRequestTest {
 protected:
  void SetUp() override {
    SoundRequestTest::SetUp();
    for (auto [effect, player] : {std::pair{2u, kEffect2Player}, {3u, kEffect3Player}, {4u, kEffect4Player},
                                  {7u, kEffect7Player}, {30u, kEffect30Player}})
      m.write8(kEffectCodes + 4 * effect, player);
    // Speed-band kinds 0-5 lead to the six cases, kind 6 nowhere.
    entries(0x060164C8, {34, 38, 70, 102, 108, 166, 50});
    // Surface kind 1: one state per case, two bytes apart, then one leading nowhere.
    m.write32(0x060165E4 + 4, kSurfaceTable);
    // A state is the byte offset of its entry, so states 0, 2, 4 up to 12 reach the seven cases,
    // and state 14 takes the last entry, 100.
    entries(kSurfaceTable, {160, 190, 252, 278, 338, 452, 440, 100});
    for (uint32_t i = 0; i < 4; ++i) m.write8(0x06016794 + i, 60 + i);
    // Tyre bands: effect base 40 + 10 band, delay 5 + band.
    for (uint32_t band = 0; band < 4; ++band) {
      // Each band has a pair of bytes, the effect base and then the delay: band 1 holds 50 and 6,
      // band 3 holds 70 and 8.
      m.write8(0x06016844 + 2 * band, 40 + 10 * band);
      m.write8(0x06016845 + 2 * band, 5 + band);
    }
    entries(0x06016878, {0, 26, 30, 34, 42, 12});
    entries(0x06016AE4, {18, 42, 78, 86, 14, 60});
  }
  // Displacements from the table's base, two bytes apart.
  void entries(uint32_t table, std::initializer_list<uint32_t> displacements) {
    // The base added to a displacement is not the table's own address: for the table at 0x060164C8
    // it is 0x060164C6, so a displacement of 50 leads to 0x060164F8.
    uint32_t at = table;
    for (uint32_t d : displacements) m.write16(at, d), at += 2;
  }
  void player_status(uint32_t player, uint8_t status) { m.write8(kPlayerStates + 2 * player, status); }
  // The updates act on certain low values of the frame number. The 0x100 keeps the frame non-zero
  // without touching those low bits.
  void phase(uint32_t p) { m.write32(kRaceFrame, 0x100 + p); }
  // A byte queue is a count byte followed directly by that many entries, so the result keeps the
  // order of queuing.
  Bytes queue(uint32_t count_address) const { return bytes(count_address + 1, m.read8(count_address)); }
  Bytes effects() const { return queue(SoundQueues::kEffectCount); }
  Bytes templates() const { return queue(SoundQueues::kTemplateCount); }
  // This queue counts in a halfword and holds halfwords, unlike the two byte queues.
  Words requests() const {
    Words out;
    for (uint32_t i = 0; i < m.read16(SoundQueues::kRequestCount); ++i) out.push_back(m.read16(SoundQueues::kRequestCount + 2 + 2 * i));
    return out;
  }
  // Zeroing the first word clears the count and the first entries. Later entries stay in memory
  // but lie beyond the count, so the readers above do not return them.
  void clear_queues() {
    for (uint32_t q : {SoundQueues::kTemplateCount, SoundQueues::kEffectCount, SoundQueues::kRequestCount}) m.write32(q, 0);
  }
  // Templates are 8 bytes each and are changed in place, so this reads the parameters of the
  // latest use, even after the queues are cleared.
  uint32_t template_param(uint32_t n, uint32_t offset) const { return m.read8(kCommandTemplates + 8 * n + offset); }
  static std::string unported(uint32_t address) {
    char text[64];
    std::snprintf(text, sizeof text, "reached unported function f_%08x (field 0)", address);
    return text;
  }
};

// The cases agree with one rule: bits 11 to 14 of the load are the level, but a non-zero load with
// bits 10 to 14 all clear gives 15. So 0x5000 gives 10 and 0xA400 gives 4, while 0x8000 and 0x0200
// give 15 and 0x0400 gives 0.
TEST_F(RaceSoundTest, EngineLevelAndPitch) {
  struct Case {
    uint32_t load, level;
  };
  for (const Case c : {Case{0, 0}, Case{0x5000, 10}, Case{0x7000, 14}, Case{0x8000, 15}, Case{0xFFFF0000, 15},
                       Case{0x0001, 15}, Case{0x0200, 15}, Case{0x0400, 0}, Case{0x7400, 14}, Case{0x3401, 6},
                       Case{0x0A400, 4}}) {
    m.write32(kCar + CarRecord::kThrottle, c.load);
    EXPECT_EQ(engine_level(kCar), c.level) << std::hex << c.load;
  }
  m.write32(kCar + CarRecord::kThrottle, 0x3000);
  m.write32(kCar + CarRecord::kRpm, 0xFFFF8000);
  engine_sound_params(kCar);
  // The pitch is the upper half of the revs plus 69. The half is taken unsigned: 0xFFFF8000 gives
  // 0xFFFF + 69, not -1 + 69.
  EXPECT_EQ(m.read32(kEngineWords1), 0xFFFFu + 69);
  EXPECT_EQ(m.read32(kEngineWords1 + 4), 6u);
}

// Goes through the car states in order on one car. Wall depth and contact are set from the start,
// so the empty effect queue before the race shows that the state alone holds the other sounds
// back.
TEST_F(RaceSoundTest, OnePlayerUpdateByCarState) {
  m.write32(kCar + CarRecord::kRpm, 0x00100000);
  m.write32(kCar + CarRecord::kThrottle, 0x5000);
  m.write8(kCar + CarRecord::kContact, 1);
  m.write32(kCar + CarRecord::kWallDepth, 0x3000);
  m.write8(kCar + CarRecord::kWallWheels, 1);
  // Not yet moving: only the engine words.
  f_0601633c(kCar);
  EXPECT_EQ(m.read32(kEngineWords1), 0x10u + 69);
  EXPECT_EQ(m.read32(kEngineWords1 + 4), 10u);
  EXPECT_EQ(effects(), Bytes{});
  // Stopped: the engine idles.
  m.write16(kCar + CarRecord::kMoving, 2);
  f_0601633c(kCar);
  EXPECT_EQ(m.read32(kEngineWords1), 69u);
  EXPECT_EQ(m.read32(kEngineWords1 + 4), 0u);
  EXPECT_EQ(templates(), Bytes{});
  // Racing, on the ground: skid start, speed band, surface sound, engine words.
  m.write16(kCar + CarRecord::kMoving, 1);
  phase(1);
  f_0601633c(kCar);
  // Contact is set while the previous contact is still 0, which counts as a wheel coming down and
  // raises bit 1.
  EXPECT_EQ(m.read8(kCar + CarRecord::kSoundFlags), 1u);
  // Wall depth 0x3000 is past the speed-band limit and kind 1 queues effect 4 with request 0. The
  // surface sound adds nothing, since phase 1 is not its turn.
  EXPECT_EQ(effects(), Bytes{4});
  EXPECT_EQ(requests(), Words{0});
  EXPECT_EQ(m.read32(kEngineWords1), 0x10u + 69);
  // In the air: template 11 with (64, 0).
  clear_queues();
  m.write8(kCar + CarRecord::kContact, 0);
  m.write32(kCar + CarRecord::kWallDepth, 0);
  f_0601633c(kCar);
  // Templates 5 and 8 come from the surface sound, which stops in the air on any phase; 11 is
  // added after them.
  EXPECT_EQ(templates(), (Bytes{5, 8, 11}));
  EXPECT_EQ(template_param(11, 3), 64u);
  EXPECT_EQ(template_param(11, 5), 0u);
  // A replay of recorded pads runs the music script instead.
  m.write16(kCar + CarRecord::kState, 2);
  f_0601633c(kCar);
  EXPECT_EQ(m.read8(0x060AFE00), 2u);
}

// A skid starts when a wheel comes down, and ends with effect 2 once the four compressions add up
// to more than 0x66554.
TEST_F(RaceSoundTest, SkidEndsAboveTheSuspensionSum) {
  m.write8(kCar + CarRecord::kContact, 1);
  m.write8(kCar + CarRecord::kPrevContact, 1);
  m.write16(kCar + CarRecord::kMoving, 1);
  phase(1);
  f_0601633c(kCar);
  EXPECT_EQ(m.read8(kCar + CarRecord::kSoundFlags), 0u) << "no wheel came down";
  m.write8(kCar + CarRecord::kPrevContact, 0);
  for (uint32_t w = 0; w < 4; ++w) m.write32(kCar + CarRecord::kCompression + 4 * w, 0x66554 / 4);
  // The first wheel takes the remainder of the division so that the sum is exact. Here it is 0, as
  // 4 * 0x19955 = 0x66554.
  m.write32(kCar + CarRecord::kCompression, 0x66554 / 4 + 0x66554 % 4);
  f_0601633c(kCar);
  EXPECT_EQ(m.read8(kCar + CarRecord::kSoundFlags), 1u) << "a sum of exactly 0x66554 goes on";
  EXPECT_EQ(effects(), Bytes{});
  // With no contact the skid cannot start again in the same call, and the 4 added below puts the
  // sum just over the limit.
  m.write8(kCar + CarRecord::kContact, 0);
  m.write32(kCar + CarRecord::kCompression, 0x66554 / 4 + 4);
  f_0601633c(kCar);
  EXPECT_EQ(m.read8(kCar + CarRecord::kSoundFlags), 0u);
  EXPECT_EQ(effects(), Bytes{2});
}

// One speed-band call: the kind picks the table entry, the band is the wall depth compared with
// the limit, and the course angle matters for kinds 3 and 4.
struct BandCase {
  const char* name;
  uint32_t kind, band, course_angle;
  bool halving, effect4_busy;
  Bytes effects;
  Words requests;
};

class SpeedBandTest : public RaceSoundTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(SpeedBandTest, QueuesByTheGamesTable) {
  const BandCase& c = GetParam();
  m.write8(kCar + CarRecord::kWallWheels, c.kind);
  m.write32(kCar + CarRecord::kWallDepth, c.band);
  m.write32(kCar + CarRecord::kCourseAngle, c.course_angle);
  if (c.effect4_busy) player_status(kEffect4Player, 1);
  // Halving lowers the limit from 0x1800 to 0xC00, which the cases test from both sides.
  m.one_field = c.halving;
  f_0601646c(kCar);
  EXPECT_EQ(effects(), c.effects);
  EXPECT_EQ(requests(), c.requests);
}

// The depth is compared as a signed number, so 0xFFFF0000 is below the limit. An angle from 0x1658
// to 0x30DE8 is near, both ends included: kind 3 then requests 7 instead of 0, and kind 4 23
// instead of 30. The angle 0xFFFE0000 is near as well, although a plain comparison would put it
// outside; its magnitude is 0x20000. A busy effect 4 holds back the request along with the effect.
INSTANTIATE_TEST_SUITE_P(
    Bands, SpeedBandTest,
    ::testing::Values(BandCase{"below", 1, 0x17FF, 0, false, false, {}, {}},
                      BandCase{"below_halving", 1, 0xBFF, 0, true, false, {}, {}},
                      BandCase{"negative", 1, 0xFFFF0000, 0, false, false, {}, {}},
                      BandCase{"first", 1, 0x1800, 0, false, false, {4}, {0}},
                      BandCase{"first_halving", 1, 0xC00, 0, true, false, {4}, {0}},
                      BandCase{"busy", 1, 0x1800, 0, false, true, {}, {}},
                      BandCase{"nothing", 0, 0x8000, 0, false, false, {}, {}},
                      BandCase{"second", 2, 0x8000, 0, false, false, {4}, {30}},
                      BandCase{"near_low", 3, 0x8000, 0x1658, false, false, {4}, {7}},
                      BandCase{"near_high", 3, 0x8000, 0x30DE8, false, false, {4}, {7}},
                      BandCase{"near_negative", 3, 0x8000, 0xFFFE0000, false, false, {4}, {7}},
                      BandCase{"far_low", 3, 0x8000, 0x1657, false, false, {4}, {0}},
                      BandCase{"far_high", 4, 0x8000, 0x30DE9, false, false, {4}, {30}},
                      BandCase{"near_second", 4, 0x8000, 0x2000, false, false, {4}, {23}},
                      BandCase{"far_busy", 4, 0x8000, 0x2000, false, true, {}, {}},
                      BandCase{"skid_sound", 5, 0x8000, 0, false, false, {2}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Bit 4 is raised at depth 0xB000 and above. Falling to 0xAFFF clears it and requests stream 25,
// so the request marks the end of the deep contact.
TEST_F(RaceSoundTest, FlagEffectsAndTheStreamRequest) {
  const uint32_t flags = kCar + CarRecord::kSoundFlags;
  m.write32(kCar + CarRecord::kWallDepth, 0xB000);
  f_0601646c(kCar);
  EXPECT_EQ(m.read8(flags), 4u);
  EXPECT_EQ(m.read8(kStreamRequest), 0u);
  m.write32(kCar + CarRecord::kWallDepth, 0xAFFF);
  f_0601646c(kCar);
  EXPECT_EQ(m.read8(flags), 0u);
  EXPECT_EQ(m.read8(kStreamRequest), 25u) << "requested on the next frame";
  // A running stream takes no request; the flag is cleared all the same.
  m.write8(kStreamRequest, 0);
  m.write8(kStreamRunning, 1);
  m.write8(flags, 4 | 2);
  // Bit 2 leads to effect 3 if that effect's player is free. Here it is busy, so the bit is
  // cleared and nothing is queued.
  player_status(kEffect3Player, 1);
  m.write32(kCar + CarRecord::kWallDepth, 0);
  f_0601646c(kCar);
  EXPECT_EQ(m.read8(flags), 0u);
  EXPECT_EQ(m.read8(kStreamRequest), 0u);
  EXPECT_EQ(effects(), Bytes{});
  player_status(kEffect3Player, 0);
  m.write8(flags, 2);
  f_0601646c(kCar);
  EXPECT_EQ(effects(), Bytes{3});
}

// A displacement that matches no case must stop with the address it leads to, that is, the table's
// base plus the displacement, instead of falling into some other case.
TEST_F(RaceSoundTest, UnlistedTableEntriesStopAtTheirAddress) {
  m.write32(kCar + CarRecord::kWallDepth, 0x2000);
  m.write8(kCar + CarRecord::kWallWheels, 6);
  EXPECT_EQ(fatal_text([] { f_0601646c(kCar); }), unported(0x060164C6 + 50));
  // Contact and a matching surface are needed to reach the stored state 14: in the air, or on a
  // new surface, the state would be set back first.
  m.write8(kCar + CarRecord::kContact, 1);
  m.write16(kCar + CarRecord::kSurfaceClass, 1);
  m.write16(kBlock + RaceSoundBlock::kSurface, 1);
  m.write16(kBlock + RaceSoundBlock::kState, 14);
  phase(0);
  EXPECT_EQ(fatal_text([] { f_060165a4(kCar, kBlock); }), unported(0x060165E0 + 100));
  m.write16(kCar + CarRecord::kSurfaceClass, 5);
  phase(3);
  EXPECT_EQ(fatal_text([] { f_06016858(kCar, kBlock); }), unported(0x06016872 + 12));
  m.write8(0x060AFE00, 10);
  EXPECT_EQ(fatal_text([] { f_06016ad4(); }), unported(0x06016AE2 + 60));
}

// One call of the surface sound. The value is the drive slip, and kept is the earlier slip that
// the block holds for comparison; the fields ending in after give what the call leaves there.
struct SurfaceCase {
  const char* name;
  uint32_t state;
  int32_t value, kept, slip_angle, speed;
  bool effect7_playing, effect30_playing;
  uint32_t state_after;
  int32_t kept_after;
  Bytes templates, effects;
  Words requests;
  uint32_t template7_level;
};

class SurfaceSoundTest : public RaceSoundTest, public ::testing::WithParamInterface<SurfaceCase> {};

TEST_P(SurfaceSoundTest, StateTable) {
  const SurfaceCase& c = GetParam();
  m.write8(kCar + CarRecord::kContact, 1);
  m.write16(kCar + CarRecord::kSurfaceClass, 1);
  m.write16(kBlock + RaceSoundBlock::kSurface, 1);
  m.write16(kBlock + RaceSoundBlock::kState, c.state);
  m.write16(kBlock + RaceSoundBlock::kCompared, uint32_t(c.kept));
  m.write32(kCar + CarRecord::kDriveSlip, uint32_t(c.value));
  m.write32(kCar + CarRecord::kSlipAngle, uint32_t(c.slip_angle));
  m.write32(kCar + CarRecord::kSpeed, uint32_t(c.speed));
  if (c.effect7_playing) player_status(kEffect7Player, 1);
  if (c.effect30_playing) player_status(kEffect30Player, 1);
  // Phase 4 is a turn of the surface sound just as phase 0 is.
  phase(4);
  f_060165a4(kCar, kBlock);
  EXPECT_EQ(m.read16(kBlock + RaceSoundBlock::kState), c.state_after);
  // The kept slip is a signed halfword, so it is sign-extended before being compared with a
  // negative expectation.
  EXPECT_EQ(orv::sext16(m.read16(kBlock + RaceSoundBlock::kCompared)), c.kept_after);
  EXPECT_EQ(templates(), c.templates);
  EXPECT_EQ(effects(), c.effects);
  EXPECT_EQ(requests(), c.requests);
  // The template's level is checked only when template 7 is the first one queued; in the other
  // cases the table's last column is unused.
  if (!c.templates.empty() && c.templates[0] == 7) {
    EXPECT_EQ(template_param(7, 3), 192u);
    EXPECT_EQ(template_param(7, 5), c.template7_level);
  }
  if (!c.templates.empty() && c.templates[0] == 5) {
    EXPECT_EQ(template_param(5, 2), 6u);
    EXPECT_EQ(template_param(8, 2), 5u);
  }
}

// A slip of 0 stops the sound in states 0, 2 and 8. In states 2 and 8 a rise of more than 0x1333
// over the kept slip is a jump: 0x2334 - 0x1000 = 0x1334 is one, 0x2333 is not. Template 7's level
// is the slip shifted right by 9, signed and capped at 125, so 0x10000 gives 125 rather than 128
// and -0x400 gives -2, or 0xFE. The slip request is 271 plus the slip angle shifted right by 12,
// held within 256 to 287: 0x5000 gives 276 and -1 gives 270.
INSTANTIATE_TEST_SUITE_P(
    States, SurfaceSoundTest,
    ::testing::Values(
        SurfaceCase{"start", 0, 0x3000, 0, 0, 0, false, false, 2, 0x3000, {7}, {25}, {}, 64},
        SurfaceCase{"start_at_zero", 0, 0, 0x10, 0, 0, false, false, 0, 0x10, {5, 8}, {}, {}, 0},
        SurfaceCase{"jump", 2, 0x2334, 0x1000, 0, 0, false, false, 4, 0x2334, {}, {26}, {}, 0},
        SurfaceCase{"no_jump", 2, 0x2333, 0x1000, 0, 0, false, false, 2, 0x1000, {7}, {}, {}, 0x2333 >> 9},
        SurfaceCase{"no_jump_kept_negative", 2, -0x1000, -0x1000, 0, 0, false, false, 2, -0x1000, {7}, {}, {},
                    0xF8},
        SurfaceCase{"jump_at_zero", 2, 0, 0x5000, 0, 0, false, false, 0, 0x5000, {5, 8}, {}, {}, 0},
        SurfaceCase{"level_capped", 4, 0x10000, 0, 0, 0, false, false, 4, 0, {7}, {}, {}, 125},
        SurfaceCase{"level_negative", 4, -0x400, 0, 0, 0, false, false, 4, 0, {7}, {}, {}, 0xFE},
        SurfaceCase{"slip", 6, 0x123, 0, 0x5000, 0, false, false, 2, 0x123, {}, {7}, {276}, 0},
        SurfaceCase{"slip_at_zero", 6, 0, 9, -1, 0, false, false, 2, 0, {}, {7}, {270}, 0},
        SurfaceCase{"slip_low", 6, 5, 0, -0x100000, 0, false, false, 2, 5, {}, {7}, {256}, 0},
        SurfaceCase{"slip_high", 6, 5, 0, 0x7FFFFFFF, 0, false, false, 2, 5, {}, {7}, {287}, 0},
        SurfaceCase{"slip_on_playing", 8, 0x2002, 0x1000, 0x3000, 0, true, false, 8, 0x1000, {}, {}, {274}, 0},
        SurfaceCase{"slip_jump", 8, 0x3002, 0x1000, 0, 0, false, false, 8, 0x3002, {}, {62}, {}, 0},
        SurfaceCase{"slip_at_zero_resets", 8, 0, 0x5000, 0, 0, true, false, 0, 0x5000, {5, 8}, {}, {}, 0},
        SurfaceCase{"fast_wait_playing", 10, 0, 0, 0, 0x9000, false, true, 10, 0, {}, {}, {}, 0},
        SurfaceCase{"fast_wait_slow", 10, 0, 0, 0, 0x5ED0, false, false, 10, 0, {}, {}, {}, 0},
        SurfaceCase{"fast", 10, 0, 0, 0, 0x5ED1, false, false, 2, 0, {}, {30}, {}, 0},
        SurfaceCase{"fast_at_once", 12, 0, 0, 0, 0, false, true, 2, 0, {}, {30}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A new surface is noticed on the sound's own phase, but leaving the ground stops the sound on any
// phase.
TEST_F(RaceSoundTest, SurfaceSoundPhaseChangeAndAir) {
  m.write8(kCar + CarRecord::kContact, 1);
  m.write16(kCar + CarRecord::kSurfaceClass, 1);
  m.write16(kBlock + RaceSoundBlock::kSurface, 3);
  m.write16(kBlock + RaceSoundBlock::kState, 4);
  m.write32(kCar + CarRecord::kDriveSlip, 0x3000);
  phase(1);
  f_060165a4(kCar, kBlock);
  EXPECT_EQ(m.read16(kBlock + RaceSoundBlock::kSurface), 3u) << "off phase 0 nothing happens";
  EXPECT_EQ(templates(), Bytes{});
  phase(0);
  f_060165a4(kCar, kBlock);
  EXPECT_EQ(m.read16(kBlock + RaceSoundBlock::kSurface), 1u);
  // One call does both steps: template 5 ends the old surface's sound, then state 0 runs at once
  // with the slip of 0x3000, queues template 7 and effect 25, and moves on to state 2.
  EXPECT_EQ(m.read16(kBlock + RaceSoundBlock::kState), 2u) << "the new surface starts at its first state";
  EXPECT_EQ(templates(), (Bytes{5, 7}));
  EXPECT_EQ(effects(), Bytes{25});
  clear_queues();
  m.write8(kCar + CarRecord::kContact, 0);
  phase(1);
  f_060165a4(kCar, kBlock);
  EXPECT_EQ(m.read16(kBlock + RaceSoundBlock::kState), 0u);
  EXPECT_EQ(templates(), (Bytes{5, 8}));
}

// The band is the speed shifted right by 14. The low two bits of the speed vary the effect and
// lengthen the delay, and no further effect is queued while the timer runs.
TEST_F(RaceSoundTest, TyreEffectOnPhaseTwo) {
  const uint32_t timer = kBlock + RaceSoundBlock::kTyreTimer;
  m.write16(kCar + CarRecord::kSurfaceBits, 0x04);
  m.write32(kCar + CarRecord::kSpeed, 0x4001);
  phase(3);
  f_060167c0(kCar, kBlock);
  EXPECT_EQ(effects(), Bytes{});
  phase(2);
  f_060167c0(kCar, kBlock);
  // Speed 0x4001 is band 1 with low bits 1, so the effect is 50 + 1 and the delay 6 + 1. For
  // 0xC003, band 3, the low bits 3 add nothing to the base 70 but still add 3 to the delay 8.
  EXPECT_EQ(effects(), Bytes{51});
  EXPECT_EQ(m.read8(timer), 6u + 1);
  f_060167c0(kCar, kBlock);
  EXPECT_EQ(m.read8(timer), 6u);
  EXPECT_EQ(effects(), Bytes{51});
  clear_queues();
  m.write8(timer, 0);
  m.write32(kCar + CarRecord::kSpeed, 0xC003);
  f_060167c0(kCar, kBlock);
  EXPECT_EQ(effects(), Bytes{70}) << "the band's base when the low bits are 3";
  EXPECT_EQ(m.read8(timer), 8u + 3);
  clear_queues();
  m.write8(timer, 0);
  // This speed is too low for a tyre effect. The next call is fast enough, but surface bits 0x33
  // give none either, and in both cases the timer stays at 0.
  m.write32(kCar + CarRecord::kSpeed, 0x17B4);
  f_060167c0(kCar, kBlock);
  m.write32(kCar + CarRecord::kSpeed, 0x8000);
  m.write16(kCar + CarRecord::kSurfaceBits, 0x33);
  f_060167c0(kCar, kBlock);
  EXPECT_EQ(effects(), Bytes{});
  EXPECT_EQ(m.read8(timer), 0u);
}

// The surface class chooses between the normal engine effect, the long one and template 11 alone.
// The block's flag remembers that the long effect runs, so start and end are queued once per
// change.
TEST_F(RaceSoundTest, SurfaceEndEffects) {
  const uint32_t flag = kBlock + RaceSoundBlock::kLongEngine;
  m.write32(kCar + CarRecord::kSpeed, 0x5000);
  phase(3);
  m.write16(kCar + CarRecord::kSurfaceClass, 1);
  m.write8(flag, 1);
  f_06016858(kCar, kBlock);
  EXPECT_EQ(m.read8(flag), 0u);
  // Ending the long effect reloads the timer and the same call already counts one frame off it.
  EXPECT_EQ(m.read16(kLongEngineTimer), kLongEngineFrames - 1);
  EXPECT_EQ(effects(), Bytes{23});
  EXPECT_EQ(templates(), (Bytes{17, 18, 11}));
  // The parameter is the base 72 plus the speed shifted right by 12: 0x5000 adds 5.
  EXPECT_EQ(template_param(11, 5), 72u + 5);
  clear_queues();
  m.write16(kCar + CarRecord::kSurfaceClass, 2);
  m.write32(kCar + CarRecord::kSpeed, 0x30000);
  f_06016858(kCar, kBlock);
  EXPECT_EQ(templates(), Bytes{11});
  EXPECT_EQ(template_param(11, 5), 125u);
  clear_queues();
  m.write16(kCar + CarRecord::kSurfaceClass, 4);
  f_06016858(kCar, kBlock);
  EXPECT_EQ(m.read8(flag), 1u);
  EXPECT_EQ(effects(), Bytes{24});
  EXPECT_EQ(templates(), (Bytes{19, 20}));
  clear_queues();
  f_06016858(kCar, kBlock);
  EXPECT_EQ(templates(), Bytes{}) << "the long effect runs already";
  m.write16(kCar + CarRecord::kSurfaceClass, 3);
  f_06016858(kCar, kBlock);
  EXPECT_EQ(templates(), Bytes{11});
  EXPECT_EQ(template_param(11, 5), 0u);
  clear_queues();
  m.write16(kCar + CarRecord::kSurfaceClass, 0);
  f_06016858(kCar, kBlock);
  // Class 5 leads to an entry without a case, so returning quietly here shows that the phase is
  // tested before the table is read.
  phase(2);
  m.write16(kCar + CarRecord::kSurfaceClass, 5);
  f_06016858(kCar, kBlock);
  EXPECT_EQ(templates(), Bytes{});
  // With the sound option the long effect starts without effect 24.
  m.write8(kProgressFlags, 0x20);
  // This starts the long effect directly, without the flag test that stopped the repeated call
  // above.
  f_060168a4(kBlock);
  EXPECT_EQ(effects(), Bytes{});
  EXPECT_EQ(templates(), (Bytes{19, 20}));
}

// The first call loads the timer and counts that frame too, so the first repeat comes after 7199
// frames. A reload on expiry is not counted down in the same frame, which makes the next gap the
// full 7200.
TEST_F(RaceSoundTest, LongEngineEffectRepeatsEffect23) {
  std::vector<uint32_t> frames;
  for (uint32_t frame = 0; frame < 15000; ++frame) {
    f_060168c4(kCar, frame == 0, 72, kBlock);
    if (effects() == Bytes{23}) frames.push_back(frame);
    clear_queues();
  }
  EXPECT_EQ(frames, (std::vector<uint32_t>{0, 7199, 7199 + 7200, }));
}

// Player 2 has its own engine words and effect 32 where player 1 uses 24. Classes from 8 up start
// the long effect and classes up to 7 end it.
TEST_F(RaceSoundTest, TwoPlayerUpdateAndLongEngineSwitch) {
  const uint32_t car2 = kSecondCar, block2 = 0x060AA022;
  m.write32(car2 + CarRecord::kRpm, 0x00200000);
  m.write32(car2 + CarRecord::kThrottle, 0x7000);
  f_060163ec(car2, block2);
  EXPECT_EQ(m.read32(kEngineWords2), 0x20u + 69);
  EXPECT_EQ(m.read32(kEngineWords2 + 4), 14u);
  EXPECT_EQ(m.read32(kEngineWords1), 0u);
  m.write16(car2 + CarRecord::kMoving, 1);
  m.write16(car2 + CarRecord::kSurfaceClass, 8);
  m.write8(car2 + CarRecord::kContact, 1);
  phase(6);
  f_060163ec(car2, block2);
  EXPECT_EQ(m.read8(block2 + RaceSoundBlock::kLongEngine), 0u) << "off phase 7";
  EXPECT_EQ(m.read8(car2 + CarRecord::kSoundFlags), 1u) << "the skid start";
  phase(7);
  f_060163ec(car2, block2);
  EXPECT_EQ(m.read8(block2 + RaceSoundBlock::kLongEngine), 1u);
  EXPECT_EQ(effects(), Bytes{32});
  f_06016998(car2, block2);
  // The flag is already set, so the second call leaves the queue as it was.
  EXPECT_EQ(effects(), Bytes{32});
  m.write16(car2 + CarRecord::kSurfaceClass, 7);
  f_06016998(car2, block2);
  EXPECT_EQ(m.read8(block2 + RaceSoundBlock::kLongEngine), 0u);
  // The template 5 parameter tells the players apart: 1 for player 2 here, 2 for player 1 below.
  EXPECT_EQ(template_param(5, 2), 1u);
  clear_queues();
  m.write16(kCar + CarRecord::kSurfaceClass, 9);
  f_06016998(kCar, kBlock);
  EXPECT_EQ(effects(), Bytes{24});
  // The class is read as a signed halfword; taken unsigned, 0xFFFF would start the long effect
  // instead of ending it.
  m.write16(kCar + CarRecord::kSurfaceClass, 0xFFFF);
  f_06016998(kCar, kBlock);
  EXPECT_EQ(template_param(5, 2), 2u) << "a negative kind is below 7";
  clear_queues();
  m.write8(kProgressFlags, 0x20);
  m.write16(kCar + CarRecord::kSurfaceClass, 9);
  f_06016998(kCar, kBlock);
  EXPECT_EQ(effects(), Bytes{});
}

// Counts a frame for the current course when the wall depth is at least 0x4000. The byte starts at
// 0xFF so that one step shows it wraps without saturating.
TEST_F(RaceSoundTest, CourseCountsHighSpeedBandFrames) {
  m.write16(kCourseNumber, 2);
  m.write8(kCourseCounts + 2, 0xFF);
  m.write32(kCar + CarRecord::kWallDepth, 0x3FFF);
  f_06016588(kCar);
  EXPECT_EQ(m.read8(kCourseCounts + 2), 0xFFu);
  m.write32(kCar + CarRecord::kWallDepth, 0x4000);
  f_06016588(kCar);
  EXPECT_EQ(m.read8(kCourseCounts + 2), 0u) << "the count wraps as a byte";
  // The effect is looked up by course, here entry 2 of the table at 0x06016A1C.
  m.write8(0x06016A1C + 2, 77);
  f_06016a10();
  EXPECT_EQ(effects(), Bytes{77});
}

// One restart after a pause. The slots show what a flush passed on; the flag is read from player
// 2's block in the one-player modes too.
struct PauseCase {
  const char* name;
  int16_t mode;
  uint32_t option, surface1, surface2;
  Bytes effects, templates;  // left queued: empty when flushed
  Bytes slots;               // byte 0 of the first slots after the flush
  uint32_t long_flag;
};

class AfterPauseTest : public RaceSoundTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(AfterPauseTest, RestartsTheRaceSounds) {
  const PauseCase& c = GetParam();
  m.write16(kGameMode, uint16_t(c.mode));
  m.write8(kProgressFlags, c.option);
  m.write16(kPlayerCar1 + CarRecord::kSurfaceClass, c.surface1);
  m.write16(kSecondCar + CarRecord::kSurfaceClass, c.surface2);
  f_06016928();
  EXPECT_EQ(effects(), c.effects);
  EXPECT_EQ(templates(), c.templates);
  for (uint32_t k = 0; k < c.slots.size(); ++k) EXPECT_EQ(slot(k, 1), Bytes{c.slots[k]}) << k;
  // The slot after the expected ones must be empty, so an extra command fails the test, and a case
  // without a flush must leave slot 0 at 0.
  EXPECT_EQ(slot(c.slots.size(), 1), Bytes{0});
  EXPECT_EQ(sound_busy(), !c.slots.empty()) << "only a flush raises the busy bit";
  EXPECT_EQ(m.read8(RaceSoundBlock::kPlayer2 + RaceSoundBlock::kLongEngine), c.long_flag);
}

// Starting the long effect fills slots with 0x73 and 0x74, then 1 for effect 24, which the sound
// option 0x20 leaves out. The normal engine restart gives 0x71 and 0x72, and its own effect
// remains even with the option set. With two players the option stops the restart altogether, and
// class 9 on either car queues effect 24 without a flush.
INSTANTIATE_TEST_SUITE_P(
    Cases, AfterPauseTest,
    ::testing::Values(PauseCase{"two_players_option", 10, 0x20, 8, 8, {}, {}, {}, 0},
                      PauseCase{"two_players_long1", 10, 0, 9, 0, {24}, {}, {}, 0},
                      PauseCase{"two_players_long2", 10, 0, 0, 9, {24}, {}, {}, 0},
                      PauseCase{"two_players_start2", 10, 0, 0, 8, {}, {}, {0x73, 0x74, 1}, 1},
                      PauseCase{"two_players_none", 10, 0, 7, 7, {}, {}, {}, 0},
                      PauseCase{"long", 0, 0, 8, 0, {}, {}, {0x73, 0x74, 1}, 1},
                      PauseCase{"long_option", 4, 0x20, 9, 0, {}, {}, {0x73, 0x74}, 1},
                      PauseCase{"engine", 2, 0x20, 7, 8, {}, {}, {0x71, 0x72, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the commands that reach the sound driver, so the driver has to be started first and
// serviced after the call before the log can be read.
TEST_F(RaceSoundTest, RaceSoundStart) {
  start_driver(true);
  m.write16(kGameMode, 10);
  m.write32(kEngineWords1, 5);
  m.write32(kEngineWords2 + 4, 5);
  f_06016a20();
  m.sound.sound_driver_service();
  EXPECT_EQ(logged_codes(), (Bytes{0x66, 1, 0x6B}));
  EXPECT_EQ(logged(0, 5), (Bytes{0x66, 0x16, 0, 127, 0}));
  EXPECT_EQ(logged(1, 6), (Bytes{1, 0, 0x07, 23, 23, 0x80 + 23}));
  EXPECT_EQ(logged(2, 6), (Bytes{0x6B, 0x1B, 0x2B, 64, 0x4B, 0}));
  EXPECT_EQ(m.read16(kLongEngineTimer), kLongEngineFrames);
  // The words are big-endian, so 69 is in the fourth byte: idle pitch and level 0 for both
  // players, replacing the 5s set above.
  EXPECT_EQ(bytes(kEngineWords1, 8), (Bytes{0, 0, 0, 69, 0, 0, 0, 0}));
  EXPECT_EQ(bytes(kEngineWords2, 8), (Bytes{0, 0, 0, 69, 0, 0, 0, 0}));
  EXPECT_EQ(m.read8(0x060AA019), 1u);
  EXPECT_EQ(m.read8(0x060AA02D), 1u);

  // A replay of recorded pads: no effect 23 and the engine words stay.
  start_driver(true);
  m.write8(kRaceKind, 2);
  m.write16(kGameMode, 0);
  // Values the normal start would overwrite; finding them unchanged shows that the replay skips
  // the timer and the engine words.
  m.write16(kLongEngineTimer, 3);
  m.write32(kEngineWords1, 5);
  f_06016a20();
  m.sound.sound_driver_service();
  EXPECT_EQ(logged_codes(), (Bytes{0x66, 0x6B}));
  EXPECT_EQ(m.read16(kLongEngineTimer), 3u);
  EXPECT_EQ(m.read32(kEngineWords1), 5u);
}

// The script waits out a delay, requests the stream, waits for the stream to end and then returns
// to state 0.
TEST_F(RaceSoundTest, ReplayMusicScript) {
  m.write16(0x060AA880, 4);
  // The value at 0x060AA880 is a byte offset into the delay table, so 4 picks the third halfword,
  // a delay of 3 calls.
  m.write16(0x06016B04 + 4, 3);
  m.write16(kCourseNumber, 2);
  f_06016ad4();
  EXPECT_EQ(m.read8(0x060AFE00), 2u);
  EXPECT_EQ(m.read16(0x060AFE02), 3u);
  // The first call only loaded the delay. These two bring it from 3 to 1, and the third reaches 0
  // and makes the request.
  f_06016ad4();
  f_06016ad4();
  EXPECT_EQ(m.read8(0x060AFE00), 2u);
  EXPECT_EQ(m.read8(kStreamRequest), 0u);
  f_06016ad4();
  EXPECT_EQ(m.read8(0x060AFE00), 4u);
  EXPECT_EQ(m.read8(kStreamRequest), 40u);
  EXPECT_EQ(templates(), (Bytes{12, 15}));
  EXPECT_EQ(template_param(12, 2), 192u);
  clear_queues();
  f_06016ad4();
  EXPECT_EQ(m.read8(0x060AFE00), 6u);
  m.write8(kStreamRunning, 1);
  f_06016ad4();
  EXPECT_EQ(m.read8(0x060AFE00), 6u) << "waits for the stream";
  m.write8(kStreamRunning, 0);
  f_06016ad4();
  EXPECT_EQ(m.read8(0x060AFE00), 0u);
  EXPECT_EQ(templates(), (Bytes{5, 12, 15}));
  EXPECT_EQ(template_param(5, 2), 0u);
  EXPECT_EQ(template_param(12, 2), 224u);
  clear_queues();
  // State 8 does nothing and stays put, so the script rests there until something else changes the
  // state.
  m.write8(0x060AFE00, 8);
  f_06016ad4();
  EXPECT_EQ(m.read8(0x060AFE00), 8u);
  EXPECT_EQ(templates(), Bytes{});
}

}  // namespace
}  // namespace kelvarn::game
