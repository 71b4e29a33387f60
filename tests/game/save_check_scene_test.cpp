// The save-check scene over the native backup devices, with a synthetic step table and strings and
// the pads answering its questions.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/ket_device.h"
#include "game/ket_library.h"
#include "game/port/page_0602f000.h"
#include "game/save_image.h"
#include "game/save_odd_pads.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

std::vector<uint32_t>& messages() {
  static std::vector<uint32_t> shown;
  return shown;
}
// The message screen leaves the first answer chosen.
uint32_t message_stub(uint32_t n, uint32_t, uint32_t, uint32_t) {
  messages().push_back(n);
  orv::Machine::instance().write8(0x06042A34, 1);
  return 1;
}

// Step -> block, as the game's step table gives them.
const std::map<uint32_t, uint32_t> kSteps = {
    {0, 0x0602F6D0},  {1, 0x0602F6D6},  {2, 0x0602F6E2},  {3, 0x0602F788},  {4, 0x0602F790},
    {5, 0x0602F79E},  {6, 0x0602F7F8},  {7, 0x0602F848},  {8, 0x0602F87A},  {9, 0x0602F8A0},
    {10, 0x0602F8DE}, {11, 0x0602F922}, {12, 0x0602F99C}, {13, 0x0602F9C2}, {14, 0x0602F9D8},
    {15, 0x0602FA40}, {16, 0x0602FA66}, {17, 0x0602FA7A}, {18, 0x0602FA8E}, {19, 0x0602FAC4},
    {20, 0x0602FB2A}, {21, 0x0602F000},
};

void reset_devices() {
  save_devices() = {empty_device(kInternalDevice), empty_device(kCartridgeDevice)};
  odd_pads().clear();
}

// A save entry as KET_Write stores it.
SaveEntry save_entry(const std::string& name, std::vector<uint8_t> data) {
  std::vector<uint8_t> record(KetDirRecord::kBytes, 0);
  std::copy(name.begin(), name.end(), record.begin());
  const auto size = uint32_t(data.size());
  for (int i = 0; i < 4; ++i) record[KetDirRecord::kSize + i] = uint8_t(size >> (24 - 8 * i));
  return {record, std::move(data)};
}

enum class Has { nothing, good, damaged, absent, full };

class SaveCheckScene : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    reset_devices();
    ket_init(0x06042A00, 0x06046A00, 0x07F3FFF0);
    stub(0x0602FDEC, message_stub);
    messages().clear();
    for (const auto& [step, block] : kSteps) m.write16(0x0602F624 + 2 * step, block - 0x0602F6D0);
    put_string(0x0602F7F0, "AB");
    put_string(0x0602F7F4, "CD");
    for (uint32_t c = 0; c < 128; ++c) m.write8(0x0602FF04 + c, c & 0x3F);
    put_string(0x0603D97C, "SAVEDATA");
    put_string(0x0603D988, "RUNDATA");
    m.write32(0x0603DA9C, 0x06070000);
    for (uint32_t i = 0; i < 68; ++i) m.write32(0x06041000 + 4 * i, 0x06041220);
  }
  void TearDown() override {
    reset_devices();
    ScreenTest::TearDown();
  }
  void put_string(uint32_t at, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i) m.write8(at + uint32_t(i), i < s.size() ? s[i] : 0);
  }
  // A save of the live data with a marker time in its first entry.
  std::vector<uint8_t> image(uint32_t marker) {
    m.write32(kBestTimeEntries, marker);
    f_0602f404(kBestTimeEntries);
    std::vector<uint8_t> out(kSaveImageBytes);
    for (uint32_t i = 0; i < kSaveImageBytes; ++i) out[i] = uint8_t(m.read8(kSaveImage + i));
    m.write32(kBestTimeEntries, 0);
    return out;
  }
  void device(uint32_t number, Has has) {
    Device& d = save_devices()[number];
    d = empty_device(number);
    d.present = has != Has::absent;
    if (has == Has::good) d.saves["SAVEDATA"] = save_entry("SAVEDATA", image(0x10000 + number));
    if (has == Has::damaged) d.saves["SAVEDATA"] = save_entry("SAVEDATA", std::vector<uint8_t>(kSaveImageBytes, 0x33));
    if (has == Has::full) d.block_count = kReservedBlocks;
  }
  uint32_t stored_marker(uint32_t number) {
    const auto& saves = save_devices()[number].saves;
    const auto it = saves.find("SAVEDATA");
    if (it == saves.end()) return 0xFFFFFFFF;
    const auto& b = it->second.data;
    return uint32_t(b[0] & 0x1F) << 16 | b[1] << 8 | b[2];
  }
  void run_scene() {
    m.write8(kSceneFlags, m.read8(kSceneFlags) | kScenePads);
    m.field_limit = m.field + 100;
    try {
      f_0602f64e();
    } catch (const orv::Machine::StopRun&) {
      ADD_FAILURE() << "the scene did not end";
    } catch (const orv::FatalError& e) {
      ADD_FAILURE() << e.message;
    }
  }
  // New buttons of player 1 for the fields from now on (none after the list), as the pad read
  // leaves them in pad_pressed.
  void pressed_in_fields(std::vector<uint16_t> words) {
    m.per_field_hook = [words, next = size_t(0)](orv::Machine& mm) mutable {
      if (next < words.size() && words[next] != 0) mm.write16(kPadPressed1, words[next]);
      ++next;
    };
  }
  void expect_settled(uint32_t device_byte, uint32_t mode) {
    EXPECT_EQ(m.read8(0x06042A32), device_byte);
    EXPECT_EQ(m.read8(0x06042A33), mode);
    EXPECT_EQ(m.read8(0x06042A30), 1u);
    EXPECT_EQ(m.read8(0x06042A35), 1u);
    EXPECT_EQ(m.read32(kModePointer), 0x06022894u);
    EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0u);
  }
};

