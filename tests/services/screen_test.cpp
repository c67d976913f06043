// The direct-video services: detection, printing, rectangles, frames, save and restore, scrolls.
#include "services/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/services_fixture.h"

namespace corvane {
namespace {

using testing::ServicesRun;

// --- detection -------------------------------------------------------------------------------------

struct DetectionCase {
  AdapterKind kind;
  int code;
  // Monochrome text memory starts at 0xB000 and colour text memory at 0xB800. This value shows
  // which of the two the services picked for the adapter.
  std::uint16_t segment;
  // Zero stands for no retrace port. In the table below only the CGA has one, 0x3DA, so it is the
  // one kind for which writes wait for the retrace.
  std::uint16_t retracePort;
};

class DetectionTest : public ::testing::TestWithParam<DetectionCase> {};

// The order of the checks matters. VideoSegment and RetracePort only report what is remembered,
// while DisplayType makes the detection happen, so the segment must read 0 first and its real
// value only after DisplayType has run.
TEST_P(DetectionTest, FindsTheAdapterItsSegmentAndRetracePort) {
  const DetectionCase& c = GetParam();
  ServicesRun run(c.kind);
  EXPECT_EQ(run.screen().VideoSegment(), 0) << "nothing is detected before the first screen operation";
  EXPECT_EQ(run.screen().DisplayType(), c.code);
  EXPECT_EQ(run.screen().VideoSegment(), c.segment);
  EXPECT_EQ(run.screen().RetracePort(), c.retracePort);
  EXPECT_EQ(run.screen().DisplayType(), c.code) << "the remembered code";
}

// The codes run from 1 to 11 without a gap. The segment doesn't simply follow the word mono in a
// kind's name: McgaMono and VgaMonoAnalog use 0xB800, while EgaMono and VgaMonoController use
// 0xB000.
INSTANTIATE_TEST_SUITE_P(
    EveryAdapterKind, DetectionTest,
    ::testing::Values(DetectionCase{AdapterKind::Mda, 1, 0xB000, 0}, DetectionCase{AdapterKind::Hercules, 2, 0xB000, 0},
                      DetectionCase{AdapterKind::Cga, 3, 0xB800, 0x3DA},
                      DetectionCase{AdapterKind::EgaMono, 4, 0xB000, 0},
                      DetectionCase{AdapterKind::EgaColour, 5, 0xB800, 0},
                      DetectionCase{AdapterKind::VgaMonoController, 6, 0xB000, 0},
                      DetectionCase{AdapterKind::VgaColour, 7, 0xB800, 0},
                      DetectionCase{AdapterKind::McgaMono, 8, 0xB800, 0},
                      DetectionCase{AdapterKind::McgaColour, 9, 0xB800, 0},
                      DetectionCase{AdapterKind::EgaColourSwitches6, 10, 0xB800, 0},
                      DetectionCase{AdapterKind::VgaMonoAnalog, 11, 0xB800, 0}));

TEST(ScreenDetection, TheFirstScreenOperationDetects) {
  ServicesRun run(AdapterKind::Cga);
  // No query comes before this print, so PrintAt has to detect the adapter itself. The segment and
  // port are checked ahead of DisplayType because that call could do the detection and hide a
  // print that didn't.
  run.screen().PrintAt("x", 1, 1, 7);
  EXPECT_EQ(run.screen().VideoSegment(), 0xB800);
  EXPECT_EQ(run.screen().RetracePort(), 0x3DA);
  EXPECT_EQ(run.screen().DisplayType(), 3);
  EXPECT_EQ(run.CharAt(1, 1), 'x') << "the retrace wait still writes";
}

TEST(ScreenInfo, GetVideoInfoReportsTheMode) {
  struct Case {
    AdapterKind kind;
    int mode;
    int activePage;
  };
  // The VGA case makes page 2 active, so a page number fixed at 0 would be noticed. The MDA case
  // is the one that expects mode 7 instead of 3.
  for (const Case& c : {Case{AdapterKind::VgaColour, 3, 2}, Case{AdapterKind::Cga, 3, 0}, Case{AdapterKind::Mda, 7, 0}}) {
    ServicesRun run(c.kind);
    run.pc.video.SetActivePage(c.activePage);
    // None of the five results can properly be -1, so an output that GetVideoInfo leaves unset
    // fails its check.
    int mode = -1, page = -1, pageBytes = -1, rows = -1, cols = -1;
    run.screen().GetVideoInfo(mode, page, pageBytes, rows, cols);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(page, c.activePage);
    EXPECT_EQ(pageBytes, run.pc.video.RegenLength());
    EXPECT_EQ(rows, 25);
    EXPECT_EQ(cols, 80);
  }
}

TEST(ScreenInfo, MakeAttr) {
  struct Case {
    int fg, bg, attr;
  };
  // A foreground from 16 to 31 means blinking, which is bit 7 of the attribute. For 30 on 4, 30 is
  // 16 + 14, so the result is 128 + 4 * 16 + 14 = 206. The background keeps three bits: 15 on 15
  // gives 7 * 16 + 15 = 127.
  for (const Case& c : {Case{15, 1, 31}, Case{30, 4, 206}, Case{7, 0, 7}, Case{0, 7, 112}, Case{16, 0, 128},
                        Case{15, 15, 127}}) {
    EXPECT_EQ(Screen::MakeAttr(c.fg, c.bg), c.attr) << c.fg << " on " << c.bg;
  }
}

// --- printing --------------------------------------------------------------------------------------

TEST(ScreenPrint, AttributeMinusOneOrLowByteFFWritesCharactersOnly) {
  struct Case {
    int attr;
    int expected;
  };
  // Only the low byte of the attribute counts. 0x1FF ends in FF and therefore keeps the 0x4E
  // already on the screen, while 0x170 is written as 0x70.
  for (const Case& c : {Case{-1, 0x4E}, Case{255, 0x4E}, Case{0x1FF, 0x4E}, Case{0x1E, 0x1E}, Case{0x170, 0x70}}) {
    ServicesRun run;
    run.Fill('.', 0x4E);
    run.screen().PrintAt("Hi", 3, 4, c.attr);
    run.screen().ClearArea(5, 1, 5, 3, c.attr, 0);
    run.screen().DrawBox(7, 1, 9, 3, 1, c.attr);
    // These cells cover the three services called above: two from the print, one from the cleared
    // area, then the corner and the right side of the box.
    for (const auto& [row, col] : {std::pair{3, 4}, {3, 5}, {5, 2}, {7, 1}, {8, 3}}) {
      EXPECT_EQ(run.AttrAt(row, col), c.expected) << "attr " << c.attr << " at " << row << "," << col;
    }
    EXPECT_EQ(run.Text(3, 3, 6), ".Hi.");
    // Clearing with attribute -1 still writes the blanks; only the colours stay. Column 4 lies
    // just outside the area and keeps its dot.
    EXPECT_EQ(run.Text(5, 1, 4), "   .");
  }
}

TEST(ScreenPrint, EmptyTextWritesNothing) {
  ServicesRun run;
  run.Fill('.', 0x07);
  run.screen().PrintAt("", 1, 1, 0x70);
  EXPECT_EQ(run.At(1, 1), MakeCell('.', 0x07));
}

TEST(ScreenPrint, TextPastTheLastColumnGoesOnInTheNextRow) {
  ServicesRun run;
  // Columns 78 to 80 take three characters, and the other two go on at column 1 of row 2.
  run.screen().PrintAt("ABCDE", 1, 78, 7);
  EXPECT_EQ(run.Text(1, 78, 80), "ABC");
  EXPECT_EQ(run.Text(2, 1, 2), "DE");
}

TEST(ScreenPrint, TextPastTheEndOfThePageIsDropped) {
  ServicesRun run;
  // Page 1 is filled first because a third character written past row 25, column 80 would land in
  // the first cell of the next page.
  run.Fill('.', 0x07, 1);
  run.screen().PrintAt("XYZ", 25, 79, 0x1E);
  EXPECT_EQ(run.Text(25, 79, 80), "XY");
  EXPECT_EQ(run.At(1, 1, 1), MakeCell('.', 0x07)) << "the next page is untouched";
}

TEST(ScreenPrint, OffScreenPositionsWriteNothing) {
  ServicesRun run;
  run.Fill('.', 0x07);
  const auto before = run.pc.video.PageCells(0);
  // The first four pairs each break one limit by one: row 0, column 0, row 26 and column 81. A
  // position that starts off the screen drops the whole text instead of being moved to the nearest
  // valid cell.
  for (const auto& [row, col] : {std::pair{0, 1}, {1, 0}, {26, 1}, {1, 81}, {-5, -5}}) {
    run.screen().PrintAt("abc", row, col, 0x70);
  }
  EXPECT_EQ(run.pc.video.PageCells(0), before);
}

// SetCursor counts rows and columns from 0 while the services and the test's read helpers count
// from 1, so each expected cell is one more than the cursor values. The two pages get different
// cursors so that a print using the wrong page's cursor lands in a different cell.
TEST(ScreenPrint, AtTheCursorOfEachPage) {
  ServicesRun run;
  VideoAdapter& video = run.pc.video;
  video.SetCursor(0, 4, 9);  // row 5, column 10
  video.SetCursor(2, 9, 19);  // row 10, column 20
  video.SetActivePage(2);

  run.screen().PrintHere("h", 0x07);  // the active page's cursor, into page 0
  EXPECT_EQ(run.CharAt(10, 20, 0), 'h');
  run.screen().PrintHerePage("p", 0x07, 0);  // page 0's own cursor
  EXPECT_EQ(run.CharAt(5, 10, 0), 'p');
  run.screen().PrintHerePage("m", 0x07, -1);  // the active page
  EXPECT_EQ(run.CharAt(10, 20, 2), 'm');
  // This lands on the cell that just received the m, which also shows that the previous print left
  // the cursor where it was.
  run.screen().PrintHereActive("a", 0x07);
  EXPECT_EQ(run.CharAt(10, 20, 2), 'a');
  run.screen().PrintAt("z", 1, 1, 0x07);  // page 0 whatever page is active
  EXPECT_EQ(run.CharAt(1, 1, 0), 'z');
  EXPECT_NE(run.CharAt(1, 1, 2), 'z');
  run.screen().PrintAtPage("q", 2, 3, 0x07, -1);  // the active page, at a given cell
  EXPECT_EQ(run.CharAt(2, 3, 2), 'q');
  EXPECT_NE(run.CharAt(2, 3, 0), 'q');
  run.screen().PrintAtPage("w", 2, 4, 0x07, 0);
  EXPECT_EQ(run.CharAt(2, 4, 0), 'w');

  // Several prints above started at these cursors, and both must still hold the values set at the
  // beginning.
  EXPECT_EQ(video.CursorRow(2), 9);
  EXPECT_EQ(video.CursorCol(2), 19);
  EXPECT_EQ(video.CursorRow(0), 4);
  EXPECT_EQ(video.CursorCol(0), 9);
}

// On an adapter without the requested page a service must do nothing, neither falling back to page
// 0 nor writing beyond the page. A page number of 255 isn't taken for -1 either.
TEST(ScreenPrint, APageTheAdapterLacksIsLeftAlone) {
  ServicesRun run(AdapterKind::Mda);
  run.Fill('.', 0x07);
  const auto before = run.pc.video.PageCells(0);
  run.screen().PrintHerePage("abc", 0x07, 3);
  run.screen().PrintAtPage("abc", 1, 1, 0x07, 3);
  run.screen().ClearArea(1, 1, 25, 80, 0x70, 5);
  run.screen().DrawBoxPage(1, 1, 5, 5, 1, 0x70, 255);  // only -1 itself is the active page here
  EXPECT_EQ(run.pc.video.PageCells(0), before);
  // The same frame with page -1 does appear. So the earlier call was dropped for its page number
  // and not for its coordinates or style.
  run.screen().DrawBoxPage(1, 1, 5, 5, 1, 0x70, -1);
  EXPECT_EQ(CellChar(run.At(1, 1)), 218);
}

TEST(ScreenPrint, ServicesNeitherMoveTheCursorNorChangeTheConsoleColours) {
  ServicesRun run;
  // The console gets its own colours, different from the attributes passed below, so a service
  // that set the console colour to do its work would be caught by the comparison at the end.
  run.pc.console.Color(14, 1);
  run.pc.video.SetCursor(0, 12, 40);
  const std::uint8_t colours = run.pc.console.Attr();
  Screen& s = run.screen();
  s.PrintAt("text", 2, 2, 0x70);
  s.PrintAtPage("text", 2, 2, 0x70, -1);
  s.PrintHere("text", 0x70);
  s.PrintHereActive("text", 0x70);
  s.PaintArea(1, 1, 5, 5, 0x20);
  s.ClearArea(1, 1, 5, 5, 0x20, -1);
  s.DrawBox(1, 1, 5, 5, 2, 0x20);
  s.ScrollAreaUp(1, 1, 10, 10, 1, 0);
  EXPECT_EQ(run.pc.video.CursorRow(0), 12);
  EXPECT_EQ(run.pc.video.CursorCol(0), 40);
  EXPECT_EQ(run.pc.console.Attr(), colours);
}

// --- rectangles ------------------------------------------------------------------------------------

TEST(ScreenArea, PaintSetsAttributesOnly) {
  ServicesRun run;
  run.Fill('x', 0x07);
  run.screen().PaintArea(2, 3, 4, 6, 0x4F);
  for (int row = 1; row <= 5; ++row) {
    for (int col = 1; col <= 8; ++col) {
      // Both corners belong to the rectangle: rows 2 to 4 and columns 3 to 6. The loops go one row
      // and two columns further, so painting past the edge is noticed.
      const bool inside = row >= 2 && row <= 4 && col >= 3 && col <= 6;
      EXPECT_EQ(run.At(row, col), MakeCell('x', inside ? 0x4F : 0x07)) << row << "," << col;
    }
  }
}

TEST(ScreenArea, PageFormsUseTheGivenOrTheActivePage) {
  ServicesRun run;
  run.pc.video.SetActivePage(1);
  // PaintArea has no page argument and works on the active page. That differs from PrintAt, which
  // writes to page 0 whatever page is active.
  run.screen().PaintArea(1, 1, 1, 1, 0x1F);
  run.screen().PaintAreaPage(2, 1, 2, 1, 0x2F, 3);
  run.screen().ClearArea(3, 1, 3, 1, 0x3F, -1);
  EXPECT_EQ(run.AttrAt(1, 1, 1), 0x1F);
  EXPECT_EQ(run.AttrAt(2, 1, 3), 0x2F);
  EXPECT_EQ(run.AttrAt(3, 1, 1), 0x3F);
  EXPECT_NE(run.AttrAt(1, 1, 0), 0x1F);
  EXPECT_NE(run.AttrAt(3, 1, 0), 0x3F);
}

TEST(ScreenArea, OutOfContractRectanglesStayInsideThePage) {
  ServicesRun run;
  run.Fill('.', 0x07);
  run.Fill('.', 0x07, 1);
  const auto page1 = run.pc.video.PageCells(1);
  // A rectangle whose end lies before its start is ignored, not turned round. Cell 5,5 is a corner
  // of both reversed calls, so swapping the bounds would colour it and fail the check below.
  run.screen().ClearArea(5, 5, 4, 10, 0x70, 0);   // reversed
  run.screen().ClearArea(5, 10, 6, 5, 0x70, 0);   // reversed
  run.screen().PaintAreaPage(30, 1, 40, 80, 0x70, 0);  // off the screen
  EXPECT_EQ(run.At(5, 5), MakeCell('.', 0x07));
  // Unlike a reversed rectangle, one that starts on the screen and runs off it is still drawn in
  // part. Here rows 24 and 25, columns 79 and 80 remain, and column 78 must stay untouched.
  run.screen().ClearArea(24, 79, 30, 90, 0x70, 0);  // runs off the bottom right: cut to the screen
  EXPECT_EQ(run.At(25, 80), MakeCell(' ', 0x70));
  EXPECT_EQ(run.At(24, 78), MakeCell('.', 0x07));
  EXPECT_EQ(run.pc.video.PageCells(1), page1);
}

// --- frames ----------------------------------------------------------------------------------------

TEST(ScreenFrame, DoubleFrameExample) {
  ServicesRun run;
  run.Fill('.', 0x07);
  run.screen().DrawBox(5, 10, 10, 30, 2, 0x1E);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      int expected = '.';
      const bool topOrBottom = row == 5 || row == 10;
      const bool side = col == 10 || col == 30;
      if (row >= 5 && row <= 10 && col >= 10 && col <= 30) {
        // The corners are tested before the edges because a corner satisfies both topOrBottom and
        // side, and would otherwise be expected to hold a line character.
        if (row == 5 && col == 10) expected = 201;
        else if (row == 5 && col == 30) expected = 187;
        else if (row == 10 && col == 10) expected = 200;
        else if (row == 10 && col == 30) expected = 188;
        else if (topOrBottom) expected = 205;
        else if (side) expected = 186;
      }
      const bool border = expected != '.';
      // ASSERT ends the test at the first wrong cell. With 25 * 80 = 2000 cells, a misplaced frame
      // would otherwise produce a long run of failures.
      ASSERT_EQ(run.At(row, col), MakeCell(static_cast<std::uint8_t>(expected), border ? 0x1E : 0x07))
          << row << "," << col;
    }
  }
}

