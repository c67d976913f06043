// The create and edit flows on the scripted host.
#include <gtest/gtest.h>

#include <ostream>
#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "core/card_screens.h"
#include "support/card_run_fixture.h"

namespace corvane::testing {
namespace {

class CardFormsTest : public CardRunTest {
 protected:
  // Answers the nine prompts: each string typed, then Enter.
  void Answer(const std::vector<std::string>& answers) {
    for (std::size_t i = 0; i < 9; ++i) {
      if (i < answers.size()) host.Type(answers[i]);
      host.Enter();
    }
  }
};

TEST_F(CardFormsTest, CreateStoresTheAnswersInCapitalsCutOrPaddedToEachWidth) {
  Answer({"smith", "ann", "12 elm street", "springfield", "il", "62704", "friend", "555-0100", ""});
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  const std::vector<CardRecord> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0][HEADING1], Padded("SMITH", 20));
  EXPECT_EQ(cards[0][HEADING2], Padded("ANN", 20));
  EXPECT_EQ(cards[0][ADDRESS], Padded("12 ELM STREET", 20));
  EXPECT_EQ(cards[0][STATE], "IL");
  EXPECT_EQ(cards[0][PHONE1], Padded("555-0100", 14));
  EXPECT_EQ(cards[0][PHONE2], std::string(14, ' '));
  EXPECT_EQ(run.CardBuffer, cards[0]);
}

struct FieldCase {
  const char* name;
  int field;
  std::string typed;
  std::string stored;
  friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
};

class CreateFieldTest : public CardFormsTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(CreateFieldTest, StoresTheTypedValue) {
  const FieldCase& c = GetParam();
  std::vector<std::string> answers(9, "x");
  answers[static_cast<std::size_t>(c.field)] = c.typed;
  Answer(answers);
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  const std::vector<CardRecord> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0][c.field], c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CreateFieldTest,
    ::testing::Values(FieldCase{"StateCutToTwo", STATE, "Penn", "PE"},
                      FieldCase{"StreetOf25KeepsTwenty", ADDRESS, "1234567890abcdefghijKLMNO", "1234567890ABCDEFGHIJ"},
                      FieldCase{"LeadingBlanksStay", HEADING2, "  jo", Padded("  JO", 20)},
                      FieldCase{"BlanksOnlyIsAnAnswer", COMMENTS, "   ", std::string(20, ' ')},
                      FieldCase{"OnlyAsciiLettersRaised", CITY, "m\x81nchen 5", Padded("M\x81NCHEN 5", 20)},
                      FieldCase{"EscErasesTheLine", ZIP, "999\x1b" "123", Padded("123", 10)}),
    [](const auto& info) { return std::string(info.param.name); });

// The form's prompts edit as a new user expects: the letters go in where the cursor is.
TEST_F(CardFormsTest, AnAnswerEditedWithTheCursorKeysIsStoredAsEdited) {
  host.Type("newbiex").Key('\b').Extended(scan::kLeft).Extended(scan::kLeft).Type("Q");
  Answer({});
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  EXPECT_EQ(Text(6, 1, 25), "      Last Name: newbQie ");
  const std::vector<CardRecord> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0][HEADING1], Padded("NEWBQIE", 20));
}

// "€uro ☃" used to be stored as URO without a word: each character the code page lacks is now
// refused with the error tune as it is typed, so the user hears that it did not go in.
TEST_F(CardFormsTest, CharactersTheCodePageLacksAreRefusedWithTheTuneAsTheyAreTyped) {
  host.TypeUtf8("\u20ACuro \u2603");
  Answer({});
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  std::vector<std::pair<int, int>> tones;
  for (const RecordedTone& t : host.Tones()) tones.emplace_back(t.hz, t.ms);
  const std::vector<std::pair<int, int>> twice = {{330, 125}, {262, 125}, {330, 125}, {262, 125}};
  EXPECT_EQ(tones, twice);
  EXPECT_EQ(Text(6, 1, 22), "      Last Name: uro  ");
  const std::vector<CardRecord> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0][HEADING1], Padded("URO", 20));
}

// A new card starts blank: fields left empty in the form do not take the values of the card that
// the buffer held before.
TEST_F(CardFormsTest, CreateStartsFromABlankCardWhateverTheBufferHeld) {
  run.CardBuffer = MakeCard({"JONES", "ANN", "1 MAIN", "SPRINGFIELD", "IL", "62704", "OLD", "555", "666"});
  Answer({"adams"});
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  const std::vector<CardRecord> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0], MakeCard({"ADAMS"}));
}

