// The mailing labels on the scripted host: the printer bytes, the screens, Esc, the pause, the
// repeat question and a printer that is not ready.
#include "reports/mailing_labels.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/card_run_fixture.h"

namespace corvane::testing {
namespace {

const std::string kAdamsLabel = "\r\n ADAMS\r\n9 OAK AVE\r\nSALEM, OR  97301\r\n\r\n\r\n";
const std::string kJonesLabel = "\r\nANN JONES\r\n1 MAIN ST\r\nSPRINGFIELD, IL  62704\r\n\r\n\r\n";

class LabelsTest : public CardRunTest {
 protected:
  void AddJonesAndAdams() {
    Add({"JONES", "ANN", "1 MAIN ST", "SPRINGFIELD", "IL", "62704"});
    Add({"ADAMS", "", "9 OAK AVE", "SALEM", "OR", "97301"});
  }
  // Cards CARD000, CARD001 ... with the label text of the first n of them.
  void AddNumbered(int count) {
    for (int i = 0; i < count; ++i) Add({"CARD" + Number(i), "", "", "TOWN", "ST", "1"});
  }
  static std::string Number(int i) {
    std::string s = std::to_string(i);
    return std::string(3 - s.size(), '0') + s;
  }
  static std::string NumberedLabels(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "\r\n CARD" + Number(i) + "\r\n\r\nTOWN, ST  1\r\n\r\n\r\n";
    return text;
  }
  bool Labels() { return Do([&] { PrintLabels(run.sv, run.store, run.CardBuffer); }); }
  // The number in the summary line " n  labels were printed.", or -1.
  int SummaryCount() const {
    for (int r = 1; r <= kRows; ++r) {
      const std::string row = Text(r);
      const auto at = row.find(" labels were printed.");
      if (at == std::string::npos) continue;
      // " n " follows whatever the cursor was after: "Now printing labels..." when nothing printed.
      const std::string before = row.substr(0, at);
      return std::stoi(before.substr(before.find_last_of(' ', before.size() - 2) + 1));
    }
    return -1;
  }
};

TEST_F(LabelsTest, PrintsOneSixLineLabelPerCardInLastNameOrder) {
  AddJonesAndAdams();
  host.Key(' ');
  host.After(1000).Key('n');
  ASSERT_TRUE(Labels());
  EXPECT_EQ(host.PrinterBytes(0), kAdamsLabel + kJonesLabel);
  EXPECT_EQ(host.PrinterJobsEnded(0), 1);
  EXPECT_EQ(Text(13, 1, 24), " 2  labels were printed.");
  EXPECT_EQ(Text(15, 1, 32), "Print same label(s) again? (Y/N)");
  EXPECT_EQ(run.store.CurrentIndex(), "Names");
  EXPECT_TRUE(run.store.AtEnd());
}

TEST_F(LabelsTest, LabelLinesKeepLeadingBlanksAndDropTrailingOnes) {
  using Lines = std::array<std::string, 6>;
  EXPECT_EQ(LabelLines(MakeCard({"ADAMS", "", "9 OAK AVE", "SALEM", "OR", "97301"})),
            (Lines{"", " ADAMS", "9 OAK AVE", "SALEM, OR  97301", "", ""}));
  EXPECT_EQ(LabelLines(MakeCard({"LEE", " J", "  2 ELM", "", "", ""})), (Lines{"", " J LEE", "  2 ELM", ",   ", "", ""}));
}

// What a card holds never reaches the printer as a control: an escape sequence that clears a
// screen, an OSC title sequence ended by BEL, a form feed and a bare line end in the fields go out as
// the symbols the screen shows for them. The label's own line ends stay CR LF.
TEST_F(LabelsTest, ControlCharactersOfACardArePrintedAsTheScreenShowsThem) {
  Add({"\x1b[2JEVIL", "\x1b]0;owned\x07", "1\fMAIN\rST", "TOWN\x7f", "S\x01", "9"});
  host.Key(' ');
  host.After(1000).Key('n');
  ASSERT_TRUE(Labels());
  const std::string& text = host.PrinterText(0);
  EXPECT_EQ(text, "\r\n\u2190]0;owned\u2022 \u2190[2JEVIL\r\n1\u2640MAIN\u266AST\r\nTOWN\u2302, S\u263A  9\r\n\r\n\r\n");
  std::string controls;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) controls += c;
  }
  EXPECT_EQ(controls, "\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(LabelsTest, ReadyScreenThenTheRunScreenWithTheCardBeingPrinted) {
  AddJonesAndAdams();
  Frame ready{}, printing{};
  host.Check([&](const Frame&) { ready = Now(); });
  host.Key(' ');
  host.After(1000).Check([&](const Frame&) { printing = Now(); });
  host.Key('n');
  ASSERT_TRUE(Labels());
  EXPECT_EQ(FrameRow(ready, 10).substr(14, 53), "Be sure labels are aligned. and follow prompts below.");
  EXPECT_EQ(FrameRow(ready, 14).substr(10, 59), "Be sure printer is on-line - Then press any key to continue");
  EXPECT_EQ(FrameRow(ready, 16).substr(21, 35), "Press <Esc> to go back to main menu");
  // The summary follows the last card shown: JONES's card view is still above it.
  EXPECT_EQ(FrameRow(printing, 4).substr(36, 5), "JONES");
  EXPECT_EQ(FrameRow(printing, 13).substr(0, 24), " 2  labels were printed.");
}

TEST_F(LabelsTest, EscOnTheReadyScreenPrintsNothing) {
  AddJonesAndAdams();
  host.Esc();
  ASSERT_TRUE(Labels());
  EXPECT_EQ(host.PrinterBytes(0), "");
  EXPECT_TRUE(host.ScriptDone());
}

TEST_F(LabelsTest, EscWaitingAtTheStartSkipsThePrinting) {
  AddJonesAndAdams();
  host.Key(' ').Esc();
  host.After(1000).Key('n');
  ASSERT_TRUE(Labels());
  EXPECT_EQ(host.PrinterBytes(0), "");
  EXPECT_EQ(SummaryCount(), 0);
  EXPECT_EQ(Text(12, 10, 46), "Now printing labels... 0  labels were printed.");
  EXPECT_EQ(Text(24, 30, 32), " Press 'P' Pause / <Esc> Abort. ");
}

// The summary counts the labels that went out, not the cards in the file.
TEST_F(LabelsTest, EscDuringPrintingStopsAfterOneMoreLabelAndCountsWhatWasSent) {
  constexpr int kCards = 60;
  AddNumbered(kCards);
  host.Key(' ');
  host.After(150).Esc();  // arrives while the labels are going out: each poll lets a little time pass
  host.After(5000).Key('n');
  ASSERT_TRUE(Labels());
  const int printed = SummaryCount();
  EXPECT_GE(printed, 2);
  EXPECT_LT(printed, kCards);
  EXPECT_EQ(host.PrinterBytes(0), NumberedLabels(printed));
}

TEST_F(LabelsTest, PPausesUntilAKeyAndEscInThePauseStopsAtOnce) {
  constexpr int kCards = 60;
  AddNumbered(kCards);
  std::string pausedLine;
  std::size_t bytesWhilePaused = 0;
  host.Key(' ');
  host.After(150).Key('p');
  host.After(3000).Check([&](const Frame&) {
    pausedLine = FrameRow(Now(), 24).substr(29, 40);
    bytesWhilePaused = host.PrinterBytes(0).size();
  });
  host.Key(' ');  // resumes
  host.After(150).Key('P');
  host.After(3000).Esc();  // aborts from the pause
  host.After(3000).Key('n');
  ASSERT_TRUE(Labels());
  EXPECT_EQ(pausedLine, " Paused: any key resumes / <Esc> Abort. ");
  const int printed = SummaryCount();
  EXPECT_GT(printed, 0);
  EXPECT_LT(printed, kCards);
  EXPECT_LT(bytesWhilePaused, host.PrinterBytes(0).size());
  EXPECT_EQ(host.PrinterBytes(0), NumberedLabels(printed));
}

TEST_F(LabelsTest, YesPrintsTheSameLabelsAgainWithoutTheReadyScreen) {
  AddJonesAndAdams();
  int readyScreens = 0;
  host.Key(' ');
  host.After(1000).Check([&](const Frame&) { readyScreens += FrameHas(Now(), "Be sure printer is on-line"); });
  host.Key('y');
  host.After(1000).Check([&](const Frame&) { readyScreens += FrameHas(Now(), "Be sure printer is on-line"); });
  host.Key('N');
  ASSERT_TRUE(Labels());
  EXPECT_EQ(host.PrinterBytes(0), kAdamsLabel + kJonesLabel + kAdamsLabel + kJonesLabel);
  EXPECT_EQ(host.PrinterJobsEnded(0), 2);
  EXPECT_EQ(readyScreens, 0);
}

TEST_F(LabelsTest, EmptyFilePrintsNothingAndCountsNothing) {
  run.CardBuffer = MakeCard({"UNSAVED"});
  host.Key(' ');
  host.After(1000).Key('n');
  ASSERT_TRUE(Labels());
  EXPECT_EQ(host.PrinterBytes(0), "");
  EXPECT_EQ(SummaryCount(), 0);
}

struct PrinterFailureCase {
  const char* name;
  int acceptedBytes;  // -1: not ready from the start
  int labelsPrinted;
  friend void PrintTo(const PrinterFailureCase& c, std::ostream* os) { *os << c.name; }
};

class LabelsPrinterFailureTest : public LabelsTest, public ::testing::WithParamInterface<PrinterFailureCase> {};

TEST_P(LabelsPrinterFailureTest, IsReportedAndTheMenuReturns) {
  const PrinterFailureCase& c = GetParam();
  AddJonesAndAdams();
  if (c.acceptedBytes < 0) {
    host.SetPrinterStatus(0, printer_status::kTimeOut | printer_status::kIoError);
  } else {
    host.FailPrinterAfter(0, c.acceptedBytes, printer_status::kPaperOut | printer_status::kIoError);
  }
  std::string notice;
  host.Key(' ');
  NoteScreen(notice, 1000);
  host.Key(' ');  // dismisses the notice
  ASSERT_TRUE(Labels());
  EXPECT_NE(notice.find("The printer is not ready or has stopped."), std::string::npos);
  EXPECT_NE(notice.find(std::to_string(c.labelsPrinted) + " label(s) were printed."), std::string::npos);
  EXPECT_FALSE(ScreenHas("Print same label(s) again?"));
  EXPECT_TRUE(host.ScriptDone());
  EXPECT_EQ(host.PrinterJobsEnded(0), 1);
}

INSTANTIATE_TEST_SUITE_P(Printer, LabelsPrinterFailureTest,
                         ::testing::Values(PrinterFailureCase{"NotReady", -1, 0},
                                           PrinterFailureCase{"FailsInTheSecondLabel", static_cast<int>(kAdamsLabel.size()) + 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three quick spaces: the first starts the run, and the others, typed before the notice was up,
// are no answer to it. The notice stays until a key comes once it shows.
TEST_F(LabelsTest, KeysTypedAheadDoNotTakeThePrinterNoticeAway) {
  AddJonesAndAdams();
  host.SetPrinterStatus(0, printer_status::kTimeOut | printer_status::kIoError);
  host.Type("   ");
  std::string notice;
  NoteScreen(notice, 1000);
  host.Key(' ');
  ASSERT_TRUE(Labels());
  EXPECT_NE(notice.find("The printer is not ready or has stopped."), std::string::npos) << notice;
  EXPECT_TRUE(host.ScriptDone());
}

// The printer port writes to the destination a real file names, as CORVANE_LPT1 does.
TEST_F(LabelsTest, LabelsReachARealFileExactly) {
  AddJonesAndAdams();
  const std::string file = (cwd.path() / "labels.txt").string();
  host.SetPrinterDestination(0, file);
  host.Key(' ');
  host.After(1000).Key('n');
  ASSERT_TRUE(Labels());
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), kAdamsLabel + kJonesLabel);
}

// A spooler command that takes every byte and then fails: the failure shows only when the job
// ends, and the labels must not be reported as printed.
TEST_F(LabelsTest, APrintJobThatTheSpoolerRefusesIsReported) {
  AddJonesAndAdams();
  host.SetPrinterDestination(0, "|cat >/dev/null; exit 1");
  std::string notice;
  host.Key(' ');
  NoteScreen(notice, 1000);
  host.Key(' ');  // dismisses the notice
  ASSERT_TRUE(Labels());
  EXPECT_NE(notice.find("The printer did not accept the print"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("labels were printed."), std::string::npos) << notice;
  EXPECT_FALSE(ScreenHas("Print same label(s) again?"));
  EXPECT_TRUE(host.ScriptDone());
}

// A spooler sees one job per label run, even when the user pauses longer than the printer's idle
// time; answering Y starts the next job.
TEST_F(LabelsTest, ARunIsOneJobHoweverLongItPauses) {
  constexpr int kCards = 60;
  AddNumbered(kCards);
  const std::string file = (cwd.path() / "jobs.txt").string();
  host.SetPrinterDestination(0, "|cat >> '" + file + "'; echo '=== END' >> '" + file + "'");
  host.Key(' ');
  host.After(150).Key('p');
  host.After(20000).Key(' ');  // resumes well past the idle time
  host.After(30000).Key('y');
  host.After(30000).Key('n');
  ASSERT_TRUE(Labels());
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string end = "=== END\n";
  EXPECT_EQ(bytes.str(), NumberedLabels(kCards) + end + NumberedLabels(kCards) + end);
}

// --- print jobs that are not taken at once -----------------------------------------------------

// A screen's text as one line, the frames' lines and the blanks between the words each one blank,
// so that a phrase a box wrapped can be found whole.
std::string Flat(const std::string& screen) {
  std::string flat;
  for (char c : screen) {
    const bool blank = c == ' ' || c == '\n' || static_cast<unsigned char>(c) >= 0xB3;  // frames and shadows
    if (blank && (flat.empty() || flat.back() == ' ')) continue;
    flat += blank ? ' ' : c;
  }
  return flat;
}

// A spooler command still taking the job when the run ends is waited for, with a notice on the
// screen; once it has taken the job the summary follows as usual.
TEST_F(LabelsTest, AJobStillBeingTakenIsWaitedForWithANoticeThenTheSummary) {
  AddJonesAndAdams();
  host.SetPrinterJobEnd(0, 5000, false);
  std::string waiting, summary;
  host.Key(' ');
  NoteScreen(waiting, 1000);
  NoteScreen(summary, 8000);
  host.Key('n');
  ASSERT_TRUE(Labels());
  EXPECT_NE(Flat(waiting).find("The printer is still taking the labels."), std::string::npos) << waiting;
  EXPECT_NE(Flat(waiting).find("Press Esc to stop waiting"), std::string::npos) << waiting;
  EXPECT_NE(Flat(summary).find(" 2 labels were printed. Print same label(s) again? (Y/N)"), std::string::npos) << summary;
  EXPECT_EQ(Flat(summary).find("still taking"), std::string::npos) << summary;
  EXPECT_EQ(host.PrinterJobsAbandoned(0), 0);
  EXPECT_TRUE(host.ScriptDone());
}

// A job that the spooler refuses after a while, and one that never ends until the user presses Esc:
// neither is reported as printed, however many labels went into it.
struct SlowJobCase {
  const char* name;
  bool refuse;
  std::int64_t runMs;
  bool esc;
  const char* notice;
  friend void PrintTo(const SlowJobCase& c, std::ostream* os) { *os << c.name; }
};

class LabelsSlowJobTest : public LabelsTest, public ::testing::WithParamInterface<SlowJobCase> {};

TEST_P(LabelsSlowJobTest, IsReportedAsNotPrintedWhenItWasNotTaken) {
  const SlowJobCase& c = GetParam();
  AddJonesAndAdams();
  host.SetPrinterJobEnd(0, c.runMs, c.refuse);
  std::string waiting, notice;
  host.Key(' ');
  NoteScreen(waiting, 1000);
  if (c.esc) host.Esc();
  NoteScreen(notice, 5000);
  host.Key(' ');  // dismisses the notice
  ASSERT_TRUE(Labels());
  EXPECT_NE(Flat(waiting).find("The printer is still taking the labels."), std::string::npos) << waiting;
  EXPECT_NE(Flat(notice).find(c.notice), std::string::npos) << notice;
  EXPECT_NE(Flat(notice).find("not printed"), std::string::npos) << notice;
  EXPECT_EQ(Flat(notice).find("labels were printed."), std::string::npos) << notice;
  EXPECT_FALSE(ScreenHas("Print same label(s) again?"));
  EXPECT_EQ(host.PrinterJobsAbandoned(0), c.esc ? 1 : 0);
  EXPECT_TRUE(host.ScriptDone());
}

INSTANTIATE_TEST_SUITE_P(Jobs, LabelsSlowJobTest,
                         ::testing::Values(SlowJobCase{"Refused", true, 3000, false, "The printer did not accept the print"},
                                           SlowJobCase{"NeverEndsAndEscStopsTheWait", false, 3'600'000, true,
                                                       "Printing was stopped before the"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Spooler commands that refuse the job at once, before or while the labels go in: |false, and the
// default printer without a print server or a default destination (lp says so and exits 1). The
// labels are not printed, and the run says so.
class LabelsRefusingCommandTest : public LabelsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LabelsRefusingCommandTest, IsReportedAsNotPrinted) {
  const std::string lp = (cwd.path() / "lp").string();
  {
    std::ofstream script(lp);
    script << "#!/bin/sh\necho 'lp: Error - No default destination.' >&2\nexit 1\n";
  }
  std::filesystem::permissions(lp, std::filesystem::perms::owner_all);
  for (int i = 0; i < 40; ++i) Add({"CARD" + Number(i), "", "1 MAIN ST", "TOWN", "ST", "1"});
  host.SetPrinterDestination(0, std::string(GetParam()) == "lp" ? "|" + lp : GetParam());
  std::string notice;
  host.Key(' ');
  NoteScreen(notice, 1000);
  host.Key(' ');
  ASSERT_TRUE(Labels());
  EXPECT_NE(Flat(notice).find("The printer did not accept the print"), std::string::npos) << notice;
  EXPECT_EQ(Flat(notice).find("label(s) were printed"), std::string::npos) << notice;
  EXPECT_TRUE(host.ScriptDone());
}

INSTANTIATE_TEST_SUITE_P(Commands, LabelsRefusingCommandTest, ::testing::Values("|false", "lp"),
                         [](const auto& info) { return std::string(info.param[0] == '|' ? "False" : "LpWithNoDestination"); });

// A label run that steps into a damaged page of the last-name index ends there with the count of
// the labels before it, never printing one label again and again.
TEST_F(LabelsTest, ARunThatMeetsADamagedPageEndsThereAndSaysSo) {
  AddNames(600);
  DamageTheFileAt("NAME0300");
  std::string notice;
  host.Key(' ');
  NoteScreen(notice, 60000);  // past the run: a key during it is taken by the run
  host.Key(' ');
  ASSERT_TRUE(Labels());
  EXPECT_NE(Flat(notice).find("The card file is damaged: the cards past the damage cannot be read."), std::string::npos)
      << notice;
  int labels = 0;
  for (std::size_t at = host.PrinterBytes(0).find("NAME"); at != std::string::npos;
       at = host.PrinterBytes(0).find("NAME", at + 1))
    ++labels;
  EXPECT_GT(labels, 0);
  EXPECT_LT(labels, 300);
  EXPECT_NE(Flat(notice).find(std::to_string(labels) + " label(s) were printed."), std::string::npos) << notice;
  EXPECT_TRUE(host.ScriptDone());
}

// A FIFO that nobody reads stands for a printer that is off: the run does not hang in the open, and
// the printer is reported not ready with nothing printed.
TEST_F(LabelsTest, AFifoNobodyReadsIsAPrinterThatIsNotReady) {
  AddJonesAndAdams();
  const std::string fifo = (cwd.path() / "lpt1").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  host.SetPrinterDestination(0, fifo);
  std::string notice;
  host.Key(' ');
  NoteScreen(notice, 1000);
  host.Key(' ');
  ASSERT_TRUE(Labels());
  EXPECT_NE(Flat(notice).find("The printer is not ready or has stopped."), std::string::npos) << notice;
  EXPECT_NE(Flat(notice).find("0 label(s) were printed."), std::string::npos) << notice;
  EXPECT_TRUE(host.ScriptDone());
}

}  // namespace
}  // namespace corvane::testing
