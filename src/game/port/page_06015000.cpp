// page_06015000.cpp: routines at 0x06015000-0x06015fff.
#include "game/port/page_06015000.h"

#include <array>
#include <initializer_list>
#include <string>

#include "game/bpe_blocks.h"
#include "game/car_record.h"
#include "game/course_data.h"
#include "game/fixed_point.h"
#include "game/half_step.h"
#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06010000.h"
#include "game/port/page_06013000.h"
#include "game/port/page_06014000.h"
#include "game/port/page_06016000.h"
#include "game/port/page_06022000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "game/screen_loops.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The game's unpacking jobs: 12 bytes each, source, destination and parameter.
constexpr uint32_t kUnpackJobs = 0x00299784;

// The rotation parameter tables: player 1's (or the only view's) and player 2's, 96 bytes each,
// filled from the 24-long template in low work RAM.
constexpr uint32_t kRotationTemplate = 0x0029819C;
constexpr uint32_t kRotationTable2 = 0x060B9080;
constexpr uint32_t kRotationPositionX = 0x060B9044, kRotationPositionY = 0x060B9048;
constexpr uint32_t kSineCosine = 0x06018058;

void copy_longs(uint32_t source, uint32_t destination, uint32_t count) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < count; ++i) m.write32(destination + 4 * i, m.read32(source + 4 * i));
}

void fill_rotation_table(uint32_t table) { copy_longs(kRotationTemplate, table, 24); }

// Jov level 2 copies the rotation tables into KEX2 video RAM; the Machine ends the transfer in its
// start, so the busy bit is read once.
// deviation: the guest spins while the bit is set, which here could never end: stop instead.
void copy_rotation_tables(uint32_t routine, uint32_t bytes) {
  orv::Machine& m = orv::Machine::instance();
  program_jov_level(kJovLevel2, kRotationBlock, kKex2RotationTable, bytes);
  m.write32(kJovLevel2 + kJovEnable, kJovStart);
  if (m.read32(kJovStatus) & kJovLevel2Busy) raise_port_fatal(routine, "Jov DMA level 2 still busy");
}

// The screen mode word keeps its interlace and resolution bits and takes 0x00E0.
void set_screen_mode_bits() {
  orv::Machine& m = orv::Machine::instance();
  m.write16(0x25F8000E, (m.read16(0x25F8000E) & 0x3300) | 0x00E0);
}

void write_words(uint32_t destination, std::initializer_list<uint32_t> words) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t w : words) {
    m.write16(destination, w);
    destination += 2;
  }
}

class MemoryPairs : public BytePairBlocks {
 public:
  // bytes: the host bytes of the L packed bytes from input on.
  MemoryPairs(uint32_t input, const uint8_t* bytes, uint32_t length, PackedWordOutput& out)
      : BytePairBlocks(length, out), input_(input), bytes_(bytes), length_(length) {}

  // The end test comes before each block's first count byte.
  void run() {
    while (remaining() != 0) decode_block(next_byte());
  }

 private:
  // The L bytes are read from their host bytes; a block that claims more reads on over the bus.
  uint8_t fetch() override {
    const uint32_t at = fetched_++;
    return at < length_ ? bytes_[at] : uint8_t(orv::Machine::instance().read8(input_ + at));
  }
  bool stack_empty() const override { return depth_ == 0; }

  // deviation: the game's 256-byte stack wraps; no table without a cycle nests that deep, so the
  // run stops instead of expanding for ever.
  void push(uint8_t byte) override {
    if (depth_ == stack_.size()) raise_port_fatal(0x06015870, "byte-pair table nests deeper than its 256-byte stack");
    stack_[depth_++] = byte;
  }

  uint8_t pop() override { return stack_[--depth_]; }

  uint32_t input_;
  const uint8_t* bytes_;
  uint32_t length_;
  uint32_t fetched_ = 0;
  std::array<uint8_t, 256> stack_{};
  size_t depth_ = 0;
};

}  // namespace

// ----- lap rules: completed laps, the sub-frame correction, two-player splits, the stop -----

