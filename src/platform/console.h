// The ordinary text console: output at the cursor of the active page in the current colours, with
// wrap at the last column and scrolling at the bottom, and the line input, the note player and the
// date and time texts that go with it. The pure number pictures and note strings have files of
// their own.
//
// Rows and columns here count from 1, as the system writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

class Pc;

// The tune of a refused key: E above middle C, then middle C, sixteenth notes. The line input plays
// it for a character its field does not take, and the PC for a character the code page cannot hold.
inline constexpr std::string_view kRefusalTune = "L16O3EC";

class Console {
 public:
  explicit Console(Pc& pc) : pc_(pc) {}

  // Colours f on b for all later output (f 0-15, 16-31 blinking; b 0-7).
  void Color(int fg, int bg);
  std::uint8_t Attr() const { return attr_; }

  // Blanks in the current colours into every cell of the active page; cursor to row 1, column 1.
  void Cls();
  // Places the cursor; visible says whether it is shown (unchanged when not given).
  void Locate(int row, int col);
  void Locate(int row, int col, bool visible);
  int Row() const;
  int Col() const;

  // Writes at the cursor: successive columns, column 1 of the next row after column 80, the screen
  // scrolled up past the bottom row. Control bytes are written as their glyphs.
  void Print(std::string_view cp437);
  // Moves the cursor to column 1 of the next row, unless the line just filled column 80.
  void EndLine();
  // The teletype's bell: a short beep; nothing is written.
  void Bell();
  // A number with the sign position (blank or minus) in front and one blank after it.
  void PrintNumber(long long value);

  // The platform's line editor: writes the prompt, lets the user type and edit a line after it,
  // and on Enter (wherever the cursor is) ends the row and returns the text. Characters go in at
  // the cursor: inserted (the ordinary cursor) or, after Ins, over the one there (a block cursor).
  // Left, Right, Home, End and Ctrl+Left, Ctrl+Right (by words) move; Backspace deletes left of the
  // cursor, Del at it, Esc erases the whole line. Reads go through the keyboard, so key texts and
  // traps apply; other extended keys and control characters are ignored; at most 255 characters.
  // The text follows the screen when it wraps past column 80 or scrolls. The cursor shows while
  // typing; its visibility and shape are put back at the end.
  std::string LineInput(std::string_view prompt);

  // Plays a note string (platform/note_string.h): the tones in turn, their time passing.
  void Play(std::string_view notes);
  std::string DateText();  // mm-dd-yyyy
  std::string TimeText();  // hh:mm:ss

 private:
  friend class LineEditor;
  void Advance();    // the cursor one cell on, wrapping and scrolling
  void NextLine();   // the cursor to column 1 of the next row, scrolling at the bottom
  void ScrollUp();   // the active page one row up, the bottom row blank in the current colours
  void PutChar(std::uint8_t ch);

  Pc& pc_;
  std::uint8_t attr_ = 0x07;
  long long scrolls_ = 0;  // rows scrolled so far: lets the line editor follow its text upwards
  bool lineFilled_ = false;  // the last write filled column 80 and moved the cursor on
};

}  // namespace corvane
