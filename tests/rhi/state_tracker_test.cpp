// Resource states: uses become transitions, merged per resource and mip, conflicting ones in a later batch.
#include <gtest/gtest.h>

#include <vector>

#include "rhi/rhi_error.h"
#include "rhi/state_tracker.h"

namespace tovrel::rhi {
namespace {

// Records what a StateTracker would send to a command list: its callback appends each batch of
// barriers to a vector that the tests inspect after flush. The caller owns the current states, one
// per mip or one per buffer, and passes the same variables to each use so that the next transition
// starts where the last one ended.
struct TrackerFixture : ::testing::Test {
  std::vector<std::vector<Barrier>> batches;
  // The span only views the barriers, so they are copied out before the callback returns.
  StateTracker tracker{[this](std::span<const Barrier> b) { batches.emplace_back(b.begin(), b.end()); }};
  int texture = 0, buffer = 0;  // stand-ins for the resources
};

TEST(StateForUse, FirstMatchingRowElseTheReads) {
  struct Case {
    Use use;
    ResourceState state;
  };
  // A state that writes is returned alone, even when the use also contains reads. With reads only,
  // the states are combined, so vertex, index and indirect give three states at once.
  for (Case c : {Case{UseStorage | UseSampled, StateStorage}, Case{UseRenderTarget | UseCopyDest, StateRenderTarget},
                 Case{UseDepthWrite | UseSampled, StateDepthWrite}, Case{UseCopyDest | UseSampled, StateCopyDest},
                 Case{UseSampled, StatePixelRead | StateNonPixelRead}, Case{UseComputeRead, StateNonPixelRead},
                 Case{UseVertex | UseIndex | UseIndirect, StateVertexConstant | StateIndex | StateIndirect},
                 Case{UseConstant | UseCopySource, StateVertexConstant | StateCopySource},
                 Case{UsePresent, StateCommon}})
    EXPECT_EQ(stateForUse(c.use), c.state) << c.use;
}

TEST_F(TrackerFixture, TwoUsesOfOneTextureGoInTwoFlushes) {
  std::vector<ResourceState> mips(3, StateCommon);
  tracker.useTexture(&texture, mips, UseCopyDest, kEveryMip);
  // This transition starts from the state the previous one produces, so the two cannot share a
  // batch.
  tracker.useTexture(&texture, mips, UseSampled, kEveryMip);
  tracker.flush();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].size(), 1u);
  EXPECT_EQ(batches[0][0].after, StateCopyDest);
  EXPECT_EQ(batches[1][0].before, StateCopyDest);
  EXPECT_EQ(batches[1][0].after, StatePixelRead | StateNonPixelRead);
  // No transition is needed, and a flush with nothing pending does not call the callback, so the
  // count stays at 2.
  tracker.useTexture(&texture, mips, UseSampled, kEveryMip);  // the same use again costs nothing
  tracker.flush();
  EXPECT_EQ(batches.size(), 2u);
}

TEST_F(TrackerFixture, DifferentResourcesAndMipsShareOneBatch) {
  std::vector<ResourceState> mips(4, StateCommon);
  ResourceState bufferState = StateCommon;
  tracker.useTexture(&texture, mips, UseRenderTarget, 0);
  tracker.useTexture(&texture, mips, UseSampled, 1);
  tracker.useBuffer(&buffer, bufferState, UseCopySource);
  // A storage barrier naming no resource joins the pending batch as its fourth entry, after two
  // mips and the buffer.
  tracker.storageBarrier(nullptr);
  tracker.useTexture(&texture, mips, UseStorage, 0);  // mip 0 again: conflicts
  tracker.flush();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].size(), 4u);
  EXPECT_TRUE(batches[0][3].storage);
  EXPECT_EQ(batches[1].size(), 1u);
  EXPECT_EQ(bufferState, StateCopySource);

  // A whole-texture transition pending, then one mip: they conflict.
  std::vector<ResourceState> fresh(4, StateCommon);
  int other = 0;
  tracker.useTexture(&other, fresh, UseCopyDest, kEveryMip);
  // The pending barrier for the whole texture already covers mip 2, so this one waits for the next
  // batch. Batches 0 and 1 are left from the first half of the test.
  tracker.useTexture(&other, fresh, UseSampled, 2);
  tracker.flush();
  ASSERT_EQ(batches.size(), 4u);
  EXPECT_EQ(batches[2][0].mip, kEveryMip);
  EXPECT_EQ(batches[3][0].mip, 2);
}

TEST_F(TrackerFixture, AWholeUseMovesOnlyTheMipsThatDiffer) {
  // Three of the four mips are already readable, so a use of the whole texture yields a single
  // barrier that names mip 2.
  std::vector<ResourceState> mips(4, StatePixelRead | StateNonPixelRead);
  mips[2] = StateCopyDest;
  tracker.useTexture(&texture, mips, UseSampled, kEveryMip);
  tracker.flush();
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].size(), 1u);
  EXPECT_EQ(batches[0][0].mip, 2);
  EXPECT_EQ(batches[0][0].before, StateCopyDest);
  // The previous use left all four mips in the same state, which lets one kEveryMip barrier
  // replace four.
  tracker.useTexture(&texture, mips, UsePresent, kEveryMip);  // every mip to the common state at once
  tracker.flush();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[1][0].mip, kEveryMip);
  EXPECT_EQ(mips, std::vector<ResourceState>(4, StateCommon));
}

TEST_F(TrackerFixture, AOneMipTextureTakesAMipAsAWholeAndAMipPastTheCountFails) {
  std::vector<ResourceState> one(1, StateCommon);
  tracker.useTexture(&texture, one, UseRenderTarget, 0);
  tracker.flush();
  ASSERT_EQ(batches.size(), 1u);
  // Mip 0 is the whole of a one-mip texture, so the barrier says kEveryMip.
  EXPECT_EQ(batches[0][0].mip, kEveryMip);
  std::vector<ResourceState> four(4, StateCommon);
  // Four mips are numbered 0 to 3, so 4 is the first index refused, and -2 is refused as well.
  EXPECT_THROW(tracker.useTexture(&texture, four, UseSampled, 4), Error);
  EXPECT_THROW(tracker.useTexture(&texture, four, UseSampled, -2), Error);
  tracker.flush();
  EXPECT_EQ(batches.size(), 1u);  // nothing was added by the refused uses
}

}  // namespace
}  // namespace tovrel::rhi
