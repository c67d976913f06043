// The calculator on a scripted PC: the tape on screen and on paper, the adding-machine rules, the
// error tune, scrolling, the printer toggle and a printer that fails, and the screen and cursor put
// back exactly when it closes, also when it pops up from its hot key over other work.
#include "accessories/calculator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/services_fixture.h"
#include "support/test_run.h"
#include "support/temp_folder.h"
#include "support/screen_picture.h"

namespace corvane {
namespace {

using testing::FrameRow;
using testing::ServicesRun;

// The system's window: rows 5-22, columns 30-51, light green on blue.
constexpr int kTop = 5, kLeft = 30, kBottom = kTop + 17, kRight = kLeft + 21;
constexpr int kAttr = 0x1A;
constexpr int kOpCol = kLeft + 3, kNumberCol = kLeft + 5, kTotalCol = kLeft + 4;
constexpr int kFirstRow = kTop + 2;

const std::string kPrinterOff = "\xB5 F7 for Printer \xC6";
const std::string kPrinterOn = "\xCD\xCD\xCD\xCD\xCD\xB5 Print \xC6\xCD\xCD\xCD\xCD\xCD";
const std::string kPrinterWait = "\xB5 Turn printer on \xC6";
const std::string kEndPrompt = "\xB5(A)nother / (Q)uit\xC6";
const std::string kProbe = " \b";  // the printer test's blank and backspace

std::string Sub(const Frame& f, int row, int col, int length) {
  return FrameRow(f, row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(length));
}
std::uint8_t AttrOf(const Frame& f, int row, int col) {
  return CellAttr(f.cells[static_cast<std::size_t>((row - 1) * kColumns + col - 1)]);
}
// The 14 total columns of a row, and the 13 number columns.
std::string Total(const Frame& f, int row) { return Sub(f, row, kTotalCol, 14); }
std::string Number(const Frame& f, int row) { return Sub(f, row, kNumberCol, 13); }
char Op(const Frame& f, int row) { return Sub(f, row, kOpCol, 1)[0]; }

std::string Pad(std::string_view text, std::size_t width) {
  return std::string(width - text.size(), ' ') + std::string(text);
}

class CalculatorTest : public ::testing::Test {
 protected:
  CalculatorTest() {
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) {
        run.Put(r, c, MakeCell(static_cast<std::uint8_t>('a' + (r * 3 + c) % 26), static_cast<std::uint8_t>(r + c * 5)));
      }
    }
    run.pc.video.SetCursorShape(6, 7);
    run.pc.console.Locate(3, 9, true);
  }

  // A check that keeps the screen as presented when the calculator next waits.
  ScriptedHost& Snap() {
    return run.host.Check([this](const Frame& f) { shots.push_back(f); });
  }
  void Calc() { Calculator(run.services, kTop, kLeft, 10, 9); }
  std::vector<Cell> Page() const {
    const auto& cells = run.pc.video.PageCells(0);
    return {cells.begin(), cells.end()};
  }
  void ExpectTune(std::size_t times) {
    const auto& tones = run.host.Tones();
    ASSERT_EQ(tones.size(), 2 * times);
    for (std::size_t i = 0; i < tones.size(); i += 2) {
      EXPECT_EQ(tones[i].hz, 311);
      EXPECT_EQ(tones[i + 1].hz, 247);
      EXPECT_EQ(tones[i].ms, 125);
    }
  }
  // The page and the cursor are as before the call.
  void ExpectPutBack(const std::vector<Cell>& before) {
    EXPECT_EQ(Page(), before);
    EXPECT_EQ(run.pc.console.Row(), 3);
    EXPECT_EQ(run.pc.console.Col(), 9);
    EXPECT_TRUE(run.pc.video.CursorVisible());
    EXPECT_EQ(run.pc.video.CursorStart(), 6);
    EXPECT_EQ(run.pc.video.CursorEnd(), 7);
  }

  ServicesRun run;
  std::vector<Frame> shots;
};