TEST(ScreenFrame, EveryStyleUsesItsCharacters) {
  struct Case {
    int style;
    std::vector<int> chars;  // horizontal, vertical, top-left, top-right, bottom-left, bottom-right
  };
  // Styles 1 to 4 choose line characters, and another number such as 42 is itself the character
  // for the whole frame. Only the low byte counts, so 0x104 draws the same frame as style 4.
  for (const Case& c : {Case{1, {196, 179, 218, 191, 192, 217}}, Case{2, {205, 186, 201, 187, 200, 188}},
                        Case{3, {205, 179, 213, 184, 212, 190}}, Case{4, {196, 186, 214, 183, 211, 189}},
                        Case{0x104, {196, 186, 214, 183, 211, 189}}, Case{42, {42, 42, 42, 42, 42, 42}}}) {
    ServicesRun run;
    run.screen().DrawBoxPage(2, 2, 4, 5, c.style, 0x07, 0);
    const std::vector<int> got{CellChar(run.At(2, 3)), CellChar(run.At(3, 2)), CellChar(run.At(2, 2)),
                               CellChar(run.At(2, 5)), CellChar(run.At(4, 2)), CellChar(run.At(4, 5))};
    EXPECT_EQ(got, c.chars) << "style " << c.style;
    // The right side and the bottom edge are checked apart, since the list above samples only the
    // left side and the top edge.
    EXPECT_EQ(CellChar(run.At(3, 5)), c.chars[1]);
    EXPECT_EQ(CellChar(run.At(4, 4)), c.chars[0]);
  }
}

