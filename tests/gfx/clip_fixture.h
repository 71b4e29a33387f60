#pragma once
// The game's clip tables written into a fresh Machine's high work RAM with the handler offsets
// the game's code holds, and clipped polygons against the game's 176 x 120 window.
#include <initializer_list>
#include <utility>

#include "capture_fixture.h"
#include "gfx/clip_cut.h"

namespace kelvarn::gfx {

inline constexpr int32_t kGameWindowX = 176, kGameWindowY = 120;

class ClipTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    // Point patterns by the attribute's pattern bits (1-3 of its high byte): 0 plain, 1 A A B C,
    // 2 A B B C, 3 A B C C, 4 A B C A.
    write_words(0x06018D78, {{1, 16}, {2, 30}, {3, 44}, {4, 58}});
    write_words(0x0601A5F8, {{1, 8}, {2, 16}, {3, 24}, {4, 32}});
    // Edge cases by (current outcode bits) x 4 + (next outcode bits): 1 the low edge, 2 the high one.
    write_words(0x0601A0D4, {{0, 62}, {1, 82}, {2, 110}, {4, 138}, {8, 178}, {6, 156}, {9, 196}});
    write_words(0x0601A238, {{0, 50}, {1, 70}, {2, 98}, {4, 126}, {8, 166}, {6, 144}, {9, 184}});
    // Splits by the number of points left.
    write_words(0x0601A35C, {{3, 30}, {4, 54}, {5, 78}, {6, 230}, {7, 386}, {8, 502}});
  }

  void write_words(uint32_t table, std::initializer_list<std::pair<uint32_t, uint16_t>> words) {
    for (const auto& [index, word] : words) m.write16(table + 2 * index, word);
  }
};

// A command template whose every byte tells where it came from; byte 0 has jump-select bits 4-6
// set, byte 4 user clipping on (bits 1 and 2).
inline CommandArea clip_template() {
  CommandArea t;
  for (size_t i = 0; i < t.size(); ++i) t[i] = uint8_t(0x80 + i);
  for (size_t c = 0; c < 3; ++c) {
    t[32 * c] = 0x35;
    t[32 * c + 1] = 0x04;
    t[32 * c + 4] = 0x06;
  }
  return t;
}

// A clipped polygon as the game's emitter records it, clip codes against the game's window.
inline CapturePolygon clipped_polygon(std::initializer_list<std::pair<int32_t, int32_t>> corners,
                                      uint16_t attribute = 0) {
  CapturePolygon p;
  p.clipped = 1;
  p.in_table = 1;
  p.tri = corners.size() == 3;
  p.attribute = attribute;
  p.clip_extent = pack_point(kGameWindowX, kGameWindowY);
  size_t i = 0;
  for (const auto& [x, y] : corners) {
    p.points[i] = pack_point(x, y);
    p.clip_codes[i] = outcode(p.points[i], kGameWindowX, kGameWindowY) != 0 ? 0x04 : 0x00;
    ++i;
  }
  p.command_template = clip_template();
  return p;
}

}  // namespace kelvarn::gfx
