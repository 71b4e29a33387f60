/*
 * Carries one headless run from its arguments to its exit code. Everything that can be refused
 * from the arguments, the named files or the output folder is settled first; only then are the
 * drivers, tracer, picture step and pair test built and tied to the process's single Machine. From
 * there control belongs to boot_and_run, and the work on each field comes back through the
 * Machine's per-field hook into the tracer. The Machine outlives the run, so a scope object undoes
 * the hooks and the field limit on every way out. Reports, log closing and the verdict follow in
 * that order.
 */
#include "app/run_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/dispatch.h"
#include "app/autodrive_tuning.h"
#include "app/crash_report.h"
#include "app/dump_files.h"
#include "app/input_script_reader.h"
#include "app/picture_step.h"
#include "app/run_drivers.h"
#include "app/run_options.h"
#include "app/trace_step.h"
#include "app/wide_report.h"
#include "cd/chd_disc.h"
#include "game/boot_and_run.h"
#include "game/quirks.h"
#include "game/save_file.h"
#include "machine/devices.h"
#include "machine/machine.h"

namespace kelvarn::app {

namespace {

// Whether a --watch or --hold value lies wholly in one RAM image or one register block, so that
// the tracer's reads and writes cannot stop the run with an unmapped access.
bool mapped(orv::Machine& m, uint32_t address, int32_t width) {
  // The last byte, inclusive. Near the top of the address space the sum wraps: ffffffff with width
  // 4 gives 2, which is below the address and so refused.
  const uint32_t last = address + uint32_t(width - 1);
  if (last < address) return false;
  if (m.host_pointer(address, uint32_t(width))) return true;
  const orv::Device* device = m.device_at(address);
  // Both ends must belong to the same register block; a value that starts in one block and ends in
  // the next is refused.
  return device && device == m.device_at(last);
}

// The first watch or hold outside the memory map, as "ADDR:W", or empty.
std::string unmapped_item(orv::Machine& m, const RunOptions& o) {
  orv::attach_devices(m);  // the register blocks the boot maps; it maps them again itself
  const auto item = [](uint32_t address, int32_t width) {
    char text[32];
    std::snprintf(text, sizeof text, "%08x:%d", address, int(width));
    return std::string(text);
  };
  // Watches are checked before holds, so when both have a bad item the message names the watch.
  for (const WatchEntry& w : o.watches)
    if (!mapped(m, w.address, w.width)) return "--watch " + item(w.address, w.width);
  for (const HoldEntry& h : o.holds)
    if (!mapped(m, h.address, h.width)) return "--hold " + item(h.address, h.width);
  return {};
}

// Reads the files and the tuning the options name; false with the reader's message.
bool read_inputs(const RunOptions& o, InputScript& script, InputAlign& align, AutoDriveTuning& tuning,
                 std::string& error) {
  // Parsed even when the option is empty, so the tuning always passes through the parser; the
  // files below are read only when named.
  if (!parse_autodrive_tuning(o.autodrive_tuning, tuning, error)) return false;
  if (!o.input.empty() && !read_input_script(o.input, script, error)) return false;
  if (!o.input_align.empty() && !align_input_script(align, o.input_align, error)) return false;
  // The quirks have no output argument here, unlike the other inputs, and come last, so an earlier
  // failure returns before they are read.
  return o.quirks.empty() || game::read_quirks(o.quirks, error);
}

// Switches the modern renderer's capture as the picture options ask.
void switch_capture(const ModernHooks& hooks, const PictureOptions& p) {
  // The modern renderer's parts need an aspect as well as renderer 1; without an aspect even the
  // plain capture stays off.
  const bool wide = p.aspect > 0, modern = wide && p.renderer == 1;
  hooks.set_capture(wide);
  hooks.set_host_drawing(modern, p.draw_distance == 1, p.aspect);
  hooks.set_anim_check(modern);
  hooks.set_float_geometry(modern && p.geometry == 1);
}

// Leaves the Machine without the run's hook and limit, and the capture off, when the run returns
// in any way.
struct RunScope {
  // Both references must outlive the scope; its destructor is the only place here that takes the
  // hooks off.
  orv::Machine& m;
  const ModernHooks& hooks;
  ~RunScope() {
    m.per_field_hook = nullptr;
    m.on_restore_hook = nullptr;
    m.field_limit = 0;
    // Default picture options must keep an aspect of 0, or this call would leave the capture on.
    switch_capture(hooks, {});
  }
};

}  // namespace

int run_command(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args) {
  return run_command(disc, files, args, game::real_game_entry());
}

int run_command(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args,
                const game::GameEntry& entry) {
  return run_command(disc, files, args, entry, run_picture_seam());
}

int run_command(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args,
                const game::GameEntry& entry, const PictureSeam& seam) {
  // The instance is shared by the whole process, so settings made below stay on it for the next
  // run unless they are set again or undone by RunScope.
  orv::Machine& m = orv::Machine::instance();
  RunOptions options;
  std::string message;
  switch (parse_run_options(args, options, message)) {
    case ParseResult::ok: break;
    case ParseResult::usage: std::fprintf(stderr, "%s\n", message.c_str()); return usage();
    case ParseResult::refused: return report_error(message);
  }
  // A switch to 60 Hz during the run would leave nothing for the pair test to measure.
  const bool tick_60_later = std::any_of(options.tick_at.begin(), options.tick_at.end(),
                                         [](const auto& entry) { return entry.second == 60; });
  // One 60 anywhere in --tick-at is enough to refuse, whatever its field: "--tick-at 500,60" fails
  // with --pairtest even if the test starts at field 100.
  if (options.pairtest && (options.tick != 30 || options.full_step || tick_60_later))
    return report_error("run: --pairtest runs at --tick 30");
  if (const std::string item = unmapped_item(m, options); !item.empty()) {
    std::fprintf(stderr, "run: %s is not mapped memory\n", item.c_str());
    return usage();
  }

  InputScript script;
  InputAlign align;
  AutoDriveTuning tuning;
  std::string error;
  if (!read_inputs(options, script, align, tuning, error)) return report_error(error);
  std::vector<std::string> dropped;
  if (!game::load_save_file(options.saveram, error, dropped)) return report_error(error);
  // Dropped save lines are only warnings; the run goes on with the rest.
  for (const std::string& line : dropped) std::fprintf(stderr, "run: %s\n", line.c_str());
  std::error_code made;
  std::filesystem::create_directories(options.out, made);
  // Both tests are needed: an existing folder is no error, but the path must also end up as a
  // folder and not a plain file.
  if (made || !std::filesystem::is_directory(options.out))
    return report_error("run: cannot create " + options.out);

  // Made before the tracer, which keeps a pointer to them, and so destroyed after it.
  RunDrivers drivers(options.autodrive, options.autodrive_p2, options.record, tuning);
  const std::filesystem::path out = options.out;
  // The handler stays installed after this function returns, so it owns a copy of the path instead
  // of referring to a local.
  install_crash_handler("local/logs", [out, &m] { return run_crash_context(out, m); });
  // Stands before the first change to the Machine, so that the early returns below are covered
  // too.
  RunScope scope{m, seam.hooks};
  m.field_limit = options.fields;
  FieldTracer tracer(options, std::move(script), std::move(align));
  if (!tracer.open_logs(error)) return report_error("run: " + error);
  switch_capture(seam.hooks, options.pictures);
  PictureStep pictures(options.pictures, options.out, seam);
  tracer.set_pictures(&pictures);
  m.tick = uint8_t(options.tick);
  m.full_step = options.full_step;
  m.trace_calls = options.trace_calls;
  tracer.set_drivers(&drivers);
  // Built in every run because its logs are closed and its losses asked at the end; without
  // --pairtest it is neither opened nor given to the tracer.
  PairTest pair(options.pair);
  if (options.pairtest) {
    if (!pair.open_logs(options.out, error)) return report_error("run: " + error);
    tracer.set_pair_test(&pair);
    m.on_restore_hook = [&pair](orv::Machine& machine) { pair.on_restore(machine); };
  }
  // The hook refers to the local tracer, so it must not stay on the Machine after this call.
  m.per_field_hook = [&tracer](orv::Machine& machine) { tracer.step(machine); };

  // On failure the final script writing below is skipped, and only the drivers' checkpoints
  // remain.
  if (!game::boot_and_run(m, disc.tracks(), disc, files, error, entry)) return report_error(error);

  // Covers the fields since the last checkpoint: a run that stops at field 1500 last wrote at
  // 1200.
  drivers.write_scripts();
  const PictureOptions& p = options.pictures;
  if (p.aspect > 0) {
    std::fputs(wide_report(p, tracer.wide(), pictures.sums(), pictures.statistics()).c_str(), stdout);
    if (pictures.renderer() && p.renderer == 1)
      std::fputs(depth_report("run", pictures.renderer()->depth_stats()).c_str(), stdout);
  }
  if (options.pairtest) pair.report();
  std::printf("run: stopped at field %llu\n", static_cast<unsigned long long>(m.field));
  std::fflush(stdout);
  tracer.close_logs();
  pair.close_logs();
  // Comes before the check for lost output, so a run that fails both reports only this one; the
  // exit code is the same.
  if (tracer.snapcheck().failed()) return report_error("snapcheck: not equal or not reached");
  if (tracer.losses().any() || pair.losses().any() || pictures.losses().any())
    return report_error("run: output was lost (see the lines above)");
  return 0;
}

}  // namespace kelvarn::app