TEST_F(CardFormsTest, CreateScreenAsksTheNinePromptsOnRowsSixToFourteen) {
  Answer({});
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  const char* prompts[] = {"      Last Name: ", "     First Name: ", " Street Address: ",
                           "           City: ", "State (2 Chars): ", "       Zip Code: ",
                           "Comments, Codes: ", "        Phone #1 ", "        Phone #2 "};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Text(6 + i, 1, 17), prompts[i]) << "row " << 6 + i;
  EXPECT_EQ(AttrAt(6, 1), 0x0A);
  EXPECT_EQ(Text(5), std::string(80, ' '));
}

TEST_F(CardFormsTest, EditWithEnterOnEveryPromptWritesTheCardBackUnchanged) {
  const CardRecord jones = Add({"JONES", "ANN", "1 MAIN", "SPRINGFIELD", "IL", "62704", "AUNT", "555-0101", "555-0102"});
  Add({"ADAMS"});
  run.store.SetIndex("Names");
  run.store.SeekAtLeast("JONES");
  Answer({});
  bool updatedShown = false;
  host.Check([&](const Frame&) { updatedShown = FrameRow(Now(), 24).starts_with("File Updated"); });
  host.After(2000).Check([](const Frame&) {});  // keeps the script alive past the pause
  ASSERT_TRUE(Do([&] { EditCard(run); }));
  EXPECT_TRUE(updatedShown);
  EXPECT_EQ(Text(24, 1, 12), "File Updated");
  EXPECT_EQ(AttrAt(24, 1), 0x0A);
  EXPECT_EQ(Text(14, 1, 29), " Press <Enter> for NO CHANGE ");
  EXPECT_EQ(AttrAt(14, 1), 0x74);
  EXPECT_EQ(Text(15, 1, 17), "      Last Name: ");
  EXPECT_EQ(Text(23, 1, 17), "        Phone #2 ");
  EXPECT_EQ(Text(4, 37, 20), Padded("JONES", 20));  // the card view above the form
  const std::vector<CardRecord> cards = Cards();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[1], jones);
  EXPECT_EQ(run.CardBuffer, jones);
}

TEST_F(CardFormsTest, EditChangesOnlyTheFieldsAnswered) {
  Add({"JONES", "ANN", "1 MAIN", "SPRINGFIELD", "IL", "62704", "AUNT", "555-0101", "555-0102"});
  run.store.SetIndex("Names");
  run.store.MoveFirst();
  Answer({"", "", "", "", "", "", " ", "", "555-9999"});
  host.After(2000).Check([](const Frame&) {});
  ASSERT_TRUE(Do([&] { EditCard(run); }));
  const std::vector<CardRecord> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0], MakeCard({"JONES", "ANN", "1 MAIN", "SPRINGFIELD", "IL", "62704", "", "555-0101", "555-9999"}));
}

TEST_F(CardFormsTest, UpdatedPauseEndsAtAKeyAndLeavesTheKey) {
  Add({"JONES"});
  run.store.SetIndex("Names");
  run.store.MoveFirst();
  Answer({});
  host.Key('q');
  ASSERT_TRUE(Do([&] { EditCard(run); }));
  EXPECT_LT(host.NowMs(), 1000);
  EXPECT_EQ(pc.keyboard.InKey(), "q");
}

// Without a current card the edit would have changed nothing and still said "File Updated".
TEST_F(CardFormsTest, EditWithoutACurrentCardSaysSoAndEditsNothing) {
  Add({"ADAMS"});
  Add({"BAKER"});
  run.store.SetIndex("Names");
  run.store.MoveLast();
  run.store.MoveNext();  // the end state, as after a browse to the end
  run.CardBuffer = MakeCard({"BAKER"});
  bool told = false;
  host.Check([&](const Frame&) { told = FrameHas(Now(), "There is no current card"); });
  host.After(100).Key('x');
  ASSERT_TRUE(Do([&] { EditCard(run); }));
  EXPECT_TRUE(told);
  EXPECT_FALSE(ScreenHas("File Updated"));
  EXPECT_FALSE(ScreenHas("NO CHANGE"));
  EXPECT_TRUE(host.ScriptDone());  // the one key dismissed the notice; no prompt read anything
  EXPECT_EQ(Cards().size(), 2u);
}

