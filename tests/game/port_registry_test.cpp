// The registration table and what register_port_handlers enters into the Machine's registry.
#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "game/call_guest.h"
#include "game/port_registry.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

using RegistryTest = PortTest;

size_t count_rows(bool (*pick)(const PortRow&)) {
  size_t n = 0;
  for (const PortRow& row : port_table()) n += pick(row) ? 1 : 0;
  return n;
}

// The addresses the registry's tables and every routine the game's pages describe come to 1,762
// registrations: two short of the 1,764 that the game has, whose addresses no description names.
TEST_F(RegistryTest, TableHoldsEveryKnownRoutineOnceInAscendingOrder) {
  const auto table = port_table();
  EXPECT_EQ(table.size(), 1762u);
  EXPECT_EQ(table.front().address, 0x06004000u);
  EXPECT_EQ(table.back().address, 0x060a0000u);
  for (size_t i = 1; i < table.size(); ++i) ASSERT_LT(table[i - 1].address, table[i].address) << i;

  EXPECT_EQ(count_rows([](const PortRow& r) { return r.status == PortStatus::unported; }), 329u);
  // 19 adapters serve 57 addresses: 38 rows share another row's adapter.
  EXPECT_EQ(count_rows([](const PortRow& r) { return r.shares == 0; }), 1724u);
  EXPECT_EQ(count_rows([](const PortRow& r) { return r.shares != 0; }), 38u);
}

// The routines whose adapter form is named member by member: each row carries that form, pending
// or ported, so that a port written later with another result type fails here.
TEST_F(RegistryTest, NamedMembersOfEachAdapterFormCarryIt) {
  struct Members {
    Form form;
    std::vector<uint32_t> addresses;
  };
  const Members lists[] = {
      {Form::zero8, {0x060053b8, 0x0600e4dc, 0x06016c3c, 0x06018d84, 0x06018ebc, 0x06019a08, 0x06019a9c, 0x06019b0c,
                     0x06019b64, 0x06019c50, 0x06019c70, 0x06019c90, 0x06019df4, 0x06019e8a, 0x06019ee0, 0x0601c5fc,
                     0x0601d526, 0x0601d8d4, 0x0601f404, 0x06024b7c, 0x06024b8e, 0x06024ba0, 0x060267c6, 0x060267d8,
                     0x06026808, 0x06026818, 0x06026848, 0x0602686e, 0x06034d68, 0x06034f40}},
      {Form::sign8, {0x06034614}},
      {Form::value, {0x06004fd8, 0x0600504c, 0x060179e0, 0x06020ea4, 0x06020fa8, 0x060210b4, 0x06035ba8, 0x06035c04}},
      {Form::dropped, {0x060083ec, 0x0600bff0, 0x0600c038, 0x0600c04c}},
      {Form::never, {0x06004000, 0x06004edc, 0x06005b2a, 0x06036084, 0x060a0000}},
  };
  for (const Members& list : lists) {
    for (const uint32_t address : list.addresses) {
      const auto row = std::find_if(port_table().begin(), port_table().end(),
                                    [address](const PortRow& r) { return r.address == address; });
      ASSERT_NE(row, port_table().end()) << std::hex << address;
      EXPECT_EQ(row->form, list.form) << std::hex << address;
    }
  }
}

TEST_F(RegistryTest, IdenticalRoutinesShareOneAdapter) {
  std::set<GuestFn> empty, zero;
  for (const PortRow& row : port_table()) {
    if (row.address == 0x0600602c || row.shares == 0x0600602c) empty.insert(row.adapter);
    if (row.address == 0x06017bac || row.shares == 0x06017bac) zero.insert(row.adapter);
  }
  EXPECT_EQ(empty.size(), 1u);
  EXPECT_EQ(zero.size(), 1u);
  EXPECT_EQ(count_rows([](const PortRow& r) { return r.address == 0x0600602c || r.shares == 0x0600602c; }), 16u);
  EXPECT_EQ(count_rows([](const PortRow& r) { return r.address == 0x06017bac || r.shares == 0x06017bac; }), 2u);
}

TEST_F(RegistryTest, RegistersEveryRowUnderItsOwnName) {
  register_port_handlers(m);
  ASSERT_EQ(m.handlers.size(), port_table().size());
  for (const PortRow& row : port_table()) {
    char name[16];
    std::snprintf(name, sizeof name, "f_%08x", row.address);
    const auto it = m.handlers.find(row.address);
    ASSERT_NE(it, m.handlers.end()) << name;
    EXPECT_STREQ(it->second.name, name);
    EXPECT_EQ(it->second.fn, row.adapter) << name;
  }
  EXPECT_STREQ(m.handlers.at(0x0600520c).name, "f_0600520c");
}

TEST_F(RegistryTest, EmptyAndZeroRoutinesReturnZeroAndChangeNothing) {
  register_port_handlers(m);
  const auto before = m.wram_h;
  EXPECT_EQ(call_guest(0x06017bac, 1, 2, 3, 4), 0u);
  EXPECT_EQ(call_guest(0x06038c4c, 1, 2, 3, 4), 0u);
  EXPECT_EQ(call_guest(0x0600602c, 1, 2, 3, 4), 0u);
  EXPECT_EQ(call_guest(0x0603797e), 0u);
  EXPECT_EQ(m.wram_h, before);
  EXPECT_EQ(call_guest(0x06008ca4, 0xDEADBEEF), 0xDEADBEEFu);
}

// The unported routines, those whose port is still to come, and addresses nothing is registered at.
TEST_F(RegistryTest, StopsNameTheRoutineAndTheField) {
  register_port_handlers(m);
  m.field = 1234;
  EXPECT_EQ(fatal_text([] { call_guest(0x06005b08); }), "reached unported function f_06005b08 (field 1234)");
  EXPECT_EQ(fatal_text([] { call_guest(0x06005b0a); }), "call to unported code at 0x06005B0A (field 1234)");
  // Every routine without a port, for good or for now, reports its own address.
  m.field = 99;
  for (const PortRow& row : port_table()) {
    if (row.status == PortStatus::ported) continue;
    char expected[64];
    std::snprintf(expected, sizeof expected, "reached unported function f_%08x (field 99)", row.address);
    ASSERT_EQ(fatal_text([&row] { call_guest(row.address, 1, 2, 3, 4); }), expected);
  }
}

TEST_F(RegistryTest, UnknownJumpTableTargetIsReportedByItsComputedAddress) {
  // A displacement table at 0x06011200: entry 4 leads to base 0x06011280 + 0x80 = 0x06011300.
  m.write16(0x06011204, 0x0080);
  m.write16(0x06011206, 0xFFF0);  // 0x06011270
  EXPECT_EQ(jump_target(0x06011200, 6, 0x06011280), 0x06011270u);
  EXPECT_EQ(known_jump_target(0x06011200, 6, 0x06011280, {0x06011270, 0x06011290}), 0x06011270u);
  m.field = 77;
  EXPECT_EQ(fatal_text([this] { known_jump_target(0x06011200, 4, 0x06011280, {0x06011270, 0x06011290}); }),
            "reached unported function f_06011300 (field 77)");
}

}  // namespace
}  // namespace kelvarn::game
