// The input script reader: any text is read into a script or refused with a reason; a script
// read answers for the fields at its ends and around the 64-bit limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/input_script_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelvarn::app::InputScript script;
  std::string error;
  if (!kelvarn::app::parse_input_script(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.inp",
                                        script, error))
    return 0;
  for (uint64_t field : {uint64_t(0), uint64_t(1), uint64_t(59), uint64_t(1000), ~uint64_t(0) - 1, ~uint64_t(0)})
    script.pads_at(field);
  return 0;
}
