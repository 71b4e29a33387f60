#pragma once
// The fixture of the car and course select: pictures from disc files (every source displaced
// by the select cell offset), picture chains of one-entry lists that each leave a distinct
// mark, the countdown and the confirm blink as stubs (the blink hands over to its next state at
// once), and a run of a screen's set-up and loop under a pad script.
#include <cstdint>
#include <vector>

#include "game/frame_words.h"
#include "game/menu_work.h"
#include "screen_fixture.h"
#include "support/bpe_test_packer.h"

namespace kelvarn::game {

inline constexpr uint32_t kSelectOffset = 0xFDE40200;
inline constexpr uint32_t kCountdownStepRoutine = 0x0601F714, kConfirmBlinkRoutine = 0x0601FEA4;

// The countdown's calls, and the call on which it reports its end (-1 never).
struct SelectCountdown {
  int calls = 0;
  int ends_at = -1;
};
inline SelectCountdown& select_countdown() {
  static SelectCountdown c;
  return c;
}
inline uint32_t countdown_stub(uint32_t, uint32_t, uint32_t, uint32_t) {
  SelectCountdown& c = select_countdown();
  return c.calls++ == c.ends_at ? 0xFFFFFFFF : 0;
}
inline int& blinks_started() {
  static int n = 0;
  return n;
}
inline uint32_t blink_stub(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  ++blinks_started();
  m.write32(MenuWork::kState, m.read32(MenuWork::kBase + 0x74));
  return 0;
}

// Kinds of one-entry lists and single entries a picture chain holds.
enum class ListKind { unpack, tile16, tile32, copy, border, entry16 };

class SelectTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    stub(kCountdownStepRoutine, countdown_stub);
    stub(kConfirmBlinkRoutine, blink_stub);
    select_countdown() = {};
    blinks_started() = 0;
    marks_ = 0;
    source_offset_ = kSelectOffset;
    m.write8(kSceneFlags, kSceneDiscFiles);
    const uint8_t plain[] = {1, 2, 3, 4};
    const std::vector<uint8_t> packed = testing::pack_byte_pairs(plain);
    for (size_t i = 0; i < packed.size(); ++i) m.write8(kPacked + uint32_t(i), packed[i]);
  }

  // One list of a kind at an address, its entry leaving its own mark; the mark's address. A
  // border or 16-bit tile-map entry is a bare 12-byte entry, the others are lists of one entry.
  uint32_t mark_list(uint32_t at, ListKind kind) {
    const uint32_t n = marks_++;
    const uint32_t source = kSources + 0x20 * n, mark = kMarks + 0x10 * n;
    uint32_t destination = mark, third = 0;
    switch (kind) {
      case ListKind::unpack:
        destination = kUnpacked + 0x10 * n;
        break;
      case ListKind::tile16:
      case ListKind::entry16:
        cell_block(source, 1, 1, 0x100 + n, 2);
        break;
      case ListKind::tile32:
      case ListKind::border:
        cell_block(source, 1, 1, 0x100 + n, 4);
        break;
      case ListKind::copy:
        destination = kCopies + 4 * n;
        m.write32(source, 0xC0DE0000 + n);
        third = 1;
        break;
    }
    const uint32_t from = kind == ListKind::unpack ? kPacked : source;
    if (bare(kind)) {
      write_longs(at, {from - source_offset_, destination, third});
    } else {
      placement_list(at, {{from - source_offset_, destination, third}});
    }
    return kind == ListKind::unpack ? kUnpacked + 0x10 * n : destination;
  }

  // A chain of lists from an address; their marks in order. The address after it is `end`.
  std::vector<uint32_t> mark_chain(uint32_t at, std::initializer_list<ListKind> kinds, uint32_t* end = nullptr) {
    std::vector<uint32_t> out;
    for (ListKind k : kinds) {
      out.push_back(mark_list(at, k));
      at += bare(k) ? 12 : 16;
    }
    if (end) *end = at;
    return out;
  }

  // The common head of the select pictures: six lists, then the four single-entry variants.
  std::vector<uint32_t> picture_head(uint32_t at) {
    using K = ListKind;
    return mark_chain(at, {K::unpack, K::tile16, K::copy, K::unpack, K::tile16, K::unpack, K::tile16, K::tile16,
                           K::tile16, K::tile16});
  }

  static bool bare(ListKind k) { return k == ListKind::border || k == ListKind::entry16; }
  bool marked(uint32_t mark) const { return m.read32(mark) != 0 || m.read16(mark) != 0; }

  // The displacement the lists' sources are written for: the select cell offset, or 0 for
  // pictures that are not from disc files.
  uint32_t source_offset_ = kSelectOffset;
  static constexpr uint32_t kPacked = 0x06070000, kSources = 0x06071000, kUnpacked = 0x06074000;
  static constexpr uint32_t kMarks = 0x25E60000, kCopies = 0x06075000;

 private:
  uint32_t marks_ = 0;
};

}  // namespace kelvarn::game