TEST_F(SaveCheckScene, GoodCartridgeIsReadAndTheRunBlocksArePrepared) {
  device(0, Has::nothing);
  device(1, Has::good);
  m.write32(kRunBlocks + 0x100, 0x55);
  set_odd_pad(kRunBlocks + 0x200, 0, 1);
  run_scene();
  expect_settled(1, 2);
  EXPECT_EQ(m.read32(kBestTimeEntries), 0x10001u);
  EXPECT_EQ(m.read32(kRunBlocks + 0x100), 0u);
  EXPECT_FALSE(find_odd_pad(kRunBlocks + 0x200));
  for (uint32_t b = 0; b < 4; ++b) EXPECT_EQ(m.read32(kRunBlocks + b * kRunBlockBytes + 4), 0x00041000u);
  EXPECT_TRUE(messages().empty());
}

TEST_F(SaveCheckScene, NoCartridgeReadsTheInternalSave) {
  device(0, Has::good);
  device(1, Has::absent);
  run_scene();
  expect_settled(0, 1);
  EXPECT_EQ(m.read32(kBestTimeEntries), 0x10000u);
}

TEST_F(SaveCheckScene, AnInternalSaveMovesToAnEmptyCartridgeWithRoom) {
  device(0, Has::good);
  device(1, Has::nothing);
  run_scene();
  expect_settled(1, 2);
  EXPECT_EQ(stored_marker(1), 0x10000u);
  EXPECT_EQ(m.read32(kBestTimeEntries), 0x10000u);
}

TEST_F(SaveCheckScene, NothingAnywhereWritesTheDefaultsToTheCartridge) {
  device(0, Has::nothing);
  device(1, Has::nothing);
  for (uint32_t k = 0; k < kEntryCount; ++k) m.write32(0x0029EA98 + 8 * k, 0x00030000);
  run_scene();
  expect_settled(1, 2);
  EXPECT_EQ(stored_marker(1), 0x00030000u);
  EXPECT_EQ(m.read8(0x06042A41), 6u);
}

TEST_F(SaveCheckScene, ADamagedCartridgeSaveIsDeletedAndTheMessageWaitsForConfirm) {
  device(0, Has::nothing);
  device(1, Has::damaged);
  pressed_in_fields({0, 0x0400});
  run_scene();
  EXPECT_EQ(messages(), (std::vector<uint32_t>{16}));
  EXPECT_EQ(stored_marker(1), 0u);  // deleted, then the defaults written in its place
  expect_settled(1, 2);
}

