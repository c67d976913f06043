#include "cards/card_source.h"

#include <algorithm>
#include <cstdlib>

#include "cards/contact.h"
#include "cards/csv_reader.h"
#include "cards/field_text.h"
#include "cards/vcard_values.h"
#include "platform/types.h"

namespace corvane {

namespace {

constexpr const char* kFallbackNotice =
    "the file is not UTF-8 and names no charset: read as Windows-1252 (--charset names another)";

std::string Trimmed(std::string_view text) {
  const auto b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = text.find_last_not_of(" \t");
  return std::string(text.substr(b, e - b + 1));
}

std::string Quoted(std::string_view utf8) { return "\"" + Preview(utf8) + "\""; }

std::string Joined(const std::vector<std::string>& texts, std::string_view between) {
  std::string out;
  for (const std::string& t : texts) {
    if (t.empty()) continue;
    if (!out.empty()) out += between;
    out += t;
  }
  return out;
}

bool AllBlank(const CardRecord& card) {
  for (const std::string& f : card.fields)
    if (f.find_first_not_of(' ') != std::string::npos) return false;
  return true;
}

void Finish(ImportedCard& imported) {
  if (imported.keep && AllBlank(imported.card)) {
    imported.keep = false;
    imported.notes.push_back({imported.line, "nothing in it fits a card's fields; not imported"});
  }
}

// --- CSV columns ----------------------------------------------------------------------------------

enum class Role {
  None, Ignore, Field, Family, Given, Middle, Prefix, Suffix, FullName, Organisation, Note, Email,
  Phone, PhoneKind, Street, Street2, PoBox, Extended, City, Region, Postcode, Country, Label, AddressKind,
};

struct Column {
  Role role = Role::None;
  int field = -1;     // Role::Field
  std::string group;  // of a telephone or an address: "1", "home", "business" ...
  bool later = false;  // a fax, pager ... column
  bool preferred = false;
};

// A header in lower case, its punctuation as blanks, blanks single: "phone 1 value".
std::string Normalised(std::string_view header) {
  std::string out;
  for (char c : header) {
    char l = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (!((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || static_cast<unsigned char>(l) >= 0x80)) l = ' ';
    if (l == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += l;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }
bool HasWord(std::string_view text, std::string_view word) {
  std::size_t at = 0;
  while ((at = text.find(word, at)) != std::string_view::npos) {
    const bool startOk = at == 0 || text[at - 1] == ' ';
    const bool endOk = at + word.size() == text.size() || text[at + word.size()] == ' ';
    if (startOk && endOk) return true;
    at += word.size();
  }
  return false;
}

bool IsLaterKind(std::string_view text) {
  return HasWord(text, "fax") || HasWord(text, "pager") || HasWord(text, "telex") || HasWord(text, "tty") ||
         HasWord(text, "tdd") || HasWord(text, "isdn") || HasWord(text, "modem") || HasWord(text, "textphone");
}

// The part of an address a header's last words name, or None.
Role AddressPart(std::string_view rest) {
  if (rest == "street" || rest == "street address" || rest == "address" || rest == "address 1" ||
      rest == "street 1" || rest == "address line 1" || rest == "address street")
    return Role::Street;
  if (rest == "street 2" || rest == "street 3" || rest == "address 2" || rest == "address 3" ||
      rest == "address line 2")
    return Role::Street2;
  if (rest == "po box" || rest == "p o box" || rest == "pobox" || rest == "post office box") return Role::PoBox;
  if (rest == "extended address" || rest == "extended") return Role::Extended;
  if (rest == "city" || rest == "town" || rest == "locality") return Role::City;
  if (rest == "state" || rest == "region" || rest == "province" || rest == "state province" || rest == "county")
    return Role::Region;
  if (rest == "postal code" || rest == "zip" || rest == "zip code" || rest == "zipcode" || rest == "postcode" ||
      rest == "post code")
    return Role::Postcode;
  if (rest == "country" || rest == "country region" || rest == "country code") return Role::Country;
  if (rest == "formatted" || rest == "label") return Role::Label;
  return Role::None;
}

Column ColumnOf(std::string_view header) {
  Column c;
  const std::string h = Normalised(header);
  auto is = [&](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), h) != names.end();
  };
  if (is({"first name", "given name", "first", "given", "forename"})) return c.role = Role::Given, c;
  if (is({"last name", "family name", "surname", "last", "family"})) return c.role = Role::Family, c;
  if (is({"middle name", "additional name", "middle", "additional names"})) return c.role = Role::Middle, c;
  if (is({"title", "name prefix", "prefix", "honorific prefix"})) return c.role = Role::Prefix, c;
  if (is({"suffix", "name suffix", "honorific suffix"})) return c.role = Role::Suffix, c;
  if (is({"name", "full name", "display name", "formatted name"})) return c.role = Role::FullName, c;
  if (is({"company", "organization", "organisation", "organization name", "organisation name", "company name",
          "organization 1 name", "organisation 1 name"}))
    return c.role = Role::Organisation, c;
  if (is({"notes", "note"})) return c.role = Role::Note, c;
  // What says only how the program filed a contact or a value: nothing a card could hold.
  if (is({"labels", "group membership", "categories", "file as"}) ||
      ((HasWord(h, "email") || StartsWith(h, "e mail")) && (HasWord(h, "type") || HasWord(h, "label"))))
    return c.role = Role::Ignore, c;
  // E-mail: "E-mail Address", "E-mail 1 - Value", "Primary Email", "Email".
  if ((HasWord(h, "email") || StartsWith(h, "e mail")) && !HasWord(h, "type") && !HasWord(h, "label") &&
      !HasWord(h, "display") && !HasWord(h, "name"))
    return c.role = Role::Email, c;
  // Google's numbered groups: "Phone 1 - Value", "Phone 1 - Type" (or Label), "Address 1 - City".
  for (std::string_view kind : {"phone ", "address "}) {
    if (!StartsWith(h, kind)) continue;
    std::string_view rest = std::string_view(h).substr(kind.size());
    const auto blank = rest.find(' ');
    const std::string_view number = rest.substr(0, blank);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const std::string_view part = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    c.group = std::string(number);
    if (kind == "phone ") {
      if (part == "value") return c.role = Role::Phone, c;
      if (part == "type" || part == "label") return c.role = Role::PhoneKind, c;
      return Column{};
    }
    if (part == "type" || part == "label") return c.role = Role::AddressKind, c;
    c.role = AddressPart(part);
    if (c.role == Role::None) c.group.clear();
    return c;
  }
  // Named telephone columns: "Home Phone", "Business Fax", "Mobile Number", "Primary Phone" ...
  if ((HasWord(h, "phone") || HasWord(h, "mobile") || HasWord(h, "cell") || HasWord(h, "fax") ||
       HasWord(h, "pager") || HasWord(h, "telephone") || HasWord(h, "tel") || HasWord(h, "telex") ||
       HasWord(h, "callback") || HasWord(h, "isdn") || h == "tty tdd phone") &&
      !HasWord(h, "type") && !HasWord(h, "label")) {
    c.role = Role::Phone;
    c.group = h;
    c.later = IsLaterKind(h);
    c.preferred = HasWord(h, "primary");
    return c;
  }
  // Named address groups: "Home Street", "Business Postal Code", "Work City", "Other Country/Region",
  // Thunderbird's "Home Address" (the street) and "Home Address 2".
  for (std::string_view group : {"home ", "business ", "work ", "other ", "mailing ", "postal "}) {
    if (!StartsWith(h, group)) continue;
    c.role = AddressPart(std::string_view(h).substr(group.size()));
    if (c.role != Role::None) {
      c.group = std::string(group.substr(0, group.size() - 1));
      if (c.group == "work") c.group = "business";
      return c;
    }
  }
  // The group after the part, as Apple's address book writes it: "Street (Home)", "ZIP (Work)".
  for (std::string_view group : {" home", " business", " work", " other"}) {
    if (h.size() <= group.size() || h.compare(h.size() - group.size(), group.size(), group) != 0) continue;
    c.role = AddressPart(std::string_view(h).substr(0, h.size() - group.size()));
    if (c.role != Role::None) {
      c.group = std::string(group.substr(1));
      if (c.group == "work") c.group = "business";
      return c;
    }
  }
  c.role = AddressPart(h);
  return c;
}

// The order addresses are taken in when none is marked preferred: a file's only address, home,
// Google's in their order, business, other.
int GroupRank(const std::string& group) {
  if (group.empty()) return 0;
  if (group == "home") return 1;
  if (group.find_first_not_of("0123456789") == std::string::npos) return 2 + std::atoi(group.c_str());
  if (group == "business") return 1000;
  return 1001;
}

class CsvSource final : public CardSource {
 public:
  CsvSource(LineReader& lines, const SourceOptions& options)
      : csv_(lines, options.separator), map_(options.map) {
    if (!options.charset.empty()) decoder_.SetCharset(options.charset);
  }

  bool Next(ImportedCard& imported) override {
    if (!headed_ && !ReadHeader()) return false;
    if (!csv_.Next(record_)) return End();
    imported = ImportedCard{};
    imported.number = ++cards_;
    imported.line = record_.line;
    imported.record = record_.fingerprint;
    Contact contact;
    contact.line = record_.line;
    contact.ownFields = ownFields_;
    std::map<std::string, ContactAddress> addresses;
    std::map<std::string, std::string> phoneKinds, addressKinds;
    const std::size_t n = std::min(record_.values.size(), columns_.size());
    // The kinds first: Google gives a number's type before its value, an address's before its parts.
    for (std::size_t i = 0; i < n; ++i) {
      const Column& col = columns_[i];
      if (col.role != Role::PhoneKind && col.role != Role::AddressKind) continue;
      (col.role == Role::PhoneKind ? phoneKinds : addressKinds)[col.group] = Decoded(i);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const Column& col = columns_[i];
      if (col.role == Role::None && record_.lengths[i] > 0 && !Trimmed(record_.values[i]).empty()) {
        ++columnValues_[i];
        continue;
      }
      if (col.role == Role::None || col.role == Role::Ignore || col.role == Role::PhoneKind ||
          col.role == Role::AddressKind)
        continue;
      std::string value = Decoded(i);
      if (record_.lengths[i] > record_.values[i].size()) value = WithWholeLength(std::move(value), record_.lengths[i]);
      const int line = record_.line;
      switch (col.role) {
        case Role::Field: PutField(contact, addresses, col.field, value, line); break;
        case Role::Family: contact.family = value, contact.haveN = true, contact.nameLine = line; break;
        case Role::Given: contact.given = value, contact.haveN = true, contact.nameLine = line; break;
        case Role::Middle: contact.additional = value; break;
        case Role::Prefix: contact.prefixes = value; break;
        case Role::Suffix: contact.suffixes = value; break;
        case Role::FullName:
          if (contact.formatted.empty()) contact.formatted = value, contact.formattedLine = line;
          break;
        case Role::Organisation:
          if (contact.organisation.empty()) contact.organisation = value, contact.organisationLine = line;
          break;
        case Role::Note:
          if (!Trimmed(value).empty()) contact.notes.emplace_back(line, value);
          break;
        case Role::Email:
          for (const std::string& one : Split(value))
            if (!Trimmed(one).empty()) contact.emails.emplace_back(line, one);
          break;
        case Role::Phone: {
          const std::string kind = Normalised(phoneKinds[col.group]);
          for (const std::string& one : Split(value)) {
            if (Trimmed(one).empty()) continue;
            ContactPhone phone;
            phone.written = one;
            SplitTelephone(one, phone.number, phone.extension);
            phone.line = line;
            phone.later = col.later || IsLaterKind(kind);
            // Google marks the primary number's type with a "*" ("* Mobile").
            phone.preference = col.preferred || Trimmed(phoneKinds[col.group]).rfind('*', 0) == 0 ? 1 : 0;
            contact.phones.push_back(std::move(phone));
          }
          break;
        }
        default: {
          ContactAddress& a = addresses[col.group];
          a.line = line;
          std::string* part = nullptr;
          switch (col.role) {
            case Role::Street:
            case Role::Street2: part = &a.street; break;
            case Role::PoBox: part = &a.poBox; break;
            case Role::Extended: part = &a.extended; break;
            case Role::City: part = &a.city; break;
            case Role::Region: part = &a.region; break;
            case Role::Postcode: part = &a.postcode; break;
            case Role::Country: part = &a.country; break;
            case Role::Label: part = &a.label; break;
            default: break;
          }
          if (part && !Trimmed(value).empty()) *part += (part->empty() ? "" : ", ") + value;
          break;
        }
      }
    }
    std::vector<std::pair<int, std::string>> order;
    for (auto& [group, a] : addresses) {
      if (Trimmed(addressKinds[group]).rfind('*', 0) == 0) a.preference = 1;
      order.emplace_back(GroupRank(group), group);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [rank, group] : order) contact.addresses.push_back(addresses[group]);
    CardFromContact(contact, imported);
    if (!ownFields_) {
      if (!contact.emails.empty() && imported.card[HEADING1] != Padded(contact.emails.front().second)) ++emails_;
    }
    if (record_.values.size() > columns_.size())
      imported.notes.push_back({record_.line, std::to_string(record_.values.size()) + " values for " +
                                                  std::to_string(columns_.size()) + " columns; the last " +
                                                  std::to_string(record_.values.size() - columns_.size()) +
                                                  " not imported"});
    else if (record_.values.size() < columns_.size())
      imported.notes.push_back({record_.line, "only " + std::to_string(record_.values.size()) + " values for " +
                                                  std::to_string(columns_.size()) + " columns; the rest left blank"});
    if (decoder_.TakeFallback()) notices_.push_back({record_.line, kFallbackNotice});
    Finish(imported);
    return true;
  }

  ~CsvSource() override = default;

 private:
  static std::string Padded(const std::string& utf8) {
    std::string stored;
    ConvertValue(utf8, HEADING1, stored);
    return stored;
  }

  // Google writes several values of one kind into one cell, separated by " ::: ".
  static std::vector<std::string> Split(const std::string& value) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
      const auto next = value.find(" ::: ", at);
      parts.push_back(value.substr(at, next - at));
      if (next == std::string::npos) break;
      at = next + 5;
    }
    return parts;
  }

