// Against terminal address books from the Debian archive: files they exported import with the
// expected cards (abook's and khard's, kept as fixtures; see fixtures/README.md), and our vCard files
// import into abook (installed by scripts/setup) with everything it can hold.
#include <map>

#include "cards_test_support.h"
#include "store/card_store_process.h"

namespace corvane::testing {
namespace {

bool HaveAbook() { return std::system("command -v abook >/dev/null 2>&1") == 0; }

// abook's own file: the entries as maps of field to value.
std::vector<std::map<std::string, std::string>> AbookEntries(const std::string& text) {
  std::vector<std::map<std::string, std::string>> entries;
  std::size_t at = 0;
  bool inEntry = false;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() > 2 && line[0] == '[') {
      inEntry = line != "[format]";
      if (inEntry) entries.emplace_back();
    } else if (inEntry && line.find('=') != std::string::npos) {
      entries.back()[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
  }
  return entries;
}

class PeersTest : public CardsTest {};

TEST_F(PeersTest, AbooksVCardExportImportsWithTheExpectedCards) {
  const CommandResult r = Cards({"import", FixturePath("abook_export.vcf")});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(Stored(), (std::vector<CardRecord>{
                          Card({"JONES", "ANN", "1 MAIN ST", "SPRINGFIELD", "IL", "62704", "MET AT THE FAIR, 201",
                                "555-0101", "555-0102"}),
                          Card({"M\x81LLER", "J\x81RGEN", "HAUPTSTRA\xE1" "E 1", "K\x94LN", "", "50667", "",
                                "+491701234567"}),
                          Card({"PRINCE", "PRINCE", "", "", "", "", "", "555-0300"})}));
  EXPECT_NE(r.err.find(":8: card 1: TEL \"555-0103\" not kept (a card holds two telephone numbers)\n"), std::string::npos);
  EXPECT_NE(r.err.find(": not kept, as no field of a card holds them: EMAIL (1 card), NICKNAME (1 card)\n"),
            std::string::npos);
}

TEST_F(PeersTest, KhardsVCardsImportWithTheExpectedCards) {
  const CommandResult r = Cards({"import", FixturePath("khard_export.vcf")});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(Stored(), (std::vector<CardRecord>{
                          Card({"O'BRIEN, JR.", "ANN", "12 ELM ST; APT 3", "SALEM", "OR", "97301", "LIKES TEA; NO SUGAR,",
                                "555-0101", "555-0199"}),
                          Card({"M\x81LLER", "J\x81RGEN", "HAUPTSTRA\xE1" "E 1", "K\x94LN", "", "50667",
                                "GR\x81\xE1" "E AUS DER DOMSTA", "+491701234567"})}));
}

TEST_F(PeersTest, TheInstalledAbookWritesTheFixtureAgain) {
  if (!HaveAbook()) GTEST_SKIP() << "abook is not installed (scripts/setup installs it)";
  const std::string out = folder.File("again.vcf");
  ASSERT_EQ(std::system(("abook --convert --informat abook --infile '" + FixturePath("abook_addressbook") +
                         "' --outformat vcard --outfile '" + out + "'")
                            .c_str()),
            0);
  EXPECT_EQ(FileBytes(out), FileBytes(FixturePath("abook_export.vcf")));
}

// What abook can hold of a card: its name (one field, from FN), address, city, state, zip, one
// telephone number without a kind (a card says no kind, so none is written: abook keeps the last
// such number), and notes, in UTF-8 (the glyphs of code page 437 beyond ASCII come through).
// Cards without commas, semicolons and long lines: abook neither unescapes nor unfolds.
TEST_F(PeersTest, OurVCardsImportIntoAbookWithNothingLostThatItCanHold) {
  if (!HaveAbook()) GTEST_SKIP() << "abook is not installed (scripts/setup installs it)";
  const std::vector<CardRecord> cards = {
      Card({"JONES", "ANN", "1 MAIN ST", "SPRINGFIELD", "IL", "62704", "MET AT THE FAIR", "555-0101", "555-0102"}),
      Card({"ADAMS", "", "9 OAK AVE", "SALEM", "OR", "97301", "", "", "555-0202"}),
      Card({"BAKER", "BOB", "", "", "", "", "", "555-0301"}),
      Card({"M\x9ALLER", "J\x9ARGEN", "HAUPTSTRA\xE1" "E 1", "K\x99LN", "", "50667", "GR\x9A\xE1" "E", "555-0401"})};
  Store(cards);
  for (const char* format : {"vcard3", "vcard4"}) {
    const CommandResult r = Cards({"export", "--format", format});
    ASSERT_EQ(r.status, kExitOk);
    WriteFile(folder.File("ours.vcf"), r.out);
    const std::string converted = folder.File(std::string("converted-") + format);
    ASSERT_EQ(std::system(("abook --convert --informat vcard --infile '" + folder.File("ours.vcf") +
                           "' --outformat abook --outfile '" + converted + "'")
                              .c_str()),
              0);
    const auto entries = AbookEntries(FileBytes(converted));
    ASSERT_EQ(entries.size(), 4u) << FileBytes(converted);
    // Exported in last-name order.
    const std::map<std::string, std::string> adams = {{"name", "ADAMS"}, {"address", "9 OAK AVE"}, {"city", "SALEM"},
                                                      {"state", "OR"},   {"zip", "97301"},         {"phone", "555-0202"}};
    const std::map<std::string, std::string> baker = {{"name", "BOB BAKER"}, {"phone", "555-0301"}};
    const std::map<std::string, std::string> jones = {
        {"name", "ANN JONES"}, {"address", "1 MAIN ST"}, {"city", "SPRINGFIELD"}, {"state", "IL"},
        {"zip", "62704"},      {"phone", "555-0102"},    {"notes", "MET AT THE FAIR"}};
    EXPECT_EQ(entries[0], adams) << format;
    EXPECT_EQ(entries[1], baker) << format;
    const std::map<std::string, std::string> mueller = {
        {"name", "J\xC3\x9CRGEN M\xC3\x9CLLER"}, {"address", "HAUPTSTRA\xC3\x9F" "E 1"}, {"city", "K\xC3\x96LN"},
        {"zip", "50667"}, {"phone", "555-0401"}, {"notes", "GR\xC3\x9C\xC3\x9F" "E"}};
    EXPECT_EQ(entries[2], jones) << format;
    EXPECT_EQ(entries[3], mueller) << format;
  }
}

}  // namespace
}  // namespace corvane::testing
