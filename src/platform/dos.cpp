// The disk services: file search with DOS wildcards over the host's directories.
//
// Name model: a DOS name is a base of 1-8 characters and an extension of 0-3, split at the one
// full stop. A pattern is laid over the same two fields the way the operating system does it: in
// each field, '*' stands for '?' in every remaining position, '?' matches any character or the
// blank padding, and the fields are compared blank-padded to 8 and 3 without regard to case. So
// "*.*" matches names without an extension too, and "MEMO?.PAD" matches MEMO.PAD and MEMO1.PAD.
#include "platform/dos.h"
#include "platform/types.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

namespace corvane {

namespace {

constexpr std::size_t kBaseLength = 8, kExtLength = 3;

struct NameFields {
  std::string base, ext;  // padded with blanks to 8 and 3
};

// The code page's letters and signs above 127 are name characters too (É, ñ), as on the PC; 255,
// a blank that looks like none, is not.
bool IsNameChar(unsigned char c) {
  if (c <= 0x20 || c == 0x7F || c == 0xFF) return false;
  constexpr std::string_view kForbidden = "\"*+,/:;<=>?[\\]|";
  return kForbidden.find(static_cast<char>(c)) == std::string_view::npos;
}

// The two fields of a name that fits the 8.3 form, or nothing.
std::optional<NameFields> SplitName(std::string_view name) {
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > kBaseLength || ext.size() > kExtLength) return std::nullopt;
  if (dot != std::string_view::npos && ext.empty()) return std::nullopt;  // "NAME." is not stored so
  for (char c : base) {
    if (!IsNameChar(static_cast<unsigned char>(c))) return std::nullopt;
  }
  for (char c : ext) {
    if (c == '.' || !IsNameChar(static_cast<unsigned char>(c))) return std::nullopt;
  }
  NameFields f{std::string(base), std::string(ext)};
  f.base.resize(kBaseLength, ' ');
  f.ext.resize(kExtLength, ' ');
  return f;
}

// One pattern field expanded to its width: '*' fills the rest with '?'.
std::string ExpandField(std::string_view field, std::size_t width) {
  std::string out;
  for (char c : field) {
    if (out.size() == width) break;
    if (c == '*') {
      out.resize(width, '?');
      break;
    }
    out += c;
  }
  out.resize(width, ' ');
  return out;
}

bool FieldMatches(const std::string& pattern, const std::string& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '?') continue;
    if (AsciiUpper(pattern[i]) != AsciiUpper(name[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// The part before the last full stop and the part after it (empty when there is none).
std::pair<std::string_view, std::string_view> AtLastStop(std::string_view text) {
  const auto dot = text.rfind('.');
  if (dot == std::string_view::npos) return {text, {}};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

// One part of a name that is no DOS name against the pattern's part: '*' any run of characters,
// '?' any one character, or nothing once only wildcards are left; letters without regard to case.
bool PartMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  const auto [base, ext] = AtLastStop(pattern);
  if (const auto fields = SplitName(name)) {
    return FieldMatches(ExpandField(base, kBaseLength), fields->base) &&
           FieldMatches(ExpandField(ext, kExtLength), fields->ext);
  }
  if (name.empty()) return false;
  const auto [nameBase, nameExt] = AtLastStop(name);
  return PartMatches(base, nameBase) && PartMatches(ext, nameExt);
}

// The specification's path part (before the last '\' or '/') names the directory, relative to the current
// one unless absolute; a drive letter in front means the current drive.
namespace {

// The path with '/' between its folders and without a drive letter, still the system's text.
std::string WithHostSeparators(std::string_view dosPath) {
  std::string text(dosPath);
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) text.erase(0, 2);
  return text;
}

}  // namespace

std::string Dos::HostPath(std::string_view dosPath) { return Cp437ToUtf8(WithHostSeparators(dosPath)); }

std::optional<std::string> Dos::SystemName(std::string_view hostName) {
  const Cp437Text name = DecodeUtf8ToCp437(hostName);
  if (name.malformed != 0 || name.unmappable != 0 || Cp437ToUtf8(name.text) != hostName) return std::nullopt;
  return name.text;
}

namespace {

// A name the memo pad can give back to the disk as it is: a '\\' would be read as a folder, and the
// picker's names lose their trailing blanks.
bool Listable(const std::string& name) {
  return !name.empty() && name.find('\\') == std::string::npos && name.back() != ' ';
}

}  // namespace

std::vector<std::string> Dos::FindFiles(std::string_view spec) const {
  const std::string text = WithHostSeparators(spec);
  const auto slash = text.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : HostPath(slash == 0 ? "/" : text.substr(0, slash));
  const std::string pattern = slash == std::string::npos ? text : text.substr(slash + 1);
  if (pattern.empty()) return {};

  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return {};
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return {};
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || typeError) continue;
    const std::optional<std::string> name = SystemName(it->path().filename().string());
    if (name && Listable(*name) && WildcardMatch(pattern, *name)) names.push_back(*name);
  }
  if (ec) return {};
  std::sort(names.begin(), names.end());
  return names;
}

std::filesystem::path Dos::CurrentDirectory() const {
  std::error_code ec;
  auto path = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path{} : path;
}

// --- files ---------------------------------------------------------------------------------------

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; false (errno set) when the close reports a failure, as a full disk may only then.
  bool Close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The permissions a file made with open() would get: read and write for all, less the umask (which
// can only be read by setting it; the program has one thread).
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

constexpr std::string_view kSavePrefix = ".corvane-save-";
constexpr int kMaxLinkHops = 40;  // as the kernel follows them

Dos::FileId IdOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The path a chain of links ends at (the path itself when it is no link): the file a save writes.
// The end need not exist yet; a save through a link that leads nowhere makes it, as editors do.
std::string FinalTarget(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    path = target.front() == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
  }
  return path;
}

// The new files of saves that were killed before their rename: any ".corvane-save-" file of the
// folder that no running save holds locked.
void RemoveStaleSaves(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kSavePrefix, 0) != 0) continue;
    const std::string path = it->path().string();
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) continue;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
  }
}