TEST(ScreenFrame, StyleBlankErasesAFrameAndKeepsTheInside) {
  ServicesRun run;
  run.Fill('.', 0x07);
  run.screen().DrawBox(3, 3, 8, 20, 1, 0x1F);
  run.screen().PrintAt("inside", 5, 5, 0x07);
  // Style 32 draws the frame with the blank character, which is how a frame is removed. The cells
  // inside aren't cleared, so the text printed there survives.
  run.screen().DrawBox(3, 3, 8, 20, 32, -1);
  EXPECT_EQ(run.Text(3, 3, 20), std::string(18, ' '));
  EXPECT_EQ(run.Text(8, 3, 20), std::string(18, ' '));
  EXPECT_EQ(run.CharAt(5, 3), ' ');
  EXPECT_EQ(run.CharAt(5, 20), ' ');
  EXPECT_EQ(run.AttrAt(3, 3), 0x1F) << "attribute -1 kept the frame's colour";
  EXPECT_EQ(run.Text(5, 4, 11), ".inside.");
}

TEST(ScreenFrame, FramesSmallerThanThreeByThreeDrawNothing) {
  ServicesRun run;
  run.Fill('.', 0x07);
  const auto before = run.pc.video.PageCells(0);
  // The three calls are two rows high, two columns wide, and reversed. Both directions need at
  // least three cells, and a frame that is too small in one of them isn't drawn as a line.
  run.screen().DrawBox(5, 5, 6, 20, 1, 0x70);
  run.screen().DrawBox(5, 5, 20, 6, 1, 0x70);
  run.screen().DrawBox(10, 10, 5, 5, 1, 0x70);
  EXPECT_EQ(run.pc.video.PageCells(0), before);
}

