// Corvane's main job on a real terminal: three cards created, one looked up and edited, all
// browsed, labels printed to a file, and the cards still there when the program starts again; each
// stage from a card file prepared as the stage before leaves it.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "store/card_store.h"
#include "platform/table_store.h"
#include "support/corvane_session.h"

namespace corvane::testing {
namespace {

// Quit ends the program. tmux sometimes marks the pane dead (its terminal closed) and never learns
// the exit status (the process stays unreaped), so the status is checked only when tmux has it.
void ExpectQuitEndsTheProgram(TmuxSession& s) {
  EXPECT_TRUE(s.WaitUntil([&] { return !s.Alive(); })) << s.Screen();
  if (const auto status = s.WaitExit(std::chrono::milliseconds(500))) {
    EXPECT_EQ(*status, 0);
  }
}

// One program run in tmux, with a user's vocabulary: the menu, answers, waits for the screen.
class Corvane : public CorvaneSession {
 public:
  Corvane(const TempFolder& dir, const std::filesystem::path& labels)
      : Corvane(dir, {.printer = labels, .noModem = true}) {}
  Corvane(const TempFolder& dir, const CorvaneOptions& options) : CorvaneSession(dir, options), s_(session()) {}

  // Opens the title that many places right of the first and chooses the item by its hot letter.
  bool Menu(int rights, std::string_view itemText, char letter) {
    for (int i = 0; i < rights; ++i) s_.SendKeys({"Right"});
    if (!s_.WaitFor(itemText)) return false;
    s_.SendLiteral(std::string(1, letter));
    return true;
  }
  void Answer(std::string_view text) {
    if (!text.empty()) s_.SendLiteral(text);
    s_.SendKeys({"Enter"});
  }
  bool NewCardForm() { return Menu(1, "Write new record", 'W') && s_.WaitFor("Last Name:"); }
  bool Create(const std::vector<std::string>& answers, int count) {
    if (!NewCardForm()) return false;
    for (std::size_t i = 0; i < 9; ++i) Answer(i < answers.size() ? answers[i] : "");
    return s_.WaitFor(" There are  " + std::to_string(count) + "  records in data-base.");
  }
  bool BackAtMenu() { return s_.WaitFor("records in data-base."); }
  // LAST NAME from the Look-up title, answered: true once the first match is shown.
  bool LookUpLastName(std::string_view answer) {
    if (!Menu(2, "LAST NAME", 'L') || !s_.WaitFor("Which Last Name?")) return false;
    Answer(answer);
    return s_.WaitFor("Press <Enter> for next match");
  }