  std::string Decoded(std::size_t i) {
    std::string out;
    decoder_.Decode(record_.values[i], out);
    return out;
  }

  static void PutField(Contact& contact, std::map<std::string, ContactAddress>& addresses, int field,
                       const std::string& value, int line) {
    ContactAddress& a = addresses[""];
    switch (field) {
      case HEADING1: contact.family = value, contact.haveN = true, contact.nameLine = line; break;
      case HEADING2: contact.given = value, contact.haveN = true, contact.nameLine = line; break;
      case ADDRESS: a.street = value, a.line = line; break;
      case CITY: a.city = value, a.line = line; break;
      case STATE: a.region = value, a.line = line; break;
      case ZIP: a.postcode = value, a.line = line; break;
      case COMMENTS: contact.notes.emplace_back(line, value); break;
      case PHONE1:
      case PHONE2: {
        ContactPhone phone;
        phone.number = value;
        phone.line = line;
        phone.slot = field == PHONE1 ? 1 : 2;
        contact.phones.push_back(std::move(phone));
        break;
      }
      default: break;
    }
    if (field == ADDRESS || field == CITY || field == STATE || field == ZIP)
      if (addresses.size() == 1) a.line = line;
  }

  bool ReadHeader() {
    headed_ = true;
    CsvRecord header;
    if (!csv_.Next(header)) {
      if (csv_.Error().empty()) {
        error_ = "the file holds no header line";
      } else {
        error_ = csv_.Error();
        errorLine_ = csv_.ErrorLine();
      }
      return false;
    }
    headerLine_ = header.line;
    std::set<int> seen;
    bool anyKnown = false, allFields = true;
    for (std::size_t i = 0; i < header.values.size(); ++i) {
      std::string name;
      decoder_.Decode(header.values[i], name);
      name = Trimmed(name);
      names_.push_back(name);
      Column col;
      int field = -1;
      for (const auto& [mapped, f] : map_)
        if (SameName(Trimmed(mapped), name)) field = f;
      if (field < 0) field = FieldByName(name);
      if (field >= 0) {
        col.role = Role::Field;
        col.field = field;
        if (!seen.insert(field).second) {
          notices_.push_back({header.line, "column " + std::to_string(i + 1) + " " + Quoted(name) + " repeats " +
                                               kCardFields[static_cast<std::size_t>(field)].column + "; not imported"});
          col = Column{};
        }
      } else {
        col = ColumnOf(name);
        if (col.role != Role::None) allFields = false;
      }
      anyKnown = anyKnown || col.role != Role::None;
      columns_.push_back(col);
    }
    columnValues_.assign(columns_.size(), 0);
    ownFields_ = allFields;
    if (!anyKnown) {
      errorLine_ = header.line;
      error_ = "the first line names no card field (HEADING1,HEADING2,ADDRESS,CITY,STATE,ZIP,COMMENTS,PHONE1,PHONE2) "
               "and no column of a contacts export (see --help; --map places a column)";
      return false;
    }
    return true;
  }