TEST(ScreenFrame, AFrameRunningOffTheScreenDrawsOnlyItsVisibleCells) {
  ServicesRun run;
  run.Fill('.', 0x07, 1);
  const auto page1 = run.pc.video.PageCells(1);
  run.screen().DrawBox(23, 70, 30, 90, 1, 0x07);
  EXPECT_EQ(CellChar(run.At(23, 70)), 218);
  // The frame is clipped, not shrunk to fit. Its right side would be at column 90 and its bottom
  // at row 30, so column 80 shows the horizontal line and row 25 the vertical one, with no corner
  // at either place.
  EXPECT_EQ(CellChar(run.At(23, 80)), 196);
  EXPECT_EQ(CellChar(run.At(25, 70)), 179);
  EXPECT_EQ(run.pc.video.PageCells(1), page1);
}

// --- save, restore, read back ------------------------------------------------------------------------

void FillPattern(ServicesRun& run, int page = 0) {
  // Neighbouring cells differ in both character and attribute, so a copy shifted by one row or
  // column is noticed. Cell 5,10 holds 'P' with attribute 25, and cell 6,10 below it holds 'Q'
  // with 28.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      run.Put(row, col, MakeCell(static_cast<std::uint8_t>('A' + (row + col) % 26), static_cast<std::uint8_t>(row * 3 + col)),
              page);
    }
  }
}

