// The game's CD-drive routines on the Machine's CdState, against a small table of contents.
#include "game/cd_status.h"
#include "game/port/page_06037000.h"
#include "game/port/page_06038000.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kRequest = 0x060C2000;
constexpr uint32_t kReport = 0x060C2100;

class CdStatusTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    m.cd.toc[1] = {150, 12150};
    m.cd.toc[2] = {20000, 30000};
    m.cd.toc[3] = {30000, 40000};
  }
  // A CdPosition at the address: kind 1 with a FAD, kind 2 with a track, or any other kind.
  void position(uint32_t at, uint32_t kind, uint32_t where) {
    m.write32(at + CdPosition::kKind, kind);
    m.write32(at + CdPosition::kWhere, where);
  }
  void play(uint32_t start_kind, uint32_t start, uint32_t end_kind, uint32_t end, uint8_t mode) {
    position(kRequest + CdPlayRequest::kStart, start_kind, start);
    position(kRequest + CdPlayRequest::kEnd, end_kind, end);
    m.write8(kRequest + CdPlayRequest::kMode, mode);
    f_06038dd8(kRequest);
  }
};

TEST_F(CdStatusTest, PlayingATrackRunsFromItsStartToItsEnd) {
  m.cd.fraction = 1234;
  play(2, 2u << 24, 2, 2u << 24, 0xFF);
  EXPECT_EQ(m.cd.position, 20000u);
  EXPECT_EQ(m.cd.track, 2);
  EXPECT_EQ(m.cd.index, 1);
  EXPECT_EQ(m.cd.fraction, 0u);
  EXPECT_EQ(m.cd.repeat_start, 20000u);
  EXPECT_EQ(m.cd.end, 30000u);
  EXPECT_EQ(m.cd.repeat, 15);
  EXPECT_EQ(m.cd.status, orv::CdState::kPlaying);
}

TEST_F(CdStatusTest, RequestPositionsByFadTrackOrDefault) {
  play(1, 0xFF025000, 1, 0x00026000, 0x02);  // FADs: the high byte is not part of it
  EXPECT_EQ(m.cd.position, 0x025000u);
  EXPECT_EQ(m.cd.track, 1);  // 0x25000 = 151552 lies past every track: the track stays
  EXPECT_EQ(m.cd.end, 0x026000u);
  EXPECT_EQ(m.cd.repeat, 2);

  play(1, 25000, 3, 0, 0x01);  // end of another kind: the current track's end
  EXPECT_EQ(m.cd.track, 2);
  EXPECT_EQ(m.cd.end, 30000u);

  play(2, 102u << 24, 2, 9u << 24, 0);  // track 102 is track 2; track 9 is not on the disc
  EXPECT_EQ(m.cd.position, 20000u);
  EXPECT_EQ(m.cd.end, 30000u);

  play(2, 9u << 24, 2, 9u << 24, 0);  // a missing start keeps the position
  EXPECT_EQ(m.cd.position, 20000u);
  EXPECT_EQ(m.cd.track, 2);
  EXPECT_EQ(m.cd.end, 30000u);
}

TEST_F(CdStatusTest, APositionOutsideEveryTrackEndsOneSectorOnWhenTheTrackHasNoEnd) {
  m.cd.track = 5;
  play(1, 50000, 3, 0, 0);
  EXPECT_EQ(m.cd.track, 5);
  EXPECT_EQ(m.cd.end, 50001u);
}

TEST_F(CdStatusTest, SeekHoldsTheDrivePausedAtThePosition) {
  m.cd.status = orv::CdState::kPlaying;
  position(kRequest, 2, 3u << 24);
  EXPECT_EQ(f_06038e96(kRequest), 0u);
  EXPECT_EQ(m.cd.position, 30000u);
  EXPECT_EQ(m.cd.track, 3);
  EXPECT_EQ(m.cd.status, orv::CdState::kPaused);
  position(kRequest, 3, 0);
  f_06038e96(kRequest);
  EXPECT_EQ(m.cd.position, 30000u);
}

TEST_F(CdStatusTest, StatusReportsLeaveBytesOneToThreeAlone) {
  m.write32(kReport, 0xAABBCCDD);
  m.cd.status = 3, m.cd.repeat = 4, m.cd.track = 1, m.cd.index = 1, m.cd.position = 0xFF001234;
  EXPECT_EQ(f_06038a20(kReport), 0u);
  EXPECT_EQ(m.read32(kReport), 0x03BBCCDDu);
  EXPECT_EQ(m.read32(kReport + 4), 0x04410101u);
  EXPECT_EQ(m.read32(kReport + 8), 0x00001234u);

  m.cd.status = 1, m.cd.track = 2, m.cd.index = 1;
  EXPECT_EQ(f_06038a6a(kReport), 0u);
  EXPECT_EQ(m.read8(kReport), 0x21u);
  EXPECT_EQ(m.read32(kReport + 4), 0x04010201u);
}

TEST_F(CdStatusTest, TrackOffsetFromTheBootHeader) {
  EXPECT_EQ(f_06037e9e(4), 4u);
  m.write8(0x060020CD, 2);
  EXPECT_EQ(f_06037e9e(4), 4u);
  m.write8(0x060020CC, 1);
  EXPECT_EQ(f_06037e9e(4), 6u);
  m.write8(0x060020CD, 0xF0);  // the offset byte is unsigned
  EXPECT_EQ(f_06037e9e(4), 244u);
}

// A track byte with its top bit set is taken unsigned before the modulo: 0xC9 (201) is track 1.
TEST_F(CdStatusTest, ATrackByteIsUnsigned) {
  play(2, 0xC9u << 24, 2, 0xCAu << 24, 0);
  EXPECT_EQ(m.cd.position, 150u);
  EXPECT_EQ(m.cd.track, 1);
  EXPECT_EQ(m.cd.end, 30000u);
}

// Of two tracks that both hold the position, the table is searched from track 99 down.
TEST_F(CdStatusTest, OfTwoTracksHoldingThePositionTheLaterOneIsCurrent) {
  m.cd.toc[4] = {25000, 26500};
  play(1, 26000, 3, 0, 0);
  EXPECT_EQ(m.cd.track, 4);
  EXPECT_EQ(m.cd.end, 26500u);
  play(1, 26500, 3, 0, 0);
  EXPECT_EQ(m.cd.track, 2);
}

// A seek positions and pauses: the repeat count and the range of the play before are kept.
TEST_F(CdStatusTest, ASeekKeepsTheRepeatCountAndTheRange) {
  play(2, 2u << 24, 2, 2u << 24, 0x03);
  position(kRequest, 1, 25000);
  f_06038e96(kRequest);
  EXPECT_EQ(m.cd.repeat, 3);
  EXPECT_EQ(m.cd.repeat_start, 20000u);
  EXPECT_EQ(m.cd.end, 30000u);
  EXPECT_EQ(m.cd.position, 25000u);
}

}  // namespace
}  // namespace kelvarn::game
