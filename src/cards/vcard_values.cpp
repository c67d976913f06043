#include "cards/vcard_values.h"

#include <array>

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

// Windows-1252's characters at 0x80-0x9F; 0 where it has none.
constexpr std::array<char32_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

template <typename Map>
std::string EachByte(std::string_view bytes, Map map) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      const char32_t u = map(b);
      AppendUtf8(out, u ? u : U'\uFFFD');
    }
  }
  return out;
}

}  // namespace

std::string DecodedBytes(const VCardProperty& property, std::string* problem) {
  const std::string encoding = AsciiUpper(property.Param("ENCODING"));
  std::string bytes = encoding == "QUOTED-PRINTABLE" ? QuotedPrintable(property.value) : property.value;
  const std::string charset = AsciiUpper(property.Param("CHARSET"));
  if (charset.empty() || charset == "UTF-8" || charset == "UTF8" || charset == "US-ASCII" || charset == "ASCII")
    return bytes;
  if (charset == "ISO-8859-1" || charset == "ISO8859-1" || charset == "LATIN1")
    return EachByte(bytes, [](unsigned char b) { return char32_t{b}; });
  if (charset == "WINDOWS-1252" || charset == "CP1252")
    return EachByte(bytes, [](unsigned char b) { return b < 0xA0 ? kWindows1252[b - 0x80] : char32_t{b}; });
  if (charset == "IBM437" || charset == "CP437" || charset == "IBM-437")
    return EachByte(bytes, [](unsigned char b) { return Cp437ToUnicode(b); });
  if (problem) *problem = "CHARSET " + ShownText(property.Param("CHARSET")) + " is not known; read as UTF-8";
  return bytes;
}

std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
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

std::string TextValue(const VCardProperty& property, std::string* problem) {
  return Unescaped(DecodedBytes(property, problem));
}

std::vector<std::vector<std::string>> CompoundValue(const VCardProperty& property, int version, std::string* problem) {
  const std::string bytes = DecodedBytes(property, problem);
  const bool lists = version >= 30;
  std::vector<std::vector<std::string>> parts(1, std::vector<std::string>(1));
  std::string escaped;  // the current text, escapes not yet resolved
  auto endText = [&] {
    parts.back().back() = Unescaped(escaped);
    escaped.clear();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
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
  endText();
  return parts;
}

}  // namespace corvane
