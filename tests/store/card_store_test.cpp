// The card store's operations on a real file: first and second start, positions, the comparison
// rules of look-up, the fields' widths, the code page round trip and the kept count.
#include <cstdio>
#include <memory>

#include "store/card_store_test_support.h"

namespace corvane::testing {
namespace {

class CardStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(OpenCardFile(s.store, &error, folder.File(kCardFileName)), StoreResult::Ok) << error;
  }
  void Add(const std::vector<std::string>& values) { ASSERT_EQ(s.store.Insert(Card(values)), StoreResult::Ok); }
  std::string LastName() {
    CardRecord card;
    EXPECT_EQ(s.store.Retrieve(card), StoreResult::Ok);
    return card[HEADING1];
  }
  // The last names from the current position on, up to the end.
  std::vector<std::string> RestOfNames() {
    std::vector<std::string> names;
    while (!s.store.AtEnd()) {
      names.push_back(LastName());
      s.store.MoveNext();
    }
    return names;
  }

  TempFolder folder;
  OpenedStore s;
};

TEST_F(CardStoreTest, FirstStartCreatesTheFileTheTableAndTheNineIndexes) {
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.File(kCardFileName)));
  EXPECT_EQ(s.store.CardCount(), 0);
  EXPECT_FALSE(s.store.ReadOnly());
  EXPECT_EQ(s.store.CurrentIndex(), "");  // no index is current until one is set
  for (const CardField& f : kCardFields) {
    EXPECT_EQ(s.store.CreateIndex(f.index, f.indexColumn, false), StoreResult::Exists) << f.index;
    EXPECT_EQ(s.store.SetIndex(f.index), StoreResult::Ok) << f.index;
    EXPECT_EQ(s.store.CurrentIndex(), f.index);
  }
}

// Every card under every index, in index order: what a second start must leave as it was.
std::vector<std::string> WalkAllIndexes(CardStore& store) {
  std::vector<std::string> seen;
  for (const CardField& f : kCardFields) {
    EXPECT_EQ(store.SetIndex(f.index), StoreResult::Ok);
    CardRecord card;
    for (store.MoveFirst(); !store.AtEnd(); store.MoveNext()) {
      EXPECT_EQ(store.Retrieve(card), StoreResult::Ok);
      std::string all = f.index;
      for (const std::string& field : card.fields) all += "|" + field;
      seen.push_back(all);
    }
  }
  return seen;
}

