/*
 * Reads and changes the files of one folder on behalf of a sync, through a single directory
 * descriptor that also carries the lock. Open has to succeed first, since listing, reading,
 * staging and removing all resolve names against that descriptor. A batch of writes runs
 * WillStage, Stage for each file, FlushStaged, Place for each file, then Flush, so that bytes are
 * on the disk before a name points at them. The stamps from List or Read come back as the expected
 * stamps of Place and Remove, which is how a change by another program is noticed.
 */
#include "cards/sync_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane {

namespace {

constexpr char kTemporaryPrefix[] = ".corvane-sync-";
constexpr char kTemporarySuffix[] = ".tmp";

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.size = st.st_size;
  // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2'000'000'005. Two writes
  // within the same second can thus still differ.
  s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  s.inode = st.st_ino;
  return s;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Reads errno at the moment of the call, so the message has to be built before any clean-up call
// that may change it.
std::string Errno() { return std::strerror(errno); }

// The stamp of a name in the folder now; nothing when it is not there.
std::optional<FileStamp> StampNow(int dir, const std::string& name, int& error) {
  struct stat st {};
  error = 0;
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    return std::nullopt;
  }
  return StampOf(st);
}

// A write may take only part of the bytes, so the rest is offered again. A result of 0 counts as
// failure, or the loop could spin forever; empty text succeeds without a write.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// FNV-1a, 64 bits, from a start of its own: two of them name a UID that cannot be a file name.
std::uint64_t Fnv(std::string_view text, std::uint64_t h) {
  // The bytes are taken as unsigned, or one above 127 would be sign-extended and disturb the upper
  // bits of the hash.
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

}  // namespace

SyncFolder::~SyncFolder() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with it
}

// Only ENOENT means no. A folder that cannot be looked at, for want of permission say, counts as
// existing, so it is not mistaken for a missing one.
bool SyncFolder::Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool SyncFolder::Open(bool make, std::string& error, bool& busy) {
  busy = false;
  // Only the last part of the path is made. A plain file of that name also gives EEXIST and passes
  // here; O_DIRECTORY then refuses it below.
  if (make && ::mkdir(path_.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot make the folder " + path_ + ": " + Errno();
    return false;
  }
  fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot open the folder " + path_ + ": " + Errno();
    return false;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    busy = errno == EWOULDBLOCK;
    error = busy ? "another sync is working on the folder " + path_ : "cannot lock the folder " + path_ + ": " + Errno();
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool SyncFolder::List(std::vector<FolderFile>& files, std::vector<std::string>& others, std::string& error) {
  files.clear();
  others.clear();
  // closedir closes the descriptor it was given, so it gets a copy and fd_ stays open with its
  // lock. The copy shares its read position with fd_, hence the rewind: without it a second
  // listing would start where the last one ended.
  const int copy = ::dup(fd_);
  DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
  if (!dir) {
    if (copy >= 0) ::close(copy);
    error = "cannot read the folder " + path_ + ": " + Errno();
    return false;
  }
  ::rewinddir(dir);
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || !EndsWith(name, ".vcf")) continue;
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (S_ISREG(st.st_mode)) {
      files.push_back({name, StampOf(st)});
    } else {
      others.push_back(name);
    }
    errno = 0;
  }
  const int failed = errno;
  ::closedir(dir);
  if (failed != 0) {
    error = "cannot read the folder " + path_ + ": " + std::strerror(failed);
    return false;
  }
  return true;
}

