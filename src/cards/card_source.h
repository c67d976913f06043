// Cards read from a CSV or vCard file, one at a time, each as it would be stored and with every
// change it needed on the way, so that the import can list them. Both kinds are read into a
// Contact (contact.h) and come to a card by the same rules.
//
// CSV: the first record names the columns. A column named as a card field (FieldByName: the column
// names HEADING1 ... PHONE2, the index names, the look-up's labels, without regard to case) gives
// that field; so does one given with --map ("Header=FIELD"). The columns of the contact exports of
// the common mail and address book programs are understood by their headers (KnownCsvHeaders()
// lists them): names, full name, organisation, the telephone columns with their kinds, the parts
// of each address, notes, e-mail addresses. The values of any other column are not kept, and
// counted for the summary. Each further record is a card.
//
// vCard: N, FN, KIND, ORG and X-ABShowAs give the name, ADR and LABEL the address, TEL the
// telephone numbers, NOTE the comments, EMAIL the name of a card that has none. Other properties
// are counted by name for the summary, except the file's own PRODID, UID and REV.
//
// A card cut short (a vCard without its END), or with nothing that fits a card's fields, is not
// kept. Each card carries the fingerprint of its record as the file holds it, so the import can
// tell records that were equal in the file from records that only came to equal cards.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cards/fingerprint.h"
#include "cards/line_reader.h"
#include "cards/text_decoding.h"
#include "cards/vcard_reader.h"
#include "store/card_store.h"

namespace corvane {

struct ImportedCard {
  int number = 0;  // the file's first card is 1
  int line = 0;    // where the card begins
  CardRecord card;
  std::string uid;  // a vCard's UID, which the card keeps; empty when it has none
  std::vector<ReaderNotice> notes;  // what the user must be told about it, each at its line
  bool keep = true;                 // false: not to be stored
  bool cut = false;                 // a value lost part of its text
  bool changed = false;             // a value was changed otherwise (characters, separators, a code)
  Fingerprint record;               // of the record in the file
};

enum class InputKind { Csv, VCard };

struct SourceOptions {
  std::string charset;  // of the values (a charset that keeps ASCII); empty: UTF-8, else Windows-1252
  char separator = 0;   // CSV: 0 when the header tells
  std::vector<std::pair<std::string, int>> map;  // CSV: a header, and the field its column gives
};

class CardSource {
 public:
  virtual ~CardSource() = default;
  // The next card; false at the end of the file, or on an error that ends the import (Error()).
  virtual bool Next(ImportedCard& card) = 0;
  const std::string& Error() const { return error_; }
  int ErrorLine() const { return errorLine_; }
  // Notices about the file rather than a card (columns, skipped lines, its charset), since the last call.
  std::vector<ReaderNotice> TakeNotices() { return std::exchange(notices_, {}); }
  // The kinds of data left out of every card, once the file is read: "EMAIL (2 cards), ORG (1 card)";
  // empty when there were none.
  std::string NotKeptSummary() const;
  // The file ended inside a quoted value (CSV): the record that begins at CutShortLine() swallowed
  // the rest of the file.
  bool CutShort() const { return cutShort_; }
  int CutShortLine() const { return cutShortLine_; }

 protected:
  std::string error_;
  int errorLine_ = 0;
  bool cutShort_ = false;
  int cutShortLine_ = 0;
  std::vector<ReaderNotice> notices_;
  std::map<std::string, int> notKept_;  // property name: cards that had it
  int cards_ = 0;
};

// Whether the file holds vCards: its first line that is not blank is a BEGIN:VCARD (with or
// without a group before it). The line is read again by the source.
InputKind DetectKind(LineReader& lines);

std::unique_ptr<CardSource> MakeCardSource(InputKind kind, LineReader& lines, const SourceOptions& options = {});

// The card one vCard comes to, as the import stores it: fields, notes, keep, cut and changed
// (number, line and record are the caller's). others, when given, gets the names of the
// properties that no field keeps. For any reader of vCards that stores them as cards.
void CardFromVCard(const VCardCard& vcard, ImportedCard& imported, TextDecoder& decoder,
                   std::set<std::string>* others = nullptr, std::vector<ReaderNotice>* fileNotices = nullptr);

// The CSV headers of other programs' exports that are understood, for --help: lines of text.
const char* KnownCsvHeadersText();

}  // namespace corvane
