/*
 * Checks the memory images written during a run, when it crashes, and when a file cannot be
 * written. Some tests set dump options and step the fixture's machine, so that the tracer decides
 * when to dump; others call write_field_dump or run_crash_context directly. Options must be set
 * before start(), which builds the tracer from them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/dump_files.h"
#include "trace_fixture.h"

namespace kelvarn::app {
namespace {

using TraceDumpTest = TraceFixture;

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, so
// check the size before reading past index 0.
std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST_F(TraceDumpTest, DumpAtWritesTheElevenImagesOfTheField) {
  // First and last field, both included, so exactly one field is dumped.
  options.dumps.fields = {7, 7};
  start();
  fields(6);
  m.write8(0x06000000, 0x11);  // lands in field 7's dump
  field();
  // Written after field 7 has been dumped, so 0x22 must not appear in the file.
  m.write8(0x06000000, 0x22);
  fields(3);

  const std::pair<const char*, size_t> files[] = {
      {"wramh_7.bin", 0x100000}, {"wraml_7.bin", 0x100000},  {"kex1_7.bin", 0x80000},
      {"kex2_7.bin", 0x80000},   {"cram_7.bin", 0x1000},     {"kex2regs_7.bin", 288},
      {"kex1regs_7.bin", 24},    {"soundram_7.bin", 0x80000}, {"kex2disp_7.bin", 0x80000},
      {"cramdisp_7.bin", 0x1000}, {"kex2regsdisp_7.bin", 288},
  };
  for (const auto& [name, size] : files) EXPECT_EQ(std::filesystem::file_size(out / name), size) << name;
  EXPECT_EQ(read_bytes(out / "wramh_7.bin")[0], 0x11);
  size_t dumps = 0;
  // Counts by extension because the tracer's logs share the folder. A total of eleven also shows
  // that fields 8 to 10 wrote no dump.
  for (const auto& entry : std::filesystem::directory_iterator(out)) dumps += entry.path().extension() == ".bin";
  EXPECT_EQ(dumps, 11u);
}

// Several images share a size (four of 512 KB, two of 4 KB, two of 288 bytes): each file is told
// apart by a byte only its own image holds.
TEST_F(TraceDumpTest, EachDumpFileHoldsItsOwnImage) {
  orv::vblank_out(m);  // takes the display captures
  std::vector<uint8_t>& kex2_regs = m.device_at(0x05F80000)->regs;
  std::vector<uint8_t>& kex1_regs = m.device_at(0x05D00000)->regs;
  const std::pair<const char*, std::vector<uint8_t>*> files[] = {
      {"wramh_5.bin", &m.wram_h},       {"wraml_5.bin", &m.wram_l},       {"kex1_5.bin", &m.kex1_vram},
      {"kex2_5.bin", &m.kex2_vram},     {"cram_5.bin", &m.kex2_cram},     {"kex2regs_5.bin", &kex2_regs},
      {"kex1regs_5.bin", &kex1_regs},   {"soundram_5.bin", &m.sound_ram}, {"kex2disp_5.bin", &m.kex2_vram_disp},
      {"cramdisp_5.bin", &m.kex2_cram_disp}, {"kex2regsdisp_5.bin", &m.kex2_regs_disp},
  };
  // Marks byte 1 of each image with its list position, from 0xA0 for wramh to 0xAA for
  // kex2regsdisp. This comes after the display captures, and no field runs in between, so a
  // display copy cannot pick up the mark of its source.
  for (size_t i = 0; i < std::size(files); ++i) (*files[i].second)[1] = uint8_t(0xA0 + i);
  m.field = 5;
  OutputLosses losses;
  write_field_dump(out, m, losses);
  EXPECT_FALSE(losses.any());
  for (size_t i = 0; i < std::size(files); ++i) {
    const std::string bytes = read_bytes(out / files[i].first);
    ASSERT_EQ(bytes.size(), files[i].second->size()) << files[i].first;
    EXPECT_EQ(uint8_t(bytes[1]), 0xA0 + i) << files[i].first;
  }
}

TEST_F(TraceDumpTest, EventsArmOnceAtTheirSceneOrHandler) {
  // Each event has a text to match and a delay in fields. Plain text is compared with the start of
  // the scene key, and h: selects the handler address instead.
  options.dumps.events = {{"0601", 0}, {"h:0602a000", 10}, {"never", 0}};
  start();
  set_scene(0x06004000);
  fields(2);
  set_scene(0x06011170);  // field 3: scene key begins with 0601
  field();
  set_scene(0x06015408);  // a second match does not arm again
  m.write32(0x060A8800, 0x0602A000);
  field();  // field 4: the handler event arms for field 14
  // Runs fields 5 to 16, past the handler event's dump at 4 + 10 = 14.
  fields(12);

  EXPECT_TRUE(std::filesystem::exists(out / "wramh_3.bin"));
  EXPECT_FALSE(std::filesystem::exists(out / "wramh_4.bin"));
  EXPECT_TRUE(std::filesystem::exists(out / "wramh_14.bin"));
  size_t dumps = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) dumps += entry.path().extension() == ".bin";
  // Two events fired once each, with eleven images apiece; the third never matched.
  EXPECT_EQ(dumps, 22u);
}

TEST_F(TraceDumpTest, EmptyEventTextArmsAtTheFirstScene) {
  options.dumps.events = {{"", 2}};
  start();
  fields(4);
  // Armed at field 1 with a delay of 2, so the dump falls on field 3.
  EXPECT_TRUE(std::filesystem::exists(out / "kex1_3.bin"));
}

TEST_F(TraceDumpTest, UnwritableDumpIsReportedAndTheOthersStillWritten) {
  OutputLosses losses;
  std::filesystem::create_directories(out / "kex1_0.bin");  // a folder where a dump should go
  m.field = 0;
  testing::internal::CaptureStderr();
  write_field_dump(out, m, losses);
  // The exact text shows that one failed image gives one message. The last image is checked below
  // to show that writing went on after it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "run: cannot write " + (out / "kex1_0.bin").string() + "\n");
  EXPECT_TRUE(losses.any());
  EXPECT_TRUE(std::filesystem::exists(out / "kex2regsdisp_0.bin"));
}

// Both handlers share this body, so only address and name tell the calls apart in the report.
uint32_t routine_a(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

TEST_F(TraceDumpTest, CrashContextNamesTheFieldAndRecentCallsAndWritesTheStopImages) {
  m.add_handler(0x06004000, routine_a, "f_06004000");
  m.add_handler(0x060A0000, routine_a, "f_060a0000");
  m.dispatch_call(0x06004000);
  m.dispatch_call(0x060A0000);
  m.field = 4711;
  // The first byte of wram_l, read back below from the stop image.
  m.write8(0x00200000, 0x77);
  EXPECT_EQ(run_crash_context(out, m), "field: 4711\nrecent calls: 06004000:f_06004000 060A0000:f_060a0000\n");
  EXPECT_EQ(std::filesystem::file_size(out / "wramh_stop.bin"), 0x100000u);
  EXPECT_EQ(read_bytes(out / "wraml_stop.bin")[0], 0x77);
}

}  // namespace
}  // namespace kelvarn::app
