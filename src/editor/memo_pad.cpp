// The memo pad.
//
// One use: the screen saved; a file picked or named (PickFile); the file loaded, or a fresh memo;
// the memo screen built and the text edited until Esc; the save dialogue; the screen given back.
//
// Nothing the user wrote is lost without a word. A file that cannot be read whole and shown as it is
// (too many lines, too large, more than the 200 lines once wrapped at the margin, unreadable, not
// UTF-8, characters the screen lacks) is refused or shown only after the user is told. A save
// replaces the memo on disk whole or not at all, and a failed save says why and asks again. A save
// over a file this memo was not loaded from asks first, a read-only file is not replaced, and a name
// the memo pad could not list and open again is refused. A memo abandoned by the help key is kept in
// a recovery memo of its own, and the next use says where; so is one in hand when the terminal hangs
// up or the program is told to end (SIGHUP, SIGTERM): the host holds those ends while the memo pad
// runs and unwinds it from its next wait instead, and the next start of the memo pad, in this
// folder, says where the memo went.
#include "editor/memo_pad.h"

#include <exception>
#include <optional>
#include <vector>

#include "editor/memo_file.h"
#include "editor/word_wrap.h"
#include "platform/pc.h"
#include "services/services.h"
#include "widgets/file_picker.h"
#include "widgets/text_input.h"
#include "services/display_type.h"

namespace corvane {

namespace {

constexpr int kTextAttr = 0x0F;  // 15 on 0
constexpr char kBackground = '\xFE';
constexpr char kStatusText[] = " ESC - Quit  ";
constexpr int kStatusWidth = 78;
constexpr int kFrameTop = 4, kFrameLeft = 4, kFrameBottom = 19, kFrameRight = 75;
constexpr int kDoubleLines = 2;
constexpr char kSavePrompt[] = "Type in fileName to Save or <Esc> to abort.";
constexpr int kSaveFieldColumn = 48;
constexpr int kSaveNameWidth = 8;
constexpr int kSaveFieldAttr = 112;  // black on white
constexpr char kDefaultName[] = "Memopad";
constexpr char kExtension[] = ".pad";
constexpr int kSavedPauseMs = 1000;
constexpr int kErrorSound = 1;
constexpr char kEsc[] = "\x1b";
constexpr char kAnyKey[] = "PRESS ANY KEY";
constexpr int kAnyKeyColumn = 60;
constexpr int kWrapMargin = 60;
// Where the word about a memo kept as the program ended waits for the next start of the memo pad.
constexpr char kKeptNote[] = ".corvane-memo-kept";

// The window's colours: grey on blue on a colour display, grey on black on any other.
int WindowAttr(int displayType) {
  return display::ShowsColour(displayType) ? 23 : 7;
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

std::string WithoutTrailingBlanks(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string WithoutBlanksAround(std::string s) {
  s = WithoutTrailingBlanks(std::move(s));
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return s;
}

// Why a save name is refused: one that would be saved in another folder or on another drive, or that
// the memo pad could not list and open again. Empty when it will do.
std::string NameProblem(const std::string& name) {
  if (name.find_first_of("/\\") != std::string::npos) return "A MEMO NAME CANNOT HOLD / OR \\: IT IS SAVED IN THIS FOLDER.";
  if (name.find(':') != std::string::npos) return "A MEMO NAME CANNOT HOLD :, WHICH NAMES A DRIVE: IT IS SAVED IN THIS FOLDER.";
  if (name.find_first_of("*?") != std::string::npos) return "A MEMO NAME CANNOT HOLD * OR ?: THE MEMO-PAD COULD NOT OPEN IT AGAIN.";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) {
      return "A MEMO NAME CANNOT HOLD A CONTROL CHARACTER: THE MEMO-PAD COULD NOT OPEN IT.";
    }
  }
  return "";
}

// A name cut before its first full stop and to eight characters.
std::string ShortName(std::string_view name) {
  name = name.substr(0, name.find('.'));
  return std::string(name.substr(0, kSaveNameWidth));
}

// The name without the folders in front of it.
std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}


// The cursor and the text colours of whatever the memo pad opened over, given back at the end.
struct SavedConsole {
  int row, col;
  bool visible;
  std::uint8_t start, end, attr;
};

class MemoPadUse {
 public:
  MemoPadUse(Services& sv, MemoPadState& memo)
      : sv_(sv), pc_(sv.pc), memo_(memo), hold_(sv.pc.host()), lines_(kMemoLines), screen_(kPageCells),
        console_{pc_.console.Row(), pc_.console.Col(), pc_.video.CursorVisible(), pc_.video.CursorStart(),
                 pc_.video.CursorEnd(), pc_.console.Attr()},
        unwinding_(std::uncaught_exceptions()) {}
  // Left by the help key's unwinding (or any other) with an edited text not saved: it is kept.
  ~MemoPadUse() {
    if (std::uncaught_exceptions() > unwinding_ && Unsaved()) KeepAbandonedText();
  }
  // The program is ending: an edited text not saved is kept, and the word about it waits on disk
  // for the next start of the memo pad.
  void KeepForNextRun() noexcept {
    if (!Unsaved()) return;
    KeepAbandonedText();
    try {
      const Dos::FileRead note = pc_.dos.ReadFile(kKeptNote, 1 << 16);
      pc_.dos.ReplaceFile(kKeptNote, (note.status == Dos::FileRead::Status::Ok ? note.bytes : "") + memo_.notice + "\n");
    } catch (...) {
    }
    kept_ = true;  // kept or not, the word is said: the unwinding does not try again
  }
  MemoPadUse(const MemoPadUse&) = delete;
  MemoPadUse& operator=(const MemoPadUse&) = delete;

