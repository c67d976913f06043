// The line input field.
//
// Model: work holds the field's maxLen places (1-based, as the caller counts them): the text proper
// in places 1 .. len, padding after it. pos is the cursor's place, 1 .. maxLen + 1; maxLen + 1 means
// the cursor has left the field, which ends the call at the next pass. Place p is on screen at
// column col0 + p - 1 of the row the cursor was on at the call; only the places an edit changes are
// written again. Every pass of the loop sets the cursor's cell and shape before it polls.
//
// Insert mode starts off; Ins turns it on only inside the text of a field that has room, and it goes
// off by itself once the cursor passes the end of the text, so a character inserted never pushes
// text out of the field: filling the field in insert mode ends the input instead.
#include "widgets/text_input.h"

#include <algorithm>
#include <string_view>

#include "services/services.h"
#include "platform/types.h"

namespace corvane {

namespace {

constexpr int kMonoCrtPort = 0xB4;
constexpr std::uint8_t kOverStart = 6, kOverEnd = 7, kMonoOverStart = 12, kMonoOverEnd = 13;
constexpr std::uint8_t kInsertStart = 0, kInsertEnd = 7, kMonoInsertStart = 0, kMonoInsertEnd = 13;
constexpr std::uint8_t kAltC = 0x2E, kAltR = 0x13;

bool Blank(char c) { return c == ' '; }

class LineField {
 public:
  LineField(Services& sv, std::string& text, int maxLen, int numericOnly, int upperCase, int& exitCode, int attr)
      : sv_(sv),
        text_(text),
        maxLen_(maxLen),
        numericOnly_(numericOnly != 0),
        upperCase_(upperCase != 0),
        exitCode_(exitCode),
        attr_(attr),
        row0_(sv.pc.console.Row()),
        col0_(sv.pc.console.Col()) {}

  void Run();

 private:
  enum class Next { Stay, Finish, Clear, Reload };
  bool Restart();  // false: the text is too long for the field
  Next Act(std::string_view key);
  Next ActExtended(int scanCode);
  Next Type(char c);
  void Delete();
  void WordLeft();
  void WordRight();
  void EraseToEnd();
  void Write(int place, std::string_view s);
  void ShowCursor();
  void Finish();
  char At(int place) const { return work_[static_cast<std::size_t>(place - 1)]; }

