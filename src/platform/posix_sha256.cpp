/*
 * Hashes the data with OpenSSL's one-shot EVP_Digest and returns it through DigestHex; a failed
 * call or a digest other than 32 bytes throws.
 */
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/sha256.h"

namespace krv {

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size != 32) {
    throw std::runtime_error("SHA-256 is not available");
  }
  return DigestHex(digest, size);
}

}  // namespace krv
