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

// A line in the file's UTF-8. A line end typed into the line as a character (Ctrl+P then Enter) is
// written as its glyph, which reads back as the same character; as itself it would end the line in
// the file, which would then hold more than 200 lines and read back as a different memo. Every other
// control stays itself.
std::string LineInFile(std::string_view line) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\r' && line[i] != '\n') continue;
    out += Cp437ToUtf8(line.substr(start, i - start));
    out += Cp437GlyphsToUtf8(line.substr(i, 1));
    start = i + 1;
  }
  return out + Cp437ToUtf8(line.substr(start));
}

}  // namespace

MemoText ParseMemoFile(std::string_view bytes) {
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  MemoText memo;
  // Line ends are the same bytes in both readings and in no UTF-8 sequence, so the lines are split
  // before decoding: a line end's glyph in a line (see LineInFile) decodes to the character, which
  // then stays in its line.
  const std::vector<std::string_view> raw = SplitLines(bytes);
  std::vector<std::string> decoded;
  decoded.reserve(raw.size());
  int unmappable = 0;
  for (std::string_view line : raw) {
    Cp437Text text = DecodeUtf8ToCp437(line);
    memo.notUtf8 = memo.notUtf8 || text.malformed > 0;
    unmappable += text.unmappable;
    decoded.push_back(std::move(text.text));
  }
  if (memo.notUtf8) {
    for (std::string_view line : raw) memo.lines.emplace_back(line);
  } else {
    memo.replaced = unmappable;
    memo.lines = std::move(decoded);
  }
  return memo;
}

std::string FormatMemoFile(const LineArray& lines) {
  std::string out;
  for (int i = 1; i <= kMemoLines; ++i) {
    if (i <= lines.UB()) out += LineInFile(lines[i]);
    out += "\r\n";
  }
  return out;
}

}  // namespace corvane