TEST(ScreenSave, BufferLayoutIsRowByRowFromTheTopLeft) {
  ServicesRun run;
  FillPattern(run);
  // Three rows of 20 columns need 60 cells. Row r and column c of the rectangle, counted from 0,
  // are at index r * 20 + c, so index 20 is the start of the second row.
  std::vector<Cell> buffer(60, 0xFFFF);
  run.screen().SaveArea(5, 10, 7, 29, buffer);
  EXPECT_EQ(buffer[0], run.At(5, 10));
  EXPECT_EQ(buffer[19], run.At(5, 29));
  EXPECT_EQ(buffer[20], run.At(6, 10));
  EXPECT_EQ(buffer[59], run.At(7, 29));
}

TEST(ScreenSave, RestoreBringsBackCharactersAndColours) {
  struct Case {
    const char* name;
    int activePage;
    bool activeForms;
  };
  for (const Case& c : {Case{"page 0", 0, false}, Case{"page 0 while page 2 is active", 2, false},
                        Case{"active page", 2, true}}) {
    ServicesRun run;
    run.pc.video.SetActivePage(c.activePage);
    // The plain forms use page 0 even while another page is active, and the Active forms follow
    // the active page. The pattern, the clearing and the checks must all use the same page as the
    // form under test.
    const int page = c.activeForms ? c.activePage : 0;
    FillPattern(run, page);
    const auto before = run.pc.video.PageCells(page);
    std::vector<Cell> buffer(3 * 20);
    if (c.activeForms) {
      run.screen().SaveAreaActive(5, 10, 7, 29, buffer);
    } else {
      run.screen().SaveArea(5, 10, 7, 29, buffer);
    }
    run.screen().ClearArea(1, 1, 25, 80, 0x70, page);
    // The frame lies exactly one cell outside the saved rectangle. Restoring must not touch it,
    // and its corner at 4,9 is checked at the end.
    run.screen().DrawBoxPage(4, 9, 8, 30, 2, 0x1F, page);
    if (c.activeForms) {
      run.screen().RestoreAreaActive(5, 10, 7, 29, buffer);
    } else {
      run.screen().RestoreArea(5, 10, 7, 29, buffer);
    }
    for (int row = 5; row <= 7; ++row) {
      for (int col = 10; col <= 29; ++col) {
        EXPECT_EQ(run.At(row, col, page), before[static_cast<std::size_t>((row - 1) * 80 + col - 1)])
            << c.name << " " << row << "," << col;
      }
    }
    EXPECT_EQ(run.At(4, 9, page), MakeCell(201, 0x1F)) << c.name << ": outside the rectangle stays";
  }
}

