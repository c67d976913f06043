// One vCard file as it was written, to be changed in place by the sync: every line keeps its bytes
// (folds, line ends, groups, parameters, letter case, properties no card field holds) except the
// properties the sync rewrites, so a contact from a phone loses nothing when its card changes.
//
// The file holds exactly one vCard, BEGIN:VCARD to END:VCARD, with nothing but blank lines around
// it (what a folder of vCards, a vdir, holds). A line is one content line with its folds: a physical
// line beginning with a blank or a tab continues the line before it, and in a quoted-printable
// value (2.1) a line ending in "=" goes on in the next. Lines inside a vCard nested in the card
// (2.1's AGENT) belong to the card and are never touched.
//
// The card a file stands for is what the import makes of it (card_source.h): MapCard. The card
// written into a file changes only the properties its changed fields come from (WriteCardInto).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/vcard_reader.h"
#include "store/card_store.h"

namespace corvane {

struct VCardLine {
  std::string raw;              // the bytes as in the file: the physical lines, each with its line end
  std::string text;             // the line unfolded, without its line end
  bool content = false;         // a content line of the card itself (not BEGIN or END, not nested)
  VCardProperty property;       // when content: as the reader splits it (value unfolded, still escaped)
  std::string group;            // when content: the group before the name, without its dot
};

class VCardDocument {
 public:
  // False when the bytes are not one whole vCard; problem says why.
  bool Parse(std::string_view bytes, std::string* problem);
  std::string Bytes() const;

  const std::vector<VCardLine>& Lines() const { return lines_; }
  // 21, 30 or 40, from VERSION (a card without one is read as 2.1).
  int Version() const { return version_; }
  // The line end the file uses: CR LF unless its first line ends in a bare LF.
  std::string_view LineEnd() const { return lineEnd_; }

  // The UID's value, unescaped and without surrounding blanks; empty when there is none.
  std::string Uid() const;
  // Puts the UID in place of the one there, or adds it after VERSION.
  void SetUid(std::string_view uid);

  // The content lines with this property name, in file order (indexes into Lines()).
  std::vector<std::size_t> Named(std::string_view name) const;
  // Replaces a content line by a new one written from its parts (folded at 75 octets); head is the
  // part before the colon (group, name, parameters), value is already escaped.
  void Replace(std::size_t line, std::string_view head, std::string_view value);
  void Remove(std::size_t line);
  // Adds a content line just before END:VCARD.
  void Add(std::string_view head, std::string_view value);

 private:
  std::string Folded(std::string_view head, std::string_view value) const;
  void Reindex();

  std::vector<VCardLine> lines_;
  std::size_t end_ = 0;  // the END:VCARD line
  int version_ = 21;
  std::string lineEnd_ = "\r\n";
};

// The card the import makes of one vCard file; nothing when it holds no vCard it can read.
std::optional<CardRecord> MapCard(std::string_view bytes);

// A new file for a card: a vCard 4.0 as the export writes it, with its UID.
std::string NewCardFile(const CardRecord& card, std::string_view uid);

// The fields as a set: bit f for field f.
inline constexpr unsigned kAllFields = (1u << 9) - 1;
unsigned FieldsThatDiffer(const CardRecord& a, const CardRecord& b);

// Writes the given fields of the card into the document, changing only what must change for the
// file to give them: for each of those fields in which the file's card differs, the property that
// field comes from (found by changing each candidate and seeing which one the field follows) gets
// the new text, in the letter case the old text had (a card holds capitals: "SMYTHE" goes in as
// "Smythe" where the phone wrote "Smith"); a field with no property gets one. Every other byte
// stays, the properties of the other fields too. Gives those of the fields in which the file still
// differs from the card afterwards (none, almost always; a mapping that cannot be met exactly is
// told to the user).
std::vector<int> WriteCardInto(VCardDocument& document, const CardRecord& card, unsigned fields = kAllFields);

}  // namespace corvane
