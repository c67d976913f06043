// The companion command's CSV reader on any bytes: the records as libcsv's strict mode gives them,
// then the cards the import would store from them (see cards_input.h for the checks there).
//
// Promises checked: the reader ends, at most one record per line; records never go back a line; an
// error names a line of the file (or none, for the whole file), a value cut short by the end of the
// file the line it began on.
#include "cards/csv_reader.h"
#include "fuzz/readers/cards_input.h"

namespace corvane::fuzz {

const char* ReaderName() { return "csv_reader"; }

std::vector<std::string> ReaderSeeds() {
  return {"Last Name,First Name,City,Phone1\r\nSMITH,JOHN,\"NEW YORK, NY\",555-0100\r\n\"O\"\"NEIL\",MARY,,\r\n",
          "HEADING1,HEADING2,ADDRESS,CITY,STATE,ZIP,COMMENTS,PHONE1,PHONE2\nA,B,C,D,NY,10001,\"two\nlines\",1,2\n",
          "Names,Notes\ncaf\xC3\xA9,\xE2\x82\xAC 5\n\"cut short", "a,b\n1,2\"x\n"};
}

}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  using corvane::fuzz::Require;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    corvane::fuzz::InputFile file(bytes);
    LineReader lines(file.fd());
    CsvReader reader(lines);
    CsvRecord record;
    std::size_t lineEnds = 1, records = 0;
    for (char c : bytes) lineEnds += c == '\n' || c == '\r' ? 1 : 0;  // a lone CR ends a record too
    int lastLine = 0;
    while (reader.Next(record)) {
      Require(++records <= lineEnds, "more records than lines");
      Require(record.line >= lastLine, "a record that begins before the one before it");
      lastLine = record.line;
    }
    // 0: an error of the whole file (not UTF-8 at all, unreadable).
    if (!reader.Error().empty()) Require(reader.ErrorLine() >= 0 && static_cast<std::size_t>(reader.ErrorLine()) <= lineEnds, "an error past the file's lines");
    if (reader.CutShort()) Require(reader.CutShortLine() >= 1, "a record cut short at no line");
  }
  corvane::fuzz::ReadAllCards(bytes, InputKind::Csv);
  return 0;
}
