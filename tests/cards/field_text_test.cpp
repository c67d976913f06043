// Values into fields as the card form stores them, every change named; fields out as their glyphs.
#include "cards/field_text.h"

#include <gtest/gtest.h>

#include "store/card_store.h"
#include "platform/types.h"

namespace corvane {
namespace {

TEST(ConvertValue, UpperCasesCutsAndNamesEveryChange) {
  struct Case {
    std::string in;
    int field;
    std::string stored;  // code page 437, without its padding
    unsigned changes;
  } cases[] = {
      {"smith", HEADING1, "SMITH", 0},
      {"  lee", HEADING1, "  LEE", 0},                  // leading blanks stay, as in the form
      {"Penn", STATE, "PE", kValueCut},
      {"IL   ", STATE, "IL", 0},                        // only blanks beyond the width: nothing lost
      {"M\xC3\xBCller", HEADING1, "M\x81LLER", 0},      // ü is in the page; only a-z become capitals
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", CITY, "?\xA2" "D?", kValueOutsidePage},
      {"Caf\xE9", CITY, "CAF?", kValueNotUtf8},
      {"two\r\nlines\tand\nmore", COMMENTS, "TWO LINES AND MORE", kValueLineBreaks},
      {"bell\x07", COMMENTS, "BELL?", kValueControls},
      {"\xE2\x98\xBA\xE2\x8C\x82\xC2\xA0", COMMENTS, "\x01\x7F\xFF", 0},  // glyphs: ☺ ⌂ and the no-break space
      {"\xC2\x85", COMMENTS, "?", kValueControls},                      // a C1 control
      {"an address far too long \xC5\x81", ADDRESS, "AN ADDRESS FAR TOO L", kValueCut | kValueOutsidePage},
  };
  for (const Case& c : cases) {
    std::string stored;
    EXPECT_EQ(ConvertValue(c.in, c.field, stored), c.changes) << c.in;
    std::string expected = c.stored;
    expected.resize(static_cast<std::size_t>(kCardFields[static_cast<std::size_t>(c.field)].width), ' ');
    EXPECT_EQ(stored, expected) << c.in;
  }
}

TEST(ChangeText, NamesTheChangesInOrder) {
  EXPECT_EQ(ChangeText(kValueCut, STATE), "cut to 2 characters");
  EXPECT_EQ(ChangeText(kValueCut | kValueOutsidePage | kValueNotUtf8 | kValueLineBreaks | kValueControls, PHONE1),
            "cut to 14 characters, characters outside code page 437 as ?, bytes that are not UTF-8 as ?, "
            "line breaks or tabs as blanks, control characters as ?");
}

TEST(FieldText, EveryByteButNulGoesOutAsAGlyphAndComesBackAsItself) {
  for (int c = 1; c < 256; ++c) {
    const std::string byte(1, static_cast<char>(c));
    const std::string out = FieldText(byte);
    if (c == ' ') {
      EXPECT_EQ(out, "");  // padding
      continue;
    }
    for (unsigned char u : out) EXPECT_TRUE(u >= 0x20 && u != 0x7F) << c;  // no control reaches a file
    std::string back;
    EXPECT_EQ(ConvertValue(out, COMMENTS, back), 0u) << c;
    if (c >= 'a' && c <= 'z') continue;  // made capitals, as the form does
    EXPECT_EQ(back[0], static_cast<char>(c)) << c;
  }
  EXPECT_EQ(FieldText("SMITH               "), "SMITH");
  EXPECT_EQ(FieldText("  LEE  "), "  LEE");
}

TEST(ShownText, NothingInAFileCanDriveTheTerminal) {
  EXPECT_EQ(ShownText("a\x1B[2Jb\r\n\t\x7F\xC2\x9B\xFF" "\xC3\xA9"), "a\\x1B[2Jb\\r\\n\\t\\x7F\\x9B\\xFF\xC3\xA9");
}

TEST(FieldByName, ColumnIndexLabelAndShortNamesWithoutRegardToCase) {
  struct Case {
    const char* name;
    int field;
  } cases[] = {{"HEADING1", HEADING1}, {"names", HEADING1}, {"Last Name", HEADING1}, {"last", HEADING1},
               {"heading2", HEADING2}, {"FIRST", HEADING2}, {"street", ADDRESS},   {"Street Address", ADDRESS},
               {"town", CITY},         {"city", CITY},       {"area", STATE},       {"zipcode", ZIP},
               {"zip", ZIP},           {"notes", COMMENTS},  {"COMMENTS", COMMENTS}, {"ph1", PHONE1},
               {"Phone# 1", PHONE1},   {"phone2", PHONE2},   {"Phone", -1},          {"", -1},
               {"E-mail", -1},         {"Name", -1}};
  for (const Case& c : cases) EXPECT_EQ(FieldByName(c.name), c.field) << c.name;
}

}  // namespace
}  // namespace corvane
