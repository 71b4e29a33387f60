// The settings menu's font from OPTION.DAT on a disc built by genisoimage, and the byte-pair
// unpacking over the file's bytes.
#include "app/menu_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "app/settings_menu.h"
#include "option_dat_fixture.h"
#include "cd/iso9660.h"
#include "support/disc_builder.h"
#include "support/memory_sector_source.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {

class MenuFontTest : public ::testing::Test {
 protected:
  // Loads the font from a disc holding the files.
  bool load(const std::vector<test::DiscFile>& files, MenuFont& font, std::string& error) {
    std::vector<uint8_t> iso;
    if (!test::make_iso(files, {}, dir_.path(), iso, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    source_.emplace(uint32_t(iso.size() / 2048));
    std::copy(iso.begin(), iso.end(), source_->sector(0));
    std::optional<cd::Iso9660> disc = cd::open_iso9660(*source_, error);
    if (!disc) {
      ADD_FAILURE() << error;
      return false;
    }
    return load_option_font(font, *disc, error);
  }

  std::string load_error(const std::vector<uint8_t>& option_dat) {
    MenuFont font;
    std::string error;
    EXPECT_FALSE(load({{"OPTION.DAT", option_dat}}, font, error));
    EXPECT_FALSE(font.loaded);
    return error;
  }

  test::TempDir dir_;
  std::optional<test::MemorySectorSource> source_;
};

TEST_F(MenuFontTest, LoadsTheGlyphsAndPalettesPutIn) {
  OptionDat dat;
  dat.palettes[0][1] = 0x7FFF;
  dat.palettes[3][63] = 0x0010;  // red 16 alone
  MenuFont font;
  std::string error;
  ASSERT_TRUE(load({{"OPTION.DAT", dat.bytes()}}, font, error)) << error;
  ASSERT_TRUE(font.loaded);
  for (size_t g = 0; g < 37; ++g) {
    EXPECT_TRUE(std::equal(font.glyphs[g].begin(), font.glyphs[g].begin() + 64, dat.glyphs.begin() + 64 * g)) << g;
    EXPECT_TRUE(std::equal(font.glyphs[g].begin() + 64, font.glyphs[g].end(), dat.glyphs.begin() + 2368 + 64 * g))
        << g;
  }
  EXPECT_TRUE(std::equal(font.glyphs[37].begin(), font.glyphs[37].begin() + 64, dat.colon.begin() + 1728));
  EXPECT_TRUE(std::equal(font.glyphs[37].begin() + 64, font.glyphs[37].end(), dat.colon.begin() + 2304));
  EXPECT_EQ(font.palettes[0][1], (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(font.palettes[3][63], (std::array<uint8_t, 4>{132, 0, 0, 255}));
  // 0x1111 + 2 * 0x0421 = 0x1953: red 19, green 10, blue 6.
  EXPECT_EQ(font.palettes[1][2], (std::array<uint8_t, 4>{156, 82, 49, 255}));
}

TEST_F(MenuFontTest, EveryFaultOfTheFileHasItsText) {
  const std::string not_option = "settings menu: OPTION.DAT is not the Options screen's packed file";
  const std::string no_unpack = "settings menu: OPTION.DAT's font does not unpack";
  const std::vector<uint8_t> good = OptionDat().bytes();
  {
    MenuFont font;
    std::string error;
    EXPECT_FALSE(load({{"OTHER.DAT", good}}, font, error));
    EXPECT_EQ(error, "settings menu: no OPTION.DAT on the disc");
  }
  EXPECT_EQ(load_error(std::vector<uint8_t>(good.begin(), good.begin() + 2047)), not_option);
  std::vector<uint8_t> address = good;
  address[3] = 0x01;
  EXPECT_EQ(load_error(address), not_option);
  std::vector<uint8_t> byte9 = good;
  byte9[9] = 1;
  EXPECT_EQ(load_error(byte9), not_option);

  OptionDat short_block;
  short_block.glyphs.pop_back();
  EXPECT_EQ(load_error(short_block.bytes()), no_unpack);
  OptionDat short_colon;
  short_colon.colon.pop_back();
  EXPECT_EQ(load_error(short_colon.bytes()), no_unpack);
  EXPECT_EQ(load_error(std::vector<uint8_t>(good.begin(), good.end() - 1)), no_unpack);
}

TEST_F(MenuFontTest, ALoadFailureIsPrintedAndLeavesTheMenuDisabled) {
  std::vector<uint8_t> iso;
  std::string error;
  ASSERT_TRUE(test::make_iso({{"A.BIN", {1}}}, {}, dir_.path(), iso, error)) << error;
  test::MemorySectorSource source(uint32_t(iso.size() / 2048));
  std::copy(iso.begin(), iso.end(), source.sector(0));
  std::optional<cd::Iso9660> disc = cd::open_iso9660(source, error);
  ASSERT_TRUE(disc) << error;
  SettingsMenu menu("kelvarn.ini", init_settings(), init_settings(), {}, true);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(load_settings_menu(menu, *disc));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "play: settings menu: no OPTION.DAT on the disc (no settings menu)\n");
  menu.open_menu(false);
  EXPECT_FALSE(menu.open);
}

// A stream of one block: count S, the table given, N and the packed bytes.
std::vector<uint8_t> one_block(const std::vector<uint8_t>& table, const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> block = table;
  block.push_back(uint8_t(packed.size() >> 8));
  block.push_back(uint8_t(packed.size()));
  block.insert(block.end(), packed.begin(), packed.end());
  const uint32_t s = uint32_t(block.size());
  std::vector<uint8_t> out = {uint8_t(s >> 24), uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s)};
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

TEST(MenuUnpack, RoundTripsAtAnOffsetAndStopsAtTheStreamCount) {
  const std::vector<uint8_t> plain = pattern(5000, 7);
  std::vector<uint8_t> file(3, 0xEE);
  const std::vector<uint8_t> packed = pack_byte_pairs(plain, 1500);
  file.insert(file.end(), packed.begin(), packed.end());
  file.insert(file.end(), 10, 0xAB);  // bytes after the stream are not read
  std::vector<uint8_t> out = {9};
  ASSERT_TRUE(unpack_byte_pairs(file, 3, out));
  EXPECT_EQ(out, plain);

  // A count that ends after the first block's first byte still finishes that block, then stops.
  std::vector<uint8_t> first_only = packed;
  first_only[0] = first_only[1] = first_only[2] = 0;
  first_only[3] = 1;
  ASSERT_TRUE(unpack_byte_pairs(first_only, 0, out));
  EXPECT_EQ(out, std::vector<uint8_t>(plain.begin(), plain.begin() + 1500));

  const std::vector<uint8_t> empty = {0, 0, 0, 0};
  ASSERT_TRUE(unpack_byte_pairs(empty, 0, out));
  EXPECT_TRUE(out.empty());
}

TEST(MenuUnpack, CutOrRunawayDataFails) {
  std::vector<uint8_t> out;
  const std::vector<uint8_t> packed = pack_byte_pairs(pattern(3000, 3), 1000);
  EXPECT_FALSE(unpack_byte_pairs(packed, packed.size() - 3, out));  // no room for the count
  EXPECT_FALSE(unpack_byte_pairs(packed, packed.size() + 1, out));
  for (size_t cut : {size_t(5), size_t(300), packed.size() - 1})
    EXPECT_FALSE(unpack_byte_pairs(std::span(packed).first(cut), 0, out)) << cut;
  // A count of packed bytes cut after its first byte.
  const std::vector<uint8_t> literal_table = {255, 128, 255};  // skip 128, code 128, then skip the rest
  std::vector<uint8_t> cut_count = one_block(literal_table, {1});
  cut_count.resize(4 + literal_table.size() + 1);
  EXPECT_FALSE(unpack_byte_pairs(cut_count, 0, out));

  // Codes 1 and 2 name each other: the stack grows by one a step until it passes 512.
  const std::vector<uint8_t> cycle = {2, 0, 2, 0, 1, 0, 255, 131, 255};
  EXPECT_FALSE(unpack_byte_pairs(one_block(cycle, {1}), 0, out));
  // Without the cycle, code 1 is the pair (2, 0).
  ASSERT_TRUE(unpack_byte_pairs(one_block({1, 0, 2, 0, 255, 130, 255}, {1}), 0, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{2, 0}));

  // Each code k is the pair (k - 1, k - 1): one byte stands for 2^255 zeros. The unpacking gives
  // up at the 1 MiB cap.
  std::vector<uint8_t> doubling = {127, 0};
  for (int k = 1; k < 256; ++k) {
    if (k == 128) doubling.push_back(127);
    doubling.push_back(uint8_t(k - 1));
    doubling.push_back(uint8_t(k - 1));
  }
  EXPECT_FALSE(unpack_byte_pairs(one_block(doubling, {255}), 0, out));
  EXPECT_LE(out.size(), kMaxMenuUnpackedBytes);
}

}  // namespace
}  // namespace kelvarn::app
