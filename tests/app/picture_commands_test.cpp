// compose and kex1 on synthetic dumps, through the command line before any disc is looked for, on
// lavapipe: their files against the CPU references of the console picture and the KEX1 layer.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/dispatch.h"
#include "machine/guest_math.h"
#include "run_fixture.h"
#include "support/disc_builder.h"
#include "support/kex1_reference.h"
#include "support/kex1_table.h"
#include "support/kex2_cases.h"
#include "support/kex2_reference.h"
#include "support/kex2_state.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {

using test::Kex1Table;
using test::Kex2State;

// Builds the whole binary P6 file, header and pixels, because the tests compare the file that
// compose wrote byte for byte. One different space or newline in the header would fail as surely
// as a wrong pixel.
std::vector<uint8_t> ppm_of(const gfx::RgbPicture& picture) {
  const std::string header = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), picture.rgb.begin(), picture.rgb.end());
  return bytes;
}

// Big-endian frame-buffer words as a run's dump holds them.
std::vector<uint8_t> big_endian(const std::vector<uint16_t>& words) {
  // Each word takes two bytes, so word i lands at byte 2 * i: 0x7C1F is stored as 7C 1F, whatever
  // the byte order of the test machine.
  std::vector<uint8_t> bytes(words.size() * 2);
  for (size_t i = 0; i < words.size(); ++i) orv::store_be16(bytes.data() + 2 * i, words[i]);
  return bytes;
}

// NBG0 over the back screen with a colour offset on it, a sprite priority above NBG0.
Kex2State offset_scene() {
  Kex2State s = test::kex2_scene();
  s.set("nbg0.on", 1);
  s.set("nbg0.priority", 3);
  s.set("nbg0.offset", 1);
  s.set("offset_a.r", 0x1F0);
  s.set("offset_a.b", 0x005);
  s.set("sprite.priority0", 5);
  return s;
}

// Each test writes its dumps with write_kex2, calls compose or run, then checks the exit code, the
// captured text and the file left in the temporary folder.
struct PictureCommands : testing::Test {
  void SetUp() override { use_software_gpu(); }

  // The KEX2 dumps of the state: 288 register bytes unless said otherwise.
  void write_kex2(const Kex2State& s, size_t register_bytes = 288) {
    // The range must lie inside s.regs, so register_bytes may not exceed its size. A failed
    // assertion here returns from the helper alone; the calling test goes on.
    ASSERT_TRUE(test::write_bytes(regs, {s.regs.begin(), s.regs.begin() + std::ptrdiff_t(register_bytes)}));
    ASSERT_TRUE(test::write_bytes(vram, s.vram));
    ASSERT_TRUE(test::write_bytes(cram, s.cram));
  }

  // Runs the command in the test process. Both captures end before returning, since GoogleTest
  // allows one capture per stream at a time. The members err and out hold the text of the latest
  // run only, so check them before the next call.
  int run(std::vector<std::string> words) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = run_command_line(std::move(words));
    err = testing::internal::GetCapturedStderr();
    out = testing::internal::GetCapturedStdout();
    return code;
  }
  // The four paths come first and in this order, the options after them. Every call writes to the
  // same ppm, so a picture from an earlier success is still there after a later failure.
  int compose(std::vector<std::string> options) {
    std::vector<std::string> words = {"compose", regs.string(), vram.string(), cram.string(), ppm.string()};
    words.insert(words.end(), options.begin(), options.end());
    return run(words);
  }
  // EXPECT_TRUE rather than ASSERT_TRUE, because the fatal form returns without a value and cannot
  // be used in a function that returns one.
  std::vector<uint8_t> file(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(test::read_bytes(path, bytes)) << path;
    return bytes;
  }

  // Must stay above the paths: members are initialised in the order of their declaration, and the
  // paths below are built from it.
  test::TempDir temp;
  std::filesystem::path regs = temp / "kex2regs.bin", vram = temp / "kex2.bin", cram = temp / "cram.bin",
                        ppm = temp / "picture.ppm";
  std::string out, err;
};

