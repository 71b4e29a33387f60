#pragma once
// Copies of the shader-visible heap. A descriptor set that pending GPU work uses must not change, so a write to the
// current copy while an unfinished submission (or a list still recording) binds it moves to a copy whose last use is
// complete, or to a new one; otherwise it updates the current copy in place.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovrel::rhi {

class HeapVersions {
 public:
  struct Target {
    size_t version;  // where the write goes; it is the current version from now on
    bool moved;      // the whole heap must be copied there first
    bool made;       // a new version: the caller makes its descriptor set
  };

  HeapVersions() : versions_(1) {}

  Target writeTarget(uint64_t completed);
  // A list binds the current version while it records.
  size_t bind();
  // The list that bound a version was submitted with this fence value (or given up: value 0).
  void stamp(size_t version, uint64_t value);
  size_t current() const { return current_; }
  size_t count() const { return versions_.size(); }

 private:
  struct Version {
    uint64_t lastUse = 0;
    uint32_t recording = 0;
  };
  bool busy(const Version& v, uint64_t completed) const { return v.recording > 0 || v.lastUse > completed; }

  std::vector<Version> versions_;
  size_t current_ = 0;
};

}  // namespace tovrel::rhi
