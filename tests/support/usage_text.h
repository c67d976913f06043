// Reading a program's --help and its manual page side by side, so a test can say that both name the
// same statuses, files, subcommands and options.
//
//   EXPECT_EQ(HelpNames(help, "Exit status:"), PageTags(page, "EXIT STATUS"));
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace corvane::testing {

using Names = std::set<std::string>;

std::string ReadFile(const std::filesystem::path& path);
std::vector<std::string> Lines(const std::string& text);

// The names of one part of --help: the lines after its heading ("Environment:") up to a blank
// line. An entry is indented by two blanks and its names end at the next two blanks; several names
// in one entry are separated by ", ". Deeper lines go on the entry above.
Names HelpNames(const std::string& help, const std::string& heading);

// The tags of one section of the page (.SH ENVIRONMENT, .SH "EXIT STATUS"): the line after each
// .TP or .TQ, without its font macro and escapes (\- is a minus).
Names PageTags(const std::string& page, const std::string& section);

// The lines of one section of the page, from after its .SH line to the next .SH.
std::vector<std::string> PageSection(const std::string& page, const std::string& section);

// Every long option (--name) named in some text; in page source the minus signs are escaped (\-\-).
Names LongOptions(const std::string& text);

}  // namespace corvane::testing
