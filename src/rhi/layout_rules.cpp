/*
 * Compares and checks layouts; LayoutCache::get uses the first to find an entry and the second
 * before making one.
 */
#include "rhi/layout_rules.h"

#include <cstring>
#include <string>

#include "rhi/rhi_error.h"

namespace tovrel::rhi {

bool sameLayout(const Layout& a, const Layout& b) {
  if (a.graphics != b.graphics || a.count != b.count) return false;
  // The cap matters because the cache compares a layout before validateLayout has checked its
  // count.
  size_t count = a.count < 16 ? a.count : 16;
  return std::memcmp(a.entries, b.entries, count * sizeof(LayoutEntry)) == 0;
}

void validateLayout(const Layout& layout) {
  bool valid = layout.count <= 16;
  uint32_t slots = 2;
  uint32_t used[3] = {};  // registers taken per class: b, t, u
  for (uint32_t i = 0; valid && i < layout.count; ++i) {
    const LayoutEntry& e = layout.entries[i];
    const uint32_t kind = uint32_t(e.kind);
    // Kinds 3 and 4 fold onto classes 1 and 2, sharing their registers.
    const uint32_t type = kind > 2 ? kind - 2 : kind;
    // The kind and register tests come first, keeping the index into `used` and the shift in
    // range.
    if (kind > 4 || uint32_t(e.visibility) > 2 || e.reg >= 32 || (used[type] >> e.reg & 1)) {
      valid = false;
      break;
    }
    used[type] |= 1u << e.reg;
    // Constants of 4, one buffer and one texture come to 2 + 4 + 2 + 1 = 9 slots.
    slots += e.kind == EntryKind::RootConstants ? e.count : kind > 2 ? 1 : 2;
  }
  if (!valid || slots > 64)
    throwRule(std::string("layout '") + (layout.name ? layout.name : "?") +
              "' is not valid (limits or a register used twice)");
}

}  // namespace tovrel::rhi
