// Values that pass between the devices of the emulated PC and the system above them.
//
// Text inside the system is code page 437 bytes in a std::string. A screen cell is a 16-bit word:
// character low, attribute high. Rows and columns that the system uses count from 1; the host
// interface counts from 0 (row 0 is the top row), and only the devices translate between the two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

using Cell = std::uint16_t;

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kPageCells = kColumns * kRows;

constexpr Cell MakeCell(std::uint8_t ch, std::uint8_t attr) { return static_cast<Cell>(attr << 8 | ch); }
constexpr std::uint8_t CellChar(Cell c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t CellAttr(Cell c) { return static_cast<std::uint8_t>(c >> 8); }
// The attribute of foreground fg on background bg: fg 0-15 and bg 0-7; a foreground of 16-31 is the
// colour fg - 16, blinking. The one formula of the console's colours and the screen services'.
constexpr std::uint8_t ColourAttr(int fg, int bg) {
  return static_cast<std::uint8_t>((fg & 15) | (bg & 7) << 4 | ((fg & 16) != 0 ? 0x80 : 0));
}

// One keystroke as the keyboard firmware keeps it: the character code (0 for an extended key) and
// the scan code.
struct KeyStroke {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// Scan codes the system names.
namespace scan {
constexpr std::uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C;
constexpr std::uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40,
                       kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
                       kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
constexpr std::uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPgDn = 0x76,
                       kCtrlHome = 0x77, kCtrlPgUp = 0x84;
constexpr std::uint8_t kShiftTab = 0x0F;  // character 0, scan 0x0F
// Alt+letter scan codes are those of the letter's key (Alt+A = 0x1E ...); Alt+1..Alt+0 are 0x78..0x81.
std::uint8_t AltLetter(char letter);  // 'A'..'Z' or 'a'..'z'; 0 for anything else
std::uint8_t AltDigit(char digit);    // '0'..'9'; 0 for anything else
std::uint8_t ScanOfChar(char ch);     // the scan code a plain key with this character carries
}  // namespace scan

// The letters a-z in capitals; every other byte, the letters of code page 437 above 127 included,
// as it is, whatever the host's locale. The one upper-casing of the system: what the forms store and
// the look-up compares, the switches of the command line, the menu's hot letters, file names.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string AsciiUpper(std::string_view text);

// Convenience keystrokes for the hosts and the tests.
KeyStroke PlainKey(char ch);                 // a printable or control character with its scan code
KeyStroke ExtendedKey(std::uint8_t scanCode);  // character 0
KeyStroke AltKey(char letterOrDigit);

// The key text of a keystroke: one character for a plain key, character 0 and the scan code for an
// extended key.
std::string KeyText(KeyStroke k);

// Code page 437 to Unicode and back, for the edges (terminal, store file, printer, typed input).
// The glyph a cell shows: 1-31 and 127 are the PC's symbols (☺ ... ⌂), 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t code);
// The code page 437 byte for a Unicode scalar, or -1 when the page has no such character.
int UnicodeToCp437(char32_t u);
// Text for files, the store and the printer: bytes 0-31 and 127 stay the controls U+0000-U+001F
// and U+007F (line ends and form feeds keep working); every other byte becomes its glyph. The way
// back (Utf8ToCp437) also takes the symbol glyphs ☺ ... ⌂ to their bytes.
std::string Cp437ToUtf8(std::string_view cp437);
// Text as the screen shows it: every byte its glyph, the controls too (0 a blank, 27 the left
// arrow ...), so nothing in it acts as a control. For text that is not the system's own on its way
// to a printer.
std::string Cp437GlyphsToUtf8(std::string_view cp437);
// Characters the page lacks become '?'; malformed UTF-8 bytes become '?' too.
std::string Utf8ToCp437(std::string_view utf8);
// The same, saying how many characters the page lacks and how many bytes were not UTF-8.
struct Cp437Text {
  std::string text;
  int unmappable = 0;
  int malformed = 0;
};
Cp437Text DecodeUtf8ToCp437(std::string_view utf8);
// One Unicode scalar in UTF-8, appended to out.
void AppendUtf8(std::string& out, char32_t u);
// Decodes one UTF-8 scalar at s[i] (i < s.size()), advancing i; nothing for a malformed sequence,
// an overlong form or a surrogate (i then moves past its first byte only).
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& i);

// Text that may come from outside the program (a name in a file, an engine's message, an argument)
// as it may be written in a message on a terminal: control characters (C0, DEL and C1) and bytes
// that are not UTF-8 become escapes (\n, \r, \t, \x1B), so nothing the text holds can drive the
// terminal. Everything else stays as it is; text without controls comes back unchanged.
std::string EscapeControls(std::string_view utf8);

}  // namespace corvane