 private:
  TmuxSession& s_;
};

// The three cards of the stories below, as the forms store them (JONES after her first name was
// edited to BETH).
const std::vector<std::vector<std::string>> kThreeCards = {
    {"JONES", "BETH", "1 MAIN ST", "SPRINGFIELD", "IL", "62704", "", "555-0101"},
    {"ADAMS", "", "9 OAK AVE", "SALEM", "OR", "97301"},
    {"BAKER", "BOB", "2 ELM RD", "DOVER", "DE", "19901"},
};

// A card file in the folder holding these cards, made as the program makes it, so that a stage of a
// story starts from the cards the stage before would have left.
void PrepareCardFile(const TempFolder& dir, const std::vector<std::vector<std::string>>& cards) {
  TableStore table;
  CardStore store(table);
  ASSERT_EQ(OpenCardFile(store, nullptr, dir.File(kCardFileName)), StoreResult::Ok);
  for (const auto& values : cards) {
    CardRecord card;
    for (std::size_t i = 0; i < values.size(); ++i) card.Set(static_cast<int>(i), values[i]);
    ASSERT_EQ(store.Insert(card), StoreResult::Ok);
  }
  store.CloseStore();
}

// The cards stored in the folder's card file, in last-name order, as "LAST FIRST".
std::vector<std::string> StoredNames(const TempFolder& dir) {
  TableStore table;
  CardStore store(table);
  std::vector<std::string> names;
  if (OpenCardFile(store, nullptr, dir.File(kCardFileName)) != StoreResult::Ok) return names;
  store.SetIndex("Names");
  CardRecord card;
  for (store.MoveFirst(); !store.AtEnd(); store.MoveNext()) {
    if (store.Retrieve(card) != StoreResult::Ok) break;
    std::string last = card[HEADING1], first = card[HEADING2];
    last.erase(last.find_last_not_of(' ') + 1);
    first.erase(first.find_last_not_of(' ') + 1);
    names.push_back(last + " " + first);
  }
  store.CloseStore();
  return names;
}

void QuitFromTheMenu(TmuxSession& s) {
  s.SendKeys({"Left"});
  ASSERT_TRUE(s.WaitFor("Return to DOS")) << s.Screen();
  s.SendLiteral("R");
  ExpectQuitEndsTheProgram(s);
}

// Each stage of a user's first day with the program starts from the card file the stage before it
// leaves, and fails on its own.
class CardsStory : public ::testing::Test {
 protected:
  TempFolder dir{"corvane-e2e-cards"};
  std::filesystem::path labels = dir.path() / "labels.txt";
};

TEST_F(CardsStory, ThreeCardsAreCreatedAndStored) {
  {
    Corvane c(dir, labels);
    TmuxSession& s = c.session();
    ASSERT_TRUE(c.Start()) << s.Screen();
    ASSERT_TRUE(c.Create({"jones", "ann", "1 main st", "springfield", "il", "62704", "", "555-0101"}, 1)) << s.Screen();
    ASSERT_TRUE(c.Create({"adams", "", "9 oak ave", "salem", "or", "97301"}, 2)) << s.Screen();
    ASSERT_TRUE(c.Create({"baker", "bob", "2 elm rd", "dover", "de", "19901"}, 3)) << s.Screen();
    QuitFromTheMenu(s);
  }
  EXPECT_EQ(StoredNames(dir), (std::vector<std::string>{"ADAMS ", "BAKER BOB", "JONES ANN"}));
}

TEST_F(CardsStory, ALookUpFindsTheCardAndTheDialKeySaysNoModemAnswers) {
  PrepareCardFile(dir, kThreeCards);
  Corvane c(dir, labels);
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  ASSERT_TRUE(c.LookUpLastName("jon")) << s.Screen();
  EXPECT_NE(s.Screen().find("JONES"), std::string::npos);
  s.SendKeys({"F9"});
  ASSERT_TRUE(s.WaitFor("No modem answers on COM1")) << s.Screen();
  EXPECT_EQ(s.Screen().find("PICK UP PHONE HANDSET"), std::string::npos);
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find("No modem") == std::string::npos; })) << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(c.BackAtMenu()) << s.Screen();
  QuitFromTheMenu(s);
}

TEST_F(CardsStory, TheCardALookUpLeftCurrentIsEdited) {
  std::vector<std::vector<std::string>> cards = kThreeCards;
  cards[0][1] = "ANN";
  PrepareCardFile(dir, cards);
  {
    Corvane c(dir, labels);
    TmuxSession& s = c.session();
    ASSERT_TRUE(c.Start()) << s.Screen();
    ASSERT_TRUE(c.LookUpLastName("jon")) << s.Screen();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(c.BackAtMenu()) << s.Screen();

    // JONES gets a new first name.
    ASSERT_TRUE(c.Menu(4, "Edit Current Record", 'E'));
    ASSERT_TRUE(s.WaitFor("Press <Enter> for NO CHANGE")) << s.Screen();
    for (const char* answer : {"", "beth", "", "", "", "", "", "", ""}) c.Answer(answer);
    ASSERT_TRUE(s.WaitFor("File Updated")) << s.Screen();
    ASSERT_TRUE(c.BackAtMenu()) << s.Screen();
    QuitFromTheMenu(s);
  }
  EXPECT_EQ(StoredNames(dir), (std::vector<std::string>{"ADAMS ", "BAKER BOB", "JONES BETH"}));
}