// A second program holds the card file's write lock, so no write gets through: the card typed must
// not be reported as written, and it stays in CardBuffer.
class LockedFileTest : public CardFormsTest {
 protected:
  void LockTheFile() {
    run.store.CloseStore();
    pc.store.SetBusyTimeout(20);
    std::string error;
    ASSERT_EQ(OpenCardFile(run.store, &error), StoreResult::Ok) << error;
    ASSERT_EQ(sqlite3_open("Listings.dat", &other_), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void Unlock() {
    if (other_ == nullptr) return;
    sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other_);
    other_ = nullptr;
  }
  ~LockedFileTest() override { Unlock(); }

  sqlite3* other_ = nullptr;
};

TEST_F(LockedFileTest, CreateThatDoesNotReachTheDiskIsReported) {
  LockTheFile();
  Answer({"smith"});
  std::string notice;
  NoteScreen(notice);
  host.After(100).Key(' ');  // read once the box is up
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  EXPECT_NE(notice.find("The card was NOT saved"), std::string::npos) << notice;
  EXPECT_NE(notice.find("NOT saved: another program"), std::string::npos) << notice;  // busy, not failed
  EXPECT_TRUE(host.ScriptDone());
  EXPECT_EQ(run.CardBuffer, MakeCard({"SMITH"}));
  Unlock();
  EXPECT_TRUE(Cards().empty());
}

TEST_F(LockedFileTest, EditThatDoesNotReachTheDiskIsNotFollowedByFileUpdated) {
  Add({"JONES", "ANN"});
  LockTheFile();
  run.store.SetIndex("Names");
  run.store.MoveFirst();
  Answer({"", "beth"});
  std::string notice;
  NoteScreen(notice);
  host.After(100).Key(' ');  // read once the box is up
  ASSERT_TRUE(Do([&] { EditCard(run); }));
  EXPECT_NE(notice.find("The card was NOT saved"), std::string::npos) << notice;
  EXPECT_FALSE(ScreenHas("File Updated"));
  EXPECT_TRUE(host.ScriptDone());
  EXPECT_EQ(run.CardBuffer, MakeCard({"JONES", "BETH"}));
  Unlock();
  EXPECT_EQ(Cards(), std::vector<CardRecord>{MakeCard({"JONES", "ANN"})});
}

// Enter pressed again while the write waits for the other program is no answer to the box that
// follows: the box stays until a key is pressed once it is up.
TEST_F(LockedFileTest, AKeyPressedWhileTheWriteWaitsDoesNotTakeTheBoxAway) {
  LockTheFile();
  Answer({"smith"});
  host.Enter();
  std::string notice;
  NoteScreen(notice, 1000);
  host.Key(' ');
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  EXPECT_NE(notice.find("The card was NOT saved"), std::string::npos) << notice;
  EXPECT_TRUE(host.ScriptDone());
}

// Trying again does not mean typing again: the next Create shows the card that was not saved in
// the card view, Enter keeps each answer, and once it is saved Create starts blank again.
TEST_F(LockedFileTest, ACreateThatWasNotSavedIsOfferedAtTheNextCreate) {
  LockTheFile();
  Answer({"smith", "ann", "1 main st", "springfield", "il", "62704", "friend", "555-0101", "555-0102"});
  std::string notice;
  NoteScreen(notice);
  host.After(100).Key(' ');
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  EXPECT_NE(notice.find("NOT saved: another program"), std::string::npos) << notice;
  EXPECT_NE(notice.find("is kept: choose Create again"), std::string::npos) << notice;  // the box's text wraps
  Unlock();
  const CardRecord typed =
      MakeCard({"SMITH", "ANN", "1 MAIN ST", "SPRINGFIELD", "IL", "62704", "FRIEND", "555-0101", "555-0102"});
  std::string offered;
  NoteScreen(offered);
  Answer({});
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  EXPECT_NE(offered.find("The card that was NOT saved, as you typed it"), std::string::npos) << offered;
  EXPECT_NE(offered.find(typed[CITY]), std::string::npos) << offered;
  EXPECT_NE(offered.find("Press <Enter> for NO CHANGE"), std::string::npos) << offered;
  EXPECT_EQ(Cards(), std::vector<CardRecord>{typed});
  Answer({"jones"});
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  EXPECT_EQ(run.CardBuffer, MakeCard({"JONES"}));
  EXPECT_EQ(Cards().size(), 2u);
}

// The next Edit of the same card shows the answers typed for it; Enter keeps them.
TEST_F(LockedFileTest, AnEditThatWasNotSavedIsOfferedAtTheNextEditOfThatCard) {
  Add({"JONES", "ANN"});
  LockTheFile();
  run.store.SetIndex("Names");
  run.store.MoveFirst();
  Answer({"", "beth"});
  std::string notice;
  NoteScreen(notice);
  host.After(100).Key(' ');
  ASSERT_TRUE(Do([&] { EditCard(run); }));
  EXPECT_NE(notice.find("is kept: choose Edit again"), std::string::npos) << notice;
  Unlock();
  std::string offered;
  NoteScreen(offered);
  Answer({});
  host.After(2000).Check([](const Frame&) {});  // past the pause after "File Updated"
  ASSERT_TRUE(Do([&] { EditCard(run); }));
  EXPECT_NE(offered.find("The card that was NOT saved, as you typed it"), std::string::npos) << offered;
  EXPECT_NE(offered.find("BETH"), std::string::npos) << offered;
  EXPECT_TRUE(ScreenHas("File Updated"));
  EXPECT_EQ(Cards(), std::vector<CardRecord>{MakeCard({"JONES", "BETH"})});
}

// A card another program changed since is shown as it now is: the old answers would undo that change.
TEST_F(LockedFileTest, AnEditNotSavedIsNotOfferedOverAChangeMadeSince) {
  Add({"JONES", "ANN"});
  LockTheFile();
  run.store.SetIndex("Names");
  run.store.MoveFirst();
  Answer({"", "beth"});
  host.After(100).Key(' ');
  ASSERT_TRUE(Do([&] { EditCard(run); }));
  Unlock();
  ASSERT_EQ(run.store.Update(MakeCard({"JONES", "CAROL"})), StoreResult::Ok);
  std::string shown;
  NoteScreen(shown);
  Answer({});
  host.After(2000).Check([](const Frame&) {});
  ASSERT_TRUE(Do([&] { EditCard(run); }));
  EXPECT_EQ(shown.find("NOT saved"), std::string::npos) << shown;
  EXPECT_EQ(Cards(), std::vector<CardRecord>{MakeCard({"JONES", "CAROL"})});
}

// The card file may be read but not written. The tests run as any user, root included, so the file
// is made immutable (which binds root too) rather than merely unwritable.
class ReadOnlyFileTest : public CardFormsTest {
 protected:
  // False when this file system or user cannot make a file immutable.
  bool MakeReadOnly() {
    run.store.CloseStore();
    if (!SetImmutable(true)) return false;
    immutable_ = true;
    std::string error;
    EXPECT_EQ(OpenCardFile(run.store, &error), StoreResult::Ok) << error;
    EXPECT_TRUE(run.store.ReadOnly());
    return true;
  }
  ~ReadOnlyFileTest() override {
    run.store.CloseStore();
    if (immutable_) SetImmutable(false);  // so that the directory can be removed
  }
  static bool SetImmutable(bool on) {
    const int fd = open("Listings.dat", O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
  }

  bool immutable_ = false;
};

TEST_F(ReadOnlyFileTest, CreateOnAReadOnlyFileSaysSoAndKeepsTheTypedCard) {
  Add({"ADAMS"});
  if (!MakeReadOnly()) GTEST_SKIP() << "cannot make a file immutable here";
  Answer({"smith", "ann"});
  std::string notice;
  NoteScreen(notice);
  host.After(100).Key(' ');  // read once the box is up
  ASSERT_TRUE(Do([&] { CreateCard(run); }));
  EXPECT_NE(notice.find("The card was NOT saved: the card file is"), std::string::npos) << notice;
  EXPECT_NE(notice.find("read-only."), std::string::npos) << notice;
  EXPECT_EQ(run.CardBuffer, MakeCard({"SMITH", "ANN"}));
  EXPECT_EQ(Cards(), std::vector<CardRecord>{MakeCard({"ADAMS"})});
}

TEST_F(ReadOnlyFileTest, EditOnAReadOnlyFileIsNotReportedAsUpdated) {
  Add({"ADAMS"});
  if (!MakeReadOnly()) GTEST_SKIP() << "cannot make a file immutable here";
  run.store.SetIndex("Names");
  run.store.MoveFirst();
  Answer({"", "ann"});
  std::string notice;
  NoteScreen(notice);
  host.After(100).Key(' ');  // read once the box is up
  ASSERT_TRUE(Do([&] { EditCard(run); }));
  EXPECT_NE(notice.find("read-only."), std::string::npos) << notice;
  EXPECT_EQ(notice.find("File Updated"), std::string::npos);
  EXPECT_FALSE(ScreenHas("File Updated"));
  EXPECT_EQ(run.CardBuffer, MakeCard({"ADAMS", "ANN"}));
  EXPECT_EQ(Cards(), std::vector<CardRecord>{MakeCard({"ADAMS"})});
}

}  // namespace
}  // namespace corvane::testing
