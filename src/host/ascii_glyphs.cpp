// The ASCII and line-drawing forms of code page 437, by code.
#include "host/ascii_glyphs.h"

#include <string_view>

namespace corvane {

namespace {

// The closest ASCII character of 0-31 (the PC symbols: ☺ ☻ ♥ ... ▲ ▼; 0 shows as a blank) and of
// 127-255 (⌂, the accented letters, signs, Greek letters and symbols of the upper half). A letter
// stands in for a letter; a symbol never for a character that could be read as part of a value
// (a digit, the decimal point or comma, or a letter that looks like a digit or writes a number:
// o O l I Z S G b B g q e E x X), so a tape or a screen never says 1 / 0 = 8 or x2 for x².
constexpr std::string_view kLowSymbols = " @@*****#*#*****><|!P#-|^v><L-^v";
constexpr std::string_view kUpperHalf =
    "^"                  // 127 ⌂
    "CueaaaaceeeiiiAA"   // 128-143 Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "EaAooouuyOUcLYPf"   // 144-159 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNa'?--?" "?!<>";  // 160-175 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
constexpr std::string_view kGreekAndSigns =
    "aBGpSsutFOOd~fen"   // 224-239 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><()/~'**v^^# ";  // 240-255 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ and the no-break space

// The acsc keys of 176-223: the shades as the checker board (a), the single and double lines as
// the single lines (x vertical, q horizontal, l k m j the corners, t u w v the tees, n the cross),
// the blocks as the solid block (0).
constexpr int kFirstLine = 176;
constexpr std::string_view kLineKeys =
    "aaaxuuukkuxkjjjk"   // 176-191 ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "mvwtqnttmlvwtqnv"   // 192-207 └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "vwwmmllnnjl00000";  // 208-223 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀

static_assert(kLowSymbols.size() == 32 && kUpperHalf.size() == 49 && kGreekAndSigns.size() == 32 &&
              kLineKeys.size() == 48);

}  // namespace

AsciiGlyph AsciiGlyphOf(std::uint8_t code) {
  if (code < 32) return {kLowSymbols[code], false};
  if (code < 127) return {static_cast<char>(code), false};
  if (code < kFirstLine) return {kUpperHalf[code - 127u], false};
  if (code < kFirstLine + kLineKeys.size()) return {kLineKeys[code - static_cast<unsigned>(kFirstLine)], true};
  return {kGreekAndSigns[code - 224u], false};
}

}  // namespace corvane
