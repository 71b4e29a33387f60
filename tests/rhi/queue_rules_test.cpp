// The rules of the queue that need no GPU: which allocator a list records into, the list pool, adapter choice.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rhi/adapter_choice.h"
#include "rhi/allocator_choice.h"
#include "rhi/list_pool.h"
#include "rhi/rhi_error.h"

namespace tovrel::rhi {
namespace {

// Checks three choices made from plain values, with no device. An allocator is picked by comparing
// the fence value stored for each slot with the value reached so far, a list pool lends out
// objects by reference and takes them back, and an adapter is picked by matching a requested name
// against a list. Results are indices or addresses, so the order of each input list is part of
// what is tested.
TEST(AllocatorChoice, FirstReachedAndNeverOneBeingRecorded) {
  std::vector<uint64_t> values{kRecording, 7, 3, 0};
  // With 5 reached, the slots holding 3 and 0 both qualify and the lower index wins. With 8
  // reached, the 7 at index 1 qualifies first.
  EXPECT_EQ(chooseAllocator(values, 5), 2u);
  EXPECT_EQ(chooseAllocator(values, 8), 1u);
  EXPECT_EQ(chooseAllocator(values, 2), 3u);  // a free one always qualifies
  // A lost device's fence reads all ones: the allocator being recorded is still never taken.
  EXPECT_EQ(chooseAllocator(std::vector<uint64_t>{kRecording}, ~uint64_t(0)), std::nullopt);
  EXPECT_EQ(chooseAllocator(std::vector<uint64_t>{kRecording, 9}, ~uint64_t(0)), 1u);
  EXPECT_EQ(chooseAllocator(std::vector<uint64_t>{}, 100), std::nullopt);
}

TEST(ListPool, LendsTheMostRecentlyFreedList) {
  ListPool<int> pool;
  int made = 0;
  auto make = [&] { return std::make_unique<int>(made++); };
  int& a = pool.take(make);
  int& b = pool.take(make);
  EXPECT_NE(&a, &b);
  pool.give(a);
  pool.give(b);
  // The list given back last comes out first. Neither take calls make, so made() stays at 2.
  EXPECT_EQ(&pool.take(make), &b);
  EXPECT_EQ(&pool.take(make), &a);
  EXPECT_EQ(pool.made(), 2u);
}

TEST(AdapterChoice, NamesIndicesAndDefaults) {
  const std::vector<AdapterInfo> adapters{
      {"llvmpipe (LLVM 15.0.6, 256 bits)", AdapterType::Cpu},
      {"Other GPU", AdapterType::OtherHardware},
      {"Some Integrated Graphics", AdapterType::Integrated},
      {"Big Discrete GTX 1060", AdapterType::Discrete},
  };
  struct Case {
    const char* name;
    size_t expected;
  };
  // A number counts hardware adapters only: the CPU one at index 0 is skipped, so "0" gives 1 and
  // "2" gives 3. Name matching ignores case.
  for (Case c : {Case{"", 3}, Case{"warp", 0}, Case{"WaRp", 0}, Case{"0", 1}, Case{"2", 3}, Case{"integrated", 2},
                 Case{"gpu", 1}, Case{"GTX", 3}, Case{"Hardware", 3}})
    EXPECT_EQ(chooseAdapter(adapters, c.name), c.expected) << c.name;
  // "3" is past the three hardware adapters, and "1060" is read as an index although a name
  // contains it.
  for (const char* name : {"3", "1060", "llvmpipe", "99999999999999999999", "none"}) {
    try {
      chooseAdapter(adapters, name);
      FAIL() << name;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(std::string("adapter '") + name + "': no hardware adapter matches", 0), 0u)
          << e.what();
    }
  }
  const std::vector<AdapterInfo> cpuOnly{{"llvmpipe", AdapterType::Cpu}};
  EXPECT_EQ(chooseAdapter(cpuOnly, ""), 0u);
  try {
    chooseAdapter(cpuOnly, "hardware");
    FAIL() << "a CPU adapter taken for hardware";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("adapter 'hardware': no hardware adapter matches", 0), 0u) << e.what();
  }
  const std::vector<AdapterInfo> hardwareOnly{{"Other GPU", AdapterType::OtherHardware}};
  EXPECT_THROW(chooseAdapter(hardwareOnly, "warp"), Error);
  EXPECT_EQ(chooseAdapter(hardwareOnly, ""), 0u);
  EXPECT_EQ(chooseAdapter(hardwareOnly, "hardware"), 0u);
}

}  // namespace
}  // namespace tovrel::rhi
