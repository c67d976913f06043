/*
 * Reads a descriptor in 64 KB chunks and hands out its lines as views into one buffer. Plain input
 * goes from ReadRaw straight into buffer_; input with a converter waits in raw_ until Convert
 * appends it to buffer_ as UTF-8. NextPiece scans buffer_ from at_, and Fill drops what lies
 * before at_ when more is needed, which ends the life of earlier views. Next joins the pieces into
 * one capped line. SetEncoding has to come before the first read, since Start settles the encoding
 * once.
 */
#include "cards/line_reader.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD, for bytes the encoding does not have

iconv_t Converter(void* c) { return static_cast<iconv_t>(c); }

}  // namespace

LineReader::~LineReader() {
  if (converter_) iconv_close(Converter(converter_));
}

bool LineReader::SetEncoding(const std::string& name) {
  if (converter_) iconv_close(Converter(converter_));
  converter_ = nullptr;
  encoding_.clear();
  if (name.empty()) return true;
  iconv_t c = iconv_open("UTF-8", name.c_str());
  if (c == reinterpret_cast<iconv_t>(-1)) return false;
  converter_ = c;
  encoding_ = name;
  return true;
}

std::size_t LineReader::ReadRaw(char* into, std::size_t room) {
  for (;;) {
    const ssize_t n = ::read(fd_, into, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = std::strerror(errno);
    if (n <= 0) eof_ = true;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

// Converts what raw_ holds into buffer_; a character cut by the end of raw_ waits for the next read,
// unless the file has ended.
bool LineReader::Convert(bool atEnd) {
  const std::size_t had = buffer_.size();
  char* in = raw_.data();
  std::size_t inLeft = raw_.size();
  while (inLeft > 0) {
    const std::size_t at = buffer_.size();
    // A guess at the room needed; when it is too small, E2BIG brings the loop round with in and
    // inLeft already moved on.
    buffer_.resize(at + inLeft * 2 + 16);
    char* out = buffer_.data() + at;
    std::size_t outLeft = buffer_.size() - at;
    const std::size_t r = iconv(Converter(converter_), &in, &inLeft, &out, &outLeft);
    buffer_.resize(buffer_.size() - outLeft);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EINVAL && !atEnd) break;  // the rest of a character is still to come
    // A byte sequence the encoding does not have: one replacement character for the smallest unit.
    buffer_ += kReplacement;
    // A UTF-16 unit is two bytes; skipping one would put the units after it out of step.
    const std::size_t skip = std::min<std::size_t>(inLeft, encoding_.find("16") != std::string::npos ? 2 : 1);
    in += skip;
    inLeft -= skip;
  }
  raw_.erase(0, raw_.size() - inLeft);
  return buffer_.size() > had;
}

bool LineReader::Fill() {
  buffer_.erase(0, at_);
  at_ = 0;
  while (!eof_) {
    if (!converter_) {
      const std::size_t had = buffer_.size();
      buffer_.resize(had + kChunk);
      const std::size_t n = ReadRaw(buffer_.data() + had, kChunk);
      buffer_.resize(had + n);
      if (n > 0) return true;
      break;
    }
    const std::size_t had = raw_.size();
    raw_.resize(had + kChunk);
    const std::size_t n = ReadRaw(raw_.data() + had, kChunk);
    raw_.resize(had + n);
    // A read that brings only part of a character may convert to nothing, so the loop reads on
    // rather than report the end.
    if (Convert(eof_)) return true;
  }
  if (converter_ && !raw_.empty()) return Convert(true);
  return false;
}

bool LineReader::Start() {
  if (started_) return error_.empty();
  started_ = true;
  if (converter_) return Fill() || error_.empty();
  // A pipe may give fewer than four bytes at a time, and the tests below look at four.
  while (buffer_.size() < 4 && !eof_) {
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    buffer_.resize(had + ReadRaw(buffer_.data() + had, kChunk));
  }
  if (!error_.empty()) return false;
  // Past the end gives 0x100, which no byte equals, so a file of two bytes cannot match the
  // zero-byte patterns.
  auto byte = [&](std::size_t i) { return i < buffer_.size() ? static_cast<unsigned char>(buffer_[i]) : 0x100u; };
  const char* utf16 = nullptr;
  std::size_t bom = 0;
  if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    at_ = 3;
  } else if (byte(0) == 0xFF && byte(1) == 0xFE) {
    utf16 = "UTF-16LE";
    bom = 2;
  } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
    utf16 = "UTF-16BE";
    bom = 2;
  } else if (byte(0) != 0 && byte(1) == 0 && byte(2) != 0 && byte(3) == 0 && byte(0) < 0x80 && byte(2) < 0x80) {
    utf16 = "UTF-16LE";  // two ASCII characters, each with a zero byte after it
  } else if (byte(0) == 0 && byte(1) != 0 && byte(2) == 0 && byte(3) != 0 && byte(1) < 0x80 && byte(3) < 0x80) {
    utf16 = "UTF-16BE";
  }
  if (utf16) {
    raw_.assign(buffer_, bom, std::string::npos);
    buffer_.clear();
    if (!SetEncoding(utf16)) {
      error_ = std::string("the file is in ") + utf16 + ", which this system cannot convert";
      return false;
    }
    Convert(eof_);
  }
  return true;
}

