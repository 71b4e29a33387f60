#pragma once
// SHA-1 digests of files and tracks, as 40 lower-case hexadecimal digits.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kelvarn::cd {

class Sha1 {
 public:
  Sha1();
  ~Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;

  void update(const void* bytes, size_t length);
  // The digest of everything given so far; the hash then starts afresh.
  std::string hex_digest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

std::string sha1_hex(const void* bytes, size_t length);

}  // namespace kelvarn::cd
