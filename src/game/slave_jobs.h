#pragma once
// Second-CPU jobs. The game hands work to its second processor through a mailbox word; the port
// has no second processor, so a job runs at once inside the call that starts it, with bit 15 of
// BCR1 set while it runs: the game's shared routines pick the second CPU's records by that bit.

#include <cstdint>

namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::game {

// The mailbox (cache-through alias of low work RAM 0x002A4000): +0 the job's guest address,
// 0 when idle; +4, +8, +12 the three parameters of a parameterised job.
struct SlaveMailbox {
  static constexpr uint32_t kBase = 0x202A4000;
  static constexpr uint32_t kJob = kBase + 0x0;
  static constexpr uint32_t kParam0 = kBase + 0x4;
  static constexpr uint32_t kParam1 = kBase + 0x8;
  static constexpr uint32_t kParam2 = kBase + 0xC;
};

inline constexpr uint32_t kSlaveJobHandler = 0x0601DB62;  // runs the transform with the mailbox's parameters
inline constexpr uint32_t kSlaveTransform = 0x0601978C;   // the transform the job runs
inline constexpr uint32_t kSlaveParamBlock = 0x060D1BC0;  // 48-byte copy of the caller's block

// Writes a saved BCR1 value back.
void restore_bcr1(uint32_t saved);

// Runs its scope as the second CPU: saves BCR1, sets the slave bit, and writes the saved value
// back on every exit. Scopes nest in stack order.
class SlaveScope {
 public:
  SlaveScope();
  ~SlaveScope() { restore_bcr1(saved_); }
  SlaveScope(const SlaveScope&) = delete;
  SlaveScope& operator=(const SlaveScope&) = delete;

 private:
  uint32_t saved_;
};

// Runs one job as the second CPU and clears the mailbox after it. An exception from the job
// leaves BCR1 restored and the job's address in the mailbox.
void run_slave_job(uint32_t job);

// Registers the job handler at 0x0601DB62 as "slave job 0x0601db62".
void register_slave_job(orv::Machine& m);

}  // namespace kelvarn::game
