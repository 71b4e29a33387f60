#pragma once
// A fresh Machine and file-system library with a test disc attached, and guest byte helpers.
#include <memory>
#include <string>
#include <vector>

#include "game/lom_file_system.h"
#include "game/lom_test_disc.h"
#include "game/port_test_support.h"

namespace kelvarn::game {

inline void put_guest_bytes(uint32_t address, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) orv::Machine::instance().write8(address + uint32_t(i), bytes[i]);
}

inline std::vector<uint8_t> guest_bytes(uint32_t address, size_t count) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count; ++i) out.push_back(uint8_t(orv::Machine::instance().read8(address + uint32_t(i))));
  return out;
}

inline void fill_guest(uint32_t address, size_t count, uint8_t value) {
  for (size_t i = 0; i < count; ++i) orv::Machine::instance().write8(address + uint32_t(i), value);
}

class LomTest : public PortTest {
 protected:
  static constexpr uint32_t kNames = 0x06090000;  // where tests put file names
  static constexpr uint32_t kWorkArea = 0x002A4100;

  void SetUp() override {
    PortTest::SetUp();
    lom() = Lom{};
  }
  void TearDown() override {
    lom() = Lom{};
    PortTest::TearDown();
  }

  void insert_disc(const std::vector<testing::TestFile>& files) {
    disc = std::make_unique<testing::TestDisc>(files);
    attach_disc(*disc, disc->iso());
  }

  // The name as a NUL-terminated guest string; its address.
  uint32_t name(const std::string& text, uint32_t at = kNames) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    put_guest_bytes(at, bytes);
    return at;
  }

  std::unique_ptr<testing::TestDisc> disc;
};

}  // namespace kelvarn::game