TEST(ScreenSave, ABufferTooSmallIsNeverOverrun) {
  ServicesRun run;
  FillPattern(run);
  // Ten cells hold only the first half of the rectangle's first row. Saving stops after column 10,
  // and restoring writes back those ten cells, so column 11 keeps the blank from the clearing.
  std::vector<Cell> small(10, 0);
  run.screen().SaveArea(1, 1, 3, 20, small);  // asks for 60 cells
  EXPECT_EQ(small[9], run.At(1, 10));
  run.screen().ClearArea(1, 1, 3, 20, 0x07, 0);
  run.screen().RestoreArea(1, 1, 3, 20, small);
  EXPECT_EQ(run.At(1, 10), small[9]);
  EXPECT_EQ(run.At(1, 11), MakeCell(' ', 0x07));
}

TEST(ScreenSave, ARectanglePartlyOffTheScreenKeepsTheBufferLayout) {
  ServicesRun run;
  FillPattern(run);
  std::vector<Cell> buffer(4 * 4, 0);
  // The buffer keeps the full width of 4 for each row, including columns that aren't on the
  // screen. Row 25 therefore starts at index 4, not 2, and the places for columns 81 and 82 and
  // for rows 26 and 27 are left as they were.
  run.screen().SaveArea(24, 79, 27, 82, buffer);  // only 2 × 2 of it is on the screen
  EXPECT_EQ(buffer[0], run.At(24, 79));
  EXPECT_EQ(buffer[1], run.At(24, 80));
  EXPECT_EQ(buffer[2], 0);
  EXPECT_EQ(buffer[4], run.At(25, 79));
  EXPECT_EQ(buffer[8], 0);
}

TEST(ScreenRead, ReadScreenTextCopiesAsManyCharactersAsTheBufferHolds) {
  ServicesRun run;
  run.Fill(' ', 0x07);
  run.screen().PrintAt("Hello, world! and more", 3, 5, 0x1E);
  // The size of the string sets how many characters are read, so it must be given its length
  // beforehand. The 13 here end the copy right after the exclamation mark.
  std::string buffer(13, '?');
  run.screen().ReadScreenText(3, 5, buffer);
  EXPECT_EQ(buffer, "Hello, world!");

  run.screen().PrintAt("ab", 4, 1, 7);
  std::string across(5, '?');
  run.screen().ReadScreenText(3, 78, across);
  EXPECT_EQ(across, "   ab") << "reads on into the next row";

  std::string empty;
  run.screen().ReadScreenText(3, 5, empty);
  EXPECT_EQ(empty, "");

  // Only columns 79 and 80 are left on the page. The other three characters keep their question
  // marks, and the string isn't shortened.
  std::string atEnd(5, '?');
  run.screen().ReadScreenText(25, 79, atEnd);
  EXPECT_EQ(atEnd, "  ???") << "nothing is read past the end of the page";
}

// --- scrolls ---------------------------------------------------------------------------------------

enum class Direction { Up, Down, Left, Right };

struct ScrollCase {
  const char* name;
  Direction direction;
  int n;
  // One string for each row, five characters wide, with blanks where cells were freed.
  std::vector<std::string> expected;  // rows 2-5, columns 3-7 afterwards
};

