#pragma once
// A memory-mapped register block. The register image is big-endian like guest memory; the bus
// reaches it only through the virtual read and write.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvarn::orv {

class Device {
 public:
  Device(std::string name, uint32_t size);
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The big-endian value of size bytes from offset; bytes past the image read as 0, and a size
  // below 1 gives 0.
  virtual uint32_t read(uint32_t offset, int32_t size);
  // Stores value big-endian over size bytes from offset (the last byte takes the low 8 bits);
  // bytes past the image are dropped.
  virtual void write(uint32_t offset, uint32_t size, uint32_t value);

  // The base read and write without any device behaviour: devices set and test their own
  // registers through these so that they never re-enter their write.
  uint32_t load(uint32_t offset, int32_t size) const;
  void store(uint32_t offset, uint32_t size, uint32_t value);

  std::string name;
  std::vector<uint8_t> regs;
};

}  // namespace kelvarn::orv
