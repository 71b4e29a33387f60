// page_06017000.cpp: routines at 0x06017000-0x06017fff.
#include "game/port/page_06017000.h"

#include <algorithm>

#include "game/call_guest.h"
#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/guest_span.h"
#include "game/matrix_rotation.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/host_matrix.h"
#include "game/peripheral_library.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06016000.h"
#include "game/race_sound.h"
#include "game/slave_jobs.h"
#include "game/sound_requests.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kStreamLists = 0x00299BE8;  // stream n's chunk list at + 4n
constexpr uint32_t kStreamSource = 0x060AAA4C, kStreamWordsLeft = 0x060AAA50, kStreamDestination = 0x060AAA54;
constexpr uint32_t kStreamList = 0x060AAA58;
constexpr uint32_t kStreamChunk = 0x060AAA46;  // byte offset into the chunk list
constexpr uint32_t kStreamHalf = 0x060AAA47;   // the buffer half being filled
constexpr uint32_t kStreamStart = 0x060170D0, kStreamFill = 0x06017164, kStreamPad = 0x060171F4;
constexpr uint32_t kStreamPadToLast = 0x06017238, kStreamLastHalf = 0x0601726C, kStreamShortStart = 0x0601727C;
constexpr uint32_t kStreamSend = 0x060172AC, kStreamStopStep = 0x060172EC;
constexpr uint32_t kStreamStartCommand = 0x060172DC;  // three words
constexpr uint32_t kStreamStopWord = 0x06017310;
constexpr uint32_t kStreamBuffer = 0x25A7D000;  // two halves of 0x1000 bytes
constexpr uint32_t kHalfBytes = 0x1000;
constexpr uint32_t kPlayedHalf = 0x25A007A0;    // the half the driver plays
constexpr uint32_t kHalfWords = 1024, kStepWords = 64;
constexpr uint32_t kPauseEffect = 31;
constexpr uint32_t kFadeIndex = 0x060AAAD9, kFadePeriod = 0x060AAADA, kFadeTimer = 0x060AAADC;
constexpr uint32_t kFadeLevels = 0x060173A4;  // a 0 level ends the fade
constexpr uint32_t kSongBanks = 0x06017410, kSongLists = 0x060173F8;
constexpr uint32_t kCourseSongLists = 0x00298F78;  // + 16 with the sound option
constexpr uint32_t kCourseSongBanks = 0x06017450;
constexpr uint32_t kReplayArchive = 0x00299080, kReplayCommonArchive = 0x0029908C;
constexpr uint32_t kReplayCourseArchives = 0x0029909C;
constexpr uint32_t kPieceTableA = 0x002990D8, kPieceTableB = 0x00299164;
constexpr uint32_t kPieces = 0x060AFE6C;  // four addresses of piece table entries
constexpr uint32_t kPieceByScore = 0x06017974;
constexpr uint32_t kCourseTimes = 0x060B05B8;
constexpr uint32_t kThresholdsOneLap = 0x060178F4, kThresholds = 0x06017934;
constexpr uint32_t kLapCount = 0x060AA006;
constexpr uint32_t kNoFourthPiece = 0x060AA82A;  // bit 0
constexpr uint32_t kLoadArchiveOnce = 0x060AA82C;
constexpr uint32_t kReplayEffect = 84;

void start_volume_fade(uint32_t index, uint32_t period) {
  orv::Machine& m = orv::Machine::instance();
  m.write8(kVolumeFadeOn, 1);
  m.write8(kFadeIndex, index);
  m.write16(kFadePeriod, period);
  m.write16(kFadeTimer, 1);
}

// Clears the stream's four state bytes (the request too) and makes it idle.
void reset_stream() {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kStreamRunning, 0);
  m.write32(kStreamStep, kStreamIdle);
}

// The stop step: once the driver has taken the last block, the stop command into slot 0.
void stream_stop_step() {
  orv::Machine& m = orv::Machine::instance();
  if (sound_busy()) return;
  m.write8(kStreamRunning, 0);
  m.write32(kStreamStep, kStreamIdle);
  m.write32(kCommandSlots, m.read32(kStreamStopWord));
  raise_sound_busy();
}

// Template 6 with the full level, then everything queued sent after waiting for the driver.
void send_full_level() {
  f_06016f3c(0, 127, 0);
  f_060175a4();
}

