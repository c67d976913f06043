// Cards written out, one at a time, in the companion command's formats:
//
// - csv: RFC 4180. A header row of the nine column names, then one record a card; CR LF after every
//   record; a value is quoted only when it holds a comma or a double quote (which is doubled).
// - csv-google and csv-outlook: the same cards under the headers those programs import (first and
//   last name, the two numbers, the street, city, state and zip code of one address, the notes).
// - vcard (4.0, RFC 6350) and vcard3 (3.0, RFC 2426): N and FN, ADR when the card has an address,
//   TEL for each telephone number there is, in order and without a TYPE (a card does not say what
//   kind of number it holds), NOTE for the comments. A second number without a first is said so
//   in X-CORVANE-PHONES:2, so that it comes back second; a card without a name gets an FN made of
//   what it has (its first number, its street ...) for the programs that need one, repeated in
//   X-CORVANE-NO-NAME so that it comes back without a name. (Properties of their own, as other
//   programs drop a TEL or an FN with a parameter they do not know.) UID when the card has one. Values are escaped as the RFCs say
//   (\\ \, \;) and lines longer than 75 octets are folded, never inside a character.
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

enum class CardFormat { Text, Csv, CsvGoogle, CsvOutlook, VCard3, VCard4 };

// "text", "csv", "csv-google", "csv-outlook", "vcard" (4.0), "vcard4", "vcard3", without regard to case.
std::optional<CardFormat> FormatByName(std::string_view name);

// One record of the CSV format, with its CR LF; format is one of the three CSV formats.
void AppendCsvHeader(std::string& out, CardFormat format = CardFormat::Csv);
void AppendCsvCard(std::string& out, const CardRecord& card, CardFormat format = CardFormat::Csv);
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
