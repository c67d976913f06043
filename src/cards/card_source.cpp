/*
 * Turns the lines of a CSV or vCard file into numbered ImportedCard records, each with notes on
 * what was altered or left out. DetectKind looks at the first line with text, and MakeCardSource
 * then builds the matching source on the same LineReader. Each successful Next resets the caller's
 * record, fills its fields through Put and passes it to Finish, which drops a card left blank.
 * Notes belong to one card, while column and reader notices, the error and the tally of
 * unsupported properties gather in the source across calls. A false from Next means either the end
 * or a failure, so the error text has to be looked at to tell them apart.
 */
#include "cards/card_source.h"

#include <set>

#include "cards/csv_reader.h"
#include "cards/field_text.h"
#include "cards/vcard_values.h"
#include "platform/types.h"

namespace corvane {

namespace {

// Strips spaces and tabs at both ends only; a text made of nothing else gives an empty string,
// which callers test for.
std::string Trimmed(std::string_view text) {
  const auto b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = text.find_last_not_of(" \t");
  return std::string(text.substr(b, e - b + 1));
}

// Passes file text through ShownText before it goes into a note, so notes never carry the raw
// value.
std::string Quoted(std::string_view utf8) {
  std::string out(1, '"');
  out += ShownText(utf8);
  out += '"';
  return out;
}

// Empty texts are skipped together with their separator: "a", "", "b" with ", " gives "a, b".
// Joining with an empty separator therefore also serves as a test for whether a component holds
// any text at all.
std::string Joined(const std::vector<std::string>& texts, std::string_view between) {
  std::string out;
  for (const std::string& t : texts) {
    if (t.empty()) continue;
    if (!out.empty()) out += between;
    out += t;
  }
  return out;
}

// Only the space counts as blank here, and empty fields pass as blank too.
bool AllBlank(const CardRecord& card) {
  for (const std::string& f : card.fields)
    if (f.find_first_not_of(' ') != std::string::npos) return false;
  return true;
}

// Stores a value in a field of the card, with a note when it had to change.
void Put(ImportedCard& imported, int field, std::string_view utf8, int line) {
  std::string stored;
  const unsigned changes = ConvertValue(utf8, field, stored);
  // The converted value replaces whatever the field held, changed or not; the flags in changes
  // only decide whether a note is added.
  imported.card.fields[static_cast<std::size_t>(field)] = stored;
  if (changes)
    imported.notes.push_back({line, std::string(kCardFields[static_cast<std::size_t>(field)].column) + " " +
                                        Quoted(utf8) + " stored as " + Quoted(FieldText(stored)) + " (" +
                                        ChangeText(changes, field) + ")"});
}

// Runs after all fields are stored. A card already marked as not kept is left alone, so it doesn't
// get a second reason for its rejection.
void Finish(ImportedCard& imported) {
  if (imported.keep && AllBlank(imported.card)) {
    imported.keep = false;
    imported.notes.push_back({imported.line, "nothing in it fits a card's fields; not imported"});
  }
}

// --- CSV ------------------------------------------------------------------------------------------

class CsvSource final : public CardSource {
 public:
  explicit CsvSource(LineReader& lines) : csv_(lines) {}

  bool Next(ImportedCard& imported) override {
    // The header is read on the first call, because columns_ must be filled before a record's
    // values can be matched to fields.
    if (!headed_ && !ReadHeader()) return false;
    CsvRecord record;
    if (!csv_.Next(record)) return End(imported);
    imported = ImportedCard{};
    // Cards are numbered as they are met, including those later marked as not kept, so the numbers
    // follow the file and not the import.
    imported.number = ++cards_;
    imported.line = record.line;
    // Both bounds are needed, since a record may be longer or shorter than the header. Columns
    // marked -1 are passed over without a note, as ReadHeader has already given a notice for them.
    for (std::size_t i = 0; i < record.values.size() && i < columns_.size(); ++i)
      if (columns_[i] >= 0) Put(imported, columns_[i], record.values[i], record.line);
    if (record.values.size() > columns_.size())
      imported.notes.push_back({record.line, std::to_string(record.values.size()) + " values for " +
                                                 std::to_string(columns_.size()) + " columns; the last " +
                                                 std::to_string(record.values.size() - columns_.size()) +
                                                 " not imported"});
    else if (record.values.size() < columns_.size())
      imported.notes.push_back({record.line, "only " + std::to_string(record.values.size()) + " values for " +
                                                 std::to_string(columns_.size()) + " columns; the rest left blank"});
    Finish(imported);
    return true;
  }

