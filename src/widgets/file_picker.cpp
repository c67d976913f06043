// The file picker and its list.
//
// The list's model: names 1 .. n, the first one shown (top: 1, 8, 15 ...) and the highlighted one
// (current), with top <= current < top + 35 always. Slot s (0 to 34, counted down each column) shows
// name top + s. A move redraws the 35 slots and the echoed name; the rest of the list screen is
// drawn once. Everything is written straight into the active page; the count line's number is as
// long as it needs to be, so a count of 10,000 files or more simply runs on to the right.
//
// The picker writes its prompt and its report with ordinary text output, and reads the
// specification with the entry field, whose 35 places from column 65 keep the whole text though
// only 16 of them are on the screen.
//
// A name longer than its 12-character slot (a file on the disk need not have a DOS name) shows its
// first 11 characters and the mark », and the echo line shows it whole, as far as the screen goes;
// picked, it is returned whole.
#include "widgets/file_picker.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "services/services.h"

namespace corvane {

namespace {

constexpr int kNameWidth = 12;
constexpr int kSlotRows = 7, kSlotColumns = 5, kSlots = kSlotRows * kSlotColumns;
constexpr int kFirstSlotRow = 10, kFirstSlotCol = 8, kSlotColStep = 14;

constexpr int kAnimationFrames = 11;
constexpr int kAnimationAttr = 9;
constexpr std::int64_t kFramePauseMs = 30;
constexpr int kSpecWidth = 35;
constexpr int kSpecRow = 25, kSpecCol = 65;
constexpr int kSpecEditAttr = 0x70, kSpecExitAttr = 7;
constexpr int kInfoAttr = 9, kNormalAttr = 0x70, kHighAttr = 0x17, kFrameAttr = 0x76;

constexpr int kEchoRow = 19, kEchoCol = 18;
constexpr char kCutMark = '\xAF';  // »

constexpr std::string_view kPrompt = "Now enter file spec. <Type in a new filename for fresh screen.>";
constexpr std::string_view kHint = "Use cursor keys to select file then press <ENTER>";

// The name in width characters: padded with blanks, or cut with the mark in its last place.
std::string Fitted(std::string_view name, std::size_t width) {
  std::string s(name.substr(0, width));
  if (name.size() > width) s.back() = kCutMark;
  s.resize(width, ' ');
  return s;
}

std::string Slot(std::string_view name) { return Fitted(name, kNameWidth); }

class List {
 public:
  List(Services& sv, std::span<const std::string> names, int count, int infoAttr, int normalAttr, int highAttr,
       int frameAttr)
      : sv_(sv),
        names_(names),
        n_(std::clamp(count, 0, static_cast<int>(std::min<std::size_t>(names.size(), 32767)))),
        infoAttr_(infoAttr),
        normalAttr_(normalAttr),
        highAttr_(highAttr),
        frameAttr_(frameAttr) {
    // The echo line is as wide as the longest name needs, so a long name's tail is cleared again.
    for (int i = 0; i < n_; ++i) echoWidth_ = std::max(echoWidth_, names_[static_cast<std::size_t>(i)].size());
    echoWidth_ = std::min<std::size_t>(echoWidth_, kColumns - kEchoCol + 1);
  }

  // The key that ended the list.
  int Run();
  int Current() const { return current_; }

 private:
  void DrawFixedParts(int count);
  void DrawSlots();
  bool Move(std::uint8_t scanCode);  // false: not an arrow
  std::string_view Whole(int i) const { return i >= 1 && i <= n_ ? std::string_view(names_[static_cast<std::size_t>(i - 1)]) : ""; }
  std::string Name(int i) const { return Slot(Whole(i)); }
  void Put(std::string_view text, int row, int col, int attr) { sv_.screen.PrintAtPage(text, row, col, attr, -1); }