  Services& sv_;
  std::string& text_;
  const int maxLen_;
  const bool numericOnly_, upperCase_;
  int& exitCode_;
  const int attr_;
  const int row0_, col0_;
  bool colour_ = true;
  std::string work_;
  int pos_ = 1, len_ = 0;
  bool insert_ = false;
};

void LineField::Run() {
  Next next = Next::Reload;
  for (;;) {
    if (next == Next::Reload) {
      colour_ = sv_.devices.PeekByte(0x40, 0x63) != kMonoCrtPort;
      work_ = text_;
    }
    if (next == Next::Reload || next == Next::Clear) {
      if (!Restart()) return;
    }
    if (next == Next::Finish) return Finish();
    if (pos_ > len_) insert_ = false;
    if (pos_ > maxLen_) return Finish();
    ShowCursor();
    const std::string key = sv_.pc.keyboard.InKey();
    next = key.empty() ? Next::Stay : Act(key);
  }
}

bool LineField::Restart() {
  exitCode_ = 0;
  insert_ = false;
  pos_ = 1;
  len_ = static_cast<int>(work_.size());
  if (maxLen_ < len_) return false;
  work_.resize(static_cast<std::size_t>(maxLen_), ' ');
  Write(1, work_);
  sv_.pc.video.SetCursorVisible(true);
  return true;
}

LineField::Next LineField::Act(std::string_view key) {
  if (key.size() == 2) return ActExtended(static_cast<unsigned char>(key[1]));
  const auto c = static_cast<unsigned char>(key[0]);
  switch (c) {
    case '\r':
    case '\t': return Next::Finish;
    case 0x1B: exitCode_ = 2; return Next::Finish;
    case '\b':
      if (pos_ > 1) {
        --pos_;
        if (pos_ <= len_) Delete();
      }
      return Next::Stay;
    default: break;
  }
  return c < 32 ? Next::Stay : Type(static_cast<char>(c));
}

LineField::Next LineField::ActExtended(int scanCode) {
  switch (scanCode) {
    case scan::kDown: return Next::Finish;
    case scan::kUp:
    case scan::kShiftTab: exitCode_ = 1; return Next::Finish;
    case scan::kLeft:
      if (pos_ == 1) {
        exitCode_ = 1;
        return Next::Finish;
      }
      --pos_;
      break;
    case scan::kRight: ++pos_; break;
    case scan::kHome: pos_ = 1; break;
    case scan::kEnd: pos_ = len_ + 1; break;
    case scan::kIns:
      if (insert_) {
        insert_ = false;
      } else if (pos_ <= len_ && len_ < maxLen_) {
        insert_ = true;
      }
      break;
    case scan::kDel:
      if (pos_ <= len_) Delete();
      break;
    case scan::kCtrlLeft: WordLeft(); break;
    case scan::kCtrlRight: WordRight(); break;
    case scan::kCtrlEnd: EraseToEnd(); break;
    case kAltC:
      work_.clear();
      return Next::Clear;
    case kAltR: return Next::Reload;
    default: break;
  }
  return Next::Stay;
}

LineField::Next LineField::Type(char c) {
  if (upperCase_) c = AsciiUpper(c);
  if (numericOnly_ && (c < '0' || c > '9')) {
    sv_.pc.console.Play(kRefusalTune);
    return Next::Stay;
  }
  const int place = pos_++;
  if (insert_) {
    ++len_;
    work_.insert(static_cast<std::size_t>(place - 1), 1, c);
    work_.pop_back();  // the field's last place, which held padding
    Write(place, std::string_view(work_).substr(static_cast<std::size_t>(place - 1),
                                                 static_cast<std::size_t>(len_ - place + 1)));
    return len_ == maxLen_ ? Next::Finish : Next::Stay;
  }
  work_[static_cast<std::size_t>(place - 1)] = c;
  Write(place, std::string_view(&c, 1));
  len_ = std::max(len_, place);
  return len_ == maxLen_ && pos_ > len_ ? Next::Finish : Next::Stay;
}

// The places after pos move one left and a blank comes in at the end.
void LineField::Delete() {
  work_.erase(static_cast<std::size_t>(pos_ - 1), 1);
  work_.push_back(' ');
  Write(pos_, std::string_view(work_).substr(static_cast<std::size_t>(pos_ - 1)));
  --len_;
}

// To the first character of the word left of the cursor, or place 1.
void LineField::WordLeft() {
  while (pos_ > 1 && Blank(At(pos_ - 1))) --pos_;
  while (pos_ > 1 && !Blank(At(pos_ - 1))) --pos_;
}

// To the first character of the next word; nowhere when there is none before the end of the text.
void LineField::WordRight() {
  int p = pos_;
  while (p <= len_ && !Blank(At(p))) ++p;
  if (p > len_) return;
  while (p <= len_ && Blank(At(p))) ++p;
  if (p > len_) return;
  pos_ = p;
}

void LineField::EraseToEnd() {
  if (pos_ > len_) return;
  std::fill(work_.begin() + pos_ - 1, work_.begin() + len_, ' ');
  Write(pos_, std::string(static_cast<std::size_t>(len_ - pos_ + 1), ' '));
  len_ = pos_ - 1;
}

void LineField::Write(int place, std::string_view s) {
  sv_.screen.PrintAtPage(s, row0_, col0_ + place - 1, attr_, -1);
}

void LineField::ShowCursor() {
  const bool mono = !colour_;
  if (insert_) {
    sv_.pc.video.SetCursorShape(mono ? kMonoInsertStart : kInsertStart, mono ? kMonoInsertEnd : kInsertEnd);
  } else {
    sv_.pc.video.SetCursorShape(mono ? kMonoOverStart : kOverStart, mono ? kMonoOverEnd : kOverEnd);
  }
  sv_.pc.console.Locate(row0_, col0_ + pos_ - 1, true);
}

void LineField::Finish() {
  insert_ = false;
  ShowCursor();
  text_ = work_.substr(0, static_cast<std::size_t>(std::max(len_, 0)));
  sv_.pc.console.Locate(row0_, col0_ + pos_ - 1, false);
}

}  // namespace

void TextInput(Services& sv, std::string& text, int maxLen, int numericOnly, int upperCase, int& exitCode, int attr) {
  LineField field(sv, text, maxLen, numericOnly, upperCase, exitCode, attr);
  field.Run();
}

}  // namespace corvane
