#include "machine/written_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace kelvarn::orv {
namespace {

constexpr size_t kBlocks = 8;
constexpr size_t kBytes = kBlocks * 0x1000;

// Page-aligned memory of its own, so that every block is one whole page.
class Pages {
 public:
  explicit Pages(size_t n) : n_(n) {
    data_ = static_cast<uint8_t*>(mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(data_, MAP_FAILED);
    for (size_t i = 0; i < n; ++i) data_[i] = uint8_t(i * 13);
  }
  ~Pages() { munmap(data_, n_); }
  uint8_t* data() const { return data_; }

 private:
  uint8_t* data_;
  size_t n_;
};

// The blocks written after mark since, looked at as mark now.
std::vector<bool> written_since(const uint8_t* data, size_t n, uint64_t since, uint64_t now) {
  std::vector<bool> written((n + 0xFFF) / 0x1000);
  mark_blocks_written_since(data, n, since, now, written);
  return written;
}

std::vector<bool> only(std::initializer_list<size_t> blocks, size_t count = kBlocks) {
  std::vector<bool> flags(count);
  for (size_t b : blocks) flags[b] = true;
  return flags;
}

// Whether this system watches at all: when it does not, every block counts as written, which
// keeps every caller exact; the tests of what is left out skip.
bool watching_works() {
  const Pages pages(kBytes);
  const uint64_t start = next_write_mark();
  written_since(pages.data(), kBytes, 0, start);
  const uint64_t later = next_write_mark();
  return written_since(pages.data(), kBytes, start, later) == only({});
}

class WrittenPagesTest : public ::testing::Test {
 protected:
  void TearDown() override { set_write_watching(true); }
};

TEST_F(WrittenPagesTest, EveryKindOfStoreIsSeenAgainAfterEachLook) {
  struct Case {
    const char* what;
    std::function<void(uint8_t*)> write;  // into block 5
  };
  const Case cases[] = {
      {"a store", [](uint8_t* p) { p[0x5123] ^= 0x40; }},
      {"a store of the value already there",
       [](uint8_t* p) { *static_cast<volatile uint8_t*>(p + 0x5FFF) = p[0x5FFF]; }},
      {"a string of stores", [](uint8_t* p) { std::memset(p + 0x5000, 0x11, 0x1000); }},
      {"the kernel reading a file into it",
       [](uint8_t* p) {
         int ends[2];
         ASSERT_EQ(pipe(ends), 0);
         ASSERT_EQ(write(ends[1], "abc", 3), 3);
         ASSERT_EQ(read(ends[0], p + 0x5800, 3), 3);
         close(ends[0]);
         close(ends[1]);
       }},
  };
  const bool precise = watching_works();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Pages pages(kBytes);
    uint64_t mark = next_write_mark();
    written_since(pages.data(), kBytes, 0, mark);
    // The same page written between several looks in a row (it turns busy and stays unprotected):
    // each write is seen, and nothing else is.
    for (int round = 0; round < 4; ++round) {
      c.write(pages.data());
      const uint64_t now = next_write_mark();
      const std::vector<bool> written = written_since(pages.data(), kBytes, mark, now);
      EXPECT_TRUE(written[5]) << "round " << round;
      if (precise) EXPECT_EQ(written, only({5})) << "round " << round;
      mark = now;
    }
  }
}

// What was written counts against every older mark, however many looks came between: a
// snapshot restored after other captures and restores compares what was written since it.
TEST_F(WrittenPagesTest, AWriteCountsForEveryEarlierMark) {
  const Pages pages(kBytes);
  const uint64_t first = next_write_mark();
  written_since(pages.data(), kBytes, 0, first);
  pages.data()[0x2000] ^= 1;
  const uint64_t second = next_write_mark();
  written_since(pages.data(), kBytes, first, second);
  pages.data()[0x6000] ^= 1;
  const uint64_t third = next_write_mark();
  written_since(pages.data(), kBytes, second, third);
  const uint64_t fourth = next_write_mark();
  EXPECT_TRUE(written_since(pages.data(), kBytes, first, fourth)[2]);
  EXPECT_TRUE(written_since(pages.data(), kBytes, first, fourth)[6]);
  EXPECT_TRUE(written_since(pages.data(), kBytes, second, fourth)[6]);
  if (!watching_works()) GTEST_SKIP() << "no write watching here";
  EXPECT_EQ(written_since(pages.data(), kBytes, first, next_write_mark()), only({2, 6}));
  EXPECT_EQ(written_since(pages.data(), kBytes, second, next_write_mark()), only({6}));
  EXPECT_EQ(written_since(pages.data(), kBytes, third, next_write_mark()), only({}));
  EXPECT_EQ(written_since(pages.data(), kBytes, 0, next_write_mark()), std::vector<bool>(kBlocks, true));
}

// A buffer that does not start on a page: each block lies on two pages, and the pages at the
// buffer's ends, shared with other memory, are not watched.
TEST_F(WrittenPagesTest, BlocksOfAnUnalignedBufferAnswerForBothTheirPages) {
  const Pages pages(kBytes + 0x1000);
  uint8_t* data = pages.data() + 0x10;
  const size_t n = kBytes - 0x100;  // a short last block
  const uint64_t start = next_write_mark();
  written_since(data, n, 0, start);
  data[0x2FF5] ^= 1;  // block 2, on the page of block 3's beginning
  const std::vector<bool> written = written_since(data, n, start, next_write_mark());
  EXPECT_TRUE(written[2]);
  EXPECT_TRUE(written[3]);
  // Block 0 lies on the buffer's first page, blocks 6 and 7 on its last.
  EXPECT_TRUE(written[0]);
  EXPECT_TRUE(written[6]);
  EXPECT_TRUE(written[7]);
  if (watching_works()) EXPECT_EQ(written, only({0, 2, 3, 6, 7}));
}

// Memory freed and mapped anew at the same place holds other bytes without any store to the
// watched pages: it must count as written.
TEST_F(WrittenPagesTest, MemoryMappedAnewCountsAsWritten) {
  Pages pages(kBytes);
  const uint64_t start = next_write_mark();
  written_since(pages.data(), kBytes, 0, start);
  ASSERT_EQ(munmap(pages.data() + 0x3000, 0x2000), 0);
  ASSERT_EQ(mmap(pages.data() + 0x3000, 0x2000, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0),
            pages.data() + 0x3000);
  EXPECT_EQ(written_since(pages.data(), kBytes, start, next_write_mark()), std::vector<bool>(kBlocks, true));
  // Watched again from there on.
  const uint64_t again = next_write_mark();
  written_since(pages.data(), kBytes, 0, again);
  pages.data()[0x4000] = 1;
  const std::vector<bool> written = written_since(pages.data(), kBytes, again, next_write_mark());
  EXPECT_TRUE(written[4]);
  if (watching_works()) EXPECT_EQ(written, only({4}));
}

// A forked child inherits the watch's descriptors, which still act on the parent's memory: had
// it used them, its look would have protected the parent's written page again, and the
// parent's next look would miss it.
TEST_F(WrittenPagesTest, AForkedChildLeavesTheParentsWatchAlone) {
  const Pages pages(kBytes);
  const uint64_t start = next_write_mark();
  written_since(pages.data(), kBytes, 0, start);
  pages.data()[0x1000] ^= 1;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uint64_t mark = next_write_mark();
    const bool all = written_since(pages.data(), kBytes, start, mark) == std::vector<bool>(kBlocks, true);
    _exit(all ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child watched";
  EXPECT_TRUE(written_since(pages.data(), kBytes, start, next_write_mark())[1]);
}

TEST_F(WrittenPagesTest, SwitchedOffEveryBlockCounts) {
  const Pages pages(kBytes);
  const uint64_t start = next_write_mark();
  written_since(pages.data(), kBytes, 0, start);
  set_write_watching(false);
  EXPECT_EQ(written_since(pages.data(), kBytes, start, next_write_mark()), std::vector<bool>(kBlocks, true));
}

}  // namespace
}  // namespace kelvarn::orv
