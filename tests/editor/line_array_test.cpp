// The line array alone, against a model: a plain list of strings changed the plainest way (lines
// moved with the line helpers' swaps, as the editor's AddLine and RemoveLine are written), with its
// own count of the last line in use and its own marks of lines that run on into the next. Seeded
// random sequences of every operation, with line numbers and columns at and past the edges; after
// every step the texts, lineCount, the run-on marks and the string-space account must agree.
#include "editor/line_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "services/text_helpers.h"

namespace corvane {
namespace {

// An all-blank or empty string works too: find_last_not_of then gives npos, and npos + 1 wraps to
// 0, so the whole string is erased. Only spaces count as blanks here; a tab stays.
std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

struct PlainLines {
  explicit PlainLines(int ub) : lines(static_cast<std::size_t>(ub) + 1), runsOn(lines.size(), false) {}

  int UB() const { return static_cast<int>(lines.size()) - 1; }
  bool Valid(int i) const { return i >= 1 && i <= UB(); }
  std::string& L(int i) { return lines[static_cast<std::size_t>(i)]; }
  // A line empty or ending in a blank runs on into nothing.
  void Settle(int i) {
    if (L(i).empty() || L(i).back() == ' ') runsOn[static_cast<std::size_t>(i)] = false;
  }
  // Only ever raises the count. Emptying a line leaves it as it was; RemoveLine and a recount are
  // what bring it down.
  void Counts(int i) { count = std::max(count, i); }

