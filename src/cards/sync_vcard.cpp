#include "cards/sync_vcard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>

#include "cards/card_source.h"
#include "cards/card_writers.h"
#include "cards/field_text.h"
#include "cards/line_reader.h"
#include "cards/vcard_values.h"
#include "platform/types.h"

namespace corvane {

namespace {

constexpr std::size_t kFoldAt = 75;  // octets of a line, without its line end

std::string Trimmed(std::string_view text) {
  const auto b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = text.find_last_not_of(" \t");
  return std::string(text.substr(b, e - b + 1));
}

// Where the value begins: the first colon outside double quotes.
std::size_t ValueStart(std::string_view text) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

std::string_view HeadOf(const VCardLine& line) {
  const auto colon = ValueStart(line.text);
  return colon == std::string_view::npos ? std::string_view(line.text) : std::string_view(line.text).substr(0, colon);
}

std::string GroupOf(std::string_view text) {
  const auto end = text.find_first_of(";:");
  std::string_view name = text.substr(0, end);
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

bool IsQuotedPrintable(std::string_view text) {
  const auto colon = ValueStart(text);
  return colon != std::string_view::npos && AsciiUpper(text.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

bool Is(const VCardProperty& p, std::string_view name, std::string_view value) {
  return p.name == name && SameName(Trimmed(p.value), value);
}

// --- memory as a file, for the import's reader -----------------------------------------------

class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(::memfd_create("corvane-vcard", MFD_CLOEXEC)) {
    for (std::size_t done = 0; fd_ >= 0 && done < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        ::close(fd_);
        fd_ = -1;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (fd_ >= 0) ::lseek(fd_, 0, SEEK_SET);
  }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// --- values ----------------------------------------------------------------------------------

// A text with the escapes of the card's version: backslash, semicolon and (in 3.0 and 4.0, where it
// separates the items of a list) comma get a backslash, a line break becomes \n.
std::string Escaped(std::string_view text, int version) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == ';' || (c == ',' && version >= 30)) {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      // A line break is \n alone.
    } else {
      out += c;
    }
  }
  return out;
}

// The parts of a compound value, split at the semicolons no backslash escapes; escapes are kept.
std::vector<std::string> Parts(std::string_view value) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      parts.back() += value.substr(i, 2);
      ++i;
    } else if (value[i] == ';') {
      parts.emplace_back();
    } else {
      parts.back() += value[i];
    }
  }
  return parts;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ";" : "") + parts[i];
  return out;
}

// The head without the parameters that say how the value is encoded.
std::string WithoutEncoding(std::string_view head) {
  std::string out;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i < head.size() && (head[i] != ';' || quoted)) continue;
    const std::string_view part = head.substr(start, i - start);
    const std::string upper = AsciiUpper(part);
    const bool encoding = start > 0 && (upper.rfind("ENCODING=", 0) == 0 || upper.rfind("CHARSET=", 0) == 0 ||
                                        upper == "QUOTED-PRINTABLE" || upper == "8BIT" || upper == "7BIT");
    if (!encoding) out += (start > 0 ? ";" : "") + std::string(part);
    start = i + 1;
  }
  return out;
}