TEST_F(CalculatorTest, OpensFramedWindowWithTitle) {
  Snap().Key('q').Esc();
  Calc();
  ASSERT_EQ(shots.size(), 1u);
  const Frame& f = shots[0];
  EXPECT_TRUE(testing::ShowsPicture(f.cells, kTop, kLeft, {
      "╔═══╡ Calculator ╞═══╗",
      "║                    ║",
  }));
  EXPECT_TRUE(testing::ShowsPicture(f.cells, kBottom, kLeft, {"╚═╡ F7 for Printer ╞═╝"}));
  for (int r = kTop; r <= kBottom; ++r) {
    for (int c = kLeft; c <= kRight; ++c) {
      if (r == kFirstRow && c >= kNumberCol && c < kNumberCol + 13) {
        EXPECT_EQ(AttrOf(f, r, c), 112) << r << "," << c;  // the entry field, black on white
      } else {
        EXPECT_EQ(AttrOf(f, r, c), kAttr) << r << "," << c;
      }
    }
  }
  // The field waits with the overwrite cursor on its first cell; the screen beside it is untouched.
  EXPECT_TRUE(f.cursorVisible);
  EXPECT_EQ(f.cursorRow, kFirstRow - 1);
  EXPECT_EQ(f.cursorCol, kNumberCol - 1);
  EXPECT_EQ(f.cursorStart, 7);
  EXPECT_EQ(f.cursorEnd, 7);
  EXPECT_EQ(f.cells[(kTop - 1) * kColumns + kLeft - 2], run.At(kTop, kLeft - 1));
}

TEST_F(CalculatorTest, AddsTwoNumbersOnTheTape) {
  const std::vector<Cell> before = Page();
  run.host.Type("12.5+7.25");
  Snap();
  run.host.Enter();
  Snap().Key('Q');
  Calc();
  ASSERT_EQ(shots.size(), 2u);
  // While 7.25 is typed: the first number stands as a total, the operator beside the field.
  EXPECT_EQ(Total(shots[0], kFirstRow), Pad("12.50", 14));
  EXPECT_EQ(Op(shots[0], kFirstRow), ' ');
  EXPECT_EQ(Op(shots[0], kFirstRow + 1), '+');
  EXPECT_EQ(Number(shots[0], kFirstRow + 1), "7.25         ");
  // At the end prompt.
  const Frame& f = shots[1];
  EXPECT_EQ(Sub(f, kFirstRow, kOpCol, 15), " " + Pad("12.50", 14));
  EXPECT_EQ(Sub(f, kFirstRow + 1, kOpCol, 15), "+ " + Pad("7.25", 13));
  EXPECT_EQ(Sub(f, kFirstRow + 2, kOpCol, 15), "=" + Pad("19.75", 14));
  EXPECT_EQ(Sub(f, kFirstRow + 3, kLeft + 1, 20), std::string(20, ' '));
  EXPECT_EQ(Sub(f, kBottom, kLeft + 1, 20), kEndPrompt);
  EXPECT_FALSE(f.cursorVisible);
  for (int r = kFirstRow; r <= kFirstRow + 2; ++r) {
    for (int c = kLeft + 2; c <= kLeft + 19; ++c) EXPECT_EQ(AttrOf(f, r, c), kAttr) << r << "," << c;
  }
  EXPECT_TRUE(run.host.Tones().empty());
  ExpectPutBack(before);
  EXPECT_TRUE(run.host.PrinterBytes().empty());
  EXPECT_EQ(run.host.PrinterJobsEnded(), 0);
}