  void Set(int i, const std::string& t) {
    if (!Valid(i)) return;
    L(i) = t;
    // The new text is no continuation of line i - 1, nor does it continue in line i + 1, so both
    // marks go.
    runsOn[static_cast<std::size_t>(i)] = runsOn[static_cast<std::size_t>(i - 1)] = false;
    if (!t.empty()) Counts(i);
  }
  // A column below 1 inserts at the front and one past the end appends without padding: "x" at
  // column 9 of "ab" gives "abx". With counts false the line may lie beyond the count and stay
  // there, as inserted blanks do.
  void Insert(int i, int col, const std::string& t, bool counts = true) {
    if (!Valid(i) || t.empty()) return;
    std::string& l = L(i);
    const std::size_t at = col < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(col - 1), l.size());
    l = l.substr(0, at) + t + l.substr(at);
    if (counts) Counts(i);
    Settle(i);
  }
  // A column past the end must be turned away, since std::string::erase would throw; a length past
  // the end is simply cut short: 6 characters from column 3 of "abcd" leave "ab".
  void Erase(int i, int col, int n) {
    if (!Valid(i) || n <= 0 || col < 1 || col > static_cast<int>(L(i).size())) return;
    L(i).erase(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(n));
    Settle(i);
  }
  // The column just past the end appends, anything further is ignored: in "abc" column 4 adds a
  // character and column 5 does nothing. Unlike Blank, this raises the count even when the
  // character is a blank.
  void Put(int i, int col, char c) {
    if (!Valid(i) || col < 1 || col > static_cast<int>(L(i).size()) + 1) return;
    if (col == static_cast<int>(L(i).size()) + 1) {
      L(i) += c;
    } else {
      L(i)[static_cast<std::size_t>(col - 1)] = c;
    }
    Counts(i);
    Settle(i);
  }
  void Blank(int i, int col) {
    if (!Valid(i) || col < 1 || col > static_cast<int>(L(i).size())) return;
    L(i)[static_cast<std::size_t>(col - 1)] = ' ';
    Settle(i);
  }
  void Extend(int i, int n) {
    if (!Valid(i)) return;
    while (static_cast<int>(L(i).size()) < n) L(i) += ' ';
    Settle(i);
  }
  void Cut(int i, int n) {
    if (!Valid(i)) return;
    if (n < static_cast<int>(L(i).size())) L(i) = L(i).substr(0, static_cast<std::size_t>(std::max(n, 0)));
    Settle(i);
  }
  void TrimRight(int i) {
    if (!Valid(i)) return;
    L(i) = Trimmed(L(i));
    Settle(i);
  }
  // As the editor's AddLine: InsertLine over lines i .. lineCount, the line that falls off dropped.
  bool AddLine(int i, std::string t) {
    if (!Valid(i)) return false;
    if (count < i) {
      Set(i, t);
      count = i;
      return true;
    }
    // A full array still takes a line when its last line is empty, as that one can be dropped; the
    // count then stays at UB().
    if (count >= UB() && !L(UB()).empty()) return false;
    count = std::min(count + 1, UB());
    const int n = count - i;
    if (n > 0) {
      InsertLine(lines, i, t, n);
      // The marks move down with their lines: adding at 2 with 4 lines in use takes marks 2 to 4
      // to places 3 to 5. They go through a copy because the ranges overlap, and a forward
      // std::copy would overwrite marks it has yet to read.
      std::vector<bool> moved(runsOn.begin() + i, runsOn.begin() + count);
      std::copy(moved.begin(), moved.end(), runsOn.begin() + i + 1);
    } else {
      // Reached only when i is the last line of a full array and that line is empty: there is
      // nothing below to move.
      L(i) = t;
    }
    runsOn[static_cast<std::size_t>(i)] = runsOn[static_cast<std::size_t>(i - 1)] = false;
    return true;
  }
  // As the editor's RemoveLine: DeleteLine over lines i .. lineCount, the last of them emptied.
  void RemoveLine(int i) {
    if (!Valid(i) || count < i) return;
    const int n = count - i;
    if (n > 0) {
      DeleteLine(lines, i, n);
      std::vector<bool> moved(runsOn.begin() + i + 1, runsOn.begin() + count + 1);
      std::copy(moved.begin(), moved.end(), runsOn.begin() + i);
    }
    L(count).clear();
    runsOn[static_cast<std::size_t>(count)] = runsOn[static_cast<std::size_t>(i - 1)] = false;
    --count;
  }
  bool Split(int i, int col, int indent) {
    // Stricter than AddLine: a full count refuses the split even if the last line is empty. This
    // is also why the result of AddLine below needs no check.
    if (!Valid(i) || i >= UB() || count >= UB()) return false;
    const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(std::max(col, 1) - 1), L(i).size());
    const std::string kept = Trimmed(L(i).substr(0, at));
    // The indent is added after trimming, so it survives when nothing follows the break. "ab cd"
    // split at column 4 with indent 2 gives "ab" and "  cd".
    const std::string rest = std::string(static_cast<std::size_t>(std::max(indent, 0)), ' ') + Trimmed(L(i).substr(at));
    // Read before AddLine clears it. The mark describes the end of the line, and that end moves to
    // line i + 1.
    const bool was = runsOn[static_cast<std::size_t>(i)];
    AddLine(i + 1, rest);
    L(i) = kept;
    runsOn[static_cast<std::size_t>(i)] = false;
    runsOn[static_cast<std::size_t>(i + 1)] = was;
    Settle(i + 1);
    return true;
  }
  void JoinNext(int i, int gap, bool dropLeadingBlanks) {
    if (!Valid(i) || i >= UB()) return;
    // A copy, because RemoveLine shifts the lines before the joined text is finished with.
    std::string next = L(i + 1);
    if (dropLeadingBlanks) next = next.substr(static_cast<std::size_t>(LeadingBlanks(next)));
    const bool was = runsOn[static_cast<std::size_t>(i + 1)];
    L(i) += std::string(static_cast<std::size_t>(std::max(gap, 0)), ' ') + next;
    if (i + 1 <= count) {
      RemoveLine(i + 1);
    } else {
      // A next line beyond the count can hold only blanks; it is emptied in place and the count
      // stays.
      L(i + 1).clear();
    }
    runsOn[static_cast<std::size_t>(i)] = was;
    Settle(i);
  }
  bool CarryDown(int i, int b, int gap, bool asNewLine, bool insideWord) {
    if (!Valid(i) || i >= UB()) return false;
    const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(std::max(b, 1) - 1), L(i).size());
    const std::string carried = L(i).substr(from);
    const bool was = runsOn[static_cast<std::size_t>(i)];
    if (asNewLine) {
      // The new line is added before line i is cut, so a refusal by a full array leaves the text
      // whole.
      if (!AddLine(i + 1, carried)) return false;
      runsOn[static_cast<std::size_t>(i + 1)] = was;
      Settle(i + 1);
    } else {
      Insert(i + 1, 1, carried + std::string(static_cast<std::size_t>(std::max(gap, 0)), ' '));
    }
    L(i) = Trimmed(L(i).substr(0, from));
    // The caller's word is taken for this; Settle withdraws it only if nothing is left of line i,
    // as the trimmed text cannot end in a blank.
    runsOn[static_cast<std::size_t>(i)] = insideWord;
    Settle(i);
    return true;
  }
  // Moves k characters of the next line up behind gap blanks, and returns true if that used the
  // line up. With "ab" above "cd ef" and gap 1, k = 2 gives "ab cd" above "ef" and false; k = 5
  // gives "ab cd ef", the next line removed, and true.
  bool PullUp(int i, int gap, int k) {
    if (!Valid(i) || i >= UB() || k <= 0) return false;
    std::string& next = L(i + 1);
    const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(k), next.size());
    L(i) += std::string(static_cast<std::size_t>(std::max(gap, 0)), ' ') + next.substr(0, taken);
    next = next.substr(taken);
    next = next.substr(static_cast<std::size_t>(LeadingBlanks(next)));
    const bool whole = next.empty();
    // Only a line taken whole hands its mark up, and it must be read before RemoveLine shifts the
    // marks.
    const bool was = whole && runsOn[static_cast<std::size_t>(i + 1)];
    if (whole) RemoveLine(i + 1);
    runsOn[static_cast<std::size_t>(i)] = was;
    Settle(i);
    return whole;
  }

  std::vector<std::string> lines;
  std::vector<bool> runsOn;
  int count = 0;
};

