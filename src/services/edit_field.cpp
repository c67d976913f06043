// The direct-video entry field.
//
// Model: the field's characters live in its state (EditFieldState::text), the cursor as a place in
// that text, 0 .. width - 1. The screen mirrors them: the field's cells on its row, from its first
// column up to the end of the row at most, show the text from windowStart on in the edit
// attribute. The window moves only when the cursor would leave it, so a field that fits on its row
// always shows its whole text. Every pass of the key loop draws the window and sets the cursor's
// cell and shape again before it polls, so whatever a hot key's pop-up did to the screen and the
// cursor in between, the field is as it was when the next key is read.
//
// Leaving copies the whole text (blanks included) to the caller, gives the shown cells the exit
// attribute and puts back the cursor as it was when the field was started.
#include "services/edit_field.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "services/services.h"
#include "platform/types.h"
#include "services/display_type.h"

namespace corvane {

namespace {

constexpr std::uint8_t kMonoInsertStart = 6, kMonoInsertEnd = 13, kMonoOverStart = 12, kMonoOverEnd = 13;
constexpr std::uint8_t kInsertStart = 3, kInsertEnd = 7, kOverStart = 6, kOverEnd = 7;

constexpr int kAltC = 0x2E, kAltR = 0x13;


bool Numeric(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e'; }

// One call of the field, over the state it starts or continues.
class Field {
 public:
  Field(Services& sv, EditFieldState& st, int numericOnly, int exitAttr)
      : sv_(sv), st_(st), numericOnly_((numericOnly & 0xFF) == 1), exitAttr_(exitAttr & 0xFF), callText_(st.text) {}

  int Run();
  void Leave(int code, std::string& text, int& length, int& mode);

 private:
  std::optional<int> Act(std::string_view key);  // the exit code when the key leaves the field
  std::optional<int> Type(char c);
  void Delete();
  void End();
  void FollowCursor();
  void Draw();
  void SetCursor();
  int Last() const { return st_.width - 1; }

  Services& sv_;
  EditFieldState& st_;
  const bool numericOnly_;
  const int exitAttr_;
  const std::string callText_;  // what Alt+R brings back
};

int Field::Run() {
  for (;;) {
    FollowCursor();
    Draw();
    SetCursor();
    const std::string key = sv_.pc.keyboard.InKey();
    if (key.empty()) continue;
    if (const auto code = Act(key)) return *code;
  }
}

std::optional<int> Field::Act(std::string_view key) {
  const auto ch = static_cast<unsigned char>(key[0]);
  if (key.size() == 1) {
    if (ch == 8) {
      if (st_.cursor == 0) return 8;
      --st_.cursor;
      Delete();
      return std::nullopt;
    }
    if (ch < 32) return ch;
    return Type(static_cast<char>(ch));
  }
  const int scanCode = static_cast<unsigned char>(key[1]);
  switch (scanCode) {
    case scan::kLeft:
      if (st_.cursor == 0) return -scanCode;
      --st_.cursor;
      break;
    case scan::kRight:
      if (st_.cursor == Last()) return -scanCode;
      ++st_.cursor;
      break;
    case scan::kDel: Delete(); break;
    case scan::kHome: st_.cursor = 0; break;
    case scan::kEnd: End(); break;
    case scan::kIns: st_.insert = !st_.insert; break;
    case kAltC:
      std::fill(st_.text.begin(), st_.text.end(), ' ');
      st_.cursor = 0;
      break;
    case kAltR: st_.text = st_.upperCase ? AsciiUpper(callText_) : callText_; break;
    default: return -scanCode;
  }
  return std::nullopt;
}

// In insert mode the characters from the cursor on move one place right and the last one is lost.
std::optional<int> Field::Type(char c) {
  if (numericOnly_ && !Numeric(c)) return std::nullopt;
  if (st_.upperCase) c = AsciiUpper(c);
  std::string& t = st_.text;
  const auto at = static_cast<std::size_t>(st_.cursor);
  if (st_.insert) std::copy_backward(t.begin() + static_cast<std::ptrdiff_t>(at), t.end() - 1, t.end());
  t[at] = c;
  if (st_.cursor == Last()) return static_cast<unsigned char>(c);
  ++st_.cursor;
  return std::nullopt;
}

// The characters right of the cursor move one place left; the last place becomes a blank.
void Field::Delete() {
  std::string& t = st_.text;
  t.erase(static_cast<std::size_t>(st_.cursor), 1);
  t.push_back(' ');
}

// To the place after the last non-blank character, or the last place when that is the character
// there, or the first place of an all-blank field.
void Field::End() {
  const auto last = st_.text.find_last_not_of(' ');
  st_.cursor = last == std::string::npos ? 0 : std::min(static_cast<int>(last) + 1, Last());
}

void Field::FollowCursor() {
  if (st_.shown <= 0) return;
  if (st_.cursor < st_.windowStart) st_.windowStart = st_.cursor;
  if (st_.cursor >= st_.windowStart + st_.shown) st_.windowStart = st_.cursor - st_.shown + 1;
  st_.windowStart = std::clamp(st_.windowStart, 0, st_.width - st_.shown);
}

void Field::Draw() {
  if (st_.shown <= 0) return;
  const std::string window = st_.text.substr(static_cast<std::size_t>(st_.windowStart), static_cast<std::size_t>(st_.shown));
  sv_.screen.PrintAtPage(window, st_.row, st_.first, st_.editAttr, st_.page);
}

void Field::SetCursor() {
  const bool mono = display::HasMonochromeCell(sv_.screen.DisplayType());
  if (st_.insert) {
    sv_.pc.video.SetCursorShape(mono ? kMonoInsertStart : kInsertStart, mono ? kMonoInsertEnd : kInsertEnd);
  } else {
    sv_.pc.video.SetCursorShape(mono ? kMonoOverStart : kOverStart, mono ? kMonoOverEnd : kOverEnd);
  }
  const int col = std::min(st_.first + st_.cursor - st_.windowStart, st_.rowLength);
  sv_.pc.video.SetCursor(st_.page, st_.row - 1, col - 1);
  sv_.pc.video.SetCursorVisible(true);
}

void Field::Leave(int code, std::string& text, int& length, int& mode) {
  Draw();  // a character typed into the last place leaves at once
  mode = code;
  const auto last = st_.text.find_last_not_of(' ');
  length = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  text = st_.text;
  if (st_.shown > 0) {
    sv_.screen.PaintAreaPage(st_.row, st_.first, st_.row, st_.first + st_.shown - 1, exitAttr_, st_.page);
  }
}

// The cursor as the field found it comes back however the call ends, also when a hot key's handler
// unwinds through it.
class CursorPutBack {
 public:
  CursorPutBack(VideoAdapter& video, const EditFieldState& st) : video_(video), st_(st) {}
  ~CursorPutBack() {
    video_.SetCursorShape(st_.shapeStart, st_.shapeEnd);
    video_.SetCursorVisible(st_.cursorVisible);
  }
  CursorPutBack(const CursorPutBack&) = delete;
  CursorPutBack& operator=(const CursorPutBack&) = delete;

 private:
  VideoAdapter& video_;
  const EditFieldState& st_;
};

// A new field: the page, the row's length and the cursor found now; insert starts on when that
// cursor is a tall one.
void Start(Services& sv, EditFieldState& st, const std::string& text, int upperCase, int editAttr, int row, int col) {
  VideoAdapter& video = sv.pc.video;
  const VideoMode vm = video.Mode();
  st.started = true;
  st.page = vm.page;
  st.rowLength = vm.columns;
  st.row = row;
  st.first = col;
  st.width = static_cast<int>(text.size());
  const bool onScreen = row >= 1 && row <= kRows && col >= 1 && col <= st.rowLength;
  st.shown = onScreen ? std::min(st.width, st.rowLength - col + 1) : 0;
  st.shapeStart = video.CursorStart();
  st.shapeEnd = video.CursorEnd();
  st.cursorVisible = video.CursorVisible();
  st.insert = (st.shapeEnd & 0x1F) - (st.shapeStart & 0x1F) >= 4;
  st.editAttr = editAttr & 0xFF;
  st.upperCase = (upperCase & 0xFF) == 1;
  st.text = st.upperCase ? AsciiUpper(text) : text;
  st.cursor = 0;
  st.windowStart = 0;
}

}  // namespace

void EditField(Services& sv, std::string& text, int& length, int& mode, int numericOnly, int upperCase,
               int exitAttr, int editAttr, int row, int col) {
  EditFieldState& st = sv.editField;
  const int m = mode & 0xFF;
  if ((m == 1 || m == 2) && st.started && st.width > 0) {
    if (m == 2) st.cursor = std::clamp(col - st.first + st.windowStart, 0, st.width - 1);
  } else {
    if (text.empty()) return;
    Start(sv, st, text, upperCase, editAttr, row, col);
  }
  CursorPutBack cursor(sv.pc.video, st);
  Field field(sv, st, numericOnly, exitAttr);
  const int code = field.Run();
  field.Leave(code, text, length, mode);
}

}  // namespace corvane
