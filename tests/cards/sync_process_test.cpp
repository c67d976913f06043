// The built corvane-cards sync as a process: killed with SIGKILL at random moments while it carries
// changes both ways, run after run, and then one run that finishes: both sides end with exactly the
// cards they should hold, none lost, none doubled, every file whole.
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "cards/field_text.h"
#include "cards/sync_vcard.h"
#include "cards_test_support.h"
#include "store/card_store_process.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

std::string Joined(const CardRecord& card) {
  std::string all;
  for (const std::string& f : card.fields) all += std::string(Unpadded(f)) + "|";
  return all;
}

CardRecord Person(const std::string& prefix, int i) {
  return Card({prefix + std::to_string(i), "FIRST" + std::to_string(i % 40), std::to_string(i) + " MAIN ST", "TOWN",
               "IL", "62704", "", "555-" + std::to_string(1000 + i)});
}

class SyncKilled : public ::testing::Test {
 protected:
  std::string File() const { return folder.File(kCardFileName); }
  std::string Dir() const { return folder.File("contacts"); }

  // One run of the command; its status (128 + 9 when it was killed).
  int Run(std::chrono::milliseconds killAfter = std::chrono::milliseconds(-1)) {
    Child sync({"/bin/sh", "-c", "exec '" + CardsProgram() + "' --file '" + File() + "' sync '" + Dir() + "' 2>/dev/null"});
    if (killAfter.count() >= 0) {
      std::this_thread::sleep_for(killAfter);
      sync.Kill();
    }
    return sync.Wait();
  }

  std::multiset<std::string> Stored() const {
    std::multiset<std::string> cards;
    for (const CardRecord& c : StoredCards(File())) cards.insert(Joined(c));
    return cards;
  }
  // The cards of the folder's files; the UIDs, the files that are not one whole vCard and the
  // temporary files counted on the side.
  std::multiset<std::string> Files(std::set<std::string>* uids = nullptr, int* others = nullptr,
                                   int* temporaries = nullptr) const {
    std::multiset<std::string> cards;
    for (const auto& e : fs::directory_iterator(Dir())) {
      const std::string bytes = FileBytes(e.path().string());
      const std::string name = e.path().filename().string();
      if (name.rfind(".corvane-sync-", 0) == 0 && e.path().extension() == ".tmp") {
        if (temporaries) ++*temporaries;  // a staged file of a run that was killed before it put it in place
        continue;
      }
      VCardDocument d;
      if (e.path().extension() != ".vcf" || !d.Parse(bytes, nullptr)) {
        if (others) ++*others;
        continue;
      }
      if (uids) uids->insert(d.Uid());
      cards.insert(Joined(MapCard(bytes).value_or(CardRecord{})));
    }
    return cards;
  }

  TempFolder folder{"corvane-sync-kill"};
};

