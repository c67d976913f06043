// Scan codes, key texts and code page 437.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/types.h"

namespace corvane {
namespace {

// Pins down the conversions between characters, keystrokes, code page 437 bytes and Unicode text.
// Keys go from a character to a scan code, then to a keystroke and the text a program reads; text
// goes from page bytes to UTF-8 and back. The tests share no state and can run in any order.
TEST(KeysTest, ScanCodesOfPlainAltAndControlKeys) {
  struct Case {
    char ch;
    std::uint8_t scan;
  };
  // Characters typed on one key share its scan code: '1' and '!' both give 0x02, and Ctrl-A
  // ('\x01') gives the 0x1E of 'a'. Enter, Backspace and Tab are control codes too, but must
  // resolve to their own keys, not to Ctrl-M, Ctrl-H and Ctrl-I.
  const std::vector<Case> cases = {{'a', 0x1E}, {'A', 0x1E}, {'q', 0x10}, {'m', 0x32}, {'1', 0x02}, {'0', 0x0B},
                                   {'!', 0x02}, {' ', 0x39}, {'\r', 0x1C}, {'\x1b', 0x01}, {'\b', 0x0E},
                                   {'\t', 0x0F}, {'*', 0x09}, {'@', 0x03}, {'/', 0x35}, {'\x01', 0x1E}};
  for (const Case& c : cases) {
    EXPECT_EQ(scan::ScanOfChar(c.ch), c.scan) << static_cast<int>(c.ch);
    EXPECT_EQ(PlainKey(c.ch), (KeyStroke{static_cast<std::uint8_t>(c.ch), c.scan}));
  }
  EXPECT_EQ(scan::AltLetter('f'), 0x21);
  EXPECT_EQ(scan::AltLetter('Z'), 0x2C);
  EXPECT_EQ(scan::AltLetter('1'), 0);
  // Alt digits count up from 0x78 for '1', so '5' is 0x78 + 4 = 0x7C, and '0' comes after '9', at
  // 0x81.
  EXPECT_EQ(scan::AltDigit('1'), 0x78);
  EXPECT_EQ(scan::AltDigit('9'), 0x80);
  EXPECT_EQ(scan::AltDigit('0'), 0x81);
  EXPECT_EQ(scan::AltDigit('a'), 0);
  EXPECT_EQ(AltKey('x'), (KeyStroke{0, 0x2D}));
  EXPECT_EQ(AltKey('5'), (KeyStroke{0, 0x7C}));
  EXPECT_EQ(scan::ScanOfChar(static_cast<char>(0xE9)), 0);
}

TEST(KeysTest, KeyTexts) {
  EXPECT_EQ(KeyText(PlainKey('x')), "x");
  // The explicit length 2 keeps the leading NUL; without it the expected string would be empty.
  // The second character is the scan code, here 0x3B, which is ';'.
  EXPECT_EQ(KeyText(ExtendedKey(scan::kF1)), std::string("\0;", 2));
  EXPECT_EQ(KeyText(ExtendedKey(scan::kDown)), std::string("\0P", 2));
}

TEST(Cp437Test, GlyphsOfThePage) {
  struct Case {
    std::uint8_t code;
    char32_t u;
  };
  const std::vector<Case> cases = {{0, U' '},        {1, U'☺'},   {3, U'♥'},  {13, U'♪'}, {31, U'▼'},
                                   {65, U'A'},       {127, U'⌂'}, {128, U'Ç'}, {176, U'░'}, {179, U'│'},
                                   {181, U'╡'},      {198, U'╞'}, {205, U'═'}, {225, U'ß'}, {236, U'∞'},
                                   {254, U'■'},      {255, U'\u00A0'}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.code), c.u) << static_cast<int>(c.code);
}

TEST(Cp437Test, EveryByteSurvivesTheRoundTripAndEveryGlyphMapsBack) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // Byte 0 must survive as well, so the text conversion cannot use its glyph, a blank, which would
  // come back as 32.
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
  for (int c = 1; c < 256; ++c) {
    if (c == 32) continue;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(c))), c) << c;
  }
}

TEST(Cp437Test, TextKeepsItsControlsAndTurnsTheRestIntoGlyphs) {
  EXPECT_EQ(Cp437ToUtf8("a\r\n\f"), "a\r\n\f");
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB \xEC"), "╔═╗ ∞");
  EXPECT_EQ(Utf8ToCp437("Zoë ♥ ☺ ∞ €"), "Zo\x89 \x03 \x01 \xEC ?");
  EXPECT_EQ(Utf8ToCp437("β μ"), "\xE1 \xE6");  // look-alikes of the page's glyphs
}

TEST(Cp437Test, MalformedUtf8BecomesQuestionMarks) {
  // The literal is split because "\xFFb" would be read as one hex escape.
  EXPECT_EQ(Utf8ToCp437("a\xFF" "b"), "a?b");
  EXPECT_EQ(Utf8ToCp437("\xC3"), "?");             // cut short
  EXPECT_EQ(Utf8ToCp437("\xC0\xAF"), "??");        // overlong
  EXPECT_EQ(Utf8ToCp437("\xED\xA0\x80" "x"), "???x");  // a surrogate
  EXPECT_EQ(Utf8ToCp437("\xE2\x94" "A"), "??A");  // one mark per byte that is no character
}

TEST(Cp437Test, DecodingCountsWhatThePageLacksApartFromWhatIsNoUtf8) {
  // Both kinds of failure leave a '?', so the counters alone tell them apart. The euro sign and
  // the snowman take three bytes each but count once each.
  const Cp437Text t = DecodeUtf8ToCp437("Zo\xC3\xAB \xE2\x82\xAC\xE2\x98\x83 \xFF\xC3");
  EXPECT_EQ(t.text, "Zo\x89 ?? ??");
  EXPECT_EQ(t.unmappable, 2);  // the euro sign and the snowman
  EXPECT_EQ(t.malformed, 2);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Only a-z change: the code page 437 letters above 127 (here é, ä, ñ, Θ) stay as they are.
TEST(AsciiUpper, CapitalsOnlyTheLettersAToZ) {
  EXPECT_EQ(AsciiUpper("smith, j.r. 12-z \x82\x84\xA4 \xE9"), "SMITH, J.R. 12-Z \x82\x84\xA4 \xE9");
  EXPECT_EQ(AsciiUpper('q'), 'Q');
  // '{' comes straight after 'z' in ASCII, so this catches a range check that runs one too far.
  EXPECT_EQ(AsciiUpper('{'), '{');
}

}  // namespace
}  // namespace corvane
