// The one temporary folder of the tests: a fresh folder under the system's temporary folder, removed
// with everything in it when the object goes (after its owner may write it again, so that a test
// that made it read-only still leaves nothing behind). A folder that cannot be made throws, with the
// reason: the test fails where it began, never later on a file it could not write.
//
//   TempFolder dir("corvane-store");       // /tmp/corvane-store-Ab12Cd
//   dir.File("Listings.dat")               // a path in it, as text
//   CurrentFolder here("corvane-dos");     // the same, and the current directory while it lives
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::testing {

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "corvane-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A TempFolder that is the current directory while it lives; the one before is current again after.
class CurrentFolder : public TempFolder {
 public:
  explicit CurrentFolder(std::string_view prefix = "corvane-test");
  ~CurrentFolder();

 private:
  std::filesystem::path old_;
};

}  // namespace corvane::testing
