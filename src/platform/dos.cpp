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

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  const auto fields = SplitName(name);
  if (!fields) return false;
  const auto dot = pattern.rfind('.');
  const std::string_view base = pattern.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
  return FieldMatches(ExpandField(base, kBaseLength), fields->base) &&
         FieldMatches(ExpandField(ext, kExtLength), fields->ext);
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
  if (name.malformed != 0 || name.unmappable != 0) return std::nullopt;
  return name.text;
}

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
    if (name && name->size() <= 12 && WildcardMatch(pattern, *name)) names.push_back(*name);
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

// Makes what was renamed into the folder last through a crash.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Dos::FileRead Dos::ReadFile(const std::string& systemPath, std::size_t limit) const {
  const std::string path = HostPath(systemPath);
  FileRead result;
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    result.error = Reason(errno);
    return result;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    result.error = S_ISDIR(info.st_mode) ? Reason(EISDIR) : "not an ordinary file";
    return result;
  }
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
  const std::string path = HostPath(systemPath);
  std::string temp = FolderOf(path) + "/.corvane-save-XXXXXX";
  const int raw = ::mkostemp(temp.data(), O_CLOEXEC);
  if (raw < 0) return Reason(errno);
  Descriptor fd(raw);
  const auto fail = [&](int error) {
    fd.Close();
    ::unlink(temp.c_str());
    return Reason(error);
  };
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  if (!WriteAll(fd.get(), bytes)) return fail(errno != 0 ? errno : EIO);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (!fd.Close()) {
    const int error = errno;
    ::unlink(temp.c_str());
    return Reason(error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return Reason(error);
  }
  SyncFolder(FolderOf(path));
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
