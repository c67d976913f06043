// What the companion command's tests share: a card file in a temporary folder, the command run in
// this process on it (its standard output and error kept), the built program run as a child, the
// hand-made fixtures, and the cards a file holds in the order they were stored.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/cards_cli.h"
#include "store/card_store_test_support.h"
#include "platform/table_store.h"

namespace corvane::testing {

struct CommandResult {
  int status = -1;
  std::string out, err;
};

inline std::string FixturePath(const std::string& name) {
  return std::string(CORVANE_SOURCE_DIR) + "/tests/cards/fixtures/" + name;
}
inline std::string CardsProgram() { return std::string(CORVANE_BINARY_DIR) + "/corvane-cards"; }

// Runs corvane-cards in this process with the given arguments (after the program's name); input is
// its standard input; answer, when set, is what a user types at the terminal.
inline CommandResult RunCards(const std::vector<std::string>& args, const std::string& input = "",
                              const std::optional<std::string>& answer = std::nullopt,
                              std::string* asked = nullptr) {
  StringOutput out, err;
  char inputName[] = "/tmp/corvane-cards-input-XXXXXX";
  const int fd = mkstemp(inputName);
  if (fd < 0) return {};
  unlink(inputName);
  if (write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return {};
  lseek(fd, 0, SEEK_SET);
  CardsIo io{out, err, fd};
  if (answer) {
    io.ask = [&](const std::string& question) -> std::optional<std::string> {
      if (asked) *asked = question;
      return *answer;
    };
  }
  std::vector<const char*> argv{"corvane-cards"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  CommandResult result;
  result.status = CardsMain(static_cast<int>(argv.size()), argv.data(), io);
  result.out = out.Text();
  result.err = err.Text();
  close(fd);
  return result;
}

// The cards of a card file in the order they were stored.
inline std::vector<CardRecord> StoredCards(const std::string& file) {
  OpenedStore s;
  std::vector<CardRecord> cards;
  if (OpenCardFile(s.store, nullptr, file) != StoreResult::Ok) return cards;
  CardRecord card;
  for (s.store.MoveFirst(); !s.store.AtEnd(); s.store.MoveNext()) {
    if (s.store.Retrieve(card) == StoreResult::Ok) cards.push_back(card);
  }
  return cards;
}

// A card file of its own in a temporary folder, and the command run on it.
class CardsTest : public ::testing::Test {
 protected:
  CommandResult Cards(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"--file", File()});
    return RunCards(args, input);
  }
  std::string File() const { return folder.File(kCardFileName); }
  std::vector<CardRecord> Stored() const { return StoredCards(File()); }
  void Store(const std::vector<CardRecord>& cards) {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
    for (const CardRecord& c : cards) ASSERT_EQ(s.store.Insert(c), StoreResult::Ok);
  }

  TempFolder folder;
};

}  // namespace corvane::testing
