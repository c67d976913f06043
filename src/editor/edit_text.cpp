// The editor's call protocol, its line array and its key commands.
//
// A step carries out one key, then looks at the keyboard and the mouse once and hands the next key
// back. Keys are key texts: one character (typed, or a control command), or character 0 and a scan
// code (an extended key). Every command keeps lineCount up to date and sets the redraw flag when more
// than the cursor's line changed; the window operations (edit_window.cpp) draw what changed.
//
// Nothing typed goes without a word: a character, join or split that the line limit, the last line
// or the string space refuses leaves the text as it was and rings the bell.
#include "editor/edit_text.h"

#include <algorithm>
#include <numeric>

#include "editor/edit_session.h"
#include "platform/pc.h"
#include "services/services.h"

namespace corvane {

namespace {

constexpr int kMaxTypedLength = 256;  // typing makes a line at most this long
constexpr int kMaxColumn = 255;       // Right stops here
constexpr char kParagraphMark = 20;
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

// --- the line array ------------------------------------------------------------------------------

LineArray::LineArray(int ub, std::size_t stringSpace)
    : lines_(static_cast<std::size_t>(std::max(ub, 0)) + 1), space_(stringSpace) {}

std::size_t LineArray::Used() const {
  return std::accumulate(lines_.begin(), lines_.end(), std::size_t{0},
                         [](std::size_t sum, const std::string& s) { return sum + s.size() + kDescriptorBytes; });
}

void LineArray::Clear() {
  for (std::string& s : lines_) s.clear();
}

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
  st_.status = 0;
  SetUpWindow();
  st_.tabWidth = static_cast<std::int16_t>(std::max<int>(st_.tabWidth, 1));
  ed_.insert = st_.insertMode > 0 ? 1 : -1;  // 0 means insert
  ed_.literal = false;
  ed_.trim = false;
  // A record kept from an earlier use may point anywhere: the window must stay inside the array.
  st_.firstCol = static_cast<std::int16_t>(std::max<int>(st_.firstCol, 1));
  st_.curCol = static_cast<std::int16_t>(std::max<int>(st_.curCol, 1));
  st_.topLine = static_cast<std::int16_t>(std::clamp<int>(st_.topLine, 1, std::max(UB() - st_.rows + 1, 1)));
  st_.curLine = static_cast<std::int16_t>(std::clamp<int>(st_.curLine, 1, std::max(UB(), 1)));
  KeepCursorVisible();
  st_.lineCount = static_cast<std::int16_t>(LastUsedLine(lines_.All(), UB()));
  if (st_.wrapMargin != 0) {
    st_.wrapMargin = static_cast<std::int16_t>(std::clamp<int>(st_.wrapMargin, 10, 255));
    ed_.margin = st_.wrapMargin;
    ed_.paragraphMark.assign(1, kParagraphMark);
    FormatAll();
  } else {
    ed_.margin = 0;
    ed_.paragraphMark.clear();
  }
  ed_.view.assign(static_cast<std::size_t>(st_.cols), ' ');
  ed_.redraw = true;
  st_.curLine = static_cast<std::int16_t>(std::min(st_.curLine, static_cast<std::int16_t>(st_.topLine + st_.rows - 1)));
  st_.curCol = static_cast<std::int16_t>(std::min(st_.curCol, static_cast<std::int16_t>(Right())));
  SetCursorShape();
  // The key handed in, the window drawn and the cursor placed, as a step does, without the poll.
  Act(key);
  key.clear();
  st_.insertMode = static_cast<std::int16_t>(ed_.insert);
}

// What every step does with the key it is given: carried out, the memory checked after a typed
// character, the mouse's press acted on, the line left trimmed, the window redrawn if it must be.
void EditSession::Act(std::string& key) {
  st_.unhandled = 0;
  ed_.startLine = st_.curLine;
  PlaceCursor();
  CarryOut(key);
  if (key.size() == 1) MemoryCheck();
  PlaceByMouse();
  TrimStartLine();
  if (ed_.redraw) FullRedraw();
  PlaceCursor();
}

void EditSession::Step(std::string& key) {
  st_.status = 0;
  Act(key);
  Poll(key);
  st_.insertMode = static_cast<std::int16_t>(ed_.insert);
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
  if (st_.curLine == ed_.startLine || !ed_.trim) return;
  if (ed_.startLine >= 1 && ed_.startLine <= UB()) Line(ed_.startLine) = RightTrimmed(Line(ed_.startLine));
  ed_.trim = false;
}

void EditSession::MemoryCheck() {
  if (lines_.Free() >= kLowMemoryBytes) return;
  sv_.pc.console.Bell();
  st_.status = 1;
}

bool EditSession::Room(long long n) {
  if (n <= 0 || lines_.Free() - n >= kReflowReserve) return true;
  Refuse();
  return false;
}

void EditSession::Refuse() { sv_.pc.console.Bell(); }

// --- buffer operations ---------------------------------------------------------------------------

int EditSession::JoinGap(std::string_view text) {
  if (text.empty()) return 0;
  const char last = text.back();
  if (last == '.' || last == '!' || last == '?') return 2;
  return last == ' ' ? 0 : 1;
}

bool EditSession::AddLine(int i, std::string text) {
  if (i < 1 || i > UB()) return false;
  if (st_.lineCount >= i) {
    if (st_.lineCount >= UB() && !Line(UB()).empty()) return false;
    st_.lineCount = static_cast<std::int16_t>(std::min(st_.lineCount + 1, UB()));
    // Lines i .. lineCount - 1 move down; the element that falls off the end (past the text, or an
    // empty last line) is left in text and dropped. With no line to move, line i is simply set.
    const int count = st_.lineCount - i;
    if (count > 0) {
      InsertLine(lines_.All(), i, text, count);
    } else {
      Line(i) = std::move(text);
    }
  } else {
    st_.lineCount = static_cast<std::int16_t>(i);
    Line(i) = std::move(text);
  }
  return true;
}

void EditSession::RemoveLine(int i) {
  if (i < 1 || st_.lineCount < i) return;
  const int count = st_.lineCount - i;
  if (count > 0) corvane::DeleteLine(lines_.All(), i, count);
  Line(st_.lineCount).clear();
  st_.lineCount = static_cast<std::int16_t>(st_.lineCount - 1);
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
    default: st_.unhandled = -1; break;
  }
}