namespace {

constexpr uint32_t kCorrectionFactors = 0x0601513C;
constexpr uint32_t kStoppedCar = 0x060063F0;
constexpr int32_t kStopSpeed = 3444;
constexpr uint32_t kSplitDifference1 = kPlayerCar1 + CarRecord::kRaceTimes + RaceTimes::kSplitDifference;
constexpr uint32_t kSplitDifference2 = kSecondCar + CarRecord::kRaceTimes + RaceTimes::kSplitDifference;

bool at_split(uint32_t car) { return orv::Machine::instance().read8(car + CarRecord::kSplitPoint) != 0; }

// Corrects the completed lap's entry by c hundredths when it is below the time limit; true when
// it was corrected. The entry is written only for laps 0-4.
bool correct_completed_lap(uint32_t car, uint32_t c) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t block = car + CarRecord::kRaceTimes;
  const int32_t completed = lap_index(car) - 1;
  const uint32_t entry = lap_entry(block, completed);
  if (c == 0 || int32_t(entry) >= int32_t(m.read32(car + CarRecord::kTimeLimit))) return false;
  write_lap_entry(block, completed, bcd_difference(entry, entry, c));
  return true;
}

void set_display(uint32_t car, uint32_t state) {
  orv::Machine::instance().write8(car + CarRecord::kRaceTimes + RaceTimes::kMessageState, state);
}

// The gap race's split step: the car whose gap timer ran shows the gap it measured.
void two_player_split_flash(uint32_t request) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t timers = m.read8(kGapTimerRequest);
  if (request == 3) {
    if (m.read16(kPlayerCar1 + CarRecord::kLapMarker) != m.read16(kSecondCar + CarRecord::kLapMarker)) return;
    if ((timers & 3) == 0) return;
    const uint32_t car = timers & 1 ? kPlayerCar1 : kSecondCar;
    set_display(car, 2);
    m.write16(car + CarRecord::kMoving, 1);
    m.write8(kGapTimerRequest, 0);
    return;
  }
  const bool first = request & 1;
  const uint32_t car = first ? kPlayerCar1 : kSecondCar;
  const uint32_t bit = first ? 1 : 2, other_bit = first ? 2 : 1;
  const bool leads = m.read8(car + CarRecord::kPlace) == 1;
  if (!(timers & bit)) {
    if (leads) m.write8(kGapTimerRequest, other_bit);  // the other car's gap timer starts
    return;
  }
  set_display(car, 2);
  m.write8(kGapTimerRequest, leads ? other_bit : 0);
  m.write16(car + CarRecord::kMoving, 1);
  const uint32_t block = car + CarRecord::kRaceTimes;
  const uint32_t d = m.read32(block + 0x28), f = m.read32(block + 0x2C);
  m.write32(block + 0x28, 0);
  m.write32(block + 0x2C, f != 0 && (d >> 8) != m.read8(kGapLimit) ? bcd_difference(d, d, f) : d);
}

}  // namespace

uint32_t f_06015014(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t block = car + CarRecord::kRaceTimes;
  const uint32_t c = f_060150b4(car);
  const bool corrected = correct_completed_lap(car, c);
  take_best_lap(block, lap_entry(block, lap_index(car) - 1), true);
  if (corrected) {
    const uint32_t start = block + RaceTimes::kLapStart;
    m.write32(start, bcd_difference(m.read32(start), m.read32(start), c));
  }
  if (at_split(car)) f_06014ce4(car, block);
  const int16_t mode = int16_t(m.read16(kGameMode));
  if (corrected && mode != 6 && mode != 10) call_guest(0x060121BE, car, uint32_t(lap_index(car) - 1));
  return block;
}

