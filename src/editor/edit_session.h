// One call of the editor: the caller's lines and record, the editor-wide state, and every operation
// the commands use. The commands live in edit_text.cpp, the window in edit_window.cpp, word wrap
// and reflow in word_wrap.cpp; the line array keeps its own rules (line_array.cpp).
//
// A call works on a plain copy of the caller's record (EditWork), read when the session is made
// and written back once when it goes, also when a hot key's handler unwinds the call from its poll;
// the lines change only through the line array's operations.
//
// Coordinates: lines count from 1 (element 0 is not text) and columns from 1 (column c of a line is
// its character c - 1). The cursor's screen cell is row top + curLine - topLine, column
// left + curCol - firstCol; the window shows lines topLine .. topLine + rows - 1 and text columns
// firstCol .. firstCol + cols - 1.
#pragma once

#include <string>
#include <string_view>

#include "editor/edit_text.h"
#include "editor/edit_work.h"
#include "editor/word_wrap.h"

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
  EditSession(Services& sv, Editor& editor, LineArray& lines, EditState& record)
      : sv_(sv), ed_(editor), lines_(lines), record_(record), w_(ReadRecord(record)) {}
  ~EditSession() { WriteRecord(w_, lines_.LineCount(), record_); }
  EditSession(const EditSession&) = delete;
  EditSession& operator=(const EditSession&) = delete;

  void Open(std::string& key);
  void Step(std::string& key);
  void Close();

 private:
  int UB() const { return lines_.UB(); }
  const std::string& Current() const { return lines_[w_.curLine]; }
  int Len() const { return lines_.Length(w_.curLine); }
  bool WrapOn() const { return ed_.margin != 0; }
  bool Insert() const { return ed_.insert == -1; }
  WordWrap Wrap() { return WordWrap(lines_, w_, ed_.margin, ed_.redraw); }
  // Room in the string space for n more characters of typed text, with the reserve that a reflow may
  // still take; a refusal rings the bell so that nothing typed goes without a word.
  bool Room(long long n);
  void Refuse();
  // Word wrap's carry from line n; running out of lines rings the bell.
  void Carry(int n);

  void Act(std::string& key);  // a step's work on its key, without the poll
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
  enum class Edge { Top, Bottom, Left, Right };
  void SetUpWindow();
  void RestoreWindow();
  void SetCursorShape();
  void PlaceCursor();
  void KeepCursorVisible();
  // Limits the cursor at an edge of the text and moves the view by exactly the lines or columns
  // the cursor went past that edge of the window: the window's content scrolls, and only what came
  // into view is drawn.
  void Follow(Edge edge);
  void ShowLine(int attr);
  void ShowTyped();
  void FullRedraw();
  void FlashLine();
  void Poll(std::string& key);
  void PlaceByMouse();
  int Right() const { return w_.firstCol + w_.cols - 1; }  // the text column at the right edge
  std::string Slice(int line, int first, int width) const;   // columns first.. of a line, cut

  Services& sv_;
  Editor& ed_;
  LineArray& lines_;
  EditState& record_;
  EditWork w_;
};

}  // namespace corvane
