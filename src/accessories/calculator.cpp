// The pop-up adding-machine calculator.
//
// Model: an adding machine with immediate execution. The first number of a calculation becomes the
// running total; each later number is combined with it by the operator typed before that number.
// The tape is the inside of the window: numbers are entered on the tape row, the running total is
// shown on the row below it, and the next operator two rows further down. When the tape reaches the
// last number row, the inside of the frame scrolls up by two rows.
//
// Window geometry (rows and columns from 1): rows top .. top + 17, columns left .. left + 21; the
// operator column is left + 3, numbers stand in left + 5 .. left + 17, totals in left + 4 ..
// left + 17.
//
// The printed tape keeps its own column: operators at 9, numbers from 12, totals from 11, so that
// every decimal point falls on column 22. The tape of one session is one print job. A printer that
// refuses a byte turns printing off; the calculation goes on. When the calculator closes, a spooler
// command still taking the tape is waited for (the window says so, Esc stops waiting), and a tape
// the printer did not take (a failed spooler command, no printer behind it, or the wait stopped)
// is told inside the window, which then waits for a key before it closes.
#include "accessories/calculator.h"

#include <cmath>
#include <string>
#include <vector>

#include "accessories/number_field.h"
#include "platform/number_picture.h"
#include "services/print_job.h"
#include "services/services.h"

namespace corvane {

namespace {

constexpr int kPort = 0;        // the first parallel port, as the printer device counts
constexpr int kReadyPort = 1;   // the same port, as PrinterReady counts
constexpr int kFieldAttr = 112;  // black on white
constexpr int kFrameStyle = 2;   // double lines

constexpr std::string_view kNumberPicture = "##########.##";
constexpr std::string_view kTotalPicture = "###########.##";
constexpr std::string_view kPrintedTotalPicture = "###########.## *";
constexpr std::string_view kTooLarge = "%%%%%%%%%%%%%%";
constexpr std::string_view kInfinity = "             \xEC";
constexpr int kTotalWidth = 14;
// The largest running total the tape shows; larger ones play the error tune.
constexpr double kLargestTotal = 99899998208.0;

constexpr std::string_view kTitle = "\xB5 Calculator \xC6";
constexpr std::string_view kPrinterOff = "\xB5 F7 for Printer \xC6";
constexpr std::string_view kPrinterWait = "\xB5 Turn printer on \xC6";
constexpr std::string_view kPrinterOn = "\xCD\xCD\xCD\xCD\xCD\xB5 Print \xC6\xCD\xCD\xCD\xCD\xCD";
constexpr std::string_view kEndPrompt = "\xB5(A)nother / (Q)uit\xC6";
constexpr std::string_view kPrinterOffAgain = "\xCD\xB5 F7 for Printer \xC6\xCD";

constexpr int kPrintOperatorColumn = 9;
constexpr int kPrintNumberColumn = 12;
constexpr std::string_view kLineEnd = "\r\n";

// The printer side of the tape: a line printer with a column counter, as formatted printer output
// keeps one. Any refused byte makes Ok() false for good.
class TapePrinter {
 public:
  explicit TapePrinter(Printer& printer) : printer_(printer), job_(printer, kPort, PrintJob::Begin::OnFirstUse) {}

  // The first printing of a session opens its job, held open however long the user pauses; the
  // job ends when the calculator closes, also when a hot key unwinds it.
  void Touch() { job_.Use(); }
  void Resume() { ok_ = true; }
  PrintJob::Outcome Finish(Pc& pc, const std::function<void()>& waiting) { return job_.Finish(pc, waiting); }
  bool Ok() const { return ok_; }

  void Tab(int column) {
    if (column < column_) EndLine();
    Text(std::string(static_cast<std::size_t>(column - column_), ' '));
  }
  void Text(std::string_view text) {
    Send(text);
    column_ += static_cast<int>(text.size());
  }
  void EndLine() {
    Send(kLineEnd);
    column_ = 1;
  }

 private:
  void Send(std::string_view bytes) {
    if (!ok_ || bytes.empty()) return;
    job_.Use();
    ok_ = printer_.PrintText(kPort, bytes);
  }

  Printer& printer_;
  PrintJob job_;
  bool ok_ = true;
  int column_ = 1;
};

// Where the cursor was when the calculator was called, and how it looked.
struct SavedCursor {
  int row, col;
  bool visible;
  std::uint8_t start, end;
};

SavedCursor TakeCursor(Pc& pc) {
  return {pc.console.Row(), pc.console.Col(), pc.video.CursorVisible(), pc.video.CursorStart(),
          pc.video.CursorEnd()};
}

void PutCursorBack(Pc& pc, const SavedCursor& c) {
  pc.video.SetCursorShape(c.start, c.end);
  pc.console.Locate(c.row, c.col, c.visible);
}

class CalculatorSession {
 public:
  CalculatorSession(Services& sv, int top, int left, int fg, int bg)
      : sv_(sv),
        top_(top),
        left_(left),
        bottom_(top + 17),
        right_(left + 21),
        attr_(Screen::MakeAttr(fg, bg)),
        saved_(static_cast<std::size_t>((bottom_ - top_ + 1) * (right_ - left_ + 1))),
        tape_(sv.pc.printer) {}

