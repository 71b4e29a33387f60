// page_0601b000.cpp: routines at 0x0601b000-0x0601bfff.
#include "game/port/page_0601b000.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/call_guest.h"
#include "game/command_table.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/guest_span.h"
#include "game/half_step.h"
#include "game/matrix_rotation.h"
#include "game/car_record.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_0601a000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_0601d000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "game/quirks.h"
#include "game/render_hooks.h"
#include "game/sh2_onchip.h"
#include "game/slave_jobs.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The first entry of the pool whose handler word is 0.
uint32_t first_free_task(uint32_t routine) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t e = kTaskPool; e < kTaskPoolEnd; e += TaskEntry::kSize)
    if (m.read32(e + TaskEntry::kHandler) == 0) return e;
  // deviation: the guest search has no end mark and would run off work RAM.
  raise_port_fatal(routine, "no free task entry (the task pool is full)");
}

// The host bytes of the command table, which every link of a finish walks; the table lies in
// work RAM, which is one RAM image.
uint8_t* command_table() { return orv::Machine::instance().host_pointer(kCommandTable, kCommandTableBytes); }

[[noreturn]] void no_jump_command(uint32_t number) {
  raise_port_fatal(0x0601b074,
                   "no jump command from number " + std::to_string(number) + " to the end of the command table");
}

// Writes the link of the first command at or after the number whose skip or jump bits are set.
void link_group(uint8_t* table, uint32_t number, uint32_t link) {
  // deviation: the guest scan has no end and runs on through memory; it stops at the table's
  // last command.
  for (uint32_t n = number; n <= kLastCommandNumber; n += 4) {
    uint8_t* command = table + 8 * n;
    if (command[Kex1Command::kControl] & kJumpBits) {
      orv::store_be16(command + Kex1Command::kLink, link);
      return;
    }
  }
  no_jump_command(number);
}

// The same, with the usual case (a bucket entry is the last command of its group) tested inline.
inline void link_entry(uint8_t* table, uint32_t number, uint32_t link) {
  if (number <= kLastCommandNumber && (table[8 * number + Kex1Command::kControl] & kJumpBits)) [[likely]]
    orv::store_be16(table + 8 * number + Kex1Command::kLink, link);
  else
    link_group(table, number, link);
}

// The count words of one CPU's depth buckets, word 0 the top one and the others below it; read
// through the host bytes when they lie in one RAM image (the finish reads all 2048 of them every
// frame, and most are zero).
class CountWords {
 public:
  CountWords(uint32_t top, uint32_t words)
      : m_(orv::Machine::instance()),
        top_(top),
        words_(words),
        host_(words <= orv::kWramHSize / 4 ? m_.host_pointer(top - 4 * (words - 1), 4 * words) : nullptr) {}

  uint32_t read(uint32_t i) const { return host_ ? orv::load_be32(at(i)) : m_.read32(top_ - 4 * i); }

  // The words from first on that are not zero, for a block of up to kBlock words: bit j stands
  // for word first + j. Built without a branch per word: the gaps between listed buckets are
  // random, and a scan that stops at each of them mispredicts there.
  uint64_t nonzero_mask(uint32_t first) const {
    const uint32_t n = std::min(kBlock, words_ - first);
    uint64_t mask = 0;
    if (!host_) {
      for (uint32_t j = 0; j < n; ++j) mask |= uint64_t(read(first + j) != 0) << j;
      return mask;
    }
    uint32_t j = 0;
#if defined(__SSE2__)
    // Sixteen words at a time: the words lie downward in memory, so each vector's four are
    // turned round and the vectors taken from the highest address down; the four compares are
    // then packed to one byte per word.
    const auto listed_words = [this](uint32_t from) {
      const auto* v = reinterpret_cast<const __m128i*>(at(from + 15));
      const __m128i z = _mm_setzero_si128();
      const auto zero = [&](int k) { return _mm_shuffle_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(v + k), z), 0x1B); };
      const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(zero(3), zero(2)), _mm_packs_epi32(zero(1), zero(0)));
      return ~uint32_t(_mm_movemask_epi8(packed)) & 0xFFFF;
    };
    for (; j + 16 <= n; j += 16) mask |= uint64_t(listed_words(first + j)) << j;
#endif
    for (; j < n; ++j) {
      uint32_t word;
      std::memcpy(&word, at(first + j), 4);
      mask |= uint64_t(word != 0) << j;
    }
    return mask;
  }

  // Calls f with the number of every word that is not zero, lowest first, until f returns false.
  template <class F>
  void each_nonzero(F f) const {
    for (uint64_t first = 0; first < words_; first += kBlock)
      for (uint64_t mask = nonzero_mask(uint32_t(first)); mask != 0; mask &= mask - 1)
        if (!f(uint32_t(first) + uint32_t(std::countr_zero(mask)))) return;
  }

  static constexpr uint32_t kBlock = 64;  // words per mask of nonzero_mask

  uint32_t words() const { return words_; }
  // The host bytes of the words, the lowest first, or null.
  const uint8_t* host() const { return host_; }
  // The host bytes of word i (host() not null).
  uint8_t* at(uint32_t i) const { return host_ + 4 * (words_ - 1 - i); }

  // Reads a word and clears it.
  uint32_t take(uint32_t i) {
    const uint32_t word = read(i);
    if (host_) orv::store_be32(at(i), 0);
    else m_.write32(top_ - 4 * i, 0);
    return word;
  }

 private:
  orv::Machine& m_;
  uint32_t top_, words_;
  uint8_t* host_;
};

