// Word wrap and reflow: see word_wrap.h.
#include "editor/word_wrap.h"

#include <algorithm>

#include "services/text_helpers.h"

namespace corvane {

namespace {

// 1-based position of the paragraph mark in a line, 0 when there is none.
int MarkPosition(const std::string& line) {
  const auto at = line.find(kParagraphMark);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

}  // namespace

int JoinGap(std::string_view text) {
  if (text.empty()) return 0;
  const char last = text.back();
  if (last == '.' || last == '!' || last == '?') return 2;
  return last == ' ' ? 0 : 1;
}

int WordWrap::Gap(int line) const { return lines_.RunsOn(line) ? 0 : JoinGap(lines_[line]); }

bool WordWrap::Fits(int line) const { return lines_.Length(line) <= m_ && MarkPosition(lines_[line]) == 0; }

bool WordWrap::BreakLines(int n) {
  int cur = n;
  int length = lines_.Length(cur);
  int p = MarkPosition(lines_[cur]);
  bool outOfLines = false;
  int keptMark = 0;  // a mark of line cur that this pass did not take out
  while (length > m_ || p > 0) {
    const int lengthBefore = length;
    int b = 0;
    bool insideWord = false;
    keptMark = p;
    if (p > 0 && p <= m_ + 1) {
      lines_.Erase(cur, p, 1);
      b = p;
      keptMark = 0;
      redraw_ = true;
    } else {
      const std::string& line = lines_[cur];
      int s = FindBackward(m_ + 1, line, " ");
      if (s == 0) {
        s = m_ + 1;  // no blank to break at: the word is broken
        insideWord = true;
      }
      b = s + LeadingBlanks(std::string_view(line).substr(std::min(static_cast<std::size_t>(s - 1), line.size())));
    }
    if (lengthBefore >= b) {
      if (cur + 1 > lines_.UB()) {
        outOfLines = true;
        break;
      }
      const std::string& below = lines_[cur + 1];
      const bool startsParagraph = below.empty() || below[0] == kParagraphMark || below[0] == ' ';
      if (!lines_.CarryDown(cur, b, Gap(cur), startsParagraph, insideWord)) {
        outOfLines = true;
        break;
      }
      ++cur;
      if (cur - 1 == w_.curLine && w_.curCol >= b) {
        w_.curCol = w_.curCol - b + 1;
        w_.firstCol = ((w_.curCol - 1) / w_.cols) * w_.cols + 1;
        w_.curLine = std::min(cur, lines_.UB());
        w_.topLine = std::max(w_.topLine, w_.curLine - w_.rows + 1);
      }
      length = lines_.Length(cur);
      redraw_ = true;
    } else {
      // Only blanks lie past the margin: the line fits; go on with the next.
      if (cur + 1 > lines_.UB()) {
        outOfLines = true;
        break;
      }
      ++cur;
      length = lines_.Length(cur);
    }
    p = MarkPosition(lines_[cur]);
  }
  if (!outOfLines) return true;
  w_.status = kOutOfLines;
  // A mark left in the line that could not be carried is dropped: it would ask for the same split
  // again on every key.
  if (keptMark > 0) {
    lines_.Erase(cur, keptMark, 1);
    redraw_ = true;
  }
  return false;
}

int WordWrap::FitLength(int cur, int room) const {
  const std::string& next = lines_[cur + 1];
  const int n = static_cast<int>(next.size());
  if (room <= 0) return 0;
  if (n <= room) return n;
  int b = room;
  if (next[static_cast<std::size_t>(b - 1)] != ' ') b = FindBackward(room, next, " ");
  while (b >= 1 && next[static_cast<std::size_t>(b - 1)] == ' ') --b;
  return b;
}

int WordWrap::FillLines(int n) {
  int cur = n;
  for (;;) {
    if (lines_.LineCount() <= cur || IsBlank(lines_[cur]) != 0) return cur;
    if (const int at = MarkPosition(lines_[cur + 1]); at > 0) {
      lines_.Erase(cur + 1, at, 1);
      redraw_ = true;
    }
    const std::string& next = lines_[cur + 1];
    if (!next.empty() && next[0] == ' ') return cur;
    const int gap = Gap(cur);
    const int room = m_ - lines_.Length(cur) - gap + 1;
    const int k = FitLength(cur, room);
    if (k == 0) {
      ++cur;
      continue;
    }
    // Into the line where the reflow starts only a single word is pulled up; into the lines after
    // it, as much as fits.
    if (cur == n && next.substr(0, static_cast<std::size_t>(k - 1)).find(' ') != std::string::npos) return cur;
    const bool removed = lines_.PullUp(cur, gap, k);
    redraw_ = true;
    if (removed) {
      --cur;
      if (cur + 1 > lines_.LineCount()) return cur;
    }
    ++cur;
  }
}

// A reflow that went on past its first line may leave a line behind it that is still too long (one
// it could pull nothing into, for a start): the format goes on from the first such line, so that
// every line of the text is broken.
void WordWrap::FormatAll() {
  int n = 1;
  while (lines_.LineCount() >= n) {
    if (lines_[n].empty()) {
      ++n;
      continue;
    }
    BreakLines(n);
    const int stop = FillLines(n);
    int next = n + 1;
    while (next <= stop && Fits(next)) ++next;
    n = next;
  }
}

bool FitsWhenWrapped(LineArray text, int margin) {
  text.RecountLines();
  EditWork work;
  work.rows = work.cols = 1;
  work.firstCol = work.curCol = work.topLine = work.curLine = 1;
  bool redraw = false;
  WordWrap(text, work, std::clamp(margin, 10, 255), redraw).FormatAll();
  return work.status != kOutOfLines;
}

}  // namespace corvane