int32_t game_mode() { return orv::sext16(orv::Machine::instance().read16(kGameMode)); }
uint32_t course() { return orv::Machine::instance().read16(kCourseNumber); }

// A replay music piece: the archive named by the entry its word points at, when there is one.
void load_piece(uint32_t n) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t piece = m.read32(kPieces + 4 * n);
  if (piece != 0) f_0600f354(m.read32(piece));
}

// Once the driver has taken the last block: the stream runs, the start command into slot 0.
void stream_send_start(uint32_t next) {
  orv::Machine& m = orv::Machine::instance();
  if (sound_busy()) return;
  m.write8(kStreamRunning, 1);
  m.write32(kStreamStep, next);
  for (uint32_t i = 0; i < 12; i += 4) m.write32(kCommandSlots + i, m.read32(kStreamStartCommand + i));
  raise_sound_busy();
}

uint32_t half_end(uint32_t half) { return kStreamBuffer + kHalfBytes * (half + 1); }

bool at_half_end() {
  orv::Machine& m = orv::Machine::instance();
  return m.read32(kStreamDestination) == half_end(m.read8(kStreamHalf));
}

bool driver_plays_filled_half() {
  orv::Machine& m = orv::Machine::instance();
  return m.read8(kPlayedHalf) == m.read8(kStreamHalf);
}

// At the end of the half being filled: once the driver plays it, filling goes on in the other
// half. Returns whether it does.
// deviation: the guest spins until the driver reaches the half; the driver moves on only in the
// field's sound step, so the step returns and tries again at the next field.
bool turn_half() {
  orv::Machine& m = orv::Machine::instance();
  if (!driver_plays_filled_half()) return false;
  const uint32_t half = m.read8(kStreamHalf);
  m.write8(kStreamHalf, half ^ 1);
  m.write32(kStreamDestination, half == 1 ? kStreamBuffer : kStreamBuffer + kHalfBytes);
  return true;
}

void zero_words(uint32_t at, uint32_t count) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < count; ++i) m.write32(at + 4 * i, 0);
}

void pad_stream() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t at = m.read32(kStreamDestination);
  zero_words(at, kStepWords);
  m.write32(kStreamDestination, at + 4 * kStepWords);
}

// Copies count words of the stream into the buffer. A chunk with no more words left than the
// count is used up and the rest comes from the next chunk of the list; when the list ends, the
// rest is zeros and the stream goes on with end_step.
// deviation: a next chunk shorter than the rest would leave the guest a negative count of words
// left; the copy takes further chunks until the count is met or the list ends.
void copy_stream_words(uint32_t count, uint32_t end_step) {
  orv::Machine& m = orv::Machine::instance();
  uint32_t source = m.read32(kStreamSource), left = m.read32(kStreamWordsLeft);
  const uint32_t destination = m.read32(kStreamDestination);
  uint32_t at = destination, rest = count;
  const auto copy = [&](uint32_t words) {
    for (uint32_t i = 0; i < words; ++i) m.write32(at + 4 * i, m.read32(source + 4 * i));
    source += 4 * words;
    at += 4 * words;
    left -= words;
    rest -= words;
  };
  if (left > rest) {
    copy(rest);
  } else {
    copy(left);
    for (;;) {
      const uint32_t chunk = (m.read8(kStreamChunk) + 4) & 0xFF;
      m.write8(kStreamChunk, chunk);
      const uint32_t descriptor = m.read32(m.read32(kStreamList) + chunk);
      if (descriptor == 0) {
        m.write32(kStreamStep, end_step);
        zero_words(at, rest);
        break;
      }
      source = m.read32(descriptor);
      left = m.read32(descriptor + 4);
      if (left >= rest) {
        copy(rest);
        break;
      }
      copy(left);
    }
  }
  m.write32(kStreamSource, source);
  m.write32(kStreamWordsLeft, left);
  m.write32(kStreamDestination, destination + 4 * count);
}

// After the padded data: zeros until the end of the half while the driver plays the other one;
// once it reaches the half being filled, the stream stops.
void stream_pad_to_last_half() {
  orv::Machine& m = orv::Machine::instance();
  if (driver_plays_filled_half()) {
    f_060172e8();
    return;
  }
  if (!at_half_end()) {
    pad_stream();
    return;
  }
  m.write32(kStreamStep, kStreamLastHalf);
  if (driver_plays_filled_half()) f_060172e8();
}