constexpr uint32_t kAllBytes = 0b1111;
constexpr uint32_t kLane1Bytes = 0b0101;  // the odd count bytes W+3 and W+1
constexpr uint32_t kLane0Bytes = 0b1010;  // the even count bytes W+2 and W+0

// A halved count byte names up to 255 entries of two bytes from its list's start.
constexpr uint64_t kMostEntryBytes = 2 * 0xFF;

// The host bytes of the lists from base (the farthest list), with the entries past the top list
// that its count byte can name, when they all lie in one RAM image (the reads then need no test of
// where an entry lies); else null.
const uint8_t* host_lists(const CountWords& counts, uint32_t base, uint64_t span) {
  const uint64_t reach = span - kBucketListStride + kMostEntryBytes;
  if (!counts.host() || reach > UINT32_MAX) return nullptr;
  return orv::Machine::instance().host_pointer(base, uint32_t(reach));
}

// Links the entries a count word lists (each count byte held twice its entries), byte positions
// lowest first: those of the positions set in SecondBytes extend ends[1], the others ends[0].
// each_entry(byte, entries, f) calls f with the entries of one position's list in order.
template <uint32_t SecondBytes, class EachEntry>
inline void link_word(uint32_t word, uint8_t* table, uint32_t (&ends)[2], EachEntry each_entry) {
  for (word >>= 1; word != 0;) {
    const uint32_t shift = uint32_t(std::countr_zero(word)) & ~7u;
    const uint32_t byte = shift / 8, entries = word >> shift & 0xFF;
    word &= ~(0xFFu << shift);
    const uint32_t chain = SecondBytes >> byte & 1;
    uint32_t end = ends[chain];
    each_entry(byte, entries, [&](uint32_t entry) {
      link_entry(table, end, entry);
      end = entry;
    });
    ends[chain] = end;
  }
}

// Every count word's lists through host bytes (host_lists), a block of counts at a time: top_list
// the host bytes of the top list.
template <uint32_t SecondBytes>
[[gnu::noinline]] void link_host_lists(const CountWords& counts, const uint8_t* top_list, uint32_t stride,
                                       uint8_t* table, uint32_t (&ends)[2]) {
  const size_t word_lists = 4 * size_t(stride);
  for (uint32_t first = 0; first < counts.words(); first += CountWords::kBlock) {
    uint8_t* const block_counts = counts.at(first);
    const uint8_t* const block_lists = top_list - word_lists * first;
    for (uint64_t mask = counts.nonzero_mask(first); mask != 0; mask &= mask - 1) {
      const uint32_t j = uint32_t(std::countr_zero(mask));
      uint8_t* const count = block_counts - 4 * j;
      const uint32_t word = orv::load_be32(count);
      orv::store_be32(count, 0);
      const uint8_t* const list = block_lists - word_lists * j;
      link_word<SecondBytes>(word, table, ends, [&](uint32_t byte, uint32_t entries, auto f) {
        const uint8_t* at = list - size_t(stride) * byte;
        for (const uint8_t* const stop = at + 2 * entries; at != stop; at += 2) f(orv::load_be16(at));
      });
    }
  }
}

// The same through the bus: the lists' span through its host bytes where it lies in one RAM
// image, past it through the accessors.
template <uint32_t SecondBytes>
[[gnu::noinline]] void link_bus_lists(CountWords& counts, const GuestSpan& lists, uint32_t top_list,
                                      uint32_t stride, uint8_t* table, uint32_t (&ends)[2]) {
  counts.each_nonzero([&](uint32_t i) {
    const uint32_t list = top_list - 4 * stride * i;
    link_word<SecondBytes>(counts.take(i), table, ends, [&](uint32_t byte, uint32_t entries, auto f) {
      const uint32_t at = list - stride * byte;
      for (uint32_t e = 0; e < entries; ++e) f(lists.read16(at + 2 * e));
    });
    return true;
  });
}

// Links every listed command of the count words, farthest first, into two chains: the lists of
// the byte positions (0 = least significant) set in second_bytes extend ends[1], the others
// ends[0]. Each count word is cleared as it is read.
template <uint32_t SecondBytes>
void link_bucket_lists(uint32_t routine, uint32_t (&ends)[2], uint32_t top_word, uint32_t top_list,
                       uint32_t stride, uint32_t words) {
  require_loop_count(routine, words, "count word count");
  CountWords counts(top_word, words);
  uint8_t* const table = command_table();
  const uint64_t span = uint64_t(stride) * (4ull * words - 1) + kBucketListStride;
  const uint32_t base = uint32_t(top_list + kBucketListStride - span);
  // The chain ends are kept in locals: the caller's array could lie under the table's bytes for
  // all the compiler knows, and would be reloaded after every link written.
  uint32_t chain_ends[2] = {ends[0], ends[1]};
  if (const uint8_t* lists = host_lists(counts, base, span))
    link_host_lists<SecondBytes>(counts, lists + (span - kBucketListStride), stride, table, chain_ends);
  else
    link_bus_lists<SecondBytes>(counts, GuestSpan(base, span <= orv::kWramLSize ? uint32_t(span) : 0), top_list,
                                stride, table, chain_ends);
  ends[0] = chain_ends[0];
  ends[1] = chain_ends[1];
}

