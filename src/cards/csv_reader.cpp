/*
 * Cuts lines of text into records with a small state machine whose state outlives a call, so a
 * value may be spread over several pieces or lines. Next draws pieces from the line reader, Feed
 * splits them through Append and EndValue, and EndLine decides whether the line end also closes
 * the record. They share building_, values_ and valueLength_, which EndLine leaves ready for the
 * next record. Once done_ is set, Next returns false.
 */
#include "cards/csv_reader.h"

namespace corvane {

namespace {

constexpr const char* kQuoteError = "a double quote inside a value that is not quoted, or after a quoted value";

// The separator the first line uses most outside quotes: comma, semicolon or tab (comma on a tie).
char DetectSeparator(std::string_view line) {
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (char c : line) {
    // A doubled quote flips this twice and so leaves it as it was.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  // With 3 semicolons, 3 tabs and no comma the semicolon wins; 2 commas and 2 semicolons fall
  // through to the comma.
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

}  // namespace

void CsvReader::Fail(const std::string& text, int line) {
  error_ = text;
  errorLine_ = line;
  done_ = true;
}

void CsvReader::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  const std::size_t count = values_;
  if (building_.values.size() <= count) building_.values.emplace_back();
  std::string& value = building_.values[count];
  // The slot can still hold text of an earlier record, because Next swaps buffers with the caller;
  // the first bytes of a value clear it.
  if (valueLength_ == 0) value.clear();
  // Only the stored copy stops at the limit: with room for 10 bytes, a piece of 25 adds 10 here
  // but 25 to the length and the fingerprint.
  if (value.size() < LineReader::kKept) value.append(bytes.substr(0, LineReader::kKept - value.size()));
  valueLength_ += bytes.size();
  fingerprint_.Add(bytes);
}

void CsvReader::EndValue() {
  const std::size_t count = values_;
  if (building_.values.size() <= count) building_.values.emplace_back();
  // An empty value, as the middle one of "a,,b", never went through Append, so old text is cleared
  // here.
  if (valueLength_ == 0) building_.values[count].clear();
  if (building_.lengths.size() <= count) building_.lengths.resize(count + 1);
  building_.lengths[count] = valueLength_;
  fingerprint_.EndPart(valueLength_);
  valueLength_ = 0;
  ++values_;
}

bool CsvReader::Feed(std::string_view bytes, int line) {
  // Later lines of a quoted value find inRecord_ set, so the record keeps the line it began on.
  if (!bytes.empty() && !inRecord_) {
    inRecord_ = true;
    building_.line = line;
  }
  const char sep = separator_;
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    switch (state_) {
      case State::FieldStart:
        if (bytes[i] == '"') {
          state_ = State::Quoted;
          ++i;
        } else if (bytes[i] == sep) {
          EndValue();
          ++i;
        } else {
          // No byte is consumed: the next turn of the loop reads the same one as Unquoted.
          state_ = State::Unquoted;
        }
        break;
      case State::Unquoted: {
        std::size_t j = i;
        while (j < n && bytes[j] != sep && bytes[j] != '"') ++j;
        Append(bytes.substr(i, j - i));
        // The value stays open, since the next piece may continue it.
        if (j == n) return true;
        if (bytes[j] == '"') {
          Fail(kQuoteError, line);
          return false;
        }
        EndValue();
        state_ = State::FieldStart;
        i = j + 1;
        break;
      }
      case State::Quoted: {
        std::size_t j = i;
        while (j < n && bytes[j] != '"') ++j;
        Append(bytes.substr(i, j - i));
        if (j == n) return true;
        // This quote ends the value or is half of a pair; the next byte tells, even if it comes in
        // another piece.
        state_ = State::QuoteInQuoted;
        i = j + 1;
        break;
      }
      case State::QuoteInQuoted:
        if (bytes[i] == '"') {
          Append("\"");
          state_ = State::Quoted;
          ++i;
        } else if (bytes[i] == sep) {
          EndValue();
          state_ = State::FieldStart;
          ++i;
        } else {
          Fail(kQuoteError, line);
          return false;
        }
        break;
    }
  }
  return true;
}

bool CsvReader::EndLine(int) {
  if (state_ == State::Quoted) {
    Append("\n");
    return false;
  }
  if (!inRecord_) return false;  // an empty line
  // The last value has no separator after it; "a," therefore gives two values, the second empty.
  EndValue();
  state_ = State::FieldStart;
  inRecord_ = false;
  // Drops slots left by a longer record: after one of 5 values, one of 3 must not show the old
  // last two.
  building_.values.resize(values_);
  building_.lengths.resize(values_);
  values_ = 0;
  building_.fingerprint = fingerprint_.Value();
  fingerprint_.Reset();
  return true;
}

bool CsvReader::Next(CsvRecord& record) {
  if (done_) return false;
  auto give = [&] {
    std::swap(record.values, building_.values);
    std::swap(record.lengths, building_.lengths);
    record.line = building_.line;
    record.fingerprint = building_.fingerprint;
    return true;
  };
  if (!started_) {
    started_ = true;
    std::string first;
    if (!lines_.Next(first)) {
      done_ = true;
      if (!lines_.Error().empty()) Fail(lines_.Error(), lines_.Number());
      return false;
    }
    // Detection needs the whole first line, so that line is read in one go and the rest in pieces.
    if (separator_ == 0) separator_ = DetectSeparator(first);
    if (!Feed(first, lines_.Number())) return false;
    if (EndLine(lines_.Number())) return give();
  }
  std::string_view piece;
  bool ended = false;
  while (lines_.NextPiece(piece, ended)) {
    const int line = lines_.Number();
    if (!Feed(piece, line)) return false;
    if (ended && EndLine(line)) return give();
  }
  done_ = true;
  if (!lines_.Error().empty()) {
    Fail(lines_.Error(), lines_.Number());
    return false;
  }
  if (state_ == State::Quoted) {
    cutShort_ = true;
    cutShortLine_ = building_.line;
  }
  return false;
}

}  // namespace corvane
