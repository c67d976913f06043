// The text console: teletype output at the cursor of the active page, number pictures, the note
// player and the date and time texts. The line editor is in line_input.cpp.
//
// Cursor model: the console keeps no cursor of its own; it is the active page's cursor in the video
// adapter (0-based there, 1-based in this class's interface). Writing the character in column 80
// moves the cursor at once to column 1 of the next row (scrolling when that row would be past the
// bottom) and remembers that the line was filled, so that ending the line then adds no empty row.
#include "platform/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/pc.h"

namespace corvane {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr int kBellHz = 896, kBellMs = 55;  // the firmware's beep, one tick long
constexpr std::int64_t kMsPerDay = 24LL * 3600 * 1000;

}  // namespace

void Console::Color(int fg, int bg) {
  const int blink = (fg & 16) != 0 ? 0x80 : 0;
  attr_ = static_cast<std::uint8_t>((fg & 15) | (bg & 7) << 4 | blink);
}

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

// Picture model: the first run of '#' and '.' is the number field; characters before and after it
// are copied. The field's '#' after the point give the decimals; all its other '#' are the integer
// positions, which also hold the minus sign of a negative value. A value needing more positions is
// written in full, '%' in front.
std::string Console::Picture(std::string_view picture, double value) {
  const auto begin = picture.find_first_of("#.");
  if (begin == std::string_view::npos) return std::string(picture);
  auto end = picture.find_first_not_of("#.", begin);
  if (end == std::string_view::npos) end = picture.size();
  const std::string_view field = picture.substr(begin, end - begin);
  const auto point = field.find('.');
  int decimals = 0;
  int integerPositions = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '#') continue;
    if (point != std::string_view::npos && i > point) {
      ++decimals;
    } else {
      ++integerPositions;
    }
  }
  const bool hasPoint = point != std::string_view::npos;
  if (!std::isfinite(value)) value = 0;
  std::string number(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, value)), '\0');
  std::snprintf(number.data(), number.size() + 1, "%.*f", decimals, value);
  if (number == "-0" || number.rfind("-0.", 0) == 0) {
    // A value that rounds to zero has no sign.
    bool allZero = number.find_first_not_of("-0.") == std::string::npos;
    if (allZero) number.erase(0, 1);
  }
  if (hasPoint && decimals == 0) number += '.';
  const auto dot = number.find('.');
  int integerWidth = static_cast<int>(dot == std::string::npos ? number.size() : dot);
  // A value below 1 gives up its leading 0 when that is all that does not fit.
  const bool belowOne = number.rfind("0", 0) == 0 || number.rfind("-0", 0) == 0;
  if (integerWidth > integerPositions && belowOne && integerWidth == integerPositions + 1) {
    number.erase(static_cast<std::size_t>(integerWidth - 1), 1);
    --integerWidth;
  }
  std::string out(picture.substr(0, begin));
  if (integerWidth > integerPositions) {
    out += '%';
    out += number;
  } else {
    out += std::string(static_cast<std::size_t>(integerPositions - integerWidth), ' ');
    out += number;
  }
  out += picture.substr(end);
  return out;
}

namespace {

// Reads a decimal number at s[i], advancing i; nothing when no digit is there.
std::optional<int> ReadNumber(std::string_view s, std::size_t& i) {
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
  long n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    n = std::min(n * 10 + (s[i] - '0'), 100000L);
    ++i;
  }
  return static_cast<int>(n);
}

// Equal temperament, note 37 (middle C) at 261.6256 Hz.
double NoteHz(int note) { return 261.6255653 * std::pow(2.0, (note - 37) / 12.0); }

}  // namespace

std::vector<Console::Note> Console::ParseNotes(std::string_view notes) {
  constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G above C
  std::vector<Note> out;
  int length = 4, octave = 4, tempo = 120;
  auto noteMs = [&](int len, std::size_t& i) {
    double ms = 240000.0 / (std::max(len, 1) * tempo);
    double extra = ms;
    while (i < notes.size() && notes[i] == '.') {
      extra /= 2;
      ms += extra;
      ++i;
    }
    return ms;
  };
  for (std::size_t i = 0; i < notes.size();) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(notes[i++])));
    if (c >= 'A' && c <= 'G') {
      int note = octave * 12 + kSemitone[c - 'A'] + 1;
      if (i < notes.size() && (notes[i] == '#' || notes[i] == '+')) {
        ++note, ++i;
      } else if (i < notes.size() && notes[i] == '-') {
        --note, ++i;
      }
      const int len = ReadNumber(notes, i).value_or(length);
      out.push_back({NoteHz(note), noteMs(len, i)});
    } else if (c == 'N') {
      const int note = ReadNumber(notes, i).value_or(0);
      out.push_back({note > 0 && note <= 84 ? NoteHz(note) : 0.0, noteMs(length, i)});
    } else if (c == 'L') {
      length = std::clamp(ReadNumber(notes, i).value_or(length), 1, 64);
    } else if (c == 'O') {
      octave = std::clamp(ReadNumber(notes, i).value_or(octave), 0, 6);
    } else if (c == 'T') {
      tempo = std::clamp(ReadNumber(notes, i).value_or(tempo), 32, 255);
    } else if (c == 'P' || c == 'R') {
      const int len = ReadNumber(notes, i).value_or(length);
      out.push_back({0.0, noteMs(len, i)});
    } else if (c == '<') {
      octave = std::max(octave - 1, 0);
    } else if (c == '>') {
      octave = std::min(octave + 1, 6);
    } else if (c == 'M' && i < notes.size()) {
      ++i;  // MN, ML, MS, MF, MB: articulation and background play, not kept
    }
  }
  return out;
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
