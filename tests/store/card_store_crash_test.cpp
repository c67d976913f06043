// A writer killed with SIGKILL at random moments, many times over one card file: every card it
// reported written is there afterwards, and the engine finds the file sound.
#include <random>
#include <set>
#include <thread>

#include "store/card_store_process.h"
#include "store/card_store_test_support.h"

namespace corvane::testing {
namespace {

TEST(CardStoreCrash, EveryCardReportedWrittenSurvivesAKill) {
  TempFolder folder;
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int> delayMs(0, 60);
  std::set<long> acknowledged;
  long next = 0;
  for (int round = 0; round < 40; ++round) {
    {
      Child writer({HelperPath("store_writer"), folder.File(kCardFileName), std::to_string(next)});
      // Once it is writing (however slow the machine is to start it), at a random moment.
      auto first = writer.ReadLine();
      ASSERT_TRUE(first.has_value()) << "round " << round << ": the writer did not start";
      acknowledged.insert(std::stol(*first));
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
      writer.Kill();
      while (auto line = writer.ReadLine()) acknowledged.insert(std::stol(*line));
      ASSERT_EQ(writer.Wait(), 128 + SIGKILL);  // it never stops by itself
    }
    next += 100000;

    OpenedStore s;
    std::string error;
    ASSERT_EQ(OpenCardFile(s.store, &error, folder.File(kCardFileName)), StoreResult::Ok) << "round " << round << ": " << error;
    ASSERT_EQ(s.table.IntegrityCheck(), "ok") << "round " << round;
    ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
    for (long n : acknowledged) {
      std::string name = "CARD" + std::to_string(n);
      s.store.SeekAtLeast(name + " ");
      CardRecord card;
      ASSERT_EQ(s.store.Retrieve(card), StoreResult::Ok) << name;
      ASSERT_EQ(card[HEADING1], Padded(name, 20)) << "round " << round;
    }
    // A card may be on disk and not reported yet, never the other way round.
    ASSERT_GE(s.store.CardCount(), static_cast<std::int32_t>(acknowledged.size()));
  }
  EXPECT_GT(acknowledged.size(), 40u);  // the writer did get to write, round after round
}

// Two writers on one file at once, both killed: the file is sound and holds every reported card.
TEST(CardStoreCrash, TwoWritersAtOnceLeaveASoundFile) {
  TempFolder folder;
  {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  }
  std::set<long> acknowledged;
  for (int round = 0; round < 5; ++round) {
    // Each pauses a little between its cards, as a user does: a writer that never lets go of the
    // file could keep the other waiting past the busy timeout.
    Child first({HelperPath("store_writer"), folder.File(kCardFileName), std::to_string(round * 2'000'000), "2"});
    Child second({HelperPath("store_writer"), folder.File(kCardFileName), std::to_string(round * 2'000'000 + 1'000'000), "2"});
    for (Child* writer : {&first, &second})
      if (auto line = writer->ReadLine()) acknowledged.insert(std::stol(*line));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.Kill();
    second.Kill();
    for (Child* writer : {&first, &second}) {
      while (auto line = writer->ReadLine()) acknowledged.insert(std::stol(*line));
      // Killed; or it waited for the other's lock past the busy timeout, was told its card was not
      // written, and stopped (status 3): an honest failure, and nothing acknowledged for it.
      const int status = writer->Wait();
      ASSERT_TRUE(status == 128 + SIGKILL || status == 3) << status;
    }
  }
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  ASSERT_EQ(s.table.IntegrityCheck(), "ok");
  ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
  for (long n : acknowledged) {
    s.store.SeekAtLeast("CARD" + std::to_string(n) + " ");
    CardRecord card;
    ASSERT_EQ(s.store.Retrieve(card), StoreResult::Ok);
    ASSERT_EQ(card[HEADING1], Padded("CARD" + std::to_string(n), 20));
  }
  EXPECT_GE(s.store.CardCount(), static_cast<std::int32_t>(acknowledged.size()));
  EXPECT_GE(acknowledged.size(), 5u);
}

}  // namespace
}  // namespace corvane::testing
