// A contact as other programs keep it (names, an organisation, telephone numbers of several kinds,
// addresses, notes, e-mail addresses), read from a vCard or a CSV record, and the card it comes to.
//
// CardFromContact fills the nine fields as a person moving their contacts would expect:
//   - Names: N's family and given names when it has either; otherwise the formatted name split as a
//     person's name is ("Mustermann, Heiko": last MUSTERMANN, first HEIKO; "Dr. John Smith Jr.":
//     SMITH, JOHN, the title and the suffix not kept; "Ludwig van Beethoven": VAN BEETHOVEN). An
//     organisation (KIND:org, X-ABShowAs:COMPANY, or an ORG and no person's name) keeps its whole
//     name as the last name, the first name empty. A contact with no name at all is stored under
//     its organisation, else its first e-mail address, else its first telephone number.
//   - Telephones: the two a person would dial first: the preferred one (TYPE=pref, PREF=1), then the
//     numbers to talk to (voice, cell, home, work, no type) before fax, pager, modem and textphone
//     numbers, each in the file's order. A number too long for its field loses its separators
//     (blanks, "-", ".", "(", ")"; a leading "+" stays) before anything is cut, and an extension
//     goes after it as " X123" when there is room; a cut that loses digits is said so.
//   - Address: the preferred one, else the first. An empty street is taken from the post office
//     box, else the first line of the extended address, else the first line of the label. A region
//     that names a US state or a Canadian province is stored as its two-letter code ("New York" is
//     NY); one with no such code leaves the field empty, and the note names it.
//   - Comments: the first note.
// Every change to a value and everything that was not kept is a note of the card, at its line.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_source.h"

namespace corvane {

struct ContactPhone {
  std::string number;     // UTF-8, as written, "tel:" and any ";ext=" taken off
  std::string extension;  // from ";ext=" of a tel: URI, or an "ext. 12" or "x12" after the number
  std::string written;    // the value as the file has it, for the notes
  int line = 0;
  int preference = 0;  // 1 (most preferred) to 100; 0: none said
  bool later = false;  // fax, pager, modem, textphone: dialled after the numbers to talk to
  int slot = 0;        // 1 or 2: the card's field it came from (the command's own files); 0: none
};

struct ContactAddress {
  std::string poBox, extended, street, city, region, postcode, country, label;  // UTF-8
  int line = 0;
  int preference = 0;
  bool Empty() const;
};

struct Contact {
  int line = 0;  // where it begins in the file
  // N (or a CSV's name columns): any of them may be empty.
  bool haveN = false;
  int nameLine = 0;
  std::string family, given, additional, prefixes, suffixes;
  std::string formatted;  // FN, or a CSV's full name column
  int formattedLine = 0;
  bool formattedMadeUp = false;  // an FN this command wrote for a card without a name: no name
  std::string organisation;
  int organisationLine = 0;
  bool organisationKind = false;  // KIND:org, X-ABShowAs:COMPANY
  std::vector<ContactPhone> phones;
  std::vector<ContactAddress> addresses;
  std::vector<std::pair<int, std::string>> labels;  // LABEL properties: line, text
  std::vector<std::pair<int, std::string>> notes;
  std::vector<std::pair<int, std::string>> emails;
  bool ownFields = false;  // read from the command's own columns: a card without a name stays so
};

// Fills imported.card (and its notes, and keep) from the contact.
void CardFromContact(const Contact& contact, ImportedCard& imported);

// Stores a UTF-8 value in a field of the card, with a note when it had to change; the changes
// (field_text.h's ValueChange).
unsigned PutValue(ImportedCard& imported, int field, std::string_view utf8, int line);

// A telephone number as written (UTF-8; a tel: URI too) split into the number and its extension.
void SplitTelephone(std::string_view text, std::string& number, std::string& extension);

}  // namespace corvane
