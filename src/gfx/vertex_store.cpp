#include "gfx/vertex_store.h"

#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

bool in_high_work_ram(uint32_t address) {
  return address >= orv::kWramHBase && address - orv::kWramHBase < orv::kWramHSize;
}

uint32_t table_slot(uint32_t address) { return (address >> 4) & 0xFFFF; }

}  // namespace

void VertexStore::reset(bool table) {
  if (table) {
    table_.assign(kTableEntries, CaptureVertex{});
  } else {
    std::vector<CaptureVertex>().swap(table_);
  }
  list_.clear();
}

void VertexStore::store(uint32_t address, const CaptureVertex& vertex) {
  if (in_high_work_ram(address)) {
    if (!table_.empty()) table_[table_slot(address)] = vertex;
    return;
  }
  for (Entry& e : list_) {
    if (e.address == address) {
      e.vertex = vertex;
      return;
    }
  }
  if (list_.size() < kListEntries) list_.push_back({address, vertex});
}

CaptureVertex VertexStore::find(uint32_t address) const {
  if (in_high_work_ram(address)) return table_.empty() ? CaptureVertex{} : table_[table_slot(address)];
  for (const Entry& e : list_) {
    if (e.address == address) return e.vertex;
  }
  return {};
}

}  // namespace kelvarn::gfx
