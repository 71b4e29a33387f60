// page_06015000.cpp: routines at 0x06015000-0x06015fff.
#include "game/port/page_06015000.h"

#include <array>
#include <initializer_list>
#include <string>

#include "game/bpe_blocks.h"
#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06013000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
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
  MemoryPairs(uint32_t input, uint32_t length, PackedWordOutput& out)
      : BytePairBlocks(length, out), input_(input) {}

  // The end test comes before each block's first count byte.
  void run() {
    while (remaining() != 0) decode_block(next_byte());
  }

 private:
  uint8_t fetch() override { return uint8_t(orv::Machine::instance().read8(input_++)); }
  bool stack_empty() const override { return depth_ == 0; }

  // deviation: the game's 256-byte stack wraps; no table without a cycle nests that deep, so the
  // run stops instead of expanding for ever.
  void push(uint8_t byte) override {
    if (depth_ == stack_.size()) raise_port_fatal(0x06015870, "byte-pair table nests deeper than its 256-byte stack");
    stack_[depth_++] = byte;
  }

  uint8_t pop() override { return stack_[--depth_]; }

  uint32_t input_;
  std::array<uint8_t, 256> stack_{};
  size_t depth_ = 0;
};

}  // namespace

// Memory decoder: L at the source, then the blocks; an unpaired last byte is written as a word.
// deviation: the game reads on through whatever follows; packed data said to run past the end of
// its RAM region is corrupt, and a huge L would read mirrored memory for hours, so the run stops.
uint32_t f_06015870(uint32_t source, uint32_t destination, uint32_t parameter) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t length = m.read32(source);
  if (length > 0xFFFFFFFBu || !m.host_pointer(source, 4 + length))
    raise_port_fatal(0x06015870, "packed data of " + std::to_string(length) + " bytes runs past the end of its RAM region");
  PackedWordOutput out(0x06015870, destination, uint16_t(parameter), 0);
  MemoryPairs(source + 4, length, out).run();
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
