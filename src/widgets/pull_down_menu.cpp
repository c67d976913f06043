// The pull-down menu bar.
//
// Geometry (rows and columns from 1): the bar is row 1; title 0's text starts at column 4 and each
// next title two columns (plus its extra spacing) after the end of the one before. A title's
// highlight, and its mouse target, is its text with one blank on each side. The pull-down of the
// current title has its text lines in columns boxLeft..boxRight on rows 3 .. nItems + 2 (item i on
// row i + 2), inside a single frame one column wider on each side from row 2 to row nItems + 3, and
// a shadow to the right (two columns, when it fits) and below. A pull-down that would pass column 80
// is moved left so that its frame ends there.
//
// The loop never waits for a key: each pass polls the keyboard (which lets the host sleep briefly
// when nothing is there), rewrites the status lines, looks at the mouse and acts on the key.
#include "widgets/pull_down_menu.h"

#include <algorithm>
#include <string_view>

#include "platform/pc.h"
#include "services/services.h"

namespace corvane {

namespace {

constexpr int kBarAttr = 0x17;  // bar, frame, separators, available items
constexpr int kUnavailableAttr = 0x78;
constexpr int kHighlightAttr = 0x07;
constexpr int kShadowAttr = 0x08;
constexpr int kFirstTitleColumn = 4;
constexpr int kMaxItems = 21;      // a pull-down and its shadow fit on 25 rows
constexpr int kMaxItemWidth = 76;  // its frame stays within column 1

// Alt+key scan codes to characters: a letter key's scan code is its position here (1-based), and the
// Alt-digit scan codes 120..129 are positions 1..10 once 119 is taken off. Blanks are no character.
constexpr std::string_view kAltKeys = "1234567890     QWERTYUIOP    ASDFGHJKL     ZXCVBNM";

constexpr char kEnter = '\r';
constexpr char kEsc = '\x1b';

int LowByte(std::int16_t v) { return static_cast<std::uint16_t>(v) & 0xFF; }
int HighByte(std::int16_t v) { return static_cast<std::uint16_t>(v) >> 8; }
int TextLen(const std::string& s) { return static_cast<int>(s.size()); }


// The character an Alt+key stands for, 0 when it stands for none.
int AltCode(int scanCode) {
  const int position = scanCode >= 120 ? scanCode - 119 : scanCode;
  if (position < 1 || position > static_cast<int>(kAltKeys.size())) return 0;
  const char ch = kAltKeys[static_cast<std::size_t>(position - 1)];
  return ch == ' ' ? 0 : static_cast<unsigned char>(ch);
}

// Ordinary text output ends with the cursor hidden where it stands.
void HideCursor(Console& console) { console.Locate(console.Row(), console.Col(), false); }

// One call of the menu: the working values live here, the values kept between calls in the state.
class Menu {
 public:
  Menu(Services& sv, PullDownMenuState& state, const MenuWaitHook& whileWaiting, const MenuTextTable& text,
       const MenuKeysTable& keys, int title, int item)
      : sv_(sv),
        screen_(sv.screen),
        devices_(sv.devices),
        console_(sv.pc.console),
        state_(state),
        whileWaiting_(whileWaiting),
        text_(text),
        keys_(keys),
        title_(title),
        item_(item),
        barSave_(81),
        boxSave_(static_cast<std::size_t>(text.LastRow() * 80 + 321)) {}

  MenuChoice Run();

 private:
  // Set-up, the title, the highlight and the close.
  void WriteStatus();
  void SetUp();
  void ChooseHotColours();
  void DrawBar();
  void OpenTitle();
  void DrawPullDown();
  void PaintShadow();
  void RestorePullDown();
  void Highlight();
  void PaintItem(int i, bool selected);
  void Close();
  // The loop's steps.
  void PollMouse();
  int WaitRightRelease();
  void DispatchKey();
  void LetterSearch(int code);
  void StepUp();
  void StepDown();

  // The layout of the tables.
  int TitleStart(int t) const;
  int TitleLeft(int t) const { return TitleStart(t) - 1; }
  int TitleRight(int t) const { return TitleLeft(t) + TextLen(text_(0, t)) + 1; }
  int TitleAt(int col) const;
  const std::string& ItemText(int i) const { return text_(i, title_); }
  bool IsSeparator(int i) const { return i >= 1 && i <= nItems_ && ItemText(i) == "-"; }
  bool Unavailable(int i) const { return i >= 1 && i <= text_.LastRow() && LowByte(keys_(i, title_)) != 0; }
  int HotOffset(int i) const { return HighByte(keys_(i, title_)); }
  bool HasHotLetter(int i) const { return !IsSeparator(i) && HotOffset(i) < TextLen(ItemText(i)); }
  bool OnItem(int row, int col) const {
    return row - 2 >= 1 && row - 2 <= nItems_ && col >= boxLeft_ && col <= boxRight_;
  }
  bool PullDownOpen() const { return boxWidth_ != 0; }
  int BoxSaveRight() const { return std::min(boxRight_ + 3, kColumns); }

