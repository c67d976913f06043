/*
 * Turns one seeded generator into scripts of host events and prints a finished script as lines of
 * test source. KeyUniverse hands candidate tokens to the terminal host's own key decoder and keeps
 * what comes back, sorted into lists; MakeScript then draws from these lists, from dictionary
 * words and from a remembered mouse. Kinds, gaps and positions come from the one Rng passed in, so
 * the order of draws is part of what a seed means: adding, dropping or moving a draw changes the
 * rest of the script. ScriptAsTestLines draws nothing and only reads the script.
 */
#include "fuzz/program_input.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>

#include "platform/types.h"

namespace corvane::fuzz {

namespace {

// Key codes for the decoder's table of ncurses keys; any distinct values do, since the universe is
// made from the codes the decoder itself is given.
constexpr CursesKeys kKeyCodes{0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107,
                               0x108, 0x109, 0x10A, 0x10B, 0x10C, 0x10D, 0x200};

// Two keys are the same when character, scan code, Alt and the unrepresentable mark all agree. The
// constructor of KeyUniverse shares one set among its lists, so a key that several tokens give
// stays in the list filled first.
void AddOnce(std::vector<DecodedKey>& keys, std::set<std::tuple<int, int, bool, bool>>& seen,
             const std::optional<DecodedKey>& key) {
  if (!key) return;  // the token is no PC key
  if (!seen.insert({key->key.ch, key->key.scan, key->alt, key->unrepresentable}).second) return;
  keys.push_back(*key);
}

std::optional<DecodedKey> AfterEscape(InputToken token) {
  const EscapeDecision d = DecodeAfterEscape(token, kKeyCodes);
  if (!d.consumedNext) return std::nullopt;  // the Esc stands alone, the token comes on its own
  return d.key;
}

// Writes bytes as a C++ string literal. Octal escapes get all three digits because such an escape
// ends after three at most: byte 0x01 before the digit 7 becomes \0017 and reads back as two
// characters, where a hexadecimal escape would swallow the 7.
std::string Quoted(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {  // '?' would start trigraph-like pairs
      out += static_cast<char>(c);
    } else {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    }
  }
  return out + "\"";
}

const char* ScanName(std::uint8_t s) {
  switch (s) {
    case scan::kF1: return "scan::kF1";
    case scan::kF2: return "scan::kF2";
    case scan::kF3: return "scan::kF3";
    case scan::kF4: return "scan::kF4";
    case scan::kF5: return "scan::kF5";
    case scan::kF6: return "scan::kF6";
    case scan::kF7: return "scan::kF7";
    case scan::kF8: return "scan::kF8";
    case scan::kF9: return "scan::kF9";
    case scan::kF10: return "scan::kF10";
    case scan::kHome: return "scan::kHome";
    case scan::kUp: return "scan::kUp";
    case scan::kPgUp: return "scan::kPgUp";
    case scan::kLeft: return "scan::kLeft";
    case scan::kRight: return "scan::kRight";
    case scan::kEnd: return "scan::kEnd";
    case scan::kDown: return "scan::kDown";
    case scan::kPgDn: return "scan::kPgDn";
    case scan::kIns: return "scan::kIns";
    case scan::kDel: return "scan::kDel";
    default: return nullptr;
  }
}

// A mouse that remembers its buttons, so that moves with a button held are drags.
struct MouseState {
  int row = 12, col = 40, buttons = 0;
};

int MouseCoordinate(Rng& rng, int size) {
  switch (rng.Between(0, 9)) {
    case 0: return 0;
    case 1: return size - 1;
    default: return static_cast<int>(rng.Between(0, size - 1));
  }
}

// Changes the remembered mouse first and then reports all of it, so an event can repeat the one
// before, as when a held button is pressed again. The buttons are a mask of bits 0 to 2.
HostEvent MouseStep(Rng& rng, MouseState& m) {
  switch (rng.Between(0, 5)) {
    case 0:
    case 1: m.buttons |= 1 << rng.Between(0, 2); break;        // a press
    case 2: m.buttons &= ~(1 << rng.Between(0, 2)); break;     // a release
    case 3: m.buttons = 0; break;                               // every button up
    case 4:                                                     // a short move (a drag when held)
      m.row = std::clamp(m.row + static_cast<int>(rng.Between(-2, 2)), 0, kRows - 1);
      m.col = std::clamp(m.col + static_cast<int>(rng.Between(-3, 3)), 0, kColumns - 1);
      break;
    default:                                                    // anywhere, the edges often
      m.row = MouseCoordinate(rng, kRows);
      m.col = MouseCoordinate(rng, kColumns);
      break;
  }
  HostEvent e;
  e.kind = HostEvent::Kind::Mouse;
  e.mouse = {m.row, m.col, m.buttons};
  return e;
}

HostEvent KeyEvent(const DecodedKey& key) {
  HostEvent e;
  e.kind = key.unrepresentable ? HostEvent::Kind::Unrepresentable : HostEvent::Kind::Key;
  e.key = key.key;
  e.alt = key.alt;
  return e;
}

const DecodedKey& Pick(Rng& rng, const std::vector<DecodedKey>& keys) {
  return keys[static_cast<std::size_t>(rng.Between(0, static_cast<std::int64_t>(keys.size()) - 1))];
}

std::int64_t Gap(Rng& rng) {
  const std::int64_t r = rng.Between(1, 100);
  // Virtual time is free, but every screen that polls looks at the keyboard each 10 ms of it: long
  // gaps are kept rare so that a run spends its time on keys.
  if (r <= 75) return 0;
  if (r <= 98) return rng.LogBetween(1, 100);
  // The last two values of r are split further: a gap from the ten-minute range needs 2 in 100,
  // then 1 in 10, 1 in 5 and 1 in 3, about one gap in 7,500.
  if (!rng.OneIn(10)) return rng.LogBetween(100, 5'000);
  if (!rng.OneIn(5)) return rng.LogBetween(5'000, 30'000);
  if (!rng.OneIn(3)) return rng.LogBetween(30'000, 120'000);
  return rng.LogBetween(60'000, 600'000);  // up to ten minutes
}

}  // namespace

std::uint64_t Rng::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::int64_t Rng::Between(std::int64_t lo, std::int64_t hi) {
  // An empty or reversed range costs no draw, so the generator stays where it was.
  if (hi <= lo) return lo;
  const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
  return lo + static_cast<std::int64_t>(Next() % span);
}

std::int64_t Rng::LogBetween(std::int64_t lo, std::int64_t hi) {
  // Zero would stay zero however often it is doubled.
  lo = std::max<std::int64_t>(lo, 1);
  // Doubling steps from lo, then a point within the last one.
  std::int64_t top = lo;
  const std::int64_t steps = Between(0, 62);
  for (std::int64_t i = 0; i < steps && top < hi; ++i) top = std::min(hi, top * 2);
  // The max keeps the point from falling below lo: with lo 5000 and no step taken, top / 2 would
  // be 2500.
  return Between(std::max(lo, top / 2), top);
}

// Multiplying by an odd number and the mixing in Next both map distinct values to distinct values,
// so no two runs of a session share a seed.
std::uint64_t RunSeed(std::uint64_t sessionSeed, std::uint64_t run) {
  Rng rng(sessionSeed ^ (run * 0xD1B54A32D192ED03ull));
  rng.Next();
  return rng.Next();
}

KeyUniverse::KeyUniverse() {
  std::set<std::tuple<int, int, bool, bool>> seen;
  for (std::uint32_t c = 0x20; c < 0x7F; ++c) AddOnce(printable, seen, DecodeToken({false, c}, kKeyCodes));
  for (std::uint32_t c = 0; c < 0x20; ++c) AddOnce(control, seen, DecodeToken({false, c}, kKeyCodes));
  AddOnce(control, seen, DecodeToken({false, 0x7F}, kKeyCodes));
  for (int code = 1; code < 256; ++code) {
    if (code >= 0x20 && code < 0x80) continue;
    AddOnce(cp437, seen, DecodeToken({false, static_cast<std::uint32_t>(Cp437ToUnicode(static_cast<std::uint8_t>(code)))},
                                     kKeyCodes));
  }
  for (std::uint32_t u : {0x20ACu, 0x2603u, 0x1F600u, 0xFFFDu, 0x110000u})
    AddOnce(unrepresentable, seen, DecodeToken({false, u}, kKeyCodes));
  // F1-F12 as ncurses reports them (F11 and F12 are no PC keys: the decoder drops them), the keys
  // of the private table with every modifier, and the ncurses codes of the grey keys.
  for (std::uint32_t f = 1; f <= 12; ++f) AddOnce(named, seen, DecodeToken({true, kKeyCodes.f0 + f}, kKeyCodes));
  for (int k = 0; k < static_cast<int>(NamedKey::Count); ++k)
    for (int m = 0; m < private_key::kForms; ++m)
      AddOnce(named, seen, DecodeToken({true, static_cast<std::uint32_t>(private_key::Of(static_cast<NamedKey>(k), m))},
                                       kKeyCodes));
  for (int code : {kKeyCodes.backspace, kKeyCodes.enter, kKeyCodes.backTab, private_key::kShiftTab})
    AddOnce(named, seen, DecodeToken({true, static_cast<std::uint32_t>(code)}, kKeyCodes));
  for (std::uint32_t c = 0x20; c < 0x7F; ++c) AddOnce(alt, seen, AfterEscape({false, c}));
  for (std::uint32_t c = 0; c < 0x20; ++c) AddOnce(alt, seen, AfterEscape({false, c}));
  // These bounds are the first thirteen codes of kKeyCodes and must follow that table when it
  // changes.
  for (int code = 0x101; code <= 0x10D; ++code) AddOnce(alt, seen, AfterEscape({true, static_cast<std::uint32_t>(code)}));
}

std::vector<std::string> InputDictionary(const std::vector<std::string>& memoNames) {
  std::vector<std::string> words = {
      "..\\OUTSIDE\\NOTES", "../outside/notes", "..", "../..", "/tmp/corvane", "\\", "*.pad", "*.*", "*.TXT", "*",
      "?", "????????", "A:", "C:\\", "CON", "NUL", "PRN", "AUX", "LPT1", "COM1", "Listings.dat", "LISTINGS",
      "Listings.dat-wal", "RECOV001", "MEMOPAD", "12345678901234567890123456789", "SMITH", "Smith",
      "9999999999999999999", "-1E308", "1E309", "0.0000000001", "1/0", "99/99/9999", "02/29/2000", "%s%n%x",
      "'; DROP TABLE Name; --", "\"", "   ", "\xE9\x80\xFE\xDB", "\x01\x02\x1A\x1B", "555-1234",
      "(800) 555-0199", "ZZZZZZZZZZZZZZZZZZZZ", "ATDT", "+++", "\r\r\r", "\x1b\x1b"};
  // Each name goes in whole and cut at its first dot; one without a dot goes in twice unchanged,
  // since substr takes npos as the whole text.
  for (const std::string& name : memoNames) {
    words.push_back(name);
    words.push_back(name.substr(0, name.find('.')));
  }
  return words;
}

// The loop tests the length only between choices and a word is typed whole, so a script can run
// over: at 99 of 100 events, a word of 29 characters ends it at 128. The dictionary and the lists
// of keys must not be empty.
Script MakeScript(Rng& rng, const KeyUniverse& keys, const std::vector<std::string>& dictionary, int events) {
  Script script;
  MouseState mouse;
  // A braced list is evaluated from left to right, so the gap is drawn before a mouse step
  // whatever the compiler; as plain function arguments the two draws could swap, and one seed
  // could give two scripts.
  const auto key = [&](const DecodedKey& k) { script.push_back({Gap(rng), KeyEvent(k)}); };
  const auto plain = [&](char c) { key(DecodedKey{PlainKey(c), false}); };
  while (static_cast<int>(script.size()) < events) {
    const std::int64_t r = rng.Between(1, 100);
    if (r <= 28) key(Pick(rng, keys.printable));
    else if (r <= 34) key(Pick(rng, keys.cp437));
    else if (r <= 35) key(Pick(rng, keys.unrepresentable));
    else if (r <= 39) key(Pick(rng, keys.control));
    else if (r <= 48) plain('\r');
    else if (r <= 54) plain('\x1b');
    else if (r <= 56) plain('\t');
    else if (r <= 59) plain('\b');
    else if (r <= 81) key(Pick(rng, keys.named));
    else if (r <= 85) key(Pick(rng, keys.alt));
    else if (r <= 96) script.push_back({Gap(rng), MouseStep(rng, mouse)});
    else {
      const std::string& word = dictionary[static_cast<std::size_t>(rng.Between(0, static_cast<std::int64_t>(dictionary.size()) - 1))];
      for (char c : word) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of a word are code page characters, not UTF-8: from 0x80 up they go in directly
        // with scan code 0.
        key(u < 0x80 ? DecodedKey{PlainKey(c), false} : DecodedKey{KeyStroke{u, 0}, false});
      }
    }
  }
  return script;
}

