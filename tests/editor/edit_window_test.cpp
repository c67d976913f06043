// The editor's window: fitted to the screen, the screen given back, drawing only what changed or came
// into view, the cursor shapes by display, and the mouse.
#include <gtest/gtest.h>

#include "editor/edit_session.h"
#include "editor/editor_fixture.h"
#include "host/scripted_host.h"
#include "platform/pc.h"
#include "services/services.h"

namespace corvane {
namespace {

using testing::EditorTest;
using testing::Ext;

constexpr std::uint8_t kMarked = 0x1F;  // an attribute no drawing of the window uses

class EditWindowTest : public EditorTest {
 protected:
  // Every cell of the window's rows keeps its character and gets an attribute of its own, so a test
  // sees which rows were drawn again (they come back in the window's attribute).
  void MarkWindow() {
    for (int r = st.top; r < st.top + st.rows; ++r) {
      for (int c = st.left; c < st.left + st.cols; ++c) pc.video.Set(0, r - 1, c - 1, MakeCell(CellChar(At(r, c)), kMarked));
    }
  }
  bool RowMarked(int windowRow) const { return CellAttr(At(st.top + windowRow - 1, st.left + 1)) == kMarked; }
  std::vector<std::string> Numbered(int n) {
    std::vector<std::string> text;
    for (int i = 1; i <= n; ++i) text.push_back("line " + std::to_string(i));
    return text;
  }
};

TEST(EditWindowFit, TheWindowKeepsToTheScreen) {
  const struct {
    int top, left, rows, cols, screenRows, wantRows, wantCols;
  } cases[] = {
      {20, 60, 14, 70, 25, 6, 21},  // below and right of the corner there is only so much room
      {20, 60, 14, 70, 43, 14, 21},
      {40, 1, 14, 70, 50, 11, 70},
      {1, 1, 0, -3, 25, 1, 1},  // at least one row and one column
      {5, 5, 14, 70, 25, 14, 70},
  };
  for (const auto& c : cases) {
    const WindowSize s = FitWindow(c.top, c.left, c.rows, c.cols, c.screenRows);
    EXPECT_EQ(s.rows, c.wantRows) << c.top << "," << c.left << " on " << c.screenRows << " rows";
    EXPECT_EQ(s.cols, c.wantCols) << c.top << "," << c.left << " on " << c.screenRows << " rows";
  }
}

TEST(EditWindowFit, MouseRowsAreSevenPixelsHighOnFiftyRowsUnderVersionTen) {
  EXPECT_EQ(MouseCellHeight(50, 1000), 7);
  EXPECT_EQ(343 / MouseCellHeight(50, 1000) + 1, 50);
  EXPECT_EQ(MouseCellHeight(50, 999), 8);
  EXPECT_EQ(MouseCellHeight(43, 1000), 8);
  EXPECT_EQ(MouseCellHeight(25, 500), 8);
}

TEST_F(EditWindowTest, OpenedAtRow20Column60TheWindowIsSixBy21) {
  Open({.row = 20, .col = 60, .rows = 14, .cols = 70});
  EXPECT_EQ(st.rows, 6);
  EXPECT_EQ(st.cols, 21);
  EXPECT_EQ(st.top, 20);
  EXPECT_EQ(st.left, 60);
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(EditWindowTest, CloseGivesTheScreenBackExactlyWithTheUnderlineCursor) {
  for (int i = 0; i < kPageCells; ++i) {
    pc.video.Set(0, i / kColumns, i % kColumns, MakeCell(static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 7 % 256)));
  }
  const auto before = Page();
  Text(Numbered(30));
  Open({.row = 3, .col = 8, .rows = 10, .cols = 40, .wrap = 20});
  Type("some typing that wraps past the margin ");
  Step(Ext(scan::kPgDn));
  Step(Ext(scan::kIns));
  EXPECT_NE(Page(), before);
  Close();
  EXPECT_EQ(Page(), before);
  EXPECT_EQ(pc.video.CursorStart(), 11);
  EXPECT_EQ(pc.video.CursorEnd(), 12);
  EXPECT_EQ(action, kEditOpen);
}

TEST_F(EditWindowTest, CursorShapesFollowTheDisplay) {
  const struct {
    AdapterKind kind;
    int insertStart, overwriteStart, bottom;
  } cases[] = {{AdapterKind::VgaColour, 6, 11, 12}, {AdapterKind::Mda, 6, 11, 12}, {AdapterKind::Cga, 3, 6, 7},
               {AdapterKind::EgaColour, 3, 6, 7}};
  for (const auto& c : cases) {
    testing::RecordingHost h;
    h.After(ScriptedHost::kFarOffMs).Check([](const Frame&) {});
    Pc p(h, PcOptions{.adapter = c.kind});
    Services s(p);
    Editor e;
    LineArray l(20);
    EditState state{.rows = 5, .cols = 10};
    std::string k;
    int a = kEditOpen;
    EditText(s, e, l, k, a, state);
    EXPECT_EQ(p.video.CursorStart(), c.insertStart) << static_cast<int>(c.kind);
    EXPECT_EQ(p.video.CursorEnd(), c.bottom) << static_cast<int>(c.kind);
    k = Ext(scan::kIns);
    EditText(s, e, l, k, a, state);
    EXPECT_EQ(p.video.CursorStart(), c.overwriteStart) << static_cast<int>(c.kind);
  }
}

TEST_F(EditWindowTest, DownAtTheBottomRowMovesTheWindowAndDrawsOnlyTheNewRow) {
  Text(Numbered(40));
  Open({.rows = 10, .cols = 30});
  Step(Ext(scan::kCtrlEnd));  // the cursor on the bottom row
  MarkWindow();
  Step(Ext(scan::kDown));
  EXPECT_EQ(st.topLine, 2);
  for (int r = 1; r <= 9; ++r) EXPECT_TRUE(RowMarked(r)) << "row " << r << " was drawn again";
  EXPECT_EQ(ScreenText(st.top + 9, st.left, 7), "line 11");
  Waiting(ExtendedKey(scan::kDown));
  Step(Ext(scan::kDown));  // two lines in one step
  EXPECT_EQ(st.topLine, 4);
  EXPECT_EQ(ScreenText(st.top + 8, st.left, 7), "line 12");
  EXPECT_EQ(ScreenText(st.top + 9, st.left, 7), "line 13");
  for (int r = 1; r <= 7; ++r) EXPECT_TRUE(RowMarked(r)) << "row " << r << " was drawn again";
  Step(Ext(scan::kCtrlHome));
  Step(Ext(scan::kUp));
  EXPECT_EQ(st.topLine, 3);
  EXPECT_EQ(ScreenText(st.top, st.left, 7), "line 3 ");
  for (int r = 1; r <= 10; ++r) {
    std::string want = Line(r + 2);
    want.resize(30, ' ');
    EXPECT_EQ(ScreenText(st.top + r - 1, st.left, 30), want) << "window row " << r;
  }
}

TEST_F(EditWindowTest, RightPastTheEdgeMovesTheColumnsAndDrawsTheNewOnes) {
  std::vector<std::string> text;
  for (int i = 0; i < 12; ++i) text.push_back(std::string(60, static_cast<char>('a' + i)) + "0123456789");
  Text(text);
  Open({.rows = 12, .cols = 40});
  MarkWindow();
  st.curCol = 40;  // on the window's rightmost column
  Step(Ext(scan::kRight));
  Waiting(ExtendedKey(scan::kRight));
  Step(Ext(scan::kRight));
  EXPECT_EQ(st.firstCol, 4);
  for (int r = 1; r <= 12; ++r) {
    EXPECT_EQ(ScreenText(st.top + r - 1, st.left, 40), Line(r).substr(3, 40)) << "window row " << r;
    EXPECT_TRUE(RowMarked(r)) << "row " << r << " was drawn again";
  }
  Step(Ext(scan::kHome));
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(EditWindowTest, ATypedCharacterRedrawsOnlyItsLine) {
  Text(Numbered(20));
  Open({.rows = 10, .cols = 30});
  MarkWindow();
  Type("x");
  EXPECT_EQ(ScreenText(st.top, st.left, 8), "xline 1 ");
  for (int r = 2; r <= 10; ++r) EXPECT_TRUE(RowMarked(r)) << "row " << r << " was drawn again";
}

TEST_F(EditWindowTest, APressInTheWindowPlacesTheCursorAndOneOnTheFrameDoesNot) {
  Text(Numbered(40));
  Open({.row = 5, .col = 5, .rows = 14, .cols = 70});
  st.topLine = 3;
  st.firstCol = 2;
  st.curLine = 5;
  Step("");
  Mouse(18, 74, 1);  // the bottom-right cell of the window
  Mouse(18, 74, 0);
  Step("");  // the poll counts the press
  EXPECT_EQ(st.mousePresses, 1);
  EXPECT_EQ(st.mouseRow, 18);
  EXPECT_EQ(st.mouseCol, 74);
  Step("");  // and the next step places the cursor
  EXPECT_EQ(st.curLine, 3 + 14 - 1);
  EXPECT_EQ(st.curCol, 2 + 70 - 1);
  EXPECT_EQ(st.mousePresses, 0);
  for (const auto& [row, col] : {std::pair{4, 10}, std::pair{19, 10}, std::pair{10, 4}, std::pair{10, 75}}) {
    Mouse(row, col, 1);
    Mouse(row, col, 0);
    Step("");
    Step("");
    EXPECT_EQ(st.curLine, 16) << row << "," << col;
    EXPECT_EQ(st.curCol, 71) << row << "," << col;
  }
  Mouse(9, 9, 2);  // the right button does nothing
  Mouse(9, 9, 0);
  Step("");
  Step("");
  EXPECT_EQ(st.curLine, 16);
}

// Nothing in the window changes but by a key or the mouse: a poll that finds neither lets the
// program sleep until one comes, however long that is (here 10 s of virtual time, one wait).
TEST(EditWindowIdle, APollWithNothingWaitingSleepsUntilTheNextKey) {
  ScriptedHost host;
  host.After(10'000).Key('a');
  host.After(ScriptedHost::kFarOffMs).Check([](const Frame&) {});
  Pc pc(host);
  Services sv(pc);
  Editor editor;
  LineArray lines(20);
  EditState st;
  st.rows = 5;
  st.cols = 20;
  pc.console.Locate(2, 2);
  std::string key;
  int action = kEditOpen;
  EditText(sv, editor, lines, key, action, st);
  int steps = 0;
  while (key.empty() && steps < 1000) {
    EditText(sv, editor, lines, key, action, st);
    ++steps;
  }
  EXPECT_EQ(key, "a");
  EXPECT_EQ(host.NowMs(), 10'000);
  EXPECT_LE(steps, 3) << "the poll woke " << steps << " times in 10 s";
}

}  // namespace
}  // namespace corvane
