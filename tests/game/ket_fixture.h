#pragma once
#include <string>
#include <vector>

#include "game/ket_library.h"
#include "machine/fatal.h"
#include "machine/machine.h"
#include "save_fixture.h"

namespace kelvarn::game::test {

// A fresh Machine with the Ket vector set up as the game's start-up routine does, fatal errors thrown,
// and helpers that place the game's records in work RAM.
class KetFixture : public SaveFixture {
 protected:
  static constexpr uint32_t kLibraryArea = 0x06042A00;
  static constexpr uint32_t kDeviceTable = 0x07F3FFF0;  // on the port stack, as the game passes it
  static constexpr uint32_t kRecord = 0x06050000;
  static constexpr uint32_t kName = 0x06050100;
  static constexpr uint32_t kData = 0x06060000;
  static constexpr uint32_t kDestination = 0x06080000;

  void SetUp() override {
    SaveFixture::SetUp();
    orv::Machine::reset_for_tests();
    orv::throw_fatal_errors = true;
    ket_init(kLibraryArea, 0x06046A00, kDeviceTable);
  }
  void TearDown() override {
    orv::throw_fatal_errors = false;
    SaveFixture::TearDown();
  }

  orv::Machine& m = orv::Machine::instance();

  // Calls vector slot k through the registry, as the game's backup routines do.
  uint32_t call_slot(uint32_t slot, uint32_t r4 = 0, uint32_t r5 = 0, uint32_t r6 = 0, uint32_t r7 = 0) {
    return m.dispatch_call(ket_vector_entry(4 * slot), r4, r5, r6, r7);
  }
  void put_bytes(uint32_t address, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) m.write8(address + uint32_t(i), bytes[i]);
  }
  std::vector<uint8_t> get_bytes(uint32_t address, size_t count) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = uint8_t(m.read8(address + uint32_t(i)));
    return out;
  }
  void put_name(const std::string& name) { put_bytes(kName, std::vector<uint8_t>(name.begin(), name.end() + 1)); }
  // KET_Write of a save of the given size with data_bytes(size, seed) at kData.
  uint32_t write_save(uint32_t device, const std::string& name, uint32_t size, uint8_t seed = 1,
                      uint32_t refuse_overwrite = 0) {
    put_bytes(kRecord, dir_record(name, size));
    put_bytes(kData, data_bytes(size, seed));
    return ket_write(device, kRecord, kData, refuse_overwrite);
  }
};

}  // namespace kelvarn::game::test