TEST_F(CalculatorTest, PrintsTheTapeColumnByColumn) {
  run.host.Extended(scan::kF7);
  Snap().Type("12.5+7.25").Enter();
  Snap().Key('q');
  Calc();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(Sub(shots[0], kBottom, kLeft + 2, 19), kPrinterOn);
  EXPECT_EQ(Sub(shots[1], kBottom, kLeft + 1, 20), kEndPrompt);
  const std::string expected = kProbe +
                               std::string(11, ' ') + "        12.50\r\n" +
                               std::string(8, ' ') + "  " + "         12.50 *\r\n" +
                               std::string(8, ' ') + "+" + "  " + "         7.25\r\n" +
                               std::string(8, ' ') + "= " + "         19.75 *\r\n";
  EXPECT_EQ(run.host.PrinterBytes(), expected);
  // The same by columns (1-based), past the probe.
  std::vector<std::string> lines;
  std::string rest = run.host.PrinterBytes().substr(kProbe.size());
  for (auto end = rest.find("\r\n"); end != std::string::npos; end = rest.find("\r\n")) {
    lines.push_back(rest.substr(0, end));
    rest.erase(0, end + 2);
  }
  ASSERT_EQ(lines.size(), 4u);
  auto at = [&](int line, int from, int to) { return lines[static_cast<std::size_t>(line)].substr(from - 1, to - from + 1); };
  EXPECT_EQ(at(0, 20, 24), "12.50");
  EXPECT_EQ(at(1, 9, 10), "  ");
  EXPECT_EQ(at(1, 20, 26), "12.50 *");
  EXPECT_EQ(at(2, 9, 9), "+");
  EXPECT_EQ(at(2, 21, 24), "7.25");
  EXPECT_EQ(lines[2].size(), 24u);
  EXPECT_EQ(at(3, 9, 10), "= ");
  EXPECT_EQ(at(3, 20, 26), "19.75 *");
  EXPECT_EQ(run.host.PrinterJobsEnded(), 1);  // one session, one print job
}

TEST_F(CalculatorTest, ATapeIsOneJobHoweverLongTheUserPauses) {
  const testing::TempFolder dir("corvane-tape");
  const std::string file = dir.File("tape.txt");
  run.host.SetPrinterDestination(0, "|cat >> " + file + "; echo END >> " + file);
  run.host.Extended(scan::kF7);
  run.host.Type("12.5+").After(60000).Type("7.25").Enter().Key('q');
  Calc();
  std::ifstream in(file, std::ios::binary);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(printed.find("19.75"), std::string::npos);
  EXPECT_EQ(printed.find("END"), printed.size() - 4) << printed;  // one job, ended at the close
}

// The inside of the window as one text, row after row, each row's blanks at its ends dropped.
std::string Inside(const Frame& f) {
  std::string text;
  for (int r = kTop + 1; r <= kBottom - 1; ++r) {
    std::string row = Sub(f, r, kLeft + 1, 20);
    row.erase(0, row.find_first_not_of(' ') == std::string::npos ? row.size() : row.find_first_not_of(' '));
    row.erase(row.find_last_not_of(' ') + 1);
    if (!row.empty()) text += (text.empty() ? "" : " ") + row;
  }
  return text;
}

// The tape's job is over only when the printer has taken it: a spooler command still taking it is
// waited for with the window saying so, and the window closes once it is taken, with nothing to
// acknowledge.
TEST_F(CalculatorTest, ATapeStillBeingTakenIsWaitedForInTheWindow) {
  const std::vector<Cell> before = Page();
  run.host.SetPrinterJobEnd(0, 3000, false);
  run.host.Extended(scan::kF7);
  run.host.Type("12.5+7.25").Enter().Key('q');
  run.host.After(1000);
  Snap();
  run.host.After(ScriptedHost::kFarOffMs).Key(' ');  // never reached: the window closes by itself
  Calc();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(Inside(shots[0]), "Waiting for the printer to take the tape... Esc: stop waiting");
  EXPECT_EQ(run.host.PrinterJobsAbandoned(), 0);
  EXPECT_EQ(run.host.ScriptLeft(), 1u);
  ExpectPutBack(before);
}

