// --help and the manual page (man/corvane.1) tell the same story: the same environment variables,
// the same files and the same exit statuses, and every variable the program reads is in both. A
// variable, file or status added to one and not the other fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/program.h"
#include "support/usage_text.h"

namespace corvane {
namespace {

using testing::HelpNames;
using testing::Names;
using testing::PageTags;
using testing::ReadFile;

std::string HelpText() {
  std::vector<char*> argv{const_cast<char*>("corvane"), const_cast<char*>("--help")};
  ::testing::internal::CaptureStdout();
  HandleInfoArguments(2, argv.data());
  return ::testing::internal::GetCapturedStdout();
}

// Every name that the program's sources pass to getenv.
Names VariablesRead() {
  Names names;
  const std::regex call(R"re(getenv\("([A-Za-z0-9_]+)"\))re");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(CORVANE_SOURCE_DIR) + "/src")) {
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = ReadFile(entry.path());
    for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) names.insert((*m)[1]);
  }
  return names;
}

class UsageText : public ::testing::Test {
 protected:
  const std::string help = HelpText();
  const std::string page = ReadFile(std::string(CORVANE_SOURCE_DIR) + "/man/corvane.1");
};

TEST_F(UsageText, HelpAndManualPageNameTheSameVariablesFilesAndExitStatuses) {
  ASSERT_FALSE(page.empty()) << "man/corvane.1 could not be read";
  struct Part {
    const char* heading;  // in --help
    const char* section;  // in the page
  } parts[] = {
      {"Environment:", "ENVIRONMENT"},
      {"Files:", "FILES"},
      {"Exit status:", "EXIT STATUS"},
  };
  for (const Part& part : parts) {
    const Names inHelp = HelpNames(help, part.heading);
    EXPECT_FALSE(inHelp.empty()) << "--help has no \"" << part.heading << "\" part:\n" << help;
    EXPECT_EQ(inHelp, PageTags(page, part.section)) << "--help \"" << part.heading << "\" against the page's "
                                                    << part.section;
  }
}

TEST_F(UsageText, EveryVariableTheProgramReadsIsInHelp) {
  const Names read = VariablesRead();
  const Names inHelp = HelpNames(help, "Environment:");
  // TERM and the locale are read here too, besides what the terminal library reads itself.
  for (const char* name : {"CORVANE_LPT1", "TERM", "NO_COLOR"}) EXPECT_TRUE(read.count(name)) << name;
  for (const std::string& name : read) EXPECT_TRUE(inHelp.count(name)) << name << " is read but not in --help";
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) EXPECT_TRUE(inHelp.count(name)) << name;
}

// The statuses main() and the program give back (return 1; return {1, ...}), and 128 + n where a
// signal ends the program.
Names StatusesReturned() {
  Names statuses;
  const std::regex literal(R"(return \{?(\d+)[;,])");
  for (const char* file : {"/src/main.cpp", "/src/core/program.cpp"}) {
    const std::string text = ReadFile(std::string(CORVANE_SOURCE_DIR) + file);
    for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m) statuses.insert((*m)[1]);
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(CORVANE_SOURCE_DIR) + "/src")) {
    if (ReadFile(entry.path()).find("_exit(128 + ") != std::string::npos) statuses.insert("128+n");
  }
  return statuses;
}

TEST_F(UsageText, EveryExitStatusTheProgramGivesIsInHelp) {
  const Names returned = StatusesReturned();
  for (const char* status : {"0", "1", "70", "128+n"}) EXPECT_TRUE(returned.count(status)) << status;
  const Names inHelp = HelpNames(help, "Exit status:");
  for (const std::string& status : returned) {
    EXPECT_TRUE(inHelp.count(status)) << status << " is given but not in --help";
  }
}

}  // namespace
}  // namespace corvane
