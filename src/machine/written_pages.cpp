#include "machine/written_pages.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kelvarn::orv {

namespace {

constexpr uintptr_t kPage = 0x1000;
constexpr size_t kBlock = 0x1000;

constexpr uint32_t kNeverWritten = UINT32_MAX;
constexpr uint32_t kBusyLooks = 2;

std::atomic<uint64_t> last_mark{0};
std::atomic<bool> watching_on{true};

// What is known of the whole pages inside one watched buffer.
struct Watched {
  uintptr_t begin = 0, end = 0;
  std::vector<uint64_t> written_at;    // per page: the last mark it may have been written before
  uint64_t newest = 0;                 // the largest of them
  std::vector<uint32_t> written_look;  // per page: the last look that found it written or copied into it
  uint32_t looks = 0;
  uint64_t last_look = 0;

  size_t index(uintptr_t page) const { return (page - begin) / kPage; }
  void set_written(uintptr_t page, uint64_t mark) {
    uint64_t& at = written_at[index(page)];
    at = std::max(at, mark);
    newest = std::max(newest, mark);
  }
  // Records a write to the page at this look (seen, or made by a copy); whether the page is busy:
  // written at one of the last kBusyLooks looks already (a snapshot buffer is looked at twice,
  // by the capture that rewrites it and the restore).
  bool seen_written(uintptr_t page, uint64_t mark) {
    set_written(page, mark);
    uint32_t& last = written_look[index(page)];
    const bool busy = last != kNeverWritten && looks - last <= kBusyLooks;
    last = looks;
    return busy;
  }
};

#if defined(__linux__)

// The asynchronous write-protect mode of userfaultfd (Linux 6.7): a store to a protected page
// is let through at once by the kernel, which only drops the page's protection; the pagemap
// scan reads which pages lost it and can protect them again. The kernel headers of this system
// predate it, so its ABI is spelled out here. (The soft-dirty bits are no substitute: they are
// cleared for the whole process at once, and a kernel built without them accepts the clear and
// then reports every page clean.)
constexpr uint64_t kFeatureWpUnpopulated = 1u << 13;
constexpr uint64_t kFeatureWpAsync = 1u << 15;

struct PageRegion {
  uint64_t start, end, categories;
};
struct PageScan {
  uint64_t size, flags, start, end, walk_end, vec, vec_len, max_pages, category_inverted, category_mask,
      category_anyof_mask, return_mask;
};
constexpr unsigned long kPagemapScan = _IOWR('f', 16, PageScan);
constexpr uint64_t kPageIsWritten = 1u << 1;
constexpr uint64_t kScanCheckAsync = 1u << 1;

// Each look protects the pages it finds written again, so that a write after it is seen at the
// next, except the busy pages, written again at every look (the game's busy data, a buffer that
// every snapshot rewrites): they would fault every time, and stay unprotected, counting as
// written at each look, until every this many looks, when all are protected again.
constexpr uint32_t kLooksBetweenProtects = 256;
// Buffers watched at once; the least recently looked at is forgotten beyond it.
constexpr size_t kMostWatched = 64;

// A forked child inherits the descriptors, which still speak of the parent's memory: it must
// never use them.
std::atomic<bool> forked{false};

// Pages to protect again, gathered into runs of neighbours.
class PageRuns {
 public:
  void add(uintptr_t page) {
    if (!runs_.empty() && runs_.back().second == page)
      runs_.back().second += kPage;
    else
      runs_.push_back({page, page + kPage});
  }
  const std::vector<std::pair<uintptr_t, uintptr_t>>& runs() const { return runs_; }

 private:
  std::vector<std::pair<uintptr_t, uintptr_t>> runs_;
};

class Watcher {
 public:
  // The watch of [begin, end) brought up to mark now, or null when it cannot be watched.
  Watched* look(uintptr_t begin, uintptr_t end, uint64_t now) {
    if (!usable()) return nullptr;
    Watched* w = find(begin, end);
    if (!w) return start(begin, end, now);
    w->last_look = now;
    ++w->looks;
    const bool protect_all = w->looks % kLooksBetweenProtects == 0;
    PageRuns again;
    const bool scanned = take_writes(*w, [&](uintptr_t page) {
      if (!w->seen_written(page, now) || protect_all) again.add(page);
    });
    if (!(scanned ? protect_pages(again) : protect(*w, now))) {
      forget(w);
      return nullptr;
    }
    return w;
  }