TEST_F(SyncKilled, KilledAtAnyMomentInBothDirectionsTheNextSyncConvergesWithNothingLostOrDoubled) {
  constexpr int kEach = 1500;
  std::multiset<std::string> expected;
  // Both sides in step to begin with: cards of ours, and files from elsewhere.
  {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
    ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(s.store.Insert(Person("OURS", i)), StoreResult::Ok);
    ASSERT_EQ(s.store.Commit(), StoreResult::Ok);
  }
  fs::create_directories(Dir());
  for (int i = 0; i < kEach; ++i) WriteFile(Dir() + "/theirs-" + std::to_string(i) + ".vcf", NewCardFile(Person("THEIRS", i), "theirs-" + std::to_string(i)));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Run(), kExitOk);
  const long wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(Stored().size(), 2u * kEach);

  // Then changes on both sides, none of them to the same card: in Corvane a card in five changed,
  // one in ten deleted and 500 new ones; in the folder the same for theirs.
  {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
    ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
    std::vector<std::pair<CardId, CardRecord>> ours;
    s.store.WalkCards("Names", "OURS", [&](CardId id, const CardRecord& card) {
      if (Unpadded(card[HEADING1]).rfind("OURS", 0) != 0) return false;
      ours.emplace_back(id, card);
      return true;
    });
    for (const auto& [id, card] : ours) {
      const int i = std::stoi(std::string(Unpadded(card[HEADING1])).substr(4));
      if (i % 10 == 3) {
        ASSERT_EQ(s.store.DeleteCard(id, card), StoreResult::Ok);
        continue;
      }
      CardRecord now = card;
      if (i % 5 == 1) {
        now.Set(PHONE2, "555-9" + std::to_string(i));
        ASSERT_EQ(s.store.UpdateCard(id, card, now), StoreResult::Ok);
      }
      expected.insert(Joined(now));
    }
    for (int i = 0; i < 500; ++i) {
      ASSERT_EQ(s.store.Insert(Person("NEWOURS", i)), StoreResult::Ok);
      expected.insert(Joined(Person("NEWOURS", i)));
    }
    ASSERT_EQ(s.store.Commit(), StoreResult::Ok);
  }
  for (int i = 0; i < kEach; ++i) {
    const std::string name = Dir() + "/theirs-" + std::to_string(i) + ".vcf";
    if (i % 10 == 3) {
      fs::remove(name);
      continue;
    }
    CardRecord card = Person("THEIRS", i);
    if (i % 5 == 1) {
      card.Set(COMMENTS, "CHANGED " + std::to_string(i));
      WriteFile(name + ".new", NewCardFile(card, "theirs-" + std::to_string(i)));
      fs::rename(name + ".new", name);
    }
    expected.insert(Joined(card));
  }
  for (int i = 0; i < 500; ++i) {
    WriteFile(Dir() + "/newtheirs-" + std::to_string(i) + ".vcf", NewCardFile(Person("NEWTHEIRS", i), "newtheirs-" + std::to_string(i)));
    expected.insert(Joined(Person("NEWTHEIRS", i)));
  }

  // The kills fall all over a sync as long as the first one, which wrote as many files.
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<long> delay(0, std::max<long>(wholeMs * 6 / 5, 10));
  int killed = 0;
  for (int round = 0; round < 12; ++round) {
    const int status = Run(std::chrono::milliseconds(delay(rng)));
    ASSERT_TRUE(status == 128 + SIGKILL || status == kExitOk) << "round " << round << ": " << status;
    killed += status == 128 + SIGKILL;
    // Whenever it stopped, both sides are whole: the card file checks out, every file is one vCard.
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok) << "round " << round;
    ASSERT_EQ(s.table.IntegrityCheck(), "ok") << "round " << round;
    s.store.CloseStore();
    int others = 0;
    Files(nullptr, &others);
    EXPECT_EQ(others, 0) << "round " << round << ": a file of the folder is not one whole vCard";
  }
  EXPECT_GT(killed, 0);

  ASSERT_EQ(Run(), kExitOk);
  EXPECT_EQ(Stored(), expected);
  std::set<std::string> uids;
  int others = 0, temporaries = 0;
  EXPECT_EQ(Files(&uids, &others, &temporaries), expected);
  EXPECT_EQ(uids.size(), expected.size());  // no UID in two files
  EXPECT_EQ(others, 0);
  EXPECT_EQ(temporaries, 0);  // the killed runs' are gone
  // And all is in step: another run has nothing to do.
  Child again({"/bin/sh", "-c", "exec '" + CardsProgram() + "' --file '" + File() + "' sync '" + Dir() + "' 2>&1"});
  const auto line = again.ReadLine();
  EXPECT_EQ(again.Wait(), kExitOk);
  ASSERT_TRUE(line.has_value());
  EXPECT_NE(line->find("to the folder 0 new, 0 changed, 0 deleted; to the cards 0 new, 0 changed, 0 deleted; 3,700 cards in step"),
            std::string::npos)
      << *line;
  EXPECT_EQ(expected.size(), 3700u);
}