void EditSession::Type(std::uint8_t c) {
  const int len = Len();
  const int col = st_.curCol;
  const bool lastLineFull = st_.curLine >= UB() && Insert() && WrapOn() && len >= ed_.margin;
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
  std::string& line = Current();
  if (col > len) line.append(static_cast<std::size_t>(col - len), ' ');
  st_.lineCount = static_cast<std::int16_t>(std::max<int>(st_.lineCount, st_.curLine));
  const auto at = static_cast<std::size_t>(col - 1);
  if (Insert() && col <= len) {
    line.insert(at, 1, static_cast<char>(c));
    ShowTyped();
    if (WrapOn()) BreakLines(st_.curLine);
  } else {
    line[at] = static_cast<char>(c);
    ShowTyped();
    if (WrapOn() && col > ed_.margin) BreakLines(st_.curLine);
  }
  st_.curCol = static_cast<std::int16_t>(st_.curCol + 1);
  KeepCursorVisible();
  st_.changed = -1;
  ed_.trim = true;
  ed_.literal = false;
}

void EditSession::Backspace() {
  st_.changed = -1;
  if (st_.curCol > 1) {
    st_.curCol = static_cast<std::int16_t>(st_.curCol - 1);
    std::string& line = Current();
    const int len = Len();
    const auto at = static_cast<std::size_t>(st_.curCol - 1);
    if (Insert()) {
      if (st_.curCol <= len) line.erase(at, 1);
      if (WrapOn()) FillLines(st_.curLine);
    } else if (st_.curCol == len) {
      line.pop_back();
    } else if (st_.curCol < len) {
      line[at] = ' ';
      ed_.trim = true;
    }
    if (st_.curCol < st_.firstCol) {
      st_.firstCol = static_cast<std::int16_t>(st_.firstCol - 1);
      ed_.redraw = true;
    } else {
      ShowLine(st_.attr);
    }
  } else if (st_.curLine > 1) {
    std::string& previous = Line(st_.curLine - 1);
    const int gap = JoinGap(previous);
    if (!Room(gap)) return;
    st_.curCol = static_cast<std::int16_t>(previous.size() + static_cast<std::size_t>(gap) + 1);
    previous.append(static_cast<std::size_t>(gap), ' ');
    previous += Current();
    st_.firstCol = static_cast<std::int16_t>(std::max(st_.curCol - st_.cols + 1, static_cast<int>(st_.firstCol)));
    // A line below the text is not counted, so RemoveLine leaves it: what it held has moved up.
    if (st_.curLine <= st_.lineCount) {
      RemoveLine(st_.curLine);
    } else {
      Current().clear();
    }
    st_.curLine = static_cast<std::int16_t>(st_.curLine - 1);
    FollowUp();
    ed_.redraw = true;
    if (WrapOn()) BreakLines(st_.curLine);
  }
}

