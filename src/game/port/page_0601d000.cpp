// page_0601d000.cpp: routines at 0x0601d000-0x0601dfff.
#include "game/port/page_0601d000.h"

#include "game/call_guest.h"
#include "game/port_stop.h"
#include "game/sh2_onchip.h"
#include "game/slave_jobs.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kMasterArea = 0x060D1400;  // the master CPU's GeometryArea
constexpr uint32_t kSlaveArea = 0x060D1C00;   // the second CPU's
constexpr uint32_t kCellRowPitch16 = 128;
constexpr uint32_t kCellRowPitch32 = 256;

// Rows of KEX2 cells: each cell is base + the next source cell, row after row. The row count
// runs down after each row (at least 1); a width of 0 or less writes nothing in a row.
void write_cell_rows(uint32_t routine, uint32_t source, uint32_t destination, uint32_t base, int32_t width,
                     uint32_t rows, uint32_t cell_bytes) {
  require_loop_count(routine, rows, "count");
  if (width <= 0) return;  // the remaining rows would write nothing
  orv::Machine& m = orv::Machine::instance();
  const uint32_t pitch = cell_bytes == 2 ? kCellRowPitch16 : kCellRowPitch32;
  for (uint32_t row = destination; rows != 0; --rows, row += pitch) {
    for (int32_t i = 0; i < width; ++i, source += cell_bytes) {
      const uint32_t at = row + uint32_t(i) * cell_bytes;
      if (cell_bytes == 2) m.write16(at, base + m.read16(source));
      else m.write32(at, m.read32(source) + base);
    }
  }
}

// Fills h rows of w cells with one value; a packed size holds w in its high and h in its low
// 16 bits, each signed.
void fill_cell_rows(uint32_t value, uint32_t destination, int32_t width, uint32_t rows, uint32_t cell_bytes) {
  if (width <= 0) return;
  orv::Machine& m = orv::Machine::instance();
  const uint32_t pitch = cell_bytes == 2 ? kCellRowPitch16 : kCellRowPitch32;
  for (uint32_t row = destination; rows != 0; --rows, row += pitch) {
    for (int32_t i = 0; i < width; ++i) {
      const uint32_t at = row + uint32_t(i) * cell_bytes;
      if (cell_bytes == 2) m.write16(at, value);
      else m.write32(at, value);
    }
  }
}

// One RGB555 blend: per channel A + (B - A) x t / 65536, t a 16.16 factor.
uint32_t blend555(uint32_t a, uint32_t b, int32_t t) {
  uint32_t out = 0;
  for (uint32_t g : {0x7C00u, 0x03E0u, 0x001Fu}) {
    const int64_t ca = a & g;
    const int64_t c = ca + (((int64_t(b & g) - ca) * t) >> 16);
    out |= uint32_t(c) & g;
  }
  return out;
}

// A 32-bit compare of wrapped 32-bit sums, as the SH-2's CMP/GE does.
bool le32(uint32_t a, uint32_t b) { return int32_t(a) <= int32_t(b); }

}  // namespace

// Runs a DMA list: each entry's copy until an entry whose source is 0 or negative.
void f_0601d624(uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t e = list;; e += DmaListEntry::kSize) {
    const uint32_t source = m.read32(e + DmaListEntry::kSource);
    if (int32_t(source) <= 0) return;
    f_0601d644(source, m.read32(e + DmaListEntry::kDestination), m.read32(e + DmaListEntry::kWords));
  }
}

// Copies words with DMA channel 0 (done at once) and leaves the channel's registers as the
// transfer would: addresses past the areas, count 0, channel off. Then purges the cache.
uint32_t f_0601d644(uint32_t source, uint32_t destination, uint32_t words) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kSar0, source);
  m.write32(kDar0, destination);
  m.write32(kTcr0, words);
  m.write32(kChcr0, 0x5A01);  // both addresses incrementing, 32-bit units, auto request, enabled
  if (m.read32(kDmaor) & 2) m.write32(kDmaor, 0);  // clear a pending address error
  m.write32(kDmaor, 1);
  for (uint32_t i = 0; i < words; ++i) m.write32(destination + 4 * i, m.read32(source + 4 * i));
  m.write32(kSar0, source + 4 * words);
  m.write32(kDar0, destination + 4 * words);
  m.write32(kTcr0, 0);
  m.write32(kChcr0, m.read32(kChcr0) | 2);  // transfer end, which the guest then waits for
  m.write32(kChcr0, 0);
  purge_cache();
  return kCachePurgeEnable;
}