bool Ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string QuotedPrintableEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || b == '=' || b < 0x20) {
      out += '=';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// The property's value as UTF-8 text that is still escaped, and the head to write it under: a
// value given in another encoding or character set (2.1) is written again plainly in UTF-8.
struct Plain {
  std::string head, value;
  bool recoded = false;
};

Plain PlainValue(const VCardLine& line) {
  Plain plain{std::string(HeadOf(line)), line.property.value};
  if (!line.property.Param("ENCODING").empty() || !line.property.Param("CHARSET").empty()) {
    plain.value = DecodedBytes(line.property, nullptr);
    plain.head = WithoutEncoding(plain.head);
    plain.recoded = true;
  }
  return plain;
}

// Writes a value under its head: in 2.1, text beyond ASCII goes quoted-printable in UTF-8.
void Put(VCardDocument& document, std::size_t line, const Plain& plain, int version) {
  if (version == 21 && !Ascii(plain.value))
    document.Replace(line, plain.head + ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE", QuotedPrintableEncoded(plain.value));
  else
    document.Replace(line, plain.head, plain.value);
}

// --- letter case -----------------------------------------------------------------------------

bool HasLower(std::string_view t) {
  for (char c : t)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}
bool HasUpper(std::string_view t) {
  for (char c : t)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The capitals beyond ASCII that code page 437 has (the card form leaves them as they are typed).
bool CapitalBeyondAscii(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x80: case 0x8E: case 0x8F: case 0x90: case 0x92: case 0x99: case 0x9A: case 0xA5: return true;
    default: return false;
  }
}

// A field's text (capitals, as a card holds it) in the case the text it replaces was written in:
// all small letters, or each word with a capital first, where the old text was so. Only the
// letters a-z change, the ones a card file gives back as capitals; a word with a capital beyond
// them keeps its capitals ("MÜLLER", not "MÜller").
std::string Styled(std::string_view cp437, std::string_view old) {
  std::string text(Unpadded(cp437));
  if (!HasLower(old)) return FieldText(text);
  const bool lower = !HasUpper(old);
  std::size_t word = 0;
  while (word < text.size()) {
    std::size_t end = word;
    while (end < text.size() && text[end] != ' ' && text[end] != '-' && text[end] != '\'') ++end;
    const std::string_view w = std::string_view(text).substr(word, end - word);
    if (std::none_of(w.begin(), w.end(), CapitalBeyondAscii)) {
      for (std::size_t i = word; i < end; ++i)
        if (lower || i > word) text[i] = Lower(text[i]);
    }
    word = end + 1;
  }
  return FieldText(text);
}

// --- where a field comes from ----------------------------------------------------------------

const std::vector<std::string>& Candidates(int field) {
  static const std::vector<std::string> kName{"N", "FN", "ORG"}, kAddress{"ADR", "LABEL"}, kPhone{"TEL"},
      kNote{"NOTE"};
  switch (field) {
    case HEADING1:
    case HEADING2: return kName;
    case ADDRESS:
    case CITY:
    case STATE:
    case ZIP: return kAddress;
    case PHONE1:
    case PHONE2: return kPhone;
    default: return kNote;
  }
}

// A value unlike any a contact holds, for each property a field may come from.
std::string_view ProbeValue(std::string_view property) {
  if (property == "N") return "Zqprobe;Zqprobe;Zqprobe;;";
  if (property == "FN" || property == "ORG") return "Zqprobe Zqprobe";
  if (property == "ADR") return "Zqprobe;Zqprobe;Zqprobe 1;Zqprobe;Zqprobe;99999;Zqprobe";
  if (property == "TEL") return "+9 999 999 9999";
  return "Zqprobe";
}

// The line the field's text comes from: the first candidate whose value, changed, changes the
// field. (Changed, not taken away: a name in both N and FN, or numbers that move up when one goes,
// would hide it.)
std::optional<std::size_t> SourceOf(const VCardDocument& document, const CardRecord& mapped, int field) {
  for (const std::string& name : Candidates(field)) {
    for (std::size_t line : document.Named(name)) {
      VCardDocument probed = document;
      Plain plain = PlainValue(probed.Lines()[line]);
      const bool uri = AsciiUpper(plain.value.substr(0, 4)) == "TEL:";
      plain.value = (uri ? "tel:" : "") + std::string(ProbeValue(name));
      probed.Replace(line, plain.head, plain.value);
      const auto card = MapCard(probed.Bytes());
      if (!card || (*card)[field] != mapped[field]) return line;
    }
  }
  return std::nullopt;
}

// The part of N, ADR or ORG a field is.
int PartOf(int field) {
  switch (field) {
    case HEADING1: return 0;
    case HEADING2: return 1;
    case ADDRESS: return 2;
    case CITY: return 3;
    case STATE: return 4;
    case ZIP: return 5;
    default: return 0;
  }
}

// --- the edits -------------------------------------------------------------------------------

using Edit = std::function<void(VCardDocument&)>;

// Sets part `part` of a compound line to text written like the part it replaces; gives that text.
std::string SetPart(VCardDocument& d, std::size_t line, int part, std::string_view cp437, std::size_t minParts) {
  Plain plain = PlainValue(d.Lines()[line]);
  auto parts = Parts(plain.value);
  if (parts.size() < minParts) parts.resize(minParts);
  const std::string text = Styled(cp437, Unescaped(parts[static_cast<std::size_t>(part)]));
  parts[static_cast<std::size_t>(part)] = Escaped(text, d.Version());
  plain.value = Joined(parts);
  Put(d, line, plain, d.Version());
  return text;
}

void SetText(VCardDocument& d, std::size_t line, std::string_view cp437) {
  Plain plain = PlainValue(d.Lines()[line]);
  const bool uri = AsciiUpper(plain.value.substr(0, 4)) == "TEL:";
  const std::string old = Unescaped(uri ? plain.value.substr(4) : plain.value);
  plain.value = (uri ? plain.value.substr(0, 4) : std::string()) + Escaped(Styled(cp437, old), d.Version());
  Put(d, line, plain, d.Version());
}

// The formatted name follows a changed part of the name: where FN holds the part's old text (the
// field as the card had it, which may have been cut: then up to the end of the word), it gets the
// new text; otherwise FN is written anew from N, first name first.
void FollowName(VCardDocument& d, int field, std::string_view oldCp437, const std::string& text) {
  auto fns = d.Named("FN");
  if (fns.empty()) {
    d.Add("FN", "");
    fns = d.Named("FN");
  }
  Plain fn = PlainValue(d.Lines()[fns.front()]);
  std::string name = Unescaped(fn.value);
  const std::string find = AsciiUpper(FieldText(oldCp437));
  const auto at = find.empty() ? std::string::npos : AsciiUpper(name).find(find);
  if (at != std::string::npos) {
    std::size_t end = at + find.size();
    if (Unpadded(oldCp437).size() == static_cast<std::size_t>(kCardFields[static_cast<std::size_t>(field)].width))
      while (end < name.size() && name[end] != ' ') ++end;
    name.replace(at, end - at, text);
  } else {
    const auto ns = d.Named("N");
    const auto parts = ns.empty() ? std::vector<std::string>{} : Parts(PlainValue(d.Lines()[ns.front()]).value);
    name.clear();
    for (std::size_t p : {std::size_t{1}, std::size_t{0}}) {
      const std::string part = p < parts.size() ? Unescaped(parts[p]) : "";
      if (part.empty()) continue;
      if (!name.empty()) name += ' ';
      name += part;
    }
  }
  fn.value = Escaped(name, d.Version());
  Put(d, fns.front(), fn, d.Version());
}

// The ways to write one field, best first.
std::vector<Edit> EditsFor(const VCardDocument& document, const CardRecord& mapped, const CardRecord& card, int field) {
  std::vector<Edit> edits;
  const auto source = SourceOf(document, mapped, field);
  const std::string& value = card[field];
  const bool empty = Unpadded(value).empty();
  const std::string& name = source ? document.Lines()[*source].property.name : std::string();
  switch (field) {
    case PHONE1:
    case PHONE2:
    case COMMENTS: {
      const char* property = field == COMMENTS ? "NOTE" : "TEL";
      // A number or note cleared in Corvane goes from the file (no empty TEL is left behind), even
      // where a further one then takes its place in the card.
      if (source && empty) edits.push_back([l = *source](VCardDocument& d) { d.Remove(l); });
      if (source && !empty) edits.push_back([l = *source, value](VCardDocument& d) { SetText(d, l, value); });
      if (!source && !empty)
        edits.push_back([property, value](VCardDocument& d) { d.Add(property, Escaped(FieldText(value), d.Version())); });
      break;
    }
    case HEADING1:
    case HEADING2: {
      const std::string old = mapped[field];
      if (source && name == "N") {
        edits.push_back([l = *source, field, value, old](VCardDocument& d) {
          FollowName(d, field, old, SetPart(d, l, PartOf(field), value, 5));
        });
      } else if (source && name == "ORG") {
        edits.push_back([l = *source, value](VCardDocument& d) { SetPart(d, l, 0, value, 1); });
      }
      // The name written in N, both its parts as the card has them.
      edits.push_back([card, field, old](VCardDocument& d) {
        auto ns = d.Named("N");
        if (ns.empty()) {
          d.Add("N", ";;;;");
          ns = d.Named("N");
        }
        std::string text;
        for (int f : {HEADING1, HEADING2}) {
          const std::string written = SetPart(d, ns.front(), PartOf(f), card[f], 5);
          if (f == field) text = written;
        }
        FollowName(d, field, old, text);
      });
      break;
    }
    default: {  // the address
      std::optional<std::size_t> adr;
      if (source && name == "ADR") adr = source;
      for (int f : {ADDRESS, CITY, STATE, ZIP}) {
        if (adr) break;
        if (const auto other = SourceOf(document, mapped, f); other && document.Lines()[*other].property.name == "ADR")
          adr = other;
      }
      if (adr) edits.push_back([l = *adr, field, value](VCardDocument& d) { SetPart(d, l, PartOf(field), value, 7); });
      edits.push_back([card](VCardDocument& d) {
        std::vector<std::string> parts(7);
        for (int f : {ADDRESS, CITY, STATE, ZIP})
          parts[static_cast<std::size_t>(PartOf(f))] = Escaped(FieldText(card[f]), d.Version());
        d.Add("ADR", Joined(parts));
      });
      break;
    }
  }
  return edits;
}

}  // namespace

// --- the document ----------------------------------------------------------------------------

bool VCardDocument::Parse(std::string_view bytes, std::string* problem) {
  auto fail = [&](const std::string& why) {
    if (problem) *problem = why;
    lines_.clear();
    return false;
  };
  lines_.clear();
  lineEnd_ = "\r\n";
  // Physical lines into logical ones.
  bool first = true;
  for (std::size_t at = 0; at < bytes.size();) {
    auto end = bytes.find('\n', at);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    const std::string_view physical = bytes.substr(at, end - at);
    at = end;
    std::string_view text = physical;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (first) {
      if (physical.size() >= 2 && physical.substr(physical.size() - 2) != "\r\n" && physical.back() == '\n')
        lineEnd_ = "\n";
      if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
      first = false;
    }
    if (!lines_.empty() && !lines_.back().text.empty()) {
      VCardLine& last = lines_.back();
      if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) {
        last.raw += physical;
        last.text += text.substr(1);
        continue;
      }
      if (last.text.back() == '=' && IsQuotedPrintable(last.text)) {
        last.raw += physical;
        last.text.pop_back();
        last.text += text;
        continue;
      }
    }
    lines_.push_back(VCardLine{std::string(physical), std::string(text), false, {}, {}});
  }
  // The one card.
  enum { Before, Inside, After } where = Before;
  int depth = 0;
  version_ = 21;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    VCardLine& line = lines_[i];
    VCardProperty p;
    const bool content = ParseContentLine(line.text, p);
    const bool begin = content && Is(p, "BEGIN", "VCARD"), end = content && Is(p, "END", "VCARD");
    if (where != Inside) {
      if (Trimmed(line.text).empty()) continue;
      if (where == After) return fail(begin ? "more than one vCard in the file" : "text after END:VCARD");
      if (!begin) return fail("text before BEGIN:VCARD");
      where = Inside;
      continue;
    }
    if (begin) ++depth;
    if (end && depth-- == 0) {
      where = After;
      end_ = i;
      continue;
    }
    if (depth > 0 || !content) continue;
    line.content = true;
    line.group = GroupOf(line.text);
    line.property = std::move(p);
    if (line.property.name == "VERSION") {
      const std::string v = Trimmed(line.property.value);
      version_ = v == "4.0" ? 40 : v == "3.0" ? 30 : 21;
    }
  }
  if (where == Before) return fail("no BEGIN:VCARD in the file");
  if (where == Inside) return fail("the file ends inside the card (no END:VCARD)");
  return true;
}

