/*
 * Prepares a machine from the disc and then runs the game in a loop that can enter it again.
 * boot_and_run fills the table of contents, boots, checks the first program and registers the
 * services, in that order, before run_game starts. There, stops, restarts, restores and fatal
 * errors arrive as exceptions that unwind the game's calls; each ends the run, leaves run_game or
 * leads to another enter, afresh or from a snapshot.
 */
#include "game/boot_and_run.h"

#include <memory>
#include <vector>

#include "cd/chd_disc.h"
#include "cd/iso9660.h"
#include "game/boot_disc.h"
#include "game/boot_restart.h"
#include "game/lom_file_system.h"
#include "game/peripheral_library.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06011000.h"
#include "game/port_registry.h"
#include "game/quirks.h"
#include "game/save_state.h"
#include "game/slave_jobs.h"
#include "machine/devices.h"
#include "machine/machine.h"
#include "machine/snapshot.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kGameFirstRead = 0x06004000;
constexpr char kGameFirstFile[] = "0MURVO.DAT";
constexpr uint32_t kRaceLoop = 0x06011170;  // the one frame point the game sets

void fill_toc(orv::Machine& m, std::span<const cd::ChdTrack> tracks) {
  std::vector<orv::CdTrackLayout> layout;
  layout.reserve(tracks.size());
  for (const cd::ChdTrack& t : tracks) layout.push_back({t.number, t.frames, t.pregap, t.pgtype});
  m.cd.toc = orv::toc_from_tracks(layout);
}

void register_services(orv::Machine& m, cd::SectorSource& sectors, const cd::Iso9660& files) {
  register_port_handlers(m);
  register_slave_job(m);
  attach_disc(sectors, files);
  register_lom_state();
  register_save_state();
  register_peripheral_state();
  register_quirk_state();
}

// One entry of the game: afresh, or into the race loop a restored snapshot was taken in.
void enter(const GameEntry& entry, std::shared_ptr<const orv::Snapshot>& resume) {
  if (!resume) {
    entry.start();
    return;
  }
  if (resume->frame_point != kRaceLoop) orv::raise_fatal("snapshot: not taken at a frame point");
  // This empties run_game's own pointer through the reference. It happens before the game runs, so
  // that a restart thrown later enters afresh instead of going back into the race loop.
  resume.reset();
  entry.enter_race_loop();
  entry.resume_main_loop();
}

// A restart leaves every loop of the game: no frame point, no 60 Hz screen.
void forget_running_loops(orv::Machine& m) {
  m.frame_point = 0;
  m.one_field = false;
  m.sub = false;
}

}  // namespace

GameEntry real_game_entry() {
  return {
      [] { f_06004000(); },
      [] { enter_race_loop(); },
      [] { resume_main_loop(); },
  };
}

bool run_game(orv::Machine& m, const GameEntry& entry) {
  std::shared_ptr<const orv::Snapshot> resume;
  for (;;) {
    try {
      enter(entry, resume);
      return true;
    } catch (const orv::Machine::StopRun&) {
      return true;
    } catch (const RestartGame&) {
      forget_running_loops(m);
      continue;
    } catch (const orv::RestoreRun& restore) {
      // A request without a snapshot has nothing to go on from: the run ends.
      if (!restore.snapshot) return true;
      resume = restore.snapshot;
    } catch (const orv::FatalError& fatal) {
      // Without a hook the error goes on to the caller. With one, the hook returns the snapshot to
      // go on from, and null ends the run.
      if (!m.error_hook) throw;
      resume = m.error_hook(fatal.message);
      if (!resume) return true;
    }
    // Reached only with a snapshot. It stands outside the try, so an error raised while restoring
    // leaves run_game instead of going to the error hook.
    orv::restore_snapshot(m, *resume);
    if (m.on_restore_hook) m.on_restore_hook(m);
  }
}

bool boot_and_run(orv::Machine& m, std::span<const cd::ChdTrack> tracks, cd::SectorSource& sectors,
                  const cd::Iso9660& files, std::string& error, const GameEntry& entry) {
  orv::attach_devices(m);
  fill_toc(m, tracks);
  BootInfo info;
  if (!boot_disc(m, sectors, files, info, error)) return false;
  // Load address and file name must both match, since the handlers registered below belong to this
  // one program.
  if (info.first_read != kGameFirstRead || info.first_file != kGameFirstFile) {
    error = "unexpected first program " + info.first_file + " (this port is for Quav Murvo Championship USA)";
    return false;
  }
  register_services(m, sectors, files);
  return run_game(m, entry);
}

bool boot_and_run(orv::Machine& m, cd::ChdDisc& disc, const cd::Iso9660& files, std::string& error) {
  return boot_and_run(m, disc.tracks(), disc, files, error);
}

}  // namespace kelvarn::game
