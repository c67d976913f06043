// The calculator's number entry field: every editing key, the leaving keys, the cursor it leaves,
// and the refusal of numbers too large for the tape.
#include "accessories/number_field.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/services_fixture.h"

namespace corvane {
namespace {

using testing::ServicesRun;

constexpr int kRow = 10, kCol = 35, kAttr = 112;
// The field is thirteen cells wide, so with kCol at 35 its last cell is column 47.
constexpr int kLast = kCol + 12;

// What a call hands back through its arguments. The text keeps its trailing blanks, and col is a
// screen column, not an offset into the field.
struct FieldResult {
  int code = 0;
  std::string text;
  int col = 0;
};

// Runs the field once on a screen of 'x' cells; the script must leave it.
FieldResult RunField(ServicesRun& run) {
  // The filling is what lets a test tell cells the field wrote, blanks included, from cells it
  // left alone.
  run.Fill('x', 0x07);
  FieldResult r;
  int row = kRow;
  // The column goes in as the field's first cell and comes out as the place of the cursor, so it
  // has to be set before the call.
  r.col = kCol;
  NumberField(run.services, kAttr, r.code, r.text, row, r.col);
  return r;
}

// A script step: a plain character or an extended key.
struct K {
  // A zero here marks an extended key. When ch is set, Script sends it and never looks at scan.
  char ch = 0;
  std::uint8_t scan = 0;
};
K E(std::uint8_t scanCode) { return K{0, scanCode}; }

// Queues the keys on the host before the field runs. The list must therefore end in a key that
// leaves the field, with a number in it that the field accepts.
void Script(ServicesRun& run, const std::vector<K>& keys) {
  for (const K& k : keys) {
    if (k.ch != 0) {
      run.host.Key(k.ch);
    } else {
      run.host.Extended(k.scan);
    }
  }
}

std::vector<K> Typed(std::string_view text) {
  std::vector<K> keys;
  for (char c : text) keys.push_back(K{c, 0});
  return keys;
}

// Takes the left list by value, so a case can chain typed text and special keys without altering
// either operand.
std::vector<K> operator+(std::vector<K> a, const std::vector<K>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct EditCase {
  const char* name;
  std::vector<K> keys;  // then Enter
  std::string text;     // the 13 cells
  int col;              // offset of the cursor from the first column
};

class NumberFieldEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(NumberFieldEdits, LeavesTextAndCursor) {
  const EditCase& c = GetParam();
  ServicesRun run;
  // Enter is added here for all cases, so an EditCase lists only the keys under test.
  Script(run, c.keys + Typed("\r"));
  const FieldResult r = RunField(run);
  EXPECT_EQ(r.code, number_key::kEnter);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.col, kCol + c.col);
  // The field's cells on screen are its text, in the field attribute; nothing beside them changed.
  EXPECT_EQ(run.Text(kRow, kCol, kLast), c.text);
  for (int col = kCol; col <= kLast; ++col) EXPECT_EQ(run.AttrAt(kRow, col), kAttr);
  EXPECT_EQ(run.CharAt(kRow, kCol - 1), 'x');
  EXPECT_EQ(run.CharAt(kRow, kLast + 1), 'x');
}

const K kHome = E(scan::kHome), kEnd = E(scan::kEnd), kLeft = E(scan::kLeft), kRight = E(scan::kRight),
        kIns = E(scan::kIns), kDel = E(scan::kDel), kBack{'\b', 0};
// Thirteen characters whose value the field lets out.
constexpr const char* kFull = "0.12345678901";

// The last cell is the special one. After the thirteen characters of kFull the cursor has nowhere
// further to go and stays at offset 12, on the final 1. The first Backspace blanks that cell and
// stays; the second finds it blank, moves to offset 11 and blanks the 0 there. Elsewhere Backspace
// blanks the cell to the left without closing the gap, so 123 becomes "1 3", while Del pulls the
// rest left.
INSTANTIATE_TEST_SUITE_P(
    Keys, NumberFieldEdits,
    ::testing::Values(
        EditCase{"Digits", Typed("12.5"), "12.5         ", 4},
        EditCase{"Empty", {}, "             ", 0},
        EditCase{"OverwriteAtHome", Typed("123") + std::vector<K>{kHome} + Typed("9"), "923          ", 1},
        EditCase{"InsertPushesRight", Typed("123") + std::vector<K>{kHome, kIns} + Typed("9"), "9123         ", 1},
        EditCase{"InsertDropsLastCell", Typed(kFull) + std::vector<K>{kHome, kIns} + Typed("0"),
                 "00.1234567890", 1},
        EditCase{"InsertOnLastCellOverwrites",
                 Typed(kFull) + std::vector<K>{kIns} + Typed("9"), "0.12345678909", 12},
        EditCase{"FullFieldKeepsCursorOnLastCell", Typed(kFull) + Typed("4"), "0.12345678904", 12},
        EditCase{"BackspaceBlanksLeftCell", Typed("123") + std::vector<K>{kLeft, kBack}, "1 3          ", 1},
        EditCase{"BackspaceOnFirstCellDoesNothing", Typed("123") + std::vector<K>{kHome, kBack}, "123          ", 0},
        EditCase{"BackspaceOnFilledLastCellBlanksIt", Typed(kFull) + std::vector<K>{kBack},
                 "0.1234567890 ", 12},
        EditCase{"BackspaceOnBlankLastCellMovesFirst", Typed(kFull) + std::vector<K>{kBack, kBack},
                 "0.123456789  ", 11},
        EditCase{"DelPullsRestLeft", Typed("12345") + std::vector<K>{kHome, kRight, kDel}, "1345         ", 1},
        EditCase{"DelOnLastCell", Typed(kFull) + std::vector<K>{kDel}, "0.1234567890 ", 12},
        EditCase{"EndAfterLastCharacter", Typed("12") + std::vector<K>{kHome, kRight, kRight, kRight} +
                                              std::vector<K>{kHome, kEnd},
                 "12           ", 2},
        EditCase{"EndOnBlankFieldIsFirstCell", std::vector<K>{kRight, kRight, kEnd}, "             ", 0},
        EditCase{"EndStaysOnFilledLastCell", Typed(kFull) + std::vector<K>{kHome, kEnd},
                 kFull, 12},
        EditCase{"LeftStopsAtFirstCell", Typed("1") + std::vector<K>{kLeft, kLeft, kLeft}, "1            ", 0},
        EditCase{"RightStopsAtLastCell", std::vector<K>(20, kRight), "             ", 12},
        EditCase{"InsTogglesBack", Typed("123") + std::vector<K>{kHome, kIns, kIns} + Typed("9"), "923          ", 1},
        EditCase{"OtherKeysIgnored", Typed("1x,a") + std::vector<K>{E(scan::kUp), E(scan::kF2), K{'\t', 0}} + Typed("2"),
                 "12           ", 2}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// The codes are written out as numbers, so a changed constant shows up here. The leaving key adds
// nothing to the text, and the cursor stays after the 42.
TEST(NumberField, LeavingKeysAndTheirCodes) {
  struct Case {
    K key;
    int code;
  };
  for (const Case& c : {Case{{'+', 0}, 1}, Case{{'-', 0}, 2}, Case{{'*', 0}, 3}, Case{{'/', 0}, 4},
                        Case{{'=', 0}, 5}, Case{E(scan::kF7), 7}, Case{{'\r', 0}, 13}, Case{{'\x1b', 0}, 27}}) {
    // A fresh run for each key keeps queued keys and screen contents from passing from one case to
    // the next.
    ServicesRun run;
    Script(run, Typed("42") + std::vector<K>{c.key});
    const FieldResult r = RunField(run);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, "42           ");
    EXPECT_EQ(r.col, kCol + 2);
  }
}

TEST(NumberField, CursorShapeShowsTheMode) {
  ServicesRun run;
  std::vector<std::pair<int, int>> shapes;
  const auto look = [&](const Frame& f) {
    EXPECT_TRUE(f.cursorVisible);
    // The frame counts rows from 0, the field from 1.
    EXPECT_EQ(f.cursorRow, kRow - 1);
    shapes.emplace_back(f.cursorStart, f.cursorEnd);
  };
  // Each look falls between two keys, so the three shapes are those after the 1, after the first
  // Ins and after the second: a low line for overwriting, a full block for inserting, then the
  // line again.
  run.host.Key('1').Check(look).Extended(scan::kIns).Check(look).Extended(scan::kIns).Check(look).Enter();
  RunField(run);
  EXPECT_EQ(shapes, (std::vector<std::pair<int, int>>{{7, 7}, {0, 7}, {7, 7}}));
}

TEST(NumberField, EachCallStartsInOverwriteMode) {
  ServicesRun run;
  // All keys for both calls are queued at once. The first call uses up Ins and Enter and ends in
  // insert mode; the second reads the rest. Had the mode carried over, the 9 typed at Home would
  // give 912 instead of 92.
  run.host.Extended(scan::kIns).Enter().Type("12").Extended(scan::kHome).Key('9').Enter();
  RunField(run);
  int code = 0, row = kRow, col = kCol;
  std::string text;
  NumberField(run.services, kAttr, code, text, row, col);
  EXPECT_EQ(text, "92           ");
}

TEST(NumberField, RefusesNumbersAboveTenThousandMillionWhateverTheKey) {
  ServicesRun run;
  // Eleven nines: Enter and Esc both play the tune and keep the field; one nine less is taken.
  run.host.Type("99999999999").Enter().Esc().Key('+').Key('\b').Enter();
  const FieldResult r = RunField(run);
  EXPECT_EQ(r.code, number_key::kEnter);
  EXPECT_EQ(r.text, "9999999999   ");
  const auto& tones = run.host.Tones();
  // Three refusals, for Enter, Esc and +, at two tones each. This must stop the test on a wrong
  // count, because the loop below reads the tones in pairs.
  ASSERT_EQ(tones.size(), 6u);
  for (std::size_t i = 0; i < tones.size(); i += 2) {
    EXPECT_EQ(tones[i].hz, 311);
    EXPECT_EQ(tones[i].ms, 125);
    EXPECT_EQ(tones[i + 1].hz, 247);
    EXPECT_EQ(tones[i + 1].ms, 125);
  }
}

// The limit itself is accepted. This number has eleven digits, as many as the refused eleven
// nines, so the value decides and not the length.
TEST(NumberField, TakesTenThousandMillionItself) {
  ServicesRun run;
  run.host.Type("10000000000").Enter();
  const FieldResult r = RunField(run);
  EXPECT_EQ(r.code, number_key::kEnter);
  // Exact comparison is fine here, since a double holds this whole number without rounding.
  EXPECT_EQ(TextToNumber(r.text), 10000000000.0);
  EXPECT_TRUE(run.host.Tones().empty());
}

TEST(TextToNumber, ReadsTheFieldsText) {
  struct Case {
    const char* text;
    double value;
  };
  // Blanks are skipped even between digits, a second point ends the number, and text without a
  // digit gives 0. The last case is far above the field's limit and still converts, so the refusal
  // belongs to the field and not to this function.
  for (const Case& c : {Case{"12.5         ", 12.5}, Case{"  7.25", 7.25}, Case{"1 2 . 5", 12.5},
                        Case{"1.2.3", 1.2}, Case{"             ", 0}, Case{"", 0}, Case{".", 0}, Case{".5", 0.5},
                        Case{"5.", 5}, Case{"0012", 12}, Case{"10000000000", 1e10},
                        Case{"9999999999999", 9999999999999.0}}) {
    EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace corvane
