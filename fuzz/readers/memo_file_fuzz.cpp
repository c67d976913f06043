// The memo file reader on any bytes, and the way back: what it reads, written as the memo pad
// writes it, must read back the same.
//
// Promises checked: a line per line end in the bytes; a file read byte for byte counts no replaced
// character; the first 200 lines, written, make 200 lines each ended by CR LF, which read back as
// those lines, as UTF-8, with nothing replaced beyond what the first reading replaced.
#include <string_view>

#include "editor/edit_text.h"
#include "editor/memo_file.h"
#include "fuzz/readers/reader_target.h"

namespace corvane::fuzz {

const char* ReaderName() { return "memo_file"; }

std::vector<std::string> ReaderSeeds() {
  std::string memo;
  for (int i = 0; i < 200; ++i) memo += "line " + std::to_string(i) + " caf\xC3\xA9 \xE2\x95\x94\xE2\x99\xAA\r\n";
  return {memo, "\xEF\xBB\xBFone\ntwo\rthree\r\n", "caf\x82 written on the PC\r\n\x1A", "\xE2\x82\xAC 5\n\n\n"};
}

}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  using corvane::fuzz::Require;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const MemoText memo = ParseMemoFile(bytes);
  // A line per line end (CR LF, LF or a lone CR), and one for text after the last.
  std::size_t ends = 0, last = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    ++ends;
    last = i + 1;
  }
  const bool bomOnly = bytes.size() == 3 && bytes == "\xEF\xBB\xBF";
  Require(memo.lines.size() == ends + (last < bytes.size() && !bomOnly ? 1 : 0), "lines not one per line end");
  if (memo.notUtf8) Require(memo.replaced == 0, "a file read byte for byte counts replaced characters");
  Require(memo.replaced >= 0, "a negative count");

  LineArray lines(kMemoLines);
  for (std::size_t i = 0; i < memo.lines.size() && i < static_cast<std::size_t>(kMemoLines); ++i)
    lines.Set(static_cast<int>(i) + 1, memo.lines[i]);
  const std::string file = FormatMemoFile(lines);
  ends = 0;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') ++ends, ++i;
    else Require(file[i] != '\r' && file[i] != '\n', "a lone line end in a written memo");
  }
  Require(ends == static_cast<std::size_t>(kMemoLines), "a written memo without 200 lines");
  const MemoText back = ParseMemoFile(file);
  Require(!back.notUtf8 && back.replaced == 0, "a written memo is not clean UTF-8");
  Require(back.lines.size() == static_cast<std::size_t>(kMemoLines), "a written memo reads back with another line count");
  for (int i = 1; i <= kMemoLines; ++i) Require(back.lines[static_cast<std::size_t>(i) - 1] == lines[i], "a written line reads back different");
  return 0;
}