  void Run() {
    pc_.console.Color(15, 0);
    pc_.console.Locate(25, 5, false);
    sv_.screen.SaveAreaActive(1, 1, kRows, kColumns, screen_);
    if (const std::vector<std::string> notices = Notices(); !notices.empty()) {
      Notice(notices, kAnyKey, kAnyKeyColumn);
      AnswerKey();
    }
    std::string result, spec;
    PickFile(sv_, result, spec);
    fileName_ = FileToLoad(result, spec);
    if (!fileName_.empty() && FileExists(pc_.dos, fileName_) != 0 && !Load()) {
      GiveScreenBack();
      return;
    }
    BuildScreen();
    Edit();
    SaveDialogue();
    int action = kEditClose;
    std::string key;
    EditText(sv_, memo_.editor, lines_, key, action, memo_.record);
    pc_.console.Cls();
    GiveScreenBack();
  }

 private:
  // The picked name (padded to 12, without the folder of the specification it was found with) or,
  // when nothing matched, the typed text, as a path to open.
  std::string FileToLoad(const std::string& result, const std::string& spec) const {
    const std::string name = WithoutTrailingBlanks(result);
    if (name.empty()) return "";
    std::string path = result == spec ? name : FolderPart(spec) + name;
    // A listed name is a name, never a drive: "a:b.pad" picked from the list is that file.
    if (result != spec && path.size() >= 2 && path[1] == ':') path = "./" + path;
    return pc_.dos.ExistingSpelling(path);
  }

  // False when the file is not to be edited: the memo pad ends.
  bool Load() {
    pc_.console.Print("Please Wait...");
    pc_.console.EndLine();
    const Dos::FileRead file = pc_.dos.ReadFile(fileName_, kMemoFileLimit);
    if (file.status == Dos::FileRead::Status::TooLarge) return TooLarge();
    if (file.status != Dos::FileRead::Status::Ok) {
      Refusal({AsciiUpper(BaseName(fileName_)) + " CANNOT BE READ: " + file.error});
      return false;
    }
    MemoText text = ParseMemoFile(file.bytes);
    if (static_cast<int>(text.lines.size()) > kMemoLines) return TooLarge();
    for (int i = 1; i <= kMemoLines; ++i) {
      lines_.Set(i, i <= static_cast<int>(text.lines.size()) ? std::move(text.lines[static_cast<std::size_t>(i - 1)]) : "");
    }
    // Wrapped at the margin, as the editor shows it, the text must still fit in the memo's lines:
    // else its tail would be crammed into the last line, where it could not be edited.
    if (lines_.Free() < 0 || !FitsWhenWrapped(lines_, kWrapMargin)) return TooLarge();
    loaded_ = file.id;
    const std::string shown = AsciiUpper(BaseName(fileName_));
    if (text.notUtf8) {
      return Confirm({shown + " IS NOT UTF-8 TEXT: ITS BYTES ARE SHOWN AS PC CHARACTERS.",
                      "A SAVE WRITES THEM AS UTF-8. THE FILE STAYS AS IT IS UNTIL YOU SAVE."});
    }
    if (text.replaced > 0) {
      return Confirm({shown + " HOLDS " + std::to_string(text.replaced) + " CHARACTER(S) THE MEMO-PAD CANNOT SHOW.",
                      "THEY ARE SHOWN AS ? AND SAVED AS ?. THE FILE STAYS AS IT IS UNTIL YOU SAVE."});
    }
    return true;
  }

  bool TooLarge() {
    pc_.console.Cls();
    pc_.console.Print("FILE TOO LARGE FOR MEMO-PAD");
    sv_.devices.PlaySound(kErrorSound);
    pc_.console.Locate(24, kAnyKeyColumn, false);
    pc_.console.Print(kAnyKey);
    AnswerKey();
    pc_.console.Cls();
    return false;
  }

