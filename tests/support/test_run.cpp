// The scenario fixture's vocabulary.
#include "support/test_run.h"

#include <gtest/gtest.h>

namespace corvane::testing {

// host is declared before pc, so it is built before the PC that runs on it and destroyed after it.
TestRun::TestRun(HostCaps caps, PcOptions options) : host(caps), pc(host, options) {}

TestRun::TestRun(AdapterKind adapter) : TestRun(HostCaps{.colour = !IsMonochrome(adapter), .mouse = true},
                                                PcOptions{.adapter = adapter}) {}

// Like the other script methods, this only hands an item to the host and returns the run, so that
// calls can be chained.
TestRun& TestRun::Press(std::uint8_t scanCode) {
  host.Extended(scanCode);
  return *this;
}

TestRun& TestRun::Key(char ch) {
  host.Key(ch);
  return *this;
}

TestRun& TestRun::Type(std::string_view cp437) {
  host.Type(cp437);
  return *this;
}

TestRun& TestRun::Alt(char letterOrDigit) {
  host.Alt(letterOrDigit);
  return *this;
}

TestRun& TestRun::Enter() {
  host.Enter();
  return *this;
}

TestRun& TestRun::Esc() {
  host.Esc();
  return *this;
}

TestRun& TestRun::Click(int row, int col) {
  // The host counts cells from 0: Click(1, 1) presses and releases cell (0, 0).
  host.Press(row - 1, col - 1).Release(row - 1, col - 1);
  return *this;
}

TestRun& TestRun::Advance(std::int64_t ms) {
  host.After(ms);
  return *this;
}

TestRun& TestRun::Check(ScriptedHost::CheckFn check) {
  host.Check(std::move(check));
  return *this;
}

TestRun& TestRun::ExpectRow(int row, std::string text, int col) {
  // The check runs long after ExpectRow has returned, so it owns its copy of the text.
  host.Check([row, col, text = std::move(text)](const Frame& frame) {
    // row has to be on the screen: for another one FrameRow gives an empty string, and substr then
    // throws for any col past 1.
    const std::string shown = FrameRow(frame, row);
    EXPECT_EQ(shown.substr(static_cast<std::size_t>(col - 1), text.size()), text)
        << "row " << row << " was: [" << shown << "]";
  });
  return *this;
}

// The end of the script arrives as an exception thrown through the code, whose locals are
// destroyed on the way out. Other exceptions pass on to the test.
bool TestRun::RunUntilEnd(const std::function<void()>& code) {
  try {
    code();
    return false;
  } catch (const EndOfScript&) {
    return true;
  }
}

std::string TestRun::RowText(int row) const { return host.Row(row - 1); }

std::uint8_t TestRun::CellAttr(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kColumns) return 0;
  // The qualified name is needed because this method hides the free function. Cells lie row after
  // row: row 2, column 1 is index 80.
  return corvane::CellAttr(host.Presented().cells[static_cast<std::size_t>((row - 1) * kColumns + col - 1)]);
}

bool TestRun::ShownHas(std::string_view text) const { return FrameHas(host.Presented(), text); }

std::string TestRun::ScreenText(int row, int col, int length) const {
  std::string text;
  // Stops at the right edge: from column 78 a length of 10 gives 3 characters.
  for (int c = col; c < col + length && c <= kColumns; ++c) {
    text += static_cast<char>(CellChar(pc.video.Get(pc.video.ActivePage(), row - 1, c - 1)));
  }
  return text;
}

std::uint8_t TestRun::ScreenAttr(int row, int col) const {
  return corvane::CellAttr(pc.video.Get(pc.video.ActivePage(), row - 1, col - 1));
}

int TestRun::CursorRow() const { return pc.video.CursorRow(pc.video.ActivePage()) + 1; }

int TestRun::CursorCol() const { return pc.video.CursorCol(pc.video.ActivePage()) + 1; }

std::string FrameRow(const Frame& frame, int row) {
  std::string text;
  if (row < 1 || row > kRows) return text;
  for (int col = 0; col < kColumns; ++col) {
    text += static_cast<char>(CellChar(frame.cells[static_cast<std::size_t>((row - 1) * kColumns + col)]));
  }
  return text;
}

// Rows are searched one at a time, so text that runs on into the next row is not found.
bool FrameHas(const Frame& frame, std::string_view text) {
  for (int row = 1; row <= kRows; ++row) {
    if (FrameRow(frame, row).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace corvane::testing
