// The mailing labels: one six-line label per card, in last-name order, on the first printer. Each
// line ends with CR LF; fields lose their trailing blanks, keep their leading ones, and go out as
// the screen shows them: a control character in a card (an escape sequence someone stored) is
// printed as its symbol, never sent to the printer as a control. The line ends stay controls:
//
//   1  (empty)
//   2  first name, blank, last name
//   3  street address
//   4  city, ", ", state, two blanks, zip
//   5  (empty)
//   6  (empty)
//
// The run: a ready screen (Esc goes back), then the labels, each card shown while its label prints,
// then a summary and the offer to print the set again. One run is one print job. While printing, a
// waiting key is taken after each label: Esc stops after the next label, P pauses until a key (Esc
// then stops at once). The summary counts the labels that went out. A printer that refuses a byte
// ends the run with a notice of how many labels were printed, and the menu returns; so does a card
// file that turns out damaged part way. At the end of the run the job is waited for while a spooler
// command is still taking it, with a notice on the screen and Esc to stop waiting; a job the
// command refused (a failed spooler, no printer behind it) or the user stopped is reported as not
// printed at all, however many labels went into it.
#include "reports/mailing_labels.h"

#include <cstdint>
#include <string>

#include "store/card_store.h"
#include "reports/card_view.h"
#include "services/print_job.h"
#include "services/services.h"
#include "widgets/msg_box.h"

namespace corvane {
namespace {

constexpr int kPort = 0;
constexpr char kEsc = 27;
constexpr int kNoticeWidth = 40;
constexpr std::string_view kLineEnd = "\r\n";

std::string WithoutTrailingBlanks(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1));
}

bool IsKey(std::string_view key, char c) { return key.size() == 1 && key[0] == c; }
bool IsLetterKey(std::string_view key, char upper) {
  return key.size() == 1 && (key[0] == upper || key[0] == upper - 'A' + 'a');
}

enum class RunEnd { Done, PrinterFailed, FileDamaged };

struct RunResult {
  RunEnd end = RunEnd::Done;
  int printed = 0;
  PrintJob::Outcome job = PrintJob::Outcome::Printed;
};

class LabelRun {
 public:
  LabelRun(Services& sv, CardStore& store, CardRecord& card) : sv_(sv), store_(store), card_(card) {}

  RunResult PrintAll();

 private:
  bool PrintOne();
  std::string PauseKey();

  Services& sv_;
  CardStore& store_;
  CardRecord& card_;
  RunResult result_;
};

}  // namespace

std::array<std::string, 6> LabelLines(const CardRecord& card) {
  return {
      "",
      WithoutTrailingBlanks(card[HEADING2]) + " " + WithoutTrailingBlanks(card[HEADING1]),
      WithoutTrailingBlanks(card[ADDRESS]),
      WithoutTrailingBlanks(card[CITY]) + ", " + WithoutTrailingBlanks(card[STATE]) + "  " +
          WithoutTrailingBlanks(card[ZIP]),
      "",
      "",
  };
}

