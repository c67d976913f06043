// Cards read from a CSV or vCard file, one at a time, each as it would be stored and with every
// change it needed on the way, so that the import can list them.
//
// CSV: the first record names the columns; each name that is a card field's (FieldByName: the column
// names HEADING1 ... PHONE2, the index names, the look-up's labels, without regard to case) gives
// that field, and every other column is named in a notice and left out. Each further record is a
// card.
//
// vCard: N gives the last and first names (its other parts are reported as not kept); without a
// name in N, the name is taken from FN (its last word as the last name). The first ADR gives the
// street, city, state and zip code; the first two TEL the telephone numbers ("tel:" dropped); the
// first NOTE the comments. Further ADR, TEL and NOTE are reported one by one; other properties are
// counted by name for the summary, except the file's own PRODID, UID and REV.
//
// A card cut short by the end of the file, or with nothing that fits a card's fields, is not kept.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cards/line_reader.h"
#include "cards/vcard_reader.h"
#include "store/card_store.h"

namespace corvane {

struct ImportedCard {
  int number = 0;  // the file's first card is 1
  int line = 0;    // where the card begins
  CardRecord card;
  std::string uid;  // a vCard's UID, which the card keeps; empty when it has none
  std::vector<ReaderNotice> notes;  // what the user must be told about it, each at its line
  bool keep = true;                // false: not to be stored
};

enum class InputKind { Csv, VCard };

class CardSource {
 public:
  virtual ~CardSource() = default;
  // The next card; false at the end of the file, or on an error that ends the import (Error()).
  virtual bool Next(ImportedCard& card) = 0;
  const std::string& Error() const { return error_; }
  int ErrorLine() const { return errorLine_; }
  // Notices about the file rather than a card (columns, skipped lines), since the last call.
  std::vector<ReaderNotice> TakeNotices() { return std::exchange(notices_, {}); }
  // The kinds of data left out of every card, once the file is read: "EMAIL (2 cards), ORG (1 card)";
  // empty when there were none.
  std::string NotKeptSummary() const;

 protected:
  std::string error_;
  int errorLine_ = 0;
  std::vector<ReaderNotice> notices_;
  std::map<std::string, int> notKept_;  // property name: cards that had it
  int cards_ = 0;
};

// Whether the file holds vCards: its first line that is not blank begins with BEGIN:VCARD. The
// line is read again by the source.
InputKind DetectKind(LineReader& lines);

std::unique_ptr<CardSource> MakeCardSource(InputKind kind, LineReader& lines);

}  // namespace corvane
