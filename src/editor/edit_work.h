// The editor's record as one call works on it: the fields of EditState as plain integers, read
// from the caller's record once when the call begins and written back once when it ends. lineCount
// is not among them: the line array keeps it (line_array.h).
#pragma once

#include "editor/edit_text.h"

namespace corvane {

struct EditWork {
  int rows = 0, cols = 0, wrapMargin = 0, tabWidth = 0, attr = 0, reserved = 0;
  int left = 0, firstCol = 0, curCol = 0, top = 0, topLine = 0, curLine = 0;
  int mousePresses = 0, mouseRow = 0, mouseCol = 0;
  int unhandled = 0, insertMode = 0, changed = 0, status = 0;
};

EditWork ReadRecord(const EditState& record);
// Brings every field into the record's 16-bit range, the one place that does: a cursor column past
// it (on a line handed in longer than that) stops at the last column the record can hold, and the
// view moves with it so that the cursor stays in the window. True when anything had to change.
bool FitRecord(EditWork& work);
// The work, fitted, and the line count into the caller's record.
void WriteRecord(EditWork work, int lineCount, EditState& record);

}  // namespace corvane
