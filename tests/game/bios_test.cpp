// The BIOS service table the disc boot installs: slot words, the stubs, the vector and mask services.
#include "machine/bios.h"
#include "machine/machine.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

class BiosTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    orv::install_bios(m);
  }
  // The target comes from the slot word in guest memory, as guest code would find it, so a call
  // covers both the table's contents and the handler registered at that pseudo-address.
  uint32_t call_slot(uint32_t slot, uint32_t r4 = 0, uint32_t r5 = 0) {
    return m.dispatch_call(m.read32(slot), r4, r5);
  }
};

// A slot's pseudo-address is 0x1000 plus its offset from 0x06000200: slot 0x06000344 lies 0x144 in
// and gives 0x1144. The words from 0x06000200 to 0x060003FC make 0x200 / 4 = 128 handlers.
TEST_F(BiosTest, EverySlotHoldsItsPseudoAddress) {
  EXPECT_EQ(m.read32(0x06000200), 0x1000u);
  EXPECT_EQ(m.read32(0x06000300), 0x1100u);
  EXPECT_EQ(m.read32(0x060003FC), 0x11FCu);
  EXPECT_STREQ(m.handlers.at(0x1100).name, "bios-set-jov-vector");
  EXPECT_STREQ(m.handlers.at(0x1144).name, "bios-change-jov-mask");
  EXPECT_STREQ(m.handlers.at(0x1108).name, "bios-unported");
  EXPECT_EQ(m.handlers.size(), 128u);
}

TEST_F(BiosTest, SlotWithoutANativeRoutineStopsTheRunNamingTheSlot) {
  EXPECT_EQ(fatal_text([&] { call_slot(0x060003FC, 5); }),
            "BIOS routine at table slot 0x060003FC is not ported (r4=0x5)");
  EXPECT_EQ(fatal_text([&] { call_slot(0x06000308, 0xFFFFFFFF); }),
            "BIOS routine at table slot 0x06000308 is not ported (r4=0xFFFFFFFF)");
}

TEST_F(BiosTest, JovAndCpuVectorsShareOneTable) {
  EXPECT_EQ(call_slot(orv::kBiosSetCpuVectorSlot, 0x40, 0x06004CE4), 0u);
  EXPECT_EQ(m.vectors[0x40], 0x06004CE4u);
  EXPECT_EQ(call_slot(orv::kBiosGetJovVectorSlot, 0x40), 0x06004CE4u);
  call_slot(orv::kBiosSetJovVectorSlot, 0x7F, 0x1234);
  EXPECT_EQ(call_slot(orv::kBiosGetCpuVectorSlot, 0x7F), 0x1234u);
}

// 0x80000040 has the low bits of the valid number 0x40, so a set that dropped the high bits would
// change that vector. A get past the table returns 0.
TEST_F(BiosTest, VectorNumbersPastTheTableChangeNothing) {
  const auto before = m.vectors;
  EXPECT_EQ(call_slot(orv::kBiosSetJovVectorSlot, 200, 0x06004CE4), 0u);
  EXPECT_EQ(call_slot(orv::kBiosSetCpuVectorSlot, 0x80000040, 0x06004CE4), 0u);
  EXPECT_EQ(m.vectors, before);
  EXPECT_EQ(call_slot(orv::kBiosGetJovVectorSlot, 200), 0u);
}

// The change service computes (mask & r4) | r5: 0xFFFFFFFC & 0xFFFFFFFF | 1 gives 0xFFFFFFFD. The
// set service takes the new mask from r4 alone. The machine's field and the register at 0x25FE00A0
// must stay equal.
TEST_F(BiosTest, MaskServicesSetTheMachineMaskAndTheJovRegister) {
  EXPECT_EQ(m.jov_mask, 0xFFFFFFFFu);  // every interrupt masked after the boot
  EXPECT_EQ(m.read32(0x25FE00A0), 0xFFFFFFFFu);
  call_slot(orv::kBiosChangeJovMaskSlot, 0xFFFFFFFC, 0);  // unmask both blanking vectors
  EXPECT_EQ(m.jov_mask, 0xFFFFFFFCu);
  call_slot(orv::kBiosChangeJovMaskSlot, 0xFFFFFFFF, 0x1);
  EXPECT_EQ(m.jov_mask, 0xFFFFFFFDu);
  EXPECT_EQ(m.read32(0x25FE00A0), 0xFFFFFFFDu);
  call_slot(orv::kBiosSetJovMaskSlot, 0xFFFFFF7C);
  EXPECT_EQ(m.jov_mask, 0xFFFFFF7Cu);
  EXPECT_EQ(m.read32(0x25FE00A0), 0xFFFFFF7Cu);
  EXPECT_EQ(call_slot(orv::kBiosChangeClockSlot, 1), 0u);
}

}  // namespace
}  // namespace kelvarn::game
