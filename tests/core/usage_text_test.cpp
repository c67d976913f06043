// --help and the manual page (man/corvane.1) tell the same story: the same environment variables,
// the same files and the same exit statuses, and every variable the program reads is in both. A
// variable, file or status added to one and not the other fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/program.h"

namespace corvane {
namespace {

using Names = std::set<std::string>;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string HelpText() {
  std::vector<char*> argv{const_cast<char*>("corvane"), const_cast<char*>("--help")};
  ::testing::internal::CaptureStdout();
  HandleInfoArguments(2, argv.data());
  return ::testing::internal::GetCapturedStdout();
}

// The names of one part of --help: the lines after its heading ("Environment:") up to a blank
// line. An entry is indented by two blanks and its names end at the next two blanks; several names
// in one entry are separated by ", ". Deeper lines go on the entry above.
Names HelpNames(const std::string& help, const std::string& heading) {
  Names names;
  bool inside = false;
  for (const std::string& line : Lines(help)) {
    if (!inside) {
      inside = line == heading;
      continue;
    }
    if (line.empty()) break;
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    const std::string tag = line.substr(2, line.find("  ", 2) - 2);
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = tag.find(", ", start);
      names.insert(tag.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 2;
    }
  }
  return names;
}

// The tags of one section of the page (.SH ENVIRONMENT, .SH "EXIT STATUS"): the line after each
// .TP or .TQ, without its font macro and escapes (\- is a minus).
Names PageTags(const std::string& page, const std::string& section) {
  Names tags;
  bool inside = false, tagNext = false;
  for (std::string line : Lines(page)) {
    if (line.rfind(".SH", 0) == 0) {
      std::string title = line.substr(3);
      title.erase(0, title.find_first_not_of(" \""));
      title.erase(title.find_last_not_of(" \"") + 1);
      inside = title == section;
      continue;
    }
    if (!inside) continue;
    if (line == ".TP" || line == ".TQ") {
      tagNext = true;
      continue;
    }
    if (!tagNext) continue;
    tagNext = false;
    for (const char* macro : {".B ", ".I ", ".BR ", ".IR "}) {
      if (line.rfind(macro, 0) == 0) line.erase(0, std::string(macro).size());
    }
    for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
    tags.insert(line);
  }
  return tags;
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