// Copies bytes upward; returns the last byte copied, sign-extended.
uint32_t f_0601d674(uint32_t source, uint32_t destination, uint32_t bytes) {
  require_loop_count(0x0601d674, bytes, "count");
  orv::Machine& m = orv::Machine::instance();
  uint32_t b = 0;
  do {
    b = m.read8(source++);
    m.write8(destination++, b);
  } while (--bytes != 0);
  return uint32_t(orv::sext8(b));
}

// Copies 32-bit words upward; returns the last word copied.
uint32_t f_0601d694(uint32_t source, uint32_t destination, uint32_t words) {
  require_loop_count(0x0601d694, words, "count");
  orv::Machine& m = orv::Machine::instance();
  uint32_t w = 0;
  do {
    w = m.read32(source);
    m.write32(destination, w);
    source += 4;
    destination += 4;
  } while (--words != 0);
  return w;
}

// Fills 32-bit words.
void f_0601d6bc(uint32_t value, uint32_t destination, uint32_t words) {
  require_loop_count(0x0601d6bc, words, "count");
  orv::Machine& m = orv::Machine::instance();
  do {
    m.write32(destination, value);
    destination += 4;
  } while (--words != 0);
}

// The game's random number: seed = seed x 5 + 13623.
uint32_t f_0601d6cc() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t seed = m.read32(kRandomSeed) * 5 + 13623;
  m.write32(kRandomSeed, seed);
  return seed;
}

// A BCD byte as a plain number; digits above 9 are not tested.
uint32_t f_0601d740(uint8_t bcd) { return uint32_t(bcd >> 4 & 0xF) * 10 + (bcd & 0xF); }

// The frame's polygon statistics: both CPUs' counters and their sums.
void f_0601d756() {
  purge_cache();
  orv::Machine& m = orv::Machine::instance();
  const uint32_t master_first = m.read16(kMasterArea + 0xAA), slave_first = m.read16(kSlaveArea + 0xAA);
  const uint32_t master_second = m.read16(kMasterArea + 0x86), slave_second = m.read16(kSlaveArea + 0x86);
  const uint32_t master_third = m.read16(kMasterArea + 0xA8), slave_third = m.read16(kSlaveArea + 0xA8);
  m.write16(0x060D0034, master_first + slave_first);
  m.write16(0x060D0036, master_second + slave_second);
  m.write16(0x060D0038, master_first);
  m.write16(0x060D003A, master_second);
  m.write16(0x060D003C, slave_first);
  m.write16(0x060D003E, slave_second);
  m.write16(0x060D0040, master_third + slave_third);
}

// Whether an object's origin, with a radius of size / 2, lies in the view window and its depth
// within 1 to 0xF9FFFF.
bool f_0601d8d4(uint32_t matrix, uint32_t size) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t z = m.read32(matrix + 44);
  if (z - 1 > 0xF9FFFE) return false;
  const int64_t focal = orv::sext16(m.read16(kMasterArea + 0x8C));
  int64_t k = (int64_t(uint64_t(focal) << 32) + 1) / int32_t(z);
  k = k > INT32_MAX ? INT32_MAX : k < INT32_MIN ? INT32_MIN : k;
  const uint32_t half_screen = m.read32(kMasterArea + 0x18);
  const uint32_t hw = uint32_t(orv::sext16(half_screen >> 16));
  const uint32_t hh = uint32_t(orv::sext16(half_screen));
  const uint32_t px = uint32_t((int64_t(int32_t(m.read32(matrix + 12))) * k) >> 32);
  const uint32_t py = uint32_t((int64_t(int32_t(m.read32(matrix + 28))) * k) >> 32);
  const uint32_t r = uint32_t((int64_t(size >> 1) * k) >> 32);
  return le32(px - r, hw) && le32(0u - hw, px + r) && le32(py - r, hh) && le32(0u - hh, py + r);
}

