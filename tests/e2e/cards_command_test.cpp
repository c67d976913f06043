// corvane-cards on a real terminal: delete shows the cards and asks for a typed yes, and only yes
// deletes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/card_store.h"
#include "platform/table_store.h"
#include "support/corvane_session.h"
#include "support/temp_folder.h"

namespace corvane::testing {
namespace {

// Seeds a card file through the store, runs the delete command on it in a terminal once per
// answer, then reopens the file to count the cards left. Both runs share the one file, so the
// second starts from what the first left.
std::string CardsCommand() { return std::string(CORVANE_BINARY_DIR) + "/corvane-cards"; }

void MakeCards(const std::filesystem::path& file) {
  TableStore table;
  CardStore store(table);
  ASSERT_EQ(OpenCardFile(store, nullptr, file.string()), StoreResult::Ok);
  for (const char* name : {"SMITH", "SMITHE", "SNOW"}) {
    CardRecord card;
    card.Set(HEADING1, name);
    ASSERT_EQ(store.Insert(card), StoreResult::Ok);
  }
}

// A file that will not open gives -1, which equals no expected count, so the caller's comparison
// fails.
int CardsIn(const std::filesystem::path& file) {
  TableStore table;
  CardStore store(table);
  if (OpenCardFile(store, nullptr, file.string()) != StoreResult::Ok) return -1;
  return store.CardCount();
}

TEST(CardsCommandOnATerminal, DeleteAsksAndOnlyATypedYesDeletes) {
  TempFolder dir("corvane-e2e-cards-command");
  const auto file = dir.path() / "Listings.dat";
  MakeCards(file);
  // The refusal goes first: it leaves all 3 cards, so yes still finds SMITH and SMITHE to delete
  // and only SNOW remains.
  for (const auto& [answer, left] : std::vector<std::pair<std::string, int>>{{"no", 3}, {"yes", 1}}) {
    TmuxSession s({.command = ShellQuote(CardsCommand()) + " --file " + ShellQuote(file.string()) +
                              " delete last smi; echo \"status=$?\"",
                   .workDir = dir.path().string()});
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitFor("Delete the 2 cards shown? Type yes to delete:")) << s.Screen();
    EXPECT_NE(s.Screen().find("SMITHE"), std::string::npos);
    s.SendLiteral(answer);
    s.SendKeys({"Enter"});
    // The shell echoes the status once the command has ended, so CardsIn counts after its work is
    // done.
    ASSERT_TRUE(s.WaitFor(answer == "yes" ? "status=0" : "status=6")) << s.Screen();
    EXPECT_NE(s.Screen().find(answer == "yes" ? "deleted 2 cards" : "nothing deleted"), std::string::npos);
    EXPECT_EQ(CardsIn(file), left);
  }
}

}  // namespace
}  // namespace corvane::testing