// The first entry of the farthest non-empty list among the byte positions set in bytes, or the
// default. The counts are left as they are.
uint32_t first_listed(uint32_t top_word, uint32_t top_list, uint32_t words, uint32_t bytes, uint32_t none,
                      uint32_t routine) {
  require_loop_count(routine, words, "count word count");
  const CountWords counts(top_word, words);
  uint32_t found = none;
  counts.each_nonzero([&](uint32_t i) {
    const uint32_t word = counts.read(i);
    for (uint32_t byte = 0; byte < 4; ++byte) {
      if ((bytes >> byte & 1) && (word >> 8 * byte & 0xFF) != 0) {
        found = orv::Machine::instance().read16(top_list - kBucketListStride * (4 * i + byte));
        return false;
      }
    }
    return true;
  });
  return found;
}

// A command's control word and link.
void write_jump(uint32_t number, uint32_t control, uint32_t link) {
  orv::Machine& m = orv::Machine::instance();
  m.write16(command_address(number) + Kex1Command::kControl, control);
  m.write16(command_address(number) + Kex1Command::kLink, link);
}

// The system clip of number 0 with the screen's lower-right corner.
void write_system_clip() {
  orv::Machine& m = orv::Machine::instance();
  m.write16(command_address(0) + Kex1Command::kControl, kControlSystemClip);
  m.write32(command_address(0) + Kex1Command::kPointC, kScreenCorner);
}

// Polynomial sine of a 16.16 radian angle.
int32_t polynomial_sine(int32_t a) {
  if (a == 0) return 0;
  constexpr uint32_t kPi = 205887, kTwoPi = 411775;
  uint32_t r = uint32_t(a);
  if (a > int32_t(kPi)) r -= ((r - (kPi + 1)) / kTwoPi + 1) * kTwoPi;
  else if (a < -int32_t(kPi)) r += ((0u - (kPi + 1) - r) / kTwoPi + 1) * kTwoPi;
  const int32_t reduced = int32_t(r);
  const int32_t h = (reduced < 0 ? -reduced : reduced) - 102944;
  const int32_t h2 = orv::fx_mul(h, h);
  const int32_t p4 = orv::fx_mul(h2, h2);
  const int32_t p6 = orv::fx_mul(p4, h2);
  const int32_t p8 = orv::fx_mul(p6, h2);
  const int32_t p10 = orv::fx_mul(p8, h2);
  const int32_t p12 = orv::fx_mul(p10, h2);
  orv::Machine& m = orv::Machine::instance();
  const int32_t powers[5] = {p12, p10, p8, p6, p4};
  uint64_t sum = 0;
  for (uint32_t i = 0; i < 5; ++i) sum += mac_term(int32_t(m.read32(kSineCoefficients + 4 * i)), powers[i]);
  const int32_t poly = mac_shift(sum, 32);
  const int32_t half = h2 >> 1;
  return reduced >= 0 ? wrap_add(wrap_sub(poly, half), 0x10000) : wrap_sub(wrap_sub(half, poly), 0x10000);
}

