// Memo files on disk: plain text, UTF-8, one line per line of the memo, each ended by a carriage
// return and a line feed, always 200 lines when the memo pad writes them. A CR or LF typed into a
// line as a character is written as its glyph (♪, ◙), which reads back as that character.
//
// Reading takes the line ends of any system (CR LF, LF, a lone CR), a byte-order mark at the start,
// and text that is not UTF-8 at all, which is then read byte for byte as code page 437, the way a
// memo written on the PC holds it. Nothing is changed without saying so: the result counts the
// characters the page lacks (they become '?').
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class LineArray;

inline constexpr int kMemoLines = 200;  // lines a memo file holds and the memo pad edits
inline constexpr std::size_t kMemoFileLimit = 1 << 20;  // a larger file is not read at all

struct MemoText {
  std::vector<std::string> lines;  // code page 437
  bool notUtf8 = false;            // read byte for byte as code page 437
  int replaced = 0;                // characters the page lacks, each now '?'
};

MemoText ParseMemoFile(std::string_view bytes);

// Lines 1 to kMemoLines of the array, as the file holds them.
std::string FormatMemoFile(const LineArray& lines);

}  // namespace corvane