  Services& sv_;
  std::span<const std::string> names_;
  const int n_;
  const int infoAttr_, normalAttr_, highAttr_, frameAttr_;
  std::size_t echoWidth_ = kNameWidth;
  int top_ = 1, current_ = 1;
};

int List::Run() {
  DrawFixedParts(n_);
  for (;;) {
    DrawSlots();
    const KeyStroke key = sv_.pc.keyboard.Read();
    if (key.ch != 0) return key.ch;
    if (!Move(key.scan)) return -static_cast<int>(key.scan);
  }
}

void List::DrawFixedParts(int count) {
  Put(std::to_string(count) + " file(s) found", 7, 7, infoAttr_);
  sv_.screen.DrawBoxPage(9, 6, 17, 77, 1, frameAttr_, -1);
  sv_.screen.ClearArea(10, 7, 16, 76, normalAttr_, -1);
  Put("Filename : ", 19, 7, infoAttr_);
  Put(kHint, 24, 5, infoAttr_);
}

void List::DrawSlots() {
  for (int s = 0; s < kSlots; ++s) {
    const int i = top_ + s;
    const int row = kFirstSlotRow + s % kSlotRows;
    const int col = kFirstSlotCol + kSlotColStep * (s / kSlotRows);
    Put(Name(i), row, col, i == current_ && i <= n_ ? highAttr_ : normalAttr_);
  }
  Put(Fitted(Whole(current_), echoWidth_), kEchoRow, kEchoCol, infoAttr_);
}

bool List::Move(std::uint8_t scanCode) {
  switch (scanCode) {
    case scan::kDown:
      if (current_ < n_) ++current_;
      break;
    case scan::kUp:
      if (current_ > 1) --current_;
      break;
    case scan::kRight: current_ = std::max(std::min(current_ + kSlotRows, n_), 1); break;
    case scan::kLeft:
      if (current_ <= kSlotRows) {
        current_ = top_ = 1;
      } else {
        current_ -= kSlotRows;
      }
      break;
    default: return false;
  }
  if (current_ - top_ >= kSlots) top_ += kSlotRows;
  if (current_ < top_) top_ -= kSlotRows;
  return true;
}

// Frames from rows 11-13 and columns 36-44 out to rows 1-23 and columns 6-74, in the styles 1 to 11
// (single, double, the two mixed, then frames of the characters 5 to 11), each shown for a moment.
void OpeningAnimation(Services& sv) {
  for (int i = 1; i <= kAnimationFrames; ++i) {
    sv.screen.DrawBoxPage(12 - i, 39 - 3 * i, 12 + i, 41 + 3 * i, i, kAnimationAttr, -1);
    sv.pc.clock.Pause(kFramePauseMs);
  }
}

// The specification as typed, without its trailing blanks.
std::string AskSpecification(Services& sv) {
  Console& console = sv.pc.console;
  std::string spec = "*.pad";
  spec.resize(kSpecWidth, ' ');
  console.Locate(kSpecRow, 1, false);
  console.Print(kPrompt);
  int length = 0, mode = 0;
  EditField(sv, spec, length, mode, 0, 0, kSpecExitAttr, kSpecEditAttr, kSpecRow, kSpecCol);
  spec.resize(static_cast<std::size_t>(std::clamp(length, 0, kSpecWidth)));
  return spec;
}

void Report(Console& console, int key, int index, const std::string& name) {
  if (key == '\r') {
    console.Print("File #");
    console.PrintNumber(index);
    console.Print("was selected: " + name);
  } else if (key == 0x1B) {
    console.Print("Escape was pressed");
  } else {
    console.Print(key > 0 ? "Control Key #" : "Keyboard Scan Code #");
    console.PrintNumber(key > 0 ? key : -key);
    console.Print("was pressed");
  }
  console.EndLine();
}

}  // namespace

void FileList(Services& sv, std::span<const std::string> names, int& count, int& key, int infoAttr, int normalAttr,
              int highAttr, int frameAttr) {
  List list(sv, names, count, infoAttr, normalAttr, highAttr, frameAttr);
  key = list.Run();
  count = list.Current();
}

void PickFile(Services& sv, std::string& result, std::string& spec) {
  Console& console = sv.pc.console;
  console.Cls();
  console.Locate(kSpecRow, 1, true);
  OpeningAnimation(sv);
  spec = AskSpecification(sv);
  const int n = CountFiles(sv.pc.dos, spec);
  if (n == 0) {
    result = spec;
    return;
  }
  std::vector<std::string> names(static_cast<std::size_t>(n) + 1, std::string(kNameWidth, ' '));
  names[0] = spec;
  ReadFileNames(sv.pc.dos, names);
  console.Cls();
  int index = n, key = 0;
  FileList(sv, std::span<const std::string>(names).subspan(1), index, key, kInfoAttr, kNormalAttr, kHighAttr,
           kFrameAttr);
  const std::string& name = names[static_cast<std::size_t>(index)];
  Report(console, key, index, name);
  result = name;
}

}  // namespace corvane
