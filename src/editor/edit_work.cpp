/*
 * Copies the editor's 16-bit record into plain ints and back, leaving the work between free to
 * pass the 16-bit range. WriteRecord takes its own copy of the work and puts it through FitRecord
 * before narrowing, so its casts lose nothing and the caller's work stays as it was.
 */
#include "editor/edit_work.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace corvane {

namespace {

constexpr int kLow = std::numeric_limits<std::int16_t>::min();
constexpr int kHigh = std::numeric_limits<std::int16_t>::max();

bool Fit(int& field) {
  const int fitted = std::clamp(field, kLow, kHigh);
  const bool changed = fitted != field;
  field = fitted;
  return changed;
}

}  // namespace

EditWork ReadRecord(const EditState& r) {
  // The braces fill EditWork by position, so this order must follow the struct's; two ints swapped
  // would still compile.
  return {r.rows,    r.cols,         r.wrapMargin, r.tabWidth, r.attr,      r.reserved, r.left,
          r.firstCol, r.curCol,      r.top,        r.topLine,  r.curLine,   r.mousePresses,
          r.mouseRow, r.mouseCol,    r.unhandled,  r.insertMode, r.changed, r.status};
}

bool FitRecord(EditWork& w) {
  bool changed = false;
  if (w.curCol > kHigh) {
    w.curCol = kHigh;
    changed = true;
  }
  // Done before the loop clips firstCol by itself. With cols 70, firstCol 39950 and curCol 40000,
  // the cursor stops at 32767 and firstCol becomes 32698, which puts the cursor in the window's
  // last column.
  if (changed && (w.firstCol > w.curCol || w.firstCol + w.cols - 1 < w.curCol)) {
    w.firstCol = std::max(1, w.curCol - std::max(w.cols, 1) + 1);
  }
  for (int* field : {&w.rows, &w.cols, &w.wrapMargin, &w.tabWidth, &w.attr, &w.reserved, &w.left, &w.firstCol,
                     &w.curCol, &w.top, &w.topLine, &w.curLine, &w.mousePresses, &w.mouseRow, &w.mouseCol,
                     &w.unhandled, &w.insertMode, &w.changed, &w.status}) {
    // Fit stands first so that || cannot skip it once something has changed.
    changed = Fit(*field) || changed;
  }
  return changed;
}

void WriteRecord(EditWork w, int lineCount, EditState& r) {
  FitRecord(w);
  const auto narrow = [](int v) { return static_cast<std::int16_t>(v); };
  r.rows = narrow(w.rows);
  r.cols = narrow(w.cols);
  r.wrapMargin = narrow(w.wrapMargin);
  r.tabWidth = narrow(w.tabWidth);
  r.attr = narrow(w.attr);
  r.reserved = narrow(w.reserved);
  r.left = narrow(w.left);
  r.firstCol = narrow(w.firstCol);
  r.curCol = narrow(w.curCol);
  r.top = narrow(w.top);
  r.topLine = narrow(w.topLine);
  r.curLine = narrow(w.curLine);
  r.mousePresses = narrow(w.mousePresses);
  r.mouseRow = narrow(w.mouseRow);
  r.mouseCol = narrow(w.mouseCol);
  r.unhandled = narrow(w.unhandled);
  r.insertMode = narrow(w.insertMode);
  r.changed = narrow(w.changed);
  r.status = narrow(w.status);
  r.lineCount = narrow(std::clamp(lineCount, 0, kHigh));
}

}  // namespace corvane
