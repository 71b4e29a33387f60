/*
 * Turns the user's adapter name into an index into the caller's list. chooseAdapter lowers the
 * name, then tests its forms in order: empty or "hardware", "warp", digits, and last a piece of a
 * description. A form that applies either returns an index or ends in noMatch, which does not
 * return, so control never falls through to the next form.
 */
#include "rhi/adapter_choice.h"

#include <algorithm>
#include <cctype>

#include "rhi/rhi_error.h"

namespace tovrel::rhi {
namespace {

std::string lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative char values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool decimal(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

[[noreturn]] void noMatch(const std::string& name, const char* what) {
  throwRule("adapter '" + name + "': no " + what + "adapter matches");
}

}  // namespace

size_t chooseAdapter(const std::vector<AdapterInfo>& adapters, const std::string& name) {
  std::string wanted = lower(name);
  if (wanted.empty() || wanted == "hardware") {
    for (AdapterType type : {AdapterType::Discrete, AdapterType::Integrated, AdapterType::OtherHardware,
                             AdapterType::Cpu}) {
      if (type == AdapterType::Cpu && !wanted.empty()) break;
      for (size_t i = 0; i < adapters.size(); ++i)
        if (adapters[i].type == type) return i;
    }
    noMatch(name, wanted.empty() ? "" : "hardware ");
  }
  if (wanted == "warp") {
    for (size_t i = 0; i < adapters.size(); ++i)
      if (adapters[i].type == AdapterType::Cpu) return i;
    noMatch(name, "software ");
  }
  std::vector<size_t> hardware;
  for (size_t i = 0; i < adapters.size(); ++i)
    if (adapters[i].type != AdapterType::Cpu) hardware.push_back(i);
  // A name of digits is never searched for in descriptions. The length test runs before
  // std::stoul, so at most 9 digits are converted and the result fits an unsigned long.
  if (decimal(wanted)) {
    // A number too long to be an index is past the end like any other.
    if (wanted.size() > 9 || std::stoul(wanted) >= hardware.size()) noMatch(name, "hardware ");
    // With adapters {Cpu, Discrete}, `hardware` is {1}, so "0" returns 1.
    return hardware[std::stoul(wanted)];
  }
  for (size_t i : hardware)
    if (lower(adapters[i].description).find(wanted) != std::string::npos) return i;
  noMatch(name, "hardware ");
}

}  // namespace tovrel::rhi
