// The key decoder on token streams made from the input, as ncurses would hand them over (characters,
// key codes of its own and of the private table, unknown codes), with Esc decided as the terminal
// host decides it; the mouse tracker on reports; the UTF-8 decoding of typed text.
//
// Promises checked: a decoded key is a keystroke (a character or a scan code) or a refusal with no
// keystroke; an Esc that takes the next token says so, and only the introducers begin an unknown
// sequence; such a sequence ends within 16 tokens; every code page 437 character typed as its
// Unicode comes back as its code; the tracker's buttons are the three bits and every event it gives
// carries them; decoding UTF-8 always moves on; code page 437 text comes back from UTF-8 unchanged,
// and as the screen shows it holds no control byte.
#include <string_view>

#include "fuzz/readers/reader_target.h"
#include "host/key_decoder.h"
#include "platform/types.h"

namespace corvane::fuzz {

const char* ReaderName() { return "key_decoder"; }

std::vector<std::string> ReaderSeeds() {
  return {"\x1b[A\x1b[1;5D\x1bOP\x1b[15;3~", "abc\x1b" "x\x1b\x1b", "\xc3\xa9\xe2\x82\xac\xe2\x98\xba",
          std::string("\xc0\x01\xc1\x40\xd0\x10\xf0\x00\x26\x3a", 10), "\x1b[200~paste\x1b[201~"};
}

namespace {

constexpr CursesKeys kKeys{0x103, 0x102, 0x104, 0x105, 0x106, 0x168, 0x153, 0x152, 0x14B, 0x14A, 0x107, 0x157, 0x161, 0x108};

// One token from the input: a character (below 0xC0), a key code (0xC0-0xEF, which code from the
// next byte), or a Unicode scalar of the next three bytes (0xF0-0xFF), up to 0x1FFFFF.
struct Tokens {
  std::string_view in;
  std::size_t at = 0;
  std::optional<InputToken> Next() {
    if (at >= in.size()) return std::nullopt;
    const auto b = static_cast<unsigned char>(in[at++]);
    const auto next = [&]() -> std::uint32_t { return at < in.size() ? static_cast<unsigned char>(in[at++]) : 0; };
    if (b < 0xC0) return InputToken{false, b};
    if (b < 0xF0) {
      const std::uint32_t n = next();
      switch (b & 3) {
        case 0: return InputToken{true, static_cast<std::uint32_t>(private_key::kBase) + n};  // the table, and past it
        case 1: return InputToken{true, static_cast<std::uint32_t>(kKeys.f0) + (n & 0x3F)};   // F0-F63
        case 2: return InputToken{true, 0x100 + n};                                              // ncurses' own range
        default: return InputToken{true, n << 8 | next()};                                       // anything
      }
    }
    const std::uint32_t u = (b & 0x1F) << 16 | next() << 8;
    return InputToken{false, u | next()};
  }
};

void CheckKey(const DecodedKey& k) {
  if (k.unrepresentable) {
    Require(k.key == KeyStroke{} && !k.alt, "a refused character carries a keystroke");
  } else {
    Require(k.key.ch != 0 || k.key.scan != 0, "a key with neither character nor scan code");
  }
}

void DecodeStream(std::string_view in) {
  Tokens tokens{in};
  while (auto token = tokens.Next()) {
    if (!token->keyCode && token->value == 0x1B) {
      const std::optional<InputToken> next = tokens.Next();
      const EscapeDecision d = DecodeAfterEscape(next, kKeys);
      CheckKey(d.key);
      if (!next) Require(d.key == DecodedKey{PlainKey('\x1b'), false}, "Esc alone is not the Esc key");
      if (!d.consumedNext) Require(d.key.key == PlainKey('\x1b') && !d.key.alt, "an Esc not taking the next token is not Esc");
      if (d.unknownSequence) {
        Require(d.unknownSequence == '[' || d.unknownSequence == 'O', "an unknown sequence without an introducer");
        Require(d.consumedNext, "an unknown sequence that did not take its introducer");
        int count = 1;
        for (;; ++count) {
          const auto t = tokens.Next();
          if (!t || EndsUnknownSequence(d.unknownSequence, *t, count)) break;
          Require(count < 16, "an unknown sequence that never ends");
        }
      }
      continue;
    }
    if (const auto key = DecodeToken(*token, kKeys)) {
      CheckKey(*key);
      if (!token->keyCode && token->value >= 0x80 && token->value <= 0x10FFFF) {
        const int code = UnicodeToCp437(static_cast<char32_t>(token->value));
        Require(key->unrepresentable == (code < 0), "a character refused that the page has, or taken that it lacks");
        if (code >= 0) Require(Cp437ToUnicode(static_cast<std::uint8_t>(code)) == token->value, "a character typed comes back as another");
      }
    }
  }
}

void TrackMouse(std::string_view in) {
  MouseTracker tracker;
  for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
    MouseReport r;
    r.row = static_cast<unsigned char>(in[i]) % kRows;
    r.col = static_cast<unsigned char>(in[i + 1]) % kColumns;
    r.pressed = static_cast<unsigned char>(in[i + 2]) & 7;
    r.released = (in[i + 3] & 0x80) ? -1 : (in[i + 3] & 7);
    const auto event = tracker.Apply(r);
    Require(tracker.Buttons() >= 0 && tracker.Buttons() <= 7, "buttons beyond the three");
    if (event) Require(event->buttons == tracker.Buttons() && event->row == r.row && event->col == r.col, "an event that is not the state");
  }
}

void Text(std::string_view in) {
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t before = i;
    DecodeUtf8(in, i);
    Require(i > before && i <= in.size(), "UTF-8 decoding stood still or ran past the end");
  }
  Require(Utf8ToCp437(Cp437ToUtf8(in)) == in, "code page 437 text changed on its way through UTF-8");
  for (unsigned char c : Cp437GlyphsToUtf8(in)) Require(c >= 0x20 && c != 0x7F, "a control byte in text as the screen shows it");
  const Cp437Text decoded = DecodeUtf8ToCp437(in);
  Require(decoded.malformed >= 0 && decoded.unmappable >= 0 && decoded.text.size() <= in.size(), "decoded text longer than its bytes");
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  corvane::fuzz::DecodeStream(in);
  corvane::fuzz::TrackMouse(in);
  corvane::fuzz::Text(in);
  return 0;
}
