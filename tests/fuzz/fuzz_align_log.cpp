// The alignment log reader: any text is read as a scene log (two words after the field) and as a
// counters log (one word), and the events read align a run against it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/input_script_align.h"

using namespace kelvarn::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  InputAlign align;
  parse_align_log(text, 2, "", align.earlier);
  parse_align_log(text, 1, "c:", align.earlier);
  align.valid = true;
  for (const auto& [key, fields] : align.earlier)
    for (uint64_t field : fields) align_event(align, key, field ^ 1);
  return 0;
}
