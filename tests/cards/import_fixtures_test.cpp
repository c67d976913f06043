// Import of the small hand-made files in fixtures/ (written from the RFCs' own examples and rules):
// for each, the exact cards stored, in the order of the file, and the exact warnings.
#include "cards_test_support.h"

namespace corvane::testing {
namespace {

struct FixtureCase {
  const char* file;
  std::vector<CardRecord> cards;
  std::string warnings;  // standard error, with the fixture's name for FILE
  int status = kExitOk;
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class ImportFixture : public CardsTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(ImportFixture, StoresTheExactCardsAndSaysWhatChanged) {
  const FixtureCase& c = GetParam();
  const std::string path = FixturePath(c.file);
  const CommandResult r = Cards({"import", path});
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.err, Replace(c.warnings, "FILE", path));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Stored(), c.cards);
}

const FixtureCase kVCardCases[] = {
    {"rfc2426_examples.vcf",
     {Card({"DAWSON", "FRANK", "6544 BATTLEFORD DRIV", "RALEIGH", "NC", "27613-3502", "", "+1-919-676-951", "+1-919-676-956"}),
      Card({"HOWES", "TIM", "501 E. MIDDLEFIELD R", "MOUNTAIN VIEW", "CA", " 94043", "", "+1-415-937-341", "+1-415-528-416"})},
     "FILE:3: card 1: no name in N; the name is taken from FN \"Frank Dawson\"\n"
     "FILE:5: card 1: ADDRESS \"6544 Battleford Drive\" stored as \"6544 BATTLEFORD DRIV\" (cut to 20 characters)\n"
     "FILE:5: card 1: ADR country \"U.S.A.\" not kept\n"
     "FILE:7: card 1: PHONE1 \"+1-919-676-9515\" stored as \"+1-919-676-951\" (cut to 14 characters)\n"
     "FILE:8: card 1: PHONE2 \"+1-919-676-9564\" stored as \"+1-919-676-956\" (cut to 14 characters)\n"
     "FILE:17: card 2: no name in N; the name is taken from FN \"Tim Howes\"\n"
     "FILE:19: card 2: ADDRESS \"501 E. Middlefield Rd.\" stored as \"501 E. MIDDLEFIELD R\" (cut to 20 characters)\n"
     "FILE:19: card 2: ADR country \"U.S.A.\" not kept\n"
     "FILE:21: card 2: PHONE1 \"+1-415-937-3419\" stored as \"+1-415-937-341\" (cut to 14 characters)\n"
     "FILE:22: card 2: PHONE2 \"+1-415-528-4164\" stored as \"+1-415-528-416\" (cut to 14 characters)\n"
     "FILE: not kept, as no field of a card holds them: EMAIL (2 cards), ORG (2 cards), URL (1 card)\n"
     "corvane-cards: imported 2 cards from FILE\n"},
    {"rfc6350_example.vcf",
     {Card({"PERREAULT", "SIMON", "2875 LAURIER", "QUEBEC", "QC", "G1V 2M2", "", "+1-418-656-925", "+1-418-262-650"})},
     "FILE:4: card 1: N honorific suffixes \"ing. jr, M.Sc.\" not kept\n"
     "FILE:11: card 1: ADR extended address \"Suite D2-630\" not kept\n"
     "FILE:11: card 1: ADR country \"Canada\" not kept\n"
     "FILE:13: card 1: PHONE1 \"+1-418-656-9254;ext=102\" stored as \"+1-418-656-925\" (cut to 14 characters)\n"
     "FILE:14: card 1: PHONE2 \"+1-418-262-6501\" stored as \"+1-418-262-650\" (cut to 14 characters)\n"
     "FILE: not kept, as no field of a card holds them: ANNIVERSARY (1 card), BDAY (1 card), EMAIL (1 card), "
     "GENDER (1 card), GEO (1 card), KEY (1 card), LANG (1 card), ORG (1 card), TZ (1 card), URL (1 card)\n"
     "corvane-cards: imported 1 card from FILE\n"},
    // The u with diaeresis is code page 437's 0x81 and stays as it is: the form upper-cases a-z only.
    {"fold_in_character.vcf",
     {Card({"M\x81LLER", "J\x81RGEN", "", "", "", "", "GR\x81\xE1" "E AUS K\x94LN"})},
     "corvane-cards: imported 1 card from FILE\n"},
    {"escapes.vcf",
     {Card({"O;BRIEN, JR.", "ANN,MARIE", "12 ELM ST, APT 3", "SALEM, TOWN", "OR", "97301", "A\\B C;D,E", "555-0101, EXT"})},
     "FILE:6: card 1: PHONE1 \"555-0101, ext 2\" stored as \"555-0101, EXT\" (cut to 14 characters)\n"
     "FILE:7: card 1: COMMENTS \"a\\b\\nc;d,e\" stored as \"A\\B C;D,E\" (line breaks or tabs as blanks)\n"
     "corvane-cards: imported 1 card from FILE\n"},
    {"no_name.vcf",
     {Card({"SMITH", "MARY ANN", "", "", "", "", "", "555-0100"}), Card({"", "", "", "", "", "", "", "555-0199"})},
     "FILE:3: card 1: no name in N; the name is taken from FN \"Mary Ann Smith\"\n"
     "FILE:7: card 2: the card has no name\n"
     "FILE:12: card 3: the card has no name\n"
     "FILE:12: card 3: nothing in it fits a card's fields; not imported\n"
     "FILE: not kept, as no field of a card holds them: EMAIL (1 card)\n"
     "corvane-cards: imported 2 cards from FILE; 1 card not imported (see above)\n"},
    {"bom_lf.vcf",
     {Card({"JONES", "ANN", "", "", "", "", "", "555-0101"}), Card({"BAKER", "BOB"})},
     "corvane-cards: imported 2 cards from FILE\n"},
    {"truncated.vcf",
     {Card({"ADAMS", "AL"})},
     "FILE:6: card 2: the file ends inside this card (no END:VCARD); not imported\n"
     "corvane-cards: imported 1 card from FILE; 1 card not imported (see above)\n"},
    {"phone_21.vcf",
     {Card({"M\x81LLER", "J\x81RGEN", "HAUPTSTRA\xE1" "E 1", "BERLIN", "", "10115", "ZWEITE ZEILE", "+49 170 123456",
            "030 1234"}),
      Card({"FRAN\x87OIS", "REN\x82" "E", "", "", "", "", "", "01 23 45 67 89"})},
     "FILE:6: card 1: PHONE1 \"+49 170 1234567\" stored as \"+49 170 123456\" (cut to 14 characters)\n"
     "FILE:8: card 1: TEL \"030 9999\" not kept (a card holds two telephone numbers)\n"
     "FILE:9: card 1: ADR country \"Germany\" not kept\n"
     "FILE:10: card 1: ADR \"Am Markt 2, Potsdam, 14467\" not kept (a card holds one address)\n"
     "FILE:11: card 1: COMMENTS \"Zweite\\r\\nZeile\" stored as \"ZWEITE ZEILE\" (line breaks or tabs as blanks)\n"
     "corvane-cards: imported 2 cards from FILE\n"},
};
INSTANTIATE_TEST_SUITE_P(VCard, ImportFixture, ::testing::ValuesIn(kVCardCases));

const FixtureCase kCsvCases[] = {
    // Columns by name in any case, one that is no field, quoted commas, quotes and line breaks,
    // leading blanks kept as the form keeps them, a state and a name cut to their widths.
    {"spreadsheet.csv",
     {Card({"SMITH", "JOHN", "1 MAIN ST, APT 2", "SPRINGFIELD", "PE", "62701", "SAID \"HI\"", "555-1234"}),
      Card({"  LEE", "ANN", "TWO LINES", "SALEM", "OR", "97301"}), Card({"A VERY LONG LAST NAM"})},
     "FILE:1: column 3 \"E-mail\" is not a card field; not imported\n"
     "FILE:2: card 1: STATE \"Penn\" stored as \"PE\" (cut to 2 characters)\n"
     "FILE:3: card 2: ADDRESS \"Two\\r\\nLines\" stored as \"TWO LINES\" (line breaks or tabs as blanks)\n"
     "FILE:5: card 3: HEADING1 \"A very long last name indeed\" stored as \"A VERY LONG LAST NAM\" (cut to 20 characters)\n"
     "corvane-cards: imported 3 cards from FILE\n"},
    // The look-up's labels as column names, a byte order mark, LF alone, short and long records.
    {"labels_bom_lf.csv",
     {Card({"JONES", "ANN", "", "", "", "", "", "555-0101"}), Card({"BAKER", "BOB"}),
      Card({"ADAMS", "AL", "", "", "", "", "", "555-0103"})},
     "FILE:3: card 2: only 2 values for 3 columns; the rest left blank\n"
     "FILE:4: card 3: 4 values for 3 columns; the last 1 not imported\n"
     "corvane-cards: imported 3 cards from FILE\n"},
    {"truncated.csv",
     {Card({"ADAMS", "AL", "", "", "", "", "FINE"})},
     "FILE:3: card 2: the file ends inside a quoted value; not imported\n"
     "corvane-cards: imported 1 card from FILE; 1 card not imported (see above)\n"},
    {"outside_page.csv",
     {Card({"?\xA2" "D?", "", "", "?\xA2" "D?"}), Card({"TAB HERE", "", "", "CAF?"})},
     "FILE:2: card 1: HEADING1 \"\xC5\x81\xC3\xB3" "d\xC5\xBA\" stored as \"?\xC3\xB3" "D?\" (characters outside code page 437 as ?)\n"
     "FILE:2: card 1: CITY \"\xC5\x81\xC3\xB3" "d\xC5\xBA\" stored as \"?\xC3\xB3" "D?\" (characters outside code page 437 as ?)\n"
     "FILE:3: card 2: HEADING1 \"Tab\\there\" stored as \"TAB HERE\" (line breaks or tabs as blanks)\n"
     "FILE:3: card 2: CITY \"Caf\\xE9\" stored as \"CAF?\" (bytes that are not UTF-8 as ?)\n"
     "FILE:4: card 3: 3 values for 2 columns; the last 1 not imported\n"
     "FILE:4: card 3: nothing in it fits a card's fields; not imported\n"
     "corvane-cards: imported 2 cards from FILE; 1 card not imported (see above)\n"},
    // A quote in a value that is not quoted: the whole import is refused, even the card before it.
    {"stray_quote.csv",
     {},
     "FILE:3: a double quote inside a value that is not quoted, or after a quoted value; nothing imported\n",
     kExitInput},
};
INSTANTIATE_TEST_SUITE_P(Csv, ImportFixture, ::testing::ValuesIn(kCsvCases));

}  // namespace
}  // namespace corvane::testing
