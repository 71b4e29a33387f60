/*
 * Wraps an OpenSSL digest context that is ready for input from construction on; update() feeds it,
 * and hex_digest() closes the digest and starts the next.
 */
#include "cd/sha1.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace kelvarn::cd {

struct Sha1::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha1::Sha1() : context_(std::make_unique<Context>()) {
  if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha1(), nullptr) != 1)
    throw std::runtime_error("SHA-1 is not available from the crypto library");
}

// Defined here because the unique_ptr needs the complete Context type to delete it.
Sha1::~Sha1() = default;

void Sha1::update(const void* bytes, size_t length) {
  if (length > 0) EVP_DigestUpdate(context_->md, bytes, length);
}

std::string Sha1::hex_digest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context_->md, digest, &size);
  // A finalised context takes no more data until it is initialised again.
  EVP_DigestInit_ex(context_->md, EVP_sha1(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    // High four bits first: byte 0x3F becomes "3f".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string sha1_hex(const void* bytes, size_t length) {
  Sha1 hash;
  hash.update(bytes, length);
  return hash.hex_digest();
}

}  // namespace kelvarn::cd
