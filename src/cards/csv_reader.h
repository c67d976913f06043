// CSV records from a file, as RFC 4180 reads them, through the libcsv parser in its strict mode:
// values separated by commas, records by line ends (CR LF or LF), a value in double quotes may hold
// commas, quotes (doubled) and line breaks; blanks are part of a value, and empty lines are no
// records. A quote inside a value that is not quoted is an error. A file that ends inside a quoted
// value gives its last record as cut short.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cards/line_reader.h"

namespace corvane {

struct CsvRecord {
  int line = 0;  // where the record begins
  std::vector<std::string> values;
};

class CsvReader {
 public:
  explicit CsvReader(LineReader& lines);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record; false at the end of the file, on an error (Error()), or when the file ended
  // inside a quoted value (CutShort(): the record's line and the values before it).
  bool Next(CsvRecord& record);
  const std::string& Error() const { return error_; }
  int ErrorLine() const { return errorLine_; }
  bool CutShort() const { return cutShort_; }
  int CutShortLine() const { return recordLine_; }

  struct State;

 private:
  void Feed();

  LineReader& lines_;
  std::unique_ptr<State> state_;
  std::string error_;
  int errorLine_ = 0;
  bool cutShort_ = false;
  int recordLine_ = 0;
  bool done_ = false;
};

}  // namespace corvane
