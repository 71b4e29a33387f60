// The disc boot: the boot header check, IP.BIN into work RAM, the first root file at its
// first-read address, and the refusals with their exact messages.
#include <cstring>
#include <optional>

#include "game/boot_disc.h"
#include "machine/devices.h"
#include "machine/machine.h"
#include "port_test_support.h"
#include "support/game_disc.h"

namespace kelvarn::game {
namespace {

// Bytes 5, 18, 31 and so on, cut to 8 bits, so the same size gives the same program in each run.
std::vector<uint8_t> program(uint32_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 13 + 5);
  return bytes;
}

// A source that fails its reads of one sector and passes the others to the disc's.
class FailingSource final : public cd::SectorSource {
 public:
  // Keeps a reference to the inner source, which must outlive this object.
  FailingSource(cd::SectorSource& inner, uint32_t bad) : inner_(inner), bad_(bad) {}
  uint32_t sector_count() const override { return inner_.sector_count(); }
  bool read_sector(uint32_t n, std::span<uint8_t, cd::kUserSectorBytes> out) override {
    // The comparison comes first, so a read of the bad sector leaves both the inner source and the
    // output buffer untouched.
    return n != bad_ && inner_.read_sector(n, out);
  }

 private:
  cd::SectorSource& inner_;
  uint32_t bad_;
};

class BootDiscTest : public PortTest {
 protected:
  // A failed build is reported with EXPECT because ASSERT cannot be used in a function that
  // returns a value; the caller then gets the null pointer.
  std::unique_ptr<test::MemoryDisc> disc(const std::vector<test::DiscFile>& files, const std::vector<uint8_t>& ip) {
    std::string error;
    auto d = test::make_memory_disc(files, ip, error);
    EXPECT_TRUE(d) << error;
    return d;
  }
  // Gives an empty string for a successful boot and the error text otherwise, so one comparison
  // checks both. A given source replaces the disc's sectors for boot_disc, while the file list
  // stays the disc's own.
  std::string boot(test::MemoryDisc& d, cd::SectorSource* source = nullptr) {
    std::string error;
    return boot_disc(m, source ? *source : d.source, *d.files, info, error) ? "" : error;
  }
  BootInfo info;
};

TEST_F(BootDiscTest, LoadsIpBinAndTheFirstProgramAndInstallsTheBios) {
  const auto game = program(0x1234);
  auto d = disc({{"0MURVO.DAT", game}, {"ZZZ.BIN", {1, 2, 3}}}, test::make_ip_bin(0x1800));
  ASSERT_EQ(boot(*d), "");
  EXPECT_EQ(info.ip_size, 0x1800u);
  EXPECT_EQ(info.first_read, 0x06004000u);
  EXPECT_EQ(info.first_file, "0MURVO.DAT");
  EXPECT_EQ(info.first_file_size, 0x1234u);
  EXPECT_EQ(std::memcmp(m.host_pointer(0x06004000, 0x1234), game.data(), game.size()), 0);
  // The last byte of the 0x1800 copied, at 0x060037FF, shows that the copy reached its full size.
  EXPECT_EQ(m.read8(0x06002000 + 0x17FF), test::ip_bin_pattern(0x17FF));
  EXPECT_EQ(m.read32(0x06000300), 0x1100u);
  EXPECT_EQ(m.jov_mask, 0xFFFFFFFFu);
}

// The IP.BIN sizes at and past the limits.
TEST_F(BootDiscTest, IpBinSizeLimits) {
  struct Case {
    uint32_t size;
    const char* error;
    uint32_t last_loaded;  // guest address of the last IP.BIN byte copied
  };
  // The last byte sits at 0x06002000 + size - 1, so 0x8000 ends at 0x06009FFF. Size 0x801 needs a
  // second sector for a single byte, which shows that the copy stops at the byte size and not at a
  // sector's end.
  for (const Case& c : {Case{0x8000, "", 0x06009FFF}, Case{0x801, "", 0x06002800},
                        Case{0x8001, "IP.BIN size out of range", 0}, Case{0, "IP.BIN size out of range", 0}}) {
    SCOPED_TRACE(c.size);
    // The cases share one machine. Without the reset, bytes from the 0x8000 case would still lie
    // after the shorter IP.BIN of the next case and fail its zero check.
    orv::Machine::reset_for_tests();
    orv::attach_devices(m);
    auto d = disc({{"0MURVO.DAT", program(16)}}, test::make_ip_bin(c.size));
    EXPECT_EQ(boot(*d), c.error);
    if (c.last_loaded == 0) continue;
    EXPECT_EQ(m.read8(c.last_loaded), test::ip_bin_pattern(c.last_loaded - 0x06002000));
    EXPECT_EQ(m.read8(c.last_loaded + 1), 0u);
  }
}

// The file list begins with the entry inside 0DIR, which the assertion on the path confirms, so
// booting simply the first entry would pick INNER.BIN.
TEST_F(BootDiscTest, FirstRootFileIsBootedWhenADirectoryComesFirst) {
  auto d = disc({{"0DIR/INNER.BIN", program(8)}, {"0MURVO.DAT", program(40)}}, test::make_ip_bin(0x800));
  ASSERT_NE(d->files->entries().front().path.find('/'), std::string::npos);
  ASSERT_EQ(boot(*d), "");
  EXPECT_EQ(info.first_file, "0MURVO.DAT");
  EXPECT_EQ(info.first_file_size, 40u);
}

TEST_F(BootDiscTest, EmptyFirstProgramBootsWithNothingCopied) {
  auto d = disc({{"0MURVO.DAT", {}}}, test::make_ip_bin(0x800));
  // A marker at the load address, clear of the 0x800 bytes of IP.BIN that end at 0x060027FF. It
  // survives if an empty file copies nothing.
  m.write32(0x06004000, 0xA5A5A5A5);
  ASSERT_EQ(boot(*d), "");
  EXPECT_EQ(info.first_file_size, 0u);
  EXPECT_EQ(m.read32(0x06004000), 0xA5A5A5A5u);
  EXPECT_EQ(m.read32(0x06000300), 0x1100u);
}

TEST_F(BootDiscTest, FirstProgramThatDoesNotFitIsRefusedBeforeItIsRead) {
  // Work RAM ends at 0x06100000, so 0x1000 bytes are left from 0x060FF000 and the program needs
  // 0x2000.
  auto d = disc({{"0MURVO.DAT", program(0x2000)}}, test::make_ip_bin(0x800, 0x060FF000));
  const size_t reads_before = d->source.reads().size();
  EXPECT_EQ(boot(*d), "first-read address does not fit in work RAM");
  EXPECT_EQ(d->source.reads().size(), reads_before + 2);  // the header, then the IP.BIN's sector
  EXPECT_EQ(m.read32(0x06000300), 0u);                     // no BIOS table
}

TEST_F(BootDiscTest, RefusalsNameTheirCause) {
  auto bad_header = test::make_ip_bin(0x800);
  // One wrong byte in the header is enough for the refusal.
  bad_header[15] = 'X';
  auto d = disc({{"0MURVO.DAT", program(16)}}, bad_header);
  EXPECT_EQ(boot(*d), "sector 0 of the data track is not a Orvane IP.BIN");

  auto only_dirs = disc({{"A/B.BIN", program(16)}}, test::make_ip_bin(0x800));
  EXPECT_EQ(boot(*only_dirs), "no file in the root directory");

  auto good = disc({{"0MURVO.DAT", program(16)}}, test::make_ip_bin(0x2000));
  // An IP.BIN of 0x2000 bytes fills sectors 0 to 3, so this fails the last of them, after the
  // header has passed its check.
  FailingSource ip_sector(good->source, 3);
  EXPECT_EQ(boot(*good, &ip_sector), "cannot read IP.BIN sector 3");
  // An unreadable header gives the same message as a wrong one.
  FailingSource no_header(good->source, 0);
  EXPECT_EQ(boot(*good, &no_header), "sector 0 of the data track is not a Orvane IP.BIN");
}

TEST_F(BootDiscTest, FileReadFailureGivesTheReadersMessage) {
  auto d = disc({{"0MURVO.DAT", program(3000)}}, test::make_ip_bin(0x800));
  // 3000 bytes take two sectors, and the second one fails, so the error comes in the middle of the
  // file.
  FailingSource source(d->source, d->files->entries().front().first_sector + 1);
  std::string error;
  // The file list is opened over the failing source too, so that reading the file's data meets the
  // bad sector.
  std::optional<cd::Iso9660> files = cd::open_iso9660(source, error);
  ASSERT_TRUE(files) << error;
  std::vector<uint8_t> unused;
  std::string reader_error;
  // The reader is asked for its own message first; boot_disc must then pass on that same text,
  // whatever its wording, and leave first_file empty.
  ASSERT_FALSE(files->read_file(files->entries().front(), unused, reader_error));
  EXPECT_FALSE(boot_disc(m, source, *files, info, error));
  EXPECT_EQ(error, reader_error);
  EXPECT_EQ(info.first_file, "");
}

}  // namespace
}  // namespace kelvarn::game