TEST_F(CardsStory, BrowseShowsTheCardsInLastNameOrder) {
  PrepareCardFile(dir, kThreeCards);
  Corvane c(dir, labels);
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  ASSERT_TRUE(c.Menu(3, "Browse the Data-base", 'B'));
  for (const char* name : {"ADAMS", "BAKER", "JONES"}) {
    ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find(name) != std::string::npos; })) << name << "\n" << s.Screen();
    s.SendKeys({"Space"});
  }
  ASSERT_TRUE(c.BackAtMenu()) << s.Screen();
  QuitFromTheMenu(s);
}

TEST_F(CardsStory, MailingLabelsGoToTheFileThePrinterVariableNames) {
  PrepareCardFile(dir, kThreeCards);
  {
    Corvane c(dir, labels);
    TmuxSession& s = c.session();
    ASSERT_TRUE(c.Start()) << s.Screen();
    ASSERT_TRUE(c.Menu(5, "Mailing Labels", 'M'));
    ASSERT_TRUE(s.WaitFor("Be sure printer is on-line")) << s.Screen();
    s.SendKeys({"Space"});
    ASSERT_TRUE(s.WaitFor("Print same label(s) again? (Y/N)")) << s.Screen();
    EXPECT_NE(s.Screen().find(" 3  labels were printed."), std::string::npos) << s.Screen();
    s.SendLiteral("n");
    ASSERT_TRUE(c.BackAtMenu()) << s.Screen();
    QuitFromTheMenu(s);
  }
  EXPECT_EQ(FileBytes(labels),
            "\r\n ADAMS\r\n9 OAK AVE\r\nSALEM, OR  97301\r\n\r\n\r\n"
            "\r\nBOB BAKER\r\n2 ELM RD\r\nDOVER, DE  19901\r\n\r\n\r\n"
            "\r\nBETH JONES\r\n1 MAIN ST\r\nSPRINGFIELD, IL  62704\r\n\r\n\r\n");
}

TEST_F(CardsStory, ASecondRunFindsTheCardsTheEditIncluded) {
  PrepareCardFile(dir, kThreeCards);
  Corvane again(dir, labels);
  TmuxSession& s = again.session();
  ASSERT_TRUE(again.Start()) << s.Screen();
  EXPECT_TRUE(s.WaitFor(" There are  3  records in data-base.")) << s.Screen();
  ASSERT_TRUE(again.LookUpLastName("jones")) << s.Screen();
  EXPECT_NE(s.Screen().find("BETH"), std::string::npos) << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(again.BackAtMenu()) << s.Screen();
  QuitFromTheMenu(s);
}

// Looks the last name up and leaves the look-up again: true when the card shown holds text.
bool LookUpShows(Corvane& c, TmuxSession& s, std::string_view answer, std::string_view text) {
  const bool shown = c.LookUpLastName(answer) && c.Shows(text);
  s.SendKeys({"Escape"});
  return shown && c.BackAtMenu();
}

// A fresh program in a folder of its own, at the first prompt of a new card.
class CardFormEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(c.Start()) << s.Screen();
    ASSERT_TRUE(c.NewCardForm()) << s.Screen();
  }

  TempFolder dir{"corvane-e2e-form"};
  Corvane c{dir, CorvaneOptions{.noModem = true}};
  TmuxSession& s = c.session();
};

