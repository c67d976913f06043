#include "cards/field_text.h"

#include <array>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "store/card_store.h"
#include "platform/types.h"

namespace corvane {

namespace {

constexpr std::array<const char*, 9> kLabels = {"Last Name", "First Name", "Street Address", "City",    "State",
                                                "Zip",       "Comments",   "Phone# 1",       "Phone# 2"};

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

namespace {

constexpr std::string_view kWholeLengthMark("\0\xFF" "whole:", 8);

// The text before the mark of a value kept only in part, and its whole length.
std::string_view BeforeMark(std::string_view utf8, std::size_t* length = nullptr) {
  const auto at = utf8.find(kWholeLengthMark);
  if (at == std::string_view::npos) {
    if (length) *length = utf8.size();
    return utf8;
  }
  if (length) *length = std::strtoull(std::string(utf8.substr(at + kWholeLengthMark.size())).c_str(), nullptr, 10);
  return utf8.substr(0, at);
}

}  // namespace

std::string WithWholeLength(std::string kept, std::size_t length) {
  kept.append(kWholeLengthMark);
  kept += std::to_string(length);
  return kept;
}

unsigned ConvertValue(std::string_view utf8, int field, std::string& stored) {
  unsigned changes = 0;
  if (BeforeMark(utf8).size() != utf8.size()) {
    changes |= kValueCut;  // far longer than any field
    utf8 = BeforeMark(utf8);
  }
  std::string page;
  page.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // Printable ASCII, most of any value, is its own code.
    if (const auto b = static_cast<unsigned char>(utf8[i]); b >= 0x20 && b < 0x7F) {
      page += AsciiUpper(static_cast<char>(b));
      ++i;
      continue;
    }
    const std::size_t start = i;
    const auto u = DecodeUtf8(utf8, i);
    if (!u) {
      changes |= kValueNotUtf8;
      page += '?';
      continue;
    }
    if (*u == '\r' || *u == '\n' || *u == '\t') {
      changes |= kValueLineBreaks;
      // A line end of two characters is one break: one blank.
      if (!(*u == '\n' && start > 0 && utf8[start - 1] == '\r')) page += ' ';
      continue;
    }
    if (*u < 0x20 || *u == 0x7F || (*u >= 0x80 && *u < 0xA0)) {
      changes |= kValueControls;
      page += '?';
      continue;
    }
    const int code = UnicodeToCp437(*u);
    if (code < 0) {
      changes |= kValueOutsidePage;
      page += '?';
      continue;
    }
    page += AsciiUpper(static_cast<char>(code));
  }
  const auto width = static_cast<std::size_t>(kCardFields[static_cast<std::size_t>(field)].width);
  if (page.size() > width && page.find_first_not_of(' ', width) != std::string::npos) changes |= kValueCut;
  page.resize(width, ' ');
  stored = std::move(page);
  return changes;
}

std::string ChangeText(unsigned changes, int field) {
  std::string text;
  auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (changes & kValueCut)
    add("cut to " + std::to_string(kCardFields[static_cast<std::size_t>(field)].width) + " characters");
  if (changes & kValueOutsidePage) add("characters outside code page 437 as ?");
  if (changes & kValueNotUtf8) add("bytes that are not UTF-8 as ?");
  if (changes & kValueLineBreaks) add("line breaks or tabs as blanks");
  if (changes & kValueControls) add("control characters as ?");
  return text;
}

void AppendGlyphs(std::string& out, std::string_view cp437) {
  // Runs of printable ASCII, the usual text, go in one piece.
  std::size_t run = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const auto code = static_cast<unsigned char>(cp437[i]);
    if (code >= 0x20 && code < 0x7F) continue;
    out.append(cp437.substr(run, i - run));
    AppendUtf8(out, Cp437ToUnicode(code));
    run = i + 1;
  }
  out.append(cp437.substr(run));
}

std::string_view Unpadded(std::string_view cp437) {
  const auto end = cp437.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : cp437.substr(0, end + 1);
}

void AppendFieldText(std::string& out, std::string_view cp437) { AppendGlyphs(out, Unpadded(cp437)); }

std::string FieldText(std::string_view cp437) {
  std::string out;
  AppendFieldText(out, cp437);
  return out;
}

std::string ShownText(std::string_view utf8) { return EscapeControls(utf8); }

std::string Counted(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Preview(std::string_view utf8, std::size_t length) {
  constexpr std::size_t kShown = 100, kCut = 60;
  if (std::size_t whole = 0; BeforeMark(utf8, &whole).size() != utf8.size()) {
    utf8 = BeforeMark(utf8);
    length = whole;
  }
  if (length <= kShown && utf8.size() == length) return ShownText(utf8);
  std::size_t cut = std::min(kCut, utf8.size());
  while (cut > 0 && cut < utf8.size() && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return ShownText(utf8.substr(0, cut)) + "... (" + Counted(length) + " bytes)";
}

int FieldByName(std::string_view name) {
  for (std::size_t i = 0; i < kCardFields.size(); ++i) {
    const CardField& f = kCardFields[i];
    if (SameName(name, f.column) || SameName(name, f.index) || SameName(name, f.indexColumn) ||
        SameName(name, kLabels[i]))
      return static_cast<int>(i);
  }
  if (SameName(name, "last")) return HEADING1;
  if (SameName(name, "first")) return HEADING2;
  return -1;
}

const char* FieldLabel(int field) { return kLabels[static_cast<std::size_t>(field)]; }

}  // namespace corvane
