// One call of the editor: the caller's lines and record, the editor-wide state, and every operation
// the commands use. The commands live in edit_text.cpp, the window in edit_window.cpp, word wrap
// and reflow in word_wrap.cpp.
//
// Coordinates: lines count from 1 (element 0 is not text) and columns from 1 (column c of a line is
// its character c - 1). The cursor's screen cell is row top + curLine - topLine, column
// left + curCol - firstCol; the window shows lines topLine .. topLine + rows - 1 and text columns
// firstCol .. firstCol + cols - 1.
#pragma once

#include <string>
#include <string_view>

#include "editor/edit_text.h"

namespace corvane {

// The window's size at open: at least one row and column, and no more than the screen has below and
// right of its top-left corner (rows of a screen of screenRows rows, columns of 80).
struct WindowSize {
  int rows, cols;
};
WindowSize FitWindow(int top, int left, int rows, int cols, int screenRows);
// Mouse pixels per text row: 7 on a 50-row screen under an operating system of version 10 or
// later (version × 100), else 8.
int MouseCellHeight(int screenRows, int dosVersion);

class EditSession {
 public:
  EditSession(Services& sv, Editor& editor, LineArray& lines, EditState& state)
      : sv_(sv), ed_(editor), lines_(lines), st_(state) {}

  void Open(std::string& key);
  void Step(std::string& key);
  void Act(std::string& key);  // a step's work on its key, without the poll
  void Close();

  // The blanks to put after text when further text is joined to it: 2 after a sentence end, 0 after
  // a blank or for empty text, else 1.
  static int JoinGap(std::string_view text);
  // Inserts a line at i, moving the lines below it down. False, and nothing changed, when the line
  // at UB would be pushed off the array with its text.
  bool AddLine(int i, std::string text);
  void RemoveLine(int i);

  // Word wrap and reflow.
  void BreakLines(int n);
  int FillLines(int n);  // the line where the reflow stopped
  int FitLength(int cur, int room) const;
  void FormatAll();

 private:
  int UB() const { return lines_.UB(); }
  std::string& Line(int i) { return lines_[i]; }
  std::string& Current() { return lines_[st_.curLine]; }
  int Len() { return static_cast<int>(Current().size()); }
  bool WrapOn() const { return ed_.margin != 0; }
  bool Insert() const { return ed_.insert == -1; }
  // Room in the string space for n more characters of typed text, with the reserve that a reflow may
  // still take; a refusal rings the bell so that nothing typed goes without a word.
  bool Room(long long n);
  void Refuse();

  void CarryOut(const std::string& key);
  void OneCharKey(std::uint8_t c);
  void ExtendedKey(std::uint8_t scan);
  void Type(std::uint8_t c);
  void Backspace();
  void Enter();
  void Tab();
  void ShiftTab();
  void NewLine();
  void DeleteLine();
  void Del();
  void Arrow(std::uint8_t scan);
  void WordLeft();
  void WordRight();
  void Home();
  void End();
  void PageUp();
  void PageDown();
  void TextEnd();
  void MemoryCheck();
  void TrimStartLine();

  // The window (edit_window.cpp).
  void SetUpWindow();
  void RestoreWindow();
  void SetCursorShape();
  void PlaceCursor();
  void KeepCursorVisible();
  void FollowUp();
  void FollowDown();
  void FollowLeft();
  void FollowRight();
  void ShowLine(int attr);
  void ShowTyped();
  void FullRedraw();
  void FlashLine();
  void Poll(std::string& key);
  void PlaceByMouse();
  int Right() const { return st_.firstCol + st_.cols - 1; }  // the text column at the right edge
  std::string Slice(int line, int first, int width) const;   // columns first.. of a line, cut

  Services& sv_;
  Editor& ed_;
  LineArray& lines_;
  EditState& st_;
};

}  // namespace corvane
