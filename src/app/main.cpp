#include <string>
#include <vector>

#include "app/dispatch.h"

int main(int argc, char** argv) {
  return kelvarn::app::run_command_line(std::vector<std::string>(argv + 1, argv + argc));
}
