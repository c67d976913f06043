/*
 * Converts one value at a time to UTF-8, by small tables or through iconv. Decode uses the charset
 * set for the decoder, or else chooses between UTF-8 and Windows-1252; DecodeNamed uses a charset
 * given with the value and falls back to Decode when iconv refuses the name. Both reach iconv
 * through Convert, which keeps each opened converter in converters_ until the destructor closes
 * it. A byte that a charset lacks becomes U+FFFD and does not make the conversion fail.
 */
#include "cards/text_decoding.h"

#include <iconv.h>

#include <array>
#include <cerrno>

#include "platform/types.h"

namespace corvane {

namespace {

// Windows-1252's characters at 0x80-0x9F; 0 where it has none.
constexpr std::array<char32_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool IsAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The map is asked only for bytes from 0x80 up, so it may index a table at b - 0x80. A 0 from it
// means no character: 0x81 in Windows-1252 comes out as U+FFFD.
template <typename Map>
void EachByte(std::string_view bytes, std::string& out, Map map) {
  out.clear();
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      const char32_t u = map(b);
      AppendUtf8(out, u ? u : U'\uFFFD');
    }
  }
}

void Windows1252(std::string_view bytes, std::string& out) {
  EachByte(bytes, out, [](unsigned char b) { return b < 0xA0 ? kWindows1252[b - 0x80] : char32_t{b}; });
}

std::string Normalised(std::string_view name) {
  std::string n;
  for (char c : name)
    if (c != '-' && c != '_' && c != ' ') n += AsciiUpper(c);
  return n;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    if (!DecodeUtf8(bytes, i)) return false;
  }
  return true;
}

TextDecoder::~TextDecoder() {
  for (auto& [name, c] : converters_) iconv_close(static_cast<iconv_t>(c));
}

// Converting an empty text only tests whether iconv can open the charset; when it cannot, the
// charset set before stays.
bool TextDecoder::SetCharset(const std::string& name) {
  std::string probe;
  if (!name.empty() && !Convert(name, "", probe)) return false;
  charset_ = name;
  return true;
}

bool TextDecoder::Convert(const std::string& charset, std::string_view bytes, std::string& utf8) {
  auto found = converters_.find(charset);
  if (found == converters_.end()) {
    iconv_t c = iconv_open("UTF-8", charset.c_str());
    if (c == reinterpret_cast<iconv_t>(-1)) return false;
    found = converters_.emplace(charset, c).first;
  }
  auto* c = static_cast<iconv_t>(found->second);
  // The converter is reused for every value in this charset, so a shift state left by the last one
  // is cleared first.
  iconv(c, nullptr, nullptr, nullptr, nullptr);
  utf8.clear();
  std::string input(bytes);
  char* in = input.data();
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    const std::size_t at = utf8.size();
    // Four bytes for each input byte plus 16, so 10 bytes left get 56. The out pointer is taken
    // afterwards because resizing can move the buffer.
    utf8.resize(at + inLeft * 4 + 16);
    char* out = utf8.data() + at;
    std::size_t outLeft = utf8.size() - at;
    const std::size_t r = iconv(c, &in, &inLeft, &out, &outLeft);
    utf8.resize(utf8.size() - outLeft);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    utf8 += "\xEF\xBF\xBD";  // a byte the charset does not have
    ++in;
    --inLeft;
  }
  return true;
}

bool TextDecoder::Decode(std::string_view bytes, std::string& utf8) {
  if (IsAscii(bytes)) {
    utf8.assign(bytes);
    return false;
  }
  // Convert fails only when the charset cannot be opened, not on bad bytes, so a charset that
  // SetCharset accepted leaves nothing to guess below.
  if (!charset_.empty() && Convert(charset_, bytes, utf8)) return false;
  if (IsUtf8(bytes)) {
    utf8.assign(bytes);
    return false;
  }
  Windows1252(bytes, utf8);
  fellBack_ = true;
  return true;
}

bool TextDecoder::DecodeNamed(std::string_view charset, std::string_view bytes, std::string& utf8) {
  const std::string name = Normalised(charset);
  if (name == "UTF8" || name == "USASCII" || name == "ASCII") {
    utf8.assign(bytes);  // as declared: what is not UTF-8 in it is told when it is stored
    return true;
  }
  if (name == "ISO88591" || name == "LATIN1") {
    EachByte(bytes, utf8, [](unsigned char b) { return char32_t{b}; });
    return true;
  }
  if (name == "WINDOWS1252" || name == "CP1252") {
    Windows1252(bytes, utf8);
    return true;
  }
  if (name == "IBM437" || name == "CP437") {
    EachByte(bytes, utf8, [](unsigned char b) { return Cp437ToUnicode(b); });
    return true;
  }
  // iconv gets the name as written, since the normalised one has lost its hyphens: "ISO-8859-15"
  // would be "ISO885915".
  if (Convert(std::string(charset), bytes, utf8)) return true;
  Decode(bytes, utf8);
  return false;
}

bool KeepsAscii(const std::string& charset) {
  iconv_t c = iconv_open("UTF-8", charset.c_str());
  if (c == reinterpret_cast<iconv_t>(-1)) return false;
  // The probe holds the characters that lines and parameters are split at. UTF-16 takes two of
  // these bytes as one character, so iconv fails or the text comes out different.
  std::string probe = "BEGIN:VCARD;,=\"\r\n";
  std::string out(64, '\0');
  char* in = probe.data();
  std::size_t inLeft = probe.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = iconv(c, &in, &inLeft, &o, &outLeft);
  iconv_close(c);
  out.resize(out.size() - outLeft);
  return r != static_cast<std::size_t>(-1) && out == "BEGIN:VCARD;,=\"\r\n";
}

}  // namespace corvane