// The part of the last 30 Hz step that lay beyond the line, in hundredths: the car's distance
// past the polygon's edge (a cross product) over its speed scaled by the course's factor.
// deviation: the guest's absolute value and rounding are 32-bit, so |t| of 0x80000000 or a
// rounding near the top turns negative and passes the "below 4" test; they are taken in
// 64 bits and the result is at most 3.
uint32_t f_060150b4(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t split = uint32_t(orv::sext8(m.read8(car + CarRecord::kSplitPoint)) - 1);
  const uint32_t factors = m.read32(kCorrectionFactors + uint32_t(orv::sext16(m.read16(kCourseOffset4))));
  const int32_t k = int32_t(m.read32(factors + 4 * split));
  const int32_t s = mac_shift(mac_term(k, 19661), 16);  // 0.3 of the factor
  const int32_t v = mac_shift(mac_term(int32_t(m.read32(car + CarRecord::kSpeed)), s), 16);
  if (v == 0) return 0;
  const uint32_t polygon = kTrackPolygons + 44 * m.read16(car + CarRecord::kLapMarker);
  const int32_t ax = int32_t(m.read32(polygon + 0x04)), az = int32_t(m.read32(polygon + 0x08));
  const int32_t bx = int32_t(m.read32(polygon + 0x1C)), bz = int32_t(m.read32(polygon + 0x20));
  const int32_t px = int32_t(m.read32(car + CarRecord::kX)), pz = int32_t(m.read32(car + CarRecord::kZ));
  const uint64_t cross = mac_term(wrap_sub(px, bx), wrap_sub(az, pz)) + mac_term(wrap_sub(ax, px), wrap_sub(bz, pz));
  const int64_t t = div_saturate(int64_t(cross), v);
  const uint64_t u = t < 0 ? uint64_t(-t) : uint64_t(t);
  const uint64_t rounded = (u >> 16) + (u >> 15 & 1);
  return rounded < 4 ? uint32_t(rounded) : 3;
}

uint32_t f_060151a4(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t block = car + CarRecord::kRaceTimes;
  const uint32_t c = f_060150b4(car);
  m.write32(block + 0x2C, c);
  if (correct_completed_lap(car, c) && m.read8(block + RaceTimes::kOverLimit) == 0) {
    const uint32_t race = block + RaceTimes::kRaceTime;
    m.write32(race, bcd_difference(m.read32(race), m.read32(race), c));
  }
  take_best_lap(block, lap_entry(block, lap_index(car) - 1), false);
  if (at_split(car)) f_06014ce4(car, block);
  return block;
}

// Two-player races: the split the cars' lap checks requested this step, shown on the car behind.
uint32_t f_06015224() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t request = m.read8(kSplitRequest);
  if (request == 0) return 0;
  if (m.read8(kCompareSetting) != 0) {
    m.write8(kSplitRequest, 0);
    two_player_split_flash(request);
    return 0;
  }
  const bool first = request == 3 || (request & 1);
  const uint32_t car = first ? kPlayerCar1 : kSecondCar, other = first ? kSecondCar : kPlayerCar1;
  const uint32_t block = car + CarRecord::kRaceTimes;
  const uint32_t own = m.read32(m.read32(block + RaceTimes::kSplitNext) - 4);
  const uint32_t theirs = m.read32(m.read32(block + RaceTimes::kCompareSplitNext) - 4);
  const bool showing = m.read8(block + RaceTimes::kMessageState) == 2;
  if (request != 3 && theirs == 0) {  // the other car has not reached this split yet
    if (!showing) m.write8(kSplitRequest, 0);
    return 0;
  }
  f_06014ec4(block + RaceTimes::kSplitDifference, own, theirs);
  const uint32_t difference = m.read32(block + RaceTimes::kSplitDifference);
  if (int32_t(difference) > 0) {
    set_display(car, 2);
  } else if (m.read8(block + RaceTimes::kMessageState) == 2) {
    m.write32(kSplitDifference1, 0);
    m.write32(kSplitDifference2, 0);
  } else {
    m.write32(other + CarRecord::kRaceTimes + RaceTimes::kSplitDifference, difference & 0x7FFFFFFF);
    set_display(other, 2);
  }
  f_06016fbc(1);
  m.write8(kSplitRequest, 0);
  return 0;
}

// A car whose time is over stops once it has rolled to a near standstill.
void f_06015380(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  if (orv::sext16(m.read16(car + CarRecord::kMoving)) != 2) return;
  if (int32_t(m.read32(car + CarRecord::kSpeed)) > kStopSpeed) return;
  m.write8(car + CarRecord::kRaceState, kRaceStopped);
  m.write32(car + CarRecord::kController, (m.read32(car + CarRecord::kController) & 1) | kStoppedCar);
  m.write8(kStartPlace, m.read8(car + CarRecord::kPlace));
}

