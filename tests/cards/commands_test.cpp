// The subcommands on a card file, run in this process: the look-up's prefix rule for find and
// delete, delete's confirmation, duplicates, export orders, import's duplicates and dry run, and
// the exit statuses scripts rely on.
#include <algorithm>

#include "cards/card_writers.h"
#include "cards_test_support.h"

namespace corvane::testing {
namespace {

class CommandsTest : public CardsTest {
 protected:
  void SetUp() override {
    Store({Card({"SMITH", "JOHN", "1 MAIN ST", "SPRINGFIELD", "IL", "62701", "", "555-1234"}),
           Card({"SMITHE", "ANN", "", "", "", "", "", "555-2222"}), Card({"SNOW", "CY"}),
           Card({"SMITH", "AL", "", "", "", "", "", "555-0000"})});
  }
  // The last names find prints, one a line, in its order.
  std::vector<std::string> Found(const std::vector<std::string>& args, int status = kExitOk) {
    const CommandResult r = Cards(args);
    EXPECT_EQ(r.status, status) << r.err;
    std::vector<std::string> names;
    std::size_t at = r.out.find('\n');  // past the heading
    while (at != std::string::npos && at + 1 < r.out.size()) {
      const auto end = r.out.find('\n', at + 1);
      names.push_back(r.out.substr(at + 1, std::min<std::size_t>(20, r.out.find(' ', at + 1) - at - 1)));
      at = end;
    }
    return names;
  }
};

TEST_F(CommandsTest, FindUsesTheLookUpsPrefixRule) {
  using V = std::vector<std::string>;
  struct Case {
    std::vector<std::string> args;
    V names;
  } cases[] = {
      {{"find", "last", "smi"}, V{"SMITH", "SMITH", "SMITHE"}},
      {{"find", "HEADING1", "SMITH"}, V{"SMITH", "SMITH", "SMITHE"}},
      {{"find", "Names", "smith "}, V{"SMITH", "SMITH"}},  // a trailing blank is a character
      {{"find", "last", ""}, V{"SMITH", "SMITH", "SMITHE", "SNOW"}},
      {{"find", "Phone# 1", "555-"}, V{"SMITH", "SMITH", "SMITHE"}},
      {{"find", "first", "a"}, V{"SMITH", "SMITHE"}},
      {{"find", "city", "spring"}, V{"SMITH"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.args), c.names) << c.args[1] << " " << c.args[2];
  // In the index's order: equal names as they were written, then the next name.
  const CommandResult r = Cards({"find", "last", "smith", "--format", "csv"});
  EXPECT_EQ(r.out,
            "HEADING1,HEADING2,ADDRESS,CITY,STATE,ZIP,COMMENTS,PHONE1,PHONE2\r\n"
            "SMITH,JOHN,1 MAIN ST,SPRINGFIELD,IL,62701,,555-1234,\r\n"
            "SMITH,AL,,,,,,555-0000,\r\n"
            "SMITHE,ANN,,,,,,555-2222,\r\n");
}

TEST_F(CommandsTest, FindWithoutAMatchSaysSoByItsStatus) {
  EXPECT_TRUE(Found({"find", "last", "smithers"}, kExitNoMatch).empty());
  EXPECT_TRUE(Found({"find", "state", "ILL"}, kExitNoMatch).empty());  // longer than the field
  EXPECT_TRUE(Found({"find", "last", "a"}, kExitNoMatch).empty());
  const CommandResult r = Cards({"find", "last", "\xC5\x81"});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_EQ(r.err, "corvane-cards: the prefix \"\xC5\x81\" holds a character that no card can hold\n");
}

TEST_F(CommandsTest, ExportGoesInTheOrderOfTheChosenIndex) {
  const CommandResult byName = Cards({"export"});
  const CommandResult byFirst = Cards({"export", "--order", "first"});
  EXPECT_EQ(byName.out,
            "HEADING1,HEADING2,ADDRESS,CITY,STATE,ZIP,COMMENTS,PHONE1,PHONE2\r\n"
            "SMITH,JOHN,1 MAIN ST,SPRINGFIELD,IL,62701,,555-1234,\r\nSMITH,AL,,,,,,555-0000,\r\n"
            "SMITHE,ANN,,,,,,555-2222,\r\nSNOW,CY,,,,,,,\r\n");
  EXPECT_EQ(byFirst.out,
            "HEADING1,HEADING2,ADDRESS,CITY,STATE,ZIP,COMMENTS,PHONE1,PHONE2\r\n"
            "SMITH,AL,,,,,,555-0000,\r\nSMITHE,ANN,,,,,,555-2222,\r\nSNOW,CY,,,,,,,\r\n"
            "SMITH,JOHN,1 MAIN ST,SPRINGFIELD,IL,62701,,555-1234,\r\n");
}

TEST_F(CommandsTest, DeleteRemovesTheShownCardsOnlyWhenConfirmed) {
  // No terminal and no --yes: shown, not deleted.
  CommandResult r = Cards({"delete", "last", "smith "});
  EXPECT_EQ(r.status, kExitNotConfirmed);
  EXPECT_NE(r.out.find("SMITH                 JOHN"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SMITH                 AL"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "corvane-cards: nothing deleted: give --yes to delete the 2 cards shown\n");
  EXPECT_EQ(Stored().size(), 4u);
  // A terminal, and an answer other than yes.
  std::string asked;
  r = RunCards({"--file", File(), "delete", "last", "smith "}, "", std::string("y"), &asked);
  EXPECT_EQ(asked, "Delete the 2 cards shown? Type yes to delete: ");
  EXPECT_EQ(r.status, kExitNotConfirmed);
  EXPECT_EQ(Stored().size(), 4u);
  // A typed yes.
  r = RunCards({"--file", File(), "delete", "last", "smith "}, "", std::string("yes"));
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.err, "corvane-cards: deleted 2 cards\n");
  EXPECT_EQ(Stored(), (std::vector<CardRecord>{Card({"SMITHE", "ANN", "", "", "", "", "", "555-2222"}), Card({"SNOW", "CY"})}));
  // --yes, and then nothing left to match.
  r = Cards({"delete", "last", "sn", "--yes"});
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_EQ(Stored().size(), 1u);
  r = Cards({"delete", "last", "sn", "--yes"});
  EXPECT_EQ(r.status, kExitNoMatch);
  EXPECT_EQ(r.err, "corvane-cards: no card matches; nothing deleted\n");
}

TEST_F(CommandsTest, DupsGroupsCardsOfOneNameLinkedBySharedNumbers) {
  const CardRecord john = Card({"SMITH", "JOHN", "1 MAIN ST", "SPRINGFIELD", "IL", "62701", "", "555-1234"});
  const CardRecord second = Card({"SMITH", "JOHN", "", "", "", "", "", "555-9999", "555-1234"});  // shares John's
  const CardRecord third = Card({"SMITH", "JOHN", "", "", "", "", "", "555-7777", "555-9999"});   // linked by the second
  const CardRecord snow2 = Card({"SNOW", "CY", "X", "", "", "", "", "", "555-1"});
  const CardRecord snow3 = Card({"SNOW", "CY", "", "", "", "", "", "555-1"});
  Store({second, third,
         Card({"SMITH", "JOHN"}),                                  // no number: no duplicate
         Card({"SMITHE", "BEA", "", "", "", "", "", "555-2222"}),  // Ann's number, another first name
         snow2, snow3});
  const CommandResult r = Cards({"dups"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  std::string expected;
  AppendTextHeader(expected);
  for (const CardRecord* c : {&john, &second, &third}) AppendTextCard(expected, *c);
  expected += "\n";
  for (const CardRecord* c : {&snow2, &snow3}) AppendTextCard(expected, *c);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "corvane-cards: 2 groups of 5 cards that share last name, first name and a telephone number\n");
}

TEST_F(CommandsTest, DupsWithoutDuplicatesSaysSoByItsStatus) {
  const CommandResult r = Cards({"dups"});
  EXPECT_EQ(r.status, kExitNoMatch);
  EXPECT_EQ(r.out, "");
}

// A card equal to a stored one is skipped; of the file's own records only those equal in the file
// are: NEW,ONE and new,one are two records that came to equal cards, so both are stored. Every skip
// is named with its line and why, and importing the same file again adds nothing.
TEST_F(CommandsTest, ImportSkipsCardsEqualToStoredOnesOrToEarlierOnesAndADryRunStoresNothing) {
  const std::string csv =
      "HEADING1,HEADING2,PHONE1\r\nsnow,cy,\r\nsmith,al,555-0000\r\nNEW,ONE,\r\nnew,one,\r\nNEW,TWO,\r\n"
      "NEW,TWO,\r\n";
  const std::string skips =
      "(standard input):2: card 1: \"SNOW, CY\" skipped: equal to a card already in " + File() + "\n"
      "(standard input):3: card 2: \"SMITH, AL\" skipped: equal to a card already in " + File() + "\n"
      "(standard input):7: card 6: \"NEW, TWO\" skipped: the same record as the card of line 6\n";
  CommandResult r = Cards({"import", "--dry-run", "-"}, csv);
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out,
            "Last Name             First Name            Street Address        City                  State  Zip         "
            "Comments              Phone# 1        Phone# 2\nNEW                   ONE\nNEW                   ONE\n"
            "NEW                   TWO\n");
  EXPECT_EQ(r.err, skips +
                       "corvane-cards: would import 3 cards from (standard input); 3 duplicates would be skipped; "
                       "nothing was stored (dry run)\n");
  EXPECT_EQ(Stored().size(), 4u);
  r = Cards({"import", "-"}, csv);
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.err, skips + "corvane-cards: imported 3 cards from (standard input); 3 duplicates skipped\n");
  EXPECT_EQ(Stored().size(), 7u);
  EXPECT_EQ(Stored()[4], Card({"NEW", "ONE"}));
  EXPECT_EQ(Stored()[5], Card({"NEW", "ONE"}));
  EXPECT_EQ(Stored()[6], Card({"NEW", "TWO"}));
  // The same file again: every card is a stored card's equal (or a record seen before).
  r = Cards({"import", "-"}, csv);
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("corvane-cards: imported 0 cards from (standard input); 6 duplicates skipped\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(Stored().size(), 7u);
}

// The stored cards are looked for by their fields' hashes, not through the last names: a duplicate
// among thousands of cards of one name is found, skipped and named as any other, and a card that
// differs from all of them in one field is stored.
TEST_F(CommandsTest, ADuplicateAmongThousandsOfCardsOfItsNameIsSkippedAndNamed) {
  {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
    ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
    for (int i = 0; i < 5000; ++i)
      ASSERT_EQ(s.store.Insert(Card({"SMITH", "FIRST" + std::to_string(i % 300), "", "", "", "", "",
                                     "555-" + std::to_string(10000 + i)})),
                StoreResult::Ok);
    ASSERT_EQ(s.store.Commit(), StoreResult::Ok);
  }
  const std::string csv = "HEADING1,HEADING2,PHONE1\r\nSmith,First17,555-13317\r\nSmith,First17,555-13318\r\n";
  const CommandResult r = Cards({"import", "-"}, csv);
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.err, "(standard input):2: card 1: \"SMITH, FIRST17\" skipped: equal to a card already in " + File() +
                       "\ncorvane-cards: imported 1 card from (standard input); 1 duplicate skipped\n");
  const std::vector<CardRecord> stored = Stored();
  ASSERT_EQ(stored.size(), 4u + 5000u + 1u);  // those of SetUp, the thousands, the new one
  EXPECT_EQ(stored.back(), Card({"SMITH", "FIRST17", "", "", "", "", "", "555-13318"}));
}

// What the user is told: a kind of note that many cards have is shown for the first five and then
// summed up (--verbose shows each); a huge value is shown cut, with its length; a file of cards
// none of which could be stored ends with a status that says so.
TEST_F(CommandsTest, ManyNotesOfAKindAreSummedUpHugeValuesShownCutAndNoCardStoredIsAFailure) {
  std::string csv = "HEADING1\r\n";
  for (int i = 0; i < 8; ++i) csv += "A VERY LONG LAST NAME " + std::to_string(i) + "\r\n";
  CommandResult r = Cards({"import", "--dry-run", "-"}, csv);
  EXPECT_EQ(r.status, kExitOk) << r.err;
  std::string shown;
  for (int i = 0; i < 5; ++i)
    shown += "(standard input):" + std::to_string(i + 2) + ": card " + std::to_string(i + 1) +
             ": HEADING1 \"A VERY LONG LAST NAME " + std::to_string(i) +
             "\" stored as \"A VERY LONG LAST NAM\" (cut to 20 characters)\n";
  EXPECT_EQ(r.err, shown +
                       "(standard input): 8 cards had a value cut to fit its field (the first 5 are shown above; "
                       "--verbose shows each)\n"
                       "corvane-cards: would import 8 cards from (standard input) (8 with a value cut); nothing was "
                       "stored (dry run)\n");
  r = Cards({"import", "--dry-run", "--verbose", "-"}, csv);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 9) << r.err;
  EXPECT_EQ(r.err.find("summed"), std::string::npos);

  const std::string huge(3'000'000, 'x');
  r = Cards({"import", "--dry-run", "-"}, "HEADING1,COMMENTS\r\nSMITH,\"" + huge + "\"\r\n");
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_NE(r.err.find("COMMENTS \"" + std::string(60, 'x') + "... (3,000,000 bytes)\" stored as \"" +
                       std::string(20, 'X') + "\" (cut to 20 characters)\n"),
            std::string::npos)
      << r.err.substr(0, 300);
  EXPECT_LT(r.err.size(), 500u);

  r = Cards({"import", "-"}, "HEADING1,Birthday\r\n,1970-01-01\r\n,1980-02-02\r\n");
  EXPECT_EQ(r.status, kExitInput) << r.err;
  EXPECT_NE(r.err.find("corvane-cards: imported 0 cards from (standard input); 2 cards not imported (see above)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Stored().size(), 4u);
}

// An import large beside the file it goes into sets the nine indexes aside and makes them again
// over all the cards: the stored cards' duplicates are still skipped, and every index finds the
// old cards and the new.
TEST_F(CommandsTest, AnImportLargeBesideTheFileMakesTheIndexesAgainAndStillSkipsStoredCards) {
  std::string csv = "HEADING1,HEADING2,PHONE1\r\nSMITH,AL,555-0000\r\n";
  for (int i = 0; i < 3000; ++i) csv += "NEW" + std::to_string(i) + ",ONE,555-" + std::to_string(i) + "\r\n";
  const CommandResult r = Cards({"import", "-"}, csv);
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("(standard input):2: card 1: \"SMITH, AL\" skipped: equal to a card already in "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("imported 3,000 cards from (standard input); 1 duplicate skipped\n"), std::string::npos) << r.err;
  EXPECT_EQ(Found({"find", "last", "smith "}), (std::vector<std::string>{"SMITH", "SMITH"}));
  EXPECT_EQ(Found({"find", "Ph1", "555-2999"}), (std::vector<std::string>{"NEW2999"}));
  EXPECT_EQ(Found({"find", "first", "cy"}), (std::vector<std::string>{"SNOW"}));
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
  EXPECT_EQ(s.table.IntegrityCheck(), "ok");
  EXPECT_EQ(s.store.CardCount(), 3004);
}

TEST_F(CommandsTest, AnImportWithAnErrorLateInTheFileStoresNone) {
  std::string csv = "HEADING1\r\n";
  for (int i = 0; i < 500; ++i) csv += "CARD" + std::to_string(i) + "\r\n";
  csv += "BAD\"QUOTE\r\n";
  const CommandResult r = Cards({"import", "-"}, csv);
  EXPECT_EQ(r.status, kExitInput);
  EXPECT_EQ(r.err, "(standard input):502: a double quote inside a value that is not quoted, or after a quoted value; "
                   "nothing imported\n");
  EXPECT_EQ(Stored().size(), 4u);
}

// Found by fuzzing the CSV reader: a record after a lone CR was said to begin on line 0. A lone CR
// ends a line as it ends a record (as CR CR LF does, once).
TEST_F(CommandsTest, ACsvRecordAfterALoneCrIsToldAtItsOwnLine) {
  const CommandResult r = Cards({"import", "--dry-run", "-"}, "HEADING1\nSHORT\r" + std::string(25, 'A') + "\n");
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("(standard input):3: card 2: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(":0:"), std::string::npos) << r.err;
  const CommandResult crcrlf =
      Cards({"import", "--dry-run", "-"}, "HEADING1\r\r\nSHORT\r\r\n" + std::string(25, 'A') + "\r\r\n");
  EXPECT_NE(crcrlf.err.find("(standard input):3: card 2: "), std::string::npos) << crcrlf.err;
  const CommandResult cut = Cards({"import", "-"}, "HEADING1\nSHORT\r\"cut short");
  EXPECT_EQ(cut.status, kExitInput);
  EXPECT_NE(cut.err.find("(standard input):3:"), std::string::npos) << cut.err;
  EXPECT_EQ(cut.err.find(":0:"), std::string::npos) << cut.err;
}

// Found by fuzzing the vCard reader: the names of properties no field keeps, and an unknown
// CHARSET, went to the terminal as the file wrote them, so a file could send it escape sequences.
TEST_F(CommandsTest, AnImportTellsOfAVCardsOwnNamesEscapedSoNoneCanDriveTheTerminal) {
  const std::string vcard =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:SMITH;AL\r\nX-\x1B]0;owned\x07:a\r\n"
      "NOTE;CHARSET=\x1B[2J:b\r\nEND:VCARD\r\n";
  const CommandResult r = Cards({"import", "--dry-run", "-"}, vcard);
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no field of a card holds them: X-\\x1B]0 (1 card)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("CHARSET \\x1B[2J is not known"), std::string::npos) << r.err;
}

TEST_F(CommandsTest, TheExitStatusesOfWhatCannotBeDone) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"find", "phone", "5"}, kExitUsage, "corvane-cards: no field is called \"phone\"\nTry 'corvane-cards find --help'.\n"},
      {{"export", "--format", "text"}, kExitUsage,
       "corvane-cards: --format: csv, csv-google, csv-outlook, vcard, vcard4 or vcard3, not \"text\"\n"
       "Try 'corvane-cards export --help'.\n"},
      {{"import"}, kExitUsage, "corvane-cards: FILE is required\nTry 'corvane-cards import --help'.\n"},
      {{"frobnicate"}, kExitUsage,
       "corvane-cards: A subcommand is required\nTry 'corvane-cards --help'.\n"},
      {{"import", "/no/such/file.csv"}, kExitInput,
       "corvane-cards: cannot read /no/such/file.csv: No such file or directory; nothing imported\n"},
      {{"import", "-"}, kExitInput, "(standard input):0: the file holds no header line; nothing imported\n"},
  };
  for (const Case& c : cases) {
    const CommandResult r = Cards(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
  TempFolder empty;
  const CommandResult r = RunCards({"--file", empty.File(kCardFileName), "find", "last", "a"});
  EXPECT_EQ(r.status, kExitCardFile);
  EXPECT_EQ(r.err, "corvane-cards: cannot open " + empty.File(kCardFileName) + ": there is no such file\n");
  EXPECT_FALSE(std::filesystem::exists(empty.File(kCardFileName)));
}

TEST(CardsHelp, EverySubcommandHasItsHelpAndTheStatuses) {
  for (const char* command : {"export", "import", "find", "delete", "dups"}) {
    const CommandResult r = RunCards({command, "--help"});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_NE(r.out.find(std::string("Usage: corvane-cards ") + command), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("6  delete was not confirmed"), std::string::npos) << r.out;
  }
  const CommandResult version = RunCards({"--version"});
  EXPECT_EQ(version.out, "corvane-cards 2.00\n");  // the version of the whole system, as corvane gives it
}

}  // namespace
}  // namespace corvane::testing
