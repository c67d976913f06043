// The editor's line array: elements 0 to UB, one line of text each, drawing on one string space of a
// fixed size.
//
// The array keeps its own rules, so that no command can break them:
// - lineCount, the last line in use. Adding and removing lines count as the editor's AddLine and
//   RemoveLine do; a character put into a line below it (typed, or a line set to text) makes that
//   line the last in use, blanks added to one do not; so lines below it hold nothing but blanks.
//   Emptying a line or trimming it never lowers the count.
// - the string-space account: every element costs its characters and a descriptor, whether it is
//   empty or not; what is left of the space is the free string memory the editor warns about.
// - where a line runs on into the next inside a word: word wrap breaks a word longer than the
//   margin without a blank, and the break is remembered so that the word is joined again without
//   one. The mark goes as soon as the line is emptied, ends in a blank, or the line after it is no
//   longer the one it ran on into.
//
// Lines and columns count from 1, as the editor counts them (column c of a line is its character
// c - 1). Element 0 is not text and is never changed. Every operation keeps to the array: a line
// number outside 1 to UB does nothing, and columns are kept inside the line.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class LineArray {
 public:
  static constexpr std::size_t kStringSpaceBytes = 65536;  // one 64 KiB segment
  static constexpr std::size_t kDescriptorBytes = 4;       // length and address of each element
  static constexpr int kMaxUB = 32767;                      // the editor's record holds line numbers in 16 bits

  explicit LineArray(int ub, std::size_t stringSpace = kStringSpaceBytes);

  int UB() const { return static_cast<int>(lines_.size()) - 1; }
  const std::string& operator[](int i) const { return lines_[static_cast<std::size_t>(i)]; }
  // Elements 0 to UB, for the helpers that read lines.
  std::span<const std::string> All() const { return lines_; }
  int Length(int i) const { return static_cast<int>(lines_[static_cast<std::size_t>(i)].size()); }

  int LineCount() const { return lineCount_; }
  // Counts afresh: the highest line that is not empty, 0 when all are.
  void RecountLines();
  // Line i runs on into line i + 1 inside a word.
  bool RunsOn(int i) const { return Valid(i) && runsOn_[static_cast<std::size_t>(i)]; }

  std::size_t StringSpace() const { return space_; }
  // Bytes of the string space in use, as the account has them.
  std::size_t Used() const { return used_; }
  // What is left; negative only if lines handed in already overflow the space.
  long long Free() const { return static_cast<long long>(space_) - static_cast<long long>(used_); }

  // Every element empty again, no line in use.
  void Clear();
  // Line i becomes text.
  void Set(int i, std::string text);
  // text goes in before column col (at most one past the end).
  void Insert(int i, int col, std::string_view text);
  // n blanks go in before column col, counting the line no more than Extend does.
  void InsertBlanks(int i, int col, int n);
  // n characters from column col go, as many as the line has.
  void Erase(int i, int col, int n);
  // The character at column col becomes c; at one past the end it is added.
  void Put(int i, int col, char c);
  // The character at column col becomes a blank (overwrite's Backspace), counting nothing.
  void Blank(int i, int col);
  // Blanks are added at the end up to length characters.
  void Extend(int i, int length);
  // The line keeps its first length characters.
  void Cut(int i, int length);
  // The blanks at the end go.
  void TrimRight(int i);

  // Inserts a line at i with text, moving lines i .. lineCount down by one: the editor's AddLine.
  // False, and nothing changed, when the last line of the array holds text that would be pushed off.
  bool AddLine(int i, std::string text);
  // Deletes line i, moving the lines below it up: the editor's RemoveLine. A line below lineCount
  // is not removed.
  void RemoveLine(int i);
  // Enter's split: line i keeps what is before column col, and a new line i + 1 holds indent blanks
  // and the rest, both without trailing blanks. False, and nothing changed, when every line is in
  // use.
  bool Split(int i, int col, int indent);
  // Line i gets gap blanks and then line i + 1 (without its leading blanks when dropLeadingBlanks),
  // and line i + 1 goes: removed when it is in use, else emptied.
  void JoinNext(int i, int gap, bool dropLeadingBlanks);
  // Word wrap's carry: the characters of line i from column b on go down, in front of line i + 1
  // with gap blanks between or as a new line i + 1 (false, nothing changed, when no line is left
  // for it), and line i keeps the first b - 1 without trailing blanks. insideWord: the break is
  // inside a word, so line i now runs on into the next.
  bool CarryDown(int i, int b, int gap, bool asNewLine, bool insideWord);
  // Reflow's pull: line i gets gap blanks and the first k characters of line i + 1, which loses
  // them and its leading blanks; emptied so, line i + 1 is removed. True when it was removed.
  bool PullUp(int i, int gap, int k);

 private:
  bool Valid(int i) const { return i >= 1 && i <= UB(); }
  std::string& At(int i) { return lines_[static_cast<std::size_t>(i)]; }
  // After line i changed: the account, the count, and the run-on mark of a line now empty or
  // ending in a blank.
  void Changed(int i, std::size_t sizeBefore);

  std::vector<std::string> lines_;
  std::vector<bool> runsOn_;
  std::size_t space_;
  std::size_t used_;
  int lineCount_ = 0;
};

}  // namespace corvane