class ScrollTest : public ::testing::TestWithParam<ScrollCase> {};

// The rectangle rows 2-5, columns 3-7 holds ABCDE / FGHIJ / KLMNO / PQRST; each cell's attribute
// tells where it stood (row × 16 + column), so moved cells can be told from freed ones.
TEST_P(ScrollTest, MovesTheContentAndBlanksWhatIsFreed) {
  const ScrollCase& c = GetParam();
  ServicesRun run;
  run.Fill('.', 0x07);
  const std::vector<std::string> start{"ABCDE", "FGHIJ", "KLMNO", "PQRST"};
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 5; ++k) {
      // Each letter occurs only once and carries its origin. G at row 3, column 4 has attribute 3
      // * 16 + 4 = 52 and must still have it after moving to row 2.
      run.Put(2 + r, 3 + k, MakeCell(static_cast<std::uint8_t>(start[r][k]), static_cast<std::uint8_t>((2 + r) * 16 + 3 + k)));
    }
  }
  Screen& s = run.screen();
  switch (c.direction) {
    case Direction::Up: s.ScrollAreaUp(2, 3, 5, 7, c.n, 0); break;
    case Direction::Down: s.ScrollAreaDown(2, 3, 5, 7, c.n, 0); break;
    case Direction::Left: s.ScrollAreaLeft(2, 3, 5, 7, c.n, 0); break;
    case Direction::Right: s.ScrollAreaRight(2, 3, 5, 7, c.n, 0); break;
  }
  for (int r = 0; r < 4; ++r) {
    // Columns 2 and 8 are read along with the rectangle, so content pushed over its left or right
    // edge would replace one of the dots.
    EXPECT_EQ(run.Text(2 + r, 2, 8), "." + c.expected[r] + ".") << c.name << " row " << 2 + r;
  }
  EXPECT_EQ(run.Text(1, 2, 8), ".......");
  EXPECT_EQ(run.Text(6, 2, 8), ".......");
  // Every cell carries the attribute of the character it shows, or its own when blanked.
  for (int row = 2; row <= 5; ++row) {
    for (int col = 3; col <= 7; ++col) {
      const char ch = run.CharAt(row, col);
      // A blanked cell keeps the attribute that was at its own position. After up 1, cell 5,3 is
      // blank and still has 5 * 16 + 3 = 83, although the letter P that stood there has taken the
      // same value to row 4.
      int from = row * 16 + col;
      if (ch != ' ') {
        for (int r = 0; r < 4; ++r) {
          const auto k = start[r].find(ch);
          if (k != std::string::npos) from = (2 + r) * 16 + 3 + static_cast<int>(k);
        }
      }
      EXPECT_EQ(run.AttrAt(row, col), from) << c.name << " " << row << "," << col;
    }
  }
}

