// The text editor: a caller-owned array of lines edited in a window of the text screen, one key per
// call.
//
// The caller fills in an EditState, places the text cursor where the window's top-left corner is to
// be, calls EditText once with action 1 (open), then with action 3 (a step: the key handed in is
// carried out, then the keyboard and mouse are looked at once and the next key handed back) for as
// long as it likes, and once with action 5 (close, which gives the screen back). The caller sees
// every key before the editor does.
//
// Lines are code page 437 text without line ends. Element 0 of the array is not part of the text;
// lines 1 to UB are. The editor never reads or writes past UB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/line_array.h"
#include "platform/types.h"

namespace corvane {

struct Services;

// The record the caller keeps and hands in on every call. Every field is a 16-bit signed integer,
// in this order; rows and columns count from 1.
struct EditState {
  std::int16_t rows = 0;        // window height (limited to the screen at open)
  std::int16_t cols = 0;        // window width (likewise)
  std::int16_t wrapMargin = 0;  // 0: no word wrap; else the longest a wrapped line may be (10-255)
  std::int16_t tabWidth = 0;    // distance between tab stops (at least 1)
  std::int16_t attr = 0;        // the window's text attribute
  std::int16_t reserved = 0;    // not read
  std::int16_t left = 0;        // screen column of the window's left edge (set at open)
  std::int16_t firstCol = 0;    // text column shown at the left edge
  std::int16_t curCol = 0;      // cursor column in the text; may lie past the end of the line
  std::int16_t top = 0;         // screen row of the window's top edge (set at open)
  std::int16_t topLine = 0;     // line shown in the window's top row
  std::int16_t curLine = 0;     // cursor line
  std::int16_t mousePresses = 0;  // left-button presses the last poll counted
  std::int16_t mouseRow = 0, mouseCol = 0;  // cell of the last press, or of the pointer while held
  std::int16_t unhandled = 0;   // -1 when the key just carried out is no editor command
  std::int16_t insertMode = 0;  // -1 insert, 1 overwrite (0 at open means insert)
  std::int16_t changed = 0;     // -1 once a command changed the text; never cleared by the editor
  std::int16_t lineCount = 0;   // the last line in use
  std::int16_t status = 0;      // 0, 1 string memory running low, 2 word wrap ran out of lines
};

// The editor-wide state that lives from call to call (one editor is open at a time). The caller
// owns it beside its EditState; the editor reads and writes nothing else between calls.
struct Editor {
  int insert = -1;        // the working copy of insertMode: -1 insert, 1 overwrite
  bool literal = false;   // Ctrl+P: the next one-character key is typed whatever its code
  bool trim = false;      // the line was typed in: its trailing blanks go when the cursor leaves it
  int startLine = 0;      // curLine when the current key began
  bool redraw = false;    // the whole window is drawn again before the next key
  int margin = 0;         // the wrap margin in effect (0: no word wrap)
  std::string paragraphMark;  // the character of code 20 while word wrap is on, else empty
  std::string view;           // one line as the window shows it
  std::vector<Cell> savedScreen;  // the whole screen as it was at open
  int screenRows = kRows;     // rows of the screen, from the video firmware at open
  int cursorBottom = 12;      // the cursor's lowest scan line on this display
  int cellHeight = 8;         // mouse pixels per text row
};

// The actions: 1 open, 3 step, 5 close.
inline constexpr int kEditOpen = 1, kEditStep = 3, kEditClose = 5;

// One call of the editor. key is carried out (open and step) and replaced by the key the step's
// poll found (empty after open and when none was waiting); action is set to 3 after open and step
// and to 1 after close.
void EditText(Services& sv, Editor& editor, LineArray& lines, std::string& key, int& action, EditState& state);

}  // namespace corvane
