/*
 * Installs the crash reports first, then runs the arguments after the program name.
 */
#include <string>
#include <vector>

#include "app/crash_report.h"
#include "app/dispatch.h"

int main(int argc, char** argv) {
  kelvarn::app::install_machine_crash_reports();
  return kelvarn::app::run_command_line(std::vector<std::string>(argv + 1, argv + argc));
}