std::string VCardDocument::Bytes() const {
  std::string out;
  for (const VCardLine& line : lines_) out += line.raw;
  return out;
}

void VCardDocument::Reindex() {
  for (std::size_t i = lines_.size(); i-- > 0;) {
    VCardProperty p;
    if (!lines_[i].content && ParseContentLine(lines_[i].text, p) && Is(p, "END", "VCARD")) {
      end_ = i;
      return;
    }
  }
}

std::string VCardDocument::Uid() const {
  for (std::size_t i : Named("UID")) return Trimmed(Unescaped(lines_[i].property.value));
  return {};
}

void VCardDocument::SetUid(std::string_view uid) {
  const std::string value = Escaped(uid, version_);
  if (const auto uids = Named("UID"); !uids.empty()) {
    Replace(uids.front(), WithoutEncoding(HeadOf(lines_[uids.front()])), value);
    return;
  }
  std::size_t after = 0;  // BEGIN:VCARD, or VERSION when there is one
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    VCardProperty p;
    if (ParseContentLine(lines_[i].text, p) && Is(p, "BEGIN", "VCARD")) {
      after = i;
      break;
    }
  }
  if (const auto versions = Named("VERSION"); !versions.empty()) after = versions.front();
  VCardLine line;
  line.raw = Folded("UID", value);
  line.text = "UID:" + value;
  line.content = ParseContentLine(line.text, line.property);
  // A last line without its line end gets one before a line goes after it.
  if (lines_[after].raw.empty() || lines_[after].raw.back() != '\n') lines_[after].raw += lineEnd_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1, std::move(line));
  Reindex();
}

