// The written formats, byte for byte: CSV quoting, the vCard lines of each version, folding at 75
// octets never inside a character, and the text columns.
#include "cards/card_writers.h"
#include "cards/vcard_reader.h"
#include "store/card_store_test_support.h"
#include "platform/types.h"

namespace corvane::testing {
namespace {

// A card's fields are given by position in the order of the header, and those left off the end are
// blank: eight values here, so PHONE2 comes out empty after the last comma. A quote inside a value
// is doubled, and the value is then quoted as a whole. A leading blank, a semicolon and a
// backslash go out as they stand.
TEST(CsvWriter, QuotesOnlyValuesWithACommaOrAQuoteAndEndsRecordsWithCrLf) {
  std::string out;
  AppendCsvHeader(out);
  AppendCsvCard(out, Card({"O'NEIL, JR.", "SAID \"HI\"", " LEADING", "SEMI;COLON", "IL", "", "BACK\\SLASH", "555-0101"}));
  EXPECT_EQ(out,
            "HEADING1,HEADING2,ADDRESS,CITY,STATE,ZIP,COMMENTS,PHONE1,PHONE2\r\n"
            "\"O'NEIL, JR.\",\"SAID \"\"HI\"\"\", LEADING,SEMI;COLON,IL,,BACK\\SLASH,555-0101,\r\n");
}

// HEADING1 holds the last name, but both programs want the first name first, so HEADING2 leads.
// The two layouts differ in where the telephone numbers stand: Google's come before the address,
// Outlook's after it.
TEST(CsvWriter, GooglesAndOutlooksHeadersWithTheFieldsInTheirColumns) {
  const CardRecord card = Card({"SMITH", "ANN", "1 MAIN ST", "SALEM", "OR", "97301", "FRIEND", "555-0101", "555-0102"});
  std::string google, outlook;
  AppendCsvHeader(google, CardFormat::CsvGoogle);
  AppendCsvCard(google, card, CardFormat::CsvGoogle);
  AppendCsvHeader(outlook, CardFormat::CsvOutlook);
  AppendCsvCard(outlook, card, CardFormat::CsvOutlook);
  EXPECT_EQ(google,
            "First Name,Last Name,Phone 1 - Value,Phone 2 - Value,Address 1 - Street,Address 1 - City,"
            "Address 1 - Region,Address 1 - Postal Code,Notes\r\nANN,SMITH,555-0101,555-0102,1 MAIN ST,SALEM,OR,97301,FRIEND\r\n");
  EXPECT_EQ(outlook,
            "First Name,Last Name,Home Street,Home City,Home State,Home Postal Code,Primary Phone,Other Phone,Notes\r\n"
            "ANN,SMITH,1 MAIN ST,SALEM,OR,97301,555-0101,555-0102,FRIEND\r\n");
}

TEST(CsvWriter, ControlBytesGoOutAsTheirGlyphsSoNoRecordIsBroken) {
  std::string out;
  // The line feed in the first value would end the record early if written raw.
  AppendCsvCard(out, Card({"A\nB", "\x01\x7F\xFF"}));
  // The literal is split before B because B is a hex digit: joined, \x99B would be read as one
  // escape.
  EXPECT_EQ(out, "A\xE2\x97\x99" "B,\xE2\x98\xBA\xE2\x8C\x82\xC2\xA0,,,,,,,\r\n");  // ◙ ☺ ⌂ and a no-break space
}

// Only separators that belong to a value are escaped; the semicolons between the parts of N and
// ADR stay bare. Apart from the VERSION line, both versions must give the same text.
TEST(VCardWriter, VersionFourAndThreeWithEveryPropertyAndTheEscapes) {
  const CardRecord card = Card({"O'NEIL, JR.", "ANN;MARIE", "1 MAIN ST", "SPRINGFIELD", "IL", "62704", "A\\B", "555-0101",
                                "555-0102"});
  std::string four, three;
  AppendVCard(four, card, 4);
  AppendVCard(three, card, 3);
  EXPECT_EQ(four,
            "BEGIN:VCARD\r\nVERSION:4.0\r\nN:O'NEIL\\, JR.;ANN\\;MARIE;;;\r\nFN:ANN\\;MARIE O'NEIL\\, JR.\r\n"
            "ADR:;;1 MAIN ST;SPRINGFIELD;IL;62704;\r\nTEL:555-0101\r\nTEL:555-0102\r\n"
            "NOTE:A\\\\B\r\nEND:VCARD\r\n");
  EXPECT_EQ(three,
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:O'NEIL\\, JR.;ANN\\;MARIE;;;\r\nFN:ANN\\;MARIE O'NEIL\\, JR.\r\n"
            "ADR:;;1 MAIN ST;SPRINGFIELD;IL;62704;\r\nTEL:555-0101\r\nTEL:555-0102\r\n"
            "NOTE:A\\\\B\r\nEND:VCARD\r\n");
}

// No empty TEL and no kind the card does not hold; a card without a name still has an FN.
TEST(VCardWriter, LeavesOutWhatIsBlankButKeepsASecondNumberSecond) {
  // A lone TEL would read as the first number, so a card with only PHONE2 adds X-CORVANE-PHONES:2.
  // Without a name, FN takes the telephone number, or the comment where there is no number, and
  // X-CORVANE-NO-NAME repeats that value to mark it as a substitute.
  struct Case {
    CardRecord card;
    std::string lines;  // between VERSION and END
  } cases[] = {
      {Card({"SMITH"}), "N:SMITH;;;;\r\nFN:SMITH\r\n"},
      {Card({"", "ANN"}), "N:;ANN;;;\r\nFN:ANN\r\n"},
      {Card({"SMITH", "", "", "", "", "12345"}), "N:SMITH;;;;\r\nFN:SMITH\r\nADR:;;;;;12345;\r\n"},
      {Card({"SMITH", "", "", "", "", "", "", "", "555-0102"}),
       "N:SMITH;;;;\r\nFN:SMITH\r\nTEL:555-0102\r\nX-CORVANE-PHONES:2\r\n"},
      {Card({"SMITH", "", "", "", "", "", "", "555-0101"}), "N:SMITH;;;;\r\nFN:SMITH\r\nTEL:555-0101\r\n"},
      {Card({"", "", "2 ELM ST", "SALEM", "", "", "", "555-0101"}),
       "N:;;;;\r\nFN:555-0101\r\nX-CORVANE-NO-NAME:555-0101\r\nADR:;;2 ELM ST;SALEM;;;\r\nTEL:555-0101\r\n"},
      {Card({"", "", "", "", "", "", "GARAGE"}), "N:;;;;\r\nFN:GARAGE\r\nX-CORVANE-NO-NAME:GARAGE\r\nNOTE:GARAGE\r\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendVCard(out, c.card, 4);
    EXPECT_EQ(out, "BEGIN:VCARD\r\nVERSION:4.0\r\n" + c.lines + "END:VCARD\r\n") << ::testing::PrintToString(c.card);
  }
}

// Each line at most 75 octets, each continuation begins with one blank, no line ends inside a UTF-8
// character, and unfolding gives back the line: for every place a fold can fall among characters of
// one, two and three octets.
TEST(VCardWriter, FoldsLongLinesAt75OctetsAndNeverInsideACharacter) {
  // Each step swaps a three-octet character for a one-octet A, which moves the fold. The FN line
  // has 44 octets before the last name: with plain 0, ten characters reach octet 74 and the
  // eleventh would straddle 75; with plain 1 they end exactly on 75. The whole line shrinks from
  // 104 octets to 64, so unfolded lines are covered too.
  for (int plain = 0; plain <= 20; ++plain) {
    std::string last(static_cast<std::size_t>(plain), 'A');
    last.append(static_cast<std::size_t>(20 - plain), '\xCD');  // ═, three octets
    const CardRecord card = Card({last, std::string(20, '\x82'), std::string(20, '\xCD')});  // é, two octets
    std::string out;
    AppendVCard(out, card, 4);
    std::string unfolded, line;
    std::size_t start = 0;
    while (start < out.size()) {
      const auto end = out.find("\r\n", start);
      // Must stop the test: with npos, end + 2 wraps round to 1 and the loop would never finish.
      ASSERT_NE(end, std::string::npos);
      line = out.substr(start, end - start);
      start = end + 2;
      EXPECT_LE(line.size(), 75u) << line;
      std::size_t i = 0;
      if (line[0] == ' ') {
        i = 1;
        unfolded += line.substr(1);
      } else {
        // A line without a leading blank starts a new property, marked by a line feed in front, so
        // the expected text begins with one and has none at its end.
        unfolded += "\n" + line;
      }
      // DecodeUtf8 moves i on itself. Each written line is decoded alone, because a character cut
      // by a fold would be whole again in the unfolded text.
      for (; i < line.size();) {
        const auto u = DecodeUtf8(line, i);
        ASSERT_TRUE(u.has_value()) << "a character cut at a fold in: " << line;
      }
    }
    // These values need no escapes, and the blank telephone numbers and comment give no TEL or
    // NOTE.
    std::string expected = "\nBEGIN:VCARD\nVERSION:4.0\nN:" + Cp437ToUtf8(card[HEADING1]) + ";" +
                           Cp437ToUtf8(card[HEADING2]) + ";;;\nFN:" + Cp437ToUtf8(card[HEADING2]) + " " +
                           Cp437ToUtf8(card[HEADING1]) + "\nADR:;;" + Cp437ToUtf8(card[ADDRESS]) + ";;;;\nEND:VCARD";
    EXPECT_EQ(unfolded, expected) << plain;
  }
}

// Each column is as wide as its field or its label, whichever is longer, plus two blanks: State
// takes 5 + 2, so IL is followed by five blanks. A blank field in the middle keeps its width, but
// blanks at the end of a line are dropped, and lines end with a bare LF.
TEST(TextWriter, AlignsTheFieldsUnderTheLabels) {
  std::string out;
  AppendTextHeader(out);
  AppendTextCard(out, Card({"JONES", "ANN", "1 MAIN ST", "SPRINGFIELD", "IL", "62704", "", "555-0101"}));
  AppendTextCard(out, Card({"ADAMS"}));
  EXPECT_EQ(out,
            "Last Name             First Name            Street Address        City                  State  Zip         "
            "Comments              Phone# 1        Phone# 2\n"
            "JONES                 ANN                   1 MAIN ST             SPRINGFIELD           IL     62704       "
            "                      555-0101\n"
            "ADAMS\n");
}

// The CSV header matters even alone, since import refuses a file without a header line.
TEST(CardWriterTest, GivesTheCsvHeaderEvenWithoutCardsAndTheTextHeadingOnlyWithThem) {
  StringOutput csv, text;
  CardWriter a(CardFormat::Csv, csv), b(CardFormat::Text, text);
  EXPECT_TRUE(a.Finish());
  EXPECT_TRUE(b.Finish());
  EXPECT_EQ(csv.Text(), "HEADING1,HEADING2,ADDRESS,CITY,STATE,ZIP,COMMENTS,PHONE1,PHONE2\r\n");
  EXPECT_EQ(text.Text(), "");
}

TEST(FormatNames, NamesWithoutRegardToCase) {
  EXPECT_EQ(FormatByName("CSV"), CardFormat::Csv);
  // The bare name means version 4; version 3 has to be asked for by number.
  EXPECT_EQ(FormatByName("vCard"), CardFormat::VCard4);
  EXPECT_EQ(FormatByName("vcard4"), CardFormat::VCard4);
  EXPECT_EQ(FormatByName("VCARD3"), CardFormat::VCard3);
  // Known here, though export's --format refuses it.
  EXPECT_EQ(FormatByName("text"), CardFormat::Text);
  EXPECT_FALSE(FormatByName("vcard2").has_value());
}

}  // namespace
}  // namespace corvane::testing