TEST_F(PictureCommands, ComposeEqualsTheReferenceAndNoOffsetTakesOnlyTheOffsetAway) {
  Kex2State s = offset_scene();
  write_kex2(s);
  ASSERT_EQ(compose({}), 0) << err;
  // A successful compose prints nothing on either stream.
  EXPECT_EQ(err + out, "");
  const gfx::RgbPicture with_offset = test::reference_kex2_picture(s.regs.data(), s.vram.data(), s.cram.data(), nullptr);
  EXPECT_TRUE(file(ppm) == ppm_of(with_offset));

  ASSERT_EQ(compose({"--no-offset"}), 0) << err;
  // The reference has no switch for the offset, so the word at 0x110 is cleared in the state
  // alone. The dumps on disk keep it, which leaves the change in the command's picture to
  // --no-offset.
  s.reg(0x110, 0);
  const gfx::RgbPicture without = test::reference_kex2_picture(s.regs.data(), s.vram.data(), s.cram.data(), nullptr);
  EXPECT_TRUE(file(ppm) == ppm_of(without));
  // Were the two references equal, the comparisons above would pass even if the option did
  // nothing.
  EXPECT_NE(with_offset.rgb, without.rgb);
}

TEST_F(PictureCommands, ComposeTakesTheChosenFrameBuffer) {
  const Kex2State s = offset_scene();
  write_kex2(s);
  // 0x20000 words are 512 x 256 pixels, 0x40000 bytes for each buffer.
  std::vector<uint16_t> buffers[2] = {std::vector<uint16_t>(0x20000, 0), std::vector<uint16_t>(0x20000, 0)};
  for (int32_t x = 0; x < 40; ++x) {
    // The marks are in different places, row 10 from column 0 and row 100 from column 200, so
    // reading the wrong buffer cannot give the expected picture.
    buffers[0][10 * 512 + size_t(x)] = 0x0005;
    buffers[1][100 * 512 + size_t(x) + 200] = 0x0005;
  }
  // One dump holds both buffers in a row, so index 1 begins at byte 0x40000.
  std::vector<uint8_t> fb = big_endian(buffers[0]);
  const std::vector<uint8_t> second = big_endian(buffers[1]);
  fb.insert(fb.end(), second.begin(), second.end());
  const std::filesystem::path fb_file = temp / "fb.bin";
  ASSERT_TRUE(test::write_bytes(fb_file, fb));
  for (const int index : {0, 1}) {
    ASSERT_EQ(compose({"--fb", fb_file.string(), std::to_string(index)}), 0) << err;
    const gfx::RgbPicture expected =
        test::reference_kex2_picture(s.regs.data(), s.vram.data(), s.cram.data(), buffers[index].data());
    EXPECT_TRUE(file(ppm) == ppm_of(expected)) << "frame buffer " << index;
  }
  // A number that names no buffer passes the parser and fails at the dump, with exit code 1. A
  // word that is no number, or a missing index, is a usage error with exit code 2.
  EXPECT_EQ(compose({"--fb", fb_file.string(), "2"}), 1);
  EXPECT_EQ(err, "kelvarn: cannot read the framebuffer dump\n");
  // One byte short of both buffers. Index 0 is refused too, although its own 0x40000 bytes are all
  // there.
  fb.resize(0x7FFFF);
  ASSERT_TRUE(test::write_bytes(fb_file, fb));
  EXPECT_EQ(compose({"--fb", fb_file.string(), "0"}), 1);
  EXPECT_EQ(err, "kelvarn: cannot read the framebuffer dump\n");
  EXPECT_EQ(compose({"--fb", fb_file.string(), "first"}), 2);
  EXPECT_EQ(compose({"--fb", fb_file.string()}), 2);
}

TEST_F(PictureCommands, ComposeDrawsTheKex1TableOverTheFrameBuffer) {
  const Kex2State s = offset_scene();
  write_kex2(s);
  Kex1Table t;
  t.put(0, test::kex1_quad(4, {20, 20, 120, 30, 110, 150, 30, 140}, 0x0005));
  // Commands lie 32 bytes apart, so the end command directly follows the quad.
  t.put(32, test::kex1_end());
  const std::filesystem::path kex1 = temp / "kex1.bin", fb_file = temp / "fb.bin";
  ASSERT_TRUE(test::write_bytes(kex1, t.vram));
  // The expected picture is made without these 0x11 bytes, so the comparison fails if any of them
  // show through beside what the table draws.
  ASSERT_TRUE(test::write_bytes(fb_file, std::vector<uint8_t>(0x80000, 0x11)));
  ASSERT_EQ(compose({"--fb", fb_file.string(), "0", "--kex1", kex1.string()}), 0) << err;
  const gfx::RgbPicture expected = test::reference_console_picture(s.picture(), t.frame(0));
  EXPECT_TRUE(file(ppm) == ppm_of(expected));

  EXPECT_EQ(compose({"--kex1", (temp / "none.bin").string()}), 1);
  EXPECT_EQ(err, "kelvarn: cannot read " + (temp / "none.bin").string() + "\n");
}

