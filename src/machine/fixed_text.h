#pragma once
// Text built in a caller's fixed buffer without allocating, so that crash reports and their context
// can be formatted inside a signal handler. Text beyond the buffer is dropped.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvarn::orv {

class FixedText {
 public:
  FixedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  FixedText& add(std::string_view text) {
    for (char c : text) add(c);
    return *this;
  }
  FixedText& add(char c) {
    if (size_ < capacity_) buffer_[size_++] = c;
    return *this;
  }
  FixedText& add_decimal(uint64_t value) {
    char digits[20];
    int n = 0;
    do digits[n++] = char('0' + value % 10);
    while ((value /= 10) != 0);
    while (n > 0) add(digits[--n]);
    return *this;
  }
  // Hexadecimal without a prefix, zero-padded to at least min_digits (at most 16).
  FixedText& add_hex(uint64_t value, int min_digits, bool upper = true) {
    const char* digit_chars = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int digits = 1;
    while (digits < 16 && (value >> (4 * digits)) != 0) ++digits;
    if (digits < min_digits) digits = min_digits;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) add(digit_chars[(value >> shift) & 15]);
    return *this;
  }

  std::string_view view() const { return {buffer_, size_}; }
  std::size_t size() const { return size_; }

 private:
  char* buffer_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

}  // namespace kelvarn::orv
