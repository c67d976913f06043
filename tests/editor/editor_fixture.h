// The editor driven as its caller drives it, on a scripted PC that records every frame presented.
//
//   EditorTest: Text({"first line", "second"});   // lines 1, 2 ...
//               Open({.rows = 14, .cols = 70});    // the window's corner where the cursor is
//               Type("abc"); Step(Ext(scan::kDown)); Step("\r");
//               Line(1), st.curCol, st.lineCount   // the text and the record afterwards
//               WindowShowsText()                  // the window mirrors the lines
//
// Keys handed to Step go straight to the editor, as a caller hands them back; keys that should be
// waiting in the keyboard buffer (for the repeat catch-up) are put there with Waiting().
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/edit_text.h"
#include "host/scripted_host.h"
#include "platform/pc.h"
#include "services/services.h"

namespace corvane::testing {

// A scripted host that keeps every frame presented.
class RecordingHost : public ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  void Present(const Frame& frame) override {
    frames.push_back(frame);
    ScriptedHost::Present(frame);
  }
  std::vector<Frame> frames;
};

inline std::string Ext(std::uint8_t scanCode) { return KeyText(ExtendedKey(scanCode)); }

struct WindowSpec {
  int row = 5, col = 5;  // where the cursor is put before open: the window's top-left corner
  int rows = 14, cols = 70, wrap = 0, tab = 4, attr = 0x17;
};

class EditorTest : public ::testing::Test {
 protected:
  explicit EditorTest(int ub = 201, std::size_t stringSpace = LineArray::kStringSpaceBytes,
                      AdapterKind adapter = AdapterKind::VgaColour)
      : host(HostCaps{.colour = true, .mouse = true}),
        pc(host, PcOptions{.adapter = adapter}),
        sv(pc),
        lines(ub, stringSpace) {
    // A last script item far away: polls find no key instead of the end of the script.
    host.After(ScriptedHost::kFarOffMs).Check([](const Frame&) {});
    int status = 0;
    sv.devices.MouseReset(status);
    sv.devices.MouseShow();
  }

  void Text(const std::vector<std::string>& text) {
    lines.Clear();
    for (std::size_t i = 0; i < text.size(); ++i) lines.Set(static_cast<int>(i) + 1, text[i]);
  }
  const std::string& Line(int i) const { return lines[i]; }

  void Open(const WindowSpec& w = {}) {
    st.rows = static_cast<std::int16_t>(w.rows);
    st.cols = static_cast<std::int16_t>(w.cols);
    st.wrapMargin = static_cast<std::int16_t>(w.wrap);
    st.tabWidth = static_cast<std::int16_t>(w.tab);
    st.attr = static_cast<std::int16_t>(w.attr);
    pc.console.Locate(w.row, w.col);
    key.clear();
    action = kEditOpen;
    EditText(sv, editor, lines, key, action, st);
  }
  // One step with this key; returns the key its poll found.
  std::string Step(const std::string& k) {
    key = k;
    EditText(sv, editor, lines, key, action, st);
    return key;
  }
  void Type(std::string_view text) {
    for (char c : text) Step(std::string(1, c));
  }
  void Close() {
    action = kEditClose;
    EditText(sv, editor, lines, key, action, st);
  }
  // A keystroke already in the keyboard buffer when the next step looks.
  void Waiting(KeyStroke k) { pc.keyboard.Accept(k, false); }
  // The mouse as the user moves it: a cell (rows and columns from 1) and the buttons held after.
  void Mouse(int row, int col, int buttons) { pc.mouse.OnHostEvent({row - 1, col - 1, buttons}); }

  std::size_t BellsRung() const {
    std::size_t n = 0;
    for (const RecordedTone& t : host.Tones()) n += t.hz == 896 ? 1 : 0;
    return n;
  }

  // Video memory, rows and columns from 1.
  Cell At(int row, int col) const { return pc.video.Get(0, row - 1, col - 1); }
  std::string ScreenText(int row, int col, int length) const {
    std::string s;
    for (int c = col; c < col + length; ++c) s += static_cast<char>(CellChar(At(row, c)));
    return s;
  }
  std::array<Cell, kPageCells> Page() const { return pc.video.PageCells(0); }
  int CursorRow() const { return pc.video.CursorRow(0) + 1; }
  int CursorCol() const { return pc.video.CursorCol(0) + 1; }

  // Every window row shows its line from firstCol, blank-padded, in the window's colours; the
  // message names the first row that does not.
  ::testing::AssertionResult WindowShowsText() const {
    for (int r = 0; r < st.rows; ++r) {
      const int line = st.topLine + r;
      std::string want = line <= lines.UB() && static_cast<std::size_t>(st.firstCol) <= lines[line].size()
                             ? lines[line].substr(static_cast<std::size_t>(st.firstCol - 1), static_cast<std::size_t>(st.cols))
                             : std::string();
      want.resize(static_cast<std::size_t>(st.cols), ' ');
      const std::string shown = ScreenText(st.top + r, st.left, st.cols);
      if (shown != want) {
        return ::testing::AssertionFailure() << "window row " << r + 1 << " (line " << line << ") shows [" << shown
                                             << "], the line is [" << want << "]";
      }
      for (int c = 0; c < st.cols; ++c) {
        if (CellAttr(At(st.top + r, st.left + c)) != st.attr) {
          return ::testing::AssertionFailure() << "window row " << r + 1 << " column " << c + 1 << " has attribute "
                                               << int{CellAttr(At(st.top + r, st.left + c))};
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  RecordingHost host;
  Pc pc;
  Services sv;
  Editor editor;
  LineArray lines;
  EditState st;
  std::string key;
  int action = 0;
};

}  // namespace corvane::testing