namespace {

constexpr uint32_t kPreRaceState = 0x060AA178;  // u32: the scene's state routine
constexpr uint32_t kPreRaceLoop = 0x06015510, kPreRaceFiles = 0x060154EC, kRaceStart = 0x06010F0C;
constexpr uint32_t kCoursePictureLists = 0x06015680, kCoursePictureBases = 0x06015690,
                   kCoursePictureLoads = 0x060156A0, kFixedPictureLists = 0x06015770;
constexpr uint32_t kFixedPictureBase = 0xFDE13F68;
constexpr uint32_t kRetry = 0x060AA825;  // bit 0: straight to the race start
constexpr uint32_t kDisplayOff = 0x06005560, kDisplayInit = 0x0600460C, kDisplayOn = 0x0600553C;
constexpr uint32_t kSoundFlush = 0x06017580, kFadeStep = 0x060225DC, kRaceFiles = 0x060041F0,
                   kLoadList = 0x0600F550;
constexpr uint16_t kPreRaceFrameWord = 0x2804;
constexpr uint8_t kPreRaceWait = 4;

orv::Machine& machine() { return orv::Machine::instance(); }
uint8_t scene_flags() { return machine().read8(kSceneFlags); }
void end_scene() { machine().write8(kSceneFlags, uint8_t(scene_flags() | kSceneEnd)); }
bool fading() { return scene_flags() & kSceneFade; }

// The main loop's frame of the pre-race and race screens: two fields, blank-out wait 2, and no
// command-table copy pending.
void two_field_frames() {
  orv::Machine& m = machine();
  m.write8(kFrameByte, uint8_t(m.read8(kFrameByte) & ~1u));
  m.write8(kMainLoopBlankOut, 2);
  m.write8(kMainLoopFields, 2);
}

}  // namespace

void f_060154ec() {
  two_field_frames();
  machine().write32(kModePointer, kPreRaceLoop);
  call_guest(kRaceFiles);
}

void f_06015408() {
  orv::Machine& m = machine();
  call_guest(kDisplayOff);
  if (m.read8(kRetry) & 1) {
    m.write32(kModePointer, kRaceStart);
    f_06010f0c();
    return;
  }
  call_guest(kDisplayInit);
  m.write8(kFrameByte, uint8_t(m.read8(kFrameByte) & ~1u));
  m.write32(kModePointer, kPreRaceLoop);
  const uint32_t c = 4u * m.read16(kCourseNumber);
  uint32_t course_base = 0, fixed_base = 0;
  if (scene_flags() & kSceneDiscFiles) {
    call_guest(kLoadList, m.read32(kCoursePictureLoads + c));
    course_base = m.read32(kCoursePictureBases + c);
    fixed_base = kFixedPictureBase;
  }
  uint32_t list = m.read32(kCoursePictureLists + c);
  list = f_060227c8(list, course_base);
  list = f_06022816(list, course_base);
  f_06022832(list, course_base);
  list = f_060227c8(kFixedPictureLists, fixed_base);
  list = f_060227e4(list, fixed_base);
  f_06022832(list, fixed_base);
  program_jov_level(kJovLevel1, kColourBuffer, kColourRam, 0);
  start_colour_copy();
  wait_jov_idle(0x06015408, kJovLevel1Busy);
  f_0602253c(767, 511, 0xFFCA);
  m.write32(kPreRaceState, 0x0601554C);
  m.write8(kMainLoopBlankOut, 2);
  m.write8(kMainLoopFields, 2);
  m.write16(kKex2PlaneEnable, 3);
  m.write16(kPlaneEnableShadow, 3);
  call_guest(kDisplayOn);
}

void f_06015510() {
  orv::Machine& m = machine();
  m.one_field = m.tick == 60 && !m.full_step;
  m.sub = false;
  const bool halved = m.one_field;
  do {
    store_frame_word(kPreRaceFrameWord);
    call_guest(m.read32(kPreRaceState));
    call_guest(kSoundFlush);
    call_guest(kFadeStep);
    wait_screen_frame(halved, kPreRaceWait);
  } while (!(scene_flags() & kSceneEnd));
  m.one_field = false;
  m.sub = false;
  m.write8(kSceneFlags, uint8_t(scene_flags() & ~kSceneEnd));
}

void f_0601554c() {
  orv::Machine& m = machine();
  if (fading()) return;
  m.write32(kPreRaceState, 0x06015594);
  m.write32(kModePointer, kPreRaceFiles);
  end_scene();
  const bool replay_course = int16_t(m.read16(kGameMode)) == 0 && m.read8(kRaceKind) == 2 && m.read16(kCourseNumber) != 0;
  if (!replay_course) f_06016f3c(0, 0, 96);
}

