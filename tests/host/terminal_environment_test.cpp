// The checks on the environment variables the terminal host reads first.
#include "host/terminal_environment.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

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

TEST(TerminalEnvironment, Utf8IsForcedByAnyValueButEmptyAndZero) {
  EXPECT_TRUE(ForcesUtf8("1"));
  EXPECT_TRUE(ForcesUtf8("yes"));
  EXPECT_FALSE(ForcesUtf8("0"));
  EXPECT_FALSE(ForcesUtf8(""));
  EXPECT_FALSE(ForcesUtf8(nullptr));
}

}  // namespace
}  // namespace corvane