  bool End() {
    for (std::size_t i = 0; i < columns_.size(); ++i)
      if (columnValues_[i] > 0) notKept_["column " + Quoted(names_[i])] = columnValues_[i];
    if (emails_ > 0) notKept_["e-mail addresses"] = emails_;
    if (!csv_.Error().empty()) {
      error_ = csv_.Error();
      errorLine_ = csv_.ErrorLine();
      return false;
    }
    if (csv_.CutShort()) {
      cutShort_ = true;
      cutShortLine_ = csv_.CutShortLine();
    }
    return false;
  }

  CsvReader csv_;
  std::vector<std::pair<std::string, int>> map_;
  TextDecoder decoder_;
  CsvRecord record_;
  bool headed_ = false;
  bool ownFields_ = false;
  int headerLine_ = 0;
  int emails_ = 0;
  std::vector<Column> columns_;
  std::vector<std::string> names_;
  std::vector<int> columnValues_;  // of each column no field keeps: the cards that had a value in it
};

// --- vCard ----------------------------------------------------------------------------------------

int VersionOf(const VCardCard& card) {
  for (const VCardProperty& p : card.properties) {
    if (p.name != "VERSION") continue;
    const std::string v = Trimmed(p.value);
    if (v == "4.0") return 40;
    if (v == "3.0") return 30;
    return 21;
  }
  return 21;  // a card that names no version is read by the oldest rules, which read the most
}

int PreferenceOf(const VCardProperty& p) {
  if (p.HasType("pref")) return 1;
  const std::string pref = Trimmed(p.Param("PREF"));
  if (!pref.empty() && pref.find_first_not_of("0123456789") == std::string::npos && pref.size() < 4)
    return std::clamp(std::atoi(pref.c_str()), 1, 100);
  return 0;
}

class VCardSource final : public CardSource {
 public:
  VCardSource(LineReader& lines, const SourceOptions& options) : reader_(lines) {
    if (!options.charset.empty()) decoder_.SetCharset(options.charset);
  }