 private:
  bool ReadHeader() {
    headed_ = true;
    CsvRecord header;
    if (!csv_.Next(header)) {
      SetError(csv_.Error().empty() ? "the file holds no header line" : csv_.Error());
      return false;
    }
    // Holds the fields already claimed, so the first column naming a field wins. With the header
    // ZIP,FOO,ZIP, columns_ becomes the ZIP field, -1, -1.
    std::set<int> seen;
    for (std::size_t i = 0; i < header.values.size(); ++i) {
      const std::string name = Trimmed(header.values[i]);
      int field = FieldByName(name);
      if (field < 0) {
        notices_.push_back({header.line, "column " + std::to_string(i + 1) + " " + Quoted(name) +
                                             " is not a card field; not imported"});
      } else if (!seen.insert(field).second) {
        notices_.push_back({header.line, "column " + std::to_string(i + 1) + " " + Quoted(name) + " repeats " +
                                             kCardFields[static_cast<std::size_t>(field)].column + "; not imported"});
        field = -1;
      }
      // Pushed for unusable columns as well, which keeps the positions in columns_ in step with
      // the positions of the values in each record.
      columns_.push_back(field);
    }
    // Without one recognised column no record could fill a card, so the import stops here instead
    // of rejecting each record in turn.
    if (seen.empty()) {
      errorLine_ = header.line;
      error_ = "the first line names no card field (HEADING1,HEADING2,ADDRESS,CITY,STATE,ZIP,COMMENTS,PHONE1,PHONE2)";
      return false;
    }
    return true;
  }

  // Decides what the end of the records means: a reader error comes first, then a record cut short
  // inside quotes, then a plain end.
  bool End(ImportedCard& imported) {
    if (!csv_.Error().empty()) return SetError(csv_.Error());
    if (!csv_.CutShort() || endReported_) return false;
    // The cut-off record is handed out once as a numbered card with keep off, so its note reaches
    // the caller; the flag makes the following call return false.
    endReported_ = true;
    imported = ImportedCard{};
    imported.number = ++cards_;
    imported.line = csv_.CutShortLine();
    imported.keep = false;
    imported.notes.push_back({imported.line, "the file ends inside a quoted value; not imported"});
    return true;
  }

  bool SetError(const std::string& text) {
    error_ = text;
    errorLine_ = csv_.ErrorLine();
    return false;
  }

  CsvReader csv_;
  bool headed_ = false;
  bool endReported_ = false;
  std::vector<int> columns_;  // the field of each column; -1 for none
};

// --- vCard ----------------------------------------------------------------------------------------

int VersionOf(const VCardCard& card) {
  // The first VERSION property settles the matter, and a value other than 4.0 or 3.0 counts as 21.
  for (const VCardProperty& p : card.properties) {
    if (p.name != "VERSION") continue;
    const std::string v = Trimmed(p.value);
    if (v == "4.0") return 40;
    if (v == "3.0") return 30;
    return 21;
  }
  return 21;  // a card that names no version is read by the oldest rules, which read the most
}

class VCardSource final : public CardSource {
 public:
  explicit VCardSource(LineReader& lines) : reader_(lines) {}