std::vector<std::size_t> VCardDocument::Named(std::string_view name) const {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].content && lines_[i].property.name == name) found.push_back(i);
  return found;
}

std::string VCardDocument::Folded(std::string_view head, std::string_view value) const {
  std::string line = std::string(head) + ":" + std::string(value);
  if (IsQuotedPrintable(line)) return line + lineEnd_;  // its own soft breaks would be needed; one line
  std::string out;
  std::string_view rest = line;
  std::size_t limit = kFoldAt;
  while (rest.size() > limit) {
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80) --cut;
    out.append(rest.substr(0, cut));
    out += lineEnd_;
    out += ' ';
    rest.remove_prefix(cut);
    limit = kFoldAt - 1;
  }
  out.append(rest);
  out += lineEnd_;
  return out;
}

void VCardDocument::Replace(std::size_t line, std::string_view head, std::string_view value) {
  VCardLine& l = lines_[line];
  l.raw = Folded(head, value);
  l.text = std::string(head) + ":" + std::string(value);
  l.group = GroupOf(l.text);
  l.content = ParseContentLine(l.text, l.property);
}

void VCardDocument::Remove(std::size_t line) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
  Reindex();
}

void VCardDocument::Add(std::string_view head, std::string_view value) {
  VCardLine line;
  line.raw = Folded(head, value);
  line.text = std::string(head) + ":" + std::string(value);
  line.content = ParseContentLine(line.text, line.property);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(end_), std::move(line));
  ++end_;
}

