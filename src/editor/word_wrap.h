// Word wrap and reflow: the lines of a paragraph kept no longer than the margin m.
//
// There are no stored paragraph boundaries. A paragraph ends at an empty line, at a line that begins
// with a blank (an indented line) and, for carrying text down, at a line that begins with the
// paragraph mark (code 20). Carrying text down past the last line of the array, or into a new line
// when the array's last line already holds text, is running out of lines: the step stops with
// status 2 and every character stays where it was.
//
// A word longer than the margin is broken inside the word, without a blank; the line array
// remembers that the line runs on into the next, so a carry or a pull across that break joins the
// word's pieces again without a blank, and the user's characters stay as typed.
//
// The steps change only the lines (through the line array's operations), the cursor fields of the
// work record (BreakLines keeps the cursor on the character it was on) and its status, and they set
// the redraw flag whenever they change a line; they draw nothing themselves.
#pragma once

#include <string_view>

#include "editor/edit_work.h"
#include "editor/line_array.h"

namespace corvane {

inline constexpr char kParagraphMark = 20;
inline constexpr int kOutOfLines = 2;  // the status when word wrap ran out of lines

// The blanks to put after text when further text is joined to it: 2 after a sentence end, 0 after a
// blank or for empty text, else 1.
int JoinGap(std::string_view text);

class WordWrap {
 public:
  WordWrap(LineArray& lines, EditWork& work, int margin, bool& redraw)
      : lines_(lines), w_(work), m_(margin), redraw_(redraw) {}

  // Carries text down from line n, and on through the following lines while they are too long or
  // hold a paragraph mark. False when it ran out of lines (status 2).
  bool BreakLines(int n);
  // Pulls words up into line n and the lines after it until the paragraph ends; the line where it
  // stopped.
  int FillLines(int n);
  // The length of the longest start of line cur + 1 that fits into room - 1 columns and ends at the
  // end of a word.
  int FitLength(int cur, int room) const;
  // BreakLines and FillLines over the whole text, paragraph by paragraph, so that every line fits
  // unless the text runs out of lines.
  void FormatAll();

 private:
  int Gap(int line) const;  // the blanks between line's end and text joined to it
  bool Fits(int line) const;  // no longer than the margin and without a paragraph mark

  LineArray& lines_;
  EditWork& w_;
  int m_;
  bool& redraw_;
};

// Whether a text formatted at this margin, as the editor's open formats it, fits in its array
// without running out of lines.
bool FitsWhenWrapped(LineArray text, int margin);

}  // namespace corvane
