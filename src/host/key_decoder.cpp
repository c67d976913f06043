// Key and mouse decoding for the terminal host. The tables cite where their bytes come from: xterm
// and its descendants (tmux, screen, VTE), rxvt, and the Linux console.
#include "host/key_decoder.h"

namespace corvane {

namespace {

namespace pk = private_key;

// What a named key gives on a PC (character 0 and these scan codes): plain, with Shift, with Ctrl,
// with Alt. Shift leaves the grey keys as they are. Alt has codes of its own for the function keys
// only: the enhanced keyboard's Alt+arrow codes (0x97-0xA3) never reach a program that reads the
// standard keyboard services, as this system does, and its menu would take them for Alt+letters
// (Alt+Left for Alt+J). So Alt with a grey key is the plain key, typed with Alt held.
struct PcCodes {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr PcCodes kPcCodes[static_cast<int>(NamedKey::Count)] = {
    {scan::kF1, 0x54, 0x5E, 0x68}, {scan::kF2, 0x55, 0x5F, 0x69}, {scan::kF3, 0x56, 0x60, 0x6A},
    {scan::kF4, 0x57, 0x61, 0x6B}, {scan::kF5, 0x58, 0x62, 0x6C}, {scan::kF6, 0x59, 0x63, 0x6D},
    {scan::kF7, 0x5A, 0x64, 0x6E}, {scan::kF8, 0x5B, 0x65, 0x6F}, {scan::kF9, 0x5C, 0x66, 0x70},
    {scan::kF10, 0x5D, 0x67, 0x71},
    {scan::kUp, scan::kUp, 0x8D, scan::kUp},
    {scan::kDown, scan::kDown, 0x91, scan::kDown},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kLeft},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kRight},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kHome},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kEnd},
    {scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, scan::kPgUp},
    {scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, scan::kPgDn},
    {scan::kIns, scan::kIns, 0x92, scan::kIns},
    {scan::kDel, scan::kDel, 0x93, scan::kDel},
};

// How the terminals spell a named key: xterm's final byte of CSI 1;m X (and SS3 X unmodified), or
// the number of CSI n;m ~.
struct Spelling {
  NamedKey key;
  char final;  // 0: a CSI n ~ key
  int number;
};
constexpr Spelling kSpellings[] = {
    {NamedKey::F1, 'P', 0},   {NamedKey::F2, 'Q', 0},   {NamedKey::F3, 'R', 0},   {NamedKey::F4, 'S', 0},
    {NamedKey::F5, 0, 15},    {NamedKey::F6, 0, 17},    {NamedKey::F7, 0, 18},    {NamedKey::F8, 0, 19},
    {NamedKey::F9, 0, 20},    {NamedKey::F10, 0, 21},
    {NamedKey::Up, 'A', 0},   {NamedKey::Down, 'B', 0}, {NamedKey::Right, 'C', 0}, {NamedKey::Left, 'D', 0},
    {NamedKey::Home, 'H', 0}, {NamedKey::End, 'F', 0},
    {NamedKey::PgUp, 0, 5},   {NamedKey::PgDn, 0, 6},   {NamedKey::Ins, 0, 2},    {NamedKey::Del, 0, 3},
};

// Sequences outside xterm's scheme: VT220 and rxvt Home/End and F1-F4, the Linux console's F1-F5,
// rxvt's Ctrl (^) and Shift ($) forms, and both cursor-key modes of the arrows.
struct Extra {
  const char* bytes;
  NamedKey key;
  int modifiers;
};
constexpr Extra kExtras[] = {
    {"\x1b[1~", NamedKey::Home, 0}, {"\x1b[7~", NamedKey::Home, 0}, {"\x1b[4~", NamedKey::End, 0},
    {"\x1b[8~", NamedKey::End, 0},  {"\x1b[A", NamedKey::Up, 0},    {"\x1b[B", NamedKey::Down, 0},
    {"\x1b[C", NamedKey::Right, 0}, {"\x1b[D", NamedKey::Left, 0},
    {"\x1b[11~", NamedKey::F1, 0},  {"\x1b[12~", NamedKey::F2, 0},  {"\x1b[13~", NamedKey::F3, 0},
    {"\x1b[14~", NamedKey::F4, 0},
    {"\x1b[[A", NamedKey::F1, 0},   {"\x1b[[B", NamedKey::F2, 0},   {"\x1b[[C", NamedKey::F3, 0},
    {"\x1b[[D", NamedKey::F4, 0},   {"\x1b[[E", NamedKey::F5, 0},
    {"\x1bOd", NamedKey::Left, modifier::kCtrl}, {"\x1bOc", NamedKey::Right, modifier::kCtrl},
    {"\x1bOa", NamedKey::Up, modifier::kCtrl},   {"\x1bOb", NamedKey::Down, modifier::kCtrl},
    {"\x1b[7^", NamedKey::Home, modifier::kCtrl}, {"\x1b[8^", NamedKey::End, modifier::kCtrl},
    {"\x1b[5^", NamedKey::PgUp, modifier::kCtrl}, {"\x1b[6^", NamedKey::PgDn, modifier::kCtrl},
    {"\x1b[2^", NamedKey::Ins, modifier::kCtrl},  {"\x1b[3^", NamedKey::Del, modifier::kCtrl},
    {"\x1b[11^", NamedKey::F1, modifier::kCtrl}, {"\x1b[12^", NamedKey::F2, modifier::kCtrl},
    {"\x1b[13^", NamedKey::F3, modifier::kCtrl}, {"\x1b[14^", NamedKey::F4, modifier::kCtrl},
    {"\x1b[15^", NamedKey::F5, modifier::kCtrl}, {"\x1b[17^", NamedKey::F6, modifier::kCtrl},
    {"\x1b[18^", NamedKey::F7, modifier::kCtrl}, {"\x1b[19^", NamedKey::F8, modifier::kCtrl},
    {"\x1b[20^", NamedKey::F9, modifier::kCtrl}, {"\x1b[21^", NamedKey::F10, modifier::kCtrl},
    {"\x1b[a", NamedKey::Up, modifier::kShift},   {"\x1b[b", NamedKey::Down, modifier::kShift},
    {"\x1b[c", NamedKey::Right, modifier::kShift}, {"\x1b[d", NamedKey::Left, modifier::kShift},
    {"\x1b[7$", NamedKey::Home, modifier::kShift}, {"\x1b[8$", NamedKey::End, modifier::kShift},
    {"\x1b[5$", NamedKey::PgUp, modifier::kShift}, {"\x1b[6$", NamedKey::PgDn, modifier::kShift},
    {"\x1b[2$", NamedKey::Ins, modifier::kShift},  {"\x1b[3$", NamedKey::Del, modifier::kShift},
};