// Neighbouring characters with no gap between them are gathered into one call. An a, then b after
// 5 ms, then c at once come out as Type of a, Advance of 5, Type of bc.
std::string ScriptAsTestLines(const Script& script) {
  std::string out, typed;
  const auto flush = [&] {
    if (typed.empty()) return;
    out += "t.Type(" + Quoted(typed) + ");\n";
    typed.clear();
  };
  for (const Step& step : script) {
    const HostEvent& e = step.event;
    // Text carries no scan code, so a stroke counts as typable only when it equals the one its
    // character gives alone. Otherwise it gets a line of its own below.
    const bool typable = e.kind == HostEvent::Kind::Key && !e.alt && e.key.ch >= 0x20 && e.key.ch != 0x7F &&
                         e.key == (e.key.ch < 0x80 ? PlainKey(static_cast<char>(e.key.ch)) : KeyStroke{e.key.ch, 0});
    if (step.gapMs > 0 || !typable) flush();
    if (step.gapMs > 0) out += "t.Advance(" + std::to_string(step.gapMs) + ");\n";
    if (typable) {
      typed += static_cast<char>(e.key.ch);
      continue;
    }
    char line[96];
    if (e.kind == HostEvent::Kind::Mouse) {
      std::snprintf(line, sizeof line, "t.host.Mouse(%d, %d, %d);\n", e.mouse.row, e.mouse.col, e.mouse.buttons);
    } else if (e.kind == HostEvent::Kind::Unrepresentable) {
      // One character stands for every key of this kind: the euro sign, in the same three bytes
      // that RunOnce types for it.
      std::snprintf(line, sizeof line, "t.host.TypeUtf8(\"\\342\\202\\254\");  // a character the page lacks\n");
    } else if (!e.alt && e.key == PlainKey('\r')) {
      std::snprintf(line, sizeof line, "t.Enter();\n");
    } else if (!e.alt && e.key == PlainKey('\x1b')) {
      std::snprintf(line, sizeof line, "t.Esc();\n");
    } else if (!e.alt && e.key.ch == 0 && ScanName(e.key.scan)) {
      std::snprintf(line, sizeof line, "t.Press(%s);\n", ScanName(e.key.scan));
    } else {
      std::snprintf(line, sizeof line, "t.host.Key(KeyStroke{0x%02X, 0x%02X}%s);\n", e.key.ch, e.key.scan,
                    e.alt ? ", true" : "");
    }
    out += line;
  }
  flush();
  return out;
}

}  // namespace corvane::fuzz