  bool Unsaved() const { return editing_ && memo_.record.changed != 0 && !saved_ && !kept_; }

  // Where abandoned memos were kept: this run's word, and those an earlier run left on disk as it
  // ended. Each is said once.
  std::vector<std::string> Notices() {
    std::vector<std::string> notices;
    if (!memo_.notice.empty()) notices.push_back(memo_.notice);
    memo_.notice.clear();
    if (pc_.dos.Kind(kKeptNote) != Dos::PathKind::Ordinary) return notices;
    const Dos::FileRead note = pc_.dos.ReadFile(kKeptNote, 1 << 16);
    if (note.status != Dos::FileRead::Status::Ok) return notices;
    for (std::string_view rest = note.bytes; !rest.empty();) {
      const auto end = rest.find('\n');
      const std::string line = Utf8ToCp437(rest.substr(0, end));
      if (!line.empty()) notices.push_back(line);
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    pc_.dos.RemoveFile(kKeptNote);
    return notices;
  }

  // A message on a cleared screen, as the file-too-large one is shown.
  void Notice(const std::vector<std::string>& text, const char* prompt, int promptColumn) {
    pc_.console.Cls();
    for (const std::string& line : text) {
      pc_.console.Print(line.substr(0, kColumns));
      pc_.console.EndLine();
    }
    pc_.console.Locate(24, promptColumn, false);
    pc_.console.Print(prompt);
  }
  void Refusal(const std::vector<std::string>& text) {
    Notice(text, kAnyKey, kAnyKeyColumn);
    sv_.devices.PlaySound(kErrorSound);
    AnswerKey();
    pc_.console.Cls();
  }
  bool Confirm(const std::vector<std::string>& text) {
    Notice(text, "ESC - DO NOT EDIT   ANY OTHER KEY - EDIT", 40);
    const bool edit = AnswerKey().ch != 0x1B;
    pc_.console.Cls();
    return edit;
  }

  void BuildScreen() {
    Screen& screen = sv_.screen;
    pc_.console.Cls();
    pc_.console.Locate(1, 1);
    screen.PrintHere(std::string(kPageCells, kBackground), kTextAttr);
    screen.PrintAt(Padded(kStatusText, kStatusWidth), kRows, 1, kTextAttr);
    EditState& r = memo_.record;
    r.rows = 14;
    r.cols = 70;
    r.wrapMargin = kWrapMargin;
    r.tabWidth = 4;
    r.attr = static_cast<std::int16_t>(WindowAttr(screen.DisplayType()));
    r.reserved = -1;
    r.changed = 0;
    pc_.console.Locate(kFrameTop + 1, kFrameLeft + 1);
    screen.DrawBoxPage(kFrameTop, kFrameLeft, kFrameBottom, kFrameRight, kDoubleLines, -1, -1);
    int status = 0;
    sv_.devices.MouseReset(status);
    sv_.devices.MousePointerColours(-2, -2);
    sv_.devices.MouseShow();
  }

  void Edit() {
    editing_ = true;
    std::string key;
    int action = kEditOpen;
    EditText(sv_, memo_.editor, lines_, key, action, memo_.record);
    do {
      EditText(sv_, memo_.editor, lines_, key, action, memo_.record);
    } while (key != kEsc);
  }

  // Asks for the name until the memo is saved or the user gives up with Esc. The prompt's row is
  // drawn again whole before each question, so nothing of an earlier message stays on it.
  void SaveDialogue() {
    std::string name = ShortName(BaseName(fileName_));
    std::vector<Cell> row(kColumns);
    sv_.screen.SaveAreaActive(kRows, 1, kRows, kColumns, row);
    for (;;) {
      sv_.screen.RestoreAreaActive(kRows, 1, kRows, kColumns, row);
      pc_.console.Color(15, 0);
      pc_.console.Locate(kRows, 1, false);
      pc_.console.Print(Padded(kSavePrompt, kSaveFieldColumn - 1));
      int exitCode = 0;
      TextInput(sv_, name, kSaveNameWidth, 0, 1, exitCode, kSaveFieldAttr);
      if (exitCode == 2) return;
      name = WithoutBlanksAround(ShortName(name));
      const std::string saveName = name.empty() || name == "*" ? kDefaultName : name;
      if (const std::string problem = NameProblem(saveName); !problem.empty()) {
        SaveProblem(problem);
        continue;
      }
      const std::string file = pc_.dos.ExistingSpelling(saveName + kExtension);
      if (!MayReplace(file)) continue;
      if (const std::string error = pc_.dos.ReplaceFile(file, FormatMemoFile(lines_)); !error.empty()) {
        SaveProblem("NOT SAVED: " + error + ". TRY ANOTHER NAME, OR ESC.");
        continue;
      }
      saved_ = true;
      pc_.console.Print(" SAVED..." + file);
      const std::int64_t end = pc_.clock.NowMs() + kSavedPauseMs;
      while (pc_.clock.Before(end) && pc_.keyboard.InKey().empty()) {
      }
      return;
    }
  }

  // A file of that name may be replaced: there is none, or it is the one this memo was loaded from,
  // or the user says so. A read-only file is not replaced at all. The prompt's row and the cursor
  // are as the name field left them when the save goes on.
  bool MayReplace(const std::string& file) {
    if (pc_.dos.Kind(file) != Dos::PathKind::Ordinary) return true;  // none, or one the save refuses
    if (pc_.dos.ReadOnly(file)) {
      SaveProblem("NOT SAVED: " + file + " IS READ-ONLY. TRY ANOTHER NAME, OR ESC.");
      return false;
    }
    if (loaded_ && pc_.dos.Identity(file) == loaded_) return true;
    std::vector<Cell> row(kColumns);
    sv_.screen.SaveAreaActive(kRows, 1, kRows, kColumns, row);
    const int cursorCol = pc_.console.Col();
    pc_.console.Locate(kRows, 1, false);
    pc_.console.Print(Padded(file + " ALREADY EXISTS. REPLACE IT (Y/N)?", kColumns - 1).substr(0, kColumns - 1));
    const KeyStroke key = AnswerKey();
    sv_.screen.RestoreAreaActive(kRows, 1, kRows, kColumns, row);
    pc_.console.Locate(kRows, cursorCol, false);
    return key.ch == 'y' || key.ch == 'Y';
  }

  // On the prompt's row, until a key is pressed; then the prompt again.
  void SaveProblem(const std::string& text) {
    pc_.console.Locate(kRows, 1, false);
    pc_.console.Print(Padded(text, kColumns - 1).substr(0, kColumns - 1));
    sv_.devices.PlaySound(kErrorSound);
    AnswerKey();
  }

  // The key that answers a warning or a question now on the screen: keys typed before it showed
  // were meant for something else and are dropped, so that none of them answers it unseen.
  KeyStroke AnswerKey() {
    pc_.Present();
    pc_.keyboard.DropTypeahead();
    return pc_.keyboard.Read();
  }

  void GiveScreenBack() {
    sv_.devices.MouseHide();
    sv_.screen.RestoreAreaActive(1, 1, kRows, kColumns, screen_);
    sv_.devices.MouseShow();
    pc_.video.SetCursorShape(console_.start, console_.end);
    pc_.console.Locate(console_.row, console_.col, console_.visible);
    pc_.console.Color((console_.attr & 0x0F) | ((console_.attr & 0x80) >> 3), (console_.attr >> 4) & 0x07);
  }

  // A recovery memo under a name no memo has yet: RECOV001.pad, RECOV002.pad ...
  void KeepAbandonedText() noexcept {
    try {
      const std::string bytes = FormatMemoFile(lines_);
      std::string error = "no free name";
      for (int n = 1; n <= 999; ++n) {
        std::string number = std::to_string(n);
        const std::string file = "RECOV" + std::string(3 - number.size(), '0') + number + kExtension;
        if (FileExists(pc_.dos, file) != 0) continue;
        bool existed = false;
        error = pc_.dos.CreateNewFile(file, bytes, existed);
        if (error.empty()) {
          memo_.notice = "YOUR UNSAVED MEMO WAS KEPT AS " + file;
          kept_ = true;
          return;
        }
        if (!existed) break;
      }
      memo_.notice = "YOUR UNSAVED MEMO COULD NOT BE KEPT: " + error;
    } catch (...) {
      memo_.notice = "YOUR UNSAVED MEMO COULD NOT BE KEPT.";
    }
  }

  // Holds the ends asked for from outside while the memo pad runs.
  class EndHold {
   public:
    explicit EndHold(Host& host) : host_(host) { host_.HoldEndRequests(true); }
    ~EndHold() { host_.HoldEndRequests(false); }
    EndHold(const EndHold&) = delete;
    EndHold& operator=(const EndHold&) = delete;

   private:
    Host& host_;
  };

  Services& sv_;
  Pc& pc_;
  MemoPadState& memo_;
  EndHold hold_;
  LineArray lines_;
  std::vector<Cell> screen_;
  SavedConsole console_;
  int unwinding_;
  std::string fileName_;
  std::optional<Dos::FileId> loaded_;  // the file the memo was loaded from
  bool editing_ = false;
  bool saved_ = false;
  bool kept_ = false;  // in a recovery memo already
};

}  // namespace

void MemoPad(Services& sv, MemoPadState& memo) {
  MemoPadUse use(sv, memo);
  try {
    use.Run();
  } catch (const EndRequested&) {
    use.KeepForNextRun();
    throw;
  }
}

}  // namespace corvane