void f_06015594() {
  machine().write32(kPreRaceState, 0x060155A4);
  f_0602253c(511, 767, 8);
}

void f_060155a4() {
  if (fading()) return;
  end_scene();
  machine().write32(kModePointer, kRaceStart);
}

// Memory decoder: L at the source, then the blocks; an unpaired last byte is written as a word.
// deviation: the game reads on through whatever follows; packed data said to run past the end of
// its RAM region is corrupt, and a huge L would read mirrored memory for hours, so the run stops.
uint32_t f_06015870(uint32_t source, uint32_t destination, uint32_t parameter) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t length = m.read32(source);
  const uint8_t* bytes = length > 0xFFFFFFFBu ? nullptr : m.host_pointer(source, 4 + length);
  if (!bytes)
    raise_port_fatal(0x06015870, "packed data of " + std::to_string(length) + " bytes runs past the end of its RAM region");
  PackedWordOutput out(0x06015870, destination, uint16_t(parameter), 0);
  MemoryPairs(source + 4, bytes + 4, length, out).run();
  out.finish();
  return out.destination() - destination;
}

// Table jobs: each non-zero byte of the word runs that job; the result is the size the job of the
// top byte wrote, or 0 when the top byte is 0.
uint32_t f_06015978(uint32_t jobs) {
  orv::Machine& m = orv::Machine::instance();
  uint32_t size = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t job = jobs >> shift & 0xFF;
    if (job == 0) continue;
    const uint32_t entry = kUnpackJobs + 12 * job;
    size = f_06015870(m.read32(entry), m.read32(entry + 4), m.read32(entry + 8));
  }
  return jobs >> 24 ? size : 0;
}

// NBG0 and NBG1 take the integer part of their 16.16 shadows, NBG2 and NBG3 ten bits of each half.
void f_060159dc() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 2; ++i) {
    m.write32(0x25F80070 + 0x10 * i, m.read32(0x060AA864 + 8 * i) & 0x3FF0000);
    m.write32(0x25F80074 + 0x10 * i, m.read32(0x060AA868 + 8 * i) & 0x3FF0000);
  }
  for (uint32_t i = 0; i < 4; ++i) m.write16(0x25F80090 + 2 * i, m.read16(0x060AA874 + 2 * i) & 0x3FF);
}

void f_06015b08() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 12; ++i) m.write16(0x25F800C0 + 2 * i, m.read16(0x060AA8A0 + 2 * i));
}

// Race set-up: priorities, the windows of the game mode (or the replay set), the backdrop's start
// values from the course tables, and the rotation tables into video RAM.
void f_06015b80() {
  orv::Machine& m = orv::Machine::instance();
  m.write16(0x25F80034, 0x8203);
  m.write16(0x25F80038, 0xC00C);
  write_words(0x25F800F0, {0x0202, 0x0202, 0x0202, 0x0202});
  write_words(0x25F800F8, {0x0604, 0x0606, 2});
  const int32_t mode = orv::sext16(m.read16(kGameMode));
  if (m.read8(kRaceKind) == 2) {
    f_06013aec();
  } else {
    const uint32_t window = 0x06015D90 + 4 * uint32_t(mode);
    for (uint32_t i = 0; i < 4; ++i) m.write16(0x25F800C0 + 2 * i, m.read16(window + 2 * i));
    write_words(0x25F800C8, {256, 72, 432, 88});
  }
  const uint32_t k = m.read16(kCourseOffset4);
  auto course = [&](uint32_t table) { return m.read32(table + k); };
  uint32_t bytes = 96;
  if (mode == 10) {
    m.write16(0x25F800D6, 0x0083);
    m.write16(0x25F800B0, 3);
    fill_rotation_table(kRotationBlock);
    fill_rotation_table(kRotationTable2);
    m.write32(0x060AAAAC, course(0x06015E10));
    m.write32(0x060B90C4, course(0x06015E10));
    m.write32(0x060B90C8, course(0x06015E20));
    m.write32(0x060AAABC, course(0x06015E30));
    m.write32(0x060AA9F8, course(0x06015DE0));
    m.write32(kRotationPositionX, course(0x06015DE0));
    m.write32(kRotationPositionY, course(0x06015DF0));
    m.write32(0x060AAA08, course(0x06015E00));
    bytes = 224;
  } else {
    m.write16(0x25F800D2, 136);
    fill_rotation_table(kRotationBlock);
    const uint32_t v = course(0x06015DC0);
    for (uint32_t a : {kRotationPositionX, 0x060AA9F8u, 0x060AAA08u, 0x060AAAE8u, 0x060AAAF8u}) m.write32(a, v);
    m.write32(kRotationPositionY, course(0x06015DD0));
  }
  copy_rotation_tables(0x06015b80, bytes);
  set_screen_mode_bits();
}