void stream_last_half() {
  if (driver_plays_filled_half()) f_060172e8();
}

// The template and effect queues' contents placed in the slots and handed to the driver.
void place_queues() {
  f_06016f70();
  f_06016fd0();
  raise_sound_busy();
}

}  // namespace

void f_0601704c(uint32_t word) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = m.read16(SoundQueues::kRequestCount);
  if (count >= SoundQueues::kMaxRequests) return;
  m.write16(SoundQueues::kRequestCount + 2 + 2 * count, word);
  m.write16(SoundQueues::kRequestCount, count + 1);
}

void f_06017080() { reset_stream(); }

// A requested stream starts when none runs; a running one is stopped first and the request
// stays for a later check.
void f_0601708c() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t n = m.read8(kStreamRequest);
  if (n == 0) return;
  if (m.read8(kStreamRunning) != 0) {
    f_060172e8();
    return;
  }
  const uint32_t list = m.read32(kStreamLists + 4 * n);
  const uint32_t descriptor = m.read32(list);
  m.write32(kStreamList, list);
  m.write32(kStreamSource, m.read32(descriptor));
  m.write32(kStreamWordsLeft, m.read32(descriptor + 4));
  m.write32(kStreamStep, kStreamStart);
  m.write32(kStreamDestination, kStreamBuffer);
  m.write32(kStreamRunning, 0);
}

// One field of the stream, run by the V-Blank-OUT handler: the steps inside this routine run here,
// the others are called at their guest addresses.
void f_060170c4() {
  const uint32_t step = orv::Machine::instance().read32(kStreamStep);
  switch (step) {
    case kStreamIdle: break;
    case kStreamSend: stream_send_start(kStreamFill); break;
    case kStreamPadToLast: stream_pad_to_last_half(); break;
    case kStreamLastHalf: stream_last_half(); break;
    case kStreamStopStep: stream_stop_step(); break;
    default: call_guest(step); break;
  }
}

// The first half filled at once; the start command follows at the next field.
void f_060170d0() {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kStreamStep, kStreamSend);
  copy_stream_words(kHalfWords, kStreamShortStart);
  m.write8(kStreamHalf, 1);
}

// 64 words a field, in step with the half the driver plays.
void f_06017164() {
  if (at_half_end() && !turn_half()) return;
  copy_stream_words(kStepWords, kStreamPad);
}

// The data has ended: zeros to the end of the half, then on to the last half.
void f_060171f4() {
  orv::Machine& m = orv::Machine::instance();
  if (!at_half_end()) {
    pad_stream();
    return;
  }
  if (turn_half()) m.write32(kStreamStep, kStreamPadToLast);
}

// The data ended within the first half: the start command, then the padding.
void f_0601727c() { stream_send_start(kStreamPadToLast); }

void f_060172e8() {
  orv::Machine::instance().write32(kStreamStep, kStreamStopStep);
  stream_stop_step();
}

void f_0601734c(uint32_t period) { start_volume_fade(6, period); }

void f_06017360(uint32_t period) { start_volume_fade(7, period); }

// One frame of the fade: every period frames the next lower level is sent, the 0 level last.
void f_06017374() {
  orv::Machine& m = orv::Machine::instance();
  if (m.read8(kVolumeFadeOn) == 0) return;
  const uint32_t timer = (m.read16(kFadeTimer) - 1) & 0xFFFF;
  m.write16(kFadeTimer, timer);
  if (timer != 0) return;
  const uint32_t index = (m.read8(kFadeIndex) - 1) & 0xFF;
  m.write8(kFadeIndex, index);
  const uint32_t level = m.read8(kFadeLevels + index);
  if (level != 0) m.write16(kFadeTimer, m.read16(kFadePeriod));
  else m.write8(kVolumeFadeOn, 0);
  f_06016fa4(level);
}

