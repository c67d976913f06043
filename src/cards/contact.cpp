/*
 * Fits a contact of any richness into the nine fields of a card and writes a note about what was
 * changed, moved or left out. CardFromContact runs the steps: the name, the address, the first
 * note, then the telephones. Each step chooses among the contact's values and stores its choice
 * through PutValue, or MapPhone for a number; both let ConvertValue fit the text to the field and
 * turn the change bits it returns into a note and into the card's cut or changed mark. The notes
 * are put in line order at the end. SplitTelephone stands apart: it separates a number from its
 * extension, the two parts MapPhone joins again.
 */
#include "cards/contact.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "cards/field_text.h"
#include "cards/regions.h"
#include "platform/types.h"

namespace corvane {

namespace {

// What the summary says of many cards with a note of each kind.
constexpr const char* kCutKind = "had a value cut to fit its field";
constexpr const char* kOutsideKind = "had characters that code page 437 lacks, stored as ?";
constexpr const char* kNotUtf8Kind = "had bytes that are not UTF-8, stored as ?";
constexpr const char* kBreaksKind = "had line breaks or tabs in a value, stored as blanks";
constexpr const char* kControlsKind = "had control characters in a value, stored as ?";
constexpr const char* kThirdPhoneKind = "had a third telephone number that was not kept";
constexpr const char* kSeparatorsKind = "had a telephone number whose separators were dropped to fit its field";
constexpr const char* kDigitsKind = "had a telephone number cut, digits lost";
constexpr const char* kExtensionWrittenKind = "had a telephone extension written after X";
constexpr const char* kExtensionKind = "had a telephone extension that did not fit";
constexpr const char* kSecondAddressKind = "had a second address that was not kept";
constexpr const char* kCountryKind = "had a country that was not kept";
constexpr const char* kAddressPartKind = "had a part of an address that was not kept";
constexpr const char* kRegionKind = "had a region with no two-letter code, not kept";
constexpr const char* kRegionCodeKind = "had a region's name stored as its two-letter code";
constexpr const char* kSecondNoteKind = "had a second note that was not kept";
constexpr const char* kNamePartKind = "had a part of the name that was not kept";
constexpr const char* kFromFnKind = "had their name taken from FN";

std::string Trimmed(std::string_view text) {
  const auto b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(b, e - b + 1));
}

bool Blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string Quoted(std::string_view utf8) { return "\"" + Preview(utf8) + "\""; }

// Trimming first means that blank lines at the start are passed over: "\n12 Main St \nSpringfield"
// gives "12 Main St". Text without a line break is returned whole.
std::string FirstLine(std::string_view text) {
  const std::string t = Trimmed(text);
  return Trimmed(std::string_view(t).substr(0, t.find_first_of("\r\n")));
}

// A value can have several change bits, but a note has one kind, so the first match in this order
// decides, with a cut before the rest. Line breaks are what remains when no other bit is set; a
// new bit needs a test of its own here or it would be summed up as line breaks.
const char* KindOf(unsigned changes) {
  if (changes & kValueCut) return kCutKind;
  if (changes & kValueOutsidePage) return kOutsideKind;
  if (changes & kValueNotUtf8) return kNotUtf8Kind;
  if (changes & kValueControls) return kControlsKind;
  return kBreaksKind;
}

// The kind is the phrase used when many cards are summed up; nullptr is passed for notes that have
// no such phrase.
void Note(ImportedCard& imported, int line, std::string text, const char* kind) {
  imported.notes.push_back({line, std::move(text), kind});
}

// Gives one byte for each byte of the text, so a position found in the result is also valid in the
// original. SplitTelephone depends on that.
std::string Upper(std::string_view text) {
  std::string out;
  for (char c : text) out += AsciiUpper(c);
  return out;
}

// --- names ---------------------------------------------------------------------------------------

bool IsWordIn(std::string_view word, std::initializer_list<std::string_view> words) {
  // Trailing dots and commas are dropped before comparing, so the lists hold upper-case words
  // without a final dot: "Ph.D." is looked up as "PH.D", and "Jr.," as "JR".
  std::string w = Upper(word);
  while (!w.empty() && (w.back() == '.' || w.back() == ',')) w.pop_back();
  for (std::string_view one : words)
    if (w == one) return true;
  return false;
}

// SR is in this list and in the suffixes. The place decides which is meant: titles are taken from
// the front of a name and suffixes from its back.
bool IsTitle(std::string_view word) {
  return IsWordIn(word, {"MR", "MRS", "MS", "MISS", "MX", "DR", "PROF", "SIR", "DAME", "REV", "FR", "HERR", "FRAU",
                         "MME", "MLLE", "SR", "SRA", "DON", "DONA"});
}

bool IsSuffix(std::string_view word) {
  return IsWordIn(word, {"JR", "SR", "II", "III", "IV", "PHD", "PH.D", "MD", "M.D", "ESQ", "DDS", "CPA", "MBA",
                         "RN", "JUN", "SEN", "JNR", "SNR"});
}

// The last word of a company's name: "ACME Inc.", "Initech GmbH".
bool IsCompanyWord(std::string_view word) {
  return IsWordIn(word, {"INC", "LTD", "LLC", "LLP", "GMBH", "AG", "CORP", "CORPORATION", "CO", "COMPANY", "PLC",
                         "SA", "S.A", "SARL", "BV", "NV", "PTY", "KG", "OY", "AB", "AS", "SPA", "SRL", "LIMITED"});
}

// The comparison minds the case: "van" is a particle, "Van" is an ordinary word.
bool IsParticle(std::string_view word) {
  static constexpr std::string_view kParticles[] = {"van", "von", "der", "den", "de", "da", "di", "du", "del",
                                                    "della", "des", "la", "le", "ten", "ter", "zu", "dos", "das"};
  for (std::string_view p : kParticles)
    if (word == p) return true;
  return false;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    // Blanks at the end of the text leave i and j equal at its end; without this test they would
    // add an empty word. Callers use front() and back() of the words and count on each having
    // text.
    if (j > i) words.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

// Joins the words from "from" up to, but not including, "to", so equal bounds give an empty
// string. SplitPersonName uses that for a name without a first name.
std::string JoinWords(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += (out.empty() ? "" : " ") + words[i];
  return out;
}

// A formatted name as a person's: last and first name, and what was left out (titles, suffixes).
void SplitPersonName(const std::string& name, std::string& last, std::string& first, std::vector<std::string>& left) {
  if (const auto comma = name.find(','); comma != std::string::npos) {
    // "Family, Given" (and "Family, Given, Jr.")
    last = Trimmed(std::string_view(name).substr(0, comma));
    std::string rest = Trimmed(std::string_view(name).substr(comma + 1));
    // "John Smith, Jr." comes here with last "John Smith" and rest "Jr.", and ends as last
    // "Smith", first "John", with "Jr." left out.
    if (IsSuffix(rest)) {
      // "Smith Jr., John" is rarer than "John Smith, Jr.": a suffix after the comma belongs to
      // the words before it.
      left.push_back(rest);
      rest.clear();
      std::vector<std::string> words = Words(last);
      while (words.size() > 1 && IsTitle(words.front())) left.push_back(words.front()), words.erase(words.begin());
      if (words.size() > 1) {
        first = JoinWords(words, 0, words.size() - 1);
        last = words.back();
      }
      return;
    }
    // Whatever follows a second comma is left out, suffix or not: "Smith, John, Jr." gives rest
    // "John" and leaves out "Jr.".
    if (const auto second = rest.find(','); second != std::string::npos) {
      left.push_back(Trimmed(std::string_view(rest).substr(second + 1)));
      rest = Trimmed(std::string_view(rest).substr(0, second));
    }
    // The last name is already known from before the comma, so titles and suffixes may use up all
    // the words here and leave first empty. "Smith, Dr. John PhD" gives first "John".
    std::vector<std::string> words = Words(rest);
    while (!words.empty() && IsTitle(words.front())) left.push_back(words.front()), words.erase(words.begin());
    while (!words.empty() && IsSuffix(words.back())) left.push_back(words.back()), words.pop_back();
    first = JoinWords(words, 0, words.size());
    return;
  }
  // Without a comma the last name has to come from these words, so both loops stop at one word: a
  // name that is just "Dr" becomes the last name. The same limit keeps words.back() valid after a
  // suffix is taken off.
  std::vector<std::string> words = Words(name);
  while (words.size() > 1 && IsTitle(words.front())) left.push_back(words.front()), words.erase(words.begin());
  while (words.size() > 1 && IsSuffix(words.back())) {
    std::string suffix = words.back();
    words.pop_back();
    if (!words.back().empty() && words.back().back() == ',') words.back().pop_back();
    left.push_back(suffix);
  }
  if (words.empty()) return;
  // The last name starts at the last word and grows backwards over particles, but never takes the
  // first word: "Ludwig van der Berg" goes from index 3 to 1 and gives "van der Berg" and
  // "Ludwig". A single word is all last name, with first empty.
  std::size_t lastStart = words.size() - 1;
  while (lastStart > 1 && IsParticle(words[lastStart - 1])) --lastStart;
  last = JoinWords(words, lastStart, words.size());
  first = JoinWords(words, 0, lastStart);
}

// Picks the name from the best source there is, in this order: an organisation marked as such, the
// person in N, FN as a company's name, FN as a person's name, the organisation, and last an e-mail
// address or telephone number. The line is moved along with the source, so that notes from
// PutValue point to where the name really came from.
void MapName(const Contact& c, ImportedCard& imported) {
  std::string last, first;
  int line = c.nameLine ? c.nameLine : c.line;
  // An N that holds only prefixes, suffixes or additional names does not count as a name, so the
  // other sources are still tried.
  const bool personInN = c.haveN && (!Blank(c.family) || !Blank(c.given));
  // A formatted name marked as made up is treated as missing, so it is never split into a person's
  // name.
  const std::string formatted = c.formattedMadeUp ? std::string() : Trimmed(c.formatted);
  const std::string organisation = Trimmed(c.organisation);
  // Sets only the last name; first stays empty, as an organisation's name is kept whole.
  auto asOrganisation = [&](const std::string& name, int at, const std::string& why) {
    last = name;
    line = at;
    Note(imported, at, "an organisation (" + why + "): its name " + Quoted(name) + " is the last name", nullptr);
  };
  // The mark wins even over a person in N, who is then reported as not kept. With the mark but
  // neither an organisation nor a formatted name there is nothing to store, and the other sources
  // are tried.
  if (c.organisationKind && (!organisation.empty() || !formatted.empty())) {
    asOrganisation(organisation.empty() ? formatted : organisation,
                   organisation.empty() ? c.formattedLine : c.organisationLine,
                   c.organisationKind ? "so marked" : "no person's name");
    if (personInN)
      Note(imported, c.nameLine, "N " + Quoted(Trimmed(c.given + " " + c.family)) + " not kept (the card is the organisation's)",
           kNamePartKind);
  } else if (personInN) {
    last = c.family;
    first = c.given;
    static constexpr const char* kRest[] = {"additional names", "honorific prefixes", "honorific suffixes"};
    const std::string* parts[] = {&c.additional, &c.prefixes, &c.suffixes};
    for (int i = 0; i < 3; ++i)
      if (!Blank(*parts[i])) Note(imported, c.nameLine, std::string("N ") + kRest[i] + " " + Quoted(*parts[i]) + " not kept", kNamePartKind);
  } else if (!formatted.empty() && Words(formatted).size() > 1 && IsCompanyWord(Words(formatted).back())) {
    // The whole name is kept together here; taken as a person's, "ACME Inc." would be split into a
    // first and a last name. At least two words are required, so a lone "Co" is not taken for a
    // company.
    asOrganisation(formatted, c.formattedLine, "a company's name");
  } else if (!formatted.empty() && !(Upper(formatted) == Upper(organisation))) {
    // Reached only when FN differs from the organisation, letter case aside. An FN that merely
    // repeats it is no person's name, and goes to the organisation branch below instead of being
    // split.
    std::vector<std::string> left;
    SplitPersonName(formatted, last, first, left);
    line = c.formattedLine;
    Note(imported, line, "no name in N; the name is taken from FN " + Quoted(formatted), kFromFnKind);
    for (const std::string& word : left)
      if (!word.empty()) Note(imported, line, "FN " + Quoted(word) + " not kept (a title or suffix)", kNamePartKind);
  } else if (!organisation.empty()) {
    asOrganisation(organisation, c.organisationLine, "no person's name");
  } else if (!c.ownFields && !c.emails.empty()) {
    // An e-mail address, or failing that a telephone number, stands in for the name so that the
    // card can still be found. This is done only without ownFields; with it, an empty name stays
    // empty and gets no note.
    last = Trimmed(c.emails.front().second);
    line = c.emails.front().first;
    Note(imported, line, "no name: stored under its e-mail address " + Quoted(last), nullptr);
  } else if (!c.ownFields && !c.phones.empty() && !Blank(c.phones.front().number)) {
    last = Trimmed(c.phones.front().number);
    line = c.phones.front().line;
    Note(imported, line, "no name: stored under its telephone number " + Quoted(last), nullptr);
  } else if (!c.ownFields) {
    Note(imported, c.line, "the card has no name", nullptr);
  }
  // Both fields are stored even when empty, so that they have gone through ConvertValue like the
  // others.
  PutValue(imported, HEADING1, last, line);
  PutValue(imported, HEADING2, first, line);
}

// --- telephones ----------------------------------------------------------------------------------

bool IsSeparator(char c) { return c == ' ' || c == '-' || c == '.' || c == '(' || c == ')'; }

// Other characters stay, the plus sign among them: "+1 (555) 010-0123" becomes "+15550100123".
std::string WithoutSeparators(std::string_view number) {
  std::string out;
  for (char c : number)
    if (!IsSeparator(c) && c != '\t') out += c;
  return out;
}

// Gives up as little as it can, in steps: the number as written with its extension, then without
// separators, then without the extension, and only then cut. For "555-010-0123" with extension 42,
// a field of 14 characters would take "5550100123 X42"; one of 12 would take "555-010-0123" and
// lose the extension.
void MapPhone(ImportedCard& imported, int field, const ContactPhone& phone) {
  const std::size_t width = static_cast<std::size_t>(kCardFields[static_cast<std::size_t>(field)].width);
  const std::string column = kCardFields[static_cast<std::size_t>(field)].column;
  std::string number = phone.number;
  const std::string shown =
      !phone.written.empty() ? phone.written : phone.number + (phone.extension.empty() ? "" : ";ext=" + phone.extension);
  // A trial conversion whose result is thrown away. Only a cut counts as not fitting; characters
  // that would be replaced do not.
  auto fits = [&](const std::string& text) {
    std::string stored;
    return !(ConvertValue(text, field, stored) & kValueCut);
  };
  std::string text = number + (phone.extension.empty() ? "" : " X" + phone.extension);
  const char* how = nullptr;
  if (!fits(text)) {
    number = WithoutSeparators(number);
    text = number + (phone.extension.empty() ? "" : " X" + phone.extension);
    // Remembers that the separators were given up, which selects the wording and the kind of the
    // note below.
    how = kSeparatorsKind;
  }
  if (!fits(text) && !phone.extension.empty()) {
    // With the extension gone, the number may fit again as it was written, and that form is
    // preferred. The note about separators is then withdrawn by resetting how. If it still does
    // not fit, number is already the form without separators.
    text = fits(phone.number) ? phone.number : number;
    Note(imported, phone.line, column + ": extension " + Quoted(phone.extension) + " of " + Quoted(shown) +
                                   " not kept (no room in " + std::to_string(width) + " characters)",
         kExtensionKind);
    if (fits(phone.number)) how = nullptr;
  }
  if (fits(text)) {
    std::string stored;
    const unsigned changes = ConvertValue(text, field, stored);
    imported.card.fields[static_cast<std::size_t>(field)] = stored;
    // One note covers everything that happened to the number: dropped separators come first, and
    // changes of characters are added to the same sentence.
    if (how) {
      imported.changed = true;
      std::string why = "separators dropped to fit " + std::to_string(width) + " characters";
      if (changes) why += ", " + ChangeText(changes, field);
      Note(imported, phone.line, column + " " + Quoted(shown) + " stored as " + Quoted(FieldText(stored)) + " (" + why + ")",
           how);
    } else if (changes) {
      imported.changed = true;
      Note(imported, phone.line, column + " " + Quoted(shown) + " stored as " + Quoted(FieldText(stored)) + " (" +
                                     ChangeText(changes, field) + ")",
           KindOf(changes));
    } else if (!phone.extension.empty() && text != phone.number) {
      // Told only when the extension is really part of the stored text. If it was dropped, text
      // equals the number alone and its loss has been noted above.
      Note(imported, phone.line, column + " " + Quoted(shown) + " stored as " + Quoted(FieldText(stored)) +
                                     " (the extension after X)", kExtensionWrittenKind);
    }
    return;
  }
  // By now text is the bare number, without separators or extension, and is still too long, so
  // ConvertValue cuts it. The card is marked as cut because digits are lost, and kValueCut is
  // masked out of the change text, since the sentence already says so.
  std::string stored;
  const unsigned changes = ConvertValue(text, field, stored);
  imported.card.fields[static_cast<std::size_t>(field)] = stored;
  imported.cut = true;
  Note(imported, phone.line, column + " " + Quoted(shown) + " stored as " + Quoted(FieldText(stored)) + " (" +
                                 "separators dropped and cut to " + std::to_string(width) + " characters: digits lost" +
                                 ((changes & ~kValueCut) ? ", " + ChangeText(changes & ~kValueCut, field) : "") + ")",
       kDigitsKind);
}

// Chooses two numbers for the two fields and reports the others. The pointers lead into the
// contact's own list, which stays unchanged meanwhile.
void MapPhones(const Contact& c, ImportedCard& imported) {
  std::vector<const ContactPhone*> order;
  for (const ContactPhone& p : c.phones)
    if (!Blank(p.number)) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(), [](const ContactPhone* a, const ContactPhone* b) {
    auto key = [](const ContactPhone* p) {
      // Preference 1 comes first even when the number is marked later; then unmarked numbers
      // before marked ones; then the lower preference. 0 means none given and counts as 101, after
      // the values up to 100. Preferences 0, 2 and 1 are thus tried as 1, 2, 0, and equal keys
      // keep the order of the contact.
      return std::make_tuple(p->preference == 1 ? 0 : 1, p->later ? 1 : 0, p->preference == 0 ? 101 : p->preference);
    };
    return key(a) < key(b);
  });
  // Numbers that ask for a slot are served first, and the rest fill what is free. If two numbers
  // ask for slot 2 and a third asks for none, the first gets PHONE2, the second moves to PHONE1
  // and the third is not kept.
  const ContactPhone* slots[2] = {nullptr, nullptr};
  std::vector<const ContactPhone*> rest;
  for (const ContactPhone* p : order) {
    if (p->slot >= 1 && p->slot <= 2 && !slots[p->slot - 1]) {
      slots[p->slot - 1] = p;
    } else {
      rest.push_back(p);
    }
  }
  std::vector<const ContactPhone*> left;
  for (const ContactPhone* p : rest) {
    if (!slots[0]) {
      slots[0] = p;
    } else if (!slots[1]) {
      slots[1] = p;
    } else {
      left.push_back(p);
    }
  }
  // A slot without a number leaves its field as it was.
  for (int i = 0; i < 2; ++i)
    if (slots[i]) MapPhone(imported, i == 0 ? PHONE1 : PHONE2, *slots[i]);
  for (const ContactPhone* p : left) {
    const std::string shown =
        !p->written.empty() ? p->written : p->number + (p->extension.empty() ? "" : ";ext=" + p->extension);
    Note(imported, p->line, "TEL " + Quoted(shown) + " not kept (a card holds two telephone numbers)", kThirdPhoneKind);
  }
}

// --- the address ---------------------------------------------------------------------------------

void MapAddress(const Contact& c, ImportedCard& imported) {
  // Takes the first address that is not empty, unless a later one has a better preference. Lower
  // is better and 0 means none given, so preferences 0, 3 and 1 choose the third address; on a tie
  // the earlier one stays.
  const ContactAddress* chosen = nullptr;
  for (const ContactAddress& a : c.addresses) {
    if (a.Empty()) continue;
    if (!chosen || (a.preference != 0 && (chosen->preference == 0 || a.preference < chosen->preference))) chosen = &a;
  }
  std::string label = chosen ? chosen->label : std::string();
  int labelLine = chosen ? chosen->line : 0;
  // The address's own label goes first; a separate label of the contact is used only when that one
  // is blank. labelLine follows the choice so that notes give the right place.
  if (Blank(label) && !c.labels.empty()) {
    label = c.labels.front().second;
    labelLine = c.labels.front().first;
  }
  // With no address at all, a label can still give the street. Its other lines are not taken apart
  // into city, state and zip code, so those fields are left as they are.
  if (!chosen) {
    if (!Blank(label)) {
      PutValue(imported, ADDRESS, FirstLine(label), labelLine);
      Note(imported, labelLine, "the street is taken from the first line of the label " + Quoted(label), kAddressPartKind);
    }
    return;
  }
  const ContactAddress& a = *chosen;
  const int line = a.line;
  std::string street = a.street;
  auto notKept = [&](const char* what, const std::string& value, const char* kind) {
    if (!Blank(value)) Note(imported, line, std::string("ADR ") + what + " " + Quoted(value) + " not kept", kind);
  };
  // The street comes from the first of these that has text: the street, the post office box, the
  // extended address, the label. Parts passed over because an earlier one was used are reported,
  // as there is no field for them.
  if (!Blank(street)) {
    notKept("post office box", a.poBox, kAddressPartKind);
    notKept("extended address", a.extended, kAddressPartKind);
  } else if (!Blank(a.poBox)) {
    const std::string box = Trimmed(a.poBox);
    // A box given only as digits would read as a house number, so "123" becomes "PO Box 123"; text
    // with words in it, such as "Postfach 12", stays as it is.
    street = box.find_first_not_of("0123456789 ") == std::string::npos ? "PO Box " + box : box;
    Note(imported, line, "the street is the post office box " + Quoted(box), kAddressPartKind);
    notKept("extended address", a.extended, kAddressPartKind);
  } else if (!Blank(a.extended)) {
    street = FirstLine(a.extended);
    Note(imported, line, "the street is taken from the extended address " + Quoted(a.extended), kAddressPartKind);
  } else if (!Blank(label)) {
    street = FirstLine(label);
    Note(imported, labelLine, "the street is taken from the first line of the label " + Quoted(label), kAddressPartKind);
  }
  PutValue(imported, ADDRESS, street, line);
  PutValue(imported, CITY, a.city, line);
  // The state: a code as it is; a US state's or Canadian province's name as its code; else none.
  const std::string region = Trimmed(a.region);
  std::string state;
  if (!region.empty()) {
    std::string stored;
    // A region that fits STATE is stored without looking it up. Only a longer one is looked up,
    // and only for a country that uses these codes: "California" becomes "CA".
    const bool shortEnough = !(ConvertValue(region, STATE, stored) & kValueCut);
    const auto code = UsesRegionCodes(a.country) && !shortEnough ? RegionCode(region) : std::nullopt;
    if (shortEnough) {
      state = a.region;
    } else if (code) {
      state = *code;
      imported.changed = true;
      Note(imported, line, "STATE " + Quoted(region) + " stored as its code \"" + *code + "\"", kRegionCodeKind);
    } else {
      // The state stays empty here on purpose: cut to the field's width, the name would leave
      // letters that look like a code but are none.
      imported.changed = true;
      Note(imported, line, "ADR region " + Quoted(region) + " not kept (STATE holds a two-letter code, and " +
                               Quoted(region) + " has none)",
           kRegionKind);
    }
  }
  PutValue(imported, STATE, state, line);
  PutValue(imported, ZIP, a.postcode, line);
  notKept("country", a.country, kCountryKind);
  for (const ContactAddress& other : c.addresses) {
    // The chosen address is told apart by its place in the list and not by its text, so a second
    // address with the same text is still reported.
    if (&other == chosen || other.Empty()) continue;
    std::string all;
    for (const std::string* part : {&other.poBox, &other.extended, &other.street, &other.city, &other.region,
                                    &other.postcode, &other.country})
      if (!Blank(*part)) all += (all.empty() ? "" : ", ") + *part;
    Note(imported, other.line, "ADR " + Quoted(all) + " not kept (a card holds one address)",
         kSecondAddressKind);
  }
}

}  // namespace

