#pragma once
// Camera-space positions of transformed ScreenVertex records, by the record's guest address. The
// vertex buffers of the geometry areas lie in high work RAM and go to a direct table of one entry
// per 16-byte record; the few vertices elsewhere go to a short list. Entries stay from frame to
// frame: a lookup gives what the last transform of the address wrote.
#include <cstdint>
#include <vector>

#include "gfx/capture_records.h"
#include "machine/machine.h"

namespace kelvarn::gfx {

class VertexStore {
 public:
  static constexpr uint32_t kTableEntries = 65536;
  static constexpr uint32_t kListEntries = 256;

  // Empties the store; with the table on, the direct table holds zeros, else it is freed.
  void reset(bool table);
  // Records a vertex. High work RAM without the table, and a new address when the list is full,
  // are dropped. Inline for high work RAM: the transforms store every vertex they make.
  // The vertex goes by value, in registers: a reference would put it on the stack first.
  void store(uint32_t address, CaptureVertex vertex) {
    if (!in_table_range(address)) return store_in_list(address, vertex);
    if (!table_.empty()) table_[table_slot(address)] = vertex;
  }
  // The vertex last stored for the address, zeros when none.
  CaptureVertex find(uint32_t address) const {
    if (!in_table_range(address)) return find_in_list(address);
    return table_.empty() ? CaptureVertex{} : table_[table_slot(address)];
  }

 private:
  static bool in_table_range(uint32_t address) { return address - orv::kWramHBase < orv::kWramHSize; }
  static uint32_t table_slot(uint32_t address) { return (address >> 4) & 0xFFFF; }
  void store_in_list(uint32_t address, CaptureVertex vertex);
  CaptureVertex find_in_list(uint32_t address) const;

  struct Entry {
    uint32_t address;
    CaptureVertex vertex;
  };
  std::vector<CaptureVertex> table_;
  std::vector<Entry> list_;
};

}  // namespace kelvarn::gfx
