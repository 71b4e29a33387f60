// page_06018000.cpp: routines at 0x06018000-0x06018fff.
#include "game/port/page_06018000.h"

#include <algorithm>

#include "game/command_table.h"
#include "game/geometry_records.h"
#include "game/matrix_rotation.h"
#include "game/port/page_0601b000.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The depth buckets of the work record's GeometryArea, bucket by bucket of its lane.
class AreaBuckets {
 public:
  explicit AreaBuckets(uint32_t work)
      : m_(orv::Machine::instance()),
        area_(m_.read32(work + kWorkArea)),
        lists_(m_.read32(area_ + GeometryArea::kListBase)),
        counts_(m_.read32(area_ + GeometryArea::kCountBase)) {}

  bool full(uint32_t bucket) const { return orv::sext8(m_.read8(counts_ + 2 * bucket)) == 2 * kBucketEntries; }

  // Appends the command number to the bucket's list and counts it in the area.
  void insert(uint32_t bucket, uint32_t number) {
    const uint32_t count = m_.read8(counts_ + 2 * bucket);
    m_.write16(lists_ + 32 * bucket + count, number);
    m_.write8(counts_ + 2 * bucket, count + 2);
    const uint32_t inserted = area_ + GeometryArea::kInserted;
    m_.write16(inserted, m_.read16(inserted) + 1);
  }

 private:
  orv::Machine& m_;
  uint32_t area_, lists_, counts_;
};

}  // namespace

// Rotates about z by radians, table.
void f_0601800c(uint32_t m, uint32_t radians) { f_06018012(m, table_turns(radians)); }

// Rotates about z by turns, table.
void f_06018012(uint32_t m, uint32_t turns) {
  const SineCosine sc = table_sine_cosine(turn_offset(turns));
  rotate_matrix_columns(m, sc.sine, sc.cosine, Axis::z);
}

// Writes the table sine and cosine (16.16) of a turn-unit angle to two longs.
void f_06018058(uint32_t turns, uint32_t output) {
  orv::Machine& m = orv::Machine::instance();
  const SineCosine sc = table_sine_cosine(turn_offset(turns));
  m.write32(output, uint32_t(sc.sine));
  m.write32(output + 4, uint32_t(sc.cosine));
}

// Rotates about x by radians with the polynomial sine and cosine.
void f_060180f8(uint32_t m, uint32_t radians) {
  rotate_matrix_columns(m, int32_t(f_0601b6b4(radians)), int32_t(f_0601b6b0(radians)), Axis::x);
}

// Rotates about y, polynomial.
void f_06018118(uint32_t m, uint32_t radians) {
  rotate_matrix_columns(m, int32_t(f_0601b6b4(radians)), int32_t(f_0601b6b0(radians)), Axis::y);
}

// Rotates about z, polynomial.
void f_06018138(uint32_t m, uint32_t radians) {
  rotate_matrix_columns(m, int32_t(f_0601b6b4(radians)), int32_t(f_0601b6b0(radians)), Axis::z);
}

// Clears the whole command table.
void f_060181b8() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t a = kCommandTable; a < kCommandTable + kCommandTableBytes; a += 4) m.write32(a, 0);
}

// Enters a command into the bucket of its depth (2048 depth units a bucket), or the next farther
// one when that is full; 0 when both are full.
bool f_06018ebc(uint32_t work, uint32_t number, uint32_t depth) {
  AreaBuckets buckets(work);
  uint32_t bucket = depth >> 11;
  // deviation: the guest indexes past its 4096 buckets for depths of 0x800000 and more (a negative
  // depth lands in the second CPU's counts); such a bucket, and a spill past the last, count as full.
  if (bucket >= kBucketsPerLane) return false;
  if (buckets.full(bucket)) {
    if (++bucket >= kBucketsPerLane || buckets.full(bucket)) return false;
  }
  buckets.insert(bucket, number);
  return true;
}

// Enters a command into the first bucket with room at or beyond its depth's.
void f_06018ef8(uint32_t work, uint32_t number, uint32_t depth) {
  AreaBuckets buckets(work);
  // deviation: the guest search has no end; it starts at the last bucket at most and drops the
  // command when every bucket from there to the last is full.
  uint32_t bucket = std::min<uint32_t>(depth >> 11, kBucketsPerLane - 1);
  while (buckets.full(bucket))
    if (++bucket >= kBucketsPerLane) return;
  buckets.insert(bucket, number);
}

}  // namespace kelvarn::game
