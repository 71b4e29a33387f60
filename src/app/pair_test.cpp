/*
 * Runs the same piece of a race twice from one snapshot and compares where the cars end. start
 * takes the snapshot and begins the first leg; leg_step counts frame points and ends a leg by
 * throwing RestoreRun, after which on_restore has to set the machine's flags from state_. By
 * default the first leg takes whole steps and the second twice as many half steps, then compare
 * feeds the statistics that report prints. With windows set only the second leg runs, and its end
 * goes to pairwin.tsv without a comparison.
 */
#include "app/pair_test.h"

#include <cmath>
#include <cstdio>

#include "app/input_script.h"
#include "machine/machine.h"
#include "machine/snapshot.h"

namespace kelvarn::app {

namespace {

constexpr uint32_t kModePointer = 0x060A001C;
constexpr uint32_t kFrameCounter = 0x060AA168;
constexpr uint32_t kPlayer = 0x060B0000;
constexpr uint32_t kSlots = 0x060B0600, kSlotSize = 0x400;
constexpr uint32_t kCpuController = 0x06009E8C;

// Player car record offsets.
constexpr uint32_t kMoving = 0x0A, kX = 0x18, kZ = 0x20, kVx = 0x24, kVy = 0x28, kVz = 0x2C, kRpm = 0x8C,
                   kDriveSlip = 0x98, kGear = 0xB0, kWallWheels = 0xF4, kWallDepth = 0x100, kEngine = 0x344;
// Words (index = offset / 4) of the copies.
constexpr size_t kWallDepthWord = kWallDepth / 4, kWallWheelsWord = kWallWheels / 4;
constexpr size_t kPlayerSpeedWord = 0x94 / 4, kCpuSpeedWord = 0x128 / 4;
constexpr size_t kHeldWord = 0x100 / 4;               // its low half is the CPU car's +0x102
constexpr size_t kPushWords[] = {0x64 / 4, 0x6C / 4};

// Decimal byte offsets into the player record, 24 being kX and 140 kRpm. Both the header in
// open_logs and the values in compare come from this list, so their columns stay matched.
constexpr uint32_t kDiffOffsets[18] = {24, 28, 32, 36, 40, 44, 12, 16, 20, 112, 116, 120, 148, 140, 168, 160, 152, 156};

int32_t s32(orv::Machine& m, uint32_t address) { return int32_t(m.read32(address)); }

// Works in double because the squares of 32-bit components would overflow an int32_t.
double length3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// The player car now: counter, x, z, speed, wall depth, vx, vz, rpm, drive slip, gear, engine word.
std::string car_line(orv::Machine& m) {
  char line[256];
  std::snprintf(line, sizeof line, "%u\t%d\t%d\t%g\t%d\t%d\t%d\t%d\t%d\t%u\t%d", m.read32(kFrameCounter),
                s32(m, kPlayer + kX), s32(m, kPlayer + kZ),
                length3(s32(m, kPlayer + kVx), s32(m, kPlayer + kVy), s32(m, kPlayer + kVz)),
                s32(m, kPlayer + kWallDepth), s32(m, kPlayer + kVx), s32(m, kPlayer + kVz), s32(m, kPlayer + kRpm),
                s32(m, kPlayer + kDriveSlip), m.read16(kPlayer + kGear), s32(m, kPlayer + kEngine));
  return line;
}

template <size_t N>
void read_words(orv::Machine& m, uint32_t base, std::array<uint32_t, N>& words) {
  for (size_t i = 0; i < N; ++i) words[i] = m.read32(base + uint32_t(4 * i));
}

// A slot counts as a driving CPU car while its first word is kCpuController and the half-word at
// +0x102 is zero.
bool drives(std::span<const uint32_t> slot) { return slot[0] == kCpuController && (slot[kHeldWord] & 0xFFFF) == 0; }

// A word that decides a group (wall, push) set in any of the three copies.
bool any_set(std::span<const uint32_t> a, std::span<const uint32_t> b, std::span<const uint32_t> c, size_t word,
             uint32_t mask = 0xFFFFFFFF) {
  return (a[word] & mask) || (b[word] & mask) || (c[word] & mask);
}

double velocity(std::span<const uint32_t> car) {
  return length3(int32_t(car[kVx / 4]), int32_t(car[kVy / 4]), int32_t(car[kVz / 4]));
}

}  // namespace

PairTest::PairTest(const PairTestOptions& options) : options_(options) {
  if (options_.ticks < 1) options_.ticks = 1;
}

bool PairTest::open_logs(const std::filesystem::path& folder, std::string& error) {
  if (!pairtest_.open(folder / "pairtest.tsv", error) || !pair30_.open(folder / "pair30.tsv", error)) return false;
  std::string header = "field";
  for (uint32_t offset : kDiffOffsets) header += "\t+" + std::to_string(offset);
  // These names must keep the order of the values that compare prints into tail.
  header += "\twall\tdepth_start\tdepth_full\tv_start\tv_full\tv_half\tdepth_h1\tdepth_h2\tv_h1\tdepth30\tdepth60\tahead\tcounter\tx_full\tz_full\n";
  pairtest_.write(header);
  return !options_.windows || pairwin_.open(folder / "pairwin.tsv", error);
}

void PairTest::close_logs() {
  for (LogFile* log : {&pairtest_, &pair30_, &pairwin_}) log->close();
}

void PairTest::copy_cars(orv::Machine& m, PlayerWords& player, SlotWords& slots) const {
  read_words(m, kPlayer, player);
  for (uint32_t i = 0; i < 8; ++i) read_words(m, kSlots + kSlotSize * i, slots[i]);
}

void PairTest::start(orv::Machine& m) {
  if (m.field < options_.start_field || m.read32(kModePointer) != kRaceLoop || !orv::at_frame_point(m) ||
      m.read16(kPlayer + kMoving) != 1)
    return;
  pair30_.write(car_line(m) + "\n");
  // One snapshot serves both returns, the one before the second leg and the one after it, so the
  // run goes on from here as if no leg had been run.
  snapshot_ = std::make_shared<const orv::Snapshot>(orv::capture_snapshot(m));
  snapshot_field_ = m.field;
  count_ = 0;
  depth_sum_1_ = depth_sum_2_ = 0;
  copy_cars(m, player_start_, slots_start_);
  for (size_t i = 0; i < 8; ++i) driving_[i] = drives(slots_start_[i]);
  m.one_field = true;
  // These flags must agree with what on_restore sets for the same state, since the first leg
  // begins without a restore.
  m.full_step = !options_.windows || options_.whole;
  m.sub = false;
  state_ = options_.windows ? kHalfLeg : kWholeLeg;
  counter_at_start_ = m.read32(kFrameCounter);
}

void PairTest::back_to_snapshot(State next) {
  // state_ has to change before the throw because on_restore reads it. The call never returns, so
  // a caller must store its results first.
  state_ = next;
  throw orv::RestoreRun{snapshot_};
}

void PairTest::leg_step(orv::Machine& m) {
  // The race ended inside a leg: the pair is dropped, counted only in cut_short_, and the run
  // returns to the snapshot.
  if (m.read32(kModePointer) != kRaceLoop) {
    ++cut_short_;
    back_to_snapshot(kIdle);
  }
  if (!orv::at_frame_point(m)) return;
  const int32_t depth = s32(m, kPlayer + kWallDepth);
  if (state_ == kWholeLeg) {
    depth_sum_1_ += depth;
    // With ticks = 2 this leg ends at its second frame point, and a second leg in half steps at
    // its fourth.
    if (++count_ < options_.ticks) return;
    copy_cars(m, player_full_, slots_full_);
    counter_after_leg1_ = m.read32(kFrameCounter);
    // The second leg counts from 0 again, and leg2_first_ is taken only while count_ is 0.
    count_ = 0;
    back_to_snapshot(kHalfLeg);
  }
  depth_sum_2_ += depth;
  if (count_ == 0)
    leg2_first_ = {depth, s32(m, kPlayer + kVx), s32(m, kPlayer + kVy), s32(m, kPlayer + kVz)};
  // With whole set the second leg also takes whole steps, so it needs only ticks frame points to
  // cover the same distance in time.
  if (++count_ < (options_.whole ? options_.ticks : 2 * options_.ticks)) return;
  if (options_.windows) {
    pairwin_.printf("%u\t%s\t%lld\n", counter_at_start_, car_line(m).c_str(), static_cast<long long>(depth_sum_2_));
  } else {
    compare(m);
  }
  back_to_snapshot(kIdle);
}

void PairTest::on_restore(orv::Machine& m) const {
  m.one_field = state_ != kIdle;
  m.full_step = state_ == kHalfLeg && options_.whole;
  m.sub = false;
}

int64_t PairTest::script_shift(const orv::Machine& m) const {
  const bool whole_leg = state_ == kWholeLeg || (state_ == kHalfLeg && options_.whole);
  // In a leg of whole steps the shift grows by one a field, so field plus shift moves on by two.
  // With the snapshot at field 1000 and pad_shift 0, field 1003 gives 3. Other states get 0.
  return whole_leg ? options_.pad_shift + int64_t(m.field - snapshot_field_) : 0;
}

void PairTest::compare(orv::Machine& m) {
  ++pairs_;
  PlayerWords player_half;
  SlotWords slots_half;
  copy_cars(m, player_half, slots_half);
  // One copy with a wall depth or a bit in 0x0000FF00 of the wall wheels word is enough to put the
  // whole pair in the wall group.
  const bool wall = any_set(player_start_, player_full_, player_half, kWallDepthWord) ||
                    any_set(player_start_, player_full_, player_half, kWallWheelsWord, 0x0000FF00);
  (wall ? player_wall_ : player_no_wall_).add(player_start_, player_full_, player_half, kPlayerSpeedWord);
  for (size_t i = 0; i < 8; ++i) {
    // The slot must be driving both at the start and at the end of the second leg; otherwise its
    // differences would mix in a car that changed its role.
    if (!driving_[i] || !drives(slots_half[i])) continue;
    const bool push = any_set(slots_start_[i], slots_full_[i], slots_half[i], kPushWords[0]) ||
                      any_set(slots_start_[i], slots_full_[i], slots_half[i], kPushWords[1]);
    (push ? cpu_push_ : cpu_no_push_).add(slots_start_[i], slots_full_[i], slots_half[i], kCpuSpeedWord);
  }

  const auto word = [](const PlayerWords& words, uint32_t offset) { return int32_t(words[offset / 4]); };
  std::string line = std::to_string(snapshot_field_);
  // Subtracted as unsigned words and then read as signed, so a value that wraps still gives the
  // short distance: 1 against 0xFFFFFFFF is 2.
  for (uint32_t offset : kDiffOffsets) line += "\t" + std::to_string(int32_t(player_half[offset / 4] - player_full_[offset / 4]));
  const double vx = word(player_full_, kVx), vz = word(player_full_, kVz);
  const double along = std::sqrt(vx * vx + vz * vz);
  const double dz = double(word(player_half, kZ)) - word(player_full_, kZ);
  const double dx = double(word(player_half, kX)) - word(player_full_, kX);
  // The position difference projected on the first leg's final direction in the x-z plane,
  // positive when the second leg ended further ahead. With vx = 3, vz = 4, dx = 0 and dz = 10 it
  // is 40 / 5 = 8; a car at rest has no direction and gets 0.
  const double ahead = along == 0 ? 0 : (dz * vz + dx * vx) / along;
  char tail[512];
  std::snprintf(tail, sizeof tail, "\t%d\t%d\t%d\t%g\t%g\t%g\t%d\t%d\t%g\t%lld\t%lld\t%g\t%u\t%d\t%d\n", wall ? 1 : 0,
                word(player_start_, kWallDepth), word(player_full_, kWallDepth), velocity(player_start_),
                velocity(player_full_), velocity(player_half), leg2_first_[0], word(player_half, kWallDepth),
                length3(leg2_first_[1], leg2_first_[2], leg2_first_[3]), static_cast<long long>(depth_sum_1_),
                static_cast<long long>(depth_sum_2_), ahead, counter_after_leg1_, word(player_full_, kX),
                word(player_full_, kZ));
  pairtest_.write(line + tail);
}

void PairTest::report() const {
  // pairs_ grows only in compare, so a run with windows set reports 0 here and prints no groups.
  std::printf("pairtest: %llu frame points (%llu cut short by the scene's end)\n", static_cast<unsigned long long>(pairs_),
              static_cast<unsigned long long>(cut_short_));
  print_pair_group("player car, no wall", player_no_wall_);
  print_pair_group("player car, wall", player_wall_);
  print_pair_group("CPU cars (driving), no push", cpu_no_push_);
  print_pair_group("CPU cars (driving), body push", cpu_push_);
}

}  // namespace kelvarn::app
