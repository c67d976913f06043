// The direct-video entry field: one line of text edited in a fixed-width field on a screen row,
// left on any key the field does not handle, with that key reported so that the caller decides
// what Enter, Esc, Tab or a cursor key means. It can be re-entered with the cursor where it was
// left (mode 1) or on a given column (mode 2), so a caller can move between the field and other
// controls and come back.
//
// Rows and columns count from 1. The field lies on row `row` from column `col` for as many columns
// as the text is long. A field wider than the room left on its row keeps all of its characters:
// the columns up to the last one show a window of the text that follows the cursor sideways, and
// nothing is written past the end of the row.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

struct Services;

// What the field keeps from one call to the next: one field at a time for the whole run. The run
// owns it (Services::editField).
struct EditFieldState {
  bool started = false;  // a field has been started: modes 1 and 2 continue it
  int page = 0;
  int rowLength = 80;  // the page's columns when the field was started
  int row = 1;
  int first = 1;      // the field's first column
  int width = 0;      // characters in the field
  int shown = 0;      // how many of them have a cell on the screen
  bool insert = false;
  int editAttr = 0x70;
  bool upperCase = false;
  int cursor = 0;     // the cursor's place in the text (0-based) when the field was last left
  int windowStart = 0;  // the place of the text shown in the field's first column
  std::uint8_t shapeStart = 6, shapeEnd = 7;  // the cursor as it was when the field was started
  bool cursorVisible = true;
  std::string text;  // the field's characters: all of them, shown or not
};

// text: the field's text; its length is the field's width and stays unchanged (an empty text ends a
// new field's call at once, writing nothing). length: out, the count up to the last non-blank
// character. mode: in, 1 continue where the cursor was left, 2 continue with the cursor on column
// col, anything else a new field; out, the exit code: 1-31 a control key (13 Enter, 27 Esc, 9 Tab,
// 8 Backspace on the first column, Ctrl-letters), 32-255 a character typed into the last column,
// negative minus the scan code of an extended key the field does not handle (-72 Up, -75 Left on
// the first column, -77 Right on the last ...). numericOnly 1: only 0-9 + - . E e are taken.
// upperCase 1: a-z become A-Z, in the text shown at the start and in what is typed. The field is
// edited in editAttr and left in exitAttr.
//
// Keys are polled through the keyboard without waiting, so the hot keys' pop-ups run between two
// steps; the field is drawn again from its state and its cursor set again on every pass.
void EditField(Services& sv, std::string& text, int& length, int& mode, int numericOnly, int upperCase,
               int exitAttr, int editAttr, int row, int col);

}  // namespace corvane
