// The checks on the environment variables the terminal host reads first.
#include "host/terminal_environment.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Plain digits from 1 to 1000 are accepted, leading zeros included; a sign, a space or a trailing
// letter is refused. The large values guard against wrapping: 65536 would become 0 in 16 bits, and
// the twenty nines do not fit in 64 bits. A null pointer stands for an unset variable.
TEST(TerminalEnvironment, OnlySizesATerminalCanHaveAreTaken) {
  const struct {
    const char* value;
    bool usable;
  } cases[] = {
      {"25", true},     {"80", true},     {"1", true},      {"1000", true},   {"0080", true},
      {"1001", false},  {"32767", false}, {"32768", false}, {"65536", false}, {"99999999999999999999", false},
      {"0", false},     {"-25", false},   {"+25", false},   {"25x", false},   {" 25", false},
      {"", false},      {"abc", false},   {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(UsableSizeVariable(c.value), c.usable) << (c.value ? c.value : "(unset)");
}

// The help and the manual page name the value 1: only that forces UTF-8.
TEST(TerminalEnvironment, Utf8IsForcedByTheValueOneAlone) {
  EXPECT_TRUE(ForcesUtf8("1"));
  // The list type is spelled out because nullptr and string literals together give no common type
  // to deduce.
  for (const char* other : std::initializer_list<const char*>{"yes", "true", "0", "", "2", "01", "1 ", nullptr}) {
    EXPECT_FALSE(ForcesUtf8(other)) << (other ? other : "(unset)");
  }
}

TEST(TerminalEnvironment, TheSmallWindowNoticeFitsItsWidthAndNamesTheWaysOut) {
  for (const int width : {79, 60, 40, 20, 5}) {
    const std::vector<std::string> lines = TooSmallNotice(width);
    std::string all;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
      // Joining the lines with a space lets a phrase that was wrapped across two lines still be
      // found.
      all += line + ' ';
    }
    // At width 5 only the line length is checked, since a word such as suspends cannot fit.
    if (width < 20) continue;
    for (const char* part : {"80 columns by 25 rows", "Ctrl+Z", "suspends", "Ctrl+C", "quits"}) {
      EXPECT_NE(all.find(part), std::string::npos) << part << " at width " << width << ": " << all;
    }
  }
  EXPECT_EQ(TooSmallNotice(79).front(), "Please make this window at least 80 columns by 25 rows.");
}

}  // namespace
}  // namespace corvane
