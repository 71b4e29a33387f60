/*
 * Runs a search from the command's words to its exit code: settles the options, reads the save
 * RAM, opens the log, then boots the game on the shared Machine. The search itself happens inside
 * boot_and_run, through the field, restore and error hooks that lead to one SegmentSearch. Misused
 * options end with code 2, other errors with 1. The game entry is a parameter, so the same path
 * also serves a synthetic race.
 */
#include "app/search_command.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "app/search_options.h"
#include "app/segment_search.h"
#include "cd/chd_disc.h"
#include "game/boot_and_run.h"
#include "game/save_file.h"
#include "machine/fatal.h"
#include "machine/machine.h"

namespace kelvarn::app {

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "search: %s\n", message.c_str());
  return 1;
}

// Leaves the Machine without the search's hooks and fatal-error switch however the search ends.
struct SearchScope {
  orv::Machine& m;
  // Read when the scope is made, so the scope must exist before the switch is turned on; made
  // later, it would put back true as the old value.
  bool throw_fatal = orv::throw_fatal_errors;
  ~SearchScope() {
    m.per_field_hook = nullptr;
    m.on_restore_hook = nullptr;
    m.error_hook = nullptr;
    orv::throw_fatal_errors = throw_fatal;
  }
};

struct LogCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int search_command(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args,
                   const std::string& default_saveram) {
  return search_command(disc, files, args, default_saveram, game::real_game_entry());
}

int search_command(cd::ChdDisc& disc, const cd::Iso9660& files, const std::vector<std::string>& args,
                   const std::string& default_saveram, const game::GameEntry& entry) {
  SearchOptions options;
  options.saveram = default_saveram;
  std::string message;
  switch (parse_search_options(args, options, message)) {
    case SearchParse::ok: break;
    case SearchParse::usage:
      if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
      std::fputs(kSearchUsage, stderr);
      return 2;
    case SearchParse::failed: return fail(message);
  }
  if (options.out.empty()) {
    std::fputs("search: --out is required\n", stderr);
    return 2;
  }
  // Waits until --out is known: OUT "a.inp" gives the log "a.inp.log".
  if (options.log.empty()) options.log = options.out + ".log";
  std::string error;
  std::vector<std::string> dropped;
  // Comes before the log is opened, because mode "w" empties an existing log and a refused save
  // file should not cost the last one.
  if (!game::load_save_file(options.saveram, error, dropped)) return fail(error);
  for (const std::string& line : dropped) std::fprintf(stderr, "search: %s\n", line.c_str());
  const std::unique_ptr<std::FILE, LogCloser> log(std::fopen(options.log.c_str(), "w"));
  if (!log) return fail("cannot create " + options.log);

  orv::Machine& m = orv::Machine::instance();
  // Locals die in reverse order: first the search, then this scope, which clears the hooks that
  // refer to the search, and last the log the search writes to. Keep the three declarations in
  // this order.
  SearchScope scope{m};
  SegmentSearch search(options, log.get());
  m.on_restore_hook = [&search](orv::Machine& machine) { search.on_restore(machine); };
  m.error_hook = [&search, &m](const std::string& text) { return search.on_error(m, text); };
  m.per_field_hook = [&search](orv::Machine& machine) { search.field(machine); };
  orv::throw_fatal_errors = true;

  const bool ran = game::boot_and_run(m, disc.tracks(), disc, files, error, entry);
  // Done whether or not the run succeeded, so the pads driven before an error are kept, as are
  // segments settled since the last periodic write.
  search.write_output();
  std::printf("search: stopped at field %llu; %llu segments, %llu branches\n", static_cast<unsigned long long>(m.field),
              static_cast<unsigned long long>(search.segments()), static_cast<unsigned long long>(search.branches()));
  std::fflush(stdout);
  if (!ran) return fail(error);
  // deviation: a fatal error outside a trial ended the run early; that is no success.
  return search.failed() ? 1 : 0;
}

}  // namespace kelvarn::app