// The numeric keypad in application mode (xterm, tmux, screen, rxvt, the Linux console): the final
// byte of ESC O x, and what the PC's keypad gives with NumLock on, the keypad's own scan codes
// included (the standard keyboard services give / and Enter their main-keyboard scan codes).
struct KeypadKey {
  char final;
  char ch;
  std::uint8_t scan;
};
constexpr KeypadKey kKeypad[pk::kKeypadKeys] = {
    {'p', '0', 0x52}, {'q', '1', 0x4F}, {'r', '2', 0x50}, {'s', '3', 0x51}, {'t', '4', 0x4B}, {'u', '5', 0x4C},
    {'v', '6', 0x4D}, {'w', '7', 0x47}, {'x', '8', 0x48}, {'y', '9', 0x49}, {'n', '.', 0x53}, {'k', '+', 0x4E},
    {'m', '-', 0x4A}, {'j', '*', 0x37}, {'o', '/', 0x35}, {'M', '\r', 0x1C},
};

// xterm's forms of one named key: unmodified (SS3 X for the lettered keys) and CSI 1;m X or
// CSI n;m ~ for m = 2 to 8; the lettered keys also as SS3 m X, as older xterms send F1-F4.
void AddXtermForms(std::vector<KeySequence>& out, const Spelling& s) {
  if (s.final) {
    out.push_back({std::string("\x1bO") + s.final, pk::Of(s.key)});
    if (s.key == NamedKey::Home || s.key == NamedKey::End) out.push_back({std::string("\x1b[") + s.final, pk::Of(s.key)});
  } else {
    out.push_back({"\x1b[" + std::to_string(s.number) + "~", pk::Of(s.key)});
  }
  for (int m = 2; m <= 8; ++m) {
    const int code = pk::Of(s.key, m - 1);
    const std::string param = std::to_string(m);
    if (s.final) {
      out.push_back({"\x1b[1;" + param + s.final, code});
      if (s.key <= NamedKey::F4) out.push_back({"\x1bO" + param + s.final, code});
    } else {
      out.push_back({"\x1b[" + std::to_string(s.number) + ";" + param + "~", code});
    }
  }
}

std::optional<DecodedKey> Extended(std::uint8_t scanCode) { return DecodedKey{ExtendedKey(scanCode), false}; }

// A key code as a named key and its modifiers, where it is one.
struct Named {
  NamedKey key;
  int modifiers;
};
std::optional<Named> NamedOf(int code, const CursesKeys& k) {
  if (code >= pk::kBase && code < pk::kShiftTab) {
    return Named{static_cast<NamedKey>((code - pk::kBase) / pk::kForms), (code - pk::kBase) % pk::kForms};
  }
  if (code > k.f0 && code <= k.f0 + 10) return Named{static_cast<NamedKey>(code - k.f0 - 1), 0};
  const struct {
    int code;
    NamedKey key;
  } plain[] = {{k.up, NamedKey::Up},     {k.down, NamedKey::Down},     {k.left, NamedKey::Left},
               {k.right, NamedKey::Right}, {k.home, NamedKey::Home},   {k.end, NamedKey::End},
               {k.pageUp, NamedKey::PgUp}, {k.pageDown, NamedKey::PgDn}, {k.insert, NamedKey::Ins},
               {k.del, NamedKey::Del}};
  for (const auto& p : plain) {
    if (code == p.code) return Named{p.key, 0};
  }
  return std::nullopt;
}