bool SyncFolder::Read(const std::string& name, std::string& bytes, FileStamp& stamp, std::string& error) {
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = Errno();
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  bytes.clear();
  if (ok) {
    // The stamp is taken before the bytes. If another program writes during the read, the file's
    // later stamp differs from this one and the change shows at the next comparison.
    stamp = StampOf(st);
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    for (;;) {
      // The buffer must never be full when read is called, as a request for 0 bytes returns 0 and
      // looks like the end. A file of 100 bytes fills it, grows it to 4196, reads 0 and is cut
      // back to 100.
      if (got == bytes.size()) bytes.resize(got + 4096);  // a file that grew since its stamp
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  if (!ok) error = Errno();
  ::close(fd);
  return ok;
}

bool SyncFolder::Stage(std::string_view bytes, const std::string& like, Staged& staged, std::string& error) {
  // The third file staged by process 4711 is ".corvane-sync-4711-3.tmp". RemoveLeftovers reads the
  // process number back out of this name, so the two must change together.
  staged.temporary =
      kTemporaryPrefix + std::to_string(::getpid()) + "-" + std::to_string(++temporaries_) + kTemporarySuffix;
  const int fd = ::openat(fd_, staged.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot write in the folder " + path_ + ": " + Errno();
    return false;
  }
  // A file written again keeps the permissions it had.
  struct stat st {};
  // The mode given to openat is cut down by the umask, so the old permissions are set explicitly;
  // the mask drops the file type bits.
  if (!like.empty() && ::fstatat(fd_, like.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) ::fchmod(fd, st.st_mode & 07777);
  // The stamp is taken last, when size and modification time are final. The chain stops at the
  // first failure, which leaves that step's errno for the message.
  const bool ok = WriteAll(fd, bytes) && (!flushEach_ || ::fdatasync(fd) == 0) && ::fstat(fd, &st) == 0;
  if (!ok) error = "cannot write in the folder " + path_ + ": " + Errno();
  ::close(fd);
  if (!ok) {
    ::unlinkat(fd_, staged.temporary.c_str(), 0);
    return false;
  }
  // A rename keeps the inode and the modification time: this is the stamp the file will have.
  staged.stamp = StampOf(st);
  return true;
}

bool SyncFolder::FlushStaged(std::string& error) {
  // With up to 64 files announced, Stage has already flushed each one and nothing is left to do;
  // from 65 on, this one call does it. The mode must therefore not change between the first Stage
  // and this call.
  if (flushEach_ || ::syncfs(fd_) == 0) return true;
  error = "cannot write in the folder " + path_ + ": " + Errno();
  return false;
}

void SyncFolder::Discard(const Staged& staged) { ::unlinkat(fd_, staged.temporary.c_str(), 0); }

// The temporary name is used up whatever the result, so a caller needs Discard only for staged
// files it never passes here.
FolderWrite SyncFolder::Place(const Staged& staged, const std::string& name, const std::optional<FileStamp>& expected,
                              std::string& error) {
  auto fail = [&](FolderWrite result, const std::string& why) {
    // The reason arrives already built, so the unlink in Discard cannot change the errno it
    // reports.
    if (!why.empty()) error = why;
    Discard(staged);
    return result;
  };
  int statError = 0;
  const auto now = StampNow(fd_, name, statError);
  const char* from = staged.temporary.c_str();
  if (expected) {
    // A file that has vanished counts as changed too: writing it again would undo another
    // program's removal.
    if (!now || !(*now == *expected)) return fail(FolderWrite::Changed, "");
    if (::renameat(fd_, from, fd_, name.c_str()) != 0) return fail(FolderWrite::Failed, "cannot write " + name + ": " + Errno());
    return FolderWrite::Ok;
  }
  if (now) return fail(FolderWrite::Changed, "");
  // No file that came meanwhile is replaced.
  if (::renameat2(fd_, from, fd_, name.c_str(), RENAME_NOREPLACE) == 0) return FolderWrite::Ok;
  if (errno == EEXIST) return fail(FolderWrite::Changed, "");
  // EINVAL and ENOSYS mean that the file system or kernel lacks the flag; any other error is
  // final.
  if (errno != EINVAL && errno != ENOSYS) return fail(FolderWrite::Failed, "cannot write " + name + ": " + Errno());
  // A file system without that rename: a new link fails the same way on a name that is taken.
  if (::linkat(fd_, from, fd_, name.c_str(), 0) != 0)
    return fail(errno == EEXIST ? FolderWrite::Changed : FolderWrite::Failed, "cannot write " + name + ": " + Errno());
  // After the link the file has two names with one inode; dropping the temporary one leaves the
  // staged stamp's inode valid.
  Discard(staged);
  return FolderWrite::Ok;
}

FolderWrite SyncFolder::Write(const std::string& name, std::string_view bytes, const std::optional<FileStamp>& expected,
                              FileStamp& written, std::string& error) {
  Staged staged;
  // This switches flushing to one by one for the whole object, so Write must not be called in the
  // middle of a larger batch that still waits for FlushStaged.
  WillStage(1);
  if (!Stage(bytes, expected ? name : std::string(), staged, error)) return FolderWrite::Failed;
  if (!FlushStaged(error)) {
    Discard(staged);
    return FolderWrite::Failed;
  }
  const FolderWrite w = Place(staged, name, expected, error);
  if (w == FolderWrite::Ok) written = staged.stamp;
  return w;
}

FolderWrite SyncFolder::Remove(const std::string& name, const FileStamp& expected, std::string& error) {
  int statError = 0;
  const auto now = StampNow(fd_, name, statError);
  // A file already gone is the result wanted, so it counts as success.
  if (!now) return statError == ENOENT ? FolderWrite::Ok : FolderWrite::Failed;
  if (!(*now == expected)) return FolderWrite::Changed;
  if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
    error = "cannot remove " + name + ": " + Errno();
    return FolderWrite::Failed;
  }
  return FolderWrite::Ok;
}

bool SyncFolder::Flush(std::string& error) {
  if (::fsync(fd_) == 0) return true;
  error = "cannot flush the folder " + path_ + ": " + Errno();
  return false;
}

void SyncFolder::RemoveLeftovers() {
  const int copy = ::dup(fd_);
  DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
  if (!dir) {
    if (copy >= 0) ::close(copy);
    return;
  }
  ::rewinddir(dir);
  // Names are gathered first and removed after the listing is closed, so the folder does not
  // change while it is being read.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(kTemporaryPrefix, 0) != 0 || !EndsWith(name, kTemporarySuffix)) continue;
    // Only a sync that is no longer running: its process is gone.
    const long pid = std::strtol(name.c_str() + std::strlen(kTemporaryPrefix), nullptr, 10);
    // Signal 0 sends nothing and only asks whether the process exists. EPERM means it does, under
    // another user, so only ESRCH marks the file as stale. A name with no number after the prefix
    // gives 0 and is removed as well.
    if (pid > 0 && (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
    stale.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) ::unlinkat(fd_, name.c_str(), 0);
}

std::string SyncFolder::NameFor(std::string_view uid, const std::function<bool(const std::string&)>& taken) {
  // The cap of 200 leaves room for a counter and ".vcf" within the usual limit of 255 bytes. A
  // leading dot is refused because List skips such names.
  bool plain = !uid.empty() && uid.size() <= 200 && uid[0] != '.';
  for (char c : uid)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-' || c == '+' || c == '@'))
      plain = false;
  std::string stem(uid);
  if (!plain) {
    char hex[40];
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(Fnv(uid, 0xcbf29ce484222325ULL)),
                  static_cast<unsigned long long>(Fnv(uid, 0x84222325cbf29ce4ULL)));
    stem = hex;
  }
  std::string name = stem + ".vcf";
  // For the UID "abc" the names tried are "abc.vcf", "abc-2.vcf", "abc-3.vcf" and so on; the loop
  // ends only when taken returns false.
  for (int n = 2; taken(name); ++n) name = stem + "-" + std::to_string(n) + ".vcf";
  return name;
}

}  // namespace corvane
