/*
 * Accepts exactly the command word and a path, then writes the initial settings there, turning a
 * failed write into exit code 1.
 */
#include "app/default_settings.h"

#include "app/dispatch.h"
#include "app/settings_file.h"
#include "files/file_io.h"

namespace kelvarn::app {

int default_settings_command(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage();
  std::string error;
  if (!files::write_file_atomically(args[1], write_default_settings(init_settings(), {}), error)) return report_error(error);
  return 0;
}

}  // namespace kelvarn::app