// A tape the printer did not take, refused by the spooler or given up with Esc while it was being
// taken, is told inside the window before it closes; the calculator then waits for a key, and keys
// typed before the notice do not pass it unseen.
TEST_F(CalculatorTest, ATapeThatWasNotTakenIsToldBeforeTheWindowCloses) {
  struct Case {
    const char* name;
    bool refuse;
    bool esc;
    const char* told;
  };
  for (const Case& c : {Case{"refused", true, false, "The printer did not take the tape: it was NOT printed. Press any key."},
                        Case{"abandoned", false, true, "Printing stopped: the tape was NOT printed. Press any key."}}) {
    SCOPED_TRACE(c.name);
    ServicesRun fresh;
    fresh.host.SetPrinterJobEnd(0, c.esc ? 3'600'000 : 2000, c.refuse);
    fresh.host.Extended(scan::kF7);
    fresh.host.Type("1+2").Enter().Key('q');
    if (c.esc) fresh.host.After(1000).Esc();
    fresh.host.Key('x');  // typed ahead of the notice: dropped
    std::vector<Frame> seen;
    fresh.host.After(5000).Check([&](const Frame& f) { seen.push_back(f); });
    fresh.host.Key(' ');
    Calculator(fresh.services, kTop, kLeft, 10, 9);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(Inside(seen[0]), c.told);
    EXPECT_TRUE(fresh.host.ScriptDone());
    EXPECT_EQ(fresh.host.PrinterJobsAbandoned(), c.esc ? 1 : 0);
  }
}

TEST_F(CalculatorTest, DivisionByZeroShowsInfinityAndAnotherClearsTheTape) {
  run.host.Extended(scan::kF7).Type("10/0").Enter();
  Snap().Key('a');
  Snap().Type("3+4").Enter();
  Snap().Esc();
  Calc();
  ASSERT_EQ(shots.size(), 3u);
  const std::string infinity = std::string(13, ' ') + "\xEC";
  EXPECT_EQ(Sub(shots[0], kFirstRow + 2, kOpCol, 15), "=" + infinity);
  // Another: the inside is blank, the frame offers the printer again, a new tape begins on the
  // first row.
  for (int r = kTop + 1; r <= kBottom - 1; ++r) {
    const std::string inside = Sub(shots[1], r, kLeft + 1, 20);
    if (r == kFirstRow) {
      EXPECT_EQ(inside.substr(0, 4) + inside.substr(17), std::string(7, ' '));
    } else {
      EXPECT_EQ(inside, std::string(20, ' ')) << r;
    }
  }
  EXPECT_EQ(Sub(shots[1], kBottom, kLeft + 1, 20), "\xCD\xB5 F7 for Printer \xC6\xCD");
  EXPECT_EQ(Sub(shots[2], kFirstRow + 2, kOpCol, 15), "=" + Pad("7.00", 14));
  // On paper: the infinity sign stands for the total, and printing went on after Another.
  const std::string& paper = run.host.PrinterBytes();
  EXPECT_NE(paper.find(std::string(8, ' ') + "= " + infinity + "\r\n"), std::string::npos) << paper;
  EXPECT_NE(paper.find(std::string(8, ' ') + "= " + "          7.00 *\r\n"), std::string::npos) << paper;
  EXPECT_EQ(run.host.PrinterJobsEnded(), 1);
}

TEST_F(CalculatorTest, EnterOnTheFirstNumberTakesOneMoreEntry) {
  run.host.Type("5").Enter();
  Snap().Type("99").Key('-');
  Snap().Key('Q');
  Calc();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(Op(shots[0], kFirstRow + 1), '=');
  EXPECT_EQ(Sub(shots[0], kBottom, kLeft + 1, 20).substr(0, 2), "\xCD\xB5");  // still entering
  EXPECT_EQ(Sub(shots[1], kFirstRow + 1, kOpCol, 15), "= " + Pad("99.00", 13));
  EXPECT_EQ(Sub(shots[1], kFirstRow + 2, kOpCol, 15), "=" + Pad("5.00", 14));  // the total again
  EXPECT_EQ(Sub(shots[1], kBottom, kLeft + 1, 20), kEndPrompt);
}

TEST_F(CalculatorTest, EqualsKeyEndsTheCalculation) {
  run.host.Type("6*7=2");
  Snap().Enter();
  Snap().Key('q');
  Calc();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(Sub(shots[0], kFirstRow + 2, kOpCol, 15), "=" + Pad("42.00", 14));
  EXPECT_EQ(Op(shots[0], kFirstRow + 3), '=');
  EXPECT_EQ(Sub(shots[1], kFirstRow + 4, kOpCol, 15), "=" + Pad("42.00", 14));
  EXPECT_EQ(Sub(shots[1], kBottom, kLeft + 1, 20), kEndPrompt);
}