// floor(sqrt(v)) for v below 2^48: the double root is within one of it, then corrected exactly.
uint32_t integer_root(uint64_t v) {
  uint64_t r = uint64_t(std::sqrt(double(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return uint32_t(r);
}

// The guest's root iteration on a positive 16.16 value with signed division and comparison: it
// is floor(sqrt(s << 16)) unless x + q passes 2^31 - 1 (s from 0x7FFF0000), where it wraps.
int32_t signed_root(int32_t s) {
  if (s < 0x7FFF0000) return int32_t(integer_root(uint64_t(s) << 16));
  int32_t x = s;
  for (;;) {
    const int32_t q = div_saturate(int64_t(s) * 0x10000, x);
    const int32_t n = wrap_add(x, q) >> 1;
    if (n >= x) return x;
    x = n;
  }
}

// The sine-table entry's sine (16.16).
uint32_t table_sine(uint32_t entry) { return uint32_t(table_sine_cosine(4 * entry).sine); }

// A guest vector's three components.
struct Vec {
  int32_t x, y, z;
};
Vec read_vector(uint32_t v) {
  orv::Machine& m = orv::Machine::instance();
  return {int32_t(m.read32(v + Vector3::kX)), int32_t(m.read32(v + Vector3::kY)), int32_t(m.read32(v + Vector3::kZ))};
}
void write_vector(uint32_t v, Vec value) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(v + Vector3::kX, uint32_t(value.x));
  m.write32(v + Vector3::kY, uint32_t(value.y));
  m.write32(v + Vector3::kZ, uint32_t(value.z));
}

// The rows of m applied to v, with or without the translation column.
void apply_matrix(uint32_t m, uint32_t v, uint32_t output, bool translate) {
  orv::Machine& mm = orv::Machine::instance();
  const Vec in = read_vector(v);
  int32_t out[3];
  for (uint32_t row = 0; row < 3; ++row) {
    const uint32_t r = m + Matrix34::element(row, 0);
    out[row] = fx_sum3(int32_t(mm.read32(r)), in.x, int32_t(mm.read32(r + 4)), in.y, int32_t(mm.read32(r + 8)), in.z);
    if (translate) out[row] = wrap_add(out[row], int32_t(mm.read32(m + Matrix34::translation(row))));
  }
  write_vector(output, {out[0], out[1], out[2]});
}



constexpr uint32_t kSceneryTableOneView = 0x00200000;  // u32 by course x 4: the one-view table
constexpr uint32_t kSceneryTableTwoViews = 0x00200010; // u32 by course x 4: the two-view table
constexpr uint32_t kSceneryStarts = 0x0601BFEC;        // u32 by object kind: start routines
constexpr uint32_t kSceneryLoadList = 0x0601BFD0, kSceneryDmaList = 0x0601BF98;
constexpr uint32_t kSceneryJob = 0x0601BD52, kSceneryTwoViewJob = 0x0601BE9A;
constexpr uint32_t kSourceSize = 24;
constexpr uint8_t kSceneryFromDisc = 0x10;
constexpr uint32_t kChopperEnd = 0x060EFE00;   // the helicopter record follows view 1's entries
constexpr uint32_t kView2End = 0x060F0000;

uint32_t scenery_table(uint32_t tables) {
  orv::Machine& m = orv::Machine::instance();
  return m.read32(tables + uint32_t(orv::sext16(m.read16(kCourseOffset))));
}

// Builds a view's 128 lists from a table of list addresses; entries that would pass the end of
// their area are refused before anything is written.
void build_scenery_lists(uint32_t table, SceneryView view, uint32_t end) {
  orv::Machine& m = orv::Machine::instance();
  uint64_t total = 0;
  for (uint32_t i = 0; i < kSceneryLists; ++i) {
    const int32_t count = int32_t(m.read32(m.read32(table + 4 * i)));
    total += uint64_t(std::max(count, 0));
    if (count < 0 || view.area + total * SceneryEntry::kSize > end)
      raise_port_fatal(0x0601bf18, "scenery entries past their area");
  }
  uint32_t offset = 0;
  uint8_t parity = 1;
  for (uint32_t i = 0; i < kSceneryLists; ++i) {
    const uint32_t list = m.read32(table + 4 * i);
    const uint32_t count = m.read32(list);
    m.write16(view.heads + 4 * i, offset);
    m.write16(view.heads + 4 * i + 2, count);
    for (uint32_t j = 0; j < count; ++j, ++parity) {
      const uint32_t source = list + 4 + kSourceSize * j;
      const uint32_t e = view.area + offset + SceneryEntry::kSize * j;
      const uint32_t kind = uint32_t(orv::sext16(m.read16(source + 2)));
      m.write32(e + SceneryEntry::kHandler, m.read32(kSceneryStarts + 4 * kind));
      m.write16(e + SceneryEntry::kParity, parity & 1);
      m.write32(e + SceneryEntry::kFirst, m.read32(source + 4));
      m.write32(e + SceneryEntry::kHeading, m.read32(source + 8));
      for (uint32_t k = 0; k < 3; ++k) m.write32(e + SceneryEntry::kX + 4 * k, m.read32(source + 12 + 4 * k));
    }
    offset += SceneryEntry::kSize * count;
  }
}

// The head of a listed section; a section number past the 128 lists is refused.
uint32_t scenery_head(uint32_t routine, uint32_t heads, uint32_t section) {
  if (section >= kSceneryLists)
    raise_port_fatal(routine, "scenery section " + std::to_string(section) + " outside the 128 lists");
  return heads + 4 * section;
}

void require_scenery_count(uint32_t routine, uint32_t count) {
  if (count == 0) raise_port_fatal(routine, "no scenery lists (the SH-2 loop would not end)");
}

// Calls an entry's handler with the matrix, when it has one.
void run_scenery_entry(uint32_t matrix, uint32_t entry) {
  const uint32_t handler = orv::Machine::instance().read32(entry + SceneryEntry::kHandler);
  if (handler != 0) call_guest(handler, matrix, entry);
}

// One CPU's share of the one-view frame: of each listed section, every second entry, the
// master's those whose parity word is 0 and the second CPU's those whose word is 1.
void run_scenery_lists(uint32_t sections, uint32_t count, uint32_t matrix, bool master) {
  orv::Machine& m = orv::Machine::instance();
  require_scenery_count(0x0601bcb8, count);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t head = scenery_head(0x0601bcb8, kSceneryView1.heads, m.read8(sections + k));
    const uint32_t n = m.read16(head + 2);
    if (n == 0) continue;
    const uint32_t first = kSceneryView1.area + m.read16(head);
    const bool odd = m.read16(first + SceneryEntry::kParity) != 0;
    for (uint32_t j = odd == master ? 1 : 0; j < n; j += 2) run_scenery_entry(matrix, first + SceneryEntry::kSize * j);
  }
}

// One view of the two-view frame: every entry of each listed section, in order.
void run_scenery_lists_two_views(uint32_t sections, uint32_t count, SceneryView view, uint32_t matrix) {
  orv::Machine& m = orv::Machine::instance();
  require_scenery_count(0x0601be3c, count);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t head = scenery_head(0x0601be3c, view.heads, m.read8(sections + k));
    const uint32_t first = view.area + m.read16(head);
    for (uint32_t j = 0, n = m.read16(head + 2); j < n; ++j) run_scenery_entry(matrix, first + SceneryEntry::kSize * j);
  }
}
}  // namespace

