/*
 * Holds the out-of-line half of the store: the reset and the linear searches of the short list.
 */
#include "gfx/vertex_store.h"

namespace kelvarn::gfx {

void VertexStore::reset(bool table) {
  if (table) {
    table_.assign(kTableEntries, CaptureVertex{});
  } else {
    // Swapping with an empty vector gives the memory back, which clear would not.
    std::vector<CaptureVertex>().swap(table_);
  }
  list_.clear();
}

void VertexStore::store_in_list(uint32_t address, CaptureVertex vertex) {
  for (Entry& e : list_) {
    if (e.address == address) {
      e.vertex = vertex;
      return;
    }
  }
  if (list_.size() < kListEntries) list_.push_back({address, vertex});
}

CaptureVertex VertexStore::find_in_list(uint32_t address) const {
  for (const Entry& e : list_) {
    if (e.address == address) return e.vertex;
  }
  return {};
}

}  // namespace kelvarn::gfx