TEST_F(CalculatorTest, ElevenNinesRefusedAndTenThousandMillionShownWithPerCent) {
  run.host.Type("1+99999999999").Enter();
  Snap().Extended(scan::kHome).Type("10000000000").Enter();
  Snap().Key('Q');
  Calc();
  ASSERT_EQ(shots.size(), 2u);
  ExpectTune(1);
  // The field stays open with the refused number in it.
  EXPECT_EQ(Number(shots[0], kFirstRow + 1), "99999999999  ");
  EXPECT_EQ(Sub(shots[0], kBottom, kLeft + 1, 20).substr(0, 2), "\xCD\xB5");
  EXPECT_TRUE(shots[0].cursorVisible);
  EXPECT_EQ(Sub(shots[1], kFirstRow + 1, kNumberCol, 15), "%10000000000.00");
  EXPECT_EQ(Sub(shots[1], kFirstRow + 2, kOpCol, 15), "=" + Pad("10000000001.00", 14));
}

TEST_F(CalculatorTest, FirstNumberWiderThanItsPictureLeavesNothingBesideItsTotal) {
  run.host.Type("10000000000").Enter();
  Snap().Key('\x1b');
  Calc();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(Sub(shots[0], kFirstRow, kLeft, 22), "\xBA   10000000000.00   \xBA");
}

TEST_F(CalculatorTest, NegativeTotalTakesOnePositionForItsSign) {
  run.host.Type("0-5").Enter();
  Snap().Key('Q');
  Calc();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(Total(shots[0], kFirstRow + 2), "         -5.00");
  EXPECT_TRUE(run.host.Tones().empty());
}

TEST_F(CalculatorTest, TooLargeTotalsShowPerCentSignsAndKeepTheirValue) {
  const std::string perCent(14, '%');
  run.host.Type("9999999999*9999999999+");
  Snap().Type("1").Enter();
  Snap().Key('Q');
  Calc();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(Sub(shots[0], kFirstRow + 2, kOpCol, 15), "=" + perCent);
  EXPECT_EQ(Op(shots[0], kFirstRow + 3), '+');
  EXPECT_EQ(Sub(shots[1], kFirstRow + 4, kOpCol, 15), "=" + perCent);
  ExpectTune(2);
}

// Far below zero the picture would need more than the 14 columns and run over the frame and the
// screen beside the window, where closing could not put it back.
TEST_F(CalculatorTest, HugeNegativeTotalStaysInsideTheFrame) {
  const std::vector<Cell> before = Page();
  run.host.Type("0-9999999999*9999999999").Enter();
  Snap().Key('Q');
  Calc();
  ASSERT_EQ(shots.size(), 1u);
  const int row = kFirstRow + 4;
  EXPECT_EQ(Sub(shots[0], row, kLeft, 22), "\xBA  =" + std::string(14, '%') + "   \xBA");
  EXPECT_EQ(shots[0].cells[(row - 1) * kColumns + kRight], before[(row - 1) * kColumns + kRight]);
  ExpectTune(1);
}

