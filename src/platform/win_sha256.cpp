/*
 * Hashes the data with Windows CNG: it opens the SHA-256 provider, creates a hash object, feeds it
 * the data, finishes into 32 bytes and spells them with DigestHex.
 */
#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "platform/sha256.h"

namespace krv {

std::string Sha256Hex(std::string_view data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32];
  bool ok = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0 &&
            BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0;
  // BCryptHashData takes a ULONG count: feed large inputs in pieces.
  while (ok && !data.empty()) {
    // Each call takes at most 2^30 bytes, so the count always fits a ULONG.
    const ULONG chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<ULONG>(data.size());
    ok = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())), chunk, 0) >= 0;
    data.remove_prefix(chunk);
  }
  ok = ok && BCryptFinishHash(hash, digest, sizeof digest, 0) >= 0;
  // Both handles are released before any throw, whichever step failed.
  if (hash) BCryptDestroyHash(hash);
  if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) throw std::runtime_error("SHA-256 is not available");
  return DigestHex(digest, sizeof digest);
}

}  // namespace krv
