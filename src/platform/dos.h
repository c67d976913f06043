// The operating system services: version, file search with wildcards in the current directory,
// the current directory itself, the memo pad's files.
//
// Names and paths are the system's text (code page 437), as the user types them on the PC; on the
// disk they are UTF-8, as every other program there names files. The conversion happens here and
// nowhere else: a memo saved as "É" is É.pad on the disk, and a file whose name the code page
// cannot hold is never listed, so nothing picked from a list names another file.
//
// A name on the disk need not be a DOS name: "my notes.pad", "a+b.pad" and names of any length are
// listed and opened too. A name the 8.3 form holds is matched as the operating system matches it
// (fields padded, '?' matching the padding); any other name is matched part for part, the name and
// the pattern each split at their last full stop, '*' standing for any run of characters and '?'
// for one (or for nothing at the end of a part).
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

  // Find first / find next as one list, in the order of their bytes: the names (as stored on disk)
  // of ordinary files matching spec, whatever their length. Wildcards * and ? match without regard
  // to case; a path part is taken relative to the current directory. Directories never match. A
  // name that could not be given back to the disk as it is (one holding '\\' or ending in a blank)
  // is left out, so nothing picked from the list names another file. Any error gives an empty list.
  std::vector<std::string> FindFiles(std::string_view spec) const;

  std::filesystem::path CurrentDirectory() const;
  // Runs before a file is written and synced to the disk (ReplaceFile, CreateNewFile), which may
  // keep the caller waiting: the full-screen program shows its screen there.
  void SetBeforeBlocking(std::function<void()> hook) { beforeBlocking_ = std::move(hook); }

  // A path as the user types it on the PC ('\\' between folders, perhaps a drive letter in front,
  // which means the current drive) as the host names it, in UTF-8.
  static std::string HostPath(std::string_view dosPath);
  // A name on the disk as the system's text; nothing when it is not UTF-8, holds a character the
  // code page lacks, or would not turn back into the same bytes (a control character's symbol,
  // which the system holds as the control itself).
  static std::optional<std::string> SystemName(std::string_view hostName);

  // What a path names, links followed: nothing (or nothing that can be looked at), an ordinary
  // file, or something else (a folder, a FIFO, a device), which is never read or replaced as a file.
  enum class PathKind { Missing, Ordinary, Other };
  PathKind Kind(const std::string& path) const;
  // Which file a path names, links followed, so that two paths can be told to be the same file.
  struct FileId {
    std::uint64_t device = 0, inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
  };
  std::optional<FileId> Identity(const std::string& path) const;
  // The file is read-only: it has no write permission for anyone, as a file made read-only has, or
  // none for this user (a file of another's). A save could replace it all the same, since a rename
  // asks only the folder, but the file's owner said it is not to be written.
  bool ReadOnly(const std::string& path) const;

  // Files, for the memo pad. Paths are the system's text, relative to the current directory unless
  // absolute. Every failure gives the operating system's reason as text, for a message to the user.
  struct FileRead {
    enum class Status { Ok, TooLarge, Failed } status = Status::Failed;
    std::string bytes;
    std::string error;
    FileId id;  // the file read
  };
  // The whole file, when it has at most limit bytes. Something that is not an ordinary file is not
  // even opened.
  FileRead ReadFile(const std::string& path, std::size_t limit) const;
  // Replaces the file whole or not at all: the bytes go to a new file in the same folder, are on
  // the disk before it is renamed over the old one (whose permissions it takes), so a failure or a
  // crash at any moment leaves either the old file or the new one. A link is written through: the
  // new file is made beside the file it leads to and renamed over that one, and the link stays. A
  // read-only file, a folder, a FIFO or a device is never replaced. The save's new file is locked
  // while it is written; one that no running save holds (left by a save that was killed) is removed
  // by the next save in its folder. "" on success, else the reason.
  std::string ReplaceFile(const std::string& path, std::string_view bytes) const;
  // Makes a new file, never over an existing one (existed then says so). "" on success.
  std::string CreateNewFile(const std::string& path, std::string_view bytes, bool& existed) const;
  // Removes a file (a link itself, not what it leads to). "" on success.
  std::string RemoveFile(const std::string& path) const;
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
