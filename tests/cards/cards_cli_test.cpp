// corvane-cards --help (and each subcommand's) and its manual page (man/corvane-cards.1) tell the
// same story: the same exit statuses, the same subcommands and the same options; and every status
// the command can give is in both. One added to one side and not the other fails here.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cards/commands.h"
#include "cards_test_support.h"
#include "support/usage_text.h"

namespace corvane::testing {
namespace {

const char* const kSubcommands[] = {"export", "import", "find", "delete", "dups", "check", "sync"};

std::string Help(const std::vector<std::string>& args) {
  const CommandResult r = RunCards(args);
  EXPECT_EQ(r.status, kExitOk) << r.err;
  return r.out;
}

// The synopsis line of one subcommand: the lines of SYNOPSIS from one .B corvane-cards to the next
// .br that name it.
std::string SynopsisOf(const std::string& page, const std::string& command) {
  std::string block, found;
  for (const std::string& line : PageSection(page, "SYNOPSIS")) {
    if (line == ".br") {
      if (block.find("\n.B " + command + "\n") != std::string::npos) found += block;
      block.clear();
      continue;
    }
    block += line + "\n";
  }
  if (block.find("\n.B " + command + "\n") != std::string::npos) found += block;
  return found;
}

class CardsUsageText : public ::testing::Test {
 protected:
  const std::string help = Help({"--help"});
  const std::string page = ReadFile(std::string(CORVANE_SOURCE_DIR) + "/man/corvane-cards.1");
};

TEST_F(CardsUsageText, HelpAndManualPageNameTheSameExitStatusesAndSubcommands) {
  ASSERT_FALSE(page.empty()) << "man/corvane-cards.1 could not be read";
  const Names statuses = HelpNames(help, "Exit status:");
  EXPECT_EQ(statuses, (Names{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"})) << help;
  EXPECT_EQ(statuses, PageTags(page, "EXIT STATUS"));
  for (const char* command : kSubcommands) {
    EXPECT_EQ(HelpNames(Help({command, "--help"}), "Exit status:"), statuses) << command;
  }
  const Names commands = HelpNames(help, "Subcommands:");
  EXPECT_EQ(commands, Names(std::begin(kSubcommands), std::end(kSubcommands))) << help;
  EXPECT_EQ(commands, PageTags(page, "COMMANDS"));
}

// Each subcommand's options are those of its line in the page's synopsis (which also names the
// command's own --file), and the command's own are those of OPTIONS.
TEST_F(CardsUsageText, EverySubcommandHasTheOptionsOfItsSynopsis) {
  for (const char* command : kSubcommands) {
    const std::string synopsis = SynopsisOf(page, command);
    ASSERT_FALSE(synopsis.empty()) << command << " has no line in the synopsis";
    Names inPage = LongOptions(synopsis);
    inPage.erase("--file");
    inPage.insert("--help");
    std::ostringstream options;
    for (const std::string& name : HelpNames(Help({command, "--help"}), "Options:")) options << name << "\n";
    EXPECT_EQ(LongOptions(options.str()), inPage) << command;
  }
  std::string section;
  for (const std::string& line : PageSection(page, "OPTIONS")) section += line + "\n";
  std::ostringstream options;
  for (const std::string& name : HelpNames(help, "Options:")) options << name << "\n";
  EXPECT_EQ(LongOptions(options.str()), LongOptions(section));
  EXPECT_EQ(LongOptions(section), (Names{"--file", "--help", "--version"}));
}

}  // namespace
}  // namespace corvane::testing
