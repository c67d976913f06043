// An input file read line by line in constant memory: a file descriptor, its lines ended by LF or
// CR LF (the line end is not part of the line), numbered from 1. A UTF-8 byte order mark at the start
// is dropped; a UTF-16 one makes the file unreadable, with a reason to show.
#pragma once

#include <string>

namespace corvane {

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line into line; false at the end of the file or on a read error (Error() says which).
  bool Next(std::string& line);
  // Makes the next Next give the line it gave last once more (with its number).
  void Again() { again_ = true; }
  int Number() const { return number_; }    // of the line Next gave last
  bool HadLineEnd() const { return ended_; }  // that line was ended by LF (not by the end of the file)
  bool HadCrLf() const { return crlf_; }      // ... by CR LF
  const std::string& Error() const { return error_; }

 private:
  bool Fill();

  int fd_;
  std::string buffer_;
  std::size_t at_ = 0;
  bool eof_ = false;
  bool started_ = false;
  bool ended_ = false;
  bool crlf_ = false;
  int number_ = 0;
  bool again_ = false;
  std::string last_;
  std::string error_;
};

}  // namespace corvane