TEST_F(CalculatorTest, EighthNumberIsTheLastRowThenTheTapeScrolls) {
  run.host.Type("1+1+1+1+1+1+1+8");
  Snap().Key('+');
  Snap().Type("2").Enter();
  Snap().Key('Q');
  Calc();
  ASSERT_EQ(shots.size(), 3u);
  // The eighth number is entered on bottom - 2; its total will stand on bottom - 1.
  EXPECT_EQ(Op(shots[0], kBottom - 2), '+');
  EXPECT_EQ(Number(shots[0], kBottom - 2), "8            ");
  EXPECT_EQ(Sub(shots[0], kBottom - 3, kOpCol, 15), "=" + Pad("7.00", 14));
  // The operator after it scrolled the inside up by two rows.
  const Frame& s = shots[1];
  EXPECT_EQ(Sub(s, kBottom - 4, kOpCol, 15), "+ " + Pad("8.00", 13));
  EXPECT_EQ(Sub(s, kBottom - 3, kOpCol, 15), "=" + Pad("15.00", 14));
  EXPECT_EQ(Op(s, kBottom - 2), '+');
  EXPECT_EQ(Number(s, kBottom - 2), std::string(13, ' '));
  EXPECT_EQ(Sub(s, kBottom - 1, kLeft + 1, 20), std::string(20, ' '));
  EXPECT_EQ(Sub(s, kFirstRow, kOpCol, 15), "=" + Pad("2.00", 14));  // the first total scrolled away
  EXPECT_EQ(Sub(s, kTop + 1, kLeft + 1, 20), std::string(20, ' '));
  EXPECT_EQ(Sub(s, kBottom, kLeft, 1), "\xC8");  // the frame stays
  EXPECT_EQ(Sub(s, kTop + 1, kLeft, 1), "\xBA");
  // Later numbers keep to bottom - 2.
  EXPECT_EQ(Sub(shots[2], kBottom - 2, kOpCol, 15), "+ " + Pad("2.00", 13));
  EXPECT_EQ(Sub(shots[2], kBottom - 1, kOpCol, 15), "=" + Pad("17.00", 14));
}

TEST_F(CalculatorTest, QuitKeysPutScreenAndCursorBackExactly) {
  for (const char key : {'Q', 'q', '\x1b'}) {
    const std::vector<Cell> before = Page();
    run.host.Type("12.5+7.25").Enter().Key('x').Key(key);
    Calc();
    ExpectPutBack(before);
    EXPECT_TRUE(run.host.ScriptDone()) << key;
  }
}

TEST_F(CalculatorTest, EscInTheFieldClosesAtOnce) {
  const std::vector<Cell> before = Page();
  run.host.Type("12.5+7").Esc();
  Calc();
  ExpectPutBack(before);
}

TEST_F(CalculatorTest, OtherKeysAtTheEndPromptAreIgnored) {
  run.host.Type("1").Enter().Type("2").Enter().Type("x1+").Key('\r');
  Snap().Key('q');
  Calc();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(Sub(shots[0], kBottom, kLeft + 1, 20), kEndPrompt);
}

TEST_F(CalculatorTest, F7DropsTheDigitsTypedBeforeIt) {
  run.host.Type("12").Extended(scan::kF7);
  Snap().Type("3").Enter().Enter().Key('q');
  Calc();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(Number(shots[0], kFirstRow), std::string(13, ' '));
  EXPECT_EQ(run.host.PrinterBytes().substr(kProbe.size(), 26), std::string(11, ' ') + "         3.00\r\n");
}

TEST_F(CalculatorTest, F7TwiceTurnsPrintingOff) {
  run.host.Extended(scan::kF7).Extended(scan::kF7);
  Snap().Type("5").Enter().Enter().Key('q');
  Calc();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(Sub(shots[0], kBottom, kLeft + 2, 19), kPrinterOff + "\xCD");
  EXPECT_EQ(run.host.PrinterBytes(), kProbe);
}

TEST_F(CalculatorTest, PrinterNotReadyWaitsUntilAKey) {
  run.host.SetPrinterStatus(0, printer_status::kTimeOut);
  run.host.Extended(scan::kF7).After(2000);
  Snap().Key('x');  // ends the wait: printing stays off
  Snap().Type("5").Enter().Enter().Key('q');
  Calc();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(Sub(shots[0], kBottom, kLeft + 2, 19), kPrinterWait);
  EXPECT_FALSE(shots[0].cursorVisible);
  EXPECT_EQ(Sub(shots[1], kBottom, kLeft + 2, 19), kPrinterWait);  // the waiting text stays
  EXPECT_EQ(Number(shots[1], kFirstRow), std::string(13, ' '));  // the 'x' was taken by the wait
  EXPECT_TRUE(run.host.PrinterBytes().empty());
}