// Links one CPU's depth buckets, farthest first, into one chain from the start number; returns
// the last number linked.
uint32_t f_0601b074(uint32_t start, uint32_t top_word, uint32_t top_list, uint32_t stride, uint32_t words) {
  uint32_t ends[2] = {start, start};
  link_bucket_lists<0>(0x0601b074, ends, top_word, top_list, stride, words);
  return ends[0];
}

// Links lane 0 into the chain from start1 and lane 1 into the chain from start2; returns the
// last numbers, the first chain's in the low half.
uint32_t f_0601b148(uint32_t start1, uint32_t start2, uint32_t top_word, uint32_t top_list, uint32_t stride,
                    uint32_t words) {
  uint32_t ends[2] = {start1, start2};
  link_bucket_lists<kLane1Bytes>(0x0601b148, ends, top_word, top_list, stride, words);
  return (ends[1] & 0xFFFF) << 16 | (ends[0] & 0xFFFF);
}

// Command-table finish for one view: the head and view list, then the slave's buckets from head
// 40 and the master's from 60, the master's last returning at 44 and the slave's last leading to
// the master's farthest command.
void f_0601b284() {
  orv::Machine& m = orv::Machine::instance();
  render_hooks().capture_frame_end(0);
  purge_cache();
  f_0601b594();
  f_0601b604(kViewList1, kOneViewWindow);
  m.write32(SlaveMailbox::kParam0, kView1Head);
  f_06017b90(0x0601B328);
  const uint32_t farthest = f_0601b4ec(kMasterTopCountWord, kMasterTopList, kCountWords);
  f_0601b4d0(f_0601b074(kView1MasterHead, kMasterTopCountWord, kMasterTopList, kBucketListStride, kCountWords),
             kView1Return);
  purge_cache();
  f_0601b4d0(m.read32(SlaveMailbox::kParam0), farthest);
}

// Slave job of the one-view finish: links the slave's buckets from the number in the mailbox and
// leaves its last number there.
void f_0601b328() {
  SlaveScope slave;
  purge_cache();
  orv::Machine& m = orv::Machine::instance();
  m.write32(SlaveMailbox::kParam0, f_0601b074(m.read32(SlaveMailbox::kParam0), kSlaveTopCountWord, kSlaveTopList,
                                              kBucketListStride, kCountWords));
}

// Command-table finish for two views: lane 0 drawn in view 1, lane 1 in view 2.
void f_0601b370() {
  orv::Machine& m = orv::Machine::instance();
  render_hooks().capture_frame_end(1);
  purge_cache();
  f_0601b5b8();
  f_0601b604(kViewList1, kFirstViewWindow);
  f_0601b604(kViewList2, kSecondViewWindow);
  f_0601b63a(kSharedList);
  m.write32(SlaveMailbox::kParam0, kView1Head);
  m.write32(SlaveMailbox::kParam1, kView2Head);
  f_06017b90(0x0601B458);
  const uint32_t farthest = f_0601b528(kMasterTopCountWord, kMasterTopList, kCountWords);
  const uint32_t last = f_0601b148(kView1MasterHead, kView2MasterHead, kMasterTopCountWord, kMasterTopList,
                                   kBucketListStride, kCountWords);
  f_0601b4d0(last & 0xFFFF, kView1Return);
  f_0601b4d0(last >> 16, kView2Return);
  purge_cache();
  f_0601b4d0(m.read32(SlaveMailbox::kParam0), farthest & 0xFFFF);
  f_0601b4d0(m.read32(SlaveMailbox::kParam1), farthest >> 16);
}

// Slave job of the two-view finish: both lanes of the slave's buckets from the mailbox's numbers.
void f_0601b458() {
  SlaveScope slave;
  purge_cache();
  orv::Machine& m = orv::Machine::instance();
  const uint32_t last = f_0601b148(m.read32(SlaveMailbox::kParam0), m.read32(SlaveMailbox::kParam1),
                                   kSlaveTopCountWord, kSlaveTopList, kBucketListStride, kCountWords);
  m.write32(SlaveMailbox::kParam0, last & 0xFFFF);
  m.write32(SlaveMailbox::kParam1, last >> 16);
}

// Writes the link of the first command at or after the number that ends a group (skip or jump
// bits set).
void f_0601b4d0(uint32_t number, uint32_t link) { link_group(command_table(), number, link); }

// The first entry of the farthest non-empty list of either lane, or 44.
uint32_t f_0601b4ec(uint32_t top_word, uint32_t top_list, uint32_t words) {
  return first_listed(top_word, top_list, words, kAllBytes, kView1Return, 0x0601b4ec);
}

// The first entries of the farthest non-empty lane-0 list (low half, else 44) and lane-1 list
// (high half, else 76).
uint32_t f_0601b528(uint32_t top_word, uint32_t top_list, uint32_t words) {
  const uint32_t lane0 = first_listed(top_word, top_list, words, kLane0Bytes, kView1Return, 0x0601b528);
  const uint32_t lane1 = first_listed(top_word, top_list, words, kLane1Bytes, kView2Return, 0x0601b528);
  return lane1 << 16 | lane0;
}