bool LineReader::NextPiece(std::string_view& piece, bool& ended) {
  if (!Start()) return false;
  if (!error_.empty()) return false;
  for (;;) {
    std::size_t end = at_;
    const std::size_t size = buffer_.size();
    while (end < size && buffer_[end] != '\n' && buffer_[end] != '\r') ++end;
    if (end < size) {
      std::size_t endLength = 1;
      // With the CR at index 8 of 10 bytes, CR CR LF would need index 10, so the decision waits
      // for more input.
      if (buffer_[end] == '\r') {
        // CR LF and CR CR LF are one line end; a lone CR is one too. Look far enough ahead to tell.
        if (end + 2 >= size && !eof_) {
          if (end > at_) {
            // Give what comes before the CR first, so the look-ahead can keep the buffer small.
            piece = std::string_view(buffer_).substr(at_, end - at_);
            if (!inLine_) ++number_;
            inLine_ = true;
            at_ = end;
            ended = false;
            return true;
          }
          Fill();
          continue;
        }
        if (end + 1 < size && buffer_[end + 1] == '\n') {
          endLength = 2;
        } else if (end + 2 < size && buffer_[end + 1] == '\r' && buffer_[end + 2] == '\n') {
          endLength = 3;
        }
      }
      piece = std::string_view(buffer_).substr(at_, end - at_);
      // A line counts once, at its first piece; inLine_ keeps later pieces from counting again.
      if (!inLine_) ++number_;
      inLine_ = false;
      at_ = end + endLength;
      ended = true;
      ended_ = true;
      return true;
    }
    // Text with no line end in sight goes out only once 64 KB are waiting or the file has ended,
    // which bounds the buffer.
    if (at_ < size && (size - at_ >= kChunk || eof_)) {
      piece = std::string_view(buffer_).substr(at_, size - at_);
      if (!inLine_) ++number_;
      inLine_ = true;
      at_ = size;
      ended = false;
      return true;
    }
    if (!Fill()) {
      if (!error_.empty()) return false;
      // The file's end was found with text still waiting; eof_ is now set, so the branch above
      // gives it.
      if (at_ < buffer_.size()) continue;
      // For "a\nb", b went out as an unended piece and an empty piece closes it; after "a\n" no
      // line is open, so no empty one appears.
      if (!inLine_) return false;
      // The last line, ended by the end of the file.
      inLine_ = false;
      piece = {};
      ended = true;
      ended_ = false;
      return true;
    }
  }
}

bool LineReader::Next(std::string& line) {
  if (again_) {
    again_ = false;
    line = last_;
    return true;
  }
  line.clear();
  lastLength_ = 0;
  bool cut = false;
  std::string_view piece;
  bool ended = false, any = false;
  while (NextPiece(piece, ended)) {
    any = true;
    lastLength_ += piece.size();
    // line never exceeds kKept, so the subtraction cannot wrap: with 65,530 bytes kept, a piece of
    // 10 adds 6 and the other 4 go into tail_.
    const std::size_t keep = std::min(piece.size(), kKept - line.size());
    line.append(piece.substr(0, keep));
    if (keep < piece.size()) {
      // Reset at the first cut only, so the fingerprint runs on over the line's later pieces.
      if (!cut) tail_.Reset();
      cut = true;
      tail_.Add(piece.substr(keep));
    }
    if (ended) break;
  }
  if (!any) return false;
  last_ = line;
  return true;
}

}  // namespace corvane
