/*
 * Makes a uniquely named folder and removes it in the destructor, optionally making it the current
 * directory in between.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace corvane::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in pattern itself, so afterwards pattern holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

CurrentFolder::CurrentFolder(std::string_view prefix) : TempFolder(prefix), old_(fs::current_path()) {
  fs::current_path(path());
}

// Runs before the base destructor, so the process has left the folder when TempFolder removes it.
CurrentFolder::~CurrentFolder() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

}  // namespace corvane::testing