// --- cards -----------------------------------------------------------------------------------

std::optional<CardRecord> MapCard(std::string_view bytes) {
  MemoryFile file(bytes);
  if (file.fd() < 0) return std::nullopt;
  LineReader lines(file.fd());
  const auto source = MakeCardSource(InputKind::VCard, lines);
  ImportedCard imported;
  if (!source->Next(imported)) return std::nullopt;
  return imported.card;
}

std::string NewCardFile(const CardRecord& card, std::string_view uid) {
  std::string out;
  AppendVCard(out, card, 4);
  VCardDocument document;
  if (!document.Parse(out, nullptr)) return out;
  document.SetUid(uid);
  return document.Bytes();
}

unsigned FieldsThatDiffer(const CardRecord& a, const CardRecord& b) {
  unsigned fields = 0;
  for (int f = 0; f < 9; ++f)
    if (a[f] != b[f]) fields |= 1u << f;
  return fields;
}

std::vector<int> WriteCardInto(VCardDocument& document, const CardRecord& card, unsigned fields) {
  std::optional<CardRecord> mapped = MapCard(document.Bytes());
  if (!mapped) {
    std::vector<int> all;
    for (int f = 0; f < 9; ++f)
      if (fields & (1u << f)) all.push_back(f);
    return all;
  }
  // Only the given fields count: another field's difference is no business of this write.
  auto wrongOf = [&](const std::optional<CardRecord>& m) {
    int n = 0;
    for (int f = 0; f < 9; ++f) n += (fields & (1u << f)) && (!m || (*m)[f] != card[f]);
    return n;
  };
  for (int field = 0; field < 9; ++field) {
    if (!(fields & (1u << field)) || (*mapped)[field] == card[field]) continue;
    // The first way that puts the field right without putting another wrong; else the one that
    // leaves the fewest wrong.
    const int before = wrongOf(mapped);
    std::optional<VCardDocument> best;
    std::optional<CardRecord> bestMapped;
    int bestWrong = 10;
    const std::vector<Edit> edits = EditsFor(document, *mapped, card, field);
    for (const Edit& edit : edits) {
      VCardDocument tried = document;
      edit(tried);
      auto now = MapCard(tried.Bytes());
      const int wrong = wrongOf(now);
      if (now && (*now)[field] == card[field] && wrong < before) {
        best = std::move(tried);
        bestMapped = now;
        bestWrong = wrong;
        break;
      }
      if (wrong < bestWrong) {
        bestWrong = wrong;
        best = std::move(tried);
        bestMapped = now;
      }
    }
    // The one way there is is taken whatever it leaves (a cleared number goes).
    if (best && (bestWrong <= before || edits.size() == 1)) {
      document = std::move(*best);
      mapped = bestMapped;
    }
  }
  std::vector<int> wrong;
  const auto now = MapCard(document.Bytes());
  for (int f = 0; f < 9; ++f)
    if ((fields & (1u << f)) && (!now || (*now)[f] != card[f])) wrong.push_back(f);
  return wrong;
}

}  // namespace corvane
