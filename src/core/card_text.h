// Text rules of the card screens.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The letters a-z in capitals; every other byte (code page 437 letters included) as it is. What the
// forms store and what the look-up seeks and compares.
inline std::string ToCapitals(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace corvane
