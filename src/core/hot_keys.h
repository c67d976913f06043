// The hot keys of the whole run: F1 help, F5 calculator, F6 calendar, F8 memo pad, and the key
// texts "*" of F9 and "@" of F10 that the look-up reads as its dial commands.
//
// A trapped key never reaches a keyboard read: its handler runs at the next call into the keyboard,
// wherever the program is, and then that call goes on. F1's handler does not return: it throws
// RestartMainLoop, which unwinds everything that was running to the main loop; the loop shows the
// help screen and starts a new pass. While the help screen is up, F1 only asks for it once more.
#pragma once

namespace corvane {

struct Run;
struct HelpState;

// Thrown by the help key's handler; the main loop catches it, shows the help screen and starts a
// new pass.
struct RestartMainLoop {};

// The bindings of one main loop. The handlers refer to the run and the help state, so the bindings
// are lifted when this goes, and nothing calls into a loop that has ended.
class HotKeys {
 public:
  HotKeys(Run& run, HelpState& help) : run_(run), help_(help) {}
  ~HotKeys();
  HotKeys(const HotKeys&) = delete;
  HotKeys& operator=(const HotKeys&) = delete;

  // Binds F5, F6, F8 and F1 and sets the texts of F9 and F10. Doing it again changes nothing.
  void Arm();

 private:
  void Help();
  Run& run_;
  HelpState& help_;
};

// The calculator at row 5, column 30, in 10 on 9.
void CalculatorPopUp(Run& run);

// The calendar of the current month at row 3, column 20, until a key is pressed. From the menu the
// key is taken; from F6 it is left for whatever reads the keyboard next.
void CalendarUntilKey(Run& run, bool takeKey);

}  // namespace corvane
