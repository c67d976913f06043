#include "cards/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane {

bool LineReader::Fill() {
  if (eof_) return false;
  buffer_.erase(0, at_);
  at_ = 0;
  const std::size_t had = buffer_.size();
  buffer_.resize(had + (1 << 16));
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data() + had, buffer_.size() - had);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = std::strerror(errno);
    buffer_.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n <= 0) eof_ = true;
    return n > 0;
  }
}

bool LineReader::Next(std::string& line) {
  if (again_) {
    again_ = false;
    line = last_;
    return true;
  }
  if (!error_.empty()) return false;
  if (!started_) {
    started_ = true;
    while (buffer_.size() < 3 && Fill()) {
    }
    if (buffer_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      at_ = 3;
    } else if (buffer_.compare(0, 2, "\xFF\xFE") == 0 || buffer_.compare(0, 2, "\xFE\xFF") == 0) {
      error_ = "the file is in UTF-16; save it as UTF-8";
      return false;
    }
  }
  for (;;) {
    const auto end = buffer_.find('\n', at_);
    if (end != std::string::npos) {
      line.assign(buffer_, at_, end - at_);
      at_ = end + 1;
      ended_ = true;
      break;
    }
    if (!Fill()) {
      if (!error_.empty() || at_ >= buffer_.size()) return false;
      line.assign(buffer_, at_, std::string::npos);
      at_ = buffer_.size();
      ended_ = false;
      break;
    }
  }
  const bool cr = !line.empty() && line.back() == '\r';
  if (cr) line.pop_back();
  crlf_ = cr && ended_;
  ++number_;
  last_ = line;
  return true;
}

}  // namespace corvane
