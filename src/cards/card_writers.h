// Cards written out, one at a time, in the companion command's formats:
//
// - csv: RFC 4180. A header row of the nine column names, then one record a card; CR LF after every
//   record; a value is quoted only when it holds a comma or a double quote (which is doubled).
// - vcard (4.0, RFC 6350) and vcard3 (3.0, RFC 2426): N and FN, ADR when the card has an address,
//   TEL for the telephone numbers (the first typed home, the second work, so that address books
//   with a slot for each keep both; an empty first number is written empty when there is a second,
//   so the second stays second), NOTE for the comments; UID when the card has one. Values are escaped as the RFCs say (\\ \, \;)
//   and lines longer than 75 octets are folded, never inside a character.
// - text: the nine fields aligned in columns under the look-up's labels, for people.
//
// Values go out as the glyphs the card screens show, in UTF-8, without the blanks that pad them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cards/output.h"
#include "store/card_store.h"

namespace corvane {

enum class CardFormat { Text, Csv, VCard3, VCard4 };

// "text", "csv", "vcard" (4.0), "vcard4", "vcard3", without regard to case.
std::optional<CardFormat> FormatByName(std::string_view name);

// One record of the CSV format, with its CR LF.
void AppendCsvHeader(std::string& out);
void AppendCsvCard(std::string& out, const CardRecord& card);
// One vCard, BEGIN to END; version is 3 or 4. A card's UID, when it has one, follows VERSION.
void AppendVCard(std::string& out, const CardRecord& card, int version, std::string_view uid = {});
// The text format's heading and one card's line.
void AppendTextHeader(std::string& out);
void AppendTextCard(std::string& out, const CardRecord& card);

// Writes a run of cards in one format: the heading before the first card (CSV's also when there is
// no card at all), then the cards as they come, in constant memory.
class CardWriter {
 public:
  CardWriter(CardFormat format, Output& out) : format_(format), out_(out) {}
  void Write(const CardRecord& card, std::string_view uid = {});
  // Ends the run: the CSV header when no card came. False when the output could not be written.
  bool Finish();
  long Cards() const { return cards_; }

 private:
  void Heading();

  CardFormat format_;
  Output& out_;
  long cards_ = 0;
  bool headed_ = false;
};

}  // namespace corvane
