// Code page 437 on a terminal whose locale is not UTF-8: ASCII, and the line-drawing set for the
// frames and blocks.
#include "host/ascii_glyphs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(AsciiGlyphs, EveryCodeIsOnePrintableAsciiCharacter) {
  for (int code = 0; code < 256; ++code) {
    const AsciiGlyph g = AsciiGlyphOf(static_cast<std::uint8_t>(code));
    EXPECT_GE(g.character, ' ') << code;
    EXPECT_LE(g.character, '~') << code;
    EXPECT_EQ(g.lineDrawing, code >= 176 && code <= 223) << code;
    if (code >= 32 && code < 127) {
      EXPECT_EQ(g.character, static_cast<char>(code)) << code;
    }
  }
}

TEST(AsciiGlyphs, OtherCharactersBecomeTheClosestAscii) {
  const struct {
    int code;
    char ascii;
  } cases[] = {
      {0, ' '},    {1, '@'},    {16, '>'},   {24, '^'},   {25, 'v'},   {27, '<'},   {127, '^'},
      {128, 'C'},  {130, 'e'},  {142, 'A'},  {154, 'U'},  {156, 'L'},  {164, 'n'},  {168, '?'},
      {174, '<'},  {175, '>'},  {224, 'a'},  {225, 'B'},  {236, '~'},  {241, '+'},  {246, '/'},
      {248, '\''}, {250, '*'},  {252, '^'},  {253, '^'},  {254, '#'},  {255, ' '},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AsciiGlyphOf(static_cast<std::uint8_t>(c.code)), (AsciiGlyph{c.ascii, false})) << c.code;
  }
}

// A symbol's stand-in is never a character that could be read as part of a value: the calculator's
// tape must not say 1 / 0 = 8 for the infinity sign, nor a screen x2 for x².
TEST(AsciiGlyphs, NoSymbolStandsInAsPartOfAValue) {
  const std::string valueLike = "0123456789.,oOlIZSGbBgqeExX";
  std::vector<int> symbols;
  for (int code = 1; code < 32; ++code) symbols.push_back(code);
  for (int code : {127, 155, 156, 157, 158, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175}) symbols.push_back(code);
  for (int code : {236, 239}) symbols.push_back(code);
  for (int code = 240; code <= 254; ++code) symbols.push_back(code);
  for (int code : symbols) {
    const AsciiGlyph g = AsciiGlyphOf(static_cast<std::uint8_t>(code));
    EXPECT_EQ(valueLike.find(g.character), std::string::npos) << code << " stands in as " << g.character;
  }
}

// The arms of each line character (Up, Down, Left, Right), and those of the line-drawing set's
// characters: a frame drawn in double or mixed lines joins up the same way in single ones.
TEST(AsciiGlyphs, LinesKeepTheirArms) {
  const std::map<char, std::string> setArms = {{'x', "UD"},  {'q', "LR"},  {'l', "DR"},  {'k', "DL"},
                                               {'m', "UR"},  {'j', "UL"},  {'t', "UDR"}, {'u', "UDL"},
                                               {'w', "DLR"}, {'v', "ULR"}, {'n', "UDLR"}};
  const char* arms[] = {
      "UD",  "UDL", "UDL", "UDL", "DL",  "DL",  "UDL", "UD",   "DL",   "UL",  "UL",  "UL",  "DL",  // 179-191
      "UR",  "ULR", "DLR", "UDR", "LR",  "UDLR", "UDR", "UDR", "UR",   "DR",  "ULR", "DLR", "UDR",  // 192-204
      "LR",  "UDLR", "ULR", "ULR", "DLR", "DLR", "UR",  "UR",  "DR",   "DR",  "UDLR", "UDLR",       // 205-216
      "UL",  "DR",                                                                                // 217-218
  };
  for (int code = 179; code <= 218; ++code) {
    const AsciiGlyph g = AsciiGlyphOf(static_cast<std::uint8_t>(code));
    ASSERT_TRUE(setArms.count(g.character)) << code << " has the key " << g.character;
    EXPECT_EQ(setArms.at(g.character), arms[code - 179]) << code;
  }
  for (int code : {176, 177, 178}) EXPECT_EQ(AsciiGlyphOf(static_cast<std::uint8_t>(code)).character, 'a');  // shades
  for (int code = 219; code <= 223; ++code) EXPECT_EQ(AsciiGlyphOf(static_cast<std::uint8_t>(code)).character, '0');
}

}  // namespace
}  // namespace corvane