  // Protects again the pages that a copy at mark now wrote, but the busy ones.
  void copied(Watched& w, const std::vector<uintptr_t>& pages, uint64_t now) {
    PageRuns again;
    for (uintptr_t page : pages)
      if (!w.seen_written(page, now)) again.add(page);
    if (!protect_pages(again)) forget(&w);
  }

  Watched* find(uintptr_t begin, uintptr_t end) {
    for (Watched& w : watched_)
      if (w.begin == begin && w.end == end) return &w;
    return nullptr;
  }

 private:
  bool usable() {
    if (!opened_) {
      opened_ = true;
      open_descriptors();
      pthread_atfork(nullptr, nullptr, [] { forked = true; });
    }
    return !forked && uffd_ >= 0 && pagemap_ >= 0;
  }

  void open_descriptors() {
    // User-mode-only faults are all an unprivileged process may ask for, and all this needs:
    // asynchronous protection faults are resolved by the kernel whoever made the store.
    uffd_ = int(syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK | UFFD_USER_MODE_ONLY));
    if (uffd_ < 0) return;
    uffdio_api api{UFFD_API, kFeatureWpAsync | kFeatureWpUnpopulated, 0};
    if (ioctl(uffd_, UFFDIO_API, &api) != 0) {
      close(uffd_);
      uffd_ = -1;
      return;
    }
    pagemap_ = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  }

  void forget(Watched* w) { watched_.erase(watched_.begin() + (w - watched_.data())); }

  Watched* start(uintptr_t begin, uintptr_t end, uint64_t now) {
    // Pages of a buffer that died are another buffer's now: forget every watch they overlap.
    std::erase_if(watched_, [&](const Watched& w) { return w.begin < end && begin < w.end; });
    if (watched_.size() == kMostWatched)
      watched_.erase(std::min_element(watched_.begin(), watched_.end(),
                                      [](const Watched& a, const Watched& b) { return a.last_look < b.last_look; }));
    Watched w;
    w.begin = begin;
    w.end = end;
    w.last_look = now;
    if (!protect(w, now)) return nullptr;
    watched_.push_back(std::move(w));
    return &watched_.back();
  }

  // (Re)registers and protects the whole watch; everything counts as written before now.
  bool protect(Watched& w, uint64_t now) {
    const size_t pages = (w.end - w.begin) / kPage;
    w.written_at.assign(pages, now);
    w.newest = now;
    w.written_look.assign(pages, kNeverWritten);
    uffdio_register reg{{w.begin, w.end - w.begin}, UFFDIO_REGISTER_MODE_WP, 0};
    if (ioctl(uffd_, UFFDIO_REGISTER, &reg) != 0) return false;
    return protect_range(w.begin, w.end);
  }

  bool protect_range(uintptr_t begin, uintptr_t end) {
    uffdio_writeprotect wp{{begin, end - begin}, UFFDIO_WRITEPROTECT_MODE_WP};
    return ioctl(uffd_, UFFDIO_WRITEPROTECT, &wp) == 0;
  }

  bool protect_pages(const PageRuns& pages) {
    for (const auto& [begin, end] : pages.runs())
      if (!protect_range(begin, end)) return false;
    return true;
  }

