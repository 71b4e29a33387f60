// The quirks reader: any text is read into the quirk table or refused with a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/quirks.h"

using namespace kelvarn::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quirk_state() = QuirkState{};
  std::string error;
  parse_quirks(std::string(reinterpret_cast<const char*>(data), size), "fuzz.quirks", error);
  return 0;
}