void EditSession::Enter() {
  if (st_.curLine >= UB()) return;
  std::string& line = Current();
  const int ind = LeadingBlanks(line) + 1;
  if (Insert()) {
    const int indent = std::min<int>(ind, st_.curCol) - 1;
    const auto at = std::min<std::size_t>(static_cast<std::size_t>(st_.curCol - 1), line.size());
    std::string rest = RightTrimmed(line.substr(at));
    std::string kept = RightTrimmed(line.substr(0, at));
    const long long growth = static_cast<long long>(indent + rest.size() + kept.size()) - static_cast<long long>(line.size());
    if (st_.lineCount < UB() && Room(growth)) {
      AddLine(st_.curLine + 1, std::string(static_cast<std::size_t>(indent), ' ') + rest);
      Current() = std::move(kept);
      st_.changed = -1;
    } else if (st_.lineCount >= UB()) {
      Refuse();  // no line left for the split: the text stays as it is
    }
  }
  if (ind > 1 || !Current().empty()) st_.curCol = static_cast<std::int16_t>(ind);
  st_.curLine = static_cast<std::int16_t>(st_.curLine + 1);
  KeepCursorVisible();
  ed_.redraw = true;
}

void EditSession::Tab() {
  const int width = st_.tabWidth;
  int t = ((st_.curCol + width - 1) / width) * width + 1;
  t = std::min(t, kMaxColumn - width);
  if (WrapOn() && t > ed_.margin) return;
  if (Insert() && st_.curCol < Len() && t > st_.curCol) {
    if (!Room(t - st_.curCol)) return;
    Current().insert(static_cast<std::size_t>(st_.curCol - 1), static_cast<std::size_t>(t - st_.curCol), ' ');
    if (WrapOn()) BreakLines(st_.curLine);
    st_.changed = -1;
  }
  st_.curCol = static_cast<std::int16_t>(t);
  if (st_.curCol > Right()) {
    st_.firstCol = static_cast<std::int16_t>(st_.firstCol + width);
    ed_.redraw = true;
  } else {
    ShowLine(st_.attr);
  }
}

