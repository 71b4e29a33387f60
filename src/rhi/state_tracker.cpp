/*
 * Turns declared uses into the smallest set of state transitions and gathers them until a flush.
 * The caller owns the states; useBuffer and useTexture compare them with the wanted state, queue a
 * barrier on a difference and write the new state back at once. The stored state therefore runs
 * ahead of the issued barriers, and flush must come before the command that relies on them.
 */
#include "rhi/state_tracker.h"

#include <algorithm>
#include <string>

#include "rhi/rhi_error.h"

namespace tovrel::rhi {

// The first write use found wins and drops the rest: storage with sampled gives StateStorage
// alone. Read uses add up: index with copy source gives 0x2 | 0x800 = 0x802.
ResourceState stateForUse(Use use) {
  if (use & UseStorage) return StateStorage;
  if (use & UseRenderTarget) return StateRenderTarget;
  if (use & UseDepthWrite) return StateDepthWrite;
  if (use & UseCopyDest) return StateCopyDest;
  ResourceState state = 0;
  if (use & (UseVertex | UseConstant)) state |= StateVertexConstant;
  if (use & UseIndex) state |= StateIndex;
  if (use & UseSampled) state |= StatePixelRead | StateNonPixelRead;
  if (use & UseComputeRead) state |= StateNonPixelRead;
  if (use & UseCopySource) state |= StateCopySource;
  if (use & UseIndirect) state |= StateIndirect;
  return state;  // UsePresent alone: the common state
}

// A transition that names what a pending one names (the same mip, or every mip on either side) flushes first.
void StateTracker::append(const Barrier& barrier) {
  // Barriers of one batch have no order among themselves, so A to B and B to C for the same mip
  // must go out in separate batches. Storage barriers carry no state change and never conflict
  // here.
  bool conflict = std::any_of(pending_.begin(), pending_.end(), [&](const Barrier& p) {
    return !p.storage && p.resource == barrier.resource &&
           (p.mip == barrier.mip || p.mip == kEveryMip || barrier.mip == kEveryMip);
  });
  if (conflict) flush();
  pending_.push_back(barrier);
}

void StateTracker::useBuffer(const void* buffer, ResourceState& state, Use use) {
  ResourceState next = stateForUse(use);
  // Storage followed by storage queues nothing; ordering such accesses takes a storageBarrier.
  if (next == state) return;
  append({false, buffer, kEveryMip, state, next});
  state = next;
}

void StateTracker::useTexture(const void* texture, std::span<ResourceState> mips, Use use, int32_t mip) {
  if (mip < kEveryMip || (mip >= 0 && size_t(mip) >= mips.size()))
    throwRule("CommandList::use: mip " + std::to_string(mip) + " is past the texture's " +
              std::to_string(mips.size()) + " mips");
  ResourceState next = stateForUse(use);
  // A texture with a single mip takes the whole-texture path below, so its barrier names kEveryMip
  // even when mip 0 was asked for.
  if (mip >= 0 && mips.size() >= 2) {
    if (mips[mip] != next) append({false, texture, mip, mips[mip], next});
    mips[mip] = next;
    return;
  }
  // Equal mips need just one barrier. With mips in storage, sampled, sampled and a sampled use
  // next, the loop queues one for mip 0 alone. The span must hold at least one state, since
  // mips[0] is read.
  bool allEqual = std::all_of(mips.begin(), mips.end(), [&](ResourceState s) { return s == mips[0]; });
  if (allEqual) {
    if (mips[0] != next) append({false, texture, kEveryMip, mips[0], next});
  } else {
    for (size_t i = 0; i < mips.size(); ++i)
      if (mips[i] != next) append({false, texture, int32_t(i), mips[i], next});
  }
  std::fill(mips.begin(), mips.end(), next);
}

void StateTracker::storageBarrier(const void* resource) { pending_.push_back({true, resource, kEveryMip, 0, 0}); }

void StateTracker::flush() {
  if (pending_.empty()) return;
  std::vector<Barrier> batch;
  // The queue is emptied before the callback runs, so barriers queued during it go to the next
  // batch, and a throw from it does not leave this batch to be issued twice.
  batch.swap(pending_);
  issue_(batch);
}

}  // namespace tovrel::rhi
