// The file-list and text helpers.
//
// File functions: the specification is what fits the 79-byte path buffer of the directory search,
// 1 to 78 characters up to a zero character. Every failure reads as "nothing found" and none shows a
// message. A name longer than the 12 characters of a DOS name is found too, and written whole into
// its element, which grows to hold it; the three functions see the same list, so the count always
// matches the names.
//
// Line functions: the arrays are indexed as the editor indexes them; references outside the array
// are out of the callers' contract and are kept inside it here.
#include "services/text_helpers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/dos.h"

namespace corvane {

namespace {

constexpr std::size_t kMaxSpec = 78;
constexpr std::size_t kNameSlot = 12;

std::vector<std::string> MatchingNames(const Dos& dos, std::string_view spec) {
  spec = spec.substr(0, spec.find('\0'));
  if (spec.empty() || spec.size() > kMaxSpec) return {};
  std::vector<std::string> names = dos.FindFiles(spec);
  std::erase_if(names, [](const std::string& name) { return name.empty() || name.find('\0') != std::string::npos; });
  return names;
}

}  // namespace

int FileExists(const Dos& dos, std::string_view spec) { return MatchingNames(dos, spec).empty() ? 0 : -1; }

int CountFiles(const Dos& dos, std::string_view spec) {
  return static_cast<int>(std::min<std::size_t>(MatchingNames(dos, spec).size(), 32767));
}

void ReadFileNames(const Dos& dos, std::span<std::string> names) {
  if (names.empty()) return;
  const std::vector<std::string> found = MatchingNames(dos, names[0]);
  for (std::size_t k = 1; k < names.size() && k <= found.size(); ++k) {
    std::string& slot = names[k];
    if (slot.size() < kNameSlot) return;
    const std::string& name = found[k - 1];
    if (name.size() > slot.size()) {
      slot = name;
    } else {
      std::fill(std::copy(name.begin(), name.end(), slot.begin()), slot.end(), ' ');
    }
  }
}

int FirstCharCode(std::string_view s) { return s.empty() ? -1 : static_cast<unsigned char>(s.front()); }

int LeadingBlanks(std::string_view s) {
  const std::size_t n = s.find_first_not_of(std::string_view(" \0", 2));
  return static_cast<int>(n == std::string_view::npos ? s.size() : n);
}

int IsBlank(std::string_view s) { return LeadingBlanks(s) == TextLength(s) ? -1 : 0; }

int TextLength(std::string_view s) { return static_cast<int>(s.size()); }

// Tries every end of a match from the last allowed one backwards; '?' in the pattern matches any
// character. An empty pattern finds nothing.
int FindBackward(int start, std::string_view text, std::string_view pattern) {
  const std::int64_t p = static_cast<std::int64_t>(pattern.size());
  const std::int64_t t = static_cast<std::int64_t>(text.size());
  if (p == 0 || p > t) return 0;
  std::int64_t e = t;
  if (start != -1 && static_cast<std::int64_t>(start) + p - 1 <= t) e = static_cast<std::int64_t>(start) + p - 1;
  for (; e >= p; --e) {
    const std::string_view window = text.substr(static_cast<std::size_t>(e - p), static_cast<std::size_t>(p));
    const bool match = std::equal(pattern.begin(), pattern.end(), window.begin(),
                                  [](char want, char have) { return want == '?' || want == have; });
    if (match) return static_cast<int>(e - p + 1);
  }
  return 0;
}

int LastUsedLine(std::span<const std::string> lines, int n) {
  if (lines.empty()) return 0;
  for (std::int64_t i = std::min<std::int64_t>(n, static_cast<std::int64_t>(lines.size()) - 1); i >= 1; --i) {
    if (!lines[static_cast<std::size_t>(i)].empty()) return static_cast<int>(i);
  }
  return 0;
}

// The line at i moves to i + count; the count lines after it move up by one.
void DeleteLine(std::span<std::string> lines, int i, int count) {
  if (i < 0 || static_cast<std::size_t>(i) >= lines.size()) return;
  const std::int64_t room = static_cast<std::int64_t>(lines.size()) - 1 - i;
  const std::int64_t n = std::min<std::int64_t>(count, room);
  for (std::int64_t k = 0; k < n; ++k) {
    std::swap(lines[static_cast<std::size_t>(i + k)], lines[static_cast<std::size_t>(i + k + 1)]);
  }
}

// The count lines from i move down by one, i receives newLine, and newLine the line that fell off.
void InsertLine(std::span<std::string> lines, int i, std::string& newLine, int count) {
  if (count < 1 || i < 0 || static_cast<std::size_t>(i) >= lines.size()) return;
  const std::int64_t room = static_cast<std::int64_t>(lines.size()) - 1 - i;
  const std::int64_t n = std::min<std::int64_t>(count, room);
  for (std::int64_t k = n; k >= 1; --k) {
    std::swap(lines[static_cast<std::size_t>(i + k)], lines[static_cast<std::size_t>(i + k - 1)]);
  }
  std::swap(lines[static_cast<std::size_t>(i)], newLine);
}

int MaxInt(int a, int b) { return std::max(a, b); }

int MinInt(int a, int b) { return std::min(a, b); }

}  // namespace corvane