// 16-bit cell map from a block: +0 width, +2 height (signed 16-bit), then the cells.
void f_0601d938(uint32_t block, uint32_t destination, uint32_t base) {
  orv::Machine& m = orv::Machine::instance();
  write_cell_rows(0x0601d938, block + 4, destination, base, orv::sext16(m.read16(block)),
                  uint32_t(orv::sext16(m.read16(block + 2))), 2);
}

// 16-bit cell map of rows x width cells from the cells at the source.
void f_0601d93c(uint32_t cells, uint32_t destination, uint32_t base, uint32_t rows, uint32_t width) {
  write_cell_rows(0x0601d93c, cells, destination, base, int32_t(width), rows, 2);
}

// 32-bit cell map from a block: +0 width, +2 height, then 32-bit cells.
void f_0601d964(uint32_t block, uint32_t destination, uint32_t base) {
  orv::Machine& m = orv::Machine::instance();
  write_cell_rows(0x0601d964, block + 4, destination, base, orv::sext16(m.read16(block)),
                  uint32_t(orv::sext16(m.read16(block + 2))), 4);
}

// Fills 16-bit cells; a height of 0 or less writes nothing. Leaves the row pitch in r0.
uint32_t f_0601d986(uint32_t value, uint32_t destination, uint32_t packed_size) {
  const int32_t rows = orv::sext16(packed_size);
  if (rows > 0) fill_cell_rows(value, destination, orv::sext16(packed_size >> 16), uint32_t(rows), 2);
  return kCellRowPitch16;
}

// Fills 32-bit cells; the row count runs down after each row.
void f_0601d9a6(uint32_t value, uint32_t destination, uint32_t packed_size) {
  const uint32_t rows = uint32_t(orv::sext16(packed_size));
  require_loop_count(0x0601d9a6, rows, "count");
  fill_cell_rows(value, destination, orv::sext16(packed_size >> 16), rows, 4);
}

// The transform as a second-CPU job with the caller's 12-word block; when the mailbox is busy
// (the caller is itself a job) the transform runs directly.
uint32_t f_0601db20(uint32_t block, uint32_t b, uint32_t c) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read32(SlaveMailbox::kJob) != 0) return call_guest(kSlaveTransform, block, b, c);
  for (uint32_t i = 0; i < 48; i += 4) m.write32(kSlaveParamBlock + i, m.read32(block + i));
  m.write32(SlaveMailbox::kParam0, kSlaveParamBlock);
  m.write32(SlaveMailbox::kParam1, b);
  m.write32(SlaveMailbox::kParam2, c);
  m.write32(SlaveMailbox::kJob, kSlaveJobHandler);
  run_slave_job(kSlaveJobHandler);
  return kSlaveJobHandler;
}

// Blends count RGB555 colours of two tables by a 16.16 factor into a third.
void f_0601db80(uint32_t table_a, uint32_t table_b, uint32_t destination, uint32_t count, uint32_t factor) {
  require_loop_count(0x0601db80, count, "count");
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; count != 0; --count, i += 2)
    m.write16(destination + i, blend555(m.read16(table_a + i), m.read16(table_b + i), int32_t(factor)));
}

// Blends two RGB555 colours by a 16.16 factor: 0 gives A, 65536 gives B.
uint32_t f_0601db9a(uint32_t colour_a, uint32_t colour_b, uint32_t factor) {
  return blend555(colour_a, colour_b, int32_t(factor));
}

// Calls the frame hook when one is set.
void f_0601dbe4() {
  const uint32_t hook = orv::Machine::instance().read32(kFrameHook);
  if (hook != 0) call_guest(hook);
}

}  // namespace kelvarn::game