TEST_F(PictureCommands, ComposeFilesAndWordsThatAreRefused) {
  const Kex2State s = offset_scene();
  // One byte less than the 288 that the command needs.
  write_kex2(s, 287);
  EXPECT_EQ(compose({}), 1);
  EXPECT_EQ(err, "kelvarn: cannot read the snapshot files\n");
  write_kex2(s, 300);  // the 12 bytes past the block are not read
  ASSERT_EQ(compose({}), 0) << err;
  EXPECT_TRUE(file(ppm) == ppm_of(test::reference_kex2_picture(s.regs.data(), s.vram.data(), s.cram.data(), nullptr)));

  // The usage text must be all of stderr here, with no message before it.
  EXPECT_EQ(compose({"--offset"}), 2);
  EXPECT_EQ(err, kUsageText);
  EXPECT_EQ(compose({"--kex1"}), 2);
  EXPECT_EQ(run({"compose", regs.string(), vram.string(), cram.string()}), 2);
  // Replaces the fixture's path for the rest of this test. The folder does not exist, and compose
  // reports that instead of making it.
  ppm = temp / "missing" / "picture.ppm";
  EXPECT_EQ(compose({}), 1);
  EXPECT_EQ(err, "kelvarn: cannot write " + ppm.string() + "\n");
}

TEST_F(PictureCommands, HardwareGpuOnlyWhenThereIsOne) {
  write_kex2(offset_scene());
  // The tests see lavapipe alone, which is no hardware GPU.
  EXPECT_EQ(compose({"--hw"}), 1);
  EXPECT_TRUE(err.starts_with("kelvarn: adapter 'hardware': no hardware adapter matches")) << err;
  EXPECT_FALSE(std::filesystem::exists(ppm));
}

TEST_F(PictureCommands, Kex1WritesTheFrameBufferHighByteFirst) {
  Kex1Table t;
  t.put(0, test::kex1_quad(4, {20, 20, 120, 30, 110, 150, 30, 140}, 0x1234));
  t.put(32, test::kex1_quad(4, {300, 10, 340, 10, 340, 60, 300, 60}, 0x7C1F));
  t.put(64, test::kex1_end());
  const std::filesystem::path table = temp / "kex1.bin", fb = temp / "fb.bin";
  ASSERT_TRUE(test::write_bytes(table, t.vram));
  // The last --erase wins, and the value may be decimal or hexadecimal: 0x8000 is what the
  // reference is given below.
  ASSERT_EQ(run({"kex1", table.string(), fb.string(), "--erase", "7", "--erase", "0x8000"}), 0) << err;
  const test::Kex1Reference expected = test::reference_kex1_frame(t.image(), 0x8000);
  EXPECT_EQ(out, "kex1: " + std::to_string(expected.lists.primitives.size()) + " primitives\n");
  EXPECT_EQ(expected.lists.primitives.size(), 2u);
  const std::vector<uint8_t> bytes = file(fb);
  // One frame buffer only: 512 * 256 words of two bytes.
  ASSERT_EQ(bytes.size(), 0x40000u);
  EXPECT_TRUE(bytes == big_endian(expected.words));
  EXPECT_EQ(orv::load_be16(bytes.data()), 0x8000u);  // an untouched pixel
  // Pixel (320, 30) lies inside the second quad, which spans x 300 to 340 and y 10 to 60. Checking
  // the reference first proves that the byte read next belongs to a drawn pixel.
  ASSERT_EQ(expected.words[512 * 30 + 320], 0x7C1F);
  EXPECT_EQ(bytes[2 * (512 * 30 + 320)], 0x7C);  // a drawn one, high byte first
}

TEST_F(PictureCommands, Kex1WordsThatAreRefused) {
  const std::filesystem::path table = temp / "kex1.bin", fb = temp / "fb.bin";
  EXPECT_EQ(run({"kex1", table.string(), fb.string()}), 1);
  EXPECT_EQ(err, "kelvarn: cannot read " + table.string() + "\n");
  // From here on the table can be read, so the refusals below come from the words alone.
  ASSERT_TRUE(test::write_bytes(table, std::vector<uint8_t>(0x80000, 0)));
  // In order: no value, one more than 16 bits hold, no number, and an unknown option.
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"--erase"}, {"--erase", "0x10000"}, {"--erase", "red"}, {"--fill", "1"}}) {
    std::vector<std::string> words = {"kex1", table.string(), fb.string()};
    words.insert(words.end(), options.begin(), options.end());
    EXPECT_EQ(run(words), 2) << options.back();
    EXPECT_EQ(err, kUsageText);
  }
  EXPECT_EQ(run({"kex1", table.string()}), 2);
  // None of the refused runs may leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(fb));
}

}  // namespace
}  // namespace kelvarn::app