// The label counts too, so an address that has nothing but a label can be chosen by MapAddress and
// give the street.
bool ContactAddress::Empty() const {
  for (const std::string* part : {&poBox, &extended, &street, &city, &region, &postcode, &country, &label})
    if (!Blank(*part)) return false;
  return true;
}

// Stores the value in the field, replacing what was there even when the value is empty, and gives
// back ConvertValue's change bits (0 when it was stored without a change). The note shows the text
// before and after, the latter read back from the stored form.
unsigned PutValue(ImportedCard& imported, int field, std::string_view utf8, int line) {
  std::string stored;
  const unsigned changes = ConvertValue(utf8, field, stored);
  imported.card.fields[static_cast<std::size_t>(field)] = stored;
  if (changes) {
    // A cut outranks other changes: a value both cut and altered marks the card as cut, not as
    // changed, though the note still tells of both.
    if (changes & kValueCut) {
      imported.cut = true;
    } else {
      imported.changed = true;
    }
    Note(imported, line, std::string(kCardFields[static_cast<std::size_t>(field)].column) + " " + Quoted(utf8) +
                             " stored as " + Quoted(FieldText(stored)) + " (" + ChangeText(changes, field) + ")",
         KindOf(changes));
  }
  return changes;
}

// Sets both results on every path; extension is empty when none is found. Two forms are known, a
// "tel:" URI with parameters and a number with a written extension at its end; text that is
// neither is returned whole as the number.
void SplitTelephone(std::string_view text, std::string& number, std::string& extension) {
  std::string t = Trimmed(text);
  extension.clear();
  if (t.size() >= 4 && Upper(t.substr(0, 4)) == "TEL:") {
    t.erase(0, 4);
    // RFC 3966: parameters after the number; ;ext= is the extension, the others are not dialled.
    std::string_view rest = t;
    const auto semi = rest.find(';');
    number = std::string(rest.substr(0, semi));
    // Each round drops the text up to the next semicolon and looks at the parameter after it, so
    // "tel:+1-555-010-0123;ext=42" gives extension "42". An empty "ext=" is ignored, and of
    // several the last one counts.
    while (semi != std::string_view::npos && !rest.empty()) {
      const auto at = rest.find(';');
      if (at == std::string_view::npos) break;
      rest.remove_prefix(at + 1);
      const std::string_view param = rest.substr(0, rest.find(';'));
      if (param.size() > 4 && Upper(param.substr(0, 4)) == "EXT=") extension = std::string(param.substr(4));
    }
    // Percent-escapes of a URI (rare in numbers): %20 and the like.
    std::string plain;
    for (std::size_t i = 0; i < number.size(); ++i) {
      // Both digits are checked before std::stoi, which would throw on text that is no number. A
      // percent sign without two hex digits after it is kept as it stands.
      if (number[i] == '%' && i + 2 < number.size() && std::isxdigit(static_cast<unsigned char>(number[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(number[i + 2]))) {
        plain += static_cast<char>(std::stoi(number.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        plain += number[i];
      }
    }
    number = plain;
    return;
  }
  // A written extension at the end: "555-0101 ext. 2", "555-0101, x2", "555-0101 Ext: 12".
  const std::string upper = Upper(t);
  // Walks back to where the digits at the end begin. In "555-0101 ext. 2" that is position 14;
  // passing over the blank and the dot then gives at = 12, just after "ext", so word is 9, the
  // number "555-0101" and the extension "2".
  std::size_t digits = t.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(t[digits - 1]))) --digits;
  if (digits < t.size() && digits > 0) {
    std::size_t at = digits;
    while (at > 0 && (t[at - 1] == ' ' || t[at - 1] == '.' || t[at - 1] == ':')) --at;
    std::size_t word = std::string::npos;
    if (at >= 3 && upper.compare(at - 3, 3, "EXT") == 0) word = at - 3;
    else if (at >= 9 && upper.compare(at - 9, 9, "EXTENSION") == 0) word = at - 9;
    else if (at >= 1 && upper[at - 1] == 'X') word = at - 1;
    // The word must follow a blank or comma, so that the X at the end of a longer word, as in "Fax
    // 2", is not taken for an extension mark. Something must also come before it to be the number.
    if (word != std::string::npos && word > 0 && (t[word - 1] == ' ' || t[word - 1] == ',')) {
      std::size_t end = word;
      while (end > 0 && (t[end - 1] == ' ' || t[end - 1] == ',')) --end;
      // If only blanks and commas stand before the word there is no number to split off, and the
      // whole text is kept as the number.
      if (end > 0) {
        number = t.substr(0, end);
        extension = t.substr(digits);
        return;
      }
    }
  }
  number = t;
}

void CardFromContact(const Contact& contact, ImportedCard& imported) {
  // The order of the steps shows in the notes: the sort at the end is stable, so notes about the
  // same line stay in the order name, address, note, telephones.
  MapName(contact, imported);
  MapAddress(contact, imported);
  // The first note fills COMMENTS and each further one is reported at its own line. Without notes
  // the field is left as it was.
  if (!contact.notes.empty()) {
    PutValue(imported, COMMENTS, contact.notes.front().second, contact.notes.front().first);
    for (std::size_t i = 1; i < contact.notes.size(); ++i)
      Note(imported, contact.notes[i].first, "NOTE " + Quoted(contact.notes[i].second) + " not kept (a card holds one note)",
           kSecondNoteKind);
  }
  MapPhones(contact, imported);
  // The notes in the order of the lines they are about, the names' first.
  std::stable_sort(imported.notes.begin(), imported.notes.end(),
                   [](const ReaderNotice& a, const ReaderNotice& b) { return a.line < b.line; });
}

}  // namespace corvane
