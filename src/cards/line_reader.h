// An input file read line by line in constant memory: a file descriptor, its lines numbered from 1.
//
// Line ends: LF, CR LF, CR alone, and CR CR LF (written by exporters that double the CR) each end
// one line; the line end is not part of the line.
//
// Text: a UTF-8 byte order mark at the start is dropped. UTF-16 (with its byte order mark, or
// without one when the first characters are ASCII, as every card file's first line is) is read as
// such and given as UTF-8; so is any other encoding named with SetEncoding that does not keep ASCII
// as it is (UTF-32, ...). Encoding() names what was recognised, for the messages.
//
// Memory: a line is given in pieces (NextPiece) however long it is; Next keeps at most kKept bytes
// of a line and counts the rest, so a 200 MB line costs no more than a short one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cards/fingerprint.h"

namespace corvane {

class LineReader {
 public:
  static constexpr std::size_t kKept = 1 << 16;  // bytes of a line that Next keeps

  explicit LineReader(int fd) : fd_(fd) {}
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The encoding the file's bytes are in, when it does not keep ASCII as it is ("UTF-16LE"); before
  // the first read. An empty name: told by the file (UTF-8, or UTF-16 by its first bytes). False when
  // the converter does not know the name.
  bool SetEncoding(const std::string& name);

  // The next line into line, at most kKept bytes of it (LastLength() is its whole length); false at
  // the end of the file or on a read error (Error() says which).
  bool Next(std::string& line);
  // The next piece of the current line (a view into the reader, good until the next call); ended is
  // true when the piece ends its line. False at the end of the file or on an error.
  bool NextPiece(std::string_view& piece, bool& ended);
  // Makes the next Next give the line it gave last once more (with its number).
  void Again() { again_ = true; }
  int Number() const { return number_; }  // of the line Next gave last (NextPiece: of the piece's line)
  bool HadLineEnd() const { return ended_; }  // the last line was ended by a line end (not by the file's end)
  std::size_t LastLength() const { return lastLength_; }
  // The fingerprint of the bytes of the last line past the kKept that Next kept (when there were any).
  Fingerprint LastTail() const { return tail_.Value(); }
  const std::string& Error() const { return error_; }
  // "UTF-16LE", "UTF-16BE" or the name given to SetEncoding when the file is read through a
  // converter; empty for UTF-8 and the encodings that keep ASCII.
  const std::string& Encoding() const { return encoding_; }

 private:
  bool Start();
  bool Fill();
  std::size_t ReadRaw(char* into, std::size_t room);
  bool Convert(bool atEnd);

  int fd_;
  std::string buffer_;  // the file's text (UTF-8 when converted), from at_ on not yet given
  std::size_t at_ = 0;
  bool eof_ = false;
  bool started_ = false;
  bool ended_ = false;
  bool inLine_ = false;  // NextPiece has given part of a line, not its end
  int number_ = 0;
  bool again_ = false;
  std::string last_;
  std::size_t lastLength_ = 0;
  FingerprintMaker tail_;
  std::string error_;
  std::string encoding_;
  void* converter_ = nullptr;  // iconv_t while the file is converted
  std::string raw_;            // bytes read but not yet converted
};

}  // namespace corvane
