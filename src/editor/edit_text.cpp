// The editor's call protocol and its key commands.
//
// A step carries out one key, then looks at the keyboard and the mouse once and hands the next key
// back. Keys are key texts: one character (typed, or a control command), or character 0 and a scan
// code (an extended key). The commands change the text only through the line array's operations,
// which keep lineCount and the string-space account, and set the redraw flag when more than the
// cursor's line changed; the window operations (edit_window.cpp) draw what changed.
//
// Nothing typed goes without a word: a character, join or split that the line limit, the last line
// or the string space refuses leaves the text as it was and rings the bell, and so does word wrap
// that runs out of lines.
#include "editor/edit_text.h"

#include <algorithm>

#include "editor/edit_session.h"
#include "platform/pc.h"
#include "services/services.h"
#include "services/text_helpers.h"

namespace corvane {

namespace {

constexpr int kMaxTypedLength = 256;  // typing makes a line at most this long
constexpr int kMaxColumn = 255;       // Right stops here
constexpr long long kLowMemoryBytes = 1280;
// Typing keeps this much of the string space free: a reflow may add a blank or two per line.
constexpr long long kReflowReserve = 512;
constexpr std::string_view kDelimiters = " ^*()[]-=+,.<>/\\";

namespace key {
constexpr std::uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kCtrlN = 14, kCtrlP = 16, kCtrlY = 25;
}  // namespace key

std::string RightTrimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

// --- the call ------------------------------------------------------------------------------------

void EditText(Services& sv, Editor& editor, LineArray& lines, std::string& key, int& action, EditState& state) {
  EditSession session(sv, editor, lines, state);
  switch (action) {
    case kEditOpen: session.Open(key); action = kEditStep; break;
    case kEditStep: session.Step(key); action = kEditStep; break;
    case kEditClose: session.Close(); action = kEditOpen; break;
    default: break;
  }
}

void EditSession::Open(std::string& key) {
  w_.status = 0;
  SetUpWindow();
  w_.tabWidth = std::max(w_.tabWidth, 1);
  ed_.insert = w_.insertMode > 0 ? 1 : -1;  // 0 means insert
  ed_.literal = false;
  ed_.trim = false;
  // A record kept from an earlier use may point anywhere: the window must stay inside the array.
  w_.firstCol = std::max(w_.firstCol, 1);
  w_.curCol = std::max(w_.curCol, 1);
  w_.topLine = std::clamp(w_.topLine, 1, std::max(UB() - w_.rows + 1, 1));
  w_.curLine = std::clamp(w_.curLine, 1, std::max(UB(), 1));
  KeepCursorVisible();
  lines_.RecountLines();
  if (w_.wrapMargin != 0) {
    w_.wrapMargin = std::clamp(w_.wrapMargin, 10, 255);
    ed_.margin = w_.wrapMargin;
    ed_.paragraphMark.assign(1, kParagraphMark);
    Wrap().FormatAll();
  } else {
    ed_.margin = 0;
    ed_.paragraphMark.clear();
  }
  ed_.view.assign(static_cast<std::size_t>(w_.cols), ' ');
  ed_.redraw = true;
  w_.curLine = std::min(w_.curLine, w_.topLine + w_.rows - 1);
  w_.curCol = std::min(w_.curCol, Right());
  SetCursorShape();
  // The key handed in, the window drawn and the cursor placed, as a step does, without the poll.
  Act(key);
  key.clear();
  w_.insertMode = ed_.insert;
}

// What every step does with the key it is given: carried out, the memory checked after a typed
// character, the mouse's press acted on, the record kept to its 16-bit range, the line left
// trimmed, the window redrawn if it must be.
void EditSession::Act(std::string& key) {
  w_.unhandled = 0;
  ed_.startLine = w_.curLine;
  PlaceCursor();
  CarryOut(key);
  if (key.size() == 1) MemoryCheck();
  PlaceByMouse();
  if (FitRecord(w_)) ed_.redraw = true;
  TrimStartLine();
  if (ed_.redraw) FullRedraw();
  PlaceCursor();
}

void EditSession::Step(std::string& key) {
  w_.status = 0;
  Act(key);
  Poll(key);
  w_.insertMode = ed_.insert;
}

void EditSession::Close() { RestoreWindow(); }

void EditSession::CarryOut(const std::string& key) {
  if (key.size() == 1) {
    OneCharKey(static_cast<std::uint8_t>(key[0]));
  } else if (key.size() == 2) {
    ExtendedKey(static_cast<std::uint8_t>(key[1]));
  }
}

void EditSession::TrimStartLine() {
  if (w_.curLine == ed_.startLine || !ed_.trim) return;
  lines_.TrimRight(ed_.startLine);
  ed_.trim = false;
}

void EditSession::MemoryCheck() {
  if (lines_.Free() >= kLowMemoryBytes) return;
  sv_.pc.console.Bell();
  w_.status = 1;
}

bool EditSession::Room(long long n) {
  if (n <= 0 || lines_.Free() - n >= kReflowReserve) return true;
  Refuse();
  return false;
}

void EditSession::Refuse() { sv_.pc.console.Bell(); }

void EditSession::Carry(int n) {
  if (!Wrap().BreakLines(n)) Refuse();
}

// --- one-character keys --------------------------------------------------------------------------

void EditSession::OneCharKey(std::uint8_t c) {
  if (c >= 32 || ed_.literal) {
    Type(c);
    return;
  }
  switch (c) {
    case key::kBackspace: Backspace(); break;
    case key::kTab: Tab(); break;
    case key::kEnter: Enter(); break;
    case key::kCtrlN: NewLine(); break;
    case key::kCtrlP:
      // The keyboard is told too, so that a Ctrl+Z after it is this character, not the suspend key.
      sv_.pc.keyboard.NextKeyLiteral();
      ed_.literal = true;
      ed_.trim = true;
      break;
    case key::kCtrlY: DeleteLine(); break;
    default: w_.unhandled = -1; break;
  }
}

void EditSession::Type(std::uint8_t c) {
  const int len = Len();
  const int col = w_.curCol;
  const bool lastLineFull = w_.curLine >= UB() && Insert() && WrapOn() && len >= ed_.margin;
  const long long growth = col > len ? col - len : (Insert() ? 1 : 0);
  if (len >= kMaxTypedLength || col >= kMaxTypedLength || lastLineFull) {
    Refuse();
    ed_.literal = false;
    return;
  }
  if (!Room(growth)) {
    ed_.literal = false;
    return;
  }
  const bool inserted = Insert() && col <= len;
  if (col > len) lines_.Extend(w_.curLine, col - 1);
  if (inserted) {
    lines_.Insert(w_.curLine, col, std::string(1, static_cast<char>(c)));
  } else {
    lines_.Put(w_.curLine, col, static_cast<char>(c));
  }
  ShowTyped();
  if (WrapOn() && (inserted || col > ed_.margin)) Carry(w_.curLine);
  w_.curCol += 1;
  KeepCursorVisible();
  w_.changed = -1;
  ed_.trim = true;
  ed_.literal = false;
}

void EditSession::Backspace() {
  w_.changed = -1;
  if (w_.curCol > 1) {
    w_.curCol -= 1;
    const int len = Len();
    if (Insert()) {
      if (w_.curCol <= len) lines_.Erase(w_.curLine, w_.curCol, 1);
      if (WrapOn()) Wrap().FillLines(w_.curLine);
    } else if (w_.curCol == len) {
      lines_.Cut(w_.curLine, len - 1);
    } else if (w_.curCol < len) {
      lines_.Blank(w_.curLine, w_.curCol);
      ed_.trim = true;
    }
    if (w_.curCol < w_.firstCol) {
      w_.firstCol -= 1;
      ed_.redraw = true;
    } else {
      ShowLine(w_.attr);
    }
  } else if (w_.curLine > 1) {
    const int previous = w_.curLine - 1;
    const int gap = JoinGap(lines_[previous]);
    if (!Room(gap)) return;
    w_.curCol = lines_.Length(previous) + gap + 1;
    // A line below the text is not counted, so it is not removed: what it held has moved up.
    lines_.JoinNext(previous, gap, false);
    w_.firstCol = std::max(w_.curCol - w_.cols + 1, w_.firstCol);
    w_.curLine -= 1;
    Follow(Edge::Top);
    ed_.redraw = true;
    if (WrapOn()) Carry(w_.curLine);
  }
}

void EditSession::Enter() {
  if (w_.curLine >= UB()) return;
  const std::string& line = Current();
  const int ind = LeadingBlanks(line) + 1;
  if (Insert()) {
    const int indent = std::min(ind, w_.curCol) - 1;
    const auto at = std::min<std::size_t>(static_cast<std::size_t>(w_.curCol - 1), line.size());
    const std::size_t rest = RightTrimmed(line.substr(at)).size();
    const std::size_t kept = RightTrimmed(line.substr(0, at)).size();
    const long long growth = static_cast<long long>(static_cast<std::size_t>(indent) + rest + kept) -
                             static_cast<long long>(line.size());
    if (lines_.LineCount() < UB() && Room(growth)) {
      lines_.Split(w_.curLine, w_.curCol, indent);
      w_.changed = -1;
    } else if (lines_.LineCount() >= UB()) {
      Refuse();  // no line left for the split: the text stays as it is
    }
  }
  if (ind > 1 || !Current().empty()) w_.curCol = ind;
  w_.curLine += 1;
  KeepCursorVisible();
  ed_.redraw = true;
}

void EditSession::Tab() {
  const int width = w_.tabWidth;
  int t = ((w_.curCol + width - 1) / width) * width + 1;
  t = std::min(t, kMaxColumn - width);
  if (WrapOn() && t > ed_.margin) return;
  if (Insert() && w_.curCol < Len() && t > w_.curCol) {
    if (!Room(t - w_.curCol)) return;
    lines_.InsertBlanks(w_.curLine, w_.curCol, t - w_.curCol);
    if (WrapOn()) Carry(w_.curLine);
    w_.changed = -1;
  }
  w_.curCol = t;
  if (w_.curCol > Right()) {
    w_.firstCol += width;
    ed_.redraw = true;
  } else {
    ShowLine(w_.attr);
  }
}

void EditSession::ShiftTab() {
  const int width = w_.tabWidth;
  const int t = w_.curCol >= 2 ? ((w_.curCol - 2) / width) * width + 1 : 1;
  if (Insert() && w_.curCol <= Len()) {
    lines_.Erase(w_.curLine, t, w_.curCol - t);
    if (WrapOn()) Wrap().FillLines(w_.curLine);
    w_.changed = -1;
  }
  w_.curCol = t;
  if (w_.curCol < w_.firstCol) {
    w_.firstCol = w_.curCol;
    ed_.redraw = true;
  } else {
    ShowLine(w_.attr);
  }
}

void EditSession::NewLine() {
  if (!lines_.AddLine(w_.curLine, "")) {
    Refuse();  // the last line holds text that would be pushed off the array
    return;
  }
  ed_.redraw = true;
  w_.changed = -1;
}

void EditSession::DeleteLine() {
  if (w_.curLine > lines_.LineCount()) return;
  FlashLine();
  lines_.RemoveLine(w_.curLine);
  sv_.devices.WaitTicks(1);
  ed_.redraw = true;
  w_.changed = -1;
}

// --- extended keys -------------------------------------------------------------------------------

void EditSession::ExtendedKey(std::uint8_t code) {
  switch (code) {
    case scan::kUp:
    case scan::kDown:
    case scan::kLeft:
    case scan::kRight: Arrow(code); break;
    case scan::kCtrlLeft: WordLeft(); break;
    case scan::kCtrlRight: WordRight(); break;
    case scan::kHome: Home(); break;
    case scan::kEnd: End(); break;
    case scan::kCtrlHome: w_.curLine = w_.topLine; break;
    case scan::kCtrlEnd: w_.curLine = w_.topLine + w_.rows - 1; break;
    case scan::kPgUp: PageUp(); break;
    case scan::kPgDn: PageDown(); break;
    case scan::kCtrlPgUp:
      w_.curLine = w_.topLine = w_.curCol = w_.firstCol = 1;
      ed_.redraw = true;
      break;
    case scan::kCtrlPgDn: TextEnd(); break;
    case scan::kIns:
      ed_.insert = -ed_.insert;
      SetCursorShape();
      break;
    case scan::kDel: Del(); break;
    case scan::kShiftTab: ShiftTab(); break;
    default: w_.unhandled = -1; break;
  }
}

// A key that repeats faster than it is handled: when the same arrow is already waiting, it is taken
// now and the cursor moves two steps.
void EditSession::Arrow(std::uint8_t code) {
  int n = 1;
  if (const auto next = sv_.pc.keyboard.LookAhead(); next && next->ch == 0 && next->scan == code) {
    sv_.pc.keyboard.Read();
    n = 2;
  }
  switch (code) {
    case scan::kUp:
      w_.curLine -= n;
      Follow(Edge::Top);
      break;
    case scan::kDown:
      w_.curLine += n;
      Follow(Edge::Bottom);
      break;
    case scan::kLeft:
      if (w_.curCol > 1) {
        w_.curCol -= n;
        Follow(Edge::Left);
      } else if (WrapOn() && w_.curLine > 1) {
        w_.curLine -= 1;
        w_.curCol = ed_.margin;
        w_.firstCol = std::max(w_.curCol - w_.cols + 1, 1);
        Follow(Edge::Top);
        ed_.redraw = true;
      }
      break;
    default:
      if (w_.curCol >= kMaxTypedLength) break;
      w_.curCol += n;
      Follow(Edge::Right);
      if (WrapOn() && w_.curCol > ed_.margin) {
        w_.curCol = w_.firstCol = 1;
        w_.curLine += 1;
        Follow(Edge::Bottom);
        ed_.redraw = true;
      }
      break;
  }
}

namespace {

// Columns past the end of the line count as delimiters.
bool IsDelimiter(const std::string& line, int col) {
  if (col < 1 || col > static_cast<int>(line.size())) return true;
  return kDelimiters.find(line[static_cast<std::size_t>(col - 1)]) != std::string_view::npos;
}

}  // namespace

void EditSession::WordLeft() {
  for (;;) {
    if (w_.curCol == 1 && w_.curLine > 1) {
      w_.curLine -= 1;
      w_.curCol = std::max(Len(), 1);
    }
    bool inWord = false;
    while (w_.curCol > 1) {
      w_.curCol -= 1;
      const bool delimiter = IsDelimiter(Current(), w_.curCol);
      if (!inWord) {
        inWord = !delimiter;
      } else if (delimiter) {
        w_.curCol += 1;
        break;
      }
    }
    if (!(IsDelimiter(Current(), w_.curCol) && w_.curLine > 1)) break;
  }
  KeepCursorVisible();
}

void EditSession::WordRight() {
  for (;;) {
    bool inWord = true;
    bool found = false;
    while (w_.curCol <= Len()) {
      w_.curCol += 1;
      const bool delimiter = IsDelimiter(Current(), w_.curCol);
      if (inWord) {
        inWord = !delimiter;
      } else if (!delimiter) {
        found = true;
        break;
      }
    }
    if (found || lines_.LineCount() <= w_.curLine) break;
    w_.curLine += 1;
    w_.curCol = 1;
    if (!IsDelimiter(Current(), 1)) break;
  }
  KeepCursorVisible();
}

void EditSession::Home() {
  int c = LeadingBlanks(Current()) + 1;
  if (w_.curCol == c) c = 1;
  w_.curCol = c;
  KeepCursorVisible();
}

void EditSession::End() {
  w_.curCol = Len() + JoinGap(Current()) + 1;
  KeepCursorVisible();
}

void EditSession::PageUp() {
  if (w_.topLine <= 1) return;
  const int d = w_.topLine - std::max(1, w_.topLine - w_.rows);
  w_.topLine -= d;
  w_.curLine -= d;
  ed_.redraw = true;
}

// The last page is the array's, not the text's.
void EditSession::PageDown() {
  if (w_.topLine <= UB() - 2 * w_.rows) {
    w_.topLine += w_.rows;
    w_.curLine += w_.rows;
  } else {
    w_.curLine = UB() - w_.rows + 1 + (w_.curLine - w_.topLine);
    w_.topLine = UB() - w_.rows + 1;
  }
  ed_.redraw = true;
}

void EditSession::TextEnd() {
  if (w_.topLine > UB() - w_.rows || lines_.LineCount() <= 0) return;
  w_.curLine = lines_.LineCount();
  const int d = w_.curLine - w_.topLine;
  if (d <= 0 || d >= w_.rows) {
    w_.topLine = std::max(w_.curLine - w_.rows + 1, 1);
    ed_.redraw = true;
  }
  w_.curCol = Len() + 1;
  if (w_.curCol < w_.firstCol) {
    w_.firstCol = std::max(1, w_.curCol - w_.cols + 1);
    ed_.redraw = true;
  } else if (w_.curCol > Right()) {
    w_.firstCol = w_.curCol - w_.cols + 1;
    ed_.redraw = true;
  }
}

void EditSession::Del() {
  w_.changed = -1;
  ed_.trim = true;
  const int len = Len();
  if (w_.curCol > len) {
    const int padding = w_.curCol - 1 - len;
    const bool joins = w_.curLine < UB();
    const int droppedBlanks = joins ? LeadingBlanks(lines_[w_.curLine + 1]) : 0;
    if (!Room(padding - droppedBlanks)) return;
    lines_.Extend(w_.curLine, w_.curCol - 1);
    // A line below the text is not counted, so it is not removed: what it held has moved up.
    if (joins) lines_.JoinNext(w_.curLine, 0, true);
    ed_.redraw = true;
    if (WrapOn()) Carry(w_.curLine);
  } else {
    lines_.Erase(w_.curLine, w_.curCol, 1);
    ShowLine(-1);
  }
  if (WrapOn()) Wrap().FillLines(w_.curLine);
}

}  // namespace corvane