  void Run() {
    const SavedCursor cursor = TakeCursor(sv_.pc);
    Open();
    while (Calculation()) {
      sv_.screen.ClearArea(top_ + 1, left_ + 1, bottom_ - 1, right_ - 1, attr_, -1);
      FrameText(left_ + 1, kPrinterOffAgain);
    }
    FinishTape();
    sv_.screen.RestoreArea(top_, left_, bottom_, right_, saved_);
    PutCursorBack(sv_.pc, cursor);
  }

 private:
  enum class Next { Entry, End, Quit };

  int FirstTapeRow() const { return top_ + 2; }
  int LastTapeRow() const { return bottom_ - 2; }

  void Open() {
    sv_.screen.SaveArea(top_, left_, bottom_, right_, saved_);
    sv_.screen.ClearArea(top_, left_, bottom_, right_, attr_, -1);
    sv_.screen.DrawBoxPage(top_, left_, bottom_, right_, kFrameStyle, attr_, -1);
    const double centre = (right_ - left_ + 1) / 2.0 - static_cast<double>(kTitle.size()) / 2.0 + left_;
    sv_.screen.PrintAt(kTitle, top_, static_cast<int>(std::lround(centre)), attr_);
    FrameText(left_ + 2, kPrinterOff);
  }

  void FrameText(int col, std::string_view text) { sv_.screen.PrintAt(text, bottom_, col, attr_); }

  // One calculation, from an empty tape to the end prompt; false when the user quits.
  bool Calculation() {
    value_ = 0;
    total_ = 0;
    row_ = FirstTapeRow();
    for (;;) {
      switch (Entry()) {
        case Next::Entry: continue;
        case Next::End: return EndPrompt();
        case Next::Quit: return false;
      }
    }
  }

  Next Entry() {
    divisionError_ = false;
    int code = 0;
    std::string text;
    int col = left_ + 5;
    NumberField(sv_, kFieldAttr, code, text, row_, col);
    value_ = TextToNumber(text);
    if (code == number_key::kPrinter) {
      TogglePrinter();
      return Next::Entry;
    }
    if (code == number_key::kEsc) return Next::Quit;
    const char op = Operator(code);
    WriteEntry();
    if (row_ == FirstTapeRow()) {
      total_ = value_;
      value_ = 0;
      pending_ = op;
      row_ = top_ + 1;
      ShowTotal();
      Advance(op);
      return Next::Entry;
    }
    if (pending_ == '=') {
      ShowTotal();
      return Next::End;
    }
    Combine();
    ShowTotal();
    if (code == number_key::kEnter) return Next::End;
    Advance(op);
    return Next::Entry;
  }

  static char Operator(int code) {
    switch (code) {
      case number_key::kPlus: return '+';
      case number_key::kMinus: return '-';
      case number_key::kTimes: return '*';
      case number_key::kDivide: return '/';
      default: return '=';
    }
  }

  void Combine() {
    switch (pending_) {
      case '+': total_ += value_; break;
      case '-': total_ -= value_; break;
      case '*': total_ *= value_; break;
      case '/':
        if (value_ == 0) {
          total_ = 0;
          divisionError_ = true;
        } else {
          total_ /= value_;
        }
        break;
      default: break;
    }
  }

  // The number as entered, in the window's colours, and on paper at column 12.
  void WriteEntry() {
    sv_.screen.PrintAt(NumberPicture(kNumberPicture, value_), row_, left_ + 5, attr_);
    sv_.screen.PaintAreaPage(row_, left_ + 3, row_, left_ + 19, attr_, -1);
    if (!printing_) return;
    tape_.Tab(kPrintNumberColumn);
    tape_.Text(NumberPicture(kNumberPicture, value_));
    tape_.EndLine();
    CheckPrinter();
  }

  // The running total on the row below the tape row.
  void ShowTotal() {
    const int row = row_ + 1;
    const bool first = row == FirstTapeRow();
    sv_.screen.PrintAt(first ? " " : "=", row, left_ + 3, attr_);
    // Blank to column left + 19: the first number, written on this row as entered, may have been
    // wider than its total.
    std::string text = TotalText();
    text.resize(kTotalWidth + 2, ' ');
    sv_.screen.PrintAt(text, row, left_ + 4, attr_);
    sv_.screen.PaintAreaPage(row, left_ + 2, row, left_ + 19, attr_, -1);
    if (!printing_) return;
    tape_.Tab(kPrintOperatorColumn);
    tape_.Text(first ? "  " : "= ");
    tape_.Text(PrintedTotalText());
    tape_.EndLine();
    CheckPrinter();
  }

