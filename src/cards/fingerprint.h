// A 128-bit fingerprint of a record as the file holds it (XXH3, fed piece by piece), so that records
// can be told equal or different in constant memory however long their values are.
#pragma once

#include <xxhash.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane {

struct Fingerprint {
  std::uint64_t low = 0, high = 0;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

class FingerprintMaker {
 public:
  FingerprintMaker() : state_(XXH3_createState()) { Reset(); }
  ~FingerprintMaker() { XXH3_freeState(state_); }
  FingerprintMaker(const FingerprintMaker&) = delete;
  FingerprintMaker& operator=(const FingerprintMaker&) = delete;

  void Reset() { XXH3_128bits_reset(state_); }
  void Add(std::string_view bytes) { XXH3_128bits_update(state_, bytes.data(), bytes.size()); }
  // Ends one part (a value, a line): its length goes in, so parts cannot run into each other.
  void EndPart(std::uint64_t length) {
    unsigned char end[9];
    std::memcpy(end, &length, 8);
    end[8] = 0xFF;
    XXH3_128bits_update(state_, end, sizeof end);
  }
  Fingerprint Value() const {
    const XXH128_hash_t h = XXH3_128bits_digest(state_);
    return {h.low64, h.high64};
  }

 private:
  XXH3_state_t* state_;
};

}  // namespace corvane
