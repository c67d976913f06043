#include "cards/card_writers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cards/field_text.h"

namespace corvane {

namespace {

constexpr std::size_t kFoldAt = 75;  // octets of a vCard line, without its line break
constexpr std::string_view kCrLf = "\r\n";

// Where the first of a few characters is (string_view::find_first_of would look each character of
// the text up in the set with a call of its own).
template <char... Set>
std::size_t FirstOf(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (((text[i] == Set) || ...)) return i;
  return std::string_view::npos;
}

// A field's text with the vCard escapes: backslash, comma and semicolon get a backslash. (Those
// three are single bytes in code page 437 and in UTF-8 alike, and no glyph's UTF-8 holds them.)
void AppendEscaped(std::string& out, std::string_view cp437) {
  std::string_view text = Unpadded(cp437);
  for (auto at = FirstOf<'\\', ',', ';'>(text); at != std::string_view::npos; at = FirstOf<'\\', ',', ';'>(text)) {
    AppendGlyphs(out, text.substr(0, at));
    out += '\\';
    out += text[at];
    text.remove_prefix(at + 1);
  }
  AppendGlyphs(out, text);
}

bool Blank(std::string_view field) { return field.find_first_not_of(' ') == std::string_view::npos; }

// One content line, folded: no line is longer than 75 octets, and a continuation line begins with
// one blank. A fold never falls inside a UTF-8 character.
void AppendFolded(std::string& out, std::string_view line) {
  std::size_t limit = kFoldAt;
  while (line.size() > limit) {
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut));
    out.append(kCrLf);
    out += ' ';
    line.remove_prefix(cut);
    limit = kFoldAt - 1;
  }
  out.append(line);
  out.append(kCrLf);
}

// Line breaks need no quotes: a field's control bytes go out as glyphs.
void AppendCsvValue(std::string& out, std::string_view cp437) {
  std::string_view text = Unpadded(cp437);
  if (FirstOf<',', '"'>(text) == std::string_view::npos) {
    AppendGlyphs(out, text);
    return;
  }
  out += '"';
  for (auto at = text.find('"'); at != std::string_view::npos; at = text.find('"')) {
    AppendGlyphs(out, text.substr(0, at + 1));
    out += '"';
    text.remove_prefix(at + 1);
  }
  AppendGlyphs(out, text);
  out += '"';
}

std::size_t ColumnWidth(int field) {
  return std::max<std::size_t>(static_cast<std::size_t>(kCardFields[static_cast<std::size_t>(field)].width),
                               std::strlen(FieldLabel(field)));
}

void TrimLineEnd(std::string& out, std::size_t lineStart) {
  const auto end = out.find_last_not_of(' ');
  out.resize(end == std::string::npos || end < lineStart ? lineStart : end + 1);
  out += '\n';
}

}  // namespace

std::optional<CardFormat> FormatByName(std::string_view name) {
  if (SameName(name, "text")) return CardFormat::Text;
  if (SameName(name, "csv")) return CardFormat::Csv;
  if (SameName(name, "vcard") || SameName(name, "vcard4")) return CardFormat::VCard4;
  if (SameName(name, "vcard3")) return CardFormat::VCard3;
  return std::nullopt;
}

void AppendCsvHeader(std::string& out) {
  for (std::size_t i = 0; i < kCardFields.size(); ++i) {
    if (i) out += ',';
    out += kCardFields[i].column;
  }
  out.append(kCrLf);
}

void AppendCsvCard(std::string& out, const CardRecord& card) {
  for (std::size_t i = 0; i < card.fields.size(); ++i) {
    if (i) out += ',';
    AppendCsvValue(out, card.fields[i]);
  }
  out.append(kCrLf);
}

void AppendVCard(std::string& out, const CardRecord& card, int version, std::string_view uid) {
  const bool four = version >= 4;
  std::string line;
  out += "BEGIN:VCARD\r\n";
  out += four ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n";
  if (!uid.empty()) {
    // A UID is UTF-8 text of its own (from another device's vCard): escaped, never a glyph.
    line = "UID:";
    for (char c : uid) {
      if (c == '\n') {
        line += "\\n";
        continue;
      }
      if (c == '\r') continue;
      if (c == '\\' || c == ',' || c == ';') line += '\\';
      line += c;
    }
    AppendFolded(out, line);
  }

  line = "N:";
  AppendEscaped(line, card[HEADING1]);
  line += ';';
  AppendEscaped(line, card[HEADING2]);
  line += ";;;";
  AppendFolded(out, line);

  // The formatted name as a person writes it: first name, then last name.
  line = "FN:";
  AppendEscaped(line, card[HEADING2]);
  if (!Blank(card[HEADING2]) && !Blank(card[HEADING1])) line += ' ';
  AppendEscaped(line, card[HEADING1]);
  AppendFolded(out, line);

  if (!Blank(card[ADDRESS]) || !Blank(card[CITY]) || !Blank(card[STATE]) || !Blank(card[ZIP])) {
    line = "ADR:;;";
    for (int f : {ADDRESS, CITY, STATE, ZIP}) {
      AppendEscaped(line, card[f]);
      line += ';';
    }
    AppendFolded(out, line);  // the last, empty, part is the country
  }

  const bool second = !Blank(card[PHONE2]);
  if (second || !Blank(card[PHONE1])) {
    line = four ? "TEL;TYPE=home:" : "TEL;TYPE=HOME:";
    AppendEscaped(line, card[PHONE1]);
    AppendFolded(out, line);
  }
  if (second) {
    line = four ? "TEL;TYPE=work:" : "TEL;TYPE=WORK:";
    AppendEscaped(line, card[PHONE2]);
    AppendFolded(out, line);
  }

  if (!Blank(card[COMMENTS])) {
    line = "NOTE:";
    AppendEscaped(line, card[COMMENTS]);
    AppendFolded(out, line);
  }
  out += "END:VCARD\r\n";
}

void AppendTextHeader(std::string& out) {
  const std::size_t start = out.size();
  for (int f = 0; f < 9; ++f) {
    std::string label = FieldLabel(f);
    label.resize(ColumnWidth(f) + (f < 8 ? 2 : 0), ' ');
    out += label;
  }
  TrimLineEnd(out, start);
}

void AppendTextCard(std::string& out, const CardRecord& card) {
  const std::size_t start = out.size();
  for (int f = 0; f < 9; ++f) {
    AppendGlyphs(out, card[f]);
    out.append(ColumnWidth(f) - card[f].size() + (f < 8 ? 2 : 0), ' ');
  }
  TrimLineEnd(out, start);
}

void CardWriter::Heading() {
  if (headed_) return;
  headed_ = true;
  if (format_ == CardFormat::Csv) AppendCsvHeader(out_.Buffer());
  if (format_ == CardFormat::Text) AppendTextHeader(out_.Buffer());
}

void CardWriter::Write(const CardRecord& card, std::string_view uid) {
  Heading();
  std::string& buffer = out_.Buffer();
  switch (format_) {
    case CardFormat::Text: AppendTextCard(buffer, card); break;
    case CardFormat::Csv: AppendCsvCard(buffer, card); break;
    case CardFormat::VCard3: AppendVCard(buffer, card, 3, uid); break;
    case CardFormat::VCard4: AppendVCard(buffer, card, 4, uid); break;
  }
  ++cards_;
  out_.MaybeFlush();
}

bool CardWriter::Finish() {
  if (format_ == CardFormat::Csv) Heading();
  return out_.Flush();
}

}  // namespace corvane
