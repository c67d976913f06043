// The operating system services: version, file search with wildcards in the current directory,
// the current directory itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Dos {
 public:
  // Version as major × 100 + minor: 500.
  int Version() const { return 500; }

  // Find first / find next as one list: the names (at most 12 characters, "NAME.EXT" as stored on
  // disk) of ordinary files matching spec. Wildcards * and ? match without regard to case; a path
  // part is taken relative to the current directory. Directories never match. Names that would not
  // fit a 12-character slot are left out, so nothing picked from the list names another file. Any
  // error gives an empty list.
  std::vector<std::string> FindFiles(std::string_view spec) const;

  std::filesystem::path CurrentDirectory() const;
};

// DOS wildcard match of one name against one pattern, case-insensitive.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace corvane
