// The folder side of the sync: a vdir, one vCard in each file "*.vcf", as vdirsyncer keeps in step
// with a CardDAV server and khard reads. Other programs write it while we do, so:
//
// - a file is known by its stamp (size, modification time, inode): a file whose stamp is the one
//   the last sync saw is not read again;
// - every write is atomic: the text goes into a new file beside it (".corvane-sync-PID-N.tmp", a
//   name no vdir reader lists: Stage), the staged files reach the disk together (Flush), and each
//   is renamed over its file only if the file still has the stamp it had when read, or, for a new
//   file, if no file of that name has come meanwhile (Place); a file removed is removed only if it
//   still has its stamp; so a write of another program is never overwritten or lost, and a sync
//   killed at any moment leaves every file whole (and temporary files, which the next sync removes);
// - one sync at a time holds the folder (a lock on it), so two syncs never write it at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct FileStamp {
  std::int64_t size = -1;
  std::int64_t modified = 0;  // ns
  std::uint64_t inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct FolderFile {
  std::string name;  // in the folder, without a path
  FileStamp stamp;
};

enum class FolderWrite {
  Ok,
  Changed,  // the file changed (or came, or went) since it was read: nothing was written
  Failed,   // the error says why
};

class SyncFolder {
 public:
  explicit SyncFolder(std::string path) : path_(std::move(path)) {}
  ~SyncFolder();
  SyncFolder(const SyncFolder&) = delete;
  SyncFolder& operator=(const SyncFolder&) = delete;

  // Opens the folder (making it when make is set and it is not there) and takes its lock. False with
  // the reason; busy is set when another sync holds the lock.
  bool Open(bool make, std::string& error, bool& busy);
  static bool Exists(const std::string& path);
  const std::string& Path() const { return path_; }

  // The plain files whose names end in ".vcf" and do not begin with "." (what vdir readers list),
  // each with its stamp; the names of other .vcf entries (links, folders) go into others.
  bool List(std::vector<FolderFile>& files, std::vector<std::string>& others, std::string& error);
  // A file's bytes, and its stamp as it was read.
  bool Read(const std::string& name, std::string& bytes, FileStamp& stamp, std::string& error);
  // A file's new bytes, written beside it under a temporary name (with the permissions of the file
  // like, when there is one); its stamp is the one the file will have.
  struct Staged {
    std::string temporary;
    FileStamp stamp;
  };
  bool Stage(std::string_view bytes, const std::string& like, Staged& staged, std::string& error);
  // The staged files' bytes on the disk before any of them is put in place: a few are flushed one
  // by one as they are staged; many at once, with their whole file system (one wait, not thousands).
  // Say how many are coming before the first is staged.
  void WillStage(std::size_t files) { flushEach_ = files <= kFlushEachUpTo; }
  bool FlushStaged(std::string& error);
  // Puts a staged file in place: over the file if it still has the stamp expected, or as a new file
  // when expected is empty. Changed (and the staged file gone) when the file is not as expected.
  FolderWrite Place(const Staged& staged, const std::string& name, const std::optional<FileStamp>& expected,
                    std::string& error);
  void Discard(const Staged& staged);
  // Stage, FlushStaged and Place for one file.
  FolderWrite Write(const std::string& name, std::string_view bytes, const std::optional<FileStamp>& expected,
                    FileStamp& written, std::string& error);
  FolderWrite Remove(const std::string& name, const FileStamp& expected, std::string& error);
  // Makes the folder's new names and removals durable.
  bool Flush(std::string& error);
  // Removes the temporary files that syncs stopped in the middle of a write left behind.
  void RemoveLeftovers();

  // A file name for a card's UID: the UID itself where it is made of letters, digits and ._-+@
  // (as vdirsyncer names its files), else a hash of it; never one in taken.
  static std::string NameFor(std::string_view uid, const std::function<bool(const std::string&)>& taken);

 private:
  static constexpr std::size_t kFlushEachUpTo = 64;
  std::string path_;
  int fd_ = -1;
  int temporaries_ = 0;
  bool flushEach_ = true;
};

}  // namespace corvane