  bool Next(ImportedCard& imported) override {
    VCardCard card;
    if (!reader_.Next(card, notices_)) {
      if (!reader_.Error().empty()) error_ = reader_.Error();
      for (const auto& [name, n] : others_) notKept_[name] = n;
      return false;
    }
    imported = ImportedCard{};
    imported.number = ++cards_;
    imported.line = card.line;
    imported.record = card.fingerprint;
    std::set<std::string> others;
    CardFromVCard(card, imported, decoder_, &others, &notices_);
    for (const std::string& name : others) ++others_[name];
    if (card.cutShort) {
      imported.keep = false;
      imported.notes.push_back(
          {imported.line, card.cutShortAt
                              ? "no END:VCARD before the BEGIN:VCARD of line " + std::to_string(card.cutShortAt) +
                                    ": the card is cut short; not imported"
                              : "the file ends inside this card (no END:VCARD); not imported"});
    }
    Finish(imported);
    return true;
  }

 private:
  VCardReader reader_;
  TextDecoder decoder_;
  std::map<std::string, int> others_;
};

}  // namespace

void CardFromVCard(const VCardCard& card, ImportedCard& imported, TextDecoder& decoder, std::set<std::string>* others,
                   std::vector<ReaderNotice>* fileNotices) {
  const int version = VersionOf(card);
  Contact contact;
  contact.line = card.line;
  bool haveFn = false;
  std::string noName, slots;
  std::vector<ReaderNotice> problems = card.notices;
  auto note = [&](const VCardProperty& p, const std::string& text) { problems.push_back({p.line, text}); };
  auto count = [&](const std::string& name) {
    if (others) others->insert(name);
  };
  // Apple's item groups: a label of the group ("_$!<HomeFAX>!$_") tells a number's kind.
  std::map<std::string, std::string> groupLabels;
  for (const VCardProperty& p : card.properties)
    if (p.name == "X-ABLABEL" && !p.group.empty()) groupLabels[p.group] = AsciiUpper(p.value);
  for (const VCardProperty& p : card.properties) {
    std::string problem;
    if (p.name == "N") {
      auto parts = CompoundValue(p, version, &problem, &decoder);
      parts.resize(std::max<std::size_t>(parts.size(), 5));
      if (contact.haveN) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.push_back(Joined(part, ", "));
        note(p, "a second N " + Quoted(Joined(all, " ")) + " not kept");
        continue;
      }
      contact.haveN = true;
      contact.nameLine = p.line;
      contact.family = Joined(parts[0], " ");
      contact.given = Joined(parts[1], " ");
      contact.additional = Joined(parts[2], ", ");
      contact.prefixes = Joined(parts[3], ", ");
      contact.suffixes = Joined(parts[4], ", ");
    } else if (p.name == "FN") {
      if (!haveFn) {
        haveFn = true;
        contact.formatted = TextValue(p, &problem, &decoder);
        contact.formattedLine = p.line;
      }
    } else if (p.name == "ORG") {
      auto parts = CompoundValue(p, version, &problem, &decoder);
      if (contact.organisation.empty()) {
        contact.organisation = Joined(parts.front(), ", ");
        contact.organisationLine = p.line;
      }
    } else if (p.name == "KIND") {
      contact.organisationKind = contact.organisationKind || SameName(Trimmed(p.value), "org");
    } else if (p.name == "X-ABSHOWAS") {
      contact.organisationKind = contact.organisationKind || SameName(Trimmed(p.value), "COMPANY");
    } else if (p.name == "ADR") {
      auto parts = CompoundValue(p, version, &problem, &decoder);
      parts.resize(std::max<std::size_t>(parts.size(), 7));
      ContactAddress a;
      a.poBox = Joined(parts[0], ", ");
      a.extended = Joined(parts[1], ", ");
      a.street = Joined(parts[2], ", ");
      a.city = Joined(parts[3], ", ");
      a.region = Joined(parts[4], ", ");
      a.postcode = Joined(parts[5], ", ");
      a.country = Joined(parts[6], ", ");
      a.label = Unescaped(p.Param("LABEL"));
      a.line = p.line;
      a.preference = PreferenceOf(p);
      contact.addresses.push_back(std::move(a));
    } else if (p.name == "LABEL") {
      contact.labels.emplace_back(p.line, TextValue(p, &problem, &decoder));
    } else if (p.name == "TEL") {
      ContactPhone phone;
      phone.written = TextValue(p, &problem, &decoder);
      SplitTelephone(phone.written, phone.number, phone.extension);
      phone.line = p.line;
      phone.preference = PreferenceOf(p);
      const std::string label = p.group.empty() ? std::string() : groupLabels[p.group];
      const bool talk = p.HasType("voice") || p.HasType("cell") || p.HasType("video");
      phone.later = !talk && (p.HasType("fax") || p.HasType("pager") || p.HasType("modem") || p.HasType("textphone") ||
                              p.HasType("bbs") || p.HasType("msg") || p.HasType("isdn") ||
                              (p.HasType("text") && !p.HasType("cell")) || label.find("FAX") != std::string::npos ||
                              label.find("PAGER") != std::string::npos);
      contact.phones.push_back(std::move(phone));
    } else if (p.name == "NOTE") {
      contact.notes.emplace_back(p.line, TextValue(p, &problem, &decoder));
    } else if (p.name == "EMAIL") {
      contact.emails.emplace_back(p.line, TextValue(p, &problem, &decoder));
    } else if (p.name == "UID") {
      if (imported.uid.empty()) imported.uid = Trimmed(TextValue(p, &problem, &decoder));
    } else if (p.name == "X-CORVANE-NO-NAME") {
      noName = TextValue(p, &problem, &decoder);
    } else if (p.name == "X-CORVANE-PHONES") {
      slots = Trimmed(p.value);
    } else if (p.name != "BEGIN" && p.name != "END" && p.name != "VERSION" && p.name != "PRODID" && p.name != "UID" &&
               p.name != "REV" && p.name != "X-ABLABEL") {
      count(p.name);
    }
    if (!problem.empty()) note(p, p.name + ": " + problem);
    if (decoder.TakeFallback() && fileNotices) fileNotices->push_back({p.line, kFallbackNotice});
  }
  // This command's own marks: the FN of a card without a name, the fields of the numbers. Each holds
  // only while the card is as it wrote it.
  contact.formattedMadeUp = haveFn && !noName.empty() && noName == contact.formatted;
  contact.ownFields = contact.formattedMadeUp;  // it had no name, and is to have none
  if (!slots.empty() && slots.size() == contact.phones.size()) {
    for (std::size_t i = 0; i < slots.size(); ++i)
      contact.phones[i].slot = slots[i] == '1' ? 1 : slots[i] == '2' ? 2 : 0;
  }
  CardFromContact(contact, imported);
  // What no field took: the organisation when the name is a person's, the e-mail addresses when
  // the card has a name of its own, labels when there is an address.
  auto storedAs = [&](const std::string& utf8) {
    std::string stored;
    ConvertValue(Trimmed(utf8), HEADING1, stored);
    return stored == imported.card[HEADING1];
  };
  if (!contact.organisation.empty() && !storedAs(contact.organisation)) count("ORG");
  if (!contact.emails.empty() && !storedAs(contact.emails.front().second)) count("EMAIL");
  const bool labelUsed = std::any_of(imported.notes.begin(), imported.notes.end(), [](const ReaderNotice& n) {
    return n.text.find("the first line of the label") != std::string::npos;
  });
  if (!contact.labels.empty() && !labelUsed) count("LABEL");
  imported.notes.insert(imported.notes.begin(), problems.begin(), problems.end());
  std::stable_sort(imported.notes.begin(), imported.notes.end(),
                   [](const ReaderNotice& a, const ReaderNotice& b) { return a.line < b.line; });
}

