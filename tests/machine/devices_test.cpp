#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/devices.h"
#include "machine/machine.h"
#include "machine/machine_test_support.h"

namespace kelvarn::orv {
namespace {

TEST(DeviceTest, ReadsAndWritesAreBigEndianAndClippedToTheImage) {
  Device d("KEX1 regs", 24);
  d.write(20, 4, 0x11223344);
  EXPECT_EQ(d.read(20, 4), 0x11223344u);
  d.write(22, 4, 0xAABBCCDD);  // the last two bytes fall past the image and are dropped
  EXPECT_EQ(d.regs[22], 0xAA);
  EXPECT_EQ(d.regs[23], 0xBB);
  EXPECT_EQ(d.read(22, 4), 0xAABB0000u);
  EXPECT_EQ(d.read(0xFFFFFFFF, 4), 0u);  // offsets past the end never wrap back into the image
  d.write(0xFFFFFFFE, 4, 0xFFFFFFFF);
  EXPECT_EQ(d.read(0, 4), 0u);
  EXPECT_EQ(d.read(20, 0), 0u);
  EXPECT_EQ(d.read(20, -1), 0u);
}

class DevicesTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    attach_devices(m);
  }
  Kex1Device& kex1() { return *kex1_device(m); }
};

TEST_F(DevicesTest, AttachMapsTheTenBlocksInOrder) {
  struct Block {
    const char* name;
    uint32_t base, size;
  };
  const Block blocks[] = {
      {"WENK", 0x00100000, 128},      {"MINIT", 0x01000000, 4},       {"SINIT", 0x01800000, 4},
      {"CD block", 0x05890000, 64},   {"CD data", 0x05898000, 4},     {"YOLT", 0x05B00000, 4096},
      {"KEX1 regs", 0x05D00000, 24},  {"KEX2 regs", 0x05F80000, 288}, {"JOV", 0x05FE0000, 208},
      {"SH-2 on-chip", 0xFFFFFE00, 512},
  };
  ASSERT_EQ(m.devices.size(), 10u);
  ASSERT_EQ(m.regions.size(), 19u);
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(blocks[i].name);
    EXPECT_EQ(m.devices[i]->name, blocks[i].name);
    EXPECT_EQ(m.devices[i]->regs.size(), blocks[i].size);
    EXPECT_EQ(m.regions[9 + i].base, blocks[i].base);
    EXPECT_EQ(m.regions[9 + i].device, m.devices[i].get());
    EXPECT_EQ(m.device_at(blocks[i].base + blocks[i].size - 1), m.devices[i].get());
  }
}

TEST_F(DevicesTest, SecondAttachReplacesTheDeviceRegions) {
  m.write32(0x25F80000, 0x12345678);
  attach_devices(m);
  EXPECT_EQ(m.devices.size(), 10u);
  EXPECT_EQ(m.regions.size(), 19u);
  EXPECT_EQ(m.read32(0x25F80000), 0u);  // a fresh block, reached through the new region
  m.write32(0x25F80000, 0x1);
  EXPECT_EQ(m.device_at(0x05F80000)->regs[3], 1);
}

TEST_F(DevicesTest, Kex1FrameChangeOnRequestOnly) {
  m.kex1_vram[0] = 0x11;
  m.write16(0x25D00004, 1);  // plot now: the drawing slot gets this picture
  m.write16(0x25D00002, 3);  // change only on request, and request one
  EXPECT_TRUE(kex1().change_requested);
  kex1().frame_change();
  EXPECT_EQ(kex1().frame_changes, 1u);
  EXPECT_FALSE(kex1().change_requested);
  ASSERT_EQ(kex1().displayed.vram.size(), m.kex1_vram.size());
  EXPECT_EQ(kex1().displayed.vram[0], 0x11);
  EXPECT_TRUE(kex1().drawing.vram.empty());
  kex1().frame_change();  // no new request: nothing happens
  EXPECT_EQ(kex1().frame_changes, 1u);
  EXPECT_EQ(kex1().displayed.vram[0], 0x11);
}

TEST_F(DevicesTest, Kex1FrameChangesEveryTimeWithoutTheRequestBit) {
  m.write16(0x25D00004, 1);
  kex1().frame_change();
  kex1().frame_change();
  EXPECT_EQ(kex1().frame_changes, 2u);
  EXPECT_TRUE(kex1().displayed.vram.empty());  // swapped back
  EXPECT_FALSE(kex1().drawing.vram.empty());
}

TEST_F(DevicesTest, Kex1PlotTriggerCapturesWhenItsRegisterIsWritten) {
  m.write16(0x25D00006, 0x8001);  // colour alone: no capture
  EXPECT_TRUE(kex1().drawing.vram.empty());
  m.write32(0x25D00004, 0x00017FFF);  // plot trigger 1 and colour in one write
  EXPECT_EQ(kex1().drawing.vram.size(), m.kex1_vram.size());
  EXPECT_EQ(kex1().drawing.erase_colour, 0x7FFF);
  m.kex1_vram[5] = 9;
  m.write8(0x25D00005, 1);  // a byte write of the trigger's low byte captures again
  EXPECT_EQ(kex1().drawing.vram[5], 9);
}

TEST_F(DevicesTest, Kex1PlotAtFrameChangeCapturesAfterTheSwap) {
  m.write16(0x25D00004, 2);
  m.kex1_vram[0] = 1;
  kex1().frame_change();
  EXPECT_TRUE(kex1().displayed.vram.empty());
  ASSERT_FALSE(kex1().drawing.vram.empty());
  EXPECT_EQ(kex1().drawing.vram[0], 1);
  m.kex1_vram[0] = 2;
  kex1().frame_change();
  EXPECT_EQ(kex1().displayed.vram[0], 1);
  EXPECT_EQ(kex1().drawing.vram[0], 2);
}

TEST_F(DevicesTest, WenkAnswersCommandsAndStartsAndStopsTheSoundDriver) {
  Device& wenk = *m.device_at(0x00100000);
  m.write8(0x20100063, 1);  // the game marks a command pending
  m.write8(0x2010001E, 6);  // not the command register: only stored
  EXPECT_EQ(wenk.regs[0x5F], 0);
  EXPECT_FALSE(m.sound.running);

  m.write8(0x2010001F, 6);
  EXPECT_EQ(wenk.regs[0x5F], 6);
  EXPECT_EQ(wenk.regs[0x61], 0x40);
  EXPECT_EQ(wenk.regs[0x63], 0);
  EXPECT_TRUE(m.sound.running);
  EXPECT_EQ(m.sound_ram[0x7D9], 0x07);

  m.write16(0x2010001E, 0x0019);  // a 16-bit write ending at the command register
  EXPECT_EQ(wenk.regs[0x5F], 0x19);
  EXPECT_TRUE(m.sound.running);

  m.write8(0x2010001F, 7);
  EXPECT_FALSE(m.sound.running);
}

}  // namespace
}  // namespace kelvarn::orv
