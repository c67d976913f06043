/*
 * Converts between UTF-8 and the fixed-width code page 437 text of a card's fields, and finds
 * fields by name. ConvertValue goes inward and returns change bits, which ChangeText puts into
 * words; AppendGlyphs and the functions built on it go outward. A field number indexes both
 * kCardFields and kLabels, so it must be valid: the -1 that FieldByName returns for an unknown
 * name must not be passed on.
 */
#include "cards/field_text.h"

#include <array>
#include <cstdio>

#include "store/card_store.h"
#include "platform/types.h"

namespace corvane {

namespace {

// Entry i names the same field as kCardFields[i], so the two must keep one order.
constexpr std::array<const char*, 9> kLabels = {"Last Name", "First Name", "Street Address", "City",    "State",
                                                "Zip",       "Comments",   "Phone# 1",       "Phone# 2"};

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

unsigned ConvertValue(std::string_view utf8, int field, std::string& stored) {
  unsigned changes = 0;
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
    // The loop relies on this call to move i on, for bytes that fail to decode too, as no branch
    // below does.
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
  // Blanks beyond the width are no loss: at width 5, "ABCDE" with two blanks after it sets no bit,
  // while "ABCDE F" does.
  if (page.size() > width && page.find_first_not_of(' ', width) != std::string::npos) changes |= kValueCut;
  // Cuts a long value and pads a short one, so the result has exactly the field's width.
  page.resize(width, ' ');
  // stored is written only here, after the last read of utf8.
  stored = std::move(page);
  return changes;
}

std::string ChangeText(unsigned changes, int field) {
  std::string text;
  auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  // No bits give an empty text; a cut to 2 and control characters give "cut to 2 characters,
  // control characters as ?".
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
    // run marks the first byte not yet copied. For "AB", one special byte and "C", AB and the
    // glyph go out in the loop and C after it.
    run = i + 1;
  }
  out.append(cp437.substr(run));
}

// The result views the caller's bytes and lives no longer than they do; leading and inner blanks
// stay, and an all-blank field gives an empty view.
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

int FieldByName(std::string_view name) {
  for (std::size_t i = 0; i < kCardFields.size(); ++i) {
    const CardField& f = kCardFields[i];
    if (SameName(name, f.column) || SameName(name, f.index) || SameName(name, f.indexColumn) ||
        SameName(name, kLabels[i]))
      return static_cast<int>(i);
  }
  // These short forms are tried only after every field's own names, so a field's own name comes
  // first.
  if (SameName(name, "last")) return HEADING1;
  if (SameName(name, "first")) return HEADING2;
  return -1;
}

const char* FieldLabel(int field) { return kLabels[static_cast<std::size_t>(field)]; }

}  // namespace corvane
