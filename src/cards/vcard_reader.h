// vCards from a file (versions 2.1, 3.0 and 4.0), as content lines grouped into cards.
//
// Lines: a line that begins with a blank or a tab continues the line before it. In 3.0 and 4.0
// the line break and that one character are dropped (so a fold inside a multi-byte character joins
// up again); in 2.1, whose writers fold only where there is a blank, only the line break is dropped
// and the blank stays. A card is read by 2.1's rules until its VERSION says otherwise. A
// quoted-printable value (2.1) that ends in "=" goes on in the next line. A content line is
// [group "."] name *(";" parameter) ":" value; a parameter is name=value[,value] or, in 2.1, a bare
// value (TYPE, or ENCODING for 7BIT, 8BIT, QUOTED-PRINTABLE, BASE64). Values are given as they are
// in the file, decoded and unescaped only by whoever knows their property (vcard_values.h). A
// content line keeps at most LineReader::kKept bytes; its whole length is counted.
//
// Cards: BEGIN:VCARD to END:VCARD, names without regard to case, a group before them and blanks
// after them allowed. A vCard inside a card right after an AGENT line (2.1's agent) is skipped
// whole, and said so; any other BEGIN:VCARD inside a card means the card had no END: that card is
// given as cut short, and the next one begins there. What lies outside any card, except blank
// lines, is reported and skipped; so is a line inside a card that is no content line, except the
// lines of a 2.1 BASE64 value that a writer did not fold, which belong to that value. A file that
// ends inside a card gives that card as cut short.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cards/fingerprint.h"
#include "cards/line_reader.h"

namespace corvane {

struct VCardProperty {
  int line = 0;
  std::string group;  // as written ("item1"), or empty
  std::string name;   // in capitals, without its group
  std::vector<std::pair<std::string, std::string>> params;  // names in capitals; values as written
  std::string value;
  std::size_t length = 0;  // of the whole content line in the file; value keeps at most LineReader::kKept
  std::size_t valueLength = 0;  // of the whole value

  // The first value of a parameter (names compared in capitals); empty when there is none.
  std::string_view Param(std::string_view paramName) const;
  bool HasParam(std::string_view paramName) const;
  // Whether the TYPE parameter (or, in 2.1, a bare parameter) names this type, without regard to case.
  bool HasType(std::string_view type) const;
};

struct ReaderNotice {
  int line = 0;
  std::string text;
  // For a notice that many cards may have: what the summary says of them, after "N cards"
  // ("had a third telephone number that was not kept"); none for a notice always shown.
  const char* kind = nullptr;
};

struct VCardCard {
  int line = 0;  // of its BEGIN
  bool cutShort = false;
  int cutShortAt = 0;  // the line of the BEGIN:VCARD that came before this card's END, or 0 at the file's end
  std::vector<VCardProperty> properties;
  std::vector<ReaderNotice> notices;  // about lines of the card the reader skipped
  Fingerprint fingerprint;            // of its content lines, whole
};

class VCardReader {
 public:
  explicit VCardReader(LineReader& lines) : lines_(lines) {}

  // The next card; false at the end of the file or on a read error (Error()). Lines outside the
  // cards that it skipped go into notices.
  bool Next(VCardCard& card, std::vector<ReaderNotice>& notices);
  const std::string& Error() const { return lines_.Error(); }

 private:
  struct Logical {
    std::string text;         // at most LineReader::kKept bytes
    std::size_t length = 0;   // of the whole line, folds joined
    int number = 0;
    std::vector<Fingerprint> tails;  // of the bytes of its physical lines past what they kept
  };
  // The next content line with its folds joined; false at the end.
  bool NextLogical(Logical& line);
  bool ReadPhysical(Logical& line);

  LineReader& lines_;
  Logical pending_;
  bool havePending_ = false;
  bool ended_ = false;
  bool fold21_ = true;  // the card being read folds by 2.1's rules
  bool haveBegin_ = false;  // a BEGIN:VCARD already read belongs to the next card
  int beginLine_ = 0;
  FingerprintMaker fingerprint_;
};

// Splits one content line; false when it is none (no colon, or no name).
bool ParseContentLine(std::string_view text, VCardProperty& property);

}  // namespace corvane
