// Key and mouse decoding for the terminal host. The tables cite where their bytes come from: xterm
// and its descendants (tmux, screen, VTE), rxvt, and the Linux console.
#include "platform/host/key_decoder.h"

namespace corvane {

namespace {

namespace pk = private_key;

constexpr KeySequence kSequences[] = {
    // Home and End: xterm (CSI H/F, SS3 H/F), VT220 (1~ 4~), rxvt (7~ 8~).
    {"\x1b[1~", pk::kHome}, {"\x1b[7~", pk::kHome}, {"\x1b[H", pk::kHome}, {"\x1bOH", pk::kHome},
    {"\x1b[4~", pk::kEnd}, {"\x1b[8~", pk::kEnd}, {"\x1b[F", pk::kEnd}, {"\x1bOF", pk::kEnd},
    // Arrows in both cursor-key modes.
    {"\x1b[A", pk::kUp}, {"\x1bOA", pk::kUp}, {"\x1b[B", pk::kDown}, {"\x1bOB", pk::kDown},
    {"\x1b[C", pk::kRight}, {"\x1bOC", pk::kRight}, {"\x1b[D", pk::kLeft}, {"\x1bOD", pk::kLeft},
    // The editing block: VT220.
    {"\x1b[5~", pk::kPgUp}, {"\x1b[6~", pk::kPgDn}, {"\x1b[2~", pk::kIns}, {"\x1b[3~", pk::kDel},
    // Ctrl forms: xterm's modifier parameter 5, and rxvt's.
    {"\x1b[1;5D", pk::kCtrlLeft}, {"\x1bOd", pk::kCtrlLeft},
    {"\x1b[1;5C", pk::kCtrlRight}, {"\x1bOc", pk::kCtrlRight},
    {"\x1b[1;5A", pk::kCtrlUp}, {"\x1bOa", pk::kCtrlUp},
    {"\x1b[1;5B", pk::kCtrlDown}, {"\x1bOb", pk::kCtrlDown},
    {"\x1b[1;5H", pk::kCtrlHome}, {"\x1b[7^", pk::kCtrlHome}, {"\x1b[1;5F", pk::kCtrlEnd}, {"\x1b[8^", pk::kCtrlEnd},
    {"\x1b[5;5~", pk::kCtrlPgUp}, {"\x1b[5^", pk::kCtrlPgUp}, {"\x1b[6;5~", pk::kCtrlPgDn}, {"\x1b[6^", pk::kCtrlPgDn},
    {"\x1b[2;5~", pk::kCtrlIns}, {"\x1b[2^", pk::kCtrlIns}, {"\x1b[3;5~", pk::kCtrlDel}, {"\x1b[3^", pk::kCtrlDel},
    // Function keys: xterm (SS3 P-S, CSI 15~ ...), VT220 (11~-14~), the Linux console (CSI [ A-E).
    {"\x1bOP", pk::kF1}, {"\x1bOQ", pk::kF2}, {"\x1bOR", pk::kF3}, {"\x1bOS", pk::kF4},
    {"\x1b[11~", pk::kF1}, {"\x1b[12~", pk::kF2}, {"\x1b[13~", pk::kF3}, {"\x1b[14~", pk::kF4},
    {"\x1b[[A", pk::kF1}, {"\x1b[[B", pk::kF2}, {"\x1b[[C", pk::kF3}, {"\x1b[[D", pk::kF4}, {"\x1b[[E", pk::kF5},
    {"\x1b[15~", pk::kF5}, {"\x1b[17~", pk::kF6}, {"\x1b[18~", pk::kF7}, {"\x1b[19~", pk::kF8},
    {"\x1b[20~", pk::kF9}, {"\x1b[21~", pk::kF10},
    {"\x1b[Z", pk::kShiftTab},
};

// PC scan codes of the private keys, in the order of private_key.
constexpr std::uint8_t kPrivateScan[pk::kLast - pk::kBase] = {
    scan::kHome, scan::kEnd, scan::kUp, scan::kDown, scan::kLeft, scan::kRight, scan::kPgUp, scan::kPgDn,
    scan::kIns, scan::kDel,
    scan::kCtrlLeft, scan::kCtrlRight, scan::kCtrlHome, scan::kCtrlEnd, scan::kCtrlPgUp, scan::kCtrlPgDn,
    0x8D, 0x91, 0x92, 0x93,  // Ctrl+Up, Ctrl+Down, Ctrl+Ins, Ctrl+Del (enhanced keyboard)
    scan::kF1, scan::kF2, scan::kF3, scan::kF4, scan::kF5, scan::kF6, scan::kF7, scan::kF8, scan::kF9, scan::kF10,
    scan::kShiftTab,
};

std::optional<DecodedKey> Extended(std::uint8_t scanCode) { return DecodedKey{ExtendedKey(scanCode), false}; }

std::optional<DecodedKey> DecodeKeyCode(int code, const CursesKeys& k) {
  if (code >= pk::kBase && code < pk::kLast) return Extended(kPrivateScan[code - pk::kBase]);
  if (code > k.f0 && code <= k.f0 + 10) return Extended(static_cast<std::uint8_t>(scan::kF1 + (code - k.f0 - 1)));
  if (code == k.up) return Extended(scan::kUp);
  if (code == k.down) return Extended(scan::kDown);
  if (code == k.left) return Extended(scan::kLeft);
  if (code == k.right) return Extended(scan::kRight);
  if (code == k.home) return Extended(scan::kHome);
  if (code == k.end) return Extended(scan::kEnd);
  if (code == k.pageUp) return Extended(scan::kPgUp);
  if (code == k.pageDown) return Extended(scan::kPgDn);
  if (code == k.insert) return Extended(scan::kIns);
  if (code == k.del) return Extended(scan::kDel);
  if (code == k.backTab) return Extended(scan::kShiftTab);
  if (code == k.backspace) return DecodedKey{PlainKey('\b'), false};
  if (code == k.enter) return DecodedKey{PlainKey('\r'), false};
  return std::nullopt;
}

std::optional<DecodedKey> DecodeCharacter(std::uint32_t ch) {
  if (ch == 0x7F) return DecodedKey{PlainKey('\b'), false};  // the Backspace key of most terminals
  if (ch < 0x80) return DecodedKey{PlainKey(static_cast<char>(ch)), false};
  // Typed text beyond ASCII: the code page's byte, as if typed by its code (no key of its own).
  const int code = UnicodeToCp437(static_cast<char32_t>(ch));
  if (code <= 0) return std::nullopt;
  return DecodedKey{KeyStroke{static_cast<std::uint8_t>(code), 0}, false};
}

// Alt with a character: the letter and digit rows have PC codes of their own, as do - and =.
DecodedKey AltCharacter(std::uint32_t ch) {
  const char c = ch < 0x80 ? static_cast<char>(ch) : '\0';
  if (scan::AltLetter(c) != 0 || scan::AltDigit(c) != 0) return {AltKey(c), true};
  if (c == '-') return {ExtendedKey(0x82), true};
  if (c == '=') return {ExtendedKey(0x83), true};
  const auto plain = DecodeCharacter(ch);
  return plain ? DecodedKey{plain->key, true} : DecodedKey{PlainKey('\x1b'), false};
}

}  // namespace

std::span<const KeySequence> KeySequences() { return kSequences; }

std::optional<DecodedKey> DecodeToken(InputToken token, const CursesKeys& keys) {
  if (token.keyCode) return DecodeKeyCode(static_cast<int>(token.value), keys);
  return DecodeCharacter(token.value);
}

EscapeDecision DecodeAfterEscape(std::optional<InputToken> next, const CursesKeys& keys) {
  const DecodedKey esc{PlainKey('\x1b'), false};
  if (!next) return {esc, false};
  if (next->keyCode) {
    // Esc then a whole key sequence: the terminal's way of sending Alt with that key.
    auto key = DecodeKeyCode(static_cast<int>(next->value), keys);
    if (!key) return {esc, false};
    key->alt = true;
    return {*key, true};
  }
  if (next->value == 0x1B) return {esc, false};  // two Escs: the second is a key of its own
  if (next->value == '[' || next->value == 'O') return {esc, true, static_cast<char>(next->value)};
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