TEST_F(CardStoreTest, SecondStartKeepsCardsAndIndexes) {
  Add({"SMITH", "JOHN", "1 MAIN ST", "SPRINGFIELD", "IL", "62701", "FRIEND", "555-1234", "555-9876"});
  Add({"JONES", "MARY", "9 ELM ST", "", "", "", "", "", "555-0000"});
  Add({"ADAMS", "MARY"});
  const std::vector<std::string> before = WalkAllIndexes(s.store);
  s.store.CloseStore();

  for (int start = 2; start <= 3; ++start) {
    OpenedStore again;
    std::string error;
    ASSERT_EQ(OpenCardFile(again.store, &error, folder.File(kCardFileName)), StoreResult::Ok) << error;
    for (const CardField& f : kCardFields)
      EXPECT_EQ(again.store.CreateIndex(f.index, f.indexColumn, false), StoreResult::Exists);
    EXPECT_EQ(again.store.CardCount(), 3);
    EXPECT_EQ(WalkAllIndexes(again.store), before) << "start " << start;
    EXPECT_EQ(again.table.IntegrityCheck(), "ok");
  }
  // At rest the card file is one plain file again.
  EXPECT_FALSE(std::filesystem::exists(folder.File(kCardFileName) + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(folder.File(kCardFileName) + "-shm"));
}

TEST_F(CardStoreTest, EmptyTableGivesTheEndStateAfterEveryMoveAndKeepsTheBuffer) {
  const CardRecord kept = Card({"KEPT", "CARD"});
  struct Move {
    const char* name;
    void (*run)(CardStore&);
  };
  const Move moves[] = {
      {"MoveFirst", [](CardStore& st) { st.MoveFirst(); }},
      {"MoveLast", [](CardStore& st) { st.MoveLast(); }},
      {"MoveNext", [](CardStore& st) { st.MoveNext(); }},
      {"MovePrevious", [](CardStore& st) { st.MovePrevious(); }},
      {"SeekAtLeast empty", [](CardStore& st) { st.SeekAtLeast(""); }},
      {"SeekAtLeast A", [](CardStore& st) { st.SeekAtLeast("A"); }},
  };
  for (const char* index : {"Names", "Ph2"}) {
    ASSERT_EQ(s.store.SetIndex(index), StoreResult::Ok);
    for (const Move& m : moves) {
      m.run(s.store);
      EXPECT_TRUE(s.store.AtEnd()) << index << " " << m.name;
      CardRecord buffer = kept;
      EXPECT_EQ(s.store.Retrieve(buffer), StoreResult::NoCurrentCard) << m.name;
      EXPECT_EQ(buffer, kept) << m.name;
      EXPECT_EQ(s.store.Update(buffer), StoreResult::NoCurrentCard) << m.name;
    }
  }
  EXPECT_EQ(s.store.CardCount(), 0);
}

TEST_F(CardStoreTest, EqualLastNamesAreAllVisitedInInsertionOrderBothWays) {
  Add({"SMITH", "ANN"});
  Add({"BROWN", "BOB"});
  Add({"SMITH", "CAROL"});
  Add({"SMITH", "ANN"});
  ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
  s.store.SeekAtLeast("SMITH");
  std::vector<std::string> firsts;
  CardRecord card;
  for (; !s.store.AtEnd(); s.store.MoveNext()) {
    ASSERT_EQ(s.store.Retrieve(card), StoreResult::Ok);
    firsts.push_back(card[HEADING2].substr(0, 5));
  }
  EXPECT_EQ(firsts, (std::vector<std::string>{"ANN  ", "CAROL", "ANN  "}));
  std::vector<std::string> back;
  for (s.store.MovePrevious(); s.store.Retrieve(card) == StoreResult::Ok && card[HEADING1] != Padded("BROWN", 20);
       s.store.MovePrevious())
    back.push_back(card[HEADING2].substr(0, 5));
  EXPECT_EQ(back, (std::vector<std::string>{"ANN  ", "CAROL", "ANN  "}));
  // Under the first-name index the two ANNs are one run.
  ASSERT_EQ(s.store.SetIndex("Names2"), StoreResult::Ok);
  s.store.SeekAtLeast("ANN");
  std::vector<std::string> lasts = RestOfNames();
  EXPECT_EQ(lasts, (std::vector<std::string>{Padded("SMITH", 20), Padded("SMITH", 20), Padded("BROWN", 20), Padded("SMITH", 20)}));
}

TEST_F(CardStoreTest, SeekComparesTheKeyWithTheBlankPaddedValue) {
  for (const char* name : {"SMITHE", "SMIT", "SMITH", "SMITHSON", "SMYTHE", "ADAMS"}) Add({name});
  ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
  struct Case {
    const char* key;
    const char* found;  // nullptr: the end state
  } cases[] = {
      {"", "ADAMS"},          // the empty key: the first card
      {"SMITH", "SMITH"},     // a prefix sorts first: SMITH before SMITHE
      {"SMITH ", "SMITH"},    // the blank matches the padding of SMITH ...
      {"SMITHE", "SMITHE"},   // ... but SMITHE only from its own key on
      {"SMITHF", "SMITHSON"},
      {"SMIT ", "SMIT"},
      {"SMITHSON            X", "SMYTHE"},  // longer than the field
      {"Z", nullptr},
      {"a", nullptr},         // lower case sorts after upper case
  };
  for (const Case& c : cases) {
    s.store.SeekAtLeast(c.key);
    if (c.found == nullptr) {
      EXPECT_TRUE(s.store.AtEnd()) << c.key;
    } else {
      ASSERT_FALSE(s.store.AtEnd()) << c.key;
      EXPECT_EQ(LastName(), Padded(c.found, 20)) << c.key;
    }
  }
  // The cards that begin with a key follow the seek up to the first that does not.
  s.store.SeekAtLeast("SMITH");
  std::vector<std::string> run = RestOfNames();
  EXPECT_EQ(run, (std::vector<std::string>{Padded("SMITH", 20), Padded("SMITHE", 20), Padded("SMITHSON", 20),
                                           Padded("SMYTHE", 20)}));
}

TEST_F(CardStoreTest, PositionsBeforeTheFirstAndPastTheLast) {
  Add({"A"});
  Add({"B"});
  ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
  s.store.MoveFirst();
  s.store.MovePrevious();  // before the first: no card, not the end
  EXPECT_FALSE(s.store.AtEnd());
  CardRecord card;
  EXPECT_EQ(s.store.Retrieve(card), StoreResult::NoCurrentCard);
  s.store.MovePrevious();  // stays before the first
  EXPECT_FALSE(s.store.AtEnd());
  s.store.MoveNext();
  EXPECT_EQ(LastName(), Padded("A", 20));
  s.store.MoveLast();
  EXPECT_EQ(LastName(), Padded("B", 20));
  s.store.MoveNext();
  EXPECT_TRUE(s.store.AtEnd());
  s.store.MoveNext();  // stays at the end
  EXPECT_TRUE(s.store.AtEnd());
  s.store.MovePrevious();  // back to the last card
  EXPECT_EQ(LastName(), Padded("B", 20));
}

TEST_F(CardStoreTest, FieldsAreCutAtTheirWidths) {
  Add({"ABCDEFGHIJKLMNOPQRSTUVWXY", "", "", "", "ILL", "1234567890123", "", "123456789012345678", ""});
  ASSERT_EQ(s.store.SetIndex("Area"), StoreResult::Ok);
  s.store.SeekAtLeast("IL");
  CardRecord card;
  ASSERT_EQ(s.store.Retrieve(card), StoreResult::Ok);
  EXPECT_EQ(card[HEADING1], "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(card[STATE], "IL");
  EXPECT_EQ(card[ZIP], "1234567890");
  EXPECT_EQ(card[PHONE1], "12345678901234");
  EXPECT_EQ(card[HEADING2], Padded("", 20));
}

TEST_F(CardStoreTest, AllTwoHundredFiftySixCodesComeBackByteForByte) {
  // Every code at the start of a last name, and every code inside the fields of a few cards.
  for (int code = 0; code < 256; ++code) Add({std::string(1, static_cast<char>(code)) + "X"});
  std::vector<CardRecord> cards;
  for (int first = 0; first < 256; first += 140) {
    std::string all;
    for (int i = 0; i < 140; ++i) all += static_cast<char>((first + i) % 256);
    CardRecord card;
    std::size_t at = 0;
    for (int f = 0; f < 9; ++f) {
      card.Set(f, all.substr(at, static_cast<std::size_t>(kCardFields[static_cast<std::size_t>(f)].width)));
      at += static_cast<std::size_t>(kCardFields[static_cast<std::size_t>(f)].width);
    }
    ASSERT_EQ(s.store.Insert(card), StoreResult::Ok);
    cards.push_back(card);
  }
  s.store.CloseStore();
  OpenedStore again;
  ASSERT_EQ(OpenCardFile(again.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  ASSERT_EQ(again.store.SetIndex("Names"), StoreResult::Ok);
  for (int code = 0; code < 256; ++code) {
    std::string key(1, static_cast<char>(code));
    again.store.SeekAtLeast(key + "X");
    CardRecord card;
    ASSERT_EQ(again.store.Retrieve(card), StoreResult::Ok) << code;
    EXPECT_EQ(card[HEADING1], Padded(key + "X", 20)) << code;
  }
  for (const CardRecord& expected : cards) {
    again.store.SeekAtLeast(expected[HEADING1]);
    CardRecord card;
    ASSERT_EQ(again.store.Retrieve(card), StoreResult::Ok);
    EXPECT_EQ(card, expected);
  }
}

TEST_F(CardStoreTest, SetIndexTakesOnlyTheNineNames) {
  ASSERT_EQ(s.store.SetIndex("Town"), StoreResult::Ok);
  for (const char* name : {"", "names", "Name", "NAMES", "sqlite_autoindex", "Names\"; DROP TABLE Name; --", "Town "})
    EXPECT_EQ(s.store.SetIndex(name), StoreResult::Failed) << name;
  EXPECT_EQ(s.store.CurrentIndex(), "Town");
  // An index the file has besides the nine is not the system's either.
  EXPECT_EQ(s.store.CreateIndex("Extra", "City", false), StoreResult::Ok);
  EXPECT_EQ(s.store.SetIndex("Extra"), StoreResult::Failed);
  EXPECT_EQ(s.store.CreateIndex("Names", "Heading2", false), StoreResult::Exists);
}

TEST_F(CardStoreTest, InsertMakesTheNewCardCurrentAndUpdateReplacesIt) {
  Add({"MILLER", "A"});
  ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
  ASSERT_EQ(s.store.Insert(Card({"BAKER", "B"})), StoreResult::Ok);
  EXPECT_EQ(LastName(), Padded("BAKER", 20));
  ASSERT_EQ(s.store.Update(Card({"WALKER", "B"})), StoreResult::Ok);
  EXPECT_EQ(LastName(), Padded("WALKER", 20));
  // The moves go on from the card's new place: MILLER came after BAKER, but nothing after WALKER.
  s.store.MoveNext();
  EXPECT_TRUE(s.store.AtEnd());
  s.store.MovePrevious();
  EXPECT_EQ(LastName(), Padded("WALKER", 20));
  s.store.MovePrevious();
  EXPECT_EQ(LastName(), Padded("MILLER", 20));
  EXPECT_EQ(s.store.CardCount(), 2);
  s.store.MoveFirst();
  EXPECT_EQ(RestOfNames(), (std::vector<std::string>{Padded("MILLER", 20), Padded("WALKER", 20)}));
}

TEST_F(CardStoreTest, SetIndexKeepsTheCurrentCard) {
  Add({"B", "Y"});
  Add({"A", "Z"});
  Add({"C", "X"});
  ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
  s.store.SeekAtLeast("B");
  ASSERT_EQ(s.store.SetIndex("Names2"), StoreResult::Ok);
  EXPECT_EQ(LastName(), Padded("B", 20));
  s.store.MoveNext();  // Y is followed by Z
  EXPECT_EQ(LastName(), Padded("A", 20));
}

TEST_F(CardStoreTest, CardCountFollowsAnotherConnectionsInserts) {
  Add({"ONE"});
  EXPECT_EQ(s.store.CardCount(), 1);
  OpenedStore other;
  ASSERT_EQ(OpenCardFile(other.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  EXPECT_EQ(other.store.CardCount(), 1);
  ASSERT_EQ(other.store.Insert(Card({"TWO"})), StoreResult::Ok);
  ASSERT_EQ(other.store.Insert(Card({"THREE"})), StoreResult::Ok);
  EXPECT_EQ(s.store.CardCount(), 3);
  Add({"FOUR"});
  EXPECT_EQ(s.store.CardCount(), 4);
  EXPECT_EQ(other.store.CardCount(), 4);
  // One closes while the other works on; the last to close leaves one plain file.
  s.store.CloseStore();
  ASSERT_EQ(other.store.Insert(Card({"FIVE"})), StoreResult::Ok);
  EXPECT_EQ(other.store.CardCount(), 5);
  other.store.CloseStore();
  EXPECT_FALSE(std::filesystem::exists(folder.File(kCardFileName) + "-wal"));
  OpenedStore last;
  ASSERT_EQ(OpenCardFile(last.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  EXPECT_EQ(last.store.CardCount(), 5);
}

// Reads may run on a view of the file a few milliseconds old, but never past a count: the main
// menu counts the cards whenever it is drawn, so what another program wrote meanwhile is found by
// the next seek and met by a walk that is under way.
TEST_F(CardStoreTest, AnotherProgramsCardsAreFoundOnceTheCardsAreCounted) {
  Add({"ADAMS"});
  Add({"MILLER"});
  ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
  s.store.MoveFirst();  // a walk under way, on ADAMS
  EXPECT_EQ(LastName(), Padded("ADAMS", 20));
  OpenedStore other;
  ASSERT_EQ(OpenCardFile(other.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  ASSERT_EQ(other.store.Insert(Card({"BAKER"})), StoreResult::Ok);
  ASSERT_EQ(other.store.SetIndex("Names"), StoreResult::Ok);
  other.store.SeekAtLeast("MILLER");
  ASSERT_EQ(other.store.Update(Card({"MILLER", "CHANGED"})), StoreResult::Ok);

  EXPECT_EQ(s.store.CardCount(), 3);
  s.store.MoveNext();
  EXPECT_EQ(LastName(), Padded("BAKER", 20));
  s.store.MoveNext();
  CardRecord card;
  ASSERT_EQ(s.store.Retrieve(card), StoreResult::Ok);
  EXPECT_EQ(card, Card({"MILLER", "CHANGED"}));
  s.store.SeekAtLeast("BAKER");
  EXPECT_EQ(LastName(), Padded("BAKER", 20));
  // And what this store writes, the other sees at once.
  Add({"CARTER"});
  EXPECT_EQ(other.store.CardCount(), 4);
  other.store.SeekAtLeast("C");
  ASSERT_EQ(other.store.Retrieve(card), StoreResult::Ok);
  EXPECT_EQ(card[HEADING1], Padded("CARTER", 20));
}

TEST(CardStoreClosed, OperationsOnAStoreThatIsNotOpenFailWithoutHarm) {
  OpenedStore s;
  CardRecord buffer = Card({"KEPT"});
  EXPECT_FALSE(s.store.IsOpen());
  EXPECT_EQ(s.store.SetIndex("Names"), StoreResult::NotOpen);
  EXPECT_EQ(s.store.CreateIndex("Names", "Heading1", false), StoreResult::NotOpen);
  s.store.MoveFirst();
  s.store.MoveNext();
  s.store.SeekAtLeast("A");
  EXPECT_EQ(s.store.Retrieve(buffer), StoreResult::NotOpen);
  EXPECT_EQ(buffer, Card({"KEPT"}));
  EXPECT_EQ(s.store.Insert(buffer), StoreResult::NotOpen);
  EXPECT_EQ(s.store.Update(buffer), StoreResult::NotOpen);
  EXPECT_EQ(s.store.CardCount(), 0);
  s.store.CloseStore();
}

TEST(CardRecordTest, SetCutsAndPadsAndClearBlanks) {
  CardRecord card;
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(card[static_cast<int>(i)], std::string(static_cast<std::size_t>(kCardFields[i].width), ' '));
  card.Set(STATE, "TEXAS");
  EXPECT_EQ(card[STATE], "TE");
  card.Set(ZIP, "7");
  EXPECT_EQ(card[ZIP], "7         ");
  card.Set(42, "ignored");
  card.Clear();
  EXPECT_EQ(card, CardRecord());
}

// The file is the user's: the sqlite3 tool shows the cards as they are, in UTF-8.
TEST_F(CardStoreTest, TheSqliteToolShowsTheCards) {
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 tool";
  Add({"M\x9A" "LLER", "J\x82R\x8E" "ME"});  // MÜLLER JéRÄME
  Add({"SMITH"});
  s.store.CloseStore();
  std::string command = "sqlite3 '" + folder.File(kCardFileName) +
                        "' \"SELECT trim(HEADING1) || '|' || trim(HEADING2) FROM Name ORDER BY HEADING1; "
                        "SELECT count(*) FROM Name; PRAGMA integrity_check;\"";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, pipe.get())) out += buf;
  EXPECT_EQ(out, "MÜLLER|JéRÄME\nSMITH|\n2\nok\n");
}

}  // namespace
}  // namespace corvane::testing