// The one-view head: system clip, a call of view list 1, the end.
void f_0601b594() {
  write_system_clip();
  write_jump(4, kControlSkipCall, kViewList1Number);
  orv::Machine::instance().write16(command_address(8) + Kex1Command::kControl, kControlEnd);
}

// The two-view head: system clip, a call of the shared list, the two views in the order the
// view-order byte gives (it is complemented for the next frame), the end.
void f_0601b5b8() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t order = m.read8(kViewOrder);
  m.write8(kViewOrder, ~order);
  write_system_clip();
  write_jump(4, kControlSkipCall, kSharedListNumber);
  const bool first_view_first = (order & 1) != 0;
  write_jump(8, kControlSkipCall, first_view_first ? kViewList1Number : kViewList2Number);
  write_jump(12, kControlSkipCall, first_view_first ? kViewList2Number : kViewList1Number);
  m.write16(command_address(16) + Kex1Command::kControl, kControlEnd);
}

// A view list: user clip and local origin from the ViewWindow, the chain head (link 0), the
// return, and the head from which the master's buckets are linked.
void f_0601b604(uint32_t list, uint32_t window) {
  orv::Machine& m = orv::Machine::instance();
  m.write16(list + Kex1Command::kControl, kControlUserClip);
  m.write32(list + Kex1Command::kPointA, m.read32(window + 0));
  m.write32(list + Kex1Command::kPointC, m.read32(window + 4));
  m.write16(list + 32 + Kex1Command::kControl, kControlLocalOrigin);
  m.write32(list + 32 + Kex1Command::kPointA, m.read32(window + 8));
  m.write16(list + 64 + Kex1Command::kControl, kControlSkipAssign);
  m.write16(list + 64 + Kex1Command::kLink, 0);
  m.write16(list + 96 + Kex1Command::kControl, kControlSkipReturn);
  m.write16(list + 224 + Kex1Command::kControl, kControlSkipAssign);
}

// The shared list of the two-view screen: whole-screen clip, origin (0, 0), the divider, return.
void f_0601b63a(uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  m.write16(list + Kex1Command::kControl, kControlUserClip);
  m.write32(list + Kex1Command::kPointA, 0);
  m.write32(list + Kex1Command::kPointC, kScreenCorner);
  m.write16(list + 32 + Kex1Command::kControl, kControlLocalOrigin);
  m.write32(list + 32 + Kex1Command::kPointA, 0);
  for (uint32_t i = 0; i < 8; i += 4) m.write32(list + 64 + i, m.read32(kDividerHead + i));
  for (uint32_t i = 0; i < 16; i += 4) m.write32(list + 64 + Kex1Command::kPointA + i, m.read32(kDividerPoints + i));
  m.write16(list + 96 + Kex1Command::kControl, kControlSkipReturn);
}

// Cosine by polynomial: the sine a quarter turn on.
uint32_t f_0601b6b0(uint32_t radians) { return f_0601b6b4(radians + 102944); }

// Sine by polynomial of a 16.16 radian angle, its coefficients read from the game's code.
uint32_t f_0601b6b4(uint32_t radians) { return uint32_t(polynomial_sine(int32_t(radians))); }

// Sine from the table of a 16.16 radian angle.
uint32_t f_0601b764(uint32_t radians) {
  return table_sine(uint32_t(uint64_t(int64_t(int32_t(radians)) * 0x0A2F9837 >> 34)) & 0xFFF);
}

// Sine from the table of a turn-unit angle.
uint32_t f_0601b76c(uint32_t turns) { return table_sine((turns & 0xFFFF) >> 4); }

// The angle of (x, y) in 16.16 radians.
uint32_t f_0601b794(uint32_t x, uint32_t y) {
  return uint32_t(mac_shift(mac_term(int32_t(f_0601b7c0(x, y)), 411775), 16));
}

// The angle of (x, y) in turn units, from the atan table of the smaller to the larger component.
uint32_t f_0601b7c0(uint32_t x, uint32_t y) {
  if (x == 0 && y == 0) return 0;
  // deviation: the guest takes |0x80000000| as a negative magnitude, and its ratio then indexes far
  // outside the atan table; magnitudes here are unsigned, which is the same for every other input.
  const uint32_t mx = int32_t(x) < 0 ? 0u - x : x;
  const uint32_t my = int32_t(y) < 0 ? 0u - y : y;
  const bool steep = mx < my;
  const uint32_t lo = steep ? mx : my, hi = steep ? my : mx;
  const uint32_t ratio = uint32_t((uint64_t(lo) << 16) / hi);  // 0 to 0x10000
  const int32_t d = orv::sext16(orv::Machine::instance().read16(kAtanTable + 2 * (ratio >> 7)));
  const uint32_t octant = (int32_t(y) < 0 ? 4u : 0u) + (int32_t(x) < 0 ? 8u : 0u) + (steep ? 2u : 0u);
  int32_t angle = 0;
  switch (octant) {
    case 0: angle = d; break;
    case 2: angle = 0x4000 - d; break;
    case 4: angle = -d; break;
    case 6: angle = d - 0x4000; break;
    case 8: angle = 0x8000 - d; break;
    case 10: angle = d + 0x4000; break;
    case 12: angle = d - 0x8000; break;
    default: angle = -d - 0x4000; break;  // 14
  }
  return uint32_t(angle);
}

