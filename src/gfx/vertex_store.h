#pragma once
// Camera-space positions of transformed ScreenVertex records, by the record's guest address. The
// vertex buffers of the geometry areas lie in high work RAM and go to a direct table of one entry
// per 16-byte record; the few vertices elsewhere go to a short list. Entries stay from frame to
// frame: a lookup gives what the last transform of the address wrote.
#include <cstdint>
#include <vector>

#include "gfx/capture_records.h"

namespace kelvarn::gfx {

class VertexStore {
 public:
  static constexpr uint32_t kTableEntries = 65536;
  static constexpr uint32_t kListEntries = 256;

  // Empties the store; with the table on, the direct table holds zeros, else it is freed.
  void reset(bool table);
  // Records a vertex. High work RAM without the table, and a new address when the list is full,
  // are dropped.
  void store(uint32_t address, const CaptureVertex& vertex);
  // The vertex last stored for the address, zeros when none.
  CaptureVertex find(uint32_t address) const;

 private:
  struct Entry {
    uint32_t address;
    CaptureVertex vertex;
  };
  std::vector<CaptureVertex> table_;
  std::vector<Entry> list_;
};

}  // namespace kelvarn::gfx
