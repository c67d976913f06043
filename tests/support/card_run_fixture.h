// A run of Corvane on a scripted host with a card file of its own, for the card screen tests.
//
// Each test gets a fresh temporary directory as the current directory, a Pc on a ScriptedHost, a
// Run, and the card file opened there as start-up opens it. Commands are called directly; Do() runs
// one and reports whether it came back by itself (true) or ran out of script while waiting (false).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/card_store.h"
#include "core/main_loop.h"
#include "core/run.h"
#include "host/scripted_host.h"
#include "platform/pc.h"
#include "store/card_store_test_support.h"
#include "support/services_fixture.h"

namespace corvane::testing {

// The nine fields of a card, in table order, as the test writes them (cut and padded by Set).
inline CardRecord MakeCard(const std::vector<std::string>& values) {
  CardRecord card;
  for (std::size_t i = 0; i < values.size() && i < 9; ++i) card.Set(static_cast<int>(i), values[i]);
  return card;
}

class CardRunTest : public ::testing::Test {
 protected:
  CardRunTest() : pc(host), run(pc) {
    std::string error;
    const StoreResult opened = OpenCardFile(run.store, &error);
    EXPECT_EQ(opened, StoreResult::Ok) << error;
    // The main loop gives F9 and F10 these key texts for the whole run.
    pc.keyboard.SetKeyText(scan::kF9, "*");
    pc.keyboard.SetKeyText(scan::kF10, "@");
  }
  ~CardRunTest() override { run.store.CloseStore(); }

  // Runs a command; false when the script ran out while it waited for input.
  bool Do(const std::function<void()>& command) {
    try {
      command();
      return true;
    } catch (const EndOfScript&) {
      return false;
    }
  }

  // Cards NAME0000 ... in one transaction.
  void AddNames(int count) {
    ASSERT_EQ(run.store.BeginTransaction(), StoreResult::Ok);
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "NAME%04d", i);
      ASSERT_EQ(run.store.Insert(MakeCard({name, "", "", "TOWN", "ST", "1"})), StoreResult::Ok);
    }
    ASSERT_EQ(run.store.Commit(), StoreResult::Ok);
  }
  // Damages the card file as a bad sector would (the index leaf that holds key) and opens it again
  // as the start-up does; gives the file's bytes as the damage left them.
  std::string DamageTheFileAt(const std::string& key) {
    run.store.CloseStore();
    EXPECT_GT(DamageIndexPage(kCardFileName, Padded(key, 20)), 1);
    const std::string damaged = FileBytes(kCardFileName);
    std::string error;
    EXPECT_EQ(OpenCardFile(run.store, &error), StoreResult::Ok) << error;
    return damaged;
  }

  CardRecord Add(const std::vector<std::string>& values) {
    CardRecord card = MakeCard(values);
    EXPECT_EQ(run.store.Insert(card), StoreResult::Ok);
    return card;
  }

  // Every card in the index's order.
  std::vector<CardRecord> Cards(const char* index = "Names") {
    std::vector<CardRecord> cards;
    run.store.SetIndex(index);
    for (run.store.MoveFirst(); !run.store.AtEnd(); run.store.MoveNext()) {
      CardRecord card;
      if (run.store.Retrieve(card) != StoreResult::Ok) break;
      cards.push_back(card);
    }
    return cards;
  }

  // The card the store is on now, if any; leaves the position where it is.
  std::optional<CardRecord> Current() {
    CardRecord card;
    if (run.store.Retrieve(card) != StoreResult::Ok) return std::nullopt;
    return card;
  }

  // Video memory of the active page, rows and columns from 1.
  Cell CellAt(int row, int col) const {
    return pc.video.Get(pc.video.ActivePage(), row - 1, col - 1);
  }
  std::string Text(int row, int col = 1, int length = kColumns - 0) const {
    std::string s;
    for (int c = col; c < col + length && c <= kColumns; ++c) s += static_cast<char>(CellChar(CellAt(row, c)));
    return s;
  }
  std::uint8_t AttrAt(int row, int col) const { return CellAttr(CellAt(row, col)); }
  int CursorRow() const { return pc.video.CursorRow(pc.video.ActivePage()) + 1; }
  int CursorCol() const { return pc.video.CursorCol(pc.video.ActivePage()) + 1; }
  // The whole screen, row after row, each row ended by a line feed.
  std::string ScreenText() const {
    std::string all;
    for (int r = 1; r <= kRows; ++r) all += Text(r) + "\n";
    return all;
  }
  // Notes the whole screen into `into` when the command next waits for input, ms from now.
  void NoteScreen(std::string& into, std::int64_t ms = 0) {
    host.After(ms).Check([this, &into](const Frame&) { into = ScreenText(); });
  }
  bool ScreenHas(std::string_view text) const {
    for (int r = 1; r <= kRows; ++r) {
      if (Text(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The screen as video memory holds it now, as a frame: what a check inside a script looks at, so
  // that it sees what the system has written by the time it asks for input.
  Frame Now() const {
    Frame f;
    const int page = pc.video.ActivePage();
    f.cells = pc.video.PageCells(page);
    f.cursorRow = pc.video.CursorRow(page);
    f.cursorCol = pc.video.CursorCol(page);
    f.cursorVisible = pc.video.CursorVisible();
    return f;
  }
  // A frame's row (rows from 1).
  static std::string FrameRow(const Frame& f, int row) {
    std::string s;
    for (int c = 0; c < kColumns; ++c) s += static_cast<char>(CellChar(f.cells[static_cast<std::size_t>((row - 1) * kColumns + c)]));
    return s;
  }
  static bool FrameHas(const Frame& f, std::string_view text) {
    for (int r = 1; r <= kRows; ++r) {
      if (FrameRow(f, r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  CurrentFolder cwd;  // first: the card file is made in it
  ScriptedHost host;
  Pc pc;
  corvane::Run run;
};

// The whole program's main loop over that card file, reached as a user reaches its commands: the
// bar opens on the first title, Right moves along it, a hot letter chooses an item.
class CardMenuTest : public CardRunTest {
 public:
  // Moves right n titles from the first one and chooses the item with this hot letter.
  CardMenuTest& Menu(int rights, char letter) {
    for (int i = 0; i < rights; ++i) host.Extended(scan::kRight);
    host.Key(letter);
    return *this;
  }
  CardMenuTest& Quit() { return Menu(7, 'R'); }
  CardMenuTest& Answers(const std::vector<std::string>& answers) {
    for (std::size_t i = 0; i < 9; ++i) {
      if (i < answers.size()) host.Type(answers[i]);
      host.Enter();
    }
    return *this;
  }
  bool Main() { return Do([&] { MainLoop(run); }); }
  // The cards in the file after Quit has closed it.
  std::vector<CardRecord> CardsAfterQuit() {
    EXPECT_EQ(OpenCardFile(run.store, nullptr), StoreResult::Ok);
    return Cards();
  }
};

// Blank-padded to width: what a stored field looks like.
inline std::string Padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

}  // namespace corvane::testing
