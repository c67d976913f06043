/*
 * Reduces help text and manual page source to sets of names, so a test can compare the two with
 * ==. Both sides split the text with Lines; the help side collects names from one headed block,
 * while the page side first narrows to a section and then takes the line after each tag macro.
 * LongOptions ignores this structure and scans the raw text. A heading or section that does not
 * occur gives an empty result, not an error.
 */
#include "support/usage_text.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace corvane::testing {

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
    // In "  -h, --help  Show" the search finds the double blank at 12, so the tag is the ten
    // characters "-h, --help". Without a double blank the count is huge and substr stops at the
    // end of the line.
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

std::vector<std::string> PageSection(const std::string& page, const std::string& section) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : Lines(page)) {
    if (line.rfind(".SH", 0) == 0) {
      std::string title = line.substr(3);
      title.erase(0, title.find_first_not_of(" \""));
      title.erase(title.find_last_not_of(" \"") + 1);
      // The title is compared after outer blanks and quotes are gone, so .SH "EXIT STATUS" matches
      // EXIT STATUS. Any other .SH line switches collecting off.
      inside = title == section;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

Names PageTags(const std::string& page, const std::string& section) {
  Names tags;
  bool tagNext = false;
  for (std::string line : PageSection(page, section)) {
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

Names LongOptions(const std::string& text) {
  Names names;
  const std::regex option(R"((?:--|\\-\\-)([a-z](?:[a-z]|-|\\-)*))");
  for (std::sregex_iterator m(text.begin(), text.end(), option), end; m != end; ++m) {
    std::string name = (*m)[1];
    for (std::size_t at; (at = name.find("\\-")) != std::string::npos;) name.erase(at, 1);
    names.insert("--" + name);
  }
  return names;
}

}  // namespace corvane::testing