// Starts a song (its archives unless already loaded) and an effect when the music flags allow;
// the volume fade stops in every case.
void f_060173ac(uint32_t song, uint32_t effect) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t flags = m.read8(kMusicFlags);
  if (flags & 3) {
    if ((flags & 2) == 0)
      f_06016cf4(m.read8(kSongBanks + song), 3, 9, kCommandTemplates, m.read32(kSongLists + 4 * song));
    if (effect != 0) f_06016fbc(effect);
    m.write8(kMusicFlags, 0);
    send_full_level();
  }
  m.write8(kVolumeFadeOn, 0);
}

// The race sound start: every queue emptied, then the replay sound in pad playback, else the
// course song with the cars' engine samples.
void f_06017418() {
  orv::Machine& m = orv::Machine::instance();
  f_06017454();
  if (m.read8(kRaceKind) == 2) {
    f_06017628();
    return;
  }
  const uint32_t list = kCourseSongLists + 4 * course() + (sound_option() ? 16 : 0);
  f_06016da4(m.read8(kCourseSongBanks + course()), 3, 9, kCommandTemplates, m.read32(list));
  reset_stream();
}

void f_06017454() {
  orv::Machine& m = orv::Machine::instance();
  m.write8(kVolumeFadeOn, 0);
  m.write32(SoundQueues::kTemplateCount, 0);
  m.write32(SoundQueues::kEffectCount, 0);
  m.write32(SoundQueues::kRequestCount, 0);
}

void f_06017474() {
  orv::Machine& m = orv::Machine::instance();
  f_060174a8(0x03000000);
  f_0600f7be();
  m.write32(kEngineWords1, 0);
  m.write32(kEngineWords2, 0);
  if (m.read8(kRaceKind) == 2) {
    f_06016f10(23);
    f_060175a4();
  }
}

// One command to every sequence player, the player number in byte +2. Outside pad playback the
// first slot starts the pause effect and seven players follow.
void f_060174a8(uint32_t word) {
  orv::Machine& m = orv::Machine::instance();
  sound_driver_wait(0);
  uint32_t slot = kCommandSlots;
  if (m.read8(kRaceKind) != 2) {
    write_effect_slot(slot, kPauseEffect);
    slot += kSlotSize;
  }
  for (uint32_t player = 1; slot < kCommandSlotsEnd; ++player, slot += kSlotSize) m.write32(slot, word + 0x100 * player);
  raise_sound_busy();
}

// Continues the sound after a pause: the players, the CD, and the race sounds again.
void f_060174ec() {
  orv::Machine& m = orv::Machine::instance();
  f_060174a8(0x04000000);
  f_0600f7e4();
  if (m.read8(kRaceKind) == 2) {
    f_06016f10(24);
    f_060175a4();
  } else {
    f_06016928();
  }
}

// Stops the race sound: the level templates and template 22 into the slots (the queues keep
// their effects and requests), then the stream reset.
void f_06017514() {
  if (sound_driver_wait(kSoundWaitTries)) {
    f_06016fa4(192);
    f_06016f10(22);
    f_06016f70();
    raise_sound_busy();
  }
  reset_stream();
}

void f_0601753c() {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kEngineWords1, 0);
  m.write32(kEngineWords2, 0);
}

void f_06017548() {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kEngineWords1, 69);
  m.write32(kEngineWords1 + 4, 0);
  m.write32(kEngineWords2, 69);
}

uint32_t f_06017580() {
  if (second_half() != 0 || sound_busy()) return 0;
  f_0601708c();
  place_queues();
  return 0;
}

void f_060175a4() {
  if (sound_driver_wait(kSoundWaitTries)) place_queues();
}

void f_060176e8(uint32_t n) { f_06016d70(n, kCommandTemplates); }

// The replay sound of a race of recorded pads: on the first course (or outside the championship)
// sound data set 0 with the replay archives and pieces, elsewhere in the championship the
// archives alone.
void f_06017628() {
  orv::Machine& m = orv::Machine::instance();
  m.write8(kLoadArchiveOnce, 1);
  const bool championship = game_mode() == 0;
  if (championship && course() != 0) {
    f_0601770c();
    return;
  }
  f_06016c3c(0);
  f_060176e8(23);
  f_060176e8(1);
  m.write8(kCommandTemplates + kTemplateSize * 4 + 2, 8);
  f_060176e8(4);
  if (championship) f_0601770c();
  else f_06017764();
  f_06016d90();
  f_060176e8(3);
  f_060176e8(9);
  f_060176e8(24);
  m.write8(SoundQueues::kTemplateCount, 0);
  m.write8(SoundQueues::kEffectCount, 0);
  if (!championship && course() != 0) f_06016fbc(kReplayEffect);
  m.write8(kMusicFlags, 0);
  send_full_level();
}