void EditSession::ShiftTab() {
  const int width = st_.tabWidth;
  const int t = st_.curCol >= 2 ? ((st_.curCol - 2) / width) * width + 1 : 1;
  if (Insert() && st_.curCol <= Len()) {
    Current().erase(static_cast<std::size_t>(t - 1), static_cast<std::size_t>(st_.curCol - t));
    if (WrapOn()) FillLines(st_.curLine);
    st_.changed = -1;
  }
  st_.curCol = static_cast<std::int16_t>(t);
  if (st_.curCol < st_.firstCol) {
    st_.firstCol = st_.curCol;
    ed_.redraw = true;
  } else {
    ShowLine(st_.attr);
  }
}

void EditSession::NewLine() {
  if (!AddLine(st_.curLine, "")) {
    Refuse();  // the last line holds text that would be pushed off the array
    return;
  }
  ed_.redraw = true;
  st_.changed = -1;
}

void EditSession::DeleteLine() {
  if (st_.curLine > st_.lineCount) return;
  FlashLine();
  RemoveLine(st_.curLine);
  sv_.devices.WaitTicks(1);
  ed_.redraw = true;
  st_.changed = -1;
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
    case scan::kCtrlHome: st_.curLine = st_.topLine; break;
    case scan::kCtrlEnd: st_.curLine = static_cast<std::int16_t>(st_.topLine + st_.rows - 1); break;
    case scan::kPgUp: PageUp(); break;
    case scan::kPgDn: PageDown(); break;
    case scan::kCtrlPgUp:
      st_.curLine = st_.topLine = st_.curCol = st_.firstCol = 1;
      ed_.redraw = true;
      break;
    case scan::kCtrlPgDn: TextEnd(); break;
    case scan::kIns:
      ed_.insert = -ed_.insert;
      SetCursorShape();
      break;
    case scan::kDel: Del(); break;
    case scan::kShiftTab: ShiftTab(); break;
    default: st_.unhandled = -1; break;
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
      st_.curLine = static_cast<std::int16_t>(st_.curLine - n);
      FollowUp();
      break;
    case scan::kDown:
      st_.curLine = static_cast<std::int16_t>(st_.curLine + n);
      FollowDown();
      break;
    case scan::kLeft:
      if (st_.curCol > 1) {
        st_.curCol = static_cast<std::int16_t>(st_.curCol - n);
        FollowLeft();
      } else if (WrapOn() && st_.curLine > 1) {
        st_.curLine = static_cast<std::int16_t>(st_.curLine - 1);
        st_.curCol = static_cast<std::int16_t>(ed_.margin);
        st_.firstCol = static_cast<std::int16_t>(std::max(st_.curCol - st_.cols + 1, 1));
        FollowUp();
        ed_.redraw = true;
      }
      break;
    default:
      if (st_.curCol >= kMaxTypedLength) break;
      st_.curCol = static_cast<std::int16_t>(st_.curCol + n);
      FollowRight();
      if (WrapOn() && st_.curCol > ed_.margin) {
        st_.curCol = st_.firstCol = 1;
        st_.curLine = static_cast<std::int16_t>(st_.curLine + 1);
        FollowDown();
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
    if (st_.curCol == 1 && st_.curLine > 1) {
      st_.curLine = static_cast<std::int16_t>(st_.curLine - 1);
      st_.curCol = static_cast<std::int16_t>(std::max(Len(), 1));
    }
    bool inWord = false;
    while (st_.curCol > 1) {
      st_.curCol = static_cast<std::int16_t>(st_.curCol - 1);
      const bool delimiter = IsDelimiter(Current(), st_.curCol);
      if (!inWord) {
        inWord = !delimiter;
      } else if (delimiter) {
        st_.curCol = static_cast<std::int16_t>(st_.curCol + 1);
        break;
      }
    }
    if (!(IsDelimiter(Current(), st_.curCol) && st_.curLine > 1)) break;
  }
  KeepCursorVisible();
}