TEST_F(CalculatorTest, PrinterThatBecomesReadyStartsPrinting) {
  run.host.SetPrinterStatus(0, printer_status::kSelected | printer_status::kPaperOut);
  run.host.Extended(scan::kF7).After(1000);
  Snap();
  run.host.Check([this](const Frame&) { run.host.SetPrinterStatus(0, printer_status::kReady); }).After(1000);
  Snap().Type("5").Enter().Enter().Key('q');
  Calc();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(Sub(shots[0], kBottom, kLeft + 2, 19), kPrinterWait);
  EXPECT_EQ(Sub(shots[1], kBottom, kLeft + 2, 19), kPrinterOn);
  EXPECT_EQ(run.host.PrinterBytes().substr(0, kProbe.size() + 26),
            kProbe + std::string(11, ' ') + "         5.00\r\n");
}

TEST_F(CalculatorTest, PrinterFailingMidTapeTurnsPrintingOffAndTheCalculationGoesOn) {
  const std::vector<Cell> before = Page();
  // The probe and the first line go out; the printer then fails.
  run.host.FailPrinterAfter(0, static_cast<int>(kProbe.size()) + 26, printer_status::kIoError | printer_status::kTimeOut);
  run.host.Extended(scan::kF7).Type("12.5+7.25").Enter();
  Snap().Key('Q');
  Calc();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(Sub(shots[0], kFirstRow + 2, kOpCol, 15), "=" + Pad("19.75", 14));
  EXPECT_EQ(Sub(shots[0], kBottom, kLeft + 1, 20), kEndPrompt);
  EXPECT_EQ(run.host.PrinterBytes(), kProbe + std::string(11, ' ') + "        12.50\r\n");
  EXPECT_EQ(run.host.PrinterJobsEnded(), 1);
  ExpectPutBack(before);
}

TEST_F(CalculatorTest, PrinterFailureShowsTheOfferAgainAndF7CanResume) {
  run.host.FailPrinterAfter(0, static_cast<int>(kProbe.size()) + 26, printer_status::kIoError | printer_status::kTimeOut);
  run.host.Extended(scan::kF7).Type("1");
  run.host.Key('+');
  Snap();
  run.host.Check([this](const Frame&) { run.host.SetPrinterStatus(0, printer_status::kReady); });
  run.host.Extended(scan::kF7).Type("2").Enter();
  Snap().Key('q');
  Calc();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(Sub(shots[0], kBottom, kLeft + 2, 18), kPrinterOff);
  EXPECT_EQ(Sub(shots[1], kBottom - 0, kLeft + 1, 20), kEndPrompt);
  const std::string& paper = run.host.PrinterBytes();
  EXPECT_NE(paper.find("          3.00 *\r\n"), std::string::npos) << paper;
  EXPECT_EQ(run.host.PrinterJobsEnded(), 1);
}

// The hot key: F5 pressed while some other work reads the keyboard opens the calculator over it;
// F5 pressed inside the calculator's own field waits until the calculator has closed.
TEST_F(CalculatorTest, HotKeyInsideItsOwnFieldIsHeldBack) {
  const std::vector<Cell> before = Page();
  int opened = 0;
  run.pc.keyboard.Trap(scan::kF5, [&] {
    ++opened;
    Calc();
  });
  run.host.Extended(scan::kF5).Type("4");
  run.host.Extended(scan::kF5);
  Snap().Type("+1").Enter();
  Snap().Key('q');
  Snap().Esc();   // the second calculator, from the press kept for later
  run.host.Key('z');
  KeyStroke got;
  got = run.pc.keyboard.Read();
  EXPECT_EQ(got.ch, 'z');
  EXPECT_EQ(opened, 2);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(Number(shots[0], kFirstRow), "4            ");  // not a second window over the first
  EXPECT_EQ(Sub(shots[1], kFirstRow + 2, kOpCol, 15), "=" + Pad("5.00", 14));
  EXPECT_EQ(Number(shots[2], kFirstRow), std::string(13, ' '));  // a fresh calculator
  ExpectPutBack(before);
}

}  // namespace
}  // namespace corvane
