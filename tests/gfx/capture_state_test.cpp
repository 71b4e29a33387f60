// The capture switch, the ring of closed frames and the vertex store.
#include <gtest/gtest.h>

#include <vector>

#include "capture_fixture.h"

namespace kelvarn::gfx {
namespace {

// None of the three components is zero, so a lookup that returns this vertex can't be mistaken for
// a miss, which reads as the zero vertex.
constexpr CaptureVertex kSome{1.5f, -2.0f, 300.0f};

// Closes a frame that holds one polygon whose index tells which close it was.
void close_marked_frame(CaptureState& s, uint32_t mark) {
  CapturePolygon p;
  p.index = mark;
  s.frame.polygons.push_back(p);
  s.close_frame();
}

TEST_F(CaptureTest, RingKeepsTheFourNewestFramesNewestFirst) {
  // Marks and serials run in step from 1 to 5. The ring keeps four frames, so ring[0] holds serial
  // 5, ring[3] holds serial 2, and the first frame has gone.
  for (uint32_t i = 1; i <= 5; ++i) close_marked_frame(state, i);
  const std::vector<FrameCapture>& ring = capture_ring();
  ASSERT_EQ(ring.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ring[i].serial, 5 - i);  // the first close got serial 1 and was dropped
    // This has to be an ASSERT, because the next line indexes polygon 0.
    ASSERT_EQ(ring[i].polygons.size(), 1u);
    EXPECT_EQ(ring[i].polygons[0].index, 5 - i);
  }
  EXPECT_TRUE(state.frame.polygons.empty());
  // An open frame carries serial 0; its number is given when it closes.
  EXPECT_EQ(state.frame.serial, 0u);
}

TEST_F(CaptureTest, EverySwitchEmptiesTheRingTheFrameAndTheVertexStore) {
  // All four pairs are run, so setting the switch to the value it already has must empty
  // everything too.
  for (bool from : {false, true}) {
    for (bool to : {false, true}) {
      SCOPED_TRACE(testing::Message() << from << " to " << to);
      set_capture(from);
      close_marked_frame(state, 1);
      // The close above moved its polygon into the ring. This second polygon stays in the open
      // frame, so both places hold something to clear.
      state.frame.polygons.emplace_back();
      state.has_pending = true;
      state.selections[1].valid = 1;
      state.cut_serial = 7;
      // The two addresses take different paths in the store: the first belongs to the high work
      // RAM table, the second to the list for other addresses.
      state.vertices.store(0x06040000, kSome);
      state.vertices.store(0x00200040, kSome);

      set_capture(to);
      EXPECT_EQ(capture_enabled(), to);
      EXPECT_TRUE(capture_ring().empty());
      EXPECT_TRUE(state.frame.polygons.empty());
      EXPECT_FALSE(state.has_pending);
      EXPECT_EQ(state.selections[1].valid, 0);
      EXPECT_EQ(state.cut_serial, 0u);
      // With the capture on, zeros here show that the old vertices were removed. With it off, a
      // lookup reads zeros in any case.
      EXPECT_EQ(find_capture_vertex(0x06040000), CaptureVertex{});
      EXPECT_EQ(find_capture_vertex(0x00200040), CaptureVertex{});
    }
  }
}

TEST_F(CaptureTest, SerialsGoOnRisingAcrossSwitches) {
  set_capture(true);
  close_marked_frame(state, 1);
  set_capture(true);
  close_marked_frame(state, 2);
  // The second switch emptied the ring, so the front frame is the only one in it. Its serial is 2
  // because the counter isn't reset along with the ring.
  EXPECT_EQ(capture_ring().front().serial, 2u);
}

TEST_F(CaptureTest, HighWorkRamVerticesRoundTripOnePerScreenVertexRecord) {
  set_capture(true);
  const CaptureVertex first{1, 2, 3}, last{-4, 5, -6};
  state.vertices.store(0x06000000, first);
  // This is the last 16-byte record of the table: 0xFFFF0 / 16 = 65535, while the first address is
  // record 0.
  state.vertices.store(0x060FFFF0, last);
  EXPECT_EQ(find_capture_vertex(0x06000000), first);
  EXPECT_EQ(find_capture_vertex(0x06000008), first);  // the same 16-byte record
  EXPECT_EQ(find_capture_vertex(0x060FFFF0), last);
  EXPECT_EQ(find_capture_vertex(0x06000010), CaptureVertex{});
  CaptureVertex out;
  EXPECT_TRUE(lookup_capture_vertex(0x060FFFF0, out));
  EXPECT_EQ(out, last);
}

TEST_F(CaptureTest, OtherAddressesFillAListOf256AndLaterOnesReadZeros) {
  set_capture(true);
  // 0x06100000 lies past high work RAM and goes to the list like low work RAM.
  for (uint32_t i = 0; i < 257; ++i) state.vertices.store(0x06100000 + 16 * i, {float(i + 1), 0, 1});
  EXPECT_EQ(find_capture_vertex(0x06100000).x, 1.0f);
  EXPECT_EQ(find_capture_vertex(0x06100000 + 16 * 255).x, 256.0f);
  // The store with i = 255 took the last of the 256 places, so the one with i = 256 was dropped.
  // Its z was 1, so a kept vertex would differ from zeros.
  EXPECT_EQ(find_capture_vertex(0x06100000 + 16 * 256), CaptureVertex{});
  // A known address is still updated in place when the list is full.
  state.vertices.store(0x06100000 + 16 * 100, kSome);
  EXPECT_EQ(find_capture_vertex(0x06100000 + 16 * 100), kSome);
}

TEST_F(CaptureTest, WithTheCaptureOffLookupsFailAndModelStateStillAnswers) {
  state.vertices.store(0x06040000, kSome);  // no table: dropped
  EXPECT_EQ(find_capture_vertex(0x06040000), CaptureVertex{});
  CaptureVertex out = kSome;
  EXPECT_FALSE(lookup_capture_vertex(0x06040000, out));
  // A failed lookup leaves the output argument as it was, whereas find_capture_vertex returns
  // zeros for the same miss.
  EXPECT_EQ(out, kSome);

  state.model_address = 0x060A0000;
  state.model_serial = 12;
  EXPECT_EQ(capture_model_class(), 0);
  state.point_list = true;
  EXPECT_EQ(capture_model_class(), 1);
  state.part_model = true;
  // Both flags are set by now, so the part model takes precedence over the point list.
  EXPECT_EQ(capture_model_class(), 2);
  EXPECT_EQ(capture_model_address(), 0x060A0000u);
  EXPECT_EQ(capture_model_serial(), 12u);
}

TEST_F(CaptureTest, FreshPolygonHasFourUnitsPlainPatternsAndNoListIndex) {
  const CapturePolygon p;
  EXPECT_EQ(p.units, 4);
  EXPECT_EQ(p.pattern, kPlainPattern);
  EXPECT_EQ(p.uncut_pattern, kPlainPattern);
  EXPECT_EQ(p.list_index, -1);
  EXPECT_EQ(p.index, 0u);
  EXPECT_EQ(p.commands, CommandArea{});
  EXPECT_EQ(p.command_template, CommandArea{});
}

}  // namespace
}  // namespace kelvarn::gfx
