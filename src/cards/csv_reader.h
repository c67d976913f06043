// CSV records from a file, as RFC 4180 reads them, strictly: values separated by commas (or by the
// semicolons or tabs that spreadsheets in many countries write: told by the first line, which holds
// most of one of the three outside quotes, or given), records by line ends; a value in double
// quotes may hold separators, quotes (doubled) and line breaks (each given as one LF); blanks are
// part of a value, and empty lines are no records. A quote inside a value that is not quoted, or
// anything but a separator or a line end after a quoted value, is an error. A file that ends inside
// a quoted value gives its last record as cut short.
//
// Memory: a value keeps at most LineReader::kKept bytes; its whole length is counted, and the
// record's fingerprint is made of its whole values, so records are told apart however long they are.
#pragma once

#include <string>
#include <vector>

#include "cards/fingerprint.h"
#include "cards/line_reader.h"

namespace corvane {

struct CsvRecord {
  int line = 0;  // where the record begins
  std::vector<std::string> values;   // each at most LineReader::kKept bytes
  std::vector<std::size_t> lengths;  // each value's whole length in bytes
  Fingerprint fingerprint;           // of the whole values, in order
};

class CsvReader {
 public:
  // separator 0: told by the file's first line.
  explicit CsvReader(LineReader& lines, char separator = 0) : lines_(lines), separator_(separator) {}

  // The next record; false at the end of the file, on an error (Error()), or when the file ended
  // inside a quoted value (CutShort(): the line the record began on).
  bool Next(CsvRecord& record);
  const std::string& Error() const { return error_; }
  int ErrorLine() const { return errorLine_; }
  bool CutShort() const { return cutShort_; }
  int CutShortLine() const { return cutShortLine_; }
  char Separator() const { return separator_; }

 private:
  enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
  // Takes bytes of one line; false on an error. A record that it completes is in record.
  bool Feed(std::string_view bytes, int line);
  // The end of a line; true when it ended a record.
  bool EndLine(int line);
  void Append(std::string_view bytes);
  void EndValue();
  void Fail(const std::string& text, int line);

  LineReader& lines_;
  char separator_;
  bool started_ = false;
  bool done_ = false;
  State state_ = State::FieldStart;
  CsvRecord building_;
  bool inRecord_ = false;
  std::size_t values_ = 0;       // of the record being read, ended
  std::size_t valueLength_ = 0;  // of the value being read, so far
  FingerprintMaker fingerprint_;
  std::string error_;
  int errorLine_ = 0;
  bool cutShort_ = false;
  int cutShortLine_ = 0;
};

}  // namespace corvane