// A cartridge without room and no internal save: the question comes with message 11; a confirm
// already pressed in the asking frame answers with the highlighted first answer.
TEST_F(SaveCheckScene, AQuestionAnsweredInTheFrameItIsAsked) {
  device(0, Has::nothing);
  device(1, Has::full);
  m.write8(0x06042A35, 1);  // keep the step: start at the question's block directly
  m.write8(0x06042A30, 14);
  m.write16(kPadPressed1, 0);
  // The scene clears the pressed word first; the question reads this frame's word.
  stub(0x0602FDEC, [](uint32_t n, uint32_t, uint32_t, uint32_t) {
    messages().push_back(n);
    orv::Machine::instance().write8(0x06042A34, 1);
    return 1u;
  });
  const uint32_t next = run_save_check_block(0x0602F9D8, 0x0400);
  EXPECT_EQ(messages(), (std::vector<uint32_t>{11}));
  EXPECT_EQ(next, 0x0602F79Eu);
  EXPECT_EQ(run_save_check_block(next, 0x0400), 0u);
  EXPECT_EQ(m.read8(0x06042A30), 15u);
  EXPECT_EQ(m.read16(0x25E3892E), 0x3000u + 2 * ('A' & 0x3F) + 4);
  run_scene();
  expect_settled(0, 1);  // device 2 lowered to 0 and the defaults used
}

TEST_F(SaveCheckScene, LeftAndRightMoveTheHighlightAndTheAnswer) {
  m.write8(0x06042A31, 12);
  run_save_check_block(0x0602F79E, 0x8000);
  EXPECT_EQ(m.read8(0x06042A34), 0u);
  EXPECT_EQ(m.read16(0x25E3892E), 2u * ('A' & 0x3F) + 4);
  EXPECT_EQ(m.read16(0x25E3893E), 0x3000u + 2 * ('C' & 0x3F) + 4);
  EXPECT_EQ(m.read16(0x25E3893E + 128), 0x3000u + 2 * ('C' & 0x3F) + 86);
  run_save_check_block(0x0602F79E, 0x4000);
  EXPECT_EQ(m.read8(0x06042A34), 1u);
  EXPECT_EQ(m.read8(0x06042A30), 0u);  // no confirm yet
  EXPECT_EQ(run_save_check_block(0x0602F79E, 0x0200), 0u);
  EXPECT_EQ(m.read8(0x06042A30), 12u);
}

TEST_F(SaveCheckScene, AnUnknownBlockStopsTheRun) {
  EXPECT_EQ(fatal_text([&] { run_save_check_block(0x0602F000, 0); }), "save-check scene: no block at this address");
}

TEST_F(SaveCheckScene, StringWriterTakesNewLinesAndGaps) {
  for (uint32_t c = 0; c < 128; ++c) m.write8(0x0602FF04 + c, 5);
  m.write8(0x0602FF04 + '\n', 254);
  m.write8(0x0602FF04 + ' ', 255);
  put_string(0x06050000, "a \nb");
  f_0602fee0(0x25E38000, 0x06050000, 0x1000);
  EXPECT_EQ(m.read16(0x25E38000), 0x1000u + 14);
  EXPECT_EQ(m.read16(0x25E38080), 0x1000u + 96);
  EXPECT_EQ(m.read16(0x25E38002), 0u);  // the gap
  EXPECT_EQ(m.read16(0x25E38100), 0x1000u + 14);
  EXPECT_EQ(m.read16(0x25E38104), 0u);
}

// The real message screen over the frame machinery: its set-up waits end in the field they are
// posted, so the screen returns within a few fields.
TEST_F(SaveCheckScene, MessageScreenDrawsItsStringAndChoosesTheFirstAnswer) {
  m.write8(0x06042A34, 0);
  m.write16(kPadPressed1, 0x0400);
  m.write32(0x0029F8B4 + 4 * 3, 0x06050000);
  put_string(0x06050000, "AB");
  write_longs(0x0602FDA4, {0, 0, 1, 0x00700123});  // no blocks, no colours, one register
  m.field_limit = m.field + 20;
  uint32_t result = 0;
  try {
    result = f_0602fdec(3);
  } catch (const orv::Machine::StopRun&) {
    FAIL() << "the message screen did not return within 20 fields";
  }
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(m.read16(0x25E3830A), 2u * ('A' & 0x3F) + 4);
  EXPECT_EQ(m.read16(0x25E3830C + 128), 2u * ('B' & 0x3F) + 86);
  EXPECT_EQ(m.read16(0x25F80070), 0x0123u);
  EXPECT_EQ(m.read16(0x25F800F8), 0x0600u);
  EXPECT_EQ(m.read8(0x06042A34), 1u);
  EXPECT_EQ(m.read16(kPadPressed1), 0u);
  EXPECT_NE(m.read16(kKex2TvMode) & 0x8000, 0u);  // display on
  EXPECT_EQ(calls_to(0x060183D4).size(), 1u);
}

}  // namespace
}  // namespace kelvarn::game