// The sync beside the programs that write the same places while it runs: the full-screen program
// (here the store, as it writes) changing and making cards, and vdirsyncer (here a writer that
// renames new files over old ones, as it does) changing and adding files. Syncs run all the while;
// once the writers stop, a sync or two bring both sides to the same cards, and every last write of
// each writer is there: nothing a sync met half done was lost or overwritten.
TEST_F(SyncKilled, SyncsBesideTheFullScreenProgramAndVdirsyncerLoseNoWriteOfEither) {
  constexpr int kEach = 200;
  {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(s.store.Insert(Person("OURS", i)), StoreResult::Ok);
  }
  fs::create_directories(Dir());
  for (int i = 0; i < kEach; ++i)
    WriteFile(Dir() + "/theirs-" + std::to_string(i) + ".vcf", NewCardFile(Person("THEIRS", i), "theirs-" + std::to_string(i)));
  ASSERT_EQ(Run(), kExitOk);

  std::atomic<bool> writing{true};
  std::map<std::string, std::string> ours, theirs;  // last name: the last value each writer gave it
  std::thread program([&] {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
    s.store.SetIndex("Names");
    for (int n = 0; writing; ++n) {
      const std::string last = "OURS" + std::to_string(n * 7 % kEach);
      s.store.SeekAtLeast(last + " ");
      CardRecord card;
      if (s.store.Retrieve(card) == StoreResult::Ok && Unpadded(card[HEADING1]) == last) {
        card.Set(PHONE2, "555-" + std::to_string(n));
        if (s.store.Update(card) == StoreResult::Ok) ours[last] = "555-" + std::to_string(n);
      }
      if (n % 10 == 0 && s.store.Insert(Person("NEWOURS", n)) == StoreResult::Ok) ours["NEWOURS" + std::to_string(n)] = "";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::thread vdirsyncer([&] {
    for (int n = 0; writing; ++n) {
      const int i = n * 11 % kEach;
      CardRecord card = Person("THEIRS", i);
      card.Set(COMMENTS, "SEEN " + std::to_string(n));
      const std::string name = Dir() + "/theirs-" + std::to_string(i) + ".vcf";
      WriteFile(name + ".part", NewCardFile(card, "theirs-" + std::to_string(i)));
      fs::rename(name + ".part", name);
      theirs["THEIRS" + std::to_string(i)] = "SEEN " + std::to_string(n);
      if (n % 10 == 0) {
        WriteFile(Dir() + "/.new.part", NewCardFile(Person("NEWTHEIRS", n), "newtheirs-" + std::to_string(n)));
        fs::rename(Dir() + "/.new.part", Dir() + "/newtheirs-" + std::to_string(n) + ".vcf");
        theirs["NEWTHEIRS" + std::to_string(n)] = "";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int round = 0; round < 8; ++round) {
    const int status = Run();
    EXPECT_TRUE(status == kExitOk || status == kExitBusy) << "round " << round << ": " << status;
  }
  writing = false;
  program.join();
  vdirsyncer.join();
  int status = Run();
  if (status == kExitBusy) status = Run();
  ASSERT_EQ(status, kExitOk);
  ASSERT_EQ(Run(), kExitOk);

  const std::multiset<std::string> stored = Stored();
  EXPECT_EQ(Files(), stored);
  std::map<std::string, CardRecord> byName;
  for (const CardRecord& c : StoredCards(File())) byName[std::string(Unpadded(c[HEADING1]))] = c;
  EXPECT_EQ(byName.size(), stored.size());  // no card doubled
  for (const auto& [last, phone] : ours) {
    ASSERT_EQ(byName.count(last), 1u) << last;
    if (!phone.empty()) {
      EXPECT_EQ(Unpadded(byName[last][PHONE2]), phone) << last;
    }
  }
  for (const auto& [last, seen] : theirs) {
    ASSERT_EQ(byName.count(last), 1u) << last;
    if (!seen.empty()) {
      EXPECT_EQ(Unpadded(byName[last][COMMENTS]), seen) << last;
    }
  }
}

}  // namespace
}  // namespace corvane::testing
