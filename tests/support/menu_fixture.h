// The main loop on a scripted PC: a fresh card file in a temporary directory, a Run, and MainLoop
// run until it quits or the script runs out.
//
//   MainLoopTest: t.Press(scan::kLeft).Type("R");   // the script
//                 EXPECT_TRUE(Quits());             // MainLoop returned (exit status in status)
//                 Loop();                           // runs until the script is done
//                 t.ScreenText(1, 4, 3)             // the screen afterwards
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "store/card_store.h"
#include "core/main_loop.h"
#include "core/run.h"
#include "support/services_fixture.h"
#include "support/test_run.h"

namespace corvane::testing {

class MainLoopTest : public ::testing::Test {
 protected:
  MainLoopTest() : run(t.pc) {
    t.host.SetLocal({.year = 2026, .month = 3, .day = 9, .hour = 12, .minute = 0, .second = 0});
    std::string error;
    EXPECT_EQ(OpenCardFile(run.store, &error), StoreResult::Ok) << error;
  }
  ~MainLoopTest() override { run.store.CloseStore(); }

  // Runs the main loop over the script; true when it quit by itself.
  bool Quits() {
    return !t.RunUntilEnd([this] { status = MainLoop(run); });
  }
  // Runs the main loop until the script is done, and expects it not to have quit.
  void Loop() { EXPECT_FALSE(Quits()) << "the main loop quit"; }

  // The next check runs once the program has settled into waiting for input.
  TestRun& Later() { return t.Advance(100); }
  // A last item for the script, so that the program gets to act on what came before it: a mouse
  // event does not end a wait as a key does, and the run would end at the wait after it.
  void Settle() { Later().Check([](const Frame&) {}); }

  CurrentFolder dir;  // first: the card file is made in it
  TestRun t;
  corvane::Run run;
  int status = -1;
};

// The presented frame's characters and attributes, rows and columns from 1.
inline std::string FrameText(const Frame& f, int row, int col, int length) {
  return FrameRow(f, row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(length));
}
inline int FrameAttr(const Frame& f, int row, int col) {
  return CellAttr(f.cells[static_cast<std::size_t>((row - 1) * kColumns + col - 1)]);
}

}  // namespace corvane::testing