  bool Next(ImportedCard& imported) override {
    VCardCard card;
    if (!reader_.Next(card, notices_)) {
      if (!reader_.Error().empty()) error_ = reader_.Error();
      return false;
    }
    imported = ImportedCard{};
    imported.number = ++cards_;
    imported.line = card.line;
    Map(card, imported);
    if (card.cutShort) {
      // Set before Finish, so a cut-off card that is also blank carries just this reason. Its
      // fields are still mapped and its notes remain.
      imported.keep = false;
      imported.notes.push_back({imported.line, "the file ends inside this card (no END:VCARD); not imported"});
    }
    Finish(imported);
    return true;
  }

 private:
  // Walks the properties once in file order. Address, telephone and note values are stored as they
  // come, but the name is held back until the loop ends, because N and FN may appear in either
  // order and FN only matters when N gives no name.
  void Map(const VCardCard& card, ImportedCard& imported) {
    const int version = VersionOf(card);
    bool haveN = false, haveAdr = false, haveNote = false;
    int phones = 0;
    std::string fn;
    std::string family, given;
    std::set<std::string> others;
    // The line that name notes refer to: the card's own at first, then that of FN, and that of N
    // whenever there is one.
    int nameLine = card.line;
    auto note = [&](const VCardProperty& p, const std::string& text) { imported.notes.push_back({p.line, text}); };
    for (const VCardProperty& p : card.properties) {
      std::string problem;
      if (p.name == "N") {
        auto parts = CompoundValue(p, version, &problem);
        if (haveN) {
          note(p, "a second N " + Quoted(Joined(Flat(parts), " ")) + " not kept");
          continue;
        }
        haveN = true;
        nameLine = p.line;
        // A value may have fewer components than the five read below, so the list is padded with
        // empty ones; the maximum keeps a longer list from being cut. "Smith;John" has two parts
        // and grows to five.
        parts.resize(std::max<std::size_t>(parts.size(), 5));
        family = Joined(parts[0], " ");
        given = Joined(parts[1], " ");
        static constexpr const char* kRest[] = {"additional names", "honorific prefixes", "honorific suffixes"};
        for (int i = 2; i < 5; ++i)
          if (!Joined(parts[static_cast<std::size_t>(i)], "").empty())
            note(p, std::string("N ") + kRest[i - 2] + " " + Quoted(Joined(parts[static_cast<std::size_t>(i)], ", ")) +
                        " not kept");
      } else if (p.name == "FN") {
        // The first FN that yields text is used; an empty one leaves the way open for the next.
        if (fn.empty()) {
          fn = TextValue(p, &problem);
          if (!haveN) nameLine = p.line;
        }
      } else if (p.name == "ADR") {
        auto parts = CompoundValue(p, version, &problem);
        // Padded to seven components for the same reason as N, as index 6 is read below.
        parts.resize(std::max<std::size_t>(parts.size(), 7));
        if (haveAdr) {
          note(p, "ADR " + Quoted(Joined(Flat(parts), ", ")) + " not kept (a card holds one address)");
          continue;
        }
        haveAdr = true;
        Put(imported, ADDRESS, Joined(parts[2], ", "), p.line);
        Put(imported, CITY, Joined(parts[3], ", "), p.line);
        Put(imported, STATE, Joined(parts[4], ", "), p.line);
        Put(imported, ZIP, Joined(parts[5], ", "), p.line);
        static constexpr std::pair<int, const char*> kRest[] = {{0, "post office box"}, {1, "extended address"}, {6, "country"}};
        for (const auto& [i, what] : kRest)
          if (!Joined(parts[static_cast<std::size_t>(i)], "").empty())
            note(p, std::string("ADR ") + what + " " + Quoted(Joined(parts[static_cast<std::size_t>(i)], ", ")) +
                        " not kept");
      } else if (p.name == "TEL") {
        std::string number = TextValue(p, &problem);
        // Drops a leading "tel:" in either case, so "tel:555-0100" is stored as "555-0100".
        if (AsciiUpper(number.substr(0, 4)) == "TEL:") number.erase(0, 4);
        if (phones >= 2) {
          note(p, "TEL " + Quoted(number) + " not kept (a card holds two telephone numbers)");
          continue;
        }
        Put(imported, phones == 0 ? PHONE1 : PHONE2, number, p.line);
        ++phones;
      } else if (p.name == "NOTE") {
        const std::string text = TextValue(p, &problem);
        if (haveNote) {
          note(p, "NOTE " + Quoted(text) + " not kept (a card holds one note)");
          continue;
        }
        haveNote = true;
        Put(imported, COMMENTS, text, p.line);
      } else if (p.name == "UID") {
        // The first UID that isn't blank is kept, and later ones are not even decoded.
        if (imported.uid.empty()) imported.uid = Trimmed(TextValue(p, &problem));
      } else if (p.name != "BEGIN" && p.name != "END" && p.name != "VERSION" && p.name != "PRODID" &&
                 p.name != "UID" && p.name != "REV") {
        // A set, so a property repeated within one card is counted once.
        others.insert(p.name);
      }
      if (!problem.empty()) note(p, p.name + ": " + problem);
    }
    // Adds one per card and name, which makes the totals numbers of cards: three EMAIL lines in
    // one card raise EMAIL by one.
    for (const std::string& name : others) ++notKept_[name];
    // The names come first in the notes, as they come first on the card.
    std::vector<ReaderNotice> later = std::exchange(imported.notes, {});
    if (family.empty() && given.empty() && !Trimmed(fn).empty()) {
      const std::string name = Trimmed(fn);
      // The last word becomes the family name and everything before it the given name: "Mary Ann
      // Smith" gives "Smith" and "Mary Ann". A single word is all family name. Trimming beforehand
      // ensures that a trailing blank isn't taken for the split.
      const auto blank = name.find_last_of(' ');
      family = blank == std::string::npos ? name : name.substr(blank + 1);
      given = blank == std::string::npos ? std::string() : Trimmed(name.substr(0, blank));
      imported.notes.push_back({nameLine, "no name in N; the name is taken from FN " + Quoted(name)});
    } else if (family.empty() && given.empty()) {
      imported.notes.push_back({card.line, "the card has no name"});
    }
    Put(imported, HEADING1, family, nameLine);
    Put(imported, HEADING2, given, nameLine);
    imported.notes.insert(imported.notes.end(), later.begin(), later.end());
  }

