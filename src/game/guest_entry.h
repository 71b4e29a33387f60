#pragma once
// The registry's one calling form and the adapters that give every ported routine that form.
// A ported routine keeps its natural parameters for direct calls: its first up to four parameters
// are the SH-2's r4-r7 (8, 16 or 32 bits wide), further ones (up to the eleventh) only native
// callers supply, and the registry passes 0 for them. guest_entry<Fn> maps r4-r7 in and r0 out.
// Ported routines live in namespace kelvarn::game, each named f_%08x after its guest address, in
// src/game/port/page_XXXXX000.cpp by the 4 KB page of guest code that holds it.

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kelvarn::game {

// A native function of the registry's form: r4, r5, r6, r7 in, r0 out.
using GuestFn = uint32_t (*)(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7);

// The 4-byte value object in which a few routines hand back their r0.
struct GuestWord {
  uint32_t value = 0;
};

// How an adapter turns the port's result into r0.
enum class Form : uint8_t {
  open,     // not fixed by the registry's tables: no result or 32 bits, as the routine's port declares
  none,     // no result: r0 = 0
  u32,      // 32-bit result, unchanged
  zero8,    // 8-bit result, zero-extended
  sign8,    // 8-bit result, sign-extended
  value,    // result held in a GuestWord, returned as its 32-bit value
  dropped,  // the port's result is not the guest's r0: r0 = 0
  never,    // does not return
};

namespace detail {

template <typename F>
struct Signature;
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <typename R, typename... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};

template <typename T>
constexpr bool kGuestParam = std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> ||
                             std::is_same_v<T, uint32_t> || std::is_same_v<T, int8_t> ||
                             std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>;

template <typename R>
constexpr Form form_of_result() {
  if constexpr (std::is_void_v<R>) return Form::none;
  else if constexpr (std::is_same_v<R, uint32_t> || std::is_same_v<R, int32_t>) return Form::u32;
  else if constexpr (std::is_same_v<R, uint8_t> || std::is_same_v<R, bool>) return Form::zero8;
  else if constexpr (std::is_same_v<R, int8_t>) return Form::sign8;
  else if constexpr (std::is_same_v<R, GuestWord>) return Form::value;
  else return Form::open;  // not a result the registry can carry
}

// Argument i of the port: r4-r7 for the first four, cut to the parameter's width; 0 beyond.
template <typename T, size_t I>
constexpr T guest_arg(const uint32_t (&regs)[4]) {
  if constexpr (I < 4) return static_cast<T>(regs[I]);
  else return T{};
}

template <auto Fn, size_t... I>
decltype(auto) call_with_regs(const uint32_t (&regs)[4], std::index_sequence<I...>) {
  using Args = typename Signature<decltype(Fn)>::Args;
  return Fn(guest_arg<std::tuple_element_t<I, Args>, I>(regs)...);
}

template <auto Fn>
decltype(auto) call_port(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7) {
  using Args = typename Signature<decltype(Fn)>::Args;
  constexpr size_t kArity = std::tuple_size_v<Args>;
  static_assert(kArity <= 11, "a ported routine takes at most eleven parameters");
  static_assert([]<size_t... I>(std::index_sequence<I...>) {
    return (kGuestParam<std::tuple_element_t<I, Args>> && ...);
  }(std::make_index_sequence<kArity>{}), "parameters of a ported routine are 8, 16 or 32-bit integers");
  const uint32_t regs[4] = {r4, r5, r6, r7};
  return call_with_regs<Fn>(regs, std::make_index_sequence<kArity>{});
}

}  // namespace detail

// The form that guest_entry<Fn> gives the registry.
template <auto Fn>
constexpr Form form_of = detail::form_of_result<typename detail::Signature<decltype(Fn)>::Result>();

// The adapter of a port: calls it with r4-r7 and returns its result converted as its form says.
template <auto Fn>
uint32_t guest_entry(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7) {
  using R = typename detail::Signature<decltype(Fn)>::Result;
  static_assert(form_of<Fn> != Form::open, "the result of a ported routine must be one the registry carries");
  if constexpr (std::is_void_v<R>) {
    detail::call_port<Fn>(r4, r5, r6, r7);
    return 0;
  } else if constexpr (std::is_same_v<R, GuestWord>) {
    return detail::call_port<Fn>(r4, r5, r6, r7).value;
  } else if constexpr (std::is_same_v<R, int8_t> || std::is_same_v<R, int32_t>) {
    return static_cast<uint32_t>(static_cast<int32_t>(detail::call_port<Fn>(r4, r5, r6, r7)));
  } else {
    return static_cast<uint32_t>(detail::call_port<Fn>(r4, r5, r6, r7));
  }
}

// The adapter of a port whose result the guest's r0 does not carry: calls it and returns 0.
template <auto Fn>
uint32_t guest_entry_dropping(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7) {
  detail::call_port<Fn>(r4, r5, r6, r7);
  return 0;
}

}  // namespace kelvarn::game