// The distance between two 3-D points.
uint32_t f_0601b8a4(uint32_t p, uint32_t q) {
  const Vec a = read_vector(p), b = read_vector(q);
  const int32_t dx = wrap_sub(a.x, b.x), dy = wrap_sub(a.y, b.y), dz = wrap_sub(a.z, b.z);
  const int32_t s = mac_shift(mac_term(dx, dx) + mac_term(dy, dy) + mac_term(dz, dz), 16);
  if (s < 0) return 0xFFFF0000;
  if (s == 0) return 0;
  return uint32_t(signed_root(s));
}

// The square root of a 16.16 value; -1.0 for a negative one. The guest's iteration from
// max(value, 1.0) always ends at floor(sqrt(value << 16)), which is computed directly.
uint32_t f_0601b8cc(uint32_t value) {
  if (int32_t(value) < 0) return 0xFFFF0000;
  if (value == 0) return 0;
  return integer_root(uint64_t(value) << 16);
}

// The dot product of two vectors.
uint32_t f_0601b910(uint32_t u, uint32_t v) {
  const Vec a = read_vector(u), b = read_vector(v);
  return uint32_t(fx_sum3(a.x, b.x, a.y, b.y, a.z, b.z));
}

// The cross product u x v; the quirks table may replace one negated factor of a chosen call.
void f_0601b924(uint32_t u, uint32_t v, uint32_t output) {
  const int32_t call = next_quirk_call();
  const Vec a = read_vector(u), b = read_vector(v);
  write_vector(output, {fx_sum2(a.y, b.z, quirk_value(call, 0, wrap_neg(a.z)), b.y),
                        fx_sum2(a.z, b.x, quirk_value(call, 1, wrap_neg(a.x)), b.z),
                        fx_sum2(a.x, b.y, quirk_value(call, 2, wrap_neg(a.y)), b.x)});
}

// m applied to v, with its translation.
void f_0601b97c(uint32_t m, uint32_t v, uint32_t output) { apply_matrix(m, v, output, true); }

// The rotation part of m applied to v.
void f_0601b9c4(uint32_t m, uint32_t v, uint32_t output) { apply_matrix(m, v, output, false); }

// The four cubic B-spline weights at t (16.16).
void f_0601ba04(uint32_t t, uint32_t output) {
  orv::Machine& m = orv::Machine::instance();
  constexpr int32_t kSixth = 0x2AAAAAAA;  // 2^32 / 6
  const int32_t tt = int32_t(t);
  const int32_t u = wrap_sub(0x10000, tt);
  const int32_t u3 = orv::fx_mul(orv::fx_mul(u, u), u);
  const int32_t t2 = orv::fx_mul(tt, tt);
  const int32_t t3 = orv::fx_mul(tt, t2);
  m.write32(output + 0, uint32_t(orv::dmuls_hi(u3, kSixth)));
  m.write32(output + 4, uint32_t(wrap_add(wrap_sub(t3 >> 1, t2), 43690)));
  m.write32(output + 8, uint32_t(wrap_add(wrap_add(wrap_add(tt >> 1, t2 >> 1), wrap_neg(t3) >> 1), 10922)));
  m.write32(output + 12, uint32_t(orv::dmuls_hi(t3, kSixth)));
}

// Heading from p to q (less a quarter turn) to the output; returns minus the pitch. The
// horizontal distance is taken between the halved points.
uint32_t f_0601ba6c(uint32_t p, uint32_t q, uint32_t output) {
  orv::Machine& m = orv::Machine::instance();
  const Vec a = read_vector(p), b = read_vector(q);
  const uint32_t heading = f_0601b7c0(uint32_t(wrap_sub(b.x, a.x)), uint32_t(wrap_sub(b.z, a.z)));
  const PortStackFrame frame(2 * Vector3::kSize);
  const uint32_t from = frame.address(), to = frame.address() + Vector3::kSize;
  write_vector(from, {a.x >> 1, 0, a.z >> 1});
  write_vector(to, {b.x >> 1, 0, b.z >> 1});
  const uint32_t distance = f_0601b8a4(from, to);
  const uint32_t pitch = f_0601b7c0(distance, uint32_t(wrap_sub(a.y, b.y) >> 1));
  m.write32(output, heading - 0x4000);
  return 0u - pitch;
}

// Runs each of count object slots whose handler word is not 0, with r5 = the slot.
void f_0601bb02(uint32_t first, uint32_t count) {
  require_loop_count(0x0601bb02, count, "slot count");
  orv::Machine& m = orv::Machine::instance();
  uint32_t slot = first;
  do {
    const uint32_t handler = m.read32(slot + ObjectSlot::kHandler);
    if (handler != 0) call_guest(handler, 0, slot);
    slot += ObjectSlot::kSize;
  } while (--count != 0);
}

// Links count slots into one list with the handler, state 0 and indexes 0, 1, 2, ...
void f_0601bb5c(uint32_t handler, uint32_t first, uint32_t count) {
  require_loop_count(0x0601bb5c, count, "slot count");
  orv::Machine& m = orv::Machine::instance();
  uint32_t slot = first;
  uint32_t prev = 0;
  uint32_t index = 0;
  do {
    m.write32(slot + ObjectSlot::kHandler, handler);
    m.write32(slot + ObjectSlot::kPrev, prev);
    m.write16(slot + ObjectSlot::kState, 0);
    m.write16(slot + ObjectSlot::kIndex, index++);
    m.write32(slot + ObjectSlot::kNext, slot + ObjectSlot::kSize);
    prev = slot;
    slot += ObjectSlot::kSize;
  } while (--count != 0);
  m.write32(prev + ObjectSlot::kNext, 0);
}