  // Gives one text per component for notes on a repeated N or ADR; empty components stay in the
  // list and vanish in the Joined call around it.
  static std::vector<std::string> Flat(const std::vector<std::vector<std::string>>& parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.push_back(Joined(part, ", "));
    return all;
  }

  VCardReader reader_;
};

}  // namespace

std::string CardSource::NotKeptSummary() const {
  std::string text;
  for (const auto& [name, cards] : notKept_)
    // The names are the file's own text: escaped, so that none can drive the terminal.
    text += (text.empty() ? "" : ", ") + ShownText(name) + " (" + std::to_string(cards) + (cards == 1 ? " card)" : " cards)");
  return text;
}

InputKind DetectKind(LineReader& lines) {
  std::string line;
  while (lines.Next(line)) {
    const std::string text = Trimmed(line);
    if (text.empty()) continue;
    // The line just examined must be offered again, because the source built next reads from this
    // same LineReader and needs it as its header or opening line.
    lines.Again();
    // Eleven characters is the length of BEGIN:VCARD; the comparison ignores case and whatever
    // follows on the line.
    return AsciiUpper(text.substr(0, 11)) == "BEGIN:VCARD" ? InputKind::VCard : InputKind::Csv;
  }
  // A file with no text counts as CSV, where ReadHeader then reports that there is no header line.
  return InputKind::Csv;
}

std::unique_ptr<CardSource> MakeCardSource(InputKind kind, LineReader& lines) {
  if (kind == InputKind::VCard) return std::make_unique<VCardSource>(lines);
  return std::make_unique<CsvSource>(lines);
}

}  // namespace corvane
