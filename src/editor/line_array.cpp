// The line array and its rules: see line_array.h.
//
// Adding and removing lines move the elements as the line helpers' swaps would (InsertLine and
// DeleteLine): AddLine drops the element at the new lineCount, RemoveLine empties the one at the old;
// elements further down are never touched. The account changes by exactly what each operation adds
// or takes away.
#include "editor/line_array.h"

#include <algorithm>
#include <iterator>

#include "services/text_helpers.h"

namespace corvane {

namespace {

std::string RightTrimmed(std::string s) {
  // For a string of blanks only, find_last_not_of gives npos; adding 1 wraps to 0 and the whole
  // string goes.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

// One element more than ub, for element 0: a ub of 200 makes 201 elements and starts the account
// at 804 bytes. The other initialisers read lines_.size(), so lines_ must stay declared before
// runsOn_ and used_.
LineArray::LineArray(int ub, std::size_t stringSpace)
    : lines_(static_cast<std::size_t>(std::clamp(ub, 0, kMaxUB)) + 1),
      runsOn_(lines_.size(), false),
      space_(stringSpace),
      used_(lines_.size() * kDescriptorBytes) {}

void LineArray::RecountLines() { lineCount_ = LastUsedLine(lines_, UB()); }

void LineArray::Clear() {
  for (std::string& s : lines_) s.clear();
  std::fill(runsOn_.begin(), runsOn_.end(), false);
  used_ = lines_.size() * kDescriptorBytes;
  lineCount_ = 0;
}

// Called after the edit with the size from before it: a line going from 5 to 8 characters raises
// used_ by 3. It leaves lineCount_ alone, so operations that can put a line in use raise the count
// themselves.
void LineArray::Changed(int i, std::size_t sizeBefore) {
  const std::string& line = At(i);
  used_ = used_ - sizeBefore + line.size();
  if (line.empty() || line.back() == ' ') runsOn_[static_cast<std::size_t>(i)] = false;
}

void LineArray::Set(int i, std::string text) {
  if (!Valid(i)) return;
  const std::size_t before = At(i).size();
  At(i) = std::move(text);
  runsOn_[static_cast<std::size_t>(i)] = false;
  runsOn_[static_cast<std::size_t>(i - 1)] = false;
  if (!At(i).empty()) lineCount_ = std::max(lineCount_, i);
  Changed(i, before);
}

void LineArray::Insert(int i, int col, std::string_view text) {
  if (!Valid(i) || text.empty()) return;
  std::string& line = At(i);
  const std::size_t before = line.size();
  // The column is held between 1 and one past the end: in a line of 3 characters, column 10
  // inserts at index 3.
  line.insert(std::min(static_cast<std::size_t>(std::max(col, 1) - 1), line.size()), text);
  lineCount_ = std::max(lineCount_, i);
  Changed(i, before);
}

void LineArray::InsertBlanks(int i, int col, int n) {
  if (!Valid(i) || n <= 0) return;
  std::string& line = At(i);
  const std::size_t before = line.size();
  line.insert(std::min(static_cast<std::size_t>(std::max(col, 1) - 1), line.size()), static_cast<std::size_t>(n), ' ');
  Changed(i, before);
}

void LineArray::Erase(int i, int col, int n) {
  if (!Valid(i) || n <= 0 || col < 1) return;
  std::string& line = At(i);
  const std::size_t before = line.size();
  // std::string::erase throws when the start lies beyond the end, while a count that is too large
  // is simply cut.
  if (static_cast<std::size_t>(col - 1) >= before) return;
  line.erase(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(n));
  Changed(i, before);
}

void LineArray::Put(int i, int col, char c) {
  if (!Valid(i) || col < 1) return;
  std::string& line = At(i);
  const std::size_t before = line.size();
  const auto at = static_cast<std::size_t>(col - 1);
  if (at < line.size()) {
    line[at] = c;
  } else if (at == line.size()) {
    line += c;
  } else {
    // No padding is made up to a distant column; the line and the count stay as they were.
    return;
  }
  lineCount_ = std::max(lineCount_, i);
  Changed(i, before);
}

void LineArray::Blank(int i, int col) {
  if (!Valid(i) || col < 1 || col > Length(i)) return;
  At(i)[static_cast<std::size_t>(col - 1)] = ' ';
  // The size is the same before and after, so the account stands; the call is for the run-on mark,
  // which goes when the last character was the one blanked.
  Changed(i, At(i).size());
}

void LineArray::Extend(int i, int length) {
  if (!Valid(i) || length <= Length(i)) return;
  const std::size_t before = At(i).size();
  At(i).resize(static_cast<std::size_t>(length), ' ');
  Changed(i, before);
}

void LineArray::Cut(int i, int length) {
  if (!Valid(i) || length >= Length(i)) return;
  const std::size_t before = At(i).size();
  At(i).resize(static_cast<std::size_t>(std::max(length, 0)));
  Changed(i, before);
}

void LineArray::TrimRight(int i) {
  if (!Valid(i)) return;
  const std::size_t before = At(i).size();
  At(i) = RightTrimmed(std::move(At(i)));
  Changed(i, before);
}

bool LineArray::AddLine(int i, std::string text) {
  if (!Valid(i)) return false;
  if (lineCount_ < i) {
    Set(i, std::move(text));
    // Set does not count an empty text, but an added line is in use even when empty.
    lineCount_ = i;
    return true;
  }
  // An empty last line may fall off; the count then stays at UB.
  if (lineCount_ >= UB() && !At(UB()).empty()) return false;
  lineCount_ = std::min(lineCount_ + 1, UB());
  // Lines i .. lineCount - 1 move down by one; the element at lineCount (past the old text, or an
  // empty last line) falls off.
  const auto dropped = static_cast<std::ptrdiff_t>(lineCount_);
  used_ -= At(lineCount_).size();
  lines_.erase(lines_.begin() + dropped);
  runsOn_.erase(runsOn_.begin() + dropped);
  lines_.insert(lines_.begin() + i, std::move(text));
  runsOn_.insert(runsOn_.begin() + i, false);
  used_ += At(i).size();
  runsOn_[static_cast<std::size_t>(i - 1)] = false;  // the line before runs on into another now
  return true;
}

void LineArray::RemoveLine(int i) {
  if (!Valid(i) || lineCount_ < i) return;
  used_ -= At(i).size();
  lines_.erase(lines_.begin() + i);
  runsOn_.erase(runsOn_.begin() + i);
  lines_.insert(lines_.begin() + lineCount_, std::string());
  runsOn_.insert(runsOn_.begin() + lineCount_, false);
  runsOn_[static_cast<std::size_t>(i - 1)] = false;
  --lineCount_;
}

bool LineArray::Split(int i, int col, int indent) {
  if (!Valid(i) || i >= UB() || lineCount_ >= UB()) return false;
  const std::string& line = At(i);
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(col, 1) - 1), line.size());
  // Both parts are copied out before any element moves. "hello world" split at column 7 with
  // indent 2 gives "hello" and "  world".
  std::string rest = std::string(static_cast<std::size_t>(std::max(indent, 0)), ' ') + RightTrimmed(line.substr(at));
  std::string kept = RightTrimmed(line.substr(0, at));
  const bool runsOn = RunsOn(i);
  // Cannot fail here: the check at the top leaves at least one line unused.
  AddLine(i + 1, std::move(rest));
  const std::size_t before = At(i).size();
  At(i) = std::move(kept);
  Changed(i, before);
  // The tail now holds the end of the old line, so it takes over its mark; the Changed call after
  // it drops the mark again if the tail is empty or only indent.
  runsOn_[static_cast<std::size_t>(i + 1)] = runsOn;
  Changed(i + 1, At(i + 1).size());
  return true;
}

void LineArray::JoinNext(int i, int gap, bool dropLeadingBlanks) {
  if (!Valid(i) || i >= UB()) return;
  std::string next = At(i + 1);
  if (dropLeadingBlanks) next.erase(0, static_cast<std::size_t>(LeadingBlanks(next)));
  // Read before RemoveLine takes line i + 1 and its mark away.
  const bool runsOn = RunsOn(i + 1);
  const std::size_t before = At(i).size();
  At(i).append(static_cast<std::size_t>(std::max(gap, 0)), ' ');
  At(i) += next;
  if (i + 1 <= lineCount_) {
    RemoveLine(i + 1);
  } else {
    // Below the text: not counted, so not removed; what it held has moved up.
    used_ -= At(i + 1).size();
    At(i + 1).clear();
  }
  // Set only now because RemoveLine clears the mark of the line before the removed one. Changed
  // comes last, so a joined line that ends in a blank does not keep it.
  runsOn_[static_cast<std::size_t>(i)] = runsOn;
  Changed(i, before);
}

bool LineArray::CarryDown(int i, int b, int gap, bool asNewLine, bool insideWord) {
  if (!Valid(i) || i >= UB()) return false;
  // "the quick fox" with b = 11 gives from = 10: "fox" is carried and "the quick" stays once
  // trimmed.
  const std::size_t from = std::min(static_cast<std::size_t>(std::max(b, 1) - 1), At(i).size());
  std::string carried = At(i).substr(from);
  const bool runsOn = RunsOn(i);
  if (asNewLine) {
    // Tried before line i is cut, so a refusal leaves the text whole.
    if (!AddLine(i + 1, std::move(carried))) return false;
    runsOn_[static_cast<std::size_t>(i + 1)] = runsOn;
    Changed(i + 1, At(i + 1).size());
  } else {
    carried.append(static_cast<std::size_t>(std::max(gap, 0)), ' ');
    // The text goes in at the front, so line i + 1 keeps its own end and with it its own mark.
    Insert(i + 1, 1, carried);
  }
  Cut(i, static_cast<int>(from));
  TrimRight(i);
  runsOn_[static_cast<std::size_t>(i)] = insideWord;
  // The size is unchanged; this only drops the mark when nothing is left in line i, as with b = 1,
  // even if insideWord is true.
  Changed(i, At(i).size());
  return true;
}

bool LineArray::PullUp(int i, int gap, int k) {
  if (!Valid(i) || i >= UB() || k <= 0) return false;
  std::string& next = At(i + 1);
  const std::size_t nextBefore = next.size();
  const std::size_t taken = std::min(static_cast<std::size_t>(k), next.size());
  const std::size_t before = At(i).size();
  At(i).append(static_cast<std::size_t>(std::max(gap, 0)), ' ');
  At(i).append(next, 0, taken);
  // Taking 5 characters from "brown fox" leaves " fox", and the next step makes it "fox".
  next.erase(0, taken);
  next.erase(0, static_cast<std::size_t>(LeadingBlanks(next)));
  const bool whole = next.empty();
  // Read before Changed clears the mark of the emptied line. Line i inherits it only when it took
  // in all of line i + 1; otherwise it ends with no mark.
  const bool runsOn = whole && RunsOn(i + 1);
  // Takes the moved characters off the account here, so RemoveLine later finds an empty line and
  // subtracts nothing twice.
  Changed(i + 1, nextBefore);
  Changed(i, before);
  if (whole) RemoveLine(i + 1);
  // After RemoveLine, which would clear it; the last Changed then applies the blank-ending rule to
  // it.
  runsOn_[static_cast<std::size_t>(i)] = runsOn;
  Changed(i, At(i).size());
  return whole;
}

}  // namespace corvane