namespace {

// Shows the card and sends its label; false when the printer refused it.
bool LabelRun::PrintOne() {
  ShowCard(sv_.pc.console, card_, false);
  Printer& printer = sv_.pc.printer;
  for (const std::string& line : LabelLines(card_)) {
    if (!printer.PrintShown(kPort, line) || !printer.PrintText(kPort, kLineEnd)) {
      result_.end = RunEnd::PrinterFailed;
      return false;
    }
  }
  ++result_.printed;
  return true;
}

// The pause: the status line says how to go on; the key that ends the pause is returned.
std::string LabelRun::PauseKey() {
  Console& console = sv_.pc.console;
  const int row = console.Row(), col = console.Col();
  console.Locate(24, 30, false);
  console.Print(" Paused: any key resumes / <Esc> Abort. ");
  const std::string key = KeyText(sv_.pc.keyboard.Read());
  console.Locate(row, col, false);
  return key;
}

RunResult LabelRun::PrintAll() {
  store_.SetIndex("Names");
  store_.MoveFirst();
  if (store_.Damaged()) {
    result_.end = RunEnd::FileDamaged;
    return result_;
  }
  if (store_.AtEnd() || store_.Retrieve(card_) != StoreResult::Ok) return result_;  // no card, no label
  if (!PrintOne()) return result_;
  for (;;) {
    std::string key = sv_.pc.keyboard.InKey();
    if (IsLetterKey(key, 'P')) {
      if (IsKey(PauseKey(), kEsc)) return result_;
    }
    store_.MoveNext();
    // A step that met damage does not move: the run ends before the same label prints again.
    if (store_.Damaged()) {
      result_.end = RunEnd::FileDamaged;
      return result_;
    }
    if (store_.AtEnd() || store_.Retrieve(card_) != StoreResult::Ok) return result_;
    if (!PrintOne() || IsKey(key, kEsc)) return result_;
  }
}

// The ready screen; false when the user went back with Esc.
bool ReadyScreen(Console& console, Keyboard& keyboard) {
  console.Cls();
  console.Locate(10, 15);
  console.Print("Be sure labels are aligned. and follow prompts below.");
  console.EndLine();
  console.EndLine();
  console.Locate(14, 11, false);
  console.Print("Be sure printer is on-line - Then press any key to continue");
  console.Locate(16, 22, false);
  console.Print("Press <Esc> to go back to main menu");
  return keyboard.Read().ch != kEsc;
}

RunResult PrintRun(Services& sv, CardStore& store, CardRecord& card) {
  Console& console = sv.pc.console;
  console.Cls();
  console.Locate(24, 30);
  console.Print(" Press 'P' Pause / <Esc> Abort. ");
  console.Locate(12, 10, false);
  console.Print("Now printing labels...");
  if (IsKey(sv.pc.keyboard.InKey(), kEsc)) return {};
  // One label run is one print job, however long the user pauses it.
  PrintJob job(sv.pc.printer, kPort, PrintJob::Begin::Now);
  RunResult result = LabelRun(sv, store, card).PrintAll();
  MsgBoxState waitBox;
  const int row = console.Row(), col = console.Col();
  result.job = job.Finish(sv.pc, [&] {
    console.Locate(14, 1, false);
    MsgBox(sv, waitBox,
           "The printer is still taking the labels. Please wait... Press Esc to stop waiting: the labels are then "
           "not printed.",
           kNoticeWidth, sv.colourScheme);
  });
  if (waitBox.shown) {
    MsgBox(sv, waitBox, "", kNoticeWidth, sv.colourScheme);
    console.Locate(row, col, false);  // the summary goes on where the run left off
  }
  return result;
}

bool RunFailed(const RunResult& result) {
  return result.end != RunEnd::Done || result.job != PrintJob::Outcome::Printed;
}

void ReportRunFailure(Services& sv, const RunResult& result) {
  const std::string printed = std::to_string(result.printed) + " label(s) were printed. Press any key.";
  std::string text;
  if (result.job == PrintJob::Outcome::Refused) {
    text = "The printer did not accept the print job: the labels were not printed. Press any key.";
  } else if (result.job == PrintJob::Outcome::Abandoned) {
    text = "Printing was stopped before the printer had taken the labels: they were not printed. Press any key.";
  } else if (result.end == RunEnd::FileDamaged) {
    text = "The card file is damaged: the cards past the damage cannot be read. " + printed;
  } else {
    text = "The printer is not ready or has stopped. " + printed;
  }
  sv.pc.console.Locate(14, 1, false);
  MsgBoxUntilKey(sv, text, kNoticeWidth, sv.colourScheme);
}

// The summary; true when the user wants the same labels again.
bool AskAgain(Console& console, Keyboard& keyboard, int printed) {
  console.PrintNumber(printed);
  console.Print(" labels were printed.");
  console.EndLine();
  console.EndLine();
  console.Print("Print same label(s) again? (Y/N)");
  console.EndLine();
  return IsLetterKey(KeyText(keyboard.Read()), 'Y');
}

}  // namespace

void PrintLabels(Services& sv, CardStore& store, CardRecord& CardBuffer) {
  Console& console = sv.pc.console;
  if (!ReadyScreen(console, sv.pc.keyboard)) return;
  console.Cls();
  console.Locate(22, 1, false);
  for (;;) {
    const RunResult result = PrintRun(sv, store, CardBuffer);
    if (RunFailed(result)) {
      ReportRunFailure(sv, result);
      return;
    }
    if (!AskAgain(console, sv.pc.keyboard, result.printed)) return;
  }
}

}  // namespace corvane