// Empties the task list; the entries keep their handler words.
void f_0601bbdc() {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kTaskHead, 0);
  m.write32(kTaskTail, 0);
}

// Runs every task on the list with r5 = its entry; the next link is read after the handler ran.
void f_0601bbe8() {
  orv::Machine& m = orv::Machine::instance();
  uint32_t steps = 0;
  for (uint32_t p = m.read32(kTaskHead); p != 0; p = m.read32(p + TaskEntry::kNext)) {
    // deviation: a list that visits more entries than the pool holds has a cycle, and the guest
    // loop would never end.
    if (++steps > (kTaskPoolEnd - kTaskPool) / TaskEntry::kSize)
      raise_port_fatal(0x0601bbe8, "the task list is cyclic (the SH-2 loop would never end)");
    call_guest(m.read32(p + TaskEntry::kHandler), 0, p);
  }
}

// The first free task entry.
uint32_t f_0601bc04() { return first_free_task(0x0601bc04); }

// Takes the first free entry for the handler and appends it at the list's tail.
uint32_t f_0601bc20(uint32_t handler) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t entry = first_free_task(0x0601bc20);
  m.write32(entry + TaskEntry::kHandler, handler);
  const uint32_t tail = m.read32(kTaskTail);
  m.write32(tail != 0 ? tail + TaskEntry::kNext : kTaskHead, entry);
  m.write32(kTaskTail, entry);
  m.write32(entry + TaskEntry::kPrev, tail);
  m.write32(entry + TaskEntry::kNext, 0);
  return entry;
}

}  // namespace kelvarn::game

namespace kelvarn::game {

// One-view scenery set-up: the data loaded, view 1's lists built, the helicopter set up.
void f_0601bc94() {
  f_0601bf80();
  build_scenery_lists(scenery_table(kSceneryTableOneView), kSceneryView1, kChopperEnd);
  f_0601dc14();
}

// One-view scenery frame: the second CPU's share, then the master's, then the helicopter.
void f_0601bcb8(uint32_t sections, uint32_t count) {
  orv::Machine& m = orv::Machine::instance();
  f_0601bd3e();
  m.write32(SlaveMailbox::kParam0, sections);
  m.write32(SlaveMailbox::kParam1, count);
  f_06017b90(kSceneryJob);
  run_scenery_lists(sections, count, kMasterMatrixStack, true);
  const uint32_t chopper = m.read32(ChopperRecord::kBase + ChopperRecord::kHandler);
  if (chopper != 0) call_guest(chopper, kMasterMatrixStack, ChopperRecord::kBase);
}

void f_0601bd3e() {
  orv::Machine& m = orv::Machine::instance();
  m.write8(kMirrorBillboards, m.read8(kPlayerCar1 + 0xC5) == 0 ? 1 : 0);
}

// The second CPU's job of the one-view frame.
void f_0601bd52() {
  const SlaveScope slave;
  purge_cache();
  orv::Machine& m = orv::Machine::instance();
  run_scenery_lists(m.read32(SlaveMailbox::kParam0), m.read32(SlaveMailbox::kParam1), kSlaveMatrixStack, false);
}

// Two-view scenery set-up: both views' lists from the same two-view table.
void f_0601bdf8() {
  f_0601bf80();
  const uint32_t table = scenery_table(kSceneryTableTwoViews);
  build_scenery_lists(table, kSceneryView1, kSceneryView2.area);
  build_scenery_lists(table, kSceneryView2, kView2End);
}

// Two-view scenery frame: view 2 on the second CPU, then view 1 on the master.
void f_0601be3c(uint32_t sections1, uint32_t count1, uint32_t sections2, uint32_t count2) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(SlaveMailbox::kParam0, sections2);
  m.write32(SlaveMailbox::kParam1, count2);
  f_06017b90(kSceneryTwoViewJob);
  run_scenery_lists_two_views(sections1, count1, kSceneryView1, kMasterMatrixStack);
}

// The second CPU's job of the two-view frame.
void f_0601be9a() {
  const SlaveScope slave;
  purge_cache();
  orv::Machine& m = orv::Machine::instance();
  run_scenery_lists_two_views(m.read32(SlaveMailbox::kParam0), m.read32(SlaveMailbox::kParam1), kSceneryView2,
                              kSlaveMatrixStack);
}

// Builds a view's lists into its heads and area; returns the table.
uint32_t f_0601bf18(uint32_t table, uint32_t heads, uint32_t area) {
  build_scenery_lists(table, {heads, area}, area == kSceneryView2.area ? kView2End : kChopperEnd);
  return table;
}

// Loads the scenery data: from the disc when the scene flags ask for it, else by DMA.
void f_0601bf80() {
  if ((orv::Machine::instance().read8(kSceneFlags) & kSceneryFromDisc) != 0) f_0600f550(kSceneryLoadList);
  else f_0601d624(kSceneryDmaList);
}

}  // namespace kelvarn::game