// A new user edits an answer with the cursor keys: the letter goes in where the cursor is, and Ins
// switches to a block cursor that types over.
TEST_F(CardFormEndToEnd, AnAnswerIsEditedWithTheCursorKeys) {
  s.SendLiteral("newbiex");
  s.SendKeys({"BSpace", "Left", "Left"});
  s.SendLiteral("Q");
  ASSERT_TRUE(s.WaitFor("Last Name: newbQie")) << s.Screen();
  c.Answer("");
  ASSERT_TRUE(s.WaitFor("First Name:")) << s.Screen();
  const std::size_t before = s.Raw().size();
  s.SendLiteral("xnn");
  s.SendKeys({"Home", "IC"});
  s.SendLiteral("A");
  ASSERT_TRUE(s.WaitFor("First Name: Ann")) << s.Screen();
  EXPECT_NE(s.Raw().find("\x1b[2 q", before), std::string::npos) << "no block cursor after Ins";
  for (int i = 0; i < 8; ++i) c.Answer("");
  ASSERT_TRUE(s.WaitFor(" There are  1  records in data-base.")) << s.Screen();
  EXPECT_TRUE(LookUpShows(c, s, "newb", "NEWBQIE")) << s.Screen();
  EXPECT_TRUE(LookUpShows(c, s, "newb", "ANN")) << s.Screen();
}

// Characters code page 437 lacks, typed (or pasted) into a form: each is refused with the bell as
// it comes, and the answer holds what was taken.
TEST_F(CardFormEndToEnd, CharactersTheCodePageLacksAreRefusedWithTheBell) {
  const auto bells = [&] {
    const std::string raw = s.Raw();
    return std::count(raw.begin(), raw.end(), '\a');
  };
  const auto before = bells();
  s.SendKeys({"-l", "\u20ACuro \u2603"});
  ASSERT_TRUE(s.WaitFor("Last Name: uro")) << s.Screen();
  EXPECT_TRUE(s.WaitUntil([&] { return bells() > before; })) << "no bell";
  for (int i = 0; i < 9; ++i) c.Answer("");
  ASSERT_TRUE(s.WaitFor(" There are  1  records in data-base.")) << s.Screen();
  EXPECT_TRUE(LookUpShows(c, s, "uro", "URO")) << s.Screen();
}

// The far end of a pseudo-terminal that stands for the modem: what the program sends on the line.
class ModemLine {
 public:
  ModemLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && (grantpt(master_) != 0 || unlockpt(master_) != 0)) {
      close(master_);
      master_ = -1;
    }
  }
  ~ModemLine() {
    if (master_ >= 0) close(master_);
  }
  ModemLine(const ModemLine&) = delete;
  ModemLine& operator=(const ModemLine&) = delete;
  std::string Device() const { return master_ >= 0 ? ptsname(master_) : ""; }

  // Reads until what was received ends with text, or a few seconds have passed.
  bool ReceiveUntil(std::string_view text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::string_view(received_).ends_with(text) && std::chrono::steady_clock::now() < until) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0 || (p.revents & POLLIN) == 0) continue;
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) received_.append(buffer, static_cast<std::size_t>(n));
    }
    return std::string_view(received_).ends_with(text);
  }
  const std::string& Received() const { return received_; }

 private:
  int master_ = -1;
  std::string received_;
};

TEST(CardsEndToEnd, F9DialsTheLookedUpCardOnTheModemLine) {
  ModemLine modem;
  ASSERT_FALSE(modem.Device().empty());
  TempFolder dir("corvane-e2e-dial");
  Corvane c(dir, {.modem = modem.Device()});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  ASSERT_TRUE(c.Create({"jones", "ann", "", "", "", "", "", "555-0101"}, 1)) << s.Screen();
  ASSERT_TRUE(c.LookUpLastName("jones")) << s.Screen();
  s.SendKeys({"F9"});
  ASSERT_TRUE(s.WaitFor("PICK UP PHONE HANDSET")) << s.Screen();
  EXPECT_TRUE(modem.ReceiveUntil("\r\r\n")) << modem.Received();
  EXPECT_EQ(modem.Received(), "atdt555-0101      \r\r\n");
  s.SendLiteral("h");
  EXPECT_TRUE(modem.ReceiveUntil("ATH\r\r\n")) << modem.Received();
  EXPECT_EQ(modem.Received(), "atdt555-0101      \r\r\n+++\r\nATH\r\r\n");
  ASSERT_TRUE(s.WaitUntil([&] { return !c.Shows("PICK UP PHONE HANDSET"); })) << s.Screen();
}

}  // namespace
}  // namespace corvane::testing