// Everything the two must agree on, with the first difference named.
::testing::AssertionResult Agree(const LineArray& real, const PlainLines& model) {
  std::size_t used = 0;
  for (int i = 0; i <= model.UB(); ++i) {
    const std::string& want = model.lines[static_cast<std::size_t>(i)];
    // Each line costs its descriptor even when empty, slot 0 included: 13 descriptors for an upper
    // bound of 12.
    used += want.size() + LineArray::kDescriptorBytes;
    if (real[i] != want) return ::testing::AssertionFailure() << "line " << i << " is [" << real[i] << "], not [" << want << "]";
    if (i >= 1 && real.RunsOn(i) != model.runsOn[static_cast<std::size_t>(i)]) {
      return ::testing::AssertionFailure() << "line " << i << (real.RunsOn(i) ? " runs on" : " does not run on");
    }
    // Blanks are allowed there, since Extend and inserted blanks do not raise the count.
    if (i > model.count && IsBlank(want) == 0) return ::testing::AssertionFailure() << "text below lineCount at " << i;
  }
  if (real.LineCount() != model.count) {
    return ::testing::AssertionFailure() << "lineCount " << real.LineCount() << ", not " << model.count;
  }
  if (real.Used() != used) return ::testing::AssertionFailure() << "the account says " << real.Used() << ", the lines use " << used;
  // Subtracted as signed numbers, so that an overdrawn account would come out negative instead of
  // wrapping.
  if (real.Free() != static_cast<long long>(real.StringSpace()) - static_cast<long long>(used)) {
    return ::testing::AssertionFailure() << "Free() " << real.Free();
  }
  return ::testing::AssertionSuccess();
}