// Front-end set-up: every plane on, both rotation tables from the template, position 512.
void f_06015e40() {
  orv::Machine& m = orv::Machine::instance();
  m.write16(0x25F80038, 0xC00C);
  m.write16(kKex2PlaneEnable, 0x001F);
  m.write16(kPlaneEnableShadow, 0x001F);
  fill_rotation_table(kRotationBlock);
  fill_rotation_table(0x060B9060);
  m.write32(kLevel2Source, kRotationBlock);
  m.write16(kRotationPositionX, 512);
  copy_rotation_tables(0x06015e40, 96);
  set_screen_mode_bits();
}

void f_06015f6c(uint32_t record) { f_06015f6e(kCamera1, record); }

// The backdrop scrolls with the heading in steps of 64 turn units and turns by half the roll.
void f_06015f6e(uint32_t camera, uint32_t record) {
  orv::Machine& m = orv::Machine::instance();
  uint32_t heading = m.read16(camera + 22), roll = m.read16(camera + 24);
  if (m.read8(kMirrorFlag) != 0) {
    heading = orv::neg32(heading);
    roll = orv::neg32(roll);
  }
  const uint32_t scroll = (uint32_t(orv::sext16(heading)) & ~0x3Fu) * 1024 + m.read32(record + BackdropState::kOffset);
  m.write32(record + BackdropState::kPosition, scroll & 0x3FF0000);
  uint32_t cos = 0x10000, sin = 0;
  if ((roll & 0xFFFF) != 0) {
    const PortStackFrame scratch = port_stack_frame(2);
    call_guest(kSineCosine, orv::neg32(orv::sar32(uint32_t(orv::sext16(roll)), 1)), scratch.address());
    sin = m.read32(scratch.address());
    cos = m.read32(scratch.address() + 4);
  }
  m.write32(record + BackdropState::kCos, cos);
  m.write32(record + BackdropState::kMinusSin, orv::neg32(sin));
  m.write32(record + BackdropState::kSin, sin);
}

void f_06015fbc() {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kRotationPositionX, m.read32(BackdropState::kPlayer1 + BackdropState::kPosition));
}

// Player 1's record +4 to +28 into the second record.
void f_06015fc8() { copy_longs(BackdropState::kPlayer1 + 4, BackdropState::kSecond + 4, 7); }

void f_06015fd4(uint32_t record) {
  copy_longs(BackdropState::kSecond + 4, record + 4, 7);
  f_06015fbc();
  f_06015f6e(kCamera1, BackdropState::kSecond);
}

// The position is averaged across the wrap at 1024 when the two are more than 512 apart.
void blend_backdrop_scroll(uint32_t table_part, uint32_t record) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t c = m.read32(table_part + 40), d = m.read32(record + BackdropState::kPosition);
  const int32_t apart = int32_t(orv::sub32(c, d));
  const bool near = apart >= -0x2000000 && apart <= 0x2000000;
  m.write32(table_part + 40, (((near ? c : c + 0x4000000) + d) >> 1) & 0x3FF0000);
  auto halve = [&](uint32_t at, uint32_t from) {
    m.write32(table_part + at, orv::sar32(m.read32(table_part + at) + m.read32(record + from), 1));
  };
  halve(0, BackdropState::kCos);
  halve(4, BackdropState::kMinusSin);
  halve(12, BackdropState::kSin);
  m.write32(table_part + 16, m.read32(table_part));
}

void f_06015fec() { blend_backdrop_scroll(kRotationBlock + 0x1C, BackdropState::kPlayer1); }

}  // namespace kelvarn::game
