// vCards from a file (versions 2.1, 3.0 and 4.0), as content lines grouped into cards.
//
// Lines: a line that begins with a blank or a tab continues the line before it (the line break and
// that one character are dropped), so a fold inside a multi-byte character joins up again; a
// quoted-printable value (2.1) that ends in "=" goes on in the next line. A content line is
// [group "."] name *(";" parameter) ":" value; a parameter is name=value[,value] or, in 2.1, a bare
// value (TYPE, or ENCODING for 7BIT, 8BIT, QUOTED-PRINTABLE, BASE64). Values are given as they are
// in the file, decoded and unescaped only by whoever knows their property (vcard_values.h).
//
// Cards: BEGIN:VCARD to END:VCARD, names without regard to case; a vCard inside a card (2.1's AGENT)
// is skipped whole. What lies outside any card, except blank lines, is reported and skipped; so is a
// line inside a card that is no content line, except the lines of a 2.1 BASE64 value that a writer
// did not fold. A file that ends inside a card gives that card as cut short.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cards/line_reader.h"

namespace corvane {

struct VCardProperty {
  int line = 0;
  std::string name;  // in capitals, without its group
  std::vector<std::pair<std::string, std::string>> params;  // names in capitals; values as written
  std::string value;

  // The first value of a parameter (names compared in capitals); empty when there is none.
  std::string Param(std::string_view paramName) const;
  // Whether the TYPE parameter (or, in 2.1, a bare parameter) names this type, without regard to case.
  bool HasType(std::string_view type) const;
};

struct VCardCard {
  int line = 0;  // of its BEGIN
  bool cutShort = false;
  std::vector<VCardProperty> properties;
};

struct ReaderNotice {
  int line = 0;
  std::string text;
};

class VCardReader {
 public:
  explicit VCardReader(LineReader& lines) : lines_(lines) {}

  // The next card; false at the end of the file or on a read error (Error()). Lines it skipped go
  // into notices.
  bool Next(VCardCard& card, std::vector<ReaderNotice>& notices);
  const std::string& Error() const { return lines_.Error(); }

 private:
  // The next content line with its folds joined; false at the end.
  bool NextLogical(std::string& line, int& number);

  LineReader& lines_;
  std::string pending_;
  int pendingLine_ = 0;
  bool havePending_ = false;
  bool ended_ = false;
};

// Splits one content line; false when it is none (no colon, or no name).
bool ParseContentLine(std::string_view text, VCardProperty& property);

}  // namespace corvane
