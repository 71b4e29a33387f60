// page_06017000.cpp: routines at 0x06017000-0x06017fff.
#include "game/port/page_06017000.h"

#include "game/slave_jobs.h"
#include "machine/machine.h"

namespace kelvarn::game {

// Second-processor set-up: on-chip registers, the slave's entry vector (its entry routine never
// runs in the port), an idle mailbox and the seven words of the slave's vector block.
uint32_t f_06017b28() {
  orv::Machine& m = orv::Machine::instance();
  m.write16(0xFFFFFEE2, 0);
  m.write16(0xFFFFFE60, 0);
  m.write8(0xFFFFFE10, 1);
  m.write32(0x06000250, 0x06017AB0);
  m.write32(SlaveMailbox::kJob, 0);
  for (uint32_t i = 0; i < 7; ++i) m.write32(0x06000410 + 4 * i, m.read32(0x06017CE4 + 4 * i));
  m.write32(SlaveMailbox::kJob, 0);
  return 0;
}

// Starts a second-CPU job: the job's address into the mailbox, then the job runs to its end.
void f_06017b90(uint32_t job) {
  orv::Machine::instance().write32(SlaveMailbox::kJob, job);
  run_slave_job(job);
}

// Returns 0 and does nothing else. Also at 0x06038c4c.
uint32_t f_06017bac() { return 0; }

}  // namespace kelvarn::game
