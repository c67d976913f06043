/*
 * Turns a property's raw value into UTF-8 text in a fixed order: the transfer encoding is undone,
 * the charset converted, a cut value marked with its whole length, and escapes resolved last.
 * TextValue resolves them over the whole text, while CompoundValue has to split at the separators
 * first. A value that does not decode is still returned, read as it stands, and the reason goes
 * into problem when the caller passed one.
 */
#include "cards/vcard_values.h"

#include <cstdint>

#include "cards/field_text.h"
#include "platform/types.h"

namespace corvane {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// =XX is the byte XX; an "=" that begins no such pair stays as it is.
std::string QuotedPrintable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound lets a pair end exactly at the end of the text: in "=41" i + 2 is 2, below the
    // size 3, and the byte is 0x41.
    if (text[i] == '=' && i + 2 < text.size()) {
      const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Base64 (RFC 4648), blanks and line breaks skipped; false on any other character.
bool Base64(std::string_view text, std::string& out) {
  out.clear();
  std::uint32_t bits = 0;
  int have = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    else return false;
    // Bits already written out move up and fall off the top; the mask below drops the rest. "QQ=="
    // gives 16 twice: 12 bits hold 1040, 1040 >> 4 is 65, "A", and the 4 bits left over are
    // dropped.
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out += static_cast<char>((bits >> have) & 0xFF);
    }
  }
  return true;
}

}  // namespace

// The value decoded, as far as it was kept.
static std::string DecodedStart(const VCardProperty& property, std::string* problem, TextDecoder* decoder) {
  std::string out;
  if (property.params.empty() && decoder) {
    // The common case, a value as it stands in UTF-8.
    decoder->Decode(property.value, out);
    return out;
  }
  TextDecoder own;
  TextDecoder& text = decoder ? *decoder : own;
  const std::string_view encoding = property.Param("ENCODING");
  std::string decoded;
  std::string_view bytes = property.value;
  if (SameName(encoding, "QUOTED-PRINTABLE")) {
    decoded = QuotedPrintable(property.value);
    bytes = decoded;
  } else if (SameName(encoding, "BASE64") || SameName(encoding, "B")) {
    if (!Base64(property.value, decoded)) {
      if (problem) *problem = "the value is not base64 as its ENCODING says; read as it stands";
      // Base64 may have written some bytes before it met the bad character, so they are replaced,
      // not added to.
      decoded = property.value;
    }
    bytes = decoded;
  }
  const std::string_view charset = property.Param("CHARSET");
  if (charset.empty()) {
    text.Decode(bytes, out);
  } else if (!text.DecodeNamed(charset, bytes, out) && problem) {
    *problem = "CHARSET " + ShownText(charset) + " is not known; read as UTF-8";
  }
  return out;
}

std::string DecodedBytes(const VCardProperty& property, std::string* problem, TextDecoder* decoder) {
  std::string out = DecodedStart(property, problem, decoder);
  // A value kept only in part is stored cut and shown with its whole length.
  if (property.valueLength > property.value.size()) out = WithWholeLength(std::move(out), property.valueLength);
  return out;
}

std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      // Both characters are taken in one step, so an escaped backslash followed by n gives a
      // backslash and an n, not a line break.
      if (next == '\\' || next == ',' || next == ';') {
        out += next;
        ++i;
        continue;
      }
      if (next == 'n' || next == 'N') {
        out += '\n';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string TextValue(const VCardProperty& property, std::string* problem, TextDecoder* decoder) {
  return Unescaped(DecodedBytes(property, problem, decoder));
}

std::vector<std::vector<std::string>> CompoundValue(const VCardProperty& property, int version, std::string* problem,
                                                    TextDecoder* decoder) {
  const std::string bytes = DecodedBytes(property, problem, decoder);
  const bool lists = version >= 30;
  // There is always a last part with a last text for endText to fill, so an empty value gives one
  // part holding one empty text.
  std::vector<std::vector<std::string>> parts(1, std::vector<std::string>(1));
  std::string escaped;  // the current text, escapes not yet resolved
  auto endText = [&] {
    parts.back().back() = Unescaped(escaped);
    escaped.clear();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // The pair is copied unresolved, which keeps an escaped separator from splitting here; endText
    // resolves it. "Doe;Ann,Lee" gives Doe, then Ann and Lee as a list in version 30, but the
    // single text "Ann,Lee" in 21.
    if (c == '\\' && i + 1 < bytes.size()) {
      escaped += c;
      escaped += bytes[++i];
    } else if (c == ';') {
      endText();
      parts.emplace_back(1);
    } else if (c == ',' && lists) {
      endText();
      parts.back().emplace_back();
    } else {
      escaped += c;
    }
  }
  // No separator follows the last text, so it is stored here.
  endText();
  return parts;
}

}  // namespace corvane