std::optional<DecodedKey> DecodeKeyCode(int code, const CursesKeys& k) {
  if (const auto named = NamedOf(code, k)) return NamedKeyStroke(named->key, named->modifiers);
  if (code >= pk::kKeypad && code < pk::kKeypad + pk::kKeypadKeys) {
    const KeypadKey& key = kKeypad[code - pk::kKeypad];
    return DecodedKey{KeyStroke{static_cast<std::uint8_t>(key.ch), key.scan}, false};
  }
  if (code == pk::kShiftTab || code == k.backTab) return Extended(scan::kShiftTab);
  if (code == k.backspace) return DecodedKey{PlainKey('\b'), false};
  if (code == k.enter) return DecodedKey{PlainKey('\r'), false};
  return std::nullopt;
}

// Alt with a character: the letter and digit rows have PC codes of their own, as do - and =.
DecodedKey AltCharacter(std::uint32_t ch) {
  const char c = ch < 0x80 ? static_cast<char>(ch) : '\0';
  if (scan::AltLetter(c) != 0 || scan::AltDigit(c) != 0) return {AltKey(c), true};
  if (c == '-') return {ExtendedKey(0x82), true};
  if (c == '=') return {ExtendedKey(0x83), true};
  return {DecodeTypedCharacter(ch).key, true};
}

}  // namespace

DecodedKey DecodeTypedCharacter(std::uint32_t ch) {
  if (ch == 0x7F) return {PlainKey('\b'), false};  // the Backspace key of most terminals
  if (ch < 0x80) return {PlainKey(static_cast<char>(ch)), false};
  // Typed text beyond ASCII: the code page's byte, as if typed by its code (no key of its own).
  const int code = ch <= 0x10FFFF ? UnicodeToCp437(static_cast<char32_t>(ch)) : -1;
  if (code < 0) return {KeyStroke{}, false, true};
  return {KeyStroke{static_cast<std::uint8_t>(code), 0}, false};
}

DecodedKey NamedKeyStroke(NamedKey key, int modifiers) {
  const PcCodes& c = kPcCodes[static_cast<int>(key)];
  const bool alt = (modifiers & modifier::kAlt) != 0;
  const std::uint8_t code = alt ? c.alt : (modifiers & modifier::kCtrl) ? c.ctrl : (modifiers & modifier::kShift) ? c.shift : c.plain;
  return {ExtendedKey(code), alt};
}

std::vector<KeySequence> KeySequences() {
  std::vector<KeySequence> out;
  for (const Spelling& s : kSpellings) AddXtermForms(out, s);
  for (const Extra& e : kExtras) out.push_back({e.bytes, pk::Of(e.key, e.modifiers)});
  out.push_back({"\x1b[Z", pk::kShiftTab});
  for (int i = 0; i < pk::kKeypadKeys; ++i) out.push_back({std::string("\x1bO") + kKeypad[i].final, pk::kKeypad + i});
  return out;
}

std::optional<DecodedKey> DecodeToken(InputToken token, const CursesKeys& keys) {
  if (token.keyCode) return DecodeKeyCode(static_cast<int>(token.value), keys);
  return DecodeTypedCharacter(token.value);
}

EscapeDecision DecodeAfterEscape(std::optional<InputToken> next, const CursesKeys& keys) {
  const DecodedKey esc{PlainKey('\x1b'), false};
  if (!next) return {esc, false};
  if (next->keyCode) {
    // Esc then a whole key sequence: the terminal's way of sending Alt with that key.
    const int code = static_cast<int>(next->value);
    if (const auto named = NamedOf(code, keys)) {
      return {NamedKeyStroke(named->key, named->modifiers | modifier::kAlt), true};
    }
    const auto key = DecodeKeyCode(code, keys);
    if (!key) return {esc, false};
    return {DecodedKey{key->key, true}, true};
  }
  if (next->value == 0x1B) return {esc, false};  // two Escs: the second is a key of its own
  // Esc before a character the page lacks: the Esc stands, and the character is refused on its own.
  if (DecodeTypedCharacter(next->value).unrepresentable) return {esc, false};
  if (next->value == '[' || next->value == 'O') {
    return {AltCharacter(next->value), true, static_cast<char>(next->value)};
  }
  return {AltCharacter(next->value), true};
}

bool EndsUnknownSequence(char introducer, InputToken token, int count) {
  if (token.keyCode || introducer == 'O') return true;  // SS3 carries one final byte
  // CSI: parameter and intermediate bytes (0x20-0x3F), then one final byte (0x40-0x7E).
  return token.value >= 0x40 || token.value < 0x20 || count >= 16;
}

std::optional<MouseEvent> MouseTracker::Apply(const MouseReport& report) {
  const int before = buttons_;
  if (report.released < 0) buttons_ = 0;
  else buttons_ &= ~report.released;
  buttons_ |= report.pressed & 7;
  if (buttons_ == before && report.row == row_ && report.col == col_) return std::nullopt;
  row_ = report.row;
  col_ = report.col;
  return MouseEvent{report.row, report.col, buttons_};
}

}  // namespace corvane
