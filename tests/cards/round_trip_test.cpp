// Export, import into an empty card file, export again: the same bytes, in each format, for cards
// that hold every character of code page 437 a field can hold (all but NUL, which shows as a blank,
// and the small letters, which the form makes capitals), commas, semicolons, quotes, backslashes,
// leading blanks and fields of full width.
#include "cards/card_writers.h"
#include "cards_test_support.h"

namespace corvane::testing {
namespace {

std::vector<CardRecord> EveryCharacterCards() {
  std::string all;
  for (int c = 1; c < 256; ++c)
    if (c < 'a' || c > 'z') all += static_cast<char>(c);
  all += ",;\"\\,;\"\\";  // the characters the formats escape, more than once
  std::vector<CardRecord> cards;
  std::size_t at = 0;
  for (int n = 0; at < all.size(); ++n) {
    CardRecord card;
    for (int f = 0; f < 9; ++f) {
      // Every card a name of its own, and every character in some card.
      const std::string name = f == HEADING1 ? "CARD" + std::to_string(n) : "";
      const auto width = static_cast<std::size_t>(kCardFields[static_cast<std::size_t>(f)].width) - name.size();
      card.Set(f, name + all.substr(std::min(at, all.size()), width));
      at += width;
    }
    cards.push_back(card);
  }
  // Blank fields in the places the vCard form must keep apart: a second number without a first, an
  // address of a zip code alone, a leading blank, a card without a name.
  cards.push_back(Card({"ZEE", " LEADING", "", "", "", "12345", "", "", "555-0102"}));
  cards.push_back(Card({"ZED"}));
  cards.push_back(Card({"", "", "", "", "", "", "", "555-0103"}));  // no name: it stays without one
  return cards;
}

class RoundTrip : public CardsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundTrip, ExportImportExportGivesTheSameBytesAndTheSameCards) {
  const std::vector<CardRecord> cards = EveryCharacterCards();
  Store(cards);
  const CommandResult first = Cards({"export", "--format", GetParam()});
  ASSERT_EQ(first.status, kExitOk) << first.err;

  TempFolder other;
  const CommandResult imported = RunCards({"--file", other.File(kCardFileName), "import", "-"}, first.out);
  ASSERT_EQ(imported.status, kExitOk) << imported.err;
  EXPECT_EQ(imported.err, "corvane-cards: imported " + std::to_string(cards.size()) +
                              " cards from (standard input)\n");  // nothing changed on the way, so no warning
  const CommandResult second = RunCards({"--file", other.File(kCardFileName), "export", "--format", GetParam()});
  ASSERT_EQ(second.status, kExitOk) << second.err;
  EXPECT_EQ(second.out, first.out);

  std::vector<CardRecord> sorted = cards, again = StoredCards(other.File(kCardFileName));
  auto byName = [](const CardRecord& a, const CardRecord& b) { return a[HEADING1] < b[HEADING1]; };
  std::sort(sorted.begin(), sorted.end(), byName);
  std::sort(again.begin(), again.end(), byName);
  EXPECT_EQ(again, sorted);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::Values("csv", "vcard3", "vcard4"));

// The CSV for other programs, under Google's and Outlook's headers, read back by our own import:
// every field in its place, nothing said to have changed.
class OtherProgramsCsv : public CardsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OtherProgramsCsv, ReadBackByOurImportWithEveryFieldInPlace) {
  const std::vector<CardRecord> cards = {
      Card({"JONES", "ANN", "1 MAIN ST, APT 2", "SPRINGFIELD", "IL", "62704", "MET AT \"THE FAIR\"", "217-555-0101",
            "(217) 555-0102"}),
      Card({"M\x81LLER", "J\x81RGEN", "HAUPTSTRA\xE1" "E 1", "K\x94LN", "", "50667", "GR\x81\xE1" "E", "+491701234567"}),
      Card({"O'BRIEN, JR.", "PAT", "PO BOX 12", "SALEM", "OR", "97301", "", "555-0100"}),
      Card({"ACME INC.", "", "", "", "", "", "SUPPLIER", "800-555-0000", "800-555-0001"}),
  };
  Store(cards);
  const CommandResult out = Cards({"export", "--format", GetParam()});
  ASSERT_EQ(out.status, kExitOk) << out.err;
  TempFolder other;
  const CommandResult in = RunCards({"--file", other.File(kCardFileName), "import", "-"}, out.out);
  EXPECT_EQ(in.status, kExitOk) << in.err;
  EXPECT_EQ(in.err, "corvane-cards: imported 4 cards from (standard input)\n");
  std::vector<CardRecord> sorted = cards, again = StoredCards(other.File(kCardFileName));
  auto byName = [](const CardRecord& a, const CardRecord& b) { return a[HEADING1] < b[HEADING1]; };
  std::sort(sorted.begin(), sorted.end(), byName);
  std::sort(again.begin(), again.end(), byName);
  EXPECT_EQ(again, sorted);
}

INSTANTIATE_TEST_SUITE_P(Formats, OtherProgramsCsv, ::testing::Values("csv-google", "csv-outlook"));

}  // namespace
}  // namespace corvane::testing