  // Hands each page of the watch written since it was last protected to seen. False when the
  // scan is refused: some of the range is no longer the registered memory (it was freed and
  // mapped anew), so nothing about it is known.
  template <typename Seen>
  bool take_writes(const Watched& w, Seen seen) {
    PageScan scan{};
    scan.size = sizeof scan;
    scan.flags = kScanCheckAsync;
    scan.end = w.end;
    scan.vec = uintptr_t(regions_.data());
    scan.vec_len = regions_.size();
    scan.category_mask = scan.return_mask = kPageIsWritten;
    for (uintptr_t at = w.begin; at < w.end; at = uintptr_t(scan.walk_end)) {
      scan.start = at;
      const long filled = ioctl(pagemap_, kPagemapScan, &scan);
      if (filled < 0 || scan.walk_end <= at) return false;
      for (long i = 0; i < filled; ++i)
        for (uint64_t page = regions_[i].start; page < regions_[i].end; page += kPage) seen(uintptr_t(page));
    }
    return true;
  }

  bool opened_ = false;
  int uffd_ = -1, pagemap_ = -1;
  std::vector<Watched> watched_;
  std::vector<PageRegion> regions_ = std::vector<PageRegion>(512);
};

#else

// No watching on this system: every block counts as written.
class Watcher {
 public:
  Watched* look(uintptr_t, uintptr_t, uint64_t) { return nullptr; }
  void copied(Watched&, const std::vector<uintptr_t>&, uint64_t) {}
  Watched* find(uintptr_t, uintptr_t) { return nullptr; }
};

#endif

struct Shared {
  std::mutex lock;
  Watcher watcher;
};

// Never destroyed: snapshots held by static objects may be taken or restored at exit.
Shared& shared() {
  static Shared* s = new Shared;
  return *s;
}

// The whole pages inside the n bytes at data.
struct PageSpan {
  uintptr_t begin, end;
};
PageSpan whole_pages(const uint8_t* data, size_t n) {
  const uintptr_t first = uintptr_t(data);
  return {(first + kPage - 1) & ~(kPage - 1), (first + n) & ~(kPage - 1)};
}

// The pages block b of the n bytes at data lies on: one, or two when data is not page-aligned.
PageSpan block_pages(const uint8_t* data, size_t n, size_t b) {
  const uintptr_t first = uintptr_t(data);
  return {(first + b * kBlock) & ~(kPage - 1), ((first + std::min(n, (b + 1) * kBlock) - 1) & ~(kPage - 1)) + kPage};
}

}  // namespace

uint64_t next_write_mark() { return ++last_mark; }

void mark_blocks_written_since(const uint8_t* data, size_t n, uint64_t since, uint64_t now,
                               std::vector<bool>& written) {
  const PageSpan pages = whole_pages(data, n);
  Shared& s = shared();
  std::lock_guard guard(s.lock);
  const Watched* w = watching_on && pages.begin < pages.end ? s.watcher.look(pages.begin, pages.end, now) : nullptr;
  const bool all = since == 0 || !w;
  for (size_t b = 0; b * kBlock < n; ++b) {
    if (written[b]) continue;
    const PageSpan on = block_pages(data, n, b);
    // Pages only partly in the buffer are not watched.
    if (all || on.begin < w->begin || on.end > w->end) {
      written[b] = true;
      continue;
    }
    if (w->newest <= since) continue;
    for (uintptr_t page = on.begin; page < on.end; page += kPage)
      if (w->written_at[w->index(page)] > since) written[b] = true;
  }
}

void note_blocks_copied(const uint8_t* data, size_t n, const std::vector<bool>& copied, uint64_t now) {
  const PageSpan pages = whole_pages(data, n);
  Shared& s = shared();
  std::lock_guard guard(s.lock);
  Watched* w = watching_on && pages.begin < pages.end ? s.watcher.find(pages.begin, pages.end) : nullptr;
  if (!w) return;
  std::vector<uintptr_t> written;
  for (size_t b = 0; b * kBlock < n; ++b) {
    if (!copied[b]) continue;
    const PageSpan on = block_pages(data, n, b);
    for (uintptr_t page = std::max(on.begin, w->begin); page < std::min(on.end, w->end); page += kPage)
      if (written.empty() || written.back() != page) written.push_back(page);
  }
  s.watcher.copied(*w, written, now);
}

void set_write_watching(bool on) { watching_on = on; }

}  // namespace kelvarn::orv