void f_0601770c() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t c = course();
  if (c == 0) {
    f_0600f354(kReplayArchive);
    f_0601779c();
    load_piece(0);
    load_piece(1);
  } else if (c == 2) {
    load_piece(2);
  } else if (c == 3) {
    load_piece(3);
  }
  f_0600f354(m.read32(kReplayCourseArchives + 4 * c));
}

void f_06017764() {
  f_0600f354(kReplayCommonArchive);
  f_0600f354(orv::Machine::instance().read32(kReplayCourseArchives + 4 * course()));
}

// The four replay pieces from each course's count and time: a piece equal to the one before moves
// on by two, and none goes above 7.
void f_0601779c() {
  orv::Machine& m = orv::Machine::instance();
  int32_t piece[4];
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t score = f_0601785a(i, f_0601783c(kCourseCounts - 0x060AFE00 + i));
    piece[i] = int8_t(m.read8(kPieceByScore + score));
  }
  for (uint32_t i = 1; i < 4; ++i)
    if (piece[i] == piece[i - 1]) piece[i] += 2;
  for (int32_t& p : piece) p = std::min(p, 7);
  m.write32(kPieces, kPieceTableA + 4 * uint32_t(piece[0]));
  m.write32(kPieces + 4, kPieceTableB + 4 * uint32_t(piece[1]));
  m.write32(kPieces + 8, kPieceTableA + 4 * uint32_t(piece[2]));
  m.write32(kPieces + 12, (m.read8(kNoFourthPiece) & 1) ? 0 : kPieceTableB + 4 * uint32_t(piece[3]));
}

// The score base of a course's count byte: 7 for none, 5 up to 3 (or negative), 3 up to 7, else 1.
uint32_t f_0601783c(uint32_t offset) {
  const int32_t count = int8_t(orv::Machine::instance().read8(0x060AFE00 + offset));
  if (count == 0) return 7;
  if (count <= 3) return 5;
  if (count <= 7) return 3;
  return 1;
}

// The base plus the course's time bonus: 10, 6 or 2 by the first of its three thresholds that the
// time does not pass, else 0.
uint32_t f_0601785a(uint32_t course_index, uint32_t base) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t time = int32_t(m.read32(kCourseTimes + 4 * course_index));
  const uint32_t thresholds = (m.read16(kLapCount) == 1 ? kThresholdsOneLap : kThresholds) + 16 * course_index;
  constexpr uint32_t kBonus[3] = {10, 6, 2};
  for (uint32_t i = 0; i < 3; ++i)
    if (int32_t(m.read32(thresholds + 4 * i)) >= time) return base + kBonus[i];
  return base;
}

void f_0601798c() { issue_wenk_command(25); }

GuestWord f_060179e0() {
  const bool ready = orv::Machine::instance().read8(PeripheralWork::kModeZeroReady) != 0;
  return {ready ? PeripheralWork::kModeZeroBytes : 0};
}

void f_06017a08() { issue_wenk_command(2); }

void f_06017a2e() { issue_wenk_command(3); }

void f_06017a5c() { issue_wenk_command(6); }

void f_06017a82() { issue_wenk_command(7); }

// Second-processor set-up: on-chip registers, the slave's entry vector (its entry routine never
// runs in the port), an idle mailbox and the seven words of the slave's vector block.
uint32_t f_06017b28() {
  orv::Machine& m = orv::Machine::instance();
  m.write16(0xFFFFFEE2, 0);
  m.write16(0xFFFFFE60, 0);
  m.write8(0xFFFFFE10, 1);
  m.write32(0x06000250, 0x06017AB0);
  m.write32(SlaveMailbox::kJob, 0);
  for (uint32_t i = 0; i < 7; ++i) m.write32(0x06000410 + 4 * i, m.read32(0x06017CE4 + 4 * i));
  m.write32(SlaveMailbox::kJob, 0);
  return 0;
}

