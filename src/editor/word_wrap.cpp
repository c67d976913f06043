// Word wrap and reflow: the lines of a paragraph kept no longer than the margin m.
//
// There are no stored paragraph boundaries. A paragraph ends at an empty line, at a line that begins
// with a blank (an indented line) and, for carrying text down, at a line that begins with the
// paragraph mark (code 20). Carrying text down past the last line of the array, or into a new line
// when the array's last line already holds text, is running out of lines: the step stops with
// status 2 and every character stays where it was.
#include <algorithm>

#include "editor/edit_session.h"
#include "services/text_helpers.h"

namespace corvane {

namespace {

constexpr std::int16_t kOutOfLines = 2;

// 1-based position of the paragraph mark in a line, 0 when there is none (or word wrap is off).
int MarkPosition(const std::string& line, const std::string& mark) {
  if (mark.empty()) return 0;
  const auto at = line.find(mark[0]);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

void TrimRight(std::string& s) { s.erase(s.find_last_not_of(' ') + 1); }

}  // namespace

void EditSession::BreakLines(int n) {
  const int m = ed_.margin;
  const std::string& mark = ed_.paragraphMark;
  int cur = n;
  int length = static_cast<int>(Line(cur).size());
  int p = MarkPosition(Line(cur), mark);
  bool outOfLines = false;
  int keptMark = 0;  // a mark of line cur that this pass did not take out
  while (length > m || p > 0) {
    std::string& line = Line(cur);
    const int lengthBefore = length;
    int b = 0;
    keptMark = p;
    if (p > 0 && p <= m + 1) {
      line.erase(static_cast<std::size_t>(p - 1), 1);
      b = p;
      keptMark = 0;
    } else {
      int s = FindBackward(m + 1, line, " ");
      if (s == 0) s = m + 1;
      b = s + LeadingBlanks(std::string_view(line).substr(std::min(static_cast<std::size_t>(s - 1), line.size())));
    }
    if (lengthBefore >= b) {
      if (cur + 1 > UB()) {
        outOfLines = true;
        break;
      }
      const std::string& below = Line(cur + 1);
      const bool startsParagraph = below.empty() || (!mark.empty() && below[0] == mark[0]) || below[0] == ' ';
      std::string carried = line.substr(std::min(static_cast<std::size_t>(b - 1), line.size()));
      if (startsParagraph) {
        if (!AddLine(cur + 1, std::move(carried))) {
          outOfLines = true;
          break;
        }
      } else {
        const int gap = JoinGap(line);
        Line(cur + 1) = carried + std::string(static_cast<std::size_t>(gap), ' ') + Line(cur + 1);
      }
      ++cur;
      if (cur - 1 == st_.curLine && st_.curCol >= b) {
        st_.curCol = static_cast<std::int16_t>(st_.curCol - b + 1);
        st_.firstCol = static_cast<std::int16_t>(((st_.curCol - 1) / st_.cols) * st_.cols + 1);
        st_.curLine = static_cast<std::int16_t>(std::min(cur, UB()));
        st_.topLine = static_cast<std::int16_t>(std::max(st_.topLine, static_cast<std::int16_t>(st_.curLine - st_.rows + 1)));
      }
      length = static_cast<int>(Line(cur).size());
      std::string& cut = Line(cur - 1);
      cut.resize(static_cast<std::size_t>(b - 1));
      TrimRight(cut);
      ed_.redraw = true;
    } else {
      // Only blanks lie past the margin: the line fits; go on with the next.
      if (cur + 1 > UB()) {
        outOfLines = true;
        break;
      }
      ++cur;
      length = static_cast<int>(Line(cur).size());
    }
    p = MarkPosition(Line(cur), mark);
  }
  if (!outOfLines) return;
  st_.status = kOutOfLines;
  // A mark left in the line that could not be carried is dropped: it would ask for the same split
  // again on every key.
  if (keptMark > 0) Line(cur).erase(static_cast<std::size_t>(keptMark - 1), 1);
}

int EditSession::FitLength(int cur, int room) const {
  const std::string& next = lines_[cur + 1];
  const int n = static_cast<int>(next.size());
  if (room <= 0) return 0;
  if (n <= room) return n;
  int b = room;
  if (next[static_cast<std::size_t>(b - 1)] != ' ') b = FindBackward(room, next, " ");
  while (b >= 1 && next[static_cast<std::size_t>(b - 1)] == ' ') --b;
  return b;
}

int EditSession::FillLines(int n) {
  const int m = ed_.margin;
  const std::string& mark = ed_.paragraphMark;
  int cur = n;
  for (;;) {
    if (st_.lineCount <= cur || IsBlank(Line(cur)) != 0) return cur;
    std::string& next = Line(cur + 1);
    if (const int at = MarkPosition(next, mark); at > 0) next.erase(static_cast<std::size_t>(at - 1), 1);
    if (!next.empty() && next[0] == ' ') return cur;
    std::string& line = Line(cur);
    const int gap = JoinGap(line);
    const int room = m - static_cast<int>(line.size()) - gap + 1;
    const int k = FitLength(cur, room);
    if (k == 0) {
      ++cur;
      continue;
    }
    // Into the line where the reflow starts only a single word is pulled up; into the lines after
    // it, as much as fits.
    if (cur == n && next.substr(0, static_cast<std::size_t>(k - 1)).find(' ') != std::string::npos) return cur;
    line.append(static_cast<std::size_t>(gap), ' ');
    line.append(next, 0, static_cast<std::size_t>(k));
    next.erase(0, static_cast<std::size_t>(k));
    next.erase(0, static_cast<std::size_t>(LeadingBlanks(next)));
    ed_.redraw = true;
    if (next.empty()) {
      RemoveLine(cur + 1);
      --cur;
      if (cur + 1 > st_.lineCount) return cur;
    }
    ++cur;
  }
}

void EditSession::FormatAll() {
  int n = 1;
  while (st_.lineCount >= n) {
    if (!Line(n).empty()) {
      BreakLines(n);
      n = FillLines(n) + 1;
    } else {
      ++n;
    }
  }
}

}  // namespace corvane
