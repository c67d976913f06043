// Scan codes of the PC keyboard (US layout, the one the firmware's tables describe) and the code
// page 437 glyph table.
//
// Code page 437 model: on screen every one of the 256 codes is a glyph (Cp437ToUnicode). Codes 1-31
// and 127 are the PC's symbols (☺ ♥ ⌂ ...), 128-255 the upper half of the page, 255 the no-break
// space, and code 0 shows as a blank. Text conversion (Cp437ToUtf8) is for files, the store and the
// printer, where bytes 0-31 and 127 are the text's own controls (line ends, form feeds, tabs): they
// stay U+0000-U+001F and U+007F, so a round trip gives back the same bytes. On the way in, both the
// control code points and the symbol glyphs map to those bytes.
#include "platform/types.h"

#include <cstdio>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace corvane {

namespace {

// The glyphs of code page 437, by code.
constexpr std::array<char32_t, 256> kCp437 = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Other code points that commonly stand for a glyph of the page (Greek letters that look alike, the
// ohm sign, the bullet operator), mapped to it when text comes in.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 8> kAliases = {{
    {U'\u03B2', 0xE1},  // beta for sharp s
    {U'\u03BC', 0xE6},  // mu for micro
    {U'\u2126', 0xEA},  // ohm for omega
    {U'\u2205', 0xED},  // empty set for phi
    {U'\u03D5', 0xED},
    {U'\u2208', 0xEE},  // element of for epsilon
    {U'\u2211', 0xE4},  // n-ary sum for sigma
    {U'\u220E', 0xFE},
}};

struct ReverseEntry {
  char32_t u;
  std::uint8_t code;
};

// The page sorted by code point for the way back (codes 128-255, 1-31 and 127 and the aliases;
// plain ASCII and the control points are handled before the search).
constexpr auto MakeReverse() {
  std::array<ReverseEntry, 128 + 32 + kAliases.size()> table{};
  std::size_t n = 0;
  for (int c = 1; c < 32; ++c) table[n++] = {kCp437[c], static_cast<std::uint8_t>(c)};
  table[n++] = {kCp437[127], 127};
  for (int c = 128; c < 256; ++c) table[n++] = {kCp437[c], static_cast<std::uint8_t>(c)};
  for (const auto& [u, code] : kAliases) table[n++] = {u, code};
  std::sort(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n),
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.u < b.u; });
  return std::pair{table, n};
}
constexpr auto kReverse = MakeReverse();

// The keys of the US layout by character: the scan code of the key that types it, shifted or not.
constexpr std::uint8_t kScanOfAscii[128] = {
    // 0x00-0x1F: Ctrl+@, Ctrl+A ... Ctrl+Z, Esc, Ctrl+\, Ctrl+], Ctrl+^, Ctrl+_
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x1C, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    // 0x20-0x3F:  space ! " # $ % & ' ( ) * + , - . /  0-9 : ; < = > ?
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    // 0x40-0x5F: @ A-Z [ \ ] ^ _
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    // 0x60-0x7F: ` a-z { | } ~ Ctrl+Backspace
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};

}  // namespace

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = 0;
  char32_t u = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, u = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, u = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, u = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  std::size_t j = i;
  for (int k = 0; k < extra; ++k, ++j) {
    if (j >= s.size()) return std::nullopt;
    const auto b = static_cast<unsigned char>(s[j]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    u = u << 6 | (b & 0x3F);
  }
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
  i = j;
  return u;
}

namespace scan {

std::uint8_t AltLetter(char letter) {
  if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) {
    return kScanOfAscii[static_cast<unsigned char>(letter)];
  }
  return 0;
}

std::uint8_t AltDigit(char digit) {
  if (digit == '0') return 0x81;
  if (digit >= '1' && digit <= '9') return static_cast<std::uint8_t>(0x78 + (digit - '1'));
  return 0;
}

std::uint8_t ScanOfChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c < 128 ? kScanOfAscii[c] : 0;  // a character typed by its code has no key of its own
}

}  // namespace scan

KeyStroke PlainKey(char ch) { return {static_cast<std::uint8_t>(ch), scan::ScanOfChar(ch)}; }

KeyStroke ExtendedKey(std::uint8_t scanCode) { return {0, scanCode}; }

KeyStroke AltKey(char letterOrDigit) {
  const std::uint8_t s = scan::AltLetter(letterOrDigit);
  return {0, s != 0 ? s : scan::AltDigit(letterOrDigit)};
}

std::string KeyText(KeyStroke k) {
  if (k.ch != 0) return std::string(1, static_cast<char>(k.ch));
  return std::string{'\0', static_cast<char>(k.scan)};
}

char32_t Cp437ToUnicode(std::uint8_t code) { return kCp437[code]; }

int UnicodeToCp437(char32_t u) {
  if (u <= 0x7F) return static_cast<int>(u);
  const auto& [table, n] = kReverse;
  const auto end = table.begin() + static_cast<std::ptrdiff_t>(n);
  const auto it = std::lower_bound(table.begin(), end, u,
                                   [](const ReverseEntry& e, char32_t v) { return e.u < v; });
  if (it != end && it->u == u) return it->code;
  return -1;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    AppendUtf8(out, code < 0x20 || code == 0x7F ? char32_t{code} : kCp437[code]);
  }
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string Cp437GlyphsToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) AppendUtf8(out, kCp437[static_cast<unsigned char>(c)]);
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) { return DecodeUtf8ToCp437(utf8).text; }

Cp437Text DecodeUtf8ToCp437(std::string_view utf8) {
  Cp437Text out;
  out.text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto u = DecodeUtf8(utf8, i);
    const int code = u ? UnicodeToCp437(*u) : -1;
    if (!u) {
      ++out.malformed;
    } else if (code < 0) {
      ++out.unmappable;
    }
    out.text += code < 0 ? '?' : static_cast<char>(code);
  }
  return out;
}

std::string EscapeControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const auto u = DecodeUtf8(utf8, i);
    char escape[8];
    if (!u) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(utf8[start]));
      out += escape;
    } else if (*u == '\n') {
      out += "\\n";
    } else if (*u == '\r') {
      out += "\\r";
    } else if (*u == '\t') {
      out += "\\t";
    } else if (*u < 0x20 || *u == 0x7F || (*u >= 0x80 && *u < 0xA0)) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(*u));
      out += escape;
    } else {
      out.append(utf8.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace corvane
