#include "cards/csv_reader.h"

#include <csv.h>

namespace corvane {

struct CsvReader::State {
  csv_parser parser{};
  std::vector<std::string> values;    // of the record being read
  std::deque<CsvRecord> ready;
  int recordLine = 0;  // where the record being read began; 0 between records
  int line = 0;        // the line being fed
};

namespace {

// Blanks are part of a value (RFC 4180), not padding to be dropped as libcsv does by default.
int NoSpace(unsigned char) { return 0; }

void OnValue(void* text, std::size_t length, void* data) {
  auto& s = *static_cast<CsvReader::State*>(data);
  // A record that begins after a lone CR (a line end to the parser, none to the lines) begins on the
  // line being fed.
  if (s.recordLine == 0) s.recordLine = s.line;
  s.values.emplace_back(static_cast<const char*>(text), length);
}

void OnRecordEnd(int, void* data) {
  auto& s = *static_cast<CsvReader::State*>(data);
  s.ready.push_back({s.recordLine, std::move(s.values)});
  s.values.clear();
  s.recordLine = 0;
}

}  // namespace

CsvReader::CsvReader(LineReader& lines) : lines_(lines), state_(std::make_unique<State>()) {
  csv_init(&state_->parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL);
  csv_set_space_func(&state_->parser, NoSpace);
}

CsvReader::~CsvReader() { csv_free(&state_->parser); }

void CsvReader::Feed() {
  State& s = *state_;
  std::string line;
  if (!lines_.Next(line)) {
    done_ = true;
    if (!lines_.Error().empty()) {
      error_ = lines_.Error();
      errorLine_ = lines_.Number();
      return;
    }
    // A value begun after a lone CR has no record line yet: it began on the last line fed.
    const int pendingLine = s.recordLine != 0 ? s.recordLine : s.line;
    if (csv_fini(&s.parser, OnValue, OnRecordEnd, &s) != 0) {
      cutShort_ = true;
      recordLine_ = pendingLine;
    }
    return;
  }
  s.line = lines_.Number();
  if (s.recordLine == 0 && !line.empty()) s.recordLine = s.line;
  if (lines_.HadLineEnd()) line += lines_.HadCrLf() ? "\r\n" : "\n";
  if (csv_parse(&s.parser, line.data(), line.size(), OnValue, OnRecordEnd, &s) != line.size()) {
    error_ = "a double quote inside a value that is not quoted, or after a quoted value";
    errorLine_ = s.line;
    done_ = true;
  }
}

bool CsvReader::Next(CsvRecord& record) {
  while (state_->ready.empty() && !done_) Feed();
  if (!error_.empty() || state_->ready.empty()) return false;
  record = std::move(state_->ready.front());
  state_->ready.pop_front();
  return true;
}

}  // namespace corvane
