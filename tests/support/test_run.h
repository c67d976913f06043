// The scenario fixture: one run of the emulated PC on a scripted host, and a vocabulary that makes
// a test one line per key or check.
//
//   TestRun t;                                // a colour VGA PC with a mouse, virtual time at 0
//   t.Type("smith").Enter();                  // script: keys, in order
//   t.Press(scan::kF1);                       // an extended key (F-keys, arrows, Home ...)
//   t.Advance(500);                           // the next items come 500 ms later
//   t.ExpectRow(15, " There are ");           // a check, run when the program next waits for
//                                             //   input, on the screen as presented (row 1-based)
//   bool ended = t.RunUntilEnd([&] { ... });  // runs code; true when it stopped because the script
//                                             //   ran out while it waited for input
//   t.RowText(1); t.CellAttr(1, 1);           // the presented screen afterwards (1-based)
//   t.ShownHas("File Updated");               // some presented row holds the text
//   t.ScreenText(1); t.ScreenAttr(1, 1);      // video memory of the active page now (1-based)
//
// The core's Run wraps a Pc: `Run run(t.pc);` gives a run of the whole system on this PC.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/scripted_host.h"
#include "platform/pc.h"

namespace corvane::testing {

struct TestRun {
  explicit TestRun(HostCaps caps = {.colour = true, .mouse = true}, PcOptions options = {});
  explicit TestRun(AdapterKind adapter);
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  ScriptedHost host;
  Pc pc;

  // --- the script ---
  TestRun& Press(std::uint8_t scanCode);  // an extended key
  TestRun& Key(char ch);                  // one plain key
  TestRun& Type(std::string_view cp437);  // one plain key per character
  TestRun& Alt(char letterOrDigit);
  TestRun& Enter();
  TestRun& Esc();
  TestRun& Click(int row, int col);       // left button down and up in a cell (1-based)
  TestRun& Advance(std::int64_t ms);
  TestRun& Check(ScriptedHost::CheckFn check);
  // A check that the presented row (1-based) holds text from column col (1-based).
  TestRun& ExpectRow(int row, std::string text, int col = 1);

  // Runs code until it returns (false) or until the script ran out while it waited (true).
  bool RunUntilEnd(const std::function<void()>& code);

  // --- the presented screen (what the last Present showed), 1-based ---
  std::string RowText(int row) const;
  std::uint8_t CellAttr(int row, int col) const;
  bool ShownHas(std::string_view text) const;
  // --- video memory of the active page now, 1-based ---
  std::string ScreenText(int row, int col = 1, int length = kColumns) const;
  std::uint8_t ScreenAttr(int row, int col) const;
  int CursorRow() const;  // the active page's cursor, 1-based
  int CursorCol() const;
};

// The characters of a presented frame's row (1-based), 80 of them; whether any row holds text.
std::string FrameRow(const Frame& frame, int row);
bool FrameHas(const Frame& frame, std::string_view text);

}  // namespace corvane::testing
