#pragma once
// Which GPU a device runs on, by the user's adapter name.
#include <cstddef>
#include <string>
#include <vector>

namespace tovrel::rhi {

enum class AdapterType { Discrete, Integrated, OtherHardware, Cpu };

struct AdapterInfo {
  std::string description;
  AdapterType type;
};

// The index into `adapters` of the adapter `name` asks for: "" the first discrete, else integrated, else other
// hardware, else CPU adapter; "hardware" the same without the CPU adapters; "warp" in any case the first CPU adapter; a decimal number an index into the hardware
// adapters; anything else the first hardware adapter whose description contains it, in any case.
size_t chooseAdapter(const std::vector<AdapterInfo>& adapters, const std::string& name);

}  // namespace tovrel::rhi
