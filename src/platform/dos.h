// The operating system services: version, file search with wildcards in the current directory,
// the current directory itself, the memo pad's files.
//
// Names and paths are the system's text (code page 437), as the user types them on the PC; on the
// disk they are UTF-8, as every other program there names files. The conversion happens here and
// nowhere else: a memo saved as "É" is É.pad on the disk, and a file whose name the code page
// cannot hold is never listed, so nothing picked from a list names another file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  // Runs before a file is written and synced to the disk (ReplaceFile, CreateNewFile), which may
  // keep the caller waiting: the full-screen program shows its screen there.
  void SetBeforeBlocking(std::function<void()> hook) { beforeBlocking_ = std::move(hook); }

  // A path as the user types it on the PC ('\\' between folders, perhaps a drive letter in front,
  // which means the current drive) as the host names it, in UTF-8.
  static std::string HostPath(std::string_view dosPath);
  // A name on the disk as the system's text; nothing when it is not UTF-8 or holds a character the
  // code page lacks.
  static std::optional<std::string> SystemName(std::string_view hostName);

  // Files, for the memo pad. Paths are the system's text, relative to the current directory unless
  // absolute. Every failure gives the operating system's reason as text, for a message to the user.
  struct FileRead {
    enum class Status { Ok, TooLarge, Failed } status = Status::Failed;
    std::string bytes;
    std::string error;
  };
  // The whole file, when it has at most limit bytes.
  FileRead ReadFile(const std::string& path, std::size_t limit) const;
  // Replaces the file whole or not at all: the bytes go to a new file in the same folder, are on
  // the disk before it is renamed over the old one (whose permissions it takes), so a failure or a
  // crash at any moment leaves either the old file or the new one. "" on success, else the reason.
  std::string ReplaceFile(const std::string& path, std::string_view bytes) const;
  // Makes a new file, never over an existing one (existed then says so). "" on success.
  std::string CreateNewFile(const std::string& path, std::string_view bytes, bool& existed) const;
  // The spelling an existing file has when exactly one file of the path's folder matches its name
  // without regard to case, the way names are matched everywhere else on this disk; else the path.
  std::string ExistingSpelling(const std::string& path) const;

 private:
  void BeforeBlocking() const {
    if (beforeBlocking_) beforeBlocking_();
  }

  std::function<void()> beforeBlocking_;
};

// DOS wildcard match of one name against one pattern, case-insensitive.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace corvane
