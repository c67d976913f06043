// The console's line editor.
//
// Model: the typed text and the cursor's place in it (0 .. length). The text stands on the screen
// from the anchor, the cell after the prompt, and runs on across rows as teletype output does:
// character i is in the cell anchor + i, counted along the rows. The anchor's row is kept in
// scroll-independent terms (row + the rows scrolled so far), so the text is found again after the
// screen scrolled under it. Whenever the cell after the text would fall below the bottom row, the
// screen scrolls up first, as typing at the bottom does; it never scrolls back. Every edit rewrites
// the cells from the first one it changed to the end of the text, and blanks the cells the text
// gave up; cells scrolled off the top are gone and are not written.
#include <algorithm>
#include <string>

#include "platform/console.h"
#include "platform/pc.h"

namespace corvane {

namespace {

constexpr std::size_t kMaxLength = 255;
constexpr std::uint8_t kMonoCrtPort = 0xB4;

// Insert mode shows the adapter's ordinary cursor; overwrite a block over the character it replaces.
struct CursorShape {
  std::uint8_t start, end;
};
constexpr CursorShape kInsertColour{6, 7}, kOverwriteColour{0, 7};
constexpr CursorShape kInsertMono{11, 12}, kOverwriteMono{0, 13};

bool IsBlank(char c) { return c == ' '; }

}  // namespace

class LineEditor {
 public:
  explicit LineEditor(Console& console)
      : console_(console),
        video_(console.pc_.video),
        anchorRow_(console.Row() - 1 + console.scrolls_),
        anchorCol_(console.Col() - 1),
        mono_(video_.CrtPortByte() == kMonoCrtPort),
        lineWasFilled_(console.lineFilled_) {}

  std::string Run();

 private:
  struct Spot {
    long long row;  // on the screen now; negative when scrolled off the top
    int col;
  };
  Spot SpotOf(std::size_t i) const {
    const long long linear = anchorCol_ + static_cast<long long>(i);
    return {anchorRow_ + linear / kColumns - console_.scrolls_, static_cast<int>(linear % kColumns)};
  }

  bool Edit(KeyStroke key);  // false on Enter
  void Type(std::uint8_t ch);
  void Erase(std::size_t at);
  void EraseAll();
  void WordLeft();
  void WordRight();
  void MakeRoom();
  void Redraw(std::size_t from, std::size_t blanks);
  void ShowCursor();
  void Finish();

  Console& console_;
  VideoAdapter& video_;
  const long long anchorRow_;
  const int anchorCol_;
  const bool mono_;
  const bool lineWasFilled_;  // the prompt (or the output before it) just filled its row
  std::string text_;
  std::size_t pos_ = 0;
  bool insert_ = true;
};

// The cursor's visibility and shape are put back however the editor ends, also when a hot key's
// handler abandons the input.
std::string LineEditor::Run() {
  struct CursorKept {
    VideoAdapter& video;
    bool visible;
    std::uint8_t start, end;
    ~CursorKept() {
      video.SetCursorShape(start, end);
      video.SetCursorVisible(visible);
    }
  } kept{video_, video_.CursorVisible(), video_.CursorStart(), video_.CursorEnd()};
  do {
    ShowCursor();
  } while (Edit(console_.pc_.keyboard.Read()));
  Finish();
  return text_;
}

bool LineEditor::Edit(KeyStroke key) {
  if (key.ch == '\r') return false;
  if (key.ch == '\b') {
    if (pos_ > 0) Erase(--pos_);
  } else if (key.ch == 0x1B) {
    EraseAll();
  } else if (key.ch >= 0x20) {
    Type(key.ch);
  } else if (key.ch == 0) {
    switch (key.scan) {
      case scan::kLeft: pos_ -= pos_ > 0 ? 1 : 0; break;
      case scan::kRight: pos_ += pos_ < text_.size() ? 1 : 0; break;
      case scan::kHome: pos_ = 0; break;
      case scan::kEnd: pos_ = text_.size(); break;
      case scan::kDel: if (pos_ < text_.size()) Erase(pos_); break;
      case scan::kIns: insert_ = !insert_; break;
      case scan::kCtrlLeft: WordLeft(); break;
      case scan::kCtrlRight: WordRight(); break;
      default: break;
    }
  }
  console_.pc_.MaybePresent();
  return true;
}

void LineEditor::Type(std::uint8_t ch) {
  const char c = static_cast<char>(ch);
  if (!insert_ && pos_ < text_.size()) {
    text_[pos_] = c;
  } else if (text_.size() < kMaxLength) {
    text_.insert(pos_, 1, c);
  } else {
    return;
  }
  MakeRoom();
  Redraw(pos_, 0);
  ++pos_;
}

void LineEditor::Erase(std::size_t at) {
  text_.erase(at, 1);
  Redraw(at, 1);
}

void LineEditor::EraseAll() {
  const std::size_t had = text_.size();
  text_.clear();
  pos_ = 0;
  Redraw(0, had);
}

// To the first character of the word left of the cursor (or the start).
void LineEditor::WordLeft() {
  while (pos_ > 0 && IsBlank(text_[pos_ - 1])) --pos_;
  while (pos_ > 0 && !IsBlank(text_[pos_ - 1])) --pos_;
}

// To the first character of the next word (or the end of the text).
void LineEditor::WordRight() {
  while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
}

void LineEditor::MakeRoom() {
  while (SpotOf(text_.size()).row >= kRows) console_.ScrollUp();
}

void LineEditor::Redraw(std::size_t from, std::size_t blanks) {
  const int page = video_.ActivePage();
  for (std::size_t i = from; i < text_.size() + blanks; ++i) {
    const Spot spot = SpotOf(i);
    if (spot.row < 0 || spot.row >= kRows) continue;
    const auto ch = static_cast<std::uint8_t>(i < text_.size() ? text_[i] : ' ');
    video_.Set(page, static_cast<int>(spot.row), spot.col, MakeCell(ch, console_.attr_));
  }
}

void LineEditor::ShowCursor() {
  const Spot spot = SpotOf(pos_);
  console_.Locate(static_cast<int>(std::max<long long>(spot.row, 0)) + 1, spot.col + 1, true);
  const CursorShape shape = insert_ ? (mono_ ? kInsertMono : kInsertColour) : (mono_ ? kOverwriteMono : kOverwriteColour);
  video_.SetCursorShape(shape.start, shape.end);
}

// The cursor goes after the text and the row is ended. A text that ends in column 80 (or nothing
// typed after a prompt that did) has already put the cursor on the next row.
void LineEditor::Finish() {
  pos_ = text_.size();
  const Spot end = SpotOf(pos_);
  console_.Locate(static_cast<int>(std::max<long long>(end.row, 0)) + 1, end.col + 1);
  console_.lineFilled_ = text_.empty() ? lineWasFilled_ : end.col == 0;
  console_.EndLine();
}

std::string Console::LineInput(std::string_view prompt) {
  Print(prompt);
  LineEditor editor(*this);
  return editor.Run();
}

}  // namespace corvane