// Starts a second-CPU job: the job's address into the mailbox, then the job runs to its end.
void f_06017b90(uint32_t job) {
  orv::Machine::instance().write32(SlaveMailbox::kJob, job);
  run_slave_job(job);
}

// Returns 0 and does nothing else. Also at 0x06038c4c.
uint32_t f_06017bac() { return 0; }

// Resets slot 0 of the running CPU's matrix stack (the view matrix) to identity.
uint32_t f_06017d18() {
  const uint32_t slot0 = running_matrix_stack();
  f_06017d24(slot0);
  return slot0;
}

// Identity: 1.0 at elements 0, 5 and 10, all else 0.
void f_06017d24(uint32_t m) {
  const GuestRecord matrix = near_record(m, Matrix34::kSize);
  for (uint32_t i = 0; i < 12; ++i) matrix.write32(4 * i, i % 5 == 0 ? 0x10000 : 0);
}

// Pushes: copies the matrix into the next slot of its stack.
void f_06017d4c(uint32_t m) { f_06017d4e(m, m); }

// Copies the source matrix into the slot after m.
void f_06017d4e(uint32_t m, uint32_t source) { f_06017d88(source, m + Matrix34::kSize); }

// Copies a matrix, 12 longs upward.
void f_06017d88(uint32_t source, uint32_t destination) {
  orv::Machine& mm = orv::Machine::instance();
  for (uint32_t i = 0; i < 12; ++i) mm.write32(destination + 4 * i, mm.read32(source + 4 * i));
}

// Translates by (x, y, z) in the matrix's own frame: t[i] += (row i . (x, y, z)) >> 16.
void f_06017dbc(uint32_t m, uint32_t x, uint32_t y, uint32_t z) {
  const GuestRecord matrix = near_record(m, Matrix34::kSize);
  for (uint32_t row = 0; row < 3; ++row) {
    const uint32_t r = Matrix34::element(row, 0), t = Matrix34::translation(row);
    matrix.write32(t, uint32_t(translated_row(int32_t(matrix.read32(r)), int32_t(matrix.read32(r + 4)),
                                              int32_t(matrix.read32(r + 8)), int32_t(matrix.read32(t)), int32_t(x),
                                              int32_t(y), int32_t(z))));
  }
}

// Translates by the vector at an address.
void f_06017dd0(uint32_t m, uint32_t vector) {
  orv::Machine& mm = orv::Machine::instance();
  f_06017dbc(m, mm.read32(vector + Vector3::kX), mm.read32(vector + Vector3::kY), mm.read32(vector + Vector3::kZ));
}

// Scales the three columns by sx, sy and sz.
void f_06017ebc(uint32_t m, uint32_t sx, uint32_t sy, uint32_t sz) {
  orv::Machine& mm = orv::Machine::instance();
  const uint32_t scale[3] = {sx, sy, sz};
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t column = 0; column < 3; ++column) {
      const uint32_t at = m + Matrix34::element(row, column);
      mm.write32(at, uint32_t(orv::fx_mul(int32_t(mm.read32(at)), int32_t(scale[column]))));
    }
  }
}

// Mirrors in x: negates column 0.
void f_06017f34(uint32_t m) {
  orv::Machine& mm = orv::Machine::instance();
  for (uint32_t row = 0; row < 3; ++row) {
    const uint32_t at = m + Matrix34::element(row, 0);
    mm.write32(at, orv::neg32(mm.read32(at)));
  }
}

// Rotates about x by a 16.16 radian angle, from the sine table.
void f_06017f70(uint32_t m, uint32_t radians) { f_06017f76(m, table_turns(radians)); }

// Rotates about x by a turn-unit angle, from the sine table.
void f_06017f76(uint32_t m, uint32_t turns) {
  const SineCosine sc = table_sine_cosine(turn_offset(turns));
  rotate_matrix_columns(m, sc.sine, sc.cosine, Axis::x);
}

// Rotates about y by radians, table.
void f_06017fbc(uint32_t m, uint32_t radians) { f_06017fc2(m, table_turns(radians)); }

// Rotates about y by turns, table.
void f_06017fc2(uint32_t m, uint32_t turns) {
  const SineCosine sc = table_sine_cosine(turn_offset(turns));
  rotate_matrix_columns(m, sc.sine, sc.cosine, Axis::y);
}

}  // namespace kelvarn::game
