// Finding the captured frame whose commands stand in the KEX1 video RAM being shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "gfx/shown_capture.h"

namespace kelvarn::gfx {
namespace {

// An in-table polygon of `units` at `command`, its command bytes all distinct from zero.
CapturePolygon table_polygon(uint16_t command, uint8_t units = 4, bool clipped = true) {
  CapturePolygon p;
  p.in_table = 1;
  p.clipped = clipped ? 1 : 0;
  p.units = units;
  p.command_number = command;
  // Each byte is 0x40 plus its index plus the low byte of the command number, so polygons at
  // neighbouring commands hold different bytes and cannot stand in for one another.
  for (size_t i = 0; i < p.commands.size(); ++i) p.commands[i] = uint8_t(0x40 + i + command);
  return p;
}

// A frame of `clipped` clipped in-table polygons, eight plain in-table ones and two replayed ones.
FrameCapture race_frame(uint16_t first_command, size_t clipped) {
  FrameCapture f;
  // A polygon of 4 units takes 32 bytes, so a step of 4 command numbers lays them end to end: from
  // 0x400, 19 clipped ones end at 0x448 and the plain ones start at 0x44C.
  for (size_t i = 0; i < clipped; ++i) f.polygons.push_back(table_polygon(uint16_t(first_command + 4 * i)));
  for (size_t i = 0; i < 8; ++i) f.polygons.push_back(table_polygon(uint16_t(first_command + 4 * (clipped + i)), 4, false));
  for (int i = 0; i < 2; ++i) {
    // These are clipped as well, so a count that forgot to ask for in_table would come out two too
    // high.
    CapturePolygon replayed = table_polygon(0x7000);
    replayed.in_table = 0;
    replayed.replayed = 1;
    f.polygons.push_back(replayed);
  }
  return f;
}

// Video RAM showing the frame's in-table commands, with link words of their own.
void show(const FrameCapture& frame, std::vector<uint8_t>& vram) {
  for (const CapturePolygon& p : frame.polygons) {
    if (!p.in_table) continue;
    // Command numbers count 8-byte units: 0x400 is byte 0x2000.
    const size_t at = size_t(p.command_number) * 8;
    // The subtraction needs a start inside the image; past its end it would wrap and no longer
    // limit the copy.
    std::memcpy(&vram[at], p.commands.data(), std::min<size_t>(p.units * 8u, vram.size() - at));
    // Every 32 bytes a new command begins, whose bytes 2 and 3 are its link. XOR with a nonzero
    // value makes sure that both differ from the capture.
    for (size_t c = 0; c < p.units * 8u && at + c + 3 < vram.size(); c += 32) {
      vram[at + c + 2] ^= 0xFF;
      vram[at + c + 3] ^= 0x5A;
    }
  }
}

TEST(ShownCaptureTest, OnlyTheLinkWordMayDifferFromWhatWasCaptured) {
  struct Case {
    const char* what;
    std::function<void(CapturePolygon&, std::vector<uint8_t>&)> change;
    bool matches;
  };
  constexpr size_t kAt = 0x100 * 8;
  const std::vector<Case> cases = {
      {"link bytes differ", [](CapturePolygon&, std::vector<uint8_t>&) {}, true},
      {"byte 1 differs", [](CapturePolygon&, std::vector<uint8_t>& v) { v[kAt + 1] ^= 1; }, false},
      {"byte 4 differs", [](CapturePolygon&, std::vector<uint8_t>& v) { v[kAt + 4] ^= 1; }, false},
      {"byte 12 differs", [](CapturePolygon&, std::vector<uint8_t>& v) { v[kAt + 12] ^= 1; }, false},
      {"the last byte differs", [](CapturePolygon&, std::vector<uint8_t>& v) { v[kAt + 31] ^= 1; }, false},
      {"the byte after the command differs", [](CapturePolygon&, std::vector<uint8_t>& v) { v[kAt + 32] ^= 1; },
       true},
      {"three commands, the second's link differs",
       [](CapturePolygon& p, std::vector<uint8_t>& v) {
         p.units = 12;
         // This copy also puts back the first command's link bytes, so the one changed below is
         // the only difference.
         std::memcpy(&v[kAt], p.commands.data(), 96);
         v[kAt + 32 + 3] ^= 1;
       },
       true},
      {"three commands, the third's last byte differs",
       [](CapturePolygon& p, std::vector<uint8_t>& v) {
         p.units = 12;
         std::memcpy(&v[kAt], p.commands.data(), 96);
         v[kAt + 95] ^= 1;
       },
       false},
      {"two commands", [](CapturePolygon& p, std::vector<uint8_t>& v) {
         p.units = 8;
         std::memcpy(&v[kAt], p.commands.data(), 64);
       },
       true},
      {"16 units: more than a capture keeps", [](CapturePolygon& p, std::vector<uint8_t>&) { p.units = 16; }, false},
      {"0 units", [](CapturePolygon& p, std::vector<uint8_t>&) { p.units = 0; }, false},
      {"6 units: not whole commands", [](CapturePolygon& p, std::vector<uint8_t>&) { p.units = 6; }, false},
  };
  for (const Case& c : cases) {
    CapturePolygon p = table_polygon(0x100);
    std::vector<uint8_t> vram(kKex1VramBytes, 0);
    // Only one command is copied. The zero after it already differs from the polygon's byte 32, so
    // a comparison running past units * 8 bytes would fail the matching cases.
    std::memcpy(&vram[kAt], p.commands.data(), 32);
    // Every case starts with a differing link, and its change is applied on top of that.
    vram[kAt + 2] ^= 0x11;
    vram[kAt + 3] ^= 0x22;
    c.change(p, vram);
    EXPECT_EQ(commands_shown(p, vram), c.matches) << c.what;
  }
}

TEST(ShownCaptureTest, CommandsMustEndWithinVideoRam) {
  std::vector<uint8_t> vram(kKex1VramBytes, 0);
  CapturePolygon last = table_polygon(0xFFFC);  // the last 32 bytes
  std::memcpy(&vram[0x7FFE0], last.commands.data(), 32);
  EXPECT_TRUE(commands_shown(last, vram));
  // Twice the length from 0x7FFE0 would end at 0x80020, 32 bytes past the end.
  last.units = 8;
  EXPECT_FALSE(commands_shown(last, vram));
  CapturePolygon past = table_polygon(0xFFFF);
  past.commands.fill(0);
  EXPECT_FALSE(commands_shown(past, vram));
  // A shorter image than the console's is read no further than it goes.
  const std::vector<uint8_t> short_vram(vram.begin(), vram.begin() + 0x7FFF0);
  // Back at 4 units the command ends at 0x80000, 16 bytes beyond the shortened image.
  last.units = 4;
  EXPECT_FALSE(commands_shown(last, short_vram));
}

TEST(ShownCaptureTest, TheNewestShownFrameWinsAndARaceNeedsTwentyClippedPolygons) {
  std::vector<uint8_t> vram(kKex1VramBytes, 0);
  const FrameCapture older = race_frame(0x000, 25);
  // The older frame's 33 polygons end below command 0x84, so the newer one overwrites none of them
  // and both are shown at once.
  const FrameCapture newer = race_frame(0x400, 19);
  show(older, vram);
  show(newer, vram);
  // The ring is ordered newest first, and the result points into it.
  const std::vector<FrameCapture> ring = {newer, older};
  const ShownCapture shown = find_shown_capture(ring, vram);
  EXPECT_EQ(shown.frame, &ring[0]);
  EXPECT_EQ(shown.clipped_in_table, 19u);
  EXPECT_EQ(find_race_capture(ring, vram), nullptr) << "the newest has 19, the older 25 is not tried";

  FrameCapture twenty = race_frame(0x400, 20);
  show(twenty, vram);
  // The braces copy the frame into a temporary, so the returned pointer may only be compared with
  // null within this statement.
  EXPECT_EQ(find_race_capture({twenty}, vram) != nullptr, true);
  // A car part does not count towards the twenty.
  twenty.polygons[0].part_model = 1;
  // One part among the twenty leaves 19, although the frame's commands are all still shown.
  EXPECT_EQ(find_race_capture({twenty}, vram), nullptr);

  // A newest frame that is not shown passes the search on to the older one.
  FrameCapture stale = race_frame(0x400, 30);
  stale.polygons[29].commands[20] ^= 1;
  const std::vector<FrameCapture> with_stale = {stale, older};
  // The older frame still stands untouched at command 0, and its 25 clipped polygons are enough
  // for a race.
  EXPECT_EQ(find_race_capture(with_stale, vram), &with_stale[1]);
}

TEST(ShownCaptureTest, AFrameWithoutInTablePolygonsNeverMatches) {
  std::vector<uint8_t> vram(kKex1VramBytes, 0);
  FrameCapture replayed = race_frame(0x000, 0);
  // The first eight are the plain in-table polygons, so only the two replayed ones remain.
  replayed.polygons.erase(replayed.polygons.begin(), replayed.polygons.begin() + 8);
  FrameCapture empty;
  // With nothing in the table to compare, a check that merely looks for a mismatch would accept
  // both frames.
  EXPECT_EQ(find_shown_capture({replayed, empty}, vram).frame, nullptr);
  EXPECT_EQ(find_shown_capture({}, vram).frame, nullptr);
}

}  // namespace
}  // namespace kelvarn::gfx