TEST(LineArrayModel, RandomOperationsKeepTheTextTheCountAndTheAccount) {
  // Small enough that random steps often meet a full array and the last line.
  constexpr int kUB = 12;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const auto text = [&] {
      std::string t;
      for (int n = pick(0, 9); n > 0; --n) t += "ab c.!"[pick(0, 5)];
      return t;
    };
    LineArray real(kUB, 4096);
    PlainLines model(kUB);
    std::ostringstream trail;
    for (int step = 0; step < 300; ++step) {
      const int op = pick(0, 15);
      const int i = pick(0, kUB + 1);
      const int len = i >= 1 && i <= kUB ? real.Length(i) : 0;
      const int col = pick(0, len + 2);
      const int n = pick(-1, 6);
      // Noted before the operation runs, so the trail of a failure ends with the step that caused
      // it.
      trail << op << '@' << i << ',' << col << ',' << n << ' ';
      switch (op) {
        case 0: {
          const std::string t = text();
          real.Set(i, t);
          model.Set(i, t);
          break;
        }
        case 1: {
          const std::string t = text();
          real.Insert(i, col, t);
          model.Insert(i, col, t);
          break;
        }
        // A negative n is raised to 0 first; converted to size_t it would ask for an enormous
        // string.
        case 2: real.InsertBlanks(i, col, n); model.Insert(i, col, std::string(static_cast<std::size_t>(std::max(n, 0)), ' '), false); break;
        case 3: real.Erase(i, col, n); model.Erase(i, col, n); break;
        case 4: {
          const char c = "xy ."[pick(0, 3)];
          real.Put(i, col, c);
          model.Put(i, col, c);
          break;
        }
        case 5: real.Blank(i, col); model.Blank(i, col); break;
        case 6: real.Extend(i, len + n); model.Extend(i, len + n); break;
        case 7: real.Cut(i, col); model.Cut(i, col); break;
        case 8: real.TrimRight(i); model.TrimRight(i); break;
        case 9: {
          const std::string t = text();
          ASSERT_EQ(real.AddLine(i, t), model.AddLine(i, t)) << trail.str();
          break;
        }
        case 10: real.RemoveLine(i); model.RemoveLine(i); break;
        case 11: ASSERT_EQ(real.Split(i, col, n), model.Split(i, col, n)) << trail.str(); break;
        case 12: real.JoinNext(i, n, n % 2 == 0); model.JoinNext(i, n, n % 2 == 0); break;
        case 13: {
          // Drawn once, ahead of the calls, so that both sides get the same choices.
          const bool asNewLine = pick(0, 1) == 1, inside = pick(0, 1) == 1;
          ASSERT_EQ(real.CarryDown(i, col, n, asNewLine, inside), model.CarryDown(i, col, n, asNewLine, inside))
              << trail.str();
          break;
        }
        case 14: ASSERT_EQ(real.PullUp(i, n % 3, n), model.PullUp(i, n % 3, n)) << trail.str(); break;
        default:
          // Rare on purpose in effect: one in 21 of these draws, or about one step in 336, so most
          // sequences have time to fill up.
          if (pick(0, 20) == 0) {
            real.Clear();
            model = PlainLines(kUB);
          } else {
            real.RecountLines();
            // The one operation here that lowers the count without moving lines, after the last
            // ones were emptied.
            model.count = LastUsedLine(model.lines, kUB);
          }
          break;
      }
      ASSERT_TRUE(Agree(real, model)) << "seed " << seed << ", after " << trail.str();
    }
  }
}

TEST(LineArrayModel, AWordBrokenWithoutABlankIsJoinedWithoutOne) {
  LineArray lines(5);
  lines.Set(1, "abcdefghijkl");
  lines.Set(2, "next");
  // The break inside the word: the line runs on into the next until that is no longer true.
  ASSERT_TRUE(lines.CarryDown(1, 11, 1, false, true));
  // Columns 1 to 10 stay; "kl" goes down with one blank before "next".
  EXPECT_EQ(lines[1], "abcdefghij");
  EXPECT_EQ(lines[2], "kl next");
  EXPECT_TRUE(lines.RunsOn(1));
  // Column 11 is just past the ten characters left, so this appends.
  lines.Put(1, 11, 'x');
  EXPECT_TRUE(lines.RunsOn(1)) << "typed at the break: still inside the word";
  lines.Put(1, 12, ' ');
  EXPECT_FALSE(lines.RunsOn(1)) << "a blank typed at the end separates the pieces";
  lines.TrimRight(1);
  lines.Set(3, "x");
  ASSERT_TRUE(lines.CarryDown(2, 3, 0, false, true));
  EXPECT_TRUE(lines.RunsOn(2));
  ASSERT_TRUE(lines.AddLine(3, "between"));
  EXPECT_FALSE(lines.RunsOn(2)) << "the next line is another now";
}

}  // namespace
}  // namespace corvane