// Makes what was renamed into the folder last through a crash.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Dos::PathKind Dos::Kind(const std::string& systemPath) const {
  struct stat info {};
  if (::stat(HostPath(systemPath).c_str(), &info) != 0) return PathKind::Missing;
  return S_ISREG(info.st_mode) ? PathKind::Ordinary : PathKind::Other;
}

std::optional<Dos::FileId> Dos::Identity(const std::string& systemPath) const {
  struct stat info {};
  if (::stat(HostPath(systemPath).c_str(), &info) != 0) return std::nullopt;
  return IdOf(info);
}

namespace {

// No write permission for anyone (a file made read-only: root too keeps off it), or none for this
// user in a folder that would let a save replace it all the same (a rename asks only the folder).
// In a folder this user may not write, the save fails on the folder and says so.
bool Unwritable(const std::string& path, const struct stat& info) {
  if ((info.st_mode & 0222) == 0) return true;
  return ::access(path.c_str(), W_OK) != 0 && ::access(FolderOf(path).c_str(), W_OK | X_OK) == 0;
}

}  // namespace

bool Dos::ReadOnly(const std::string& systemPath) const {
  const std::string path = HostPath(systemPath);
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && Unwritable(path, info);
}

namespace {

// Why a path that is there but is no ordinary file is neither read nor replaced.
std::string NotAFile(const struct stat& info) { return S_ISDIR(info.st_mode) ? Reason(EISDIR) : "not an ordinary file"; }

}  // namespace

Dos::FileRead Dos::ReadFile(const std::string& systemPath, std::size_t limit) const {
  const std::string path = HostPath(systemPath);
  FileRead result;
  // Looked at before it is opened: opening a FIFO or a device may wait, or do something of its own.
  if (struct stat info {}; ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    result.error = NotAFile(info);
    return result;
  }
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    result.error = Reason(errno);
    return result;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    result.error = NotAFile(info);
    return result;
  }
  result.id = IdOf(info);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = Reason(errno);
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
    if (result.bytes.size() > limit) {
      result.status = FileRead::Status::TooLarge;
      result.bytes.clear();
      return result;
    }
  }
  result.status = FileRead::Status::Ok;
  return result;
}

std::string Dos::ReplaceFile(const std::string& systemPath, std::string_view bytes) const {
  BeforeBlocking();
  const std::string path = FinalTarget(HostPath(systemPath));
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return NotAFile(old);
  if (exists && Unwritable(path, old)) return "the file is read-only";
  const std::string folder = FolderOf(path);
  RemoveStaleSaves(folder);
  std::string temp = folder + "/" + std::string(kSavePrefix) + "XXXXXX";
  const int raw = ::mkostemp(temp.data(), O_CLOEXEC);
  if (raw < 0) return Reason(errno);
  Descriptor fd(raw);
  // Locked until the file is renamed or removed, so that no other save takes it for a stale one:
  // the lock is held by a second descriptor, which keeps it while the first is closed.
  Descriptor lock(::dup(raw));
  ::flock(fd.get(), LOCK_EX);
  const auto fail = [&](int error) {
    fd.Close();
    ::unlink(temp.c_str());
    return Reason(error);
  };
  const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  if (!WriteAll(fd.get(), bytes)) return fail(errno != 0 ? errno : EIO);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (!fd.Close()) return fail(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  SyncFolder(folder);
  return "";
}

std::string Dos::CreateNewFile(const std::string& systemPath, std::string_view bytes, bool& existed) const {
  BeforeBlocking();
  const std::string path = HostPath(systemPath);
  existed = false;
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (fd.get() < 0) {
    existed = errno == EEXIST;
    return Reason(errno);
  }
  const auto fail = [&](int error) {
    fd.Close();
    ::unlink(path.c_str());
    return Reason(error);
  };
  if (!WriteAll(fd.get(), bytes)) return fail(errno != 0 ? errno : EIO);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (!fd.Close()) {
    const int error = errno;
    ::unlink(path.c_str());
    return Reason(error);
  }
  SyncFolder(FolderOf(path));
  return "";
}

std::string Dos::RemoveFile(const std::string& systemPath) const {
  const std::string path = HostPath(systemPath);
  if (::unlink(path.c_str()) != 0) return Reason(errno);
  SyncFolder(FolderOf(path));
  return "";
}

std::string Dos::ExistingSpelling(const std::string& systemPath) const {
  const std::string path = WithHostSeparators(systemPath);
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : HostPath(slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto same = [&](const std::string& other) {
    return other.size() == name.size() &&
           std::equal(other.begin(), other.end(), name.begin(),
                      [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
  };
  std::error_code ec;
  std::string found;
  int matches = 0;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<std::string> entry = SystemName(it->path().filename().string());
    if (!entry || !same(*entry)) continue;
    if (*entry == name) return systemPath;  // spelled as given
    found = *entry;
    ++matches;
  }
  if (matches != 1) return systemPath;
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

}  // namespace corvane
