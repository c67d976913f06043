// The text console: teletype output at the cursor of the active page, the note player and the date
// and time texts. The line editor is in line_input.cpp.
//
// Cursor model: the console keeps no cursor of its own; it is the active page's cursor in the video
// adapter (0-based there, 1-based in this class's interface). Writing the character in column 80
// moves the cursor at once to column 1 of the next row (scrolling when that row would be past the
// bottom) and remembers that the line was filled, so that ending the line then adds no empty row.
#include "platform/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/note_string.h"
#include "platform/pc.h"

namespace corvane {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr int kBellHz = 896, kBellMs = 55;  // the firmware's beep, one tick long
constexpr std::int64_t kMsPerDay = 24LL * 3600 * 1000;

}  // namespace

void Console::Color(int fg, int bg) { attr_ = ColourAttr(fg, bg); }

void Console::Cls() {
  auto& video = pc_.video;
  video.PageCells(video.ActivePage()).fill(MakeCell(kBlank, attr_));
  video.SetCursor(video.ActivePage(), 0, 0);
  lineFilled_ = false;
  pc_.MaybePresent();
}

void Console::Locate(int row, int col) {
  pc_.video.SetCursor(pc_.video.ActivePage(), row - 1, col - 1);
  lineFilled_ = false;
}

void Console::Locate(int row, int col, bool visible) {
  Locate(row, col);
  pc_.video.SetCursorVisible(visible);
}

int Console::Row() const { return pc_.video.CursorRow(pc_.video.ActivePage()) + 1; }

int Console::Col() const { return pc_.video.CursorCol(pc_.video.ActivePage()) + 1; }

void Console::ScrollUp() {
  auto& cells = pc_.video.PageCells(pc_.video.ActivePage());
  std::copy(cells.begin() + kColumns, cells.end(), cells.begin());
  std::fill(cells.end() - kColumns, cells.end(), MakeCell(kBlank, attr_));
  ++scrolls_;
}

void Console::NextLine() {
  auto& video = pc_.video;
  const int page = video.ActivePage();
  int row = video.CursorRow(page) + 1;
  if (row >= kRows) {
    ScrollUp();
    row = kRows - 1;
  }
  video.SetCursor(page, row, 0);
}

void Console::Advance() {
  auto& video = pc_.video;
  const int page = video.ActivePage();
  const int col = video.CursorCol(page) + 1;
  if (col >= kColumns) {
    NextLine();
    lineFilled_ = true;
  } else {
    video.SetCursor(page, video.CursorRow(page), col);
    lineFilled_ = false;
  }
}

void Console::PutChar(std::uint8_t ch) {
  auto& video = pc_.video;
  const int page = video.ActivePage();
  video.Set(page, video.CursorRow(page), video.CursorCol(page), MakeCell(ch, attr_));
  Advance();
}

void Console::Print(std::string_view cp437) {
  for (char c : cp437) PutChar(static_cast<std::uint8_t>(c));
  pc_.MaybePresent();
}

void Console::EndLine() {
  if (!lineFilled_) NextLine();
  lineFilled_ = false;
  pc_.MaybePresent();
}

void Console::Bell() { pc_.speaker.Tone(kBellHz, kBellMs); }

void Console::PrintNumber(long long value) {
  std::string text = value < 0 ? "-" : " ";
  // The magnitude as unsigned, so that the most negative value has one too.
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  text += std::to_string(magnitude);
  text += ' ';
  Print(text);
}

void Console::Play(std::string_view notes) {
  pc_.Present();
  for (const Note& note : ParseNotes(notes)) {
    const int ms = static_cast<int>(std::lround(note.ms));
    if (note.hz > 0) {
      pc_.speaker.Tone(static_cast<int>(std::lround(note.hz)), ms);
    } else {
      pc_.speaker.Rest(ms);
    }
  }
}

// The texts of the date and the time change at midnight and at the next second: a poll after
// reading one wakes then, so a clock on screen moves on time and costs nothing in between.
std::string Console::DateText() {
  const LocalTime t = pc_.host().Local();
  const std::int64_t intoDay = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  pc_.WakeBy(pc_.host().NowMs() + std::max<std::int64_t>(kMsPerDay - intoDay, 1));
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return text;
}

std::string Console::TimeText() {
  const LocalTime t = pc_.host().Local();
  pc_.WakeBy(pc_.host().NowMs() + std::max(1000 - t.millisecond, 1));
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

}  // namespace corvane
