#include "editor/memo_file.h"

#include "editor/edit_text.h"
#include "platform/types.h"

namespace corvane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));  // a last line without its end
  return lines;
}

}  // namespace

MemoText ParseMemoFile(std::string_view bytes) {
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  MemoText memo;
  const Cp437Text decoded = DecodeUtf8ToCp437(bytes);
  memo.notUtf8 = decoded.malformed > 0;
  if (!memo.notUtf8) memo.replaced = decoded.unmappable;
  // Line ends are the same bytes in both readings, so the lines are split after decoding.
  const std::string_view text = memo.notUtf8 ? bytes : std::string_view(decoded.text);
  for (std::string_view line : SplitLines(text)) memo.lines.emplace_back(line);
  return memo;
}

std::string FormatMemoFile(const LineArray& lines) {
  std::string out;
  for (int i = 1; i <= kMemoLines; ++i) {
    if (i <= lines.UB()) out += Cp437ToUtf8(lines[i]);
    out += "\r\n";
  }
  return out;
}

}  // namespace corvane