  Services& sv_;
  Screen& screen_;
  Devices& devices_;
  Console& console_;
  PullDownMenuState& state_;
  const MenuWaitHook& whileWaiting_;
  const MenuTextTable& text_;
  const MenuKeysTable& keys_;
  int title_;
  int item_;
  std::string key_;  // the key being acted on; the mouse's gestures put Enter or Esc here

  std::vector<Cell> barSave_;
  std::vector<Cell> boxSave_;
  int titleLeft_ = 0, titleRight_ = 0;
  int boxLeft_ = 0, boxRight_ = 0, boxWidth_ = 0, nItems_ = 0;
  int previousItem_ = 0;
  int rowDivisor_ = 8;
  bool done_ = false;
};

int Menu::TitleStart(int t) const {
  int start = kFirstTitleColumn;
  for (int i = 0; i < t; ++i) start += TextLen(text_(0, i)) + 2 + LowByte(keys_(0, i + 1));
  return start;
}

int Menu::TitleAt(int col) const {
  for (int t = 0; t <= text_.LastCol(); ++t) {
    if (col >= TitleLeft(t) && col <= TitleRight(t)) return t;
  }
  return -1;
}

void Menu::WriteStatus() {
  if (whileWaiting_) whileWaiting_();
  console_.Color(9, 0);
  HideCursor(console_);
}

void Menu::ChooseHotColours() {
  if (state_.commandLineRead) return;
  state_.commandLineRead = true;
  std::string line = sv_.commandLine;
  line = AsciiUpper(line);
  const bool noHi = line.find("/NOHI") != std::string::npos;
  const bool mono = line.find("/B") != std::string::npos;
  // Bright hot letters by default; "/NOHI" dims them, in the monochrome set with "/B".
  state_.hotAttr = noHi && mono ? 0x07 : 0x17;
  state_.selAttr = !noHi ? 0x0F : (mono ? 0x70 : 0x02);
}

void Menu::DrawBar() {
  std::string bar(kColumns, ' ');
  for (int t = 0; t <= text_.LastCol(); ++t) {
    const std::string& title = text_(0, t);
    for (int i = 0; i < TextLen(title) && TitleStart(t) + i <= kColumns; ++i) {
      bar[static_cast<std::size_t>(TitleStart(t) + i - 1)] = title[static_cast<std::size_t>(i)];
    }
  }
  devices_.MouseHide();
  screen_.PrintAt(bar, 1, 1, kBarAttr);
  devices_.MouseShow();
}

void Menu::SetUp() {
  screen_.SaveAreaActive(1, 1, 1, kColumns, barSave_);
  ChooseHotColours();
  DrawBar();
  int mode = 0, page = 0, pageBytes = 0, rows = kRows, cols = kColumns;
  screen_.GetVideoInfo(mode, page, pageBytes, rows, cols);
  devices_.MouseLimitArea(1, 1, rows, kColumns);
  rowDivisor_ = rows > 43 && devices_.DosVersion() >= 1000 ? 7 : 8;
  boxWidth_ = 0;
  nItems_ = 0;
}

void Menu::OpenTitle() {
  if (PullDownOpen()) RestorePullDown();
  if (state_.highlightLeft != 0) screen_.PaintArea(1, state_.highlightLeft, 1, state_.highlightRight, kBarAttr);
  if (title_ != state_.previousTitle || item_ == 0) item_ = 1;
  previousItem_ = item_;
  state_.previousTitle = title_;

  titleLeft_ = TitleLeft(title_);
  titleRight_ = TitleRight(title_);
  state_.highlightLeft = std::clamp(titleLeft_, 1, kColumns);
  state_.highlightRight = std::clamp(titleRight_, 1, kColumns);
  screen_.PaintArea(1, state_.highlightLeft, 1, state_.highlightRight, kHighlightAttr);

  boxWidth_ = 0;
  nItems_ = 0;
  for (int r = 1; r <= std::min(text_.LastRow(), kMaxItems) && !ItemText(r).empty(); ++r) {
    boxWidth_ = std::max(boxWidth_, std::min(TextLen(ItemText(r)), kMaxItemWidth));
    nItems_ = r;
  }
  boxLeft_ = titleLeft_;
  if (boxLeft_ + boxWidth_ + 2 > kColumns) boxLeft_ = kColumns - 2 - boxWidth_;
  boxRight_ = boxLeft_ + boxWidth_ + 1;
  if (!PullDownOpen()) return;

  screen_.SaveAreaActive(2, boxLeft_ - 1, nItems_ + 4, BoxSaveRight(), boxSave_);
  DrawPullDown();
  PaintShadow();
}

void Menu::DrawPullDown() {
  devices_.MouseHide();
  screen_.DrawBox(2, boxLeft_ - 1, nItems_ + 3, boxRight_ + 1, 1, kBarAttr);
  for (int i = 1; i <= nItems_; ++i) {
    if (IsSeparator(i)) {
      const std::string line = '\xC3' + std::string(static_cast<std::size_t>(boxWidth_ + 2), '\xC4') + '\xB4';
      screen_.PrintAt(line, i + 2, boxLeft_ - 1, kBarAttr);
      continue;
    }
    std::string line = ' ' + ItemText(i).substr(0, static_cast<std::size_t>(boxWidth_));
    line.resize(static_cast<std::size_t>(boxWidth_ + 2), ' ');
    screen_.PrintAt(line, i + 2, boxLeft_, Unavailable(i) ? kUnavailableAttr : kBarAttr);
    if (!Unavailable(i) && HasHotLetter(i)) {
      const int col = boxLeft_ + 1 + HotOffset(i);
      screen_.PaintArea(i + 2, col, i + 2, col, state_.hotAttr);
    }
  }
  devices_.MouseShow();
}

void Menu::PaintShadow() {
  if (boxLeft_ + boxWidth_ + 4 <= kColumns) {
    screen_.PaintArea(3, boxRight_ + 2, nItems_ + 4, boxRight_ + 3, kShadowAttr);
  }
  screen_.PaintArea(nItems_ + 4, boxLeft_ + 1, nItems_ + 4, boxRight_ + 1, kShadowAttr);
}

void Menu::RestorePullDown() {
  screen_.RestoreAreaActive(2, boxLeft_ - 1, nItems_ + 4, BoxSaveRight(), boxSave_);
}

void Menu::PaintItem(int i, bool selected) {
  const int row = i + 2;
  const bool available = !Unavailable(i);
  const int lineAttr = selected ? kHighlightAttr : (available ? kBarAttr : kUnavailableAttr);
  devices_.MouseHide();
  if (IsSeparator(i)) {
    screen_.PaintArea(row, boxLeft_, row, boxRight_, kBarAttr);
  } else {
    screen_.PaintArea(row, boxLeft_, row, boxRight_, lineAttr);
    if (available && HasHotLetter(i)) {
      const int col = boxLeft_ + 1 + HotOffset(i);
      screen_.PaintArea(row, col, row, col, selected ? state_.selAttr : state_.hotAttr);
    }
  }
  devices_.MouseShow();
}

void Menu::Highlight() {
  if (PullDownOpen()) {
    if (previousItem_ >= 1 && previousItem_ <= nItems_) PaintItem(previousItem_, false);
    if (item_ >= 1 && item_ <= nItems_) PaintItem(item_, true);
  }
  console_.Locate(item_ + 2, boxLeft_ + 1, false);
}

void Menu::Close() {
  screen_.RestoreAreaActive(1, 1, 1, kColumns, barSave_);
  if (PullDownOpen()) RestorePullDown();
  console_.Color(9, 0);
  HideCursor(console_);
}

// The mouse. A counted press is acted on even when the button is already up again, so that a click
// made between two polls is a click and not lost.
void Menu::PollMouse() {
  int buttons = 0, count = 0, x = 0, y = 0;
  devices_.MouseButtonPresses(1, buttons, count, x, y);
  if (count == 0) devices_.MouseState(x, y, buttons);
  const int row = y / rowDivisor_ + 1;
  const int col = x / 8 + 1;

  const bool moved = row != state_.lastMouseRow || col != state_.lastMouseCol;
  if ((buttons == 1 && moved) || count > 0) {
    state_.mouseActive = true;
    if (OnItem(row, col)) {
      item_ = row - 2;
      if (IsSeparator(item_)) {
        item_ = previousItem_;
        state_.mouseActive = false;
      }
      Highlight();
    } else if (row == 1) {
      const int t = TitleAt(col);
      if (t >= 0 && t != title_) {
        title_ = t;
        OpenTitle();
      }
    }
  } else if ((buttons & 2) != 0) {
    // The right button cancels once it is let go; whatever the left button was doing ends with it.
    key_ = kEsc;
    buttons = WaitRightRelease();
    state_.mouseActive = false;
  }

  if (buttons == 0 && state_.mouseActive) {
    state_.mouseActive = false;
    if (OnItem(row, col)) {
      // A release on a separator chooses nothing.
      if (!IsSeparator(row - 2)) key_ = kEnter;
    } else if (row == 1) {
      if (PullDownOpen()) {
        Highlight();
      } else {
        key_ = kEnter;
      }
    } else {
      key_ = kEsc;
    }
  }

  if (buttons == 0) {
    state_.lastMouseRow = state_.lastMouseCol = -1;
  } else {
    state_.lastMouseRow = row;
    state_.lastMouseCol = col;
  }
}

// Gives the buttons held once the right one is up.
int Menu::WaitRightRelease() {
  for (;;) {
    int x = 0, y = 0, buttons = 0;
    devices_.MouseState(x, y, buttons);
    if ((buttons & 2) == 0) return buttons;
    sv_.pc.Idle();
  }
}

void Menu::StepUp() {
  const auto wrap = [this](int i) { return i < 1 ? nItems_ : i; };
  item_ = wrap(item_ - 1);
  if (IsSeparator(item_)) item_ = wrap(item_ - 1);
}

void Menu::StepDown() {
  const auto next = [this](int i) { return i >= nItems_ ? 1 : i + 1; };
  item_ = next(item_);
  if (IsSeparator(item_)) item_ = next(item_);
}

// A hot letter both selects and chooses. The search starts after the current item and wraps round
// to it, skipping what cannot be chosen.
void Menu::LetterSearch(int code) {
  if (code >= 0 && code <= 255) code = static_cast<unsigned char>(AsciiUpper(static_cast<char>(code)));
  int i = item_;
  for (int n = 0; n < nItems_; ++n) {
    i = i >= nItems_ ? 1 : i + 1;
    if (Unavailable(i) || !HasHotLetter(i)) continue;
    const int hot = static_cast<unsigned char>(AsciiUpper(ItemText(i)[static_cast<std::size_t>(HotOffset(i))]));
    if (hot == code) {
      item_ = i;
      key_ = kEnter;
      done_ = true;
      return;
    }
  }
}

void Menu::DispatchKey() {
  int code = static_cast<unsigned char>(key_.back());
  if (key_.size() == 2) code = devices_.AltKeyDown() != 0 ? AltCode(code) : -code;

  const int lastTitle = text_.LastCol();
  if (code == 13) {
    // A separator reached by Home or End is no choice either.
    if (Unavailable(item_) || IsSeparator(item_)) {
      key_.clear();
    } else {
      done_ = true;
    }
  } else if (code == 27) {
    done_ = true;
  } else if (code >= 32 && code <= 254 && code != '-') {
    if (PullDownOpen()) LetterSearch(code);
  } else if (code == -scan::kUp) {
    if (PullDownOpen()) StepUp();
  } else if (code == -scan::kDown) {
    if (PullDownOpen()) StepDown();
  } else if (code == -scan::kHome) {
    if (PullDownOpen()) item_ = 1;
  } else if (code == -scan::kEnd) {
    if (PullDownOpen()) item_ = nItems_;
  } else if (code == -scan::kLeft) {
    title_ = title_ == 0 ? lastTitle : title_ - 1;
    OpenTitle();
  } else if (code == -scan::kRight) {
    title_ = title_ == lastTitle ? 0 : title_ + 1;
    OpenTitle();
  }
  if (!done_) Highlight();
}

MenuChoice Menu::Run() {
  if (title_ < 0 || title_ > text_.LastCol()) title_ = 0;
  WriteStatus();
  SetUp();
  OpenTitle();

  int buttons = 0, count = 0, x = 0, y = 0;
  devices_.MouseButtonPresses(1, buttons, count, x, y);  // forget presses made before the menu
  if (buttons == 0) Highlight();

  while (!done_) {
    key_ = sv_.pc.keyboard.InKey();
    WriteStatus();
    PollMouse();
    if (!key_.empty()) DispatchKey();
    previousItem_ = item_;
    state_.previousTitle = title_;
  }
  Close();
  return MenuChoice{.chosen = key_ == std::string(1, kEnter), .title = title_, .item = item_};
}

}  // namespace

MenuChoice PullDownMenu(Services& sv, PullDownMenuState& state, const MenuWaitHook& whileWaiting,
                        const MenuTextTable& MenuText, const MenuKeysTable& MenuKeys, int title, int item) {
  return Menu(sv, state, whileWaiting, MenuText, MenuKeys, title, item).Run();
}

}  // namespace corvane
