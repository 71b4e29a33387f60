#include "game/slave_jobs.h"

#include "game/call_guest.h"
#include "game/sh2_onchip.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The job at 0x0601DB62: the transform with the parameters the starter left in the mailbox.
uint32_t slave_transform_job(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  return call_guest(kSlaveTransform, m.read32(SlaveMailbox::kParam0), m.read32(SlaveMailbox::kParam1),
                    m.read32(SlaveMailbox::kParam2));
}

}  // namespace

void restore_bcr1(uint32_t saved) { write_on_chip16(kBcr1, saved); }

SlaveScope::SlaveScope() : saved_(read_bcr1()) { write_on_chip16(kBcr1, saved_ | kBcr1Slave); }

void run_slave_job(uint32_t job) {
  SlaveScope slave;
  call_guest(job);
  orv::Machine::instance().write32(SlaveMailbox::kJob, 0);
}

void register_slave_job(orv::Machine& m) { m.add_handler(kSlaveJobHandler, slave_transform_job, "slave job 0x0601db62"); }

}  // namespace kelvarn::game
