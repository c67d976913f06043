/*
 * Checks environment values passed in by the caller and wraps the resize request to a given width,
 * keeping no state between calls.
 */
#include "host/terminal_environment.h"

#include <algorithm>
#include <string_view>

namespace corvane {

bool ForcesUtf8(const char* value) { return value != nullptr && std::string_view(value) == "1"; }

bool UsableSizeVariable(const char* value) {
  if (value == nullptr || *value == '\0') return false;
  int n = 0;
  for (const char* p = value; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    n = n * 10 + (*p - '0');
    // Tested at each digit, so n peaks at 10009 and a long number cannot overflow.
    if (n > kMaxTerminalSide) return false;
  }
  return n >= 1;
}

std::vector<std::string> TooSmallNotice(int columns) {
  static constexpr const char* kSentences[] = {
      "Please make this window at least 80 columns by 25 rows.",
      "What you type meanwhile waits until then; mouse clicks are dropped.",
      "Ctrl+Z suspends Corvane, Ctrl+C quits it now.",
  };
  // A negative width would turn huge as size_t, and 0 would cut every word to nothing.
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
  std::vector<std::string> lines;
  for (const char* sentence : kSentences) {
    std::string line;
    std::string_view rest(sentence);
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      std::string_view word = rest.substr(0, space);
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
      // The 1 is the joining space: at width 10, "Please" and "make" need 11, so the line breaks.
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        lines.push_back(line);
        line.clear();
      }
      if (!line.empty()) line += ' ';
      // The rest of a longer word is dropped, not carried over.
      line += word.substr(0, width);
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace corvane