  // A total too large for its 14 columns (either sign, or no longer a number at all) would run
  // over the frame: the per-cent signs stand in for it.
  std::string TotalText() {
    if (divisionError_) return std::string(kInfinity);
    std::string text = NumberPicture(kTotalPicture, total_);
    if (!std::isfinite(total_) || total_ > kLargestTotal || static_cast<int>(text.size()) > kTotalWidth) {
      sv_.pc.console.Play(kErrorTune);
      return std::string(kTooLarge);
    }
    return text;
  }

  std::string PrintedTotalText() const {
    if (divisionError_) return std::string(kInfinity);
    if (!std::isfinite(total_)) return std::string(kTooLarge);
    return NumberPicture(kPrintedTotalPicture, total_);
  }

  void Advance(char op) {
    row_ += 2;
    pending_ = op;
    if (row_ > LastTapeRow()) {
      sv_.screen.ScrollAreaUp(top_ + 2, left_ + 1, bottom_ - 1, right_ - 1, 2, -1);
      row_ = LastTapeRow();
    }
    sv_.screen.PrintAt(std::string(1, op), row_, left_ + 3, attr_);
    if (!printing_) return;
    tape_.Tab(kPrintOperatorColumn);
    tape_.Text(std::string(1, op));
    CheckPrinter();
  }

  // A printer that stopped taking the tape turns printing off, as F7 would.
  void CheckPrinter() {
    if (tape_.Ok()) return;
    printing_ = false;
    FrameText(left_ + 2, kPrinterOff);
  }

  void TogglePrinter() {
    if (printing_) {
      printing_ = false;
      FrameText(left_ + 2, kPrinterOff);
      return;
    }
    // The printer is asked before the keyboard, so that keys typed ahead of a ready printer stay
    // for the tape instead of cancelling the wait.
    tape_.Touch();
    sv_.pc.video.SetCursorVisible(false);
    while (sv_.devices.PrinterReady(kReadyPort) == 0) {
      FrameText(left_ + 2, kPrinterWait);
      if (!sv_.pc.keyboard.InKey().empty()) return;
    }
    printing_ = true;
    tape_.Resume();
    FrameText(left_ + 2, kPrinterOn);
  }

  // Lines inside the window, in place of the tape.
  void ShowInside(std::initializer_list<std::string_view> lines) {
    sv_.pc.video.SetCursorVisible(false);
    sv_.screen.ClearArea(top_ + 1, left_ + 1, bottom_ - 1, right_ - 1, attr_, -1);
    int row = top_ + 4;
    for (std::string_view line : lines) sv_.screen.PrintAt(line, row++, left_ + 1, attr_);
  }

  // The session's tape job ends: waited for while the printer still takes it, and a tape that was
  // not printed is told.
  void FinishTape() {
    const PrintJob::Outcome outcome = tape_.Finish(sv_.pc, [this] {
      ShowInside({" Waiting for the", " printer to take", " the tape...", "", " Esc: stop waiting"});
    });
    if (outcome == PrintJob::Outcome::Printed) return;
    if (outcome == PrintJob::Outcome::Refused) {
      ShowInside({" The printer did not", " take the tape: it", " was NOT printed.", "", " Press any key."});
    } else {
      ShowInside({" Printing stopped:", " the tape was NOT", " printed.", "", " Press any key."});
    }
    // Keys typed before the notice showed must not pass it unseen.
    while (!sv_.pc.keyboard.InKey().empty()) {
    }
    sv_.pc.keyboard.Read();
  }

  // True for Another, false for Quit.
  bool EndPrompt() {
    sv_.pc.video.SetCursorVisible(false);
    FrameText(left_ + 1, kEndPrompt);
    for (;;) {
      const KeyStroke key = sv_.pc.keyboard.Read();
      if (key.ch == 'q' || key.ch == 'Q' || key.ch == '\x1b') return false;
      if (key.ch == 'a' || key.ch == 'A') return true;
    }
  }

  Services& sv_;
  const int top_, left_, bottom_, right_;
  const int attr_;
  std::vector<Cell> saved_;
  TapePrinter tape_;

  double value_ = 0;
  double total_ = 0;
  char pending_ = '=';
  int row_ = 0;
  bool printing_ = false;
  bool divisionError_ = false;
};

}  // namespace

void Calculator(Services& sv, int top, int left, int fg, int bg) {
  CalculatorSession session(sv, top, left, fg, bg);
  session.Run();
}

}  // namespace corvane