void EditSession::WordRight() {
  for (;;) {
    bool inWord = true;
    bool found = false;
    while (st_.curCol <= Len()) {
      st_.curCol = static_cast<std::int16_t>(st_.curCol + 1);
      const bool delimiter = IsDelimiter(Current(), st_.curCol);
      if (inWord) {
        inWord = !delimiter;
      } else if (!delimiter) {
        found = true;
        break;
      }
    }
    if (found || st_.lineCount <= st_.curLine) break;
    st_.curLine = static_cast<std::int16_t>(st_.curLine + 1);
    st_.curCol = 1;
    if (!IsDelimiter(Current(), 1)) break;
  }
  KeepCursorVisible();
}

void EditSession::Home() {
  int c = LeadingBlanks(Current()) + 1;
  if (st_.curCol == c) c = 1;
  st_.curCol = static_cast<std::int16_t>(c);
  KeepCursorVisible();
}

void EditSession::End() {
  st_.curCol = static_cast<std::int16_t>(Len() + JoinGap(Current()) + 1);
  KeepCursorVisible();
}

void EditSession::PageUp() {
  if (st_.topLine <= 1) return;
  const int d = st_.topLine - std::max(1, st_.topLine - st_.rows);
  st_.topLine = static_cast<std::int16_t>(st_.topLine - d);
  st_.curLine = static_cast<std::int16_t>(st_.curLine - d);
  ed_.redraw = true;
}

// The last page is the array's, not the text's.
void EditSession::PageDown() {
  if (st_.topLine <= UB() - 2 * st_.rows) {
    st_.topLine = static_cast<std::int16_t>(st_.topLine + st_.rows);
    st_.curLine = static_cast<std::int16_t>(st_.curLine + st_.rows);
  } else {
    st_.curLine = static_cast<std::int16_t>(UB() - st_.rows + 1 + (st_.curLine - st_.topLine));
    st_.topLine = static_cast<std::int16_t>(UB() - st_.rows + 1);
  }
  ed_.redraw = true;
}

void EditSession::TextEnd() {
  if (st_.topLine > UB() - st_.rows || st_.lineCount <= 0) return;
  st_.curLine = st_.lineCount;
  const int d = st_.curLine - st_.topLine;
  if (d <= 0 || d >= st_.rows) {
    st_.topLine = static_cast<std::int16_t>(std::max(st_.curLine - st_.rows + 1, 1));
    ed_.redraw = true;
  }
  st_.curCol = static_cast<std::int16_t>(Len() + 1);
  if (st_.curCol < st_.firstCol) {
    st_.firstCol = static_cast<std::int16_t>(std::max(1, st_.curCol - st_.cols + 1));
    ed_.redraw = true;
  } else if (st_.curCol > Right()) {
    st_.firstCol = static_cast<std::int16_t>(st_.curCol - st_.cols + 1);
    ed_.redraw = true;
  }
}

void EditSession::Del() {
  st_.changed = -1;
  ed_.trim = true;
  std::string& line = Current();
  const int len = Len();
  if (st_.curCol > len) {
    const int padding = st_.curCol - 1 - len;
    const bool joins = st_.curLine < UB();
    const std::string next = joins ? Line(st_.curLine + 1).substr(static_cast<std::size_t>(LeadingBlanks(Line(st_.curLine + 1)))) : "";
    const std::size_t droppedBlanks = joins ? Line(st_.curLine + 1).size() - next.size() : 0;
    if (!Room(padding - static_cast<long long>(droppedBlanks))) return;
    if (padding > 0) line.append(static_cast<std::size_t>(padding), ' ');
    if (joins) {
      line += next;
      if (st_.curLine + 1 <= st_.lineCount) {
        RemoveLine(st_.curLine + 1);
      } else {
        Line(st_.curLine + 1).clear();  // below the text: what it held has moved up
      }
    }
    ed_.redraw = true;
    if (WrapOn()) BreakLines(st_.curLine);
  } else {
    line.erase(static_cast<std::size_t>(st_.curCol - 1), 1);
    ShowLine(-1);
  }
  if (WrapOn()) FillLines(st_.curLine);
}

}  // namespace corvane