// A count of at least the height or width blanks the whole rectangle, and 0 moves nothing. Upward
// the count is taken by its low byte, so 256 acts as 0; to the left a negative count also moves
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Scrolls, ScrollTest,
    ::testing::Values(
        ScrollCase{"up 1", Direction::Up, 1, {"FGHIJ", "KLMNO", "PQRST", "     "}},
        ScrollCase{"up 3", Direction::Up, 3, {"PQRST", "     ", "     ", "     "}},
        ScrollCase{"up whole height", Direction::Up, 4, {"     ", "     ", "     ", "     "}},
        ScrollCase{"up more than the height", Direction::Up, 9, {"     ", "     ", "     ", "     "}},
        ScrollCase{"up 0", Direction::Up, 0, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
        ScrollCase{"up 256 is up 0", Direction::Up, 256, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
        ScrollCase{"down 1", Direction::Down, 1, {"     ", "ABCDE", "FGHIJ", "KLMNO"}},
        ScrollCase{"down 2", Direction::Down, 2, {"     ", "     ", "ABCDE", "FGHIJ"}},
        ScrollCase{"down whole height", Direction::Down, 4, {"     ", "     ", "     ", "     "}},
        ScrollCase{"down 0", Direction::Down, 0, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
        ScrollCase{"left 1", Direction::Left, 1, {"BCDE ", "GHIJ ", "LMNO ", "QRST "}},
        ScrollCase{"left 3", Direction::Left, 3, {"DE   ", "IJ   ", "NO   ", "ST   "}},
        ScrollCase{"left whole width", Direction::Left, 5, {"     ", "     ", "     ", "     "}},
        ScrollCase{"left 0", Direction::Left, 0, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
        ScrollCase{"left negative", Direction::Left, -2, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
        ScrollCase{"right 1", Direction::Right, 1, {" ABCD", " FGHI", " KLMN", " PQRS"}},
        ScrollCase{"right 4", Direction::Right, 4, {"    A", "    F", "    K", "    P"}},
        ScrollCase{"right whole width", Direction::Right, 5, {"     ", "     ", "     ", "     "}},
        ScrollCase{"right 0", Direction::Right, 0, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in the names of parameterised
      // tests, so "up 1" becomes up_1. The names must also be unique within the suite.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

TEST(ScreenScroll, UpByOneOnTenRowsKeepsTheLastRowsAttributes) {
  ServicesRun run;
  for (int row = 1; row <= 10; ++row) {
    // The digit and the attribute both come from the row number. After the scroll row 9 must show
    // '0' with attribute 10, while row 10 is blank but still has attribute 10.
    for (int col = 1; col <= 80; ++col) run.Put(row, col, MakeCell(static_cast<std::uint8_t>('0' + row % 10), static_cast<std::uint8_t>(row)));
  }
  run.screen().ScrollAreaUp(1, 1, 10, 80, 1, -1);
  for (int row = 1; row <= 9; ++row) EXPECT_EQ(run.At(row, 40), MakeCell(static_cast<std::uint8_t>('0' + (row + 1) % 10), static_cast<std::uint8_t>(row + 1)));
  EXPECT_EQ(run.Text(10, 1, 80), std::string(80, ' '));
  EXPECT_EQ(run.AttrAt(10, 1), 10);
}

TEST(ScreenScroll, WorksOnTheGivenPage) {
  ServicesRun run;
  // The same cell is filled on pages 4 and 0 with different letters. The scroll on page 4 must
  // move b up one row and leave z on page 0 alone.
  run.Put(2, 1, MakeCell('b', 7), 4);
  run.Put(2, 1, MakeCell('z', 7), 0);
  run.screen().ScrollAreaUp(1, 1, 2, 1, 1, 4);
  EXPECT_EQ(run.CharAt(1, 1, 4), 'b');
  EXPECT_EQ(run.CharAt(2, 1, 0), 'z');
}

// --- the editor's line writer ------------------------------------------------------------------------

TEST(ScreenPrintLines, WritesAWindowOfLinesFromPageZerosCursor) {
  ServicesRun run;
  run.Fill('.', 0x07);
  run.Put(3, 7, MakeCell('.', 0x4E));
  run.pc.video.SetCursor(0, 2, 4);  // row 3, column 5
  const std::vector<std::string> lines{"abcdef", "", "xy", "not shown"};
  // The arguments after the lines are the number of rows, the first text column counted from 1,
  // the width and the attribute. From "abcdef" this takes four characters starting at the second,
  // "bcde", and shorter lines are padded with blanks to the width.
  run.screen().PrintLines(lines, 3, 2, 4, 0x1F);
  EXPECT_EQ(run.Text(3, 4, 10), ".bcde..");
  EXPECT_EQ(run.Text(4, 4, 10), ".    ..");
  EXPECT_EQ(run.Text(5, 4, 10), ".y   ..");
  EXPECT_EQ(run.Text(6, 4, 10), ".......");
  EXPECT_EQ(run.AttrAt(3, 7), 0x1F);
  EXPECT_EQ(run.pc.video.CursorRow(0), 2);
  EXPECT_EQ(run.pc.video.CursorCol(0), 4);

  // This second window overwrites two cells of the first. With attribute -1 they keep the 0x1F
  // written by the earlier call.
  run.screen().PrintLines(lines, 1, 1, 2, -1);
  EXPECT_EQ(run.Text(3, 5, 6), "ab");
  EXPECT_EQ(run.AttrAt(3, 5), 0x1F) << "characters only";
}

TEST(ScreenPrintLines, NeverReadsPastTheLinesNorWritesPastThePage) {
  ServicesRun run;
  run.Fill('.', 0x07, 1);
  const auto page1 = run.pc.video.PageCells(1);
  run.pc.video.SetCursor(0, 23, 70);  // row 24, column 71
  const std::vector<std::string> lines{"first line of text", "second line of text"};
  // Each line is 20 cells wide from column 71, so its second half goes on at column 1 of the next
  // row. The 18 characters of the first line end there with two padding blanks. The second line
  // has room for ten characters, and the rest is dropped at the end of the page.
  run.screen().PrintLines(lines, 10, 1, 20, 0x07);  // asks for 10 rows of 2 lines
  EXPECT_EQ(run.Text(24, 71, 80), "first line");
  EXPECT_EQ(run.Text(25, 1, 10), " of text  ");
  EXPECT_EQ(run.Text(25, 71, 80), "second lin");
  EXPECT_EQ(run.pc.video.PageCells(1), page1);
}

}  // namespace
}  // namespace corvane
