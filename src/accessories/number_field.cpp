// The number entry field.
//
// Model: the screen is the field's memory. Each pass of the loop reads the 13 cells back from video
// memory, places the cursor and waits for one key; every edit is written straight to the cells.
// Columns s .. e (e = s + 12) are the field; the cursor never leaves them. Each call starts in
// overwrite mode (cursor scan lines 7-7); Ins toggles insert mode (scan lines 0-7).
#include "accessories/number_field.h"

#include <algorithm>
#include <cstdlib>

#include "services/services.h"

namespace corvane {

namespace {

constexpr std::uint8_t kOverwriteStart = 7, kInsertStart = 0, kCursorEnd = 7;

class Field {
 public:
  Field(Services& sv, int attr, int row, int col)
      : sv_(sv), attr_(attr), row_(row), s_(col), e_(col + kNumberFieldWidth - 1), col_(col) {}

  // Edits until a leaving key finds a number the tape can take; its code.
  int Run() {
    sv_.pc.video.SetCursorShape(kOverwriteStart, kCursorEnd);
    sv_.screen.PrintAt(std::string(kNumberFieldWidth, ' '), row_, s_, attr_);
    for (;;) {
      ReadBack();
      const int code = Handle(WaitKey());
      if (code == 0) continue;
      if (TextToNumber(text_) > kLargestEntry) {
        sv_.pc.console.Play(kErrorTune);
        continue;
      }
      return code;
    }
  }
  const std::string& Text() const { return text_; }
  int Column() const { return col_; }

 private:
  void ReadBack() {
    text_.assign(kNumberFieldWidth, ' ');
    sv_.screen.ReadScreenText(row_, s_, text_);
  }

  KeyStroke WaitKey() {
    col_ = std::clamp(col_, s_, e_);
    sv_.pc.console.Locate(row_, col_, true);
    sv_.pc.video.SetCursorShape(insert_ ? kInsertStart : kOverwriteStart, kCursorEnd);
    return sv_.pc.keyboard.Read();
  }

  // The key's leaving code, or 0 when the key was an edit (or ignored).
  int Handle(KeyStroke key) {
    if (key.ch != 0) return HandleChar(static_cast<char>(key.ch));
    switch (key.scan) {
      case scan::kF7: return number_key::kPrinter;
      case scan::kDel: Delete(); break;
      case scan::kHome: col_ = s_; break;
      case scan::kEnd: End(); break;
      case scan::kLeft: col_ = std::max(col_ - 1, s_); break;
      case scan::kRight: col_ = std::min(col_ + 1, e_); break;
      case scan::kIns: insert_ = !insert_; break;
      default: break;
    }
    return 0;
  }

  int HandleChar(char ch) {
    switch (ch) {
      case '+': return number_key::kPlus;
      case '-': return number_key::kMinus;
      case '*': return number_key::kTimes;
      case '/': return number_key::kDivide;
      case '=': return number_key::kEquals;
      case '\r': return number_key::kEnter;
      case '\x1b': return number_key::kEsc;
      case '\b': Backspace(); return 0;
      default: break;
    }
    if ((ch >= '0' && ch <= '9') || ch == '.') Type(ch);
    return 0;
  }

  int Index(int col) const { return col - s_; }
  void PutCell(int col, char ch) { sv_.screen.PrintAt(std::string(1, ch), row_, col, attr_); }

  // In insert mode the characters from the cursor to e - 1 move one column right first; the one on
  // e drops out.
  void Type(char ch) {
    if (insert_ && col_ < e_) {
      const std::string moved = text_.substr(static_cast<std::size_t>(Index(col_)),
                                             static_cast<std::size_t>(e_ - col_));
      sv_.screen.PrintAt(moved, row_, col_ + 1, attr_);
    }
    PutCell(col_, ch);
    col_ = std::min(col_ + 1, e_);
  }

  // Nothing is pulled left: the blanked cell stays where it was.
  void Backspace() {
    if (col_ == s_) return;
    if (col_ == e_) {
      if (text_[static_cast<std::size_t>(Index(e_))] == ' ') --col_;
    } else {
      --col_;
    }
    PutCell(col_, ' ');
  }

  void Delete() {
    const std::string rest = text_.substr(static_cast<std::size_t>(Index(col_) + 1));
    sv_.screen.PrintAt(rest + ' ', row_, col_, attr_);
  }

  // To the cell after the last character that is not blank; stays on e when e is not blank.
  void End() {
    const auto last = text_.find_last_not_of(' ');
    col_ = last == std::string::npos ? s_ : std::min(s_ + static_cast<int>(last) + 1, e_);
  }

  Services& sv_;
  int attr_;
  int row_, s_, e_, col_;
  bool insert_ = false;
  std::string text_;
};

}  // namespace

void NumberField(Services& sv, int attr, int& keyCode, std::string& text, int& row, int& col) {
  Field field(sv, attr, row, col);
  keyCode = field.Run();
  text = field.Text();
  col = field.Column();
}

double TextToNumber(std::string_view text) {
  std::string number;
  bool point = false;
  for (char ch : text) {
    if (ch == ' ') continue;
    if (ch == '.' && !point) {
      point = true;
    } else if (ch < '0' || ch > '9') {
      break;
    }
    number += ch;
  }
  if (number.find_first_of("0123456789") == std::string::npos) return 0;
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace corvane