std::string CardSource::NotKeptSummary() const {
  std::string text;
  for (const auto& [name, cards] : notKept_)
    // The names are the file's own text: escaped, so that none can drive the terminal.
    text += (text.empty() ? "" : ", ") + ShownText(name) + " (" + Counted(static_cast<std::size_t>(cards)) +
            (cards == 1 ? " card)" : " cards)");
  return text;
}

InputKind DetectKind(LineReader& lines) {
  std::string line;
  while (lines.Next(line)) {
    const std::string text = Trimmed(line);
    if (text.empty()) continue;
    lines.Again();
    VCardProperty p;
    const bool begins = ParseContentLine(text, p) && p.name == "BEGIN" && SameName(Trimmed(p.value), "VCARD");
    return begins ? InputKind::VCard : InputKind::Csv;
  }
  return InputKind::Csv;
}

std::unique_ptr<CardSource> MakeCardSource(InputKind kind, LineReader& lines, const SourceOptions& options) {
  if (kind == InputKind::VCard) return std::make_unique<VCardSource>(lines, options);
  return std::make_unique<CsvSource>(lines, options);
}

const char* KnownCsvHeadersText() {
  return "CSV headers understood (any case, blanks and punctuation aside), as the contact exports of the\n"
         "common mail and address book programs write them:\n"
         "  names: First Name, Given Name; Last Name, Family Name, Surname; Middle Name, Additional Name;\n"
         "    Title, Name Prefix; Suffix, Name Suffix; Name, Full Name, Display Name (split as a name)\n"
         "  organisation: Company, Organization, Organization Name, Organization 1 - Name\n"
         "  telephones: Phone N - Value with Phone N - Type or Label; named columns such as Primary Phone,\n"
         "    Home Phone, Business Phone, Mobile Phone, Work Phone, Mobile Number, Other Phone, and after\n"
         "    them Home Fax, Business Fax, Fax Number, Pager, Pager Number\n"
         "  addresses: Address N - Street, City, PO Box, Extended Address, Region, Postal Code, Country,\n"
         "    Formatted; Home/Business/Work/Other Street (2, 3), City, State, Postal Code, ZipCode,\n"
         "    Country/Region; Street (Home), ZIP (Work) and the like; Home Address and Work Address (the\n"
         "    street), Home Address 2; and without a group: Street, City, State, Region, Province,\n"
         "    Postal Code, Zip, Country\n"
         "  notes: Notes, Note; e-mail: E-mail Address, E-mail N - Value, Primary Email, Email\n"
         "and the card fields by their names. --map \"Header=FIELD\" places any other column.\n";
}

}  // namespace corvane
