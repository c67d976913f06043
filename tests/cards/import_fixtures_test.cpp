// Import of the small hand-made files in fixtures/ (written from the RFCs' own examples and rules,
// and from what the contact exports of phones, mail programs and address books look like): for
// each, the exact cards stored, in the order of the file, the exact warnings and summary, and the
// exit status. The README there says what each file shows.
#include "cards_test_support.h"

namespace corvane::testing {
namespace {

// A row of the tables below. They fill it by position, so the order of the members is the order of
// the values in each row, and a new member belongs at the end with a default. Rows may stop after
// the warnings: status and options then take their defaults, which here means a successful import
// run without options.
struct FixtureCase {
  // Bare name in fixtures/. The test turns it into a path with FixturePath, and PrintTo shows it
  // as it stands. It need not be unique: google.csv and windows1252_semicolon.csv each have two
  // rows, told apart by their options.
  const char* file;
  // Compared as a whole with the store, so order and repeats count, and an empty list says that
  // nothing may be stored. Values are code page 437 bytes, \x81 for ü. A literal is split where a
  // hex digit follows an escape: "GR\x81\xE1" "E" keeps the E from being read as part of \xE1.
  // Equal cards may stand side by side: Featherstonehaugh-Smith and Featherstonehaugh-Smythe are
  // both cut to FEATHERSTONEHAUGH-SM and both stay, while the second "SMITH, ANN" of that file,
  // the same record before conversion, is skipped.
  std::vector<CardRecord> cards;
  // UTF-8, unlike the cards: the stored byte \xA2 is expected here as ó, so "Łódź" reads "?óD?".
  // The summary comes last, and a file refused outright has none. In the summary a card with a cut
  // value counts as cut even if its telephone numbers changed too, as both cards of
  // rfc2426_examples.vcf do. Taking the name from FN, or leaving out a country, does not make a
  // card "changed". FILE in capitals is reserved for the path, since each occurrence is replaced.
  std::string warnings;  // standard error, with the fixture's name for FILE
  // A card left out does not by itself make the import fail: truncated.vcf loses its second card
  // and still expects kExitOk. kExitInput goes with the files refused as a whole, where the cards
  // are empty too. A row that gives options has to write the status out, as it comes first.
  int status = kExitOk;
  // One element for each word of the command line, so an option and its value are two: {"--map",
  // "Nickname=COMMENTS"}. Nothing is split or unquoted on the way.
  std::vector<std::string> options{};  // of import, before the file
};

// Works on its own copy of the text, from left to right, and gives it back unchanged if there is
// no match. The string to look for must not be empty: find would match it at each position and the
// loop would not end. Case matters, so "FILE" leaves the "file" in "the file ends inside this
// card" alone.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, not at its start. With "/t/a.vcf" for "FILE" in
  // "FILE:3: x", the match is at 0 and the next search begins at 8, on the colon. A path that
  // itself contains "FILE" is therefore put in once; searching from the match again would find it
  // in the new text and never finish.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

// GoogleTest finds this by argument-dependent lookup when it prints the parameter of a test, so it
// has to stay in the namespace of FixtureCase and keep this name and signature. Without it a
// failure would show the raw bytes of the struct instead of the fixture's name.
void PrintTo(const FixtureCase& c, std::ostream* os) {
  *os << c.file;
  // The blank goes before each option, so a row without options prints the file name alone. The
  // second google.csv row prints as "google.csv --map Nickname=COMMENTS", which tells it from the
  // first.
  for (const std::string& o : c.options) *os << " " << o;
}

// CardsTest already brings the ::testing::Test base, so the parameter comes from
// WithParamInterface: TestWithParam would add a second Test base. The class stays empty; it exists
// so that both tables can be instantiated on one suite and run through the same body.
class ImportFixture : public CardsTest, public ::testing::WithParamInterface<FixtureCase> {};

// Runs once for each row of either table. The checks are EXPECT and not ASSERT, so a wrong status
// still lets the messages and the stored cards be compared, and one run shows all the differences.
// As the store is compared with the row's cards alone, it must hold no cards before the import.
TEST_P(ImportFixture, StoresTheExactCardsAndSaysWhatChanged) {
  const FixtureCase& c = GetParam();
  // Kept in a variable because it is needed twice: as the argument of import and in the expected
  // messages. The messages must name the file exactly as it was given on the command line.
  const std::string path = FixturePath(c.file);
  // The words are collected in the order import takes them: the command, its options, the file.
  // The last row of the CSV table gives import, --charset, ISO-8859-15 and then the path.
  std::vector<std::string> args{"import"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(path);
  // The one call that changes the store. It has to come before Stored() is read below, and its
  // result holds the status and both output streams for the checks in between.
  const CommandResult r = Cards(args);
  // A mismatch prints standard error along with the two numbers, as the reason for an unexpected
  // status is most likely to be found there.
  EXPECT_EQ(r.status, c.status) << r.err;
  // One comparison of the whole text: a warning too many, too few or out of order fails, and so
  // does a missing line end after the summary. For bom_lf.vcf the expected text is just
  // "corvane-cards: imported 2 cards from " with the path and a line end, so any warning at all
  // would fail that row.
  EXPECT_EQ(r.err, Replace(c.warnings, "FILE", path));
  // Warnings and summary both belong on standard error, after a success as well, so standard
  // output must stay empty for each row.
  EXPECT_EQ(r.out, "");
  // Checked after a refused file too. For truncated.csv and stray_quote.csv the expected list is
  // empty, which proves that records read before the faulty one were not stored.
  EXPECT_EQ(Stored(), c.cards);
}

// PHONE1 and PHONE2 hold 14 characters, which decides several rows. "+1-919-676-9515" has 15, so
// its separators go and 12 remain; "408-555-0199" has 12 and stays as written. An extension is
// kept if it fits: "+1-555-0103 X7" is exactly 14, but "+14186569254" with " X102" would be 17, so
// 102 is reported and dropped. Unlike a CSV file with broken quoting, a vCard file cut short keeps
// its complete cards. Cards are numbered as they stand in the file, skipped and rejected ones
// included: scripts_and_duplicates.vcf reaches card 6 and beyond although card 4 is not stored.
const FixtureCase kVCardCases[] = {
    {"rfc2426_examples.vcf",
     {Card({"DAWSON", "FRANK", "6544 BATTLEFORD DRIV", "RALEIGH", "NC", "27613-3502", "", "+19196769515", "+19196769564"}),
      Card({"HOWES", "TIM", "501 E. MIDDLEFIELD R", "MOUNTAIN VIEW", "CA", " 94043", "", "+14159373419", "+14155284164"})},
     "FILE:3: card 1: no name in N; the name is taken from FN \"Frank Dawson\"\n"
     "FILE:5: card 1: ADDRESS \"6544 Battleford Drive\" stored as \"6544 BATTLEFORD DRIV\" (cut to 20 characters)\n"
     "FILE:5: card 1: ADR country \"U.S.A.\" not kept\n"
     "FILE:7: card 1: PHONE1 \"+1-919-676-9515\" stored as \"+19196769515\" (separators dropped to fit 14 characters)\n"
     "FILE:8: card 1: PHONE2 \"+1-919-676-9564\" stored as \"+19196769564\" (separators dropped to fit 14 characters)\n"
     "FILE:17: card 2: no name in N; the name is taken from FN \"Tim Howes\"\n"
     "FILE:19: card 2: ADDRESS \"501 E. Middlefield Rd.\" stored as \"501 E. MIDDLEFIELD R\" (cut to 20 characters)\n"
     "FILE:19: card 2: ADR country \"U.S.A.\" not kept\n"
     "FILE:21: card 2: PHONE1 \"+1-415-937-3419\" stored as \"+14159373419\" (separators dropped to fit 14 characters)\n"
     "FILE:22: card 2: PHONE2 \"+1-415-528-4164\" stored as \"+14155284164\" (separators dropped to fit 14 characters)\n"
     "FILE: not kept, as no field of a card holds them: EMAIL (2 cards), ORG (2 cards), URL (1 card)\n"
     "corvane-cards: imported 2 cards from FILE (2 with a value cut)\n"
     },
    {"rfc6350_example.vcf",
     {Card({"PERREAULT", "SIMON", "2875 LAURIER", "QUEBEC", "QC", "G1V 2M2", "", "+14186569254", "+14182626501"})},
     "FILE:4: card 1: N honorific suffixes \"ing. jr, M.Sc.\" not kept\n"
     "FILE:11: card 1: ADR extended address \"Suite D2-630\" not kept\n"
     "FILE:11: card 1: ADR country \"Canada\" not kept\n"
     "FILE:13: card 1: PHONE1: extension \"102\" of \"tel:+1-418-656-9254;ext=102\" not kept (no room in 14 characters)\n"
     "FILE:13: card 1: PHONE1 \"tel:+1-418-656-9254;ext=102\" stored as \"+14186569254\" (separators dropped to fit 14 characters)\n"
     "FILE:14: card 1: PHONE2 \"tel:+1-418-262-6501\" stored as \"+14182626501\" (separators dropped to fit 14 characters)\n"
     "FILE: not kept, as no field of a card holds them: ANNIVERSARY (1 card), BDAY (1 card), EMAIL (1 card), GENDER (1 card), GEO (1 card), KEY (1 card), LANG (1 card), ORG (1 card), TZ (1 card), URL (1 card)\n"
     "corvane-cards: imported 1 card from FILE (1 changed)\n"
     },
    {"fold_in_character.vcf",
     {Card({"M\x81LLER", "J\x81RGEN", "", "", "", "", "GR\x81\xE1" "E AUS K\x94LN"})},
     "corvane-cards: imported 1 card from FILE\n"
     },
    {"escapes.vcf",
     {Card({"O;BRIEN, JR.", "ANN,MARIE", "12 ELM ST, APT 3", "SALEM, TOWN", "OR", "97301", "A\\B C;D,E", "555-0101 X2"})},
     "FILE:6: card 1: PHONE1 \"555-0101, ext 2\" stored as \"555-0101 X2\" (the extension after X)\n"
     "FILE:7: card 1: COMMENTS \"a\\b\\nc;d,e\" stored as \"A\\B C;D,E\" (line breaks or tabs as blanks)\n"
     "corvane-cards: imported 1 card from FILE (1 changed)\n"
     },
    {"no_name.vcf",
     {Card({"SMITH", "MARY ANN", "", "", "", "", "", "555-0100"}),
      Card({"555-0199", "", "", "", "", "", "", "555-0199"}),
      Card({"NOBODY@EXAMPLE.ORG"})},
     "FILE:4: card 1: no name in N; the name is taken from FN \"Mary Ann Smith\"\n"
     "FILE:10: card 2: no name: stored under its telephone number \"555-0199\"\n"
     "FILE:16: card 3: no name: stored under its e-mail address \"nobody@example.org\"\n"
     "corvane-cards: imported 3 cards from FILE\n"
     },
    {"bom_lf.vcf",
     {Card({"JONES", "ANN", "", "", "", "", "", "555-0101"}),
      Card({"BAKER", "BOB"})},
     "corvane-cards: imported 2 cards from FILE\n"
     },
    {"truncated.vcf",
     {Card({"ADAMS", "AL"})},
     "FILE:6: card 2: the file ends inside this card (no END:VCARD); not imported\n"
     "corvane-cards: imported 1 card from FILE; 1 card not imported (see above)\n"
     },
    {"phone_21.vcf",
     {Card({"M\x81LLER", "J\x81RGEN", "HAUPTSTRA\xE1" "E 1", "BERLIN", "", "10115", "ZWEITE ZEILE", "+491701234567", "030 1234"}),
      Card({"FRAN\x87OIS", "REN\x82" "E", "", "", "", "", "", "01 23 45 67 89"})},
     "FILE:6: card 1: PHONE1 \"+49 170 1234567\" stored as \"+491701234567\" (separators dropped to fit 14 characters)\n"
     "FILE:8: card 1: TEL \"030 9999\" not kept (a card holds two telephone numbers)\n"
     "FILE:9: card 1: ADR country \"Germany\" not kept\n"
     "FILE:10: card 1: ADR \"Am Markt 2, Potsdam, 14467\" not kept (a card holds one address)\n"
     "FILE:11: card 1: COMMENTS \"Zweite\\r\\nZeile\" stored as \"ZWEITE ZEILE\" (line breaks or tabs as blanks)\n"
     "corvane-cards: imported 2 cards from FILE (1 changed)\n"
     },
    {"cr_cr_lf.vcf",
     {Card({"LONG", "LISA", "12 LONG ROAD", "LEEDS", "", "LS1 4AB", "CAF\x82 OWNER, SOFT BRE"}),
      Card({"SHORT", "SAM", "", "", "", "", "FOLDED HERE"})},
     "FILE:4: card 1: ADR country \"UK\" not kept\n"
     "FILE:6: card 1: COMMENTS \"Café owner, soft break\" stored as \"CAFé OWNER, SOFT BRE\" (cut to 20 characters)\n"
     "corvane-cards: imported 2 cards from FILE (1 with a value cut)\n"
     },
    {"groups_pref.vcf",
     {Card({"APPLESEED", "JOHN", "2 HOME WAY", "SUNNYVALE", "CA", "94086", "", "408-555-0199", "408-555-0101"}),
      Card({"ACME INC.", "", "", "", "", "", "", "800-555-0000"}),
      Card({"GLOBEX CORPORATION", "", "", "", "", "", "", "+1-555-0103 X7", "+15555550102"}),
      Card({"ACME INC."})},
     "FILE:6: card 1: TEL \"+1 (408) 555-0100\" not kept (a card holds two telephone numbers)\n"
     "FILE:10: card 1: ADR \"1 Infinite Loop, Cupertino, CA, 95014, USA\" not kept (a card holds one address)\n"
     "FILE:11: card 1: STATE \"California\" stored as its code \"CA\"\n"
     "FILE:11: card 1: ADR country \"United States\" not kept\n"
     "FILE:17: card 2: an organisation (so marked): its name \"ACME Inc.\" is the last name\n"
     "FILE:25: card 3: an organisation (so marked): its name \"Globex Corporation\" is the last name\n"
     "FILE:26: card 3: PHONE2 \"tel:+1-555-555-0102\" stored as \"+15555550102\" (separators dropped to fit 14 characters)\n"
     "FILE:27: card 3: PHONE1 \"tel:+1-555-0103;ext=7\" stored as \"+1-555-0103 X7\" (the extension after X)\n"
     "FILE:31: card 4: an organisation (a company's name): its name \"ACME Inc.\" is the last name\n"
     "FILE: not kept, as no field of a card holds them: ORG (1 card)\n"
     "corvane-cards: imported 4 cards from FILE (2 changed)\n"
     },
    {"base64_charset.vcf",
     {Card({"M\x81LLER", "J\x81RGEN", "STRA\xE1" "E 1", "K\x94LN", "", "50667", "GR\x81\xE1" "E, CAF\x82"}),
      Card({"CASTRO", "IN\x82S", "", "", "", "", "SE\xA4ORA"})},
     "FILE:10: the file is not UTF-8 and names no charset: read as Windows-1252 (--charset names another)\n"
     "corvane-cards: imported 2 cards from FILE\n"
     },
    {"scripts_and_duplicates.vcf",
     {Card({"?", "??", "", "", "", "", "", "555-0001"}),
      Card({"?", "??", "", "", "", "", "", "555-0001"}),
      Card({"SMITH", "ANN", "", "", "", "", "", "555-0002"}),
      Card({"FEATHERSTONEHAUGH-SM", "ANN"}),
      Card({"FEATHERSTONEHAUGH-SM", "ANN"}),
      Card({"BAKER", "BOB"}),
      Card({"BAKER", "BOB"})},
     "FILE:3: card 1: HEADING1 \"王\" stored as \"?\" (characters outside code page 437 as ?)\n"
     "FILE:3: card 1: HEADING2 \"小明\" stored as \"??\" (characters outside code page 437 as ?)\n"
     "FILE:9: card 2: HEADING1 \"李\" stored as \"?\" (characters outside code page 437 as ?)\n"
     "FILE:9: card 2: HEADING2 \"大伟\" stored as \"??\" (characters outside code page 437 as ?)\n"
     "FILE:18: card 4: \"SMITH, ANN\" skipped: the same record as the card of line 13\n"
     "FILE:25: card 5: HEADING1 \"Featherstonehaugh-Smith\" stored as \"FEATHERSTONEHAUGH-SM\" (cut to 20 characters)\n"
     "FILE:29: card 6: HEADING1 \"Featherstonehaugh-Smythe\" stored as \"FEATHERSTONEHAUGH-SM\" (cut to 20 characters)\n"
     "FILE: not kept, as no field of a card holds them: EMAIL (2 cards)\n"
     "corvane-cards: imported 7 cards from FILE (2 with a value cut, 2 changed); 1 duplicate skipped\n"
     },
    {"addresses.vcf",
     {Card({"MUSTERMANN", "HEIKO", "PO BOX 101", "SPRINGFIELD", "IL", "62705"}),
      Card({"SMITH", "JOHN", "BUILDING 7", "OTTAWA", "ON", "K1A 0B1"}),
      Card({"VAN BEETHOVEN", "LUDWIG", "BONNGASSE 20", "BONN", "", "53111"}),
      Card({"NAKAMURA", "YUKI", "3-1 MARUNOUCHI", "TOKYO", "", "100-0005"})},
     "FILE:3: card 1: no name in N; the name is taken from FN \"Mustermann, Heiko\"\n"
     "FILE:4: card 1: the street is the post office box \"PO Box 101\"\n"
     "FILE:4: card 1: STATE \"Illinois\" stored as its code \"IL\"\n"
     "FILE:8: card 2: no name in N; the name is taken from FN \"John Smith Jr.\"\n"
     "FILE:8: card 2: FN \"Jr.\" not kept (a title or suffix)\n"
     "FILE:9: card 2: the street is taken from the extended address \"Building 7\\nFloor 2\"\n"
     "FILE:9: card 2: STATE \"Ontario\" stored as its code \"ON\"\n"
     "FILE:9: card 2: ADR country \"Canada\" not kept\n"
     "FILE:13: card 3: no name in N; the name is taken from FN \"Dr. Ludwig van Beethoven\"\n"
     "FILE:13: card 3: FN \"Dr.\" not kept (a title or suffix)\n"
     "FILE:14: card 3: the street is taken from the first line of the label \"Bonngasse 20\\n53111 Bonn\"\n"
     "FILE:15: card 3: ADR region \"Nordrhein-Westfalen\" not kept (STATE holds a two-letter code, and \"Nordrhein-Westfalen\" has none)\n"
     "FILE:15: card 3: ADR country \"Germany\" not kept\n"
     "FILE:20: card 4: the street is taken from the first line of the label \"3-1 Marunouchi\\nTokyo\"\n"
     "FILE:20: card 4: ADR country \"Japan\" not kept\n"
     "corvane-cards: imported 4 cards from FILE (3 changed)\n"
     },
    {"missing_end_nested.vcf",
     {Card({"FOUND", "FRED", "", "", "", "", "", "555-0302"})},
     "FILE:1: card 1: no END:VCARD before the BEGIN:VCARD of line 5: the card is cut short; not imported\n"
     "FILE:9: card 2: the AGENT's vCard (lines 9 to 13) not kept\n"
     "FILE:16: card 3: the file ends inside this card (no END:VCARD); not imported\n"
     "FILE: not kept, as no field of a card holds them: AGENT (1 card)\n"
     "corvane-cards: imported 1 card from FILE; 2 cards not imported (see above)\n"
     },
};
// Without this line the table would compile but none of its rows would run. The tests are numbered
// by their place in the table, from 0: phone_21.vcf is
// VCard/ImportFixture.StoresTheExactCardsAndSaysWhatChanged/7. A row put in the middle shifts the
// numbers after it, so new rows at the end keep test filters valid.
INSTANTIATE_TEST_SUITE_P(VCard, ImportFixture, ::testing::ValuesIn(kVCardCases));

const FixtureCase kCsvCases[] = {
    {"spreadsheet.csv",
     {Card({"SMITH", "JOHN", "1 MAIN ST, APT 2", "SPRINGFIELD", "PA", "62701", "SAID \"HI\"", "555-1234"}),
      Card({"  LEE", "ANN", "TWO LINES", "SALEM", "OR", "97301"}),
      Card({"A VERY LONG LAST NAM"})},
     "FILE:2: card 1: STATE \"Penn\" stored as its code \"PA\"\n"
     "FILE:3: card 2: ADDRESS \"Two\\nLines\" stored as \"TWO LINES\" (line breaks or tabs as blanks)\n"
     "FILE:5: card 3: HEADING1 \"A very long last name indeed\" stored as \"A VERY LONG LAST NAM\" (cut to 20 characters)\n"
     "FILE: not kept, as no field of a card holds them: e-mail addresses (1 card)\n"
     "corvane-cards: imported 3 cards from FILE (1 with a value cut, 2 changed)\n"
     },
    {"labels_bom_lf.csv",
     {Card({"JONES", "ANN", "", "", "", "", "", "555-0101"}),
      Card({"BAKER", "BOB"}),
      Card({"ADAMS", "AL", "", "", "", "", "", "555-0103"})},
     "FILE:3: card 2: only 2 values for 3 columns; the rest left blank\n"
     "FILE:4: card 3: 4 values for 3 columns; the last 1 not imported\n"
     "corvane-cards: imported 3 cards from FILE\n"
     },
    {"truncated.csv",
     {},
     "FILE:3: the file ends inside a quoted value that begins in this record (a quote is missing or the file is cut short: every line after it would be one value); nothing imported\n"
     , kExitInput},
    {"outside_page.csv",
     {Card({"?\xA2" "D?", "", "", "?\xA2" "D?"}),
      Card({"TAB HERE", "", "", "CAF\x82"})},
     "FILE:2: card 1: HEADING1 \"Łódź\" stored as \"?óD?\" (characters outside code page 437 as ?)\n"
     "FILE:2: card 1: CITY \"Łódź\" stored as \"?óD?\" (characters outside code page 437 as ?)\n"
     "FILE:3: the file is not UTF-8 and names no charset: read as Windows-1252 (--charset names another)\n"
     "FILE:3: card 2: HEADING1 \"Tab\\there\" stored as \"TAB HERE\" (line breaks or tabs as blanks)\n"
     "FILE:4: card 3: 3 values for 2 columns; the last 1 not imported\n"
     "FILE:4: card 3: nothing in it fits a card's fields; not imported\n"
     "corvane-cards: imported 2 cards from FILE (2 changed); 1 card not imported (see above)\n"
     },
    {"stray_quote.csv",
     {},
     "FILE:3: a double quote inside a value that is not quoted, or after a quoted value; nothing imported\n"
     , kExitInput},
    {"windows1252_semicolon.csv",
     {Card({"M\x81LLER", "J\x81RGEN", "HAUPTSTRA\xE1" "E 1", "M\x81NCHEN", "", "80331", "", "+498912345678"}),
      Card({"TREMBLAY", "REN\x82" "E", "12, RUE PRINCIPALE", "MONTR\x82" "AL", "QC", "H2X 1Y4", "", "(514) 555-0142"}),
      Card({"O'HARA", "SE\xA0N", "1 BROADWAY", "NEW YORK", "NY", "10004", "", "212.555.0123"})},
     "FILE:2: the file is not UTF-8 and names no charset: read as Windows-1252 (--charset names another)\n"
     "FILE:2: card 1: ADR region \"Bayern\" not kept (STATE holds a two-letter code, and \"Bayern\" has none)\n"
     "FILE:2: card 1: PHONE1 \"+49 89 123456-78\" stored as \"+498912345678\" (separators dropped to fit 14 characters)\n"
     "FILE:4: card 2: STATE \"Québec\" stored as its code \"QC\"\n"
     "FILE:5: card 3: STATE \"New York\" stored as its code \"NY\"\n"
     "corvane-cards: imported 3 cards from FILE (3 changed)\n"
     },
    {"google.csv",
     {Card({"JONES", "ANN", "1 MAIN ST", "SPRINGFIELD", "IL", "62704", "MET AT THE FAIR", "555-0110", "555-0111"}),
      Card({"ACME INC.", "", "", "", "", "", "", "800-555-0000"})},
     "FILE:2: card 1: N additional names \"Marie\" not kept\n"
     "FILE:2: card 1: ADR country \"US\" not kept\n"
     "FILE:2: card 1: TEL \"+1 (217) 555-0112\" not kept (a card holds two telephone numbers)\n"
     "FILE:2: card 1: TEL \"555-0109\" not kept (a card holds two telephone numbers)\n"
     "FILE:4: card 2: an organisation (no person's name): its name \"ACME Inc.\" is the last name\n"
     "FILE: not kept, as no field of a card holds them: column \"Birthday\" (1 card), column \"Nickname\" (1 card), e-mail addresses (1 card)\n"
     "corvane-cards: imported 2 cards from FILE\n"
     },
    {"google_older.csv",
     {Card({"BAKER", "BOB", "9 OAK AVE", "SALEM", "OR", "97301", "PLAYS GOLF", "555-0202", "555-0201"}),
      Card({"DIAZ", "CAROL", "", "", "", "", "", "555-0203"})},
     "FILE:2: card 1: STATE \"Oregon\" stored as its code \"OR\"\n"
     "FILE:3: card 2: no name in N; the name is taken from FN \"Carol Diaz\"\n"
     "FILE: not kept, as no field of a card holds them: e-mail addresses (1 card)\n"
     "corvane-cards: imported 2 cards from FILE (1 changed)\n"
     },
    {"outlook.csv",
     {Card({"EVANS", "DAVID", "9 ELM ST", "ROUND ROCK", "TX", "78664", "CALL BEFORE NOON", "512-555-0105", "512-555-0101"}),
      Card({"INITRODE", "", "", "", "", "", "", "800-555-0199"})},
     "FILE:2: card 1: N honorific prefixes \"Mr.\" not kept\n"
     "FILE:2: card 1: N honorific suffixes \"Jr.\" not kept\n"
     "FILE:2: card 1: STATE \"Texas\" stored as its code \"TX\"\n"
     "FILE:2: card 1: ADR \"4120 Freidrich Lane, Suite 300, Austin, TX, 78744, United States of America\" not kept (a card holds one address)\n"
     "FILE:2: card 1: TEL \"512-555-0102\" not kept (a card holds two telephone numbers)\n"
     "FILE:2: card 1: TEL \"512-555-0103\" not kept (a card holds two telephone numbers)\n"
     "FILE:2: card 1: TEL \"512-555-0100\" not kept (a card holds two telephone numbers)\n"
     "FILE:2: card 1: TEL \"512-555-0104\" not kept (a card holds two telephone numbers)\n"
     "FILE:3: card 2: an organisation (no person's name): its name \"Initrode\" is the last name\n"
     "FILE: not kept, as no field of a card holds them: column \"Department\" (1 card), column \"E-mail Display Name\" (1 card), column \"Job Title\" (1 card), e-mail addresses (1 card)\n"
     "corvane-cards: imported 2 cards from FILE (1 changed)\n"
     },
    {"thunderbird.csv",
     {Card({"GREEN", "FRANK", "3 PINE RD, APT 2", "PORTLAND", "OR", "97201", "OLD FRIEND", "555-0402", "555-0401"}),
      Card({"HALL", "GRACE"})},
     "FILE:2: card 1: ADR country \"USA\" not kept\n"
     "FILE:2: card 1: TEL \"555-0404\" not kept (a card holds two telephone numbers)\n"
     "FILE:2: card 1: TEL \"555-0403\" not kept (a card holds two telephone numbers)\n"
     "FILE:3: card 2: no name in N; the name is taken from FN \"Grace Hall\"\n"
     "FILE: not kept, as no field of a card holds them: column \"Birth Day\" (1 card), column \"Birth Month\" (1 card), column \"Birth Year\" (1 card), e-mail addresses (2 cards)\n"
     "corvane-cards: imported 2 cards from FILE\n"
     },
    {"apple.csv",
     {Card({"IRVING", "HENRY", "7 BAY ST", "SAN FRANCISCO", "CA", "94133", "SAILING", "+14155550501", "415-555-0502"})},
     "FILE:2: card 1: ADR country \"United States\" not kept\n"
     "FILE:2: card 1: ADR \"1 Market St, San Francisco\" not kept (a card holds one address)\n"
     "FILE:2: card 1: PHONE1 \"+1 415 555 0501\" stored as \"+14155550501\" (separators dropped to fit 14 characters)\n"
     "FILE:2: card 1: TEL \"415-555-0503\" not kept (a card holds two telephone numbers)\n"
     "corvane-cards: imported 1 card from FILE (1 changed)\n"},
    {"outlook_utf16.txt",
     {Card({"M\x81LLER", "J\x81RGEN", "", "K\x94LN", "", "", "", "0221 123456"})},
     "FILE: the file is in UTF-16LE; read as such\n"
     "corvane-cards: imported 1 card from FILE (UTF-16LE)\n"
     },
    {"google.csv",
     {Card({"JONES", "ANN", "1 MAIN ST", "SPRINGFIELD", "IL", "62704", "ANNIE", "555-0110", "555-0111"}),
      Card({"ACME INC.", "", "", "", "", "", "", "800-555-0000"})},
     "FILE:1: column 12 \"Notes\" repeats COMMENTS; not imported\n"
     "FILE:2: card 1: N additional names \"Marie\" not kept\n"
     "FILE:2: card 1: ADR country \"US\" not kept\n"
     "FILE:2: card 1: TEL \"+1 (217) 555-0112\" not kept (a card holds two telephone numbers)\n"
     "FILE:2: card 1: TEL \"555-0109\" not kept (a card holds two telephone numbers)\n"
     "FILE:4: card 2: an organisation (no person's name): its name \"ACME Inc.\" is the last name\n"
     "FILE: not kept, as no field of a card holds them: column \"Birthday\" (1 card), column \"Notes\" (1 card), e-mail addresses (1 card)\n"
     "corvane-cards: imported 2 cards from FILE\n",
     kExitOk, {"--map", "Nickname=COMMENTS"}},
    {"windows1252_semicolon.csv",
     {Card({"M\x81LLER", "J\x81RGEN", "HAUPTSTRA\xE1" "E 1", "M\x81NCHEN", "", "80331", "", "+498912345678"}),
      Card({"TREMBLAY", "REN\x82" "E", "12, RUE PRINCIPALE", "MONTR\x82" "AL", "QC", "H2X 1Y4", "", "(514) 555-0142"}),
      Card({"O'HARA", "SE\xA0N", "1 BROADWAY", "NEW YORK", "NY", "10004", "", "212.555.0123"})},
     "FILE:2: card 1: ADR region \"Bayern\" not kept (STATE holds a two-letter code, and \"Bayern\" has none)\n"
     "FILE:2: card 1: PHONE1 \"+49 89 123456-78\" stored as \"+498912345678\" (separators dropped to fit 14 characters)\n"
     "FILE:4: card 2: STATE \"Québec\" stored as its code \"QC\"\n"
     "FILE:5: card 3: STATE \"New York\" stored as its code \"NY\"\n"
     "corvane-cards: imported 3 cards from FILE (3 changed)\n",
     kExitOk, {"--charset", "ISO-8859-15"}},
};
// The prefix must differ from VCard, as both tables feed the same suite and the full test names
// have to be unique. Here too the number is the place in the table: google.csv runs as Csv/…/6
// without options and as Csv/…/12 with --map.
INSTANTIATE_TEST_SUITE_P(Csv, ImportFixture, ::testing::ValuesIn(kCsvCases));

}  // namespace
}  // namespace corvane::testing
