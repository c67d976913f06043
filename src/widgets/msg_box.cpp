// The message box. Geometry, 1-based, for a box of `count` text lines at row `top`:
//
//   top                 top frame       columns left .. left + width + 3
//   top + 1 .. + count  text rows       frame character, blanks, frame character; text from left + 2
//   top + count + 1     bottom frame
//   top + 1 .. + count + 1   right shadow   columns left + width + 4 .. left + width + 5
//   top + count + 2          bottom shadow  columns left + 2 .. left + width + 5
//
// Rows below the screen are not drawn: a caller that puts the box too low loses its bottom rows, but
// nothing is written outside video memory.
#include "widgets/msg_box.h"

#include <algorithm>

#include "services/services.h"

namespace corvane {
namespace {

constexpr int kMaxLines = 23;
constexpr int kMaxWidth = 74;
constexpr int kLastBandRow = 24;  // bottom is at most this; the band reaches one row further
constexpr int kShadowAttr = 0x08;

// Code page 437 double-line frame characters.
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD', kVertical = '\xBA';

int LeftColumn(int width) { return 40 - (width + 4) / 2; }

void PrintRow(Services& sv, int row, int col, std::string_view text, int attr) {
  if (row > kRows) return;
  sv.pc.console.Locate(row, col);
  sv.screen.PrintHereActive(text, attr);
}

void Paint(Services& sv, int top, int left, int bottom, int right, int attr) {
  bottom = std::min(bottom, kRows);
  if (top <= bottom) sv.screen.PaintArea(top, left, bottom, right, attr);
}

void ShowBox(Services& sv, MsgBoxState& box, std::string_view msg, int width, const ColourScheme& colours) {
  const std::vector<std::string> lines = WrapMessage(msg, width);
  const int count = static_cast<int>(lines.size());
  const int left = LeftColumn(width);
  const int right = left + width + 3;
  const int top = sv.pc.console.Row();

  // A second showing call saves the screen as it is then, the first box included.
  box.top = top;
  box.bottom = std::min(top + count + 1, kLastBandRow);
  const int bandRows = box.bottom + 2 - top;  // rows top .. bottom + 1; at least 1, as top <= 25
  box.save.assign(static_cast<std::size_t>(bandRows * kColumns), 0);
  sv.screen.SaveAreaActive(top, 1, box.bottom + 1, kColumns, box.save);

  const std::string rule(static_cast<std::size_t>(width + 2), kHorizontal);
  const std::string inside = kVertical + std::string(static_cast<std::size_t>(width + 2), ' ') + kVertical;
  PrintRow(sv, top, left, kTopLeft + rule + kTopRight, colours.BoxAttr);
  for (int i = 0; i < count; ++i) {
    PrintRow(sv, top + 1 + i, left, inside, colours.BoxAttr);
    PrintRow(sv, top + 1 + i, left + 2, lines[static_cast<std::size_t>(i)], colours.BoxTextAttr);
  }
  PrintRow(sv, top + count + 1, left, kBottomLeft + rule + kBottomRight, colours.BoxAttr);
  Paint(sv, top + 1, right + 1, top + count + 1, right + 2, kShadowAttr);
  Paint(sv, top + count + 2, left + 2, top + count + 2, right + 2, kShadowAttr);

  sv.pc.console.Locate(std::min(top + count + 1, kRows), left);
  box.shown = 1;
}

void RemoveBox(Services& sv, MsgBoxState& box) {
  if (box.shown != 1) return;
  sv.screen.RestoreAreaActive(box.top, 1, box.bottom + 1, kColumns, box.save);
  box.save.clear();
  box.save.shrink_to_fit();
  box.shown = 0;
}

}  // namespace

std::vector<std::string> WrapMessage(std::string_view msg, int width) {
  width = std::clamp(width, 1, kMaxWidth);
  const int n = static_cast<int>(msg.size());
  // at(i) is the 1-based character i, or nothing past the end (which is not a blank).
  auto blankAt = [&](int i) { return i >= 1 && i <= n && msg[static_cast<std::size_t>(i - 1)] == ' '; };
  std::vector<std::string> lines;
  int p = 1;
  int q = 0;
  do {
    while (blankAt(p)) ++p;
    q = p + width;
    while (!blankAt(q) && q <= n && p < q) --q;
    int next = q + 1;
    if (q == p) {  // no blank to break at: cut the word at the width and keep the rest
      q = p + width;
      next = q;
    }
    const int from = std::min(p, n + 1);
    const int to = std::min(q - 1, n);
    lines.emplace_back(to >= from ? msg.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1))
                                  : std::string_view{});
    p = next;
  } while (q < n && static_cast<int>(lines.size()) < kMaxLines);
  return lines;
}

void MsgBox(Services& sv, MsgBoxState& box, std::string_view msg, int width, const ColourScheme& colours) {
  if (msg.empty()) {
    RemoveBox(sv, box);
    return;
  }
  ShowBox(sv, box, msg, std::clamp(width, 1, kMaxWidth), colours);
}

// The keys typed before the box is on the screen were meant for what came before it (a key pressed
// again while a write waited, the rest of a run of spaces): they are dropped, so only a key pressed
// once the user can read the box takes it away.
void MsgBoxUntilKey(Services& sv, std::string_view msg, int width, const ColourScheme& colours) {
  MsgBoxState box;
  MsgBox(sv, box, msg, width, colours);
  sv.pc.Present();
  sv.pc.keyboard.DropTypeahead();
  sv.pc.keyboard.Read();
  MsgBox(sv, box, "", width, colours);
}

}  // namespace corvane
