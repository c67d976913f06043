// The checks made on a card file before the database engine is let near it. See table_file_check.h.
#include "platform/table_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace corvane {

namespace {

// Takes n up to 4; with more, the leading bytes would shift out of v. The bytes 0x10 0x00 give
// 4096.
std::uint32_t BigEndian(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// A missing, empty or unreadable file counts as no content. file_size returns a huge value on
// failure, so ec has to be tested after it.
bool HasContent(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec;
}

// ProbeFile compares its refusal with this text to set damaged, so both places must go on using
// the one constant.
constexpr const char* kCutShort = "the file is damaged (it is cut short)";

}  // namespace

std::string CheckDatabaseHeader(std::span<const unsigned char> header, std::uint64_t fileSize, bool recoverable) {
  static constexpr char kMagic[] = "SQLite format 3";
  const unsigned char* h = header.data();
  // The size test comes first, since the reads below reach byte 95. sizeof takes in the closing
  // NUL, the 16th byte of the magic.
  if (header.size() < 100 || std::memcmp(h, kMagic, sizeof kMagic) != 0) return "not a database";
  std::uint32_t pageSize = BigEndian(h + 16, 2);
  // Two bytes cannot hold 65536, so the format stores it as 1.
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return "not a database";
  std::uint32_t pages = BigEndian(h + 28, 4);
  // The page count holds only if the change counter (24) matches the one noted when the count was
  // written (92); otherwise the length goes unchecked.
  bool pagesValid = pages != 0 && BigEndian(h + 24, 4) == BigEndian(h + 92, 4);
  // The product is taken in 64 bits, as it can pass 32. Ten pages of 4096 need 40960 bytes; a
  // longer file passes.
  if (pagesValid && !recoverable && fileSize < std::uint64_t{pages} * pageSize)
    return kCutShort;
  return {};
}

FileProbe ProbeFile(const std::string& fileName) {
  namespace fs = std::filesystem;
  FileProbe probe;
  std::error_code ec;
  auto st = fs::status(fileName, ec);
  // A missing file may set ec too, but is handled below, not refused here.
  if (ec && st.type() != fs::file_type::not_found) {
    probe.refusal = ec.message();
    return probe;
  }
  fs::path dir = fs::path(fileName).parent_path();
  // A bare file name has no parent path, and access on an empty path fails.
  if (dir.empty()) dir = ".";
  if (st.type() == fs::file_type::not_found) {
    // The engine's own report of a file it could not make names some other file it looked for.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) probe.refusal = std::string("cannot create the file: ") + std::strerror(errno);
    return probe;
  }
  probe.exists = true;
  if (st.type() == fs::file_type::directory) {
    probe.refusal = "it is a folder, not a file";
    return probe;
  }
  // Tested before the open, which could block on a pipe.
  if (st.type() != fs::file_type::regular) {
    probe.refusal = "not a regular file";
    return probe;
  }
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    probe.refusal = std::strerror(errno);
    return probe;
  }
  unsigned char header[100] = {};
  struct stat info {};
  ssize_t got = ::pread(fd, header, sizeof header, 0);
  bool statOk = ::fstat(fd, &info) == 0;
  // Saved at once, because close may change errno.
  int readErrno = errno;
  ::close(fd);
  if (got < 0 || !statOk) {
    probe.refusal = std::strerror(readErrno);
    return probe;
  }
  // An empty file has no header to check and is let through as existing.
  if (info.st_size > 0)
    probe.refusal = CheckDatabaseHeader(std::span<const unsigned char>(header, static_cast<std::size_t>(got)),
                                        static_cast<std::uint64_t>(info.st_size),
                                        HasContent(fileName + "-journal") || HasContent(fileName + "-wal"));
  probe.damaged = probe.refusal == kCutShort;
  // The journal and the log live beside the file, so writing needs the folder too.
  probe.writable = ::access(fileName.c_str(), W_OK) == 0 && ::access(dir.c_str(), W_OK) == 0;
  return probe;
}

}  // namespace corvane
